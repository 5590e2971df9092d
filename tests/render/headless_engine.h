// The software engine started headless for tests, benchmarks and fuzz targets:
// defaults, error handler, work memory the caller owns, and a screen of
// 2-byte (5-6-5) or 4-byte (8-8-8) pixels. It opens no window and draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "render/engine.h"

// The description of a screen of 2 (5-6-5) or 4 (8-8-8) bytes a pixel whose
// pixels the engine lays out itself.
inline engine_screen headless_screen(std::int32_t width, std::int32_t height, std::int32_t bytes_per_pixel) {
  engine_screen s{};
  s.width = width;
  s.height = height;
  s.bytes_per_pixel = bytes_per_pixel;
  s.bits_per_pixel = bytes_per_pixel * 8;
  s.bytes_per_row = width * bytes_per_pixel;
  if (bytes_per_pixel == 4) {
    s.red_mask = 0xFF0000;
    s.green_mask = 0xFF00;
    s.blue_mask = 0xFF;
  } else {
    s.red_mask = 0xF800;
    s.green_mask = 0x07E0;
    s.blue_mask = 0x001F;
  }
  return s;
}

// Starts the engine on a width x height screen of `bytes_per_pixel` (2 or 4)
// and returns that screen's description. `work` is sized and zeroed to the
// engine's work memory; `on_error` becomes the error handler unless null (the
// handler set before stays).
inline engine_screen start_headless_engine(std::vector<std::uint8_t>& work, std::int32_t width, std::int32_t height,
                                           std::int32_t bytes_per_pixel, engine_error_handler on_error) {
  engine__set_defaults();
  if (on_error) engine__set_error_handler(on_error);
  work.assign(engine_work_memory_size, 0);
  engine__set_work_memory(work.data(), work.data() + work.size());
  engine_screen s = headless_screen(width, height, bytes_per_pixel);
  engine__set_defined_screen_and_alloc_static_members(&s, 1);
  return s;
}
