#include "shell/loop/standins.h"

#include "core/active_type.h"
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

// Every "option" chunk is this one unit: it takes the start chain's commands
// and does nothing with them until the option unit exists.
connect_point option_chunk_point;
connect_point option_command_point;

std::int32_t ignore_command(connect_point*, command*) { return 0; }

std::int32_t option_chunk(connect_point*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_chunk_create:
      command_set_ptr(cmd, 1, &option_chunk_point);
      return 0;
    case msg_chunk_link:
      option_command_point.connect(command_ptr<connect_point>(cmd, 1));
      return 0;
    default:
      return 0;
  }
}

}  // namespace

void option::register_type() {
  option_chunk_point.init(&ignore_command);
  option_command_point.init(&ignore_command);
  active_type_set_handler("option", &option_chunk);
}

void option::init() {
  game_mode::set(game_mode::option_menu);
  exit_key_point.init(&exit_key);
  user_control.add_unit(&exit_key_point, 1, 0, 0, binding_flag::down);
}

void option::release() {
  user_control.remove_all_of(&exit_key_point);
  option_command_point.disconnect_all();
  game_mode::set(game_mode::option_menu);
  unlink_all(&exit_key_point);
}
