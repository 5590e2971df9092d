/*
 * Saves screenshots of a 320 x 200 engine screen and compares the written .raw and .bif files with
 * values worked out in the tests. The fixture moves every test into a fresh temporary folder that
 * holds a "shot" directory, because the names handed to the writer are relative. A test first
 * calls define with the wanted pixel size, which fills screen_now, then paints known pixels and
 * saves a clip. Clips, folders and screens the writer refuses are checked by the text of the fatal
 * error.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/report_capture.h"
#include "display_fixture.h"

namespace {

using screenshot = screen_class::screenshot_class;

std::vector<unsigned char> read_file(const std::string& path) {
  // A file that cannot be opened also reads as an empty vector, so callers check the size before
  // they index.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The engine's own screen at 320 x 200 in the format of the bits.
class Screenshot : public ::testing::Test {
 protected:
  void define(std::int32_t bits) {
    engine__set_defaults();
    engine__set_error_handler(fatalerror);
    memory.assign(engine_work_memory_size, 0);
    engine__set_work_memory(memory.data(), memory.data() + memory.size());
    // The shape lends only its description. Its pixels pointer is cleared because shape is
    // destroyed when define returns, and the engine's screen must not point into it.
    owned_screen shape(320, 200, bits);
    engine_screen s = shape.screen;
    s.pixels = nullptr;
    engine__set_defined_screen_and_alloc_static_members(&s, 1);
    engine__get_defined_screen(&screen_now);
  }
  void SetUp() override {
    // The old folder is stored before the change of folder, as TearDown needs it to go back.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    folder = make_temp_folder();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    ASSERT_EQ(mkdir("shot", 0755), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(previous), 0); }
  std::vector<std::uint8_t> memory;
  engine_screen screen_now{};
  std::string folder;
  char previous[4096];
};

TEST_F(Screenshot, WhiteOn565Is248_252_248AndTheRawOpensInImageMagick) {
  define(16);
  draw_test_picture(screen_now);
  put_pixel(screen_now, 0, 0, 0xFFFF);
  const clip_description clip{0, 0, 320, 0, 200};
  char name[64];
  std::snprintf(name, sizeof name, "shot/vesk_%02d", 3);
  screenshot::save(name, &clip);

  const std::vector<unsigned char> raw = read_file("shot/vesk_03.raw");
  ASSERT_EQ(raw.size(), 3u * 320 * 200);
  // 0xFFFF holds the channels 31, 63 and 31. Multiplied by 8, 4 and 8 they give 248, 252 and 248,
  // so white is not stretched to 255.
  EXPECT_EQ(raw[0], 248);
  EXPECT_EQ(raw[1], 252);
  EXPECT_EQ(raw[2], 248);

  // Both temporary vectors live until the string is built, so the pointer into the first one is
  // still valid here.
  const std::string bif(reinterpret_cast<const char*>(read_file("shot/vesk_03.bif").data()),
                        read_file("shot/vesk_03.bif").size());
  EXPECT_EQ(bif,
            "BIF\r\nfilename vesk_03.raw\r\nwidth 320\r\nheight 200\r\nheader 0\r\nchannels 3\r\norder rgb\r\n"
            "leftpadding 0\r\nrightpadding 0");

  // ImageMagick reads it as the pixels through the channel multipliers.
  ASSERT_EQ(std::system("/usr/bin/convert -size 320x200 -depth 8 rgb:shot/vesk_03.raw shot.png"), 0);
  // The way through PNG is lossless, so the bytes must come back as they were saved.
  ASSERT_EQ(std::system("/usr/bin/convert shot.png -depth 8 rgb:back.rgb"), 0);
  const std::vector<unsigned char> back = read_file("back.rgb");
  ASSERT_EQ(back.size(), raw.size());
  for (std::int32_t y = 0; y < 200; y += 7) {
    for (std::int32_t x = 0; x < 320; x += 5) {
      const std::uint32_t v = pixel_at(screen_now, x, y);
      const std::size_t at = (static_cast<std::size_t>(y) * 320 + x) * 3;
      ASSERT_EQ(back[at], static_cast<unsigned char>(((v >> 11) & 31) * 8)) << x << "," << y;
      ASSERT_EQ(back[at + 1], static_cast<unsigned char>(((v >> 5) & 63) * 4)) << x << "," << y;
      ASSERT_EQ(back[at + 2], static_cast<unsigned char>((v & 31) * 8)) << x << "," << y;
    }
  }
}

TEST_F(Screenshot, ClipOf32BitScreenRowByRow) {
  define(32);
  for (std::int32_t y = 0; y < 200; ++y) {
    // Each pixel encodes its own position, so a shifted row or swapped channel shows. The pixel at
    // (10, 20) is saved as 10, 20, 30.
    for (std::int32_t x = 0; x < 320; ++x) put_pixel(screen_now, x, y, (x << 16) | (y << 8) | ((x + y) & 255));
  }
  // After the leading 0 come the x range and the y range: columns 10 to 12 and rows 20 to 21, so 3
  // x 2 pixels and 18 bytes.
  const clip_description clip{0, 10, 13, 20, 22};
  screenshot::save("shot/part", &clip);
  const std::vector<unsigned char> raw = read_file("shot/part.raw");
  const std::vector<unsigned char> expected = {10, 20, 30, 11, 20, 31, 12, 20, 32, 10, 21, 31, 11, 21, 32, 12, 21, 33};
  EXPECT_EQ(raw, expected);
}

TEST_F(Screenshot, HeaderNamesTheRawFileWithoutFolder) {
  define(16);
  const clip_description clip{0, 1, 5, 2, 3};
  screenshot::save_bif("shot/hvesk_12", &clip);
  const std::vector<unsigned char> bif = read_file("shot/hvesk_12.bif");
  const std::string text(bif.begin(), bif.end());
  EXPECT_EQ(text.substr(0, 30), "BIF\r\nfilename hvesk_12.raw\r\nwi");
  EXPECT_NE(text.find("width 4\r\nheight 1\r\n"), std::string::npos);
  EXPECT_NE(text.back(), '\n');
  // On a POSIX system the backslash is a plain character of the file name, so this file lands
  // beside the shot folder. The size check shows that the header still cuts the name at the
  // backslash.
  screenshot::save_bif("shot\\win", &clip);
  EXPECT_EQ(read_file("shot\\win.bif").size(), bif.size() - 5);  // "win" instead of "hvesk_12"
}

TEST_F(Screenshot, ClipEdges) {
  define(16);
  // x1 and y1 are exclusive: the screen's width and height are accepted.
  const clip_description whole{0, 0, 320, 0, 200};
  screenshot::save_check(&screen_now, &whole);
  // Equal y bounds inside the screen are accepted and give no rows.
  const clip_description empty_rows{0, 0, 320, 5, 5};
  screenshot::save_raw("shot/empty", &screen_now, &empty_rows);
  EXPECT_TRUE(read_file("shot/empty.raw").empty());
  const clip_description wide{0, 0, 321, 0, 200};
  EXPECT_FATAL_END("fatalerror",
                   "clip has stuck out from screen: \nclip: (0,0) (321,200) \nscreen: (0,0) (320,200)", nullptr,
                   screenshot::save("shot/x", &wide));
  // This clip is empty too, but its first row 200 is already below the last row 199, so it is
  // refused.
  const clip_description top{0, 0, 320, 200, 200};
  EXPECT_FATAL_END("fatalerror",
                   "clip has stuck out from screen: \nclip: (0,200) (320,200) \nscreen: (0,0) (320,200)", nullptr,
                   screenshot::save("shot/x", &top));
  const clip_description negative{0, -1, 10, 0, 10};
  EXPECT_FATAL_END("fatalerror", "clip has stuck out from screen: \nclip: (-1,0) (10,10) \nscreen: (0,0) (320,200)",
                   nullptr, screenshot::save("shot/x", &negative));
}

TEST_F(Screenshot, MissingShotFolderIsFatal) {
  define(16);
  ASSERT_EQ(rmdir("shot"), 0);
  const clip_description clip{0, 0, 320, 0, 200};
  // save opens the .bif before the .raw, so the missing folder is reported by save_bif. The
  // failure of save_raw needs a direct call.
  EXPECT_FATAL_END("screen_class::screenshot_class::save_bif: cannot open", "shot/vesk_00.bif", nullptr,
                   screenshot::save("shot/vesk_00", &clip));
  EXPECT_FATAL_END("screen_class::screenshot_class::save_raw: cannot open", "shot/vesk_00.raw", nullptr,
                   screenshot::save_raw("shot/vesk_00", &screen_now, &clip));
}

TEST_F(Screenshot, ScreenWithoutPixels) {
  define(16);
  engine_screen none = screen_now;
  none.pixels = nullptr;
  const clip_description clip{0, 0, 1, 0, 1};
  EXPECT_FATAL_END("fatalerror", "screen_class::screenshot_class::save_check: screen address is NULL", nullptr,
                   screenshot::save_check(&none, &clip));
  std::int32_t rgb[3];
  EXPECT_FATAL_END("fatalerror", "screen_class::screenshot_class::read_pixel: invalid screen address", nullptr,
                   screenshot::read_pixel(&none, 0, 0, rgb));
  // A copy is changed, so screen_now keeps its real pixel size.
  engine_screen three = screen_now;
  three.bytes_per_pixel = 3;
  EXPECT_FATAL_END("fatalerror", "screen_class::screenshot_class::read_pixel: invalid pixelsize::3", nullptr,
                   screenshot::read_pixel(&three, 0, 0, rgb));
}

}  // namespace
