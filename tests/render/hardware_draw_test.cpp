// The hardware engines' polygon drawing, against recording Glide and OpenGL
// tables: the vertices made from a software engine polygon, the fan order,
// and the blending, depth and flat-light rules of the five arguments; and
// light maps of an odd width (rows of 2-byte pixels that are not whole
// words) cleared and handed to the card column by column.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_test_support.h"
#include "platform/glide_link.h"
#include "platform/main_window.h"
#include "platform/platform_hooks.h"
#include "render/engine.h"
#include "render/face.h"
#include "render/hardware/glide_texture_memory.h"
#include "render/hardware/hardengine_control.h"
#include "render/hardware/hardware_textures.h"
#include "platform/screen.h"
#include "tests/render/headless_engine.h"
#include "tests/render/test_main_window.h"

namespace {

// One ordered log of the card calls. It has to live at namespace scope, because the function
// tables hold plain function pointers and a lambda that captured a local log could not be stored
// in them.
std::vector<std::string> calls;
// Copies of the vertices handed to grDrawTriangle, three to a triangle in call order: entries 0 to
// 2 are the first triangle, 3 to 5 the second.
std::vector<GrVertex> triangle_vertices;

std::string text(const char* format, double a = 0, double b = 0, double c = 0) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

// Stands in for a texture behind an opaque pointer. The hooks below ignore the pointer they get
// and answer from the one global object, so a test changes the texture by writing to that object.
struct fake_texture {
  glide_texture glide;
  opengl_texture opengl;
  std::uint16_t pixels[64 * 32];
  std::uint8_t source[64 * 32 * 3];
  std::int32_t enabled;
};
fake_texture fake{};

// Filled by position, so the entries must stay in the member order of hardware_texture_hooks. The
// sizes reported here must match the pixel arrays of fake_texture, 64 x 32.
const hardware_texture_hooks texture_hooks = {
    [](texture*, std::int32_t* x, std::int32_t* y) {
      *x = 64;
      *y = 32;
    },
    [](texture*) -> const std::uint16_t* { return fake.pixels; },
    [](texture*) -> const std::uint8_t* { return fake.source; },
    [](texture*) -> std::int32_t { return fake.enabled; },
    [](texture*, float out[3]) {
      // A colour with three different channels. The lit expectations below follow the light of the
      // last hook, 4 : 2 : 1, and not this colour.
      out[0] = 0.5f;
      out[1] = 1.0f;
      out[2] = 2.0f;
    },
    [](texture*) { return &fake.glide; },
    [](texture*) { return &fake.opengl; },
    [](polygon_record*, float out[3]) {
      // The flat light of a polygon. Scaled by 0.375 it is 0.75, 0.375, 0.1875; times 255 and cut
      // to whole numbers that is 191, 95, 47, which the Glide test expects packed with red in the
      // low byte: 47 x 65536 + 95 x 256 + 191 = 3104703.
      out[0] = 2.0f;
      out[1] = 1.0f;
      out[2] = 0.5f;
    },
};

std::intptr_t answering_window(std::int32_t row, std::uintptr_t, std::uintptr_t) { return row == row_glidestart ? 1 : 1; }

// A square of the light map (160 x 120 on 640 x 480), 2 and 4 units away.
struct polygon_fixture {
  face f{};
  // Each vertex holds the light map position x, y, then the camera space x, y, z, then the texel
  // u, v. The upper two lie at z = 2 and the lower two at z = 4, so values that depend on depth
  // differ within one polygon.
  polygon_vertex vertices[4] = {{10, 20, -1, 1, 2, 0, 0}, {30, 20, 1, 1, 2, 64, 0}, {30, 40, 1, -1, 4, 64, 32},
                                {10, 40, -1, -1, 4, 0, 32}};
  polygon_record polygon{};
  // The polygon points into this same object, with vertex_end one past the last vertex. A copied
  // fixture would still point at the vertices of the original, so each test makes its own.
  polygon_fixture() {
    f.face_texture = reinterpret_cast<texture*>(&fake);
    polygon.vertex_begin = vertices;
    polygon.vertex_end = vertices + 4;
    polygon.face_texture = f.face_texture;
  }
};

// Brings Glide up through the real selector and only then installs the recording functions, so the
// switch-on leaves nothing in the log. The tables that the tests overwrite are saved first and put
// back in TearDown.
class HardwareDraw : public memory_system_test {
 protected:
  void SetUp() override {
    memory_system_test::SetUp();
    test_main_window();
    saved_gr = gr;
    saved_gl = gl;
    saved_hardware = hardware_engines;
    saved_engine = software_engine;
    hardware_engines.window_request = answering_window;
    software_engine.set_defined_screen_and_alloc_static_members = [](const engine_screen*, std::int32_t) {};
    software_engine.set_clip_description = [](const clip_description*) {};
    hardware__set_texture_hooks(&texture_hooks);
    fake = fake_texture{};
    fake.enabled = 1;
    calls.clear();
    triangle_vertices.clear();
    glide = glide_link{};
    // A non-null module counts as a present library; with null the switch-on below would leave
    // Glide off and no polygon would be drawn.
    glide.module = reinterpret_cast<host_library*>(&calls);
    gr.grTexMinAddress = [](GrChipID_t) -> FxU32 { return 0; };
    gr.grTexMaxAddress = [](GrChipID_t) -> FxU32 { return 0x200000; };
    // LOD 0 is the 256 x 256 light map tile: 256 x 256 x 2 bytes = 0x20000. Other sizes get 4096
    // bytes, which is the 64 x 32 x 2 of the fake texture. The tile takes the start of card
    // memory, so the first texture lands at address 131072.
    gr.grTexTextureMemRequired = [](FxU32, GrTexInfo* info) -> FxU32 { return info->largeLod == 0 ? 0x20000 : 4096; };
    hardengine_control.start_up();
    // One press switches Glide on; a second would switch it off again. The default light map row
    // gives the 160 x 120 on 640 x 480 that the coordinates below are worked out for.
    hardengine_control.player_choose(1);
    // Has to follow the reset of the fake above, which would wipe the fields again.
    glide_build_texture(&fake.glide, 64, 32);
    // Recorded from here on.
    gr.grDrawTriangle = [](const GrVertex* a, const GrVertex* b, const GrVertex* c) {
      calls.push_back("triangle");
      triangle_vertices.insert(triangle_vertices.end(), {*a, *b, *c});
    };
    gr.grDepthMask = [](FxBool on) { calls.push_back(text("depth mask %.0f", on)); };
    // Keeps only the two colour factors; the alpha factors are dropped from the log.
    gr.grAlphaBlendFunction = [](GrAlphaBlendFnc_t s, GrAlphaBlendFnc_t d, GrAlphaBlendFnc_t, GrAlphaBlendFnc_t) {
      calls.push_back(text("blend %.0f %.0f", s, d));
    };
    gr.grAlphaCombine = [](GrCombineFunction_t, GrCombineFactor_t, GrCombineLocal_t, GrCombineOther_t other, FxBool) {
      calls.push_back(text("alpha other %.0f", other));
    };
    gr.grColorCombine = [](GrCombineFunction_t, GrCombineFactor_t, GrCombineLocal_t, GrCombineOther_t other, FxBool) {
      calls.push_back(text("color other %.0f", other));
    };
    gr.grConstantColorValue = [](GrColor_t value) { calls.push_back(text("constant %.0f", value)); };
    gr.grTexSource = [](GrChipID_t tmu, FxU32 address, FxU32, GrTexInfo* info) {
      calls.push_back(text("source %.0f %.0f %.0f", tmu, address, info->format));
    };
    gr.grTexClampMode = [](GrChipID_t tmu, GrTextureClampMode_t s, GrTextureClampMode_t) {
      calls.push_back(text("clamp %.0f %.0f", tmu, s));
    };
    gr.guTexCombineFunction = [](GrChipID_t tmu, GrTextureCombineFnc_t f) {
      calls.push_back(text("tex combine %.0f %.0f", tmu, f));
    };
  }
  void TearDown() override {
    // The shutdown sends its close request through the window function, so it must run before the
    // saved tables come back.
    hardengine_control.shutdown();
    hardengine_control_initialised = 0;
    glide = glide_link{};
    gr = saved_gr;
    gl = saved_gl;
    hardware_engines = saved_hardware;
    software_engine = saved_engine;
    hardware__reset_texture_hooks();
    memory_system_test::TearDown();
  }
  glide_functions saved_gr;
  opengl_functions saved_gl;
  hardware_engine_services saved_hardware;
  software_engine_services saved_engine;
};

// A face without a texture is drawn with one grey texel: the card gets a
// 1 x 1 texture of that texel (a descriptor of a larger one would make the
// download read past it).
TEST_F(HardwareDraw, AFaceWithoutATextureGoesToTheCardAsOneTexel) {
  // Puts the engine's own hooks back, because the fake ones describe a 64 x 32 texture for every
  // pointer, null included.
  hardware__reset_texture_hooks();
  // Static so that the captureless lambda can reach it, and therefore emptied by hand in case the
  // test is repeated in one process.
  static std::vector<GrTexInfo> downloads;
  downloads.clear();
  gr.grTexDownloadMipMap = [](GrChipID_t, FxU32, FxU32, GrTexInfo* info) { downloads.push_back(*info); };
  // Only a 1 x 1 descriptor is answered with 8 bytes, so the block size checked at the end shows
  // which descriptor the memory was asked for with.
  gr.grTexTextureMemRequired = [](FxU32, GrTexInfo* info) -> FxU32 {
    return info->largeLod == GR_LOD_1 && info->aspectRatio == GR_ASPECT_1x1 ? 8 : 0x20000;
  };
  polygon_fixture p;
  p.polygon.face_texture = nullptr;
  glide_set_texture_draw_opaque(&p.polygon);
  glide_set_texture_draw_opaque(&p.polygon);
  ASSERT_EQ(downloads.size(), 1u) << "once on the card, the texel stays there";
  EXPECT_EQ(downloads[0].largeLod, GR_LOD_1);
  EXPECT_EQ(downloads[0].smallLod, GR_LOD_1);
  EXPECT_EQ(downloads[0].aspectRatio, GR_ASPECT_1x1);
  EXPECT_EQ(downloads[0].format, GR_TEXFMT_ARGB_1555);
  // Compares the address and not the value: the card must be handed the hook's own texel.
  EXPECT_EQ(downloads[0].data, static_cast<const void*>(hardware__texture_hooks().get_pixels(nullptr)));
  glide_texture* none = hardware__texture_hooks().glide_fields(nullptr);
  ASSERT_NE(none->card_block, nullptr);
  EXPECT_EQ(none->card_block->size, 8);
  // The record of the null texture is not part of the fake that SetUp clears, so its card block is
  // given back here.
  glide_free_texture_of(none);
}

// Draws the same square once for each set of arguments and compares the complete log, so an extra
// state call or a changed order fails as well as a missing one. The vertices are checked after
// that.
TEST_F(HardwareDraw, GlidePolygonsFollowTheirArguments) {
  ASSERT_TRUE(hardengine_control.is_on());
  ASSERT_EQ(hardengine_control.glide.light_map_width, 160);
  struct row {
    const char* name;
    std::int32_t additive;
    float transparency;
    std::int32_t depth, lit;
    std::vector<std::string> calls;
    float alpha, first_ooz;
  };
  const std::string source = "source 0 131072 11";  // unit 0 behind the tile, ARGB 1555
  // Clamp mode 0 lets the texture repeat, which goes with fake.enabled being 1. The same four
  // calls are expected in every row.
  const std::vector<std::string> texture = {source, "tex combine 0 1", "tex combine 1 2", "clamp 0 0"};
  // Puts the texture calls between the two parts: blending is set before the texture is chosen,
  // while depth writes and triangles come after it.
  auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    std::vector<std::string> all = head;
    all.insert(all.end(), texture.begin(), texture.end());
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  // Alpha is 255 x (1 - transparency), so 0.25 gives 191.25. With depth, ooz is 65535 x 1/w, here
  // 65535 x 2; without depth it is a plain 65535. The two blended rows turn depth writes off
  // around the fan. The lit row draws two fans: the textured one without depth writes, then the
  // constant light with factors 2 and 2, destination colour and source colour, which gives twice
  // the product; after that the colour source returns to the texture.
  const row rows[] = {
      {"opaque", 0, 0.0f, 1, 0, with({"alpha other 2", "blend 4 0"}, {"triangle", "triangle"}), 255.0f, 2 * 65535.0f},
      {"transparent", 0, 0.25f, 1, 0,
       with({"alpha other 0", "blend 1 5"}, {"depth mask 0", "triangle", "triangle", "depth mask 1"}), 191.25f,
       2 * 65535.0f},
      {"additive without depth", 1, 0.5f, 0, 0,
       with({"alpha other 0", "blend 1 4"}, {"depth mask 0", "triangle", "triangle", "depth mask 1"}), 127.5f, 65535.0f},
      {"lit", 0, 0.0f, 1, 1,
       with({"alpha other 2", "blend 4 0"},
            {"depth mask 0", "triangle", "triangle", "color other 2", "constant 3104703", "alpha other 2", "blend 2 2",
             "depth mask 1", "triangle", "triangle", "color other 1", "constant 0"}),
       255.0f, 2 * 65535.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    polygon_fixture p;
    calls.clear();
    triangle_vertices.clear();
    glide_set_texture_draw(&p.polygon, r.additive, r.transparency, r.depth, r.lit);
    EXPECT_EQ(calls, r.calls);
    // At least six and not exactly six, since the lit row draws its fan twice.
    ASSERT_GE(triangle_vertices.size(), 6u);
    // The fan turns around the last vertex: (4, 1, 2), (4, 2, 3).
    const GrVertex& last = triangle_vertices[0];
    const GrVertex& first = triangle_vertices[1];
    const GrVertex& second = triangle_vertices[2];
    // Light map pixel x covers x - 0.5 .. x + 0.5: -0.5 is the display's
    // left edge, 159.5 its right one (4 display pixels a light map pixel).
    EXPECT_FLOAT_EQ(last.x, (10 + 0.5f) * 4.0f);
    EXPECT_FLOAT_EQ(last.y, (40 + 0.5f) * 4.0f);
    EXPECT_FLOAT_EQ(first.x, (10 + 0.5f) * 4.0f);
    EXPECT_FLOAT_EQ(first.y, (20 + 0.5f) * 4.0f);
    EXPECT_FLOAT_EQ(second.x, (30 + 0.5f) * 4.0f);
    EXPECT_FLOAT_EQ(last.oow, 1.0f);  // 4 / z
    EXPECT_FLOAT_EQ(first.oow, 2.0f);
    // May exceed 65535, because 1/w is 4 / z and so 2 at the near edge.
    EXPECT_FLOAT_EQ(first.ooz, r.first_ooz);
    EXPECT_FLOAT_EQ(first.a, r.alpha);
    // s and t times 1/w times 256 / 64.
    EXPECT_FLOAT_EQ(second.tmuvtx[0].sow, 64 * 2.0f * 4);
    // Both directions use the scale of the longer side, as Glide counts that side as 256 whatever
    // the texture's size: 32 rows x 4 = 128, not 256.
    EXPECT_FLOAT_EQ(last.tmuvtx[0].tow, 32 * 1.0f * 4);
    EXPECT_EQ(triangle_vertices[3].x, last.x);
  }
  // A clamped texture; the second polygon finds the texture on the card.
  fake.enabled = 0;
  polygon_fixture p;
  calls.clear();
  glide_set_texture_draw_opaque(&p.polygon);
  // Entry 5 follows two blending calls, the source and two combine calls. Mode 1 clamps, now that
  // fake.enabled is 0.
  EXPECT_EQ(calls[5], "clamp 0 1");
  // Off: nothing.
  hardengine_control.switch_off_active();
  calls.clear();
  glide_set_texture_draw_opaque(&p.polygon);
  EXPECT_TRUE(calls.empty());
}

// Calls the OpenGL drawing directly while Glide remains the chosen engine: what it waits for is an
// active camera, not the selector. TearDown restores the gl table, but the camera hook is put back
// by the test itself.
TEST_F(HardwareDraw, OpenGlPolygonsFollowTheirArguments) {
  gl.glBegin = [](GLenum mode) { calls.push_back(text("begin %.0f", mode)); };
  gl.glEnd = [] { calls.push_back("end"); };
  gl.glVertex3f = [](GLfloat x, GLfloat y, GLfloat z) { calls.push_back(text("vertex %g %g %g", x, y, z)); };
  gl.glTexCoord2f = [](GLfloat s, GLfloat t) { calls.push_back(text("tex %g %g", s, t)); };
  gl.glColor4f = [](GLfloat, GLfloat, GLfloat, GLfloat a) { calls.push_back(text("alpha %g", a)); };
  gl.glColor3f = [](GLfloat r, GLfloat g, GLfloat b) { calls.push_back(text("color %g %g %g", r, g, b)); };
  gl.glEnable = [](GLenum what) { calls.push_back(text("enable %.0f", what)); };
  gl.glDisable = [](GLenum what) { calls.push_back(text("disable %.0f", what)); };
  gl.glDepthMask = [](GLboolean on) { calls.push_back(text("depth mask %.0f", on)); };
  gl.glBlendFunc = [](GLenum s, GLenum d) { calls.push_back(text("blend %.0f %.0f", s, d)); };
  gl.glBindTexture = [](GLenum, GLuint name) { calls.push_back(text("bind %.0f", name)); };
  // A fixed name that can be recognised in the later bind and delete entries.
  gl.glGenTextures = [](GLsizei, GLuint* names) { names[0] = 7; };
  gl.glPixelTransferf = [](GLenum, GLfloat) {};
  gl.glTexParameterf = [](GLenum, GLenum, GLfloat) {};
  // Notes which array was handed over by its address; "source" means the 24-bit pixels went in
  // directly.
  gl.glTexImage2D = [](GLenum, GLint, GLint, GLsizei w, GLsizei h, GLint, GLenum, GLenum, const GLvoid* data) {
    calls.push_back(text("image %.0f %.0f", w, h) + (data == fake.source ? " source" : " other"));
  };
  gl.glMatrixMode = [](GLenum) {};
  gl.glLoadIdentity = [] {};
  auto saved_camera = hardware_active_camera_view;
  polygon_fixture p;

  // Without an active camera nothing is drawn.
  opengl_set_texture_draw_opaque(&p.polygon);
  EXPECT_TRUE(calls.empty());
  // Reports a camera with near 1 and far 64, which enclose the polygon's depths of 2 and 4.
  hardware_active_camera_view = [](float* n, float* f) -> std::int32_t {
    *n = 1.0f;
    *f = 64.0f;
    return 1;
  };
  // Mode 6 is a triangle fan, started at the first vertex and not at the last as for Glide. z
  // changes sign because OpenGL looks along negative z, and texels are divided by the texture
  // size: 64 / 64 and 32 / 32 give 1.
  const std::vector<std::string> fan = {"begin 6",          "tex 0 0",    "vertex -1 1 -2",  "tex 1 0",
                                        "vertex 1 1 -2",    "tex 1 1",    "vertex 1 -1 -4",  "tex 0 1",
                                        "vertex -1 -1 -4", "end"};
  // The first use makes the texture object from the 24-bit pixels.
  opengl_set_texture_draw_opaque(&p.polygon);
  std::vector<std::string> expected = {"bind 7", "image 64 32 source"};
  expected.insert(expected.end(), fan.begin(), fan.end());
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(fake.opengl.has_object, 1u);

  // Drawn without depth: the depth test is back on afterwards.
  calls.clear();
  // No image entry this time, since the texture object already exists. 2929 is the depth test; the
  // depth mask is left alone for an opaque polygon.
  opengl_set_texture_draw(&p.polygon, 0, 0.0f, 0, 0);
  expected = {"bind 7", "disable 2929"};
  expected.insert(expected.end(), fan.begin(), fan.end());
  expected.push_back("enable 2929");
  EXPECT_EQ(calls, expected);

  // Transparent: blended with its alpha, no depth writes.
  calls.clear();
  opengl_set_texture_draw(&p.polygon, 0, 0.25f, 1, 0);
  ASSERT_GE(calls.size(), 7u);
  EXPECT_EQ(calls[1], "enable 3042");
  // Source alpha and one minus source alpha, with alpha 1 - 0.25 = 0.75.
  EXPECT_EQ(calls[2], "blend 770 771");
  EXPECT_EQ(calls[3], "depth mask 0");
  EXPECT_EQ(calls[6], "alpha 0.75");
  EXPECT_EQ(calls[calls.size() - 3], "depth mask 1");
  EXPECT_EQ(calls[calls.size() - 2], "disable 3042");
  // The depth test is enabled at the end even though this draw had not disabled it.
  EXPECT_EQ(calls.back(), "enable 2929");

  // Lit: a second fan of the flat light (2, 1, 0.5) x 0.375, multiplied.
  calls.clear();
  opengl_set_texture_draw(&p.polygon, 0, 0.0f, 1, 1);
  // The factors 774 and 768, destination colour and source colour, add the product twice, so a
  // light of 0.75 scales the picture by 1.5. Texturing (3553) is off for this fan, or the texture
  // would be multiplied in again.
  const std::vector<std::string> light = {"enable 3042",   "blend 774 768",        "disable 3553",
                                          "begin 6",       "color 0.75 0.375 0.1875", "vertex -1 1 -2",
                                          "color 0.75 0.375 0.1875", "vertex 1 1 -2", "color 0.75 0.375 0.1875",
                                          "vertex 1 -1 -4", "color 0.75 0.375 0.1875", "vertex -1 -1 -4", "end",
                                          "enable 3553"};
  ASSERT_GE(calls.size(), 16u);
  // The 14 entries of the light pass stand just before the two closing calls, hence 16 from the
  // end.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 16, calls.end() - 2), light);
  EXPECT_EQ(calls[calls.size() - 2], "disable 3042");
  EXPECT_EQ(calls.back(), "enable 2929");

  // Freed: the texture object goes.
  gl.glDeleteTextures = [](GLsizei, const GLuint* names) { calls.push_back(text("delete %.0f", names[0])); };
  calls.clear();
  opengl_free_texture(reinterpret_cast<texture*>(&fake));
  // The second call finds no object and must not delete the name again.
  opengl_free_texture(reinterpret_cast<texture*>(&fake));
  EXPECT_EQ(calls, std::vector<std::string>{"delete 7"});
  hardware_active_camera_view = saved_camera;
}

// The light map's pixel at (x, y) in the pattern that the tiles must carry.
std::uint16_t pattern(std::int32_t x, std::int32_t y) { return static_cast<std::uint16_t>(x * 37 + y * 1009 + 1); }
std::vector<std::vector<std::uint8_t>> tiles;  // what each upload handed over

// Runs the real software engine's screen through both back ends. For each width it sets the light
// map, checks that a clear reaches every pixel, writes a pattern and then looks for each pixel in
// the tile that should carry it.
TEST_F(HardwareDraw, OddLightMapWidthsAreClearedAndUploadedToTheLastColumn) {
  std::vector<std::uint8_t> work;
  start_headless_engine(work, 640, 480, 2, nullptr);
  // Replaces SetUp's empty stubs, because the screen is read back from the engine below.
  software_engine.set_defined_screen_and_alloc_static_members = engine__set_defined_screen_and_alloc_static_members;
  software_engine.set_clip_description = engine__set_clip_description;
  // Copies the whole 256 x 256 tile during the call, so that a buffer reused for the next tile
  // cannot change what was recorded.
  gr.grTexDownloadMipMap = [](GrChipID_t, FxU32, FxU32, GrTexInfo* info) {
    const auto* texels = static_cast<const std::uint8_t*>(info->data);
    tiles.emplace_back(texels, texels + 256 * 256 * 2);
  };
  gl.glTexImage2D = [](GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid* data) {
    const auto* texels = static_cast<const std::uint8_t*>(data);
    tiles.emplace_back(texels, texels + 64 * 64 * 3);
  };
  // These four share one signature and play no part in the check, which only looks at uploads.
  for (auto* f : {&gl.glBegin, &gl.glMatrixMode, &gl.glDisable, &gl.glEnable}) *f = [](GLenum) {};
  gl.glBindTexture = [](GLenum, GLuint) {};
  gl.glTexParameterf = [](GLenum, GLenum, GLfloat) {};
  gl.glPixelTransferf = [](GLenum, GLfloat) {};
  gl.glBlendFunc = [](GLenum, GLenum) {};
  gl.glLoadIdentity = [] {};
  gl.glEnd = [] {};
  gl.glTexCoord2f = [](GLfloat, GLfloat) {};
  gl.glVertex3f = [](GLfloat, GLfloat, GLfloat) {};
  // OpenGL is not switched on in this test, so the buffer that its tiles are built in is supplied
  // here and released at the end.
  opengl_engine.tile_buffer = static_cast<std::uint8_t*>(global_memory.allocate(opengl_tile_side * opengl_tile_side * 4));

  struct odd_width {
    // Height is width x 480 / 640 with the fraction cut: 257 gives 192.75 and so 192, 9 gives 6,
    // 639 gives 479.
    std::int32_t width, height;  // the height follows from 640 x 480
  };
  // A second Glide tile of one column; 9 in one tile; the widest odd one.
  const odd_width widths[] = {{257, 192}, {9, 6}, {639, 479}};
  for (const odd_width& w : widths) {
    SCOPED_TRACE(w.width);
    hardengine_control.glide.set_light_map(w.width);
    hardengine_control.opengl.set_light_map(w.width);
    ASSERT_EQ(hardengine_control.glide.light_map_height, w.height);
    // The light map screen as switching on gives it to the software engine.
    const engine_screen given = {nullptr, w.width, w.height, 0, 0xF800, 0x07E0, 0x001F, 2, 16};
    const clip_description clip = {1, 0, w.width, 0, w.height};
    // The pixel address and row length are passed as null and 0; the engine's screen read back
    // below has both. A 257 pixel row is 514 bytes, that is 128 four-byte words and one pixel
    // more.
    screen.set_engine_screen(&given, &clip);
    engine_screen s{};
    engine__get_defined_screen(&s);
    ASSERT_EQ(s.width, w.width);
    ASSERT_EQ(s.bytes_per_row, w.width * 2);
    auto at = [&](std::int32_t x, std::int32_t y) { return s.pixels + std::intptr_t(y) * s.bytes_per_row + x * 2; };
    // Fills with a value other than the clear colour, so a pixel that the clear skips is noticed.
    for (std::int32_t y = 0; y < s.height; ++y)
      for (std::int32_t x = 0; x < s.width; ++x) std::memcpy(at(x, y), "\xCD\xAB", 2);
    engine__clear_screen(0x1234);
    int cleared = 0;
    for (std::int32_t y = 0; y < s.height; ++y)
      for (std::int32_t x = 0; x < s.width; ++x) {
        std::uint16_t p = 0;
        std::memcpy(&p, at(x, y), 2);
        cleared += p == 0x1234 ? 1 : 0;
      }
    EXPECT_EQ(cleared, s.width * s.height) << "every pixel, the last column too";

    for (std::int32_t y = 0; y < s.height; ++y)
      for (std::int32_t x = 0; x < s.width; ++x) {
        // Neighbours differ by 37 across and 1009 down, so a shifted row or column shows up as a
        // wrong value.
        const std::uint16_t p = pattern(x, y);
        std::memcpy(at(x, y), &p, 2);
      }
    // Glide: tiles of 256 x 256 texels of 2 bytes; OpenGL: 64 x 64 of 3.
    const struct {
      const char* engine;
      std::int32_t side, bytes;
    } kinds[] = {{"Glide", 256, 2}, {"OpenGL", 64, 3}};
    for (const auto& k : kinds) {
      SCOPED_TRACE(k.engine);
      tiles.clear();
      if (k.bytes == 2) hardengine_control.glide.draw_light_map();
      else hardengine_control.opengl.draw_light_map();
      // Rounded up so that a partly filled tile counts: 257 x 192 needs 2 x 1 Glide tiles and 5 x
      // 3 OpenGL tiles, 639 x 479 needs 3 x 2 and 10 x 8.
      const std::int32_t across = (s.width + k.side - 1) / k.side, down = (s.height + k.side - 1) / k.side;
      ASSERT_EQ(tiles.size(), std::size_t(across * down));
      // Counted and checked once, since one failure per pixel could mean over 300000 messages at
      // the largest size.
      int wrong = 0;
      for (std::int32_t y = 0; y < s.height; ++y)
        for (std::int32_t x = 0; x < s.width; ++x) {
          // Tiles are expected row by row from the left. Pixel (256, 0) of the 257 wide map is
          // column 0 of the second Glide tile.
          const std::vector<std::uint8_t>& tile = tiles[std::size_t((y / k.side) * across + x / k.side)];
          const std::uint8_t* texel = tile.data() + (std::size_t(y % k.side) * k.side + std::size_t(x % k.side)) * k.bytes;
          const std::uint16_t p = pattern(x, y);
          if (k.bytes == 2) {
            std::uint16_t t = 0;
            std::memcpy(&t, texel, 2);
            wrong += t != p ? 1 : 0;
          } else {
            // Widens 5-6-5 to three bytes, red first, leaving the low bits zero. Pixel (1, 0)
            // holds 38, which becomes 0, 4, 48.
            wrong += (texel[0] != ((p >> 8) & 0xF8) || texel[1] != ((p >> 3) & 0xFC) || texel[2] != ((p << 3) & 0xFF)) ? 1 : 0;
          }
        }
      EXPECT_EQ(wrong, 0) << "light map pixels not in their tile";
    }
  }
  global_memory.release_piece(opengl_engine.tile_buffer);
  // The engine object is global, so it must not keep the address of released memory.
  opengl_engine.tile_buffer = nullptr;
}

}  // namespace
