#include "shell/loop/standins.h"

#include "core/messages.h"
#include "shell/event_control.h"
#include "shell/game_system.h"
#include "shell/user_control.h"

namespace {

// Escape (key code 1) ends the game: a binding of the user control.
std::int32_t exit_key(connect_point*, command* cmd) {
  if (command_int(cmd, 0) == msg_input_down) game_system.set_quit();
  return 0;
}

connect_point exit_key_point;

}  // namespace

void option::init() {
  game_mode::set(game_mode::option_menu);
  exit_key_point.init(&exit_key);
  user_control.add_unit(&exit_key_point, 1, 0, 0, binding_flag::down);
}

void option::release() {
  user_control.remove_all_of(&exit_key_point);
  game_mode::set(game_mode::option_menu);
  unlink_all(&exit_key_point);
}
