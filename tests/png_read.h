// A PNG's pixels as red, green and blue bytes, row by row, through
// ImageMagick's convert; empty when it cannot be read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vesk_test {

inline std::vector<std::uint8_t> read_png_rgb(const std::string& path) {
  std::vector<std::uint8_t> rgb;
  const std::string command = "/usr/bin/convert " + path + " -depth 8 rgb:-";
  std::FILE* in = popen(command.c_str(), "r");
  if (!in) return rgb;
  std::uint8_t buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) rgb.insert(rgb.end(), buffer, buffer + n);
  pclose(in);
  return rgb;
}

}  // namespace vesk_test
