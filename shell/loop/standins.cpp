#include "shell/loop/standins.h"

#include "core/messages.h"
#include "platform/input.h"
#include "shell/event_control.h"
#include "shell/game_system.h"

namespace standin {
hardengine_control_class hardengine_control;
}

namespace {

// Escape (key code 1) pressed since the last frame ends the game.
std::int32_t exit_key(connect_point*, command* cmd) {
  if (command_int(cmd, 0) != msg_tick) return 0;
  input__swap_buffers();
  input_event event;
  while (input__read_event(&event, input_key_down))
    if (event.code == 1) game_system.set_quit();
  return 0;
}

connect_point exit_key_point;

}  // namespace

void option::init() {
  game_mode::set(game_mode::option_menu);
  exit_key_point.init(&exit_key);
  event_control.add_loop_user(&exit_key_point);
}

void option::release() {
  game_mode::set(game_mode::option_menu);
  unlink_all(&exit_key_point);
}
