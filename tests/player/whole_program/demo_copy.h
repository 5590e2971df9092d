// What the player's whole-program tests share: a run of vesk on a copy of
// the demo game in a temporary folder of its own, and the engine's screen
// written as a PNG into the build folder for a person to look at; a level
// of the copy without its creatures.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/project_file.h"
#include "core/project_file_control.h"
#include "elements/logic/element_frame.h"
#include "elements/world/mover_element.h"
#include "platform/screen.h"
#include "platform/screen_records.h"
#include "render/engine.h"
#include "tests/test_temp.h"

namespace demo_copy {

// Copies the demo into a new temporary folder named after `name`, makes it
// the working folder and the user folder's parent (VESK_USER_DIR); a
// failure ends the process with exit code 3. Returns the folder.
inline std::string enter(const char* name) {
  const std::string folder = vesk_test::make_temp_folder(name);
  const std::string copy = "cp -r '" VESK_DEMO_FOLDER "/.' '" + folder + "'";
  if (std::system(copy.c_str()) != 0 || chdir(folder.c_str()) != 0) _exit(3);
  if (setenv("VESK_USER_DIR", (folder + "/user").c_str(), 1) != 0) _exit(3);
  return folder;
}

// Writes the engine's screen as NAME.png in the build folder, through the
// screen's screenshot writer and ImageMagick; false when convert failed.
// The raw picture goes into the working folder (the test's own) and the PNG
// is renamed into place, so that copies of a test running at once do not
// read or write each other's halves.
inline bool write_screen_png(const char* name) {
  engine_screen s{};
  engine__get_defined_screen(&s);
  if (s.pixels == nullptr) return true;
  const std::string base = std::string("./") + name;
  const std::string png = std::string(VESK_BUILD_FOLDER) + "/" + name + ".png";
  const std::string partial = png + "." + std::to_string(getpid());
  clip_description clip{};
  clip.right = s.width;
  clip.bottom = s.height;
  screen_class::screenshot_class::save(base.c_str(), &clip);
  const std::string command = "/usr/bin/convert -size " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                              " -depth 8 rgb:" + base + ".raw png:" + partial;
  const bool converted = std::system(command.c_str()) == 0 && std::rename(partial.c_str(), png.c_str()) == 0;
  std::remove(partial.c_str());
  std::remove((base + ".raw").c_str());
  std::remove((base + ".bif").c_str());
  return converted;
}

// Drops the chunks of the level's creatures and their rows in the scene's
// list of active chunks (exit code 4 when the level is not as the demo
// writes it); the project file's lines end in CR LF.
inline void remove_creatures(const std::string& level) {
  const std::string text = vesk_test::read_file(level);
  const std::string mark = "\r\n[chunk]\r\n";
  std::string kept;
  std::vector<std::string> ids;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(mark, at + 1);
    if (end == std::string::npos) end = text.size();
    const std::string block = text.substr(at, end - at);
    bool creature = false;
    for (const char* select : {"lanternhead", "longtail", "szunyog", "longtailson"})
      if (block.find(std::string("\nselect=") + select + "\r\n") != std::string::npos) creature = true;
    const std::size_t id = block.find("\nid=");
    if (creature && id != std::string::npos)
      ids.push_back(block.substr(id + 4, block.find('\r', id) - id - 4));
    else
      kept += block;
    at = end;
  }
  if (ids.size() != 4) _exit(4);
  for (const std::string& id : ids) {
    const std::string row = "activechunkidlist=" + id + "\r\n";
    const std::size_t found = kept.find(row);
    if (found == std::string::npos) _exit(4);
    kept.erase(found, row.size());
  }
  const std::string count = "activenumber=";
  const std::size_t found = kept.find(count);
  if (found == std::string::npos) _exit(4);
  const std::size_t digits = found + count.size();
  const int before = std::atoi(kept.c_str() + digits);
  kept.replace(digits, kept.find('\r', digits) - digits, std::to_string(before - 4));
  vesk_test::write_file(level, kept);
}

// The first level's lift (its mover element), once the level is loaded.
inline mover_element* find_lift() {
  project_file* file = project_file_control.get_project_file("level1.vesk");
  if (file == nullptr) return nullptr;
  std::int32_t index = 0;
  if (!file->find_chunk(&index, "lift")) return nullptr;
  auto* point = static_cast<connect_point*>(file->get_chunk_object(index));
  return point ? reinterpret_cast<mover_element*>(element_of_chunk_point(point)) : nullptr;
}

}  // namespace demo_copy
