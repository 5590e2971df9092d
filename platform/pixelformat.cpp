/*
 * Turns a channel's mask into the power of two that scales a channel value into place, and tells
 * which pixel sizes are accepted.
 */
#include "platform/pixelformat.h"

#include <cmath>
#include <cstdio>

#include "core/report.h"

float pixelformat_class::calculate_brightness_multiplier(std::uint32_t mask, std::int32_t channel_bits) {
  char text[report_buffer_size];
  if (mask == 0) {
    std::snprintf(text, sizeof text, "pixelformat_class::get_pixel_features_from_mask: invalid mask:%x", mask);
    fatalerror(text);
  }
  std::int32_t shift = 0;
  while (shift < 32 && ((mask >> shift) & 1u) == 0) {
    ++shift;
  }
  std::int32_t top = 31;
  while (((mask >> top) & 1u) == 0) {
    --top;
  }
  const std::int32_t width = top - shift + 1;
  // For mask 0xF800 and 8 bits: shift 11, top 15, width 5, so the exponent is 8 and the factor
  // 256; 255 becomes 0xFF00, with its top bit on bit 15.
  const std::int32_t exponent = shift - channel_bits + width;
  if (exponent >= 32 || exponent <= -32) {
    std::snprintf(text, sizeof text, "pixelformat_class::calculate_brightness_multiplier: invalid exponent:%d",
                  exponent);
    fatalerror(text);
  }
  return std::ldexp(1.0f, exponent);
}

std::int32_t pixelformat_class::is_supported_pixel_size(std::int32_t bits_per_pixel, std::uint32_t, std::uint32_t,
                                                        std::uint32_t) {
  // Rounds up to bytes: 15 bits pass as 2, while 24 bits give 3 and are refused.
  const std::int32_t bytes = (bits_per_pixel + 7) / 8;
  return bytes == 2 || bytes == 4 ? 1 : 0;
}
