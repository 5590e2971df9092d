// Our Glide library under an X server: loaded by name through the link
// table, opened by the start request, cleared and drawn into, and read back
// as 5:6:5 pixels (back buffer before the swap, front buffer after it). The
// picture goes to $VESK_IMAGE_DIR/glide_standin.png when that is set.
// Skipped without a display, and when the library is not on the library path
// unless VESK_EXPECT_GLIDE is set.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/report.h"
#include "platform/glide_link.h"
#include "platform/hardware_link.h"
#include "platform/host/window.h"

namespace {

constexpr int width = 640, height = 480;

GrVertex at(float x, float y, float ooz) {
  GrVertex v{};
  v.x = x;
  v.y = y;
  v.ooz = ooz;
  v.a = 255.0f;
  v.oow = 1.0f;
  return v;
}

void constant_color(GrColor_t abgr) {
  gr.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                    GR_COMBINE_OTHER_CONSTANT, 0);
  gr.grConstantColorValue(abgr);
}

void write_png(const std::vector<FxU16>& pixels) {
  const char* folder = std::getenv("VESK_IMAGE_DIR");
  if (folder == nullptr) return;
  const std::string raw = std::string(folder) + "/glide_standin.rgb";
  FILE* file = std::fopen(raw.c_str(), "wb");
  if (file == nullptr) return;
  for (FxU16 p : pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>((p >> 8) & 0xF8),
                                  static_cast<unsigned char>((p >> 3) & 0xFC),
                                  static_cast<unsigned char>((p << 3) & 0xFF)};
    std::fwrite(rgb, 1, 3, file);
  }
  std::fclose(file);
  const std::string command = "/usr/bin/convert -size 640x480 -depth 8 rgb:" + raw + " " + folder +
                              "/glide_standin.png && rm -f " + raw;
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(GlideStandin, OpensClearsDrawsAndReadsBack565) {
  if (!host_display_present()) GTEST_SKIP() << "no display";
  if (glide.load() != 1) {
    if (std::getenv("VESK_EXPECT_GLIDE") != nullptr) FAIL() << "libglide2x.so is not on the library path";
    GTEST_SKIP() << "libglide2x.so is not on the library path";
  }
  std::int32_t resolution = GR_RESOLUTION_640x480;
  ASSERT_EQ(hardware_link_services.window_request(row_glidestart, reinterpret_cast<std::uintptr_t>(&resolution), 0), 1);
  EXPECT_EQ(gr.grTexMinAddress(GR_TMU1), 0u);
  EXPECT_EQ(gr.grTexMaxAddress(GR_TMU1), 0x200000u);

  gr.grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
  gr.grDepthBufferFunction(GR_CMP_GREATER);
  gr.grDepthMask(1);
  gr.grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
  gr.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                    GR_COMBINE_OTHER_CONSTANT, 0);
  gr.grClipWindow(0, 0, width, height);
  // Red 0x11, green 0x11, blue 0 and the farthest depth.
  gr.grBufferClear(0x00001111, 0, 0);

  // Red in front (ooz 30000), then green behind it (ooz 1000) over a larger
  // area: the depth test keeps the red.
  const GrVertex red[3] = {at(10, 10, 30000), at(200, 10, 30000), at(10, 200, 30000)};
  constant_color(0x000000FF);
  gr.grDrawTriangle(&red[0], &red[1], &red[2]);
  const GrVertex green[3] = {at(0, 0, 1000), at(400, 0, 1000), at(0, 400, 1000)};
  constant_color(0x0000FF00);
  gr.grDrawTriangle(&green[0], &green[1], &green[2]);

  // An 8 x 8 texture in texture memory, blue on the left half and white on
  // the right, drawn in front.
  std::vector<FxU16> texels(64, 0x001F);
  for (int i = 0; i < 64; ++i) {
    if (i % 8 >= 4) texels[i] = 0xFFFF;
  }
  GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, texels.data()};
  EXPECT_EQ(gr.grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &info), 128u);
  gr.grTexDownloadMipMap(GR_TMU1, 4096, GR_MIPMAPLEVELMASK_BOTH, &info);
  gr.grTexSource(GR_TMU1, 4096, GR_MIPMAPLEVELMASK_BOTH, &info);
  gr.guTexCombineFunction(GR_TMU1, GR_TEXTURECOMBINE_DECAL);
  gr.guTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_OTHER);
  gr.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                    GR_COMBINE_OTHER_TEXTURE, 0);
  GrVertex textured[3] = {at(400, 300, 60000), at(600, 300, 60000), at(400, 460, 60000)};
  textured[1].tmuvtx[GR_TMU1].sow = 256.0f;
  textured[2].tmuvtx[GR_TMU1].tow = 256.0f;
  gr.grDrawTriangle(&textured[0], &textured[1], &textured[2]);

  // The light map's pass: the frame times twice a grey of 0x40, without
  // depth, over a piece of the green.
  gr.grDepthMask(0);
  gr.grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
  gr.grAlphaBlendFunction(GR_BLEND_DST_COLOR, GR_BLEND_SRC_COLOR, GR_BLEND_ONE, GR_BLEND_ZERO);
  constant_color(0x00404040);
  const GrVertex grey[3] = {at(300, 10, 0), at(380, 10, 0), at(300, 40, 0)};
  gr.grDrawTriangle(&grey[0], &grey[1], &grey[2]);

  struct probe {
    int x, y;
    FxU16 pixel;
  };
  const probe probes[] = {
      {20, 20, 0xF800},    // red, in front of the green
      {300, 50, 0x07E0},   // green
      {30, 300, 0x07E0},   // green
      {420, 305, 0x001F},  // the texture's left half
      {560, 305, 0xFFFF},  // its right half
      {310, 15, 0x0400},   // green 255 times 2 x 0x40 / 255: 128
      {500, 200, 0x1080},  // the clear colour: 0x11 >> 3, 0x11 >> 2, 0
      {639, 479, 0x1080},
  };
  std::vector<FxU16> back(width * height, 0xDEAD);
  ASSERT_EQ(gr.grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, width, height, width * 2, back.data()), 1);
  for (const probe& p : probes) {
    SCOPED_TRACE("back buffer at " + std::to_string(p.x) + ", " + std::to_string(p.y));
    EXPECT_EQ(back[p.y * width + p.x], p.pixel);
  }

  gr.grBufferSwap(1);
  std::vector<FxU16> front(width * height, 0xDEAD);
  ASSERT_EQ(gr.grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 0, 0, width, height, width * 2, front.data()), 1);
  EXPECT_TRUE(front == back);
  // A region with a wider stride: only its own pixels are written.
  std::vector<FxU16> region(4 * 3, 0xDEAD);
  ASSERT_EQ(gr.grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 19, 19, 2, 2, 4 * 2, region.data()), 1);
  EXPECT_EQ(region[0], 0xF800);
  EXPECT_EQ(region[5], 0xF800);
  EXPECT_EQ(region[2], 0xDEAD);
  EXPECT_EQ(region[8], 0xDEAD);
  EXPECT_EQ(gr.grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 600, 0, 100, 1, 200, region.data()), 0);
  write_png(front);

  EXPECT_EQ(hardware_link_services.window_request(row_glideclose, 0, 0), 1);
  glide.unload();
  EXPECT_EQ(glide.module, nullptr);
}

}  // namespace

namespace {

std::vector<std::string> boxes_shown;

// Without a display our library finds no board: the start request warns
// and answers 0, and the close request still answers 1.
TEST(GlideStandinHeadless, WithoutADisplayTheCardIsNotFound) {
  if (std::getenv("VESK_EXPECT_GLIDE") == nullptr) GTEST_SKIP() << "run by glide_standin_headless";
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
  ASSERT_EQ(glide.load(), 1);
  auto saved = message_box_hook;
  message_box_hook = [](const char* title, const char* text, std::uint32_t) {
    boxes_shown.push_back(std::string(title) + ": " + text);
  };
  std::int32_t resolution = GR_RESOLUTION_640x480;
  EXPECT_EQ(hardware_link_services.window_request(row_glidestart, reinterpret_cast<std::uintptr_t>(&resolution), 0), 0);
  EXPECT_EQ(boxes_shown, std::vector<std::string>{"Warning: grSstQueryHardware() failed"});
  EXPECT_EQ(hardware_link_services.window_request(row_glideclose, 0, 0), 1);
  message_box_hook = saved;
  glide.unload();
}

}  // namespace
