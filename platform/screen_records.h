// The records shared by the screen, the DirectDraw layer, the screenshots and
// the software engine: a pixel screen, its clip rectangle, a display-mode
// request and one entry of the mode list. The platform owns them; the
// renderer includes them.
#pragma once

#include <cstdint>

// A pixel screen. On 64-bit the pixel address is pointer-sized; the other
// eight words stay 32-bit.
struct engine_screen {
  std::uint8_t* pixels;  // first pixel, null when there is no buffer
  std::int32_t width;
  std::int32_t height;
  std::int32_t bytes_per_row;
  std::uint32_t red_mask;
  std::uint32_t green_mask;
  std::uint32_t blue_mask;
  std::int32_t bytes_per_pixel;  // 2 or 4
  std::int32_t bits_per_pixel;   // 15 or 16 for 2 bytes, 32 for 4

  // Empties the pixel address.
  void init() { pixels = nullptr; }
  // Frees a pixel buffer taken from the runtime heap and empties the address.
  void release();
};

// {display width, display height, width, height, windowed, bits per pixel}.
// The display size is the mode that shows the engine's width x height screen.
struct output_screen_request {
  std::int32_t display_width;
  std::int32_t display_height;
  std::int32_t width;
  std::int32_t height;
  std::int32_t windowed;  // 1 windowed, 0 fullscreen
  std::int32_t bits_per_pixel;

  bool operator==(const output_screen_request&) const = default;
};

// One entry of the sorted mode list (windowed is 0 in the list).
struct screen_mode_record {
  output_screen_request mode;
  screen_mode_record* next;
};

// Near value, left x, right x, top y, bottom y.
struct clip_description {
  std::int32_t near_value;
  std::int32_t left;
  std::int32_t right;
  std::int32_t top;
  std::int32_t bottom;
};

// The size of the work memory that the screen gives the engine.
constexpr std::int32_t engine_work_memory_size = 10000000;
