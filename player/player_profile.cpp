// The player control's user profile and screenshots. The option menu reads
// and changes the profile through the shell's player services, which the
// player fills with these steps.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/chunk_connect.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/report.h"
#include "core/user_folder.h"
#include "platform/screen.h"
#include "player/player.h"
#include "render/hardware/hardengine_control.h"
#include "shell/player_services.h"  // user_name_allowed

namespace {

constexpr const char* unit_label = "player control";

void copy_user_text(char destination[user_text_size], const char* source) {
  std::snprintf(destination, user_text_size, "%s", source);
}

}  // namespace

void player_control::set_user_selector(player* p, const char* name) {
  chunk_connect& selector = p->control.user_selector_connection;
  selector.unload();
  char names[user_text_size];
  std::snprintf(names, sizeof names, "%s", name);
  if (!selector.load(names))
    player_fatal_text(unit_label, "E4453", "set_user_selector: Nem tudtuk betölteni a user kiválasztó chunk-ot: %s !",
                      name);
}

std::int32_t player_control::set_user(player* p, const char* name) {
  if (!user_name_allowed(name)) return 0;
  player_control& c = p->control;
  save_user(p);
  copy_user_text(c.user_name, name);
  const std::uint32_t was_set = c.user_set;
  c.user_changed = 0;
  c.user_set = 1;
  std::snprintf(c.new_user_file_name, user_text_size, "user_%s.vesk", name);
  if (!project_file_control.check_project_file(c.new_user_file_name)) {
    if (!was_set)
      player_fatal_text(unit_label, "E4450",
                        "set_user: Nincs még a user-nek (%s) project file-ja, de még nem volt user definiálva !",
                        name);
    // The new user's file starts as a copy of the current one.
    c.user_changed = 1;
    save_user(p);
  }
  copy_user_text(c.user_file_name, c.new_user_file_name);
  start_user(p);
  chunk_connect& selector = c.user_selector_connection;
  if (!selector.is_linked()) return 1;
  command_line line;
  line.construct();
  line.add("set");
  line.add(name);
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
  selector.send_command(cmd);
  command ask[2] = {command_word(std::int32_t{msg_chunk_project_file}), 0};
  selector.point.send(ask);
  const project_file* file = command_ptr<project_file>(ask, 1);
  if (file == nullptr) return 1;
  // The selector's file remembers the choice: saved whole into the user folder.
  project_file_control.set_new_project_file(file->name, user_folder_for_write());
  project_file_control.save_project_file(0);
  return 1;
}

void player_control::start_user(player* p) {
  player_control& c = p->control;
  if (!c.user_set) return;
  save_user(p);
  c.device.remove_all_controls();
  command_line line;
  line.construct();
  line.add("on");
  send_to_user(p, "start", &line);
  c.user_changed = 0;
  apply_settings(p);
}

void player_control::send_to_user(player* p, const char* chunk_name, command_line* line) {
  player_control& c = p->control;
  if (!c.user_set) return;
  chunk_connect connection;
  connection.init();
  connection.set_project_file_by_name(c.user_file_name);
  char names[user_text_size];
  copy_user_text(names, chunk_name);
  if (!connection.load(names)) {
    connection.destroy();
    char where[2 * user_text_size];
    std::snprintf(where, sizeof where, "%s/%s", c.user_file_name, chunk_name);
    player_fatal_text(unit_label, "E1071", "send_to_user: Nincs a user file-ban a megadott chunk: %s", where);
  }
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(line)};
  connection.send_command(cmd);
  c.user_changed = 1;
  connection.destroy();
}

void player_control::save_user(player* p) {
  player_control& c = p->control;
  if (!c.user_set || !c.user_changed) return;
  // Into the user folder, never the game's: the game's folder may be
  // read-only or tracked, and its shipped file stays the default.
  project_file_control.set_save_project_file_with_new_name(c.user_file_name, c.new_user_file_name,
                                                           user_folder_for_write());
  project_file_control.save_project_file(0);
  c.user_changed = 0;
}

void player_control::release_user(player* p) {
  player_control& c = p->control;
  if (c.user_set) {
    save_user(p);
    c.user_set = 0;
  }
  c.user_selector_connection.destroy();
}

void player_control::screenshot(player* p) {
  player_control& c = p->control;
  // Shots go to "shot/" in the user folder: the game's folders are only read.
  std::string folder = std::string(user_folder_for_write()) + "shot";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) windows_error__need_string("screenshot: mkdir");
  char name[user_folder_path_size + 32];
  if (hardengine_control.is_on()) {
    std::snprintf(name, sizeof name, "%s/hvesk_%02ld", folder.c_str(), static_cast<long>(c.hardware_shot_counter));
    ++c.hardware_shot_counter;
    // The OpenGL frame is not read back: its number is used up all the same.
    if (hardengine_control.engine == 1) hardengine_control.glide.save_raw(name);
    return;
  }
  std::snprintf(name, sizeof name, "%s/vesk_%02ld", folder.c_str(), static_cast<long>(c.software_shot_counter));
  ++c.software_shot_counter;
  clip_description clip{};
  p->camera.device.get_clip_description(&clip);
  screen_class::screenshot_class::save(name, &clip);
}
