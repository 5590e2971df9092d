// The player control's user profile and screenshots. The profile's record is
// the shell's player_user, which the option menu reads and writes too; the
// player adds the user selector and applies the display settings after each
// start (through the shell's user_started hook).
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
#include "shell/player_services.h"

namespace {

constexpr const char* unit_label = "player control";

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

void player_control::set_user(player* p, const char* name) {
  // A name the menu's editor could not type is refused: it becomes a file name.
  if (!player_user.set_user(name)) return;
  chunk_connect& selector = p->control.user_selector_connection;
  if (!selector.is_linked()) return;
  command_line line;
  line.construct();
  line.add("set");
  line.add(name);
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
  selector.send_command(cmd);
  command ask[2] = {command_word(std::int32_t{msg_chunk_project_file}), 0};
  selector.point.send(ask);
  const project_file* file = command_ptr<project_file>(ask, 1);
  if (file == nullptr) return;
  // The selector's file remembers the choice: saved whole into the user folder.
  project_file_control.set_new_project_file(file->name, user_folder_for_write());
  project_file_control.save_project_file(0);
}

void player_control::start_user(player*) { player_user.start_user(); }

void player_control::send_to_user(player*, const char* chunk_name, command_line* line) {
  player_user.send_to_user(chunk_name, line);
}

void player_control::save_user(player*) { player_user.save_user(); }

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
