// A "player" for the tests of the libraries below the player that play the
// menus: it fills the shell's player services with the least of the player
// that the option menu needs. While playing, Escape is bound to the option
// action, whose press opens the menu; "set user <name>" (as the demo's game
// file sends it) starts that user's file when the file is there, and a run
// without the file goes on without a user; the user file is started, asked,
// copied for a new name and saved as the player does it. The player's own
// profile and bindings are tested with the player (tests/player/).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/active_type.h"
#include "core/chunk_connect.h"
#include "core/command.h"
#include "core/command_line.h"
#include "core/configuration.h"
#include "core/connect.h"
#include "core/messages.h"
#include "core/project_file_control.h"
#include "core/report.h"
#include "core/user_folder.h"
#include "shell/devices/user_control.h"
#include "shell/devices/user_device.h"
#include "shell/menu/option.h"
#include "shell/player_services.h"

namespace vesk_test {

// The player's action code of "option".
constexpr std::int32_t menu_player_option_action = 29;

struct menu_player_record {
  connect_point chunk_point;
  connect_point default_point;
  user_device device;
  bool device_ready;
  std::uint32_t user_set;
  std::uint32_t user_changed;
  char user_name[user_text_size];
  char user_file_name[user_text_size];
  char new_user_file_name[user_text_size];
};
inline menu_player_record menu_player{};

inline void menu_player_copy(char destination[user_text_size], const char* source) {
  std::snprintf(destination, user_text_size, "%s", source);
}

inline void menu_player_save_user() {
  menu_player_record& m = menu_player;
  if (!m.user_set || !m.user_changed) return;
  project_file_control.set_save_project_file_with_new_name(m.user_file_name, m.new_user_file_name,
                                                           user_folder_for_write());
  project_file_control.save_project_file(0);
  m.user_changed = 0;
}

inline void menu_player_send_to_user(const char* chunk_name, command_line* line) {
  menu_player_record& m = menu_player;
  if (!m.user_set) return;
  chunk_connect connection;
  connection.init();
  connection.set_project_file_by_name(m.user_file_name);
  char names[user_text_size];
  menu_player_copy(names, chunk_name);
  if (connection.load(names)) {
    command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(line)};
    connection.send_command(cmd);
    m.user_changed = 1;
  }
  connection.destroy();
}

inline void menu_player_start_user() {
  menu_player_record& m = menu_player;
  if (!m.user_set) return;
  menu_player_save_user();
  if (m.device_ready) m.device.remove_all_controls();
  command_line line;
  line.construct();
  line.add("on");
  menu_player_send_to_user("start", &line);
  m.user_changed = 0;
}

// A new name gets a copy of the current user's file; a first user needs a
// file of its own (without one nothing changes).
inline std::int32_t menu_player_set_user(const char* name) {
  menu_player_record& m = menu_player;
  if (!user_name_allowed(name)) return 0;
  char file_name[user_text_size];
  std::snprintf(file_name, sizeof file_name, "user_%s.vesk", name);
  const int found = project_file_control.check_project_file(file_name);
  if (!found && !m.user_set) return 0;
  menu_player_save_user();
  menu_player_copy(m.user_name, name);
  menu_player_copy(m.new_user_file_name, file_name);
  m.user_changed = 0;
  if (!found) {
    m.user_changed = 1;
    menu_player_save_user();
  }
  m.user_set = 1;
  menu_player_copy(m.user_file_name, m.new_user_file_name);
  menu_player_start_user();
  return 1;
}

inline std::int32_t menu_player_device_owner(void*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), "game", "test player", nullptr);
      return 0;
    case msg_control_down:
      // option::start lets this binding go (set_playing 0) before the menu
      // binds its own Escape.
      if (command_int(cmd, 1) == menu_player_option_action) option::start();
      return 0;
    default:
      return 0;
  }
}

inline void menu_player_set_playing(std::int32_t on) {
  menu_player_record& m = menu_player;
  if (!m.device_ready) {
    m.device.owner = owner_callback{nullptr, &menu_player_device_owner};
    m.device.init();
    m.device_ready = true;
  }
  m.device.remove_all_controls();
  if (!on) return;
  m.device.priority = configuration.player_control_priority();
  m.device.flags = binding_flag::down;
  add_control_text(&m.device, menu_player_option_action, "esc");
}

inline std::int32_t menu_player_user_set() { return menu_player.user_set != 0 ? 1 : 0; }
inline const char* menu_player_user_name() { return menu_player.user_name; }

// "set user <name>"; every other line and message is taken and dropped.
inline void menu_player_command(command_line* line) {
  const std::uint32_t start = line->read_position;
  const char* first = line->next_word();
  const char* second = first != nullptr && std::strcmp(first, "set") == 0 ? line->next_word() : nullptr;
  if (second != nullptr && std::strcmp(second, "user") == 0)
    if (const char* name = line->next_word()) menu_player_set_user(name);
  line->read_position = start;
}

inline std::int32_t menu_player_point(connect_point*, command* cmd) {
  menu_player_record& m = menu_player;
  switch (command_int(cmd, 0)) {
    case msg_chunk_create:
      m.chunk_point.init(&menu_player_point);
      m.default_point.init(&menu_player_point);
      command_set_ptr(cmd, 1, &m.chunk_point);
      return 0;
    case msg_chunk_link:
      m.default_point.connect(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_chunk_deliver:
      return menu_player_point(&m.default_point, command_ptr<command>(cmd, 1));
    case msg_command_line:
      menu_player_command(command_ptr<command_line>(cmd, 1));
      return 0;
    case msg_chunk_destroy:
      m.default_point.disconnect_all();
      return 0;
    default:
      return 0;
  }
}

// No user, no bindings.
inline void menu_player_reset() {
  menu_player_record& m = menu_player;
  if (m.device_ready) m.device.release();
  m.device_ready = false;
  m.user_set = m.user_changed = 0;
  m.user_name[0] = m.user_file_name[0] = m.new_user_file_name[0] = '\0';
}

// The hooks, and the element type when the run loads files that name it.
inline void register_menu_player(bool element_type = true) {
  menu_player_reset();
  player_services.set_playing = &menu_player_set_playing;
  player_services.set_user = &menu_player_set_user;
  player_services.start_user = &menu_player_start_user;
  player_services.send_to_user = &menu_player_send_to_user;
  player_services.save_user = &menu_player_save_user;
  player_services.user_set = &menu_player_user_set;
  player_services.user_name = &menu_player_user_name;
  if (element_type) active_type_set_handler("player", &menu_player_point);
}

}  // namespace vesk_test
