// The software test engine's frame written as a PNG into the build folder,
// for the tests whose target defines VESK_BUILD_FOLDER.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/scene/scene_control_support.h"

namespace scene_control_testing {

// The engine's width x height frame as `name`.png in the build folder
// (through an .rgb file that ImageMagick converts and that is removed).
inline void write_png(const test_engine& eng, std::int32_t width, std::int32_t height, const std::string& name) {
  const std::string raw = std::string(VESK_BUILD_FOLDER) + "/" + name + ".rgb";
  std::FILE* f = std::fopen(raw.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t p = eng.pixel(x, y);
      const std::uint8_t rgb[3] = {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)};
      std::fwrite(rgb, 1, 3, f);
    }
  std::fclose(f);
  const std::string command = "/usr/bin/convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                              " -depth 8 rgb:" + raw + " " + std::string(VESK_BUILD_FOLDER) + "/" + name + ".png";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::remove(raw.c_str());
}


}  // namespace scene_control_testing
