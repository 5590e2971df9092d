/*
 * Opens and closes the card's display, clears and swaps its frames, and multiplies the software
 * engine's picture onto them as a light map. init must run first; switch_on then fixes both sizes,
 * has the window thread open the display, builds the texture memory once and loads the drawing
 * state. In a frame the order is frame_begin, the faces, draw_light_map, frame_end, and the three
 * calls here return at once while on is 0.
 */
#include "render/hardware/glide_interface.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/memory.h"
#include "core/report.h"
#include "platform/glide_link.h"
#include "platform/main_window.h"
#include "platform/screen.h"
#include "render/engine.h"
#include "render/hardware/glide_texture_memory.h"
#include "render/hardware/hardengine_control.h"

glide_engine_state glide_engine = {};

namespace {

[[noreturn]] void fail(const char* code, const char* message) {
  fatal_report("hardengine", "glide_interface", code, message);
}

void set_resolution(GrScreenResolution_t code, float width, float height) {
  glide_engine.resolution = code;
  glide_engine.display_width = width;
  glide_engine.display_height = height;
}

void card_state() {
  gr.grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
  // Nearer pixels have greater depth: the frame is cleared to 0 and a pixel must exceed the stored
  // value. Changing this comparison means changing that clear and the 65535 in tile_vertex.
  gr.grDepthBufferFunction(GR_CMP_GREATER);
  gr.grDepthMask(1);
  gr.grDepthBiasLevel(0);
  gr.guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
  gr.grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
  gr.grAlphaTestFunction(GR_CMP_ALWAYS);
  for (GrChipID_t tmu : {GR_TMU0, GR_TMU1}) {
    gr.grTexFilterMode(tmu, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    gr.grTexClampMode(tmu, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
    gr.grTexMipMapMode(tmu, GR_MIPMAP_DISABLE, 0);
  }
  gr.grConstantColorValue(0);
  gr.grClipWindow(0, 0, static_cast<FxU32>(glide_engine.display_width), static_cast<FxU32>(glide_engine.display_height));
  // A face shows its texture's colour, unlit.
  gr.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                    GR_COMBINE_OTHER_TEXTURE, 0);
}

}  // namespace

void glide_interface::init() {
  on = 0;
  size_set = 0;
  set_resolution(GR_RESOLUTION_640x480, 640.0f, 480.0f);
  light_map_width = 256;
  light_map_height = 192;
  glide_engine.staging = nullptr;
  glide_engine.tile_address = 0;
  glide_texture_memory_init();
}

// Textures are dropped first, while the block list and its pool still exist. Nulling staging at
// the end keeps a repeated call from releasing the buffer twice.
void glide_interface::shutdown() {
  hardware_drop_all_texture_copies();
  main_window.send_glideclose();
  on = 0;
  screen.restore_last_mode();
  size_set = 0;
  glide_texture_memory_shutdown();
  if (glide_engine.staging != nullptr) global_memory.release_piece(glide_engine.staging);
  glide_engine.staging = nullptr;
}

void glide_interface::switch_on() {
  hardware_drop_all_texture_copies();
  if (!on) {
    if (glide.module == nullptr) return;
    gr.grGlideGetVersion(glide_engine.version);
    on = 1;
  }
  // The stored option indexes decide both sizes, so a changed option takes effect at the next
  // switch-on. The display comes first because the light map width is checked against it.
  std::int32_t width = 0, height = 0;
  glide_link::get_resolution(glide.get_resolution_index(), &width, &height);
  set_size(width, height);
  glide_link::get_light_map_size(glide.get_light_map_index(), &width, &height);
  set_light_map(width);
  // The masks give 5 red, 6 green and 5 blue bits, the layout of the RGB 565 tile; draw_light_map
  // relies on this when it copies rows unconverted.
  const engine_screen light_map = {nullptr, light_map_width, light_map_height, 0, 0xF800, 0x07E0, 0x001F, 2, 16};
  const clip_description clip = {1, 0, light_map_width, 0, light_map_height};
  screen.set_engine_screen(&light_map, &clip);
  if (size_set == 1) {
    // Zero means the display did not open: the same steps as in switch_off follow, and on returns
    // to 0.
    std::int32_t request = glide_engine.resolution;
    if (main_window.send_glidestart(&request) == 0) {
      hardware_drop_all_texture_copies();
      main_window.send_glideclose();
      on = 0;
      screen.restore_last_mode();
      return;
    }
  }
  // Done on the first successful start only. switch_off leaves built at 1, so later starts reuse
  // the staging buffer (256 x 256 x 2 = 131072 bytes), the tile address and the block list.
  if (!glide_texture_memory.built) {
    if (glide_engine.staging == nullptr) {
      glide_engine.staging = static_cast<std::uint16_t*>(global_memory.allocate(glide_tile_side * glide_tile_side * 2));
    }
    glide_engine.tile_address = gr.grTexMinAddress(GR_TMU0);
    glide_engine.tile = GrTexInfo{GR_LOD_256, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, glide_engine.staging};
    glide_texture_memory_build(glide_engine.tile_address, &glide_engine.tile);
  }
  card_state();
}

void glide_interface::switch_off() {
  hardware_drop_all_texture_copies();
  main_window.send_glideclose();
  on = 0;
  screen.restore_last_mode();
}

void glide_interface::set_size(std::int32_t width, std::int32_t) {
  size_set = 1;
  switch (width) {
    case 320: set_resolution(GR_RESOLUTION_320x200, 320.0f, 200.0f); break;
    case 512: set_resolution(GR_RESOLUTION_512x384, 512.0f, 384.0f); break;
    case 800: set_resolution(GR_RESOLUTION_800x600, 800.0f, 600.0f); break;
    case 1024: set_resolution(GR_RESOLUTION_1024x768, 1024.0f, 768.0f); break;
    case 1280: set_resolution(GR_RESOLUTION_1280x1024, 1280.0f, 1024.0f); break;
    default: set_resolution(GR_RESOLUTION_640x480, 640.0f, 480.0f); break;
  }
  // Recomputes the height for the new aspect: a width of 256 gives 192 lines at 640 x 480, 160 at
  // 320 x 200 and 204 (204.8 cut) at 1280 x 1024.
  set_light_map(light_map_width);
}

void glide_interface::set_light_map(std::int32_t width) {
  const float w = static_cast<float>(width);
  if (w < 8.0f || w > glide_engine.display_width) fail("E3007", "glide_interface::set_light_map: Rossz a light map meret !");
  light_map_width = width;
  light_map_height = static_cast<std::int32_t>(glide_engine.display_height / glide_engine.display_width * w);
}

void glide_interface::frame_begin() {
  if (!on) return;
  // Red 0x11, green 0x11, blue 0 and the farthest depth.
  gr.grBufferClear(0x00001111, 0, 0);
}

void glide_interface::frame_end() {
  if (!on) return;
  gr.grBufferSwap(1);
}

namespace {

// A screen corner without perspective: with oow at 1, sow and tow are plain s and t. Depth 65535
// is the nearest value, so tiles pass the test over farther pixels.
GrVertex tile_vertex(float x, float y, float s, float t) {
  GrVertex v{};
  v.x = x;
  v.y = y;
  v.oow = 1.0f;
  v.ooz = 65535.0f;
  v.a = 255.0f;
  v.tmuvtx[GR_TMU0].sow = s;
  v.tmuvtx[GR_TMU0].tow = t;
  return v;
}

}  // namespace

void glide_interface::draw_light_map() {
  if (!on) return;
  engine_screen light_map{};
  engine__get_defined_screen(&light_map);
  // The tiles lie at the nearest depth; writing it would hide the transparent pieces drawn after
  // the light map, so depth writing is off until the end.
  gr.grDepthMask(0);
  for (GrChipID_t tmu : {GR_TMU0, GR_TMU1}) {
    gr.grTexCombine(tmu, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
                    GR_COMBINE_FACTOR_NONE, 0, 0);
    gr.grTexClampMode(tmu, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
  }
  gr.grConstantColorValue(0x00FFFFFF);
  gr.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                    GR_COMBINE_OTHER_ITERATED, 0);
  // Source times destination is added to destination times source, giving 2 x light x frame: half
  // light leaves the frame about unchanged, and brighter light lifts it until it saturates.
  gr.grAlphaBlendFunction(GR_BLEND_DST_COLOR, GR_BLEND_SRC_COLOR, GR_BLEND_ONE, GR_BLEND_ZERO);
  const float sx = glide_engine.display_width / static_cast<float>(light_map_width);
  const float sy = glide_engine.display_height / static_cast<float>(light_map_height);
  float y0 = 0.0f;
  // A 512 x 384 light map on 640 x 480 has a scale of 1.25 and takes four tiles: two of 256 x 256
  // above two of 256 x 128, each 320 screen pixels wide.
  for (std::int32_t ty = 0; ty < light_map_height; ty += glide_tile_side) {
    const std::int32_t h = light_map_height - ty < glide_tile_side ? light_map_height - ty : glide_tile_side;
    const float y1 = y0 + static_cast<float>(h) * sy;
    float x0 = 0.0f;
    for (std::int32_t tx = 0; tx < light_map_width; tx += glide_tile_side) {
      const std::int32_t w = light_map_width - tx < glide_tile_side ? light_map_width - tx : glide_tile_side;
      const float x1 = x0 + static_cast<float>(w) * sx;
      for (std::int32_t row = 0; row < h; ++row) {
        const std::uint8_t* source = light_map.pixels + static_cast<std::intptr_t>(ty + row) * light_map.bytes_per_row +
                                     static_cast<std::intptr_t>(tx) * 2;
        // A staging row is 256 pixels long even for a narrower tile. What lies beyond w and h is
        // left over from earlier tiles, so the texture coordinates below stop at w and h.
        std::memcpy(glide_engine.staging + static_cast<std::intptr_t>(row) * glide_tile_side, source,
                    static_cast<std::size_t>(w) * 2);
      }
      // The tiles share one card address, so each must be drawn before the next is loaded over it.
      gr.grTexDownloadMipMap(GR_TMU0, glide_engine.tile_address, GR_MIPMAPLEVELMASK_BOTH, &glide_engine.tile);
      gr.grTexSource(GR_TMU0, glide_engine.tile_address, GR_MIPMAPLEVELMASK_BOTH, &glide_engine.tile);
      const float s = static_cast<float>(w), t = static_cast<float>(h);
      const GrVertex a = tile_vertex(x1 + 0.5f, y0, s, 0.0f);
      const GrVertex b = tile_vertex(x0, y1 + 0.5f, 0.0f, t);
      const GrVertex c = tile_vertex(x1 + 0.5f, y1 + 0.5f, s, t);
      const GrVertex d = tile_vertex(x0, y0, 0.0f, 0.0f);
      gr.grDrawTriangle(&b, &c, &a);
      gr.grDrawTriangle(&b, &a, &d);
      x0 = x1;
    }
    y0 = y1;
  }
  for (GrChipID_t tmu : {GR_TMU0, GR_TMU1}) gr.grTexClampMode(tmu, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
  gr.grDepthMask(1);
}

void glide_interface::save_raw(const char* name) {
  const std::int32_t w = static_cast<std::int32_t>(glide_engine.display_width);
  const std::int32_t h = static_cast<std::int32_t>(glide_engine.display_height);
  auto* pixels = static_cast<std::uint16_t*>(global_memory.allocate(w * h * 2));
  gr.grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 0, 0, static_cast<FxU32>(w), static_cast<FxU32>(h),
                     static_cast<FxU32>(w * 2), pixels);
  clip_description clip{};
  clip.left = 0;
  clip.right = w;
  clip.top = 0;
  clip.bottom = h;
  screen_class::screenshot_class::save_bif(name, &clip);
  const std::string path = std::string(name) + ".raw";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    global_memory.release_piece(pixels);
    fail("E0004", "glide_interface::save_raw: Nem tudtuk a RAW file-t megnyitni !");
  }
  for (std::int32_t i = 0; i < w * h; ++i) {
    const std::uint16_t p = pixels[i];
    // Each field moves to the top of its byte and the low bits stay 0: white, 0xFFFF, is written
    // as 248, 252, 248.
    const unsigned char rgb[3] = {static_cast<unsigned char>((p >> 8) & 0xF8), static_cast<unsigned char>((p >> 3) & 0xFC),
                                  static_cast<unsigned char>((p << 3) & 0xFF)};
    std::fwrite(rgb, 1, 3, file);
  }
  std::fclose(file);
  global_memory.release_piece(pixels);
}
