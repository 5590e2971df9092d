/*
 * Checks the pixelformat_class functions that turn a channel's bit mask into a scale factor and
 * tell which pixel sizes are supported, including the fatal ends for an empty mask and for
 * exponents out of range.
 */
#include <gtest/gtest.h>

#include "core/report_capture.h"
#include "platform/pixelformat.h"

namespace {

struct multiplier_case {
  std::uint32_t mask;
  std::int32_t channel_bits;
  float expected;
};

TEST(Pixelformat, BrightnessMultipliers) {
  // The exponent is the mask's lowest bit plus its width minus channel_bits: 0xF800 with 5 bits
  // gives 11 + 5 - 5 = 11, so 2048; 0x001F with 8 gives 0 + 5 - 8 = -3, so 0.125.
  const multiplier_case cases[] = {
      {0xF800, 5, 2048.0f}, {0x07E0, 5, 64.0f},   {0x001F, 5, 1.0f},    {0xFF0000, 5, 524288.0f},
      {0x7C00, 5, 1024.0f}, {0x03E0, 5, 32.0f},   {0xF800, 8, 256.0f},  {0x07E0, 8, 8.0f},
      {0x001F, 8, 0.125f},  {0xFF0000, 8, 65536.0f}, {0x0000FF, 8, 1.0f}, {0x80000000u, 1, 2147483648.0f},
  };
  for (const multiplier_case& c : cases) {
    EXPECT_EQ(pixelformat_class::calculate_brightness_multiplier(c.mask, c.channel_bits), c.expected)
        << std::hex << c.mask << " " << std::dec << c.channel_bits;
  }
}

TEST(Pixelformat, InvalidMaskAndExponentAreFatal) {
  EXPECT_FATAL_END("fatalerror", "pixelformat_class::get_pixel_features_from_mask: invalid mask:0", nullptr,
                   pixelformat_class::calculate_brightness_multiplier(0, 5));
  // Here the exponent is 0 + 32 - 0 = 32, and below 0 + 1 - 33 = -32.
  EXPECT_FATAL_END("fatalerror", "pixelformat_class::calculate_brightness_multiplier: invalid exponent:32", nullptr,
                   pixelformat_class::calculate_brightness_multiplier(0xFFFFFFFFu, 0));
  EXPECT_FATAL_END("fatalerror", "pixelformat_class::calculate_brightness_multiplier: invalid exponent:-32", nullptr,
                   pixelformat_class::calculate_brightness_multiplier(0x1, 33));
}

TEST(Pixelformat, SupportedPixelSizes) {
  const std::int32_t bits[] = {8, 9, 15, 16, 17, 24, 25, 32, 33};
  // Sizes that round up to two or four bytes are supported: 9 to 16 and 25 to 32.
  const std::int32_t supported[] = {0, 1, 1, 1, 0, 0, 1, 1, 0};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(pixelformat_class::is_supported_pixel_size(bits[i], 0, 0, 0), supported[i]) << bits[i];
  }
}

}  // namespace
