/*
 * Checks copy_screen_to_screen, which copies a screen to one of the same pixel format, plain or
 * doubled in width, height or both. One test compares its output with ImageMagick's -sample as RGB
 * bytes, two check single words and pixels by hand, and the last covers the copies that end
 * fatally. ImageMagick has to be installed for the first one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/report_capture.h"
#include "display_fixture.h"

namespace {

// The screen as 8-bit RGB bytes, through the screenshot's channel reading.
std::vector<unsigned char> rgb_bytes(const engine_screen& s) {
  std::vector<unsigned char> out;
  out.reserve(static_cast<std::size_t>(s.width) * s.height * 3);
  for (std::int32_t y = 0; y < s.height; ++y) {
    for (std::int32_t x = 0; x < s.width; ++x) {
      std::int32_t rgb[3];
      // Reading through the channels turns 15-, 16- and 32-bit screens into the same three bytes
      // per pixel, with no row padding, which is the raw layout ImageMagick reads and writes.
      screen_class::screenshot_class::read_pixel(&s, x, y, rgb);
      out.push_back(static_cast<unsigned char>(rgb[0]));
      out.push_back(static_cast<unsigned char>(rgb[1]));
      out.push_back(static_cast<unsigned char>(rgb[2]));
    }
  }
  return out;
}

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, which the size check in the test then
  // reports.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The factors and the geometry have to describe the same stretch: 2 and 1 go with "200x100%".
struct stretch_case {
  std::int32_t bits;
  std::int32_t x_factor, y_factor;
  const char* geometry;  // ImageMagick's -sample argument
};

TEST(CopyScreenToScreen, StretchEqualsImageMagickSample) {
  const std::string folder = make_temp_folder();
  const stretch_case cases[] = {
      {16, 2, 2, "200%"}, {32, 2, 2, "200%"}, {15, 2, 2, "200%"}, {16, 2, 1, "200x100%"},
      {32, 1, 2, "100x200%"}, {16, 1, 1, "100%"},
  };
  for (const stretch_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, -sample " + c.geometry);
    owned_screen source(320, 240, c.bits, 8);
    draw_test_picture(source.screen);
    owned_screen destination(320 * c.x_factor, 240 * c.y_factor, c.bits, 12);
    copy_screen_to_screen(&destination.screen, &source.screen);

    write_file(folder + "/source.rgb", rgb_bytes(source.screen));
    // Raw RGB has no header, so size and depth must be given: 320 x 240 x 3 = 230400 bytes go in,
    // and at 200% 921600 come out.
    const std::string command = std::string("/usr/bin/convert -size 320x240 -depth 8 rgb:") + folder +
                                "/source.rgb -sample " + c.geometry + " -depth 8 rgb:" + folder + "/sampled.rgb";
    // Stops here on failure, since every case uses the same file names and sampled.rgb could still
    // be the one from the case before.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<unsigned char> sampled = read_file(folder + "/sampled.rgb");
    const std::vector<unsigned char> ours = rgb_bytes(destination.screen);
    ASSERT_EQ(sampled.size(), ours.size());
    EXPECT_TRUE(sampled == ours);
  }
}

TEST(CopyScreenToScreen, StretchOfTwoBytePixelsDoublesEachHalfWord) {
  owned_screen source(4, 1, 16);
  put_pixel(source.screen, 0, 0, 0x1111);
  put_pixel(source.screen, 1, 0, 0x2222);
  put_pixel(source.screen, 2, 0, 0x3333);
  put_pixel(source.screen, 3, 0, 0x4444);
  owned_screen destination(8, 2, 16);
  copy_screen_to_screen(&destination.screen, &source.screen);
  // The storage is read in 32-bit words. A row of 8 two-byte pixels fills 4 words, so row 1 starts
  // at index 4, and pixel 0x1111 doubled makes the word 0x11111111.
  const std::uint32_t expected[] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(destination.storage[row * 4 + i], expected[i]) << row << " " << i;
  }
}

TEST(CopyScreenToScreen, OddWidthsAtTwoBytesCopyTheLastColumn) {
  for (const auto& [x_factor, y_factor] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{2, 1}, std::pair{1, 2}}) {
    SCOPED_TRACE(std::to_string(x_factor) + " x " + std::to_string(y_factor));
    // Five two-byte pixels are 10 bytes, two whole 32-bit words and a half. A copy that moved only
    // whole words would lose column 4.
    owned_screen source(5, 3, 16);
    for (int y = 0; y < 3; ++y) {
      // Each pixel gets a value of its own that names its place: column 4 of row 1 holds 0x2005.
      for (int x = 0; x < 5; ++x) put_pixel(source.screen, x, y, static_cast<std::uint32_t>(0x1000 * (y + 1) + x + 1));
    }
    owned_screen destination(5 * x_factor, 3 * y_factor, 16);
    copy_screen_to_screen(&destination.screen, &source.screen);
    for (int y = 0; y < 3 * y_factor; ++y) {
      for (int x = 0; x < 5 * x_factor; ++x) {
        std::uint16_t got;
        // Rows are found through bytes_per_row, as they may be longer than their visible pixels.
        // memcpy reads the two bytes without assuming anything about alignment.
        std::memcpy(&got, destination.screen.pixels + y * destination.screen.bytes_per_row + 2 * x, 2);
        // Dividing by the factors leads back to the source pixel: at 2 x 2, destination (9,5)
        // comes from source (4,2) and must be 0x3005.
        EXPECT_EQ(got, 0x1000 * (y / y_factor + 1) + x / x_factor + 1) << x << "," << y;
      }
    }
  }
}

TEST(CopyScreenToScreen, RefusedCopies) {
  owned_screen a(320, 200, 16);
  // 641 and, below, 401 are one more than the doubled 320 and 200, so they are neither the same
  // size nor twice it.
  owned_screen wide(641, 200, 16);
  owned_screen tall(320, 401, 16);
  owned_screen other_format(320, 200, 15);
  owned_screen bits32(320, 200, 32);
  EXPECT_FATAL_END("fatalerror", "screen_class::copy_screen_to_screen: not stretchable: destination x_size: 641 source: 320",
                   nullptr, copy_screen_to_screen(&wide.screen, &a.screen));
  EXPECT_FATAL_END("fatalerror", "screen_class::copy_screen_to_screen: not stretchable: destination ysize: 401 source: 200",
                   nullptr, copy_screen_to_screen(&tall.screen, &a.screen));
  EXPECT_FATAL_END("fatalerror",
                   "screen_class::copy_screen_to_screen: pixelformat is different, rgb of destination: "
                   "(7c00,3e0,1f 15), source: (f800,7e0,1f 16)",
                   nullptr, copy_screen_to_screen(&other_format.screen, &a.screen));
  // A copy of the description that shares the pixels of bits32. Only the pixel size differs, so
  // the size and format checks pass and the one for the pixel size is reached.
  engine_screen odd = bits32.screen;
  odd.bytes_per_pixel = 3;
  EXPECT_FATAL_END("fatalerror", "screen_class::copy_screen_to_screen: invalid pixelsize: :3", nullptr,
                   copy_screen_to_screen(&odd, &bits32.screen));
  engine_screen null_source = a.screen;
  null_source.pixels = nullptr;
  // Addresses change from run to run, so these last two messages are matched by a pattern.
  EXPECT_EXIT(copy_screen_to_screen(&a.screen, &null_source), ::testing::ExitedWithCode(1),
              "screen_class::copy_screen_to_screen: address is NULL, destination: [0-9a-f]+ source: 0");
  engine_screen unaligned = a.screen;
  // Two bytes further on is still a pixel boundary at 16 bits, but no longer a multiple of four.
  unaligned.pixels += 2;
  EXPECT_EXIT(copy_screen_to_screen(&unaligned, &a.screen), ::testing::ExitedWithCode(1),
              "screen_class::copy_screen_to_screen: non long aligned address: destination: [0-9a-f]+ source: [0-9a-f]+");
}

}  // namespace
