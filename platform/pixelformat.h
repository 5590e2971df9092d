// Colour masks of a pixel format. Pure functions: any thread; the software
// engine uses them too.
#pragma once

#include <cstdint>

struct pixelformat_class {
  // The factor that moves a channel value of channel_bits bits so that its
  // top bit lands on the mask's top bit: 2^(shift + width - channel_bits).
  static float calculate_brightness_multiplier(std::uint32_t mask, std::int32_t channel_bits);
  // 1 when (bits + 7) / 8 is 2 or 4; the masks are not looked at.
  static std::int32_t is_supported_pixel_size(std::int32_t bits_per_pixel, std::uint32_t red_mask,
                                              std::uint32_t green_mask, std::uint32_t blue_mask);
};
