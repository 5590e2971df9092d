// Shared by the display tests: a headless SDL window attached to the display
// stand-in, a clean screen, and engine screens with a known picture.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/report.h"
#include "platform/ddraw.h"
#include "platform/host/display_host.h"
#include "platform/host/window.h"
#include "platform/main_window.h"
#include "platform/protectmode.h"
#include "platform_test_support.h"
#include "platform/mode_dialog.h"
#include "platform/screen.h"
#include "render/engine.h"
#include "test_temp.h"

inline display_host_format format_of_bits(std::int32_t bits) {
  display_host_format f{};
  display_host__mode_format(bits, &f);
  return f;
}

// A pixel of the format from 8-bit channels (the top bits of each).
inline std::uint32_t pack(const engine_screen& s, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  auto place = [](std::uint32_t mask, std::uint32_t v) {
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    int width = 0;
    while (((mask >> (shift + width)) & 1u) != 0) ++width;
    return ((v >> (8 - width)) << shift) & mask;
  };
  return place(s.red_mask, r) | place(s.green_mask, g) | place(s.blue_mask, b);
}

inline std::uint32_t pixel_at(const engine_screen& s, std::int32_t x, std::int32_t y) {
  const std::uint8_t* p = s.pixels + static_cast<std::intptr_t>(y) * s.bytes_per_row + x * s.bytes_per_pixel;
  if (s.bytes_per_pixel == 2) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void put_pixel(const engine_screen& s, std::int32_t x, std::int32_t y, std::uint32_t value) {
  std::uint8_t* p = s.pixels + static_cast<std::intptr_t>(y) * s.bytes_per_row + x * s.bytes_per_pixel;
  if (s.bytes_per_pixel == 2) {
    const std::uint16_t v = static_cast<std::uint16_t>(value);
    std::memcpy(p, &v, 2);
  } else {
    std::memcpy(p, &value, 4);
  }
}

// The test picture: a gradient over the top half, eight colour bars below.
inline void draw_test_picture(const engine_screen& s) {
  static const std::uint32_t bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                           {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  for (std::int32_t y = 0; y < s.height; ++y) {
    for (std::int32_t x = 0; x < s.width; ++x) {
      std::uint32_t v;
      if (y < s.height / 2) {
        v = pack(s, static_cast<std::uint32_t>(x * 255 / (s.width - 1)),
                 static_cast<std::uint32_t>(y * 255 / (s.height / 2)), static_cast<std::uint32_t>((x + y) & 255));
      } else {
        const std::uint32_t* c = bars[x * 8 / s.width];
        v = pack(s, c[0], c[1], c[2]);
      }
      put_pixel(s, x, y, v);
    }
  }
}

// An engine screen with its own buffer.
struct owned_screen {
  engine_screen screen{};
  std::vector<std::uint32_t> storage;

  owned_screen(std::int32_t width, std::int32_t height, std::int32_t bits, std::int32_t pitch_padding = 0) {
    const display_host_format f = format_of_bits(bits);
    screen.width = width;
    screen.height = height;
    screen.bits_per_pixel = bits;
    screen.bytes_per_pixel = (bits + 7) / 8;
    screen.bytes_per_row = width * screen.bytes_per_pixel + pitch_padding;
    screen.red_mask = f.red_mask;
    screen.green_mask = f.green_mask;
    screen.blue_mask = f.blue_mask;
    storage.assign((static_cast<std::size_t>(screen.bytes_per_row) * height + 3) / 4, 0);
    screen.pixels = reinterpret_cast<std::uint8_t*>(storage.data());
  }
};

// The main window on the calling thread, which becomes the window thread,
// and the protected section's event; once per process.
inline SDL_Window* display_main_window() {
  headless_main_window();
  if (protectmode.event == nullptr) protectmode.init();
  return host_sdl_window(main_window.get_window());
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = display_main_window();
    ASSERT_NE(window, nullptr) << SDL_GetError();
    display_host__attach_window(window);
    engine__set_defaults();
    engine__set_error_handler(fatalerror);
  }
  void TearDown() override {
    screen.close();
    screen = screen_class{};
    mode_dialog.reset();
    display_host__override_desktop(nullptr);
    display_host__force_fixed_modes(0);
    display_host__capture(0);
    for (std::int32_t k = 0; k < display_fault_kinds; ++k) {
      display_host__fail(static_cast<display_host_fault_kind>(k), DD_OK, 0);
    }
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowSize(window, 640, 480);
  }
  // Starts the screen on a desktop of the given bits.
  void start(std::int32_t desktop_bits) {
    const display_host_format f = format_of_bits(desktop_bits);
    display_host__override_desktop(&f);
    display_host__force_fixed_modes(1);
    screen.init();
  }
  SDL_Window* window = nullptr;
};

// A fresh folder for files that a test writes (see test_temp.h).
inline std::string make_temp_folder() { return vesk_test::make_temp_folder("vesk_display"); }
