#include "shell/player_stand_in.h"

#include <cstdio>

#include "core/configuration.h"
#include "core/messages.h"
#include "core/project_file_control.h"
#include "core/report.h"
#include "shell/menu/option.h"
#include "shell/player_services.h"
#include "shell/devices/user_control.h"
#include "shell/devices/user_device.h"

namespace {

user_device device;
bool device_ready = false;

std::int32_t owner(void*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), "game", "player control", nullptr);
      return 0;
    case msg_control_down:
      // option::start drops this binding (set_playing 0) before the menu
      // binds its own esc, so the press does not climb the menu as well.
      if (command_int(cmd, 1) == player_stand_in_option_action) option::start();
      return 0;
    default:
      return 0;
  }
}

// Binds Escape while playing, drops it otherwise: the menu binds its own.
void set_playing(std::int32_t on) {
  if (!device_ready) {
    device.owner = owner_callback{nullptr, &owner};
    device.init();
    device_ready = true;
  }
  device.remove_all_controls();
  if (!on) return;
  device.priority = configuration.player_control_priority();
  device.flags = binding_flag::down;
  add_control_text(&device, player_stand_in_option_action, "esc");
}

// The demo's first user, when its file is there; otherwise the menu goes on
// without one (its settings lines show their first values).
void need_user() {
  if (player_user.user_set) return;
  char file_name[user_text_size];
  std::snprintf(file_name, sizeof file_name, "user_%s.vesk", player_stand_in_first_user);
  if (project_file_control.check_project_file(file_name)) player_user.set_user(player_stand_in_first_user);
}

}  // namespace

void player_stand_in_register() {
  player_services.set_playing = &set_playing;
  player_services.need_user = &need_user;
}
