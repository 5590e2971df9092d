// What the player's whole-program tests share: a run of vesk on a copy of
// the demo game in a temporary folder of its own, and the engine's screen
// written as a PNG into the build folder for a person to look at.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace demo_copy
