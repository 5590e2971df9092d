#include "shell/player_services.h"

#include <cstdio>
#include <cstring>

#include "core/chunk_connect.h"
#include "core/messages.h"
#include "core/project_file_control.h"
#include "core/report.h"
#include "core/user_folder.h"

player_service_hooks player_services = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
player_user_record player_user;

namespace {

constexpr const char* group_label = "game";
constexpr const char* unit_label = "player control";

[[noreturn]] void user_fatal(const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_end();
}

void copy_text(char destination[user_text_size], const char* source) {
  std::snprintf(destination, user_text_size, "%s", source);
}

}  // namespace

std::int32_t player_get_view(placement* out) {
  if (player_services.get_view == nullptr) return 0;
  return player_services.get_view(out);
}

void player_set_playing(std::int32_t on) {
  if (player_services.set_playing != nullptr) player_services.set_playing(on);
}

std::int32_t player_body_active() {
  if (player_services.body_active == nullptr) return 0;
  return player_services.body_active();
}

void player_need_user() {
  if (player_services.need_user != nullptr) player_services.need_user();
}

int user_name_allowed(const char* name) {
  if (name == nullptr) return 0;
  const std::size_t length = std::strlen(name);
  if (length == 0 || length > static_cast<std::size_t>(user_name_maximum)) return 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return 0;
  }
  return 1;
}

void player_user_record::init() {
  user_set = 0;
  user_changed = 0;
  user_name[0] = '\0';
  user_file_name[0] = '\0';
  new_user_file_name[0] = '\0';
}

void player_user_record::save_user() {
  if (!user_set || !user_changed) return;
  // Into the user folder, never the game's: the game's folder may be
  // read-only or tracked, and its shipped file stays the default.
  project_file_control.set_save_project_file_with_new_name(user_file_name, new_user_file_name,
                                                           user_folder_for_write());
  project_file_control.save_project_file(0);
  user_changed = 0;
}

int player_user_record::set_user(const char* name) {
  if (!user_name_allowed(name)) return 0;
  save_user();
  copy_text(user_name, name);
  const std::uint32_t was_set = user_set;
  user_changed = 0;
  user_set = 1;
  std::snprintf(new_user_file_name, user_text_size, "user_%s.vesk", name);
  if (!project_file_control.check_project_file(new_user_file_name)) {
    if (!was_set) {
      char message[user_text_size + 96];
      std::snprintf(message, sizeof message,
                    "set_user: Nincs még a user-nek (%s) project file-ja, de még nem volt user definiálva !", name);
      user_fatal("E4450", message);
    }
    // The new user's file starts as a copy of the current one.
    user_changed = 1;
    save_user();
  }
  copy_text(user_file_name, new_user_file_name);
  start_user();
  return 1;
}

void player_user_record::start_user() {
  if (!user_set) return;
  save_user();
  if (player_services.remove_all_controls != nullptr) player_services.remove_all_controls();
  command_line line;
  line.construct();
  line.add("on");
  send_to_user("start", &line);
  user_changed = 0;
  if (player_services.user_started != nullptr) player_services.user_started();
}

void player_user_record::send_to_user(const char* chunk_name, command_line* line) {
  if (!user_set) return;
  chunk_connect connection;
  connection.init();
  connection.set_project_file_by_name(user_file_name);
  char names[user_text_size];
  copy_text(names, chunk_name);
  if (!connection.load(names)) {
    connection.destroy();
    char message[2 * user_text_size + 64];
    std::snprintf(message, sizeof message, "send_to_user: Nincs a user file-ban a megadott chunk: %s/%s",
                  user_file_name, chunk_name);
    user_fatal("E1071", message);
  }
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(line)};
  connection.send_command(cmd);
  user_changed = 1;
  connection.destroy();
}

void player_user_record::release() {
  if (user_set) {
    save_user();
    user_set = 0;
  }
}
