// The hardware engine selector over the Glide and OpenGL back ends: choosing
// is not switching on, selecting keeps the on state, a missing library
// keeps an engine off, a failed start falls back to the software display,
// the callers' rules, the light map view of the camera, and the shutdown.
// The card answers through a fake window thread (the hardware rows of the
// main window) and a fake Glide table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_test_support.h"
#include "platform/glide_link.h"
#include "platform/main_window.h"
#include "platform/platform_hooks.h"
#include "render/hardware/glide_texture_memory.h"
#include "render/hardware/hardengine_control.h"
#include "render/render_services.h"
#include "tests/render/test_main_window.h"

namespace {

std::vector<std::string> events;
std::intptr_t glidestart_answer = 1;
std::int32_t glidestart_code = -1;
engine_screen engine_screen_given{};
clip_description clip_given{};

std::intptr_t fake_window_request(std::int32_t row, std::uintptr_t first, std::uintptr_t) {
  switch (row) {
    case row_glidestart:
      events.push_back("glidestart");
      glidestart_code = *reinterpret_cast<const std::int32_t*>(first);
      return glidestart_answer;
    case row_glideclose: events.push_back("glideclose"); return 1;
    default: return 0;
  }
}

class HardengineControl : public memory_system_test {
 protected:
  void SetUp() override {
    memory_system_test::SetUp();
    test_main_window();
    saved_gr = gr;
    saved_hardware = hardware_engines;
    saved_engine = software_engine;
    saved_drop = hardware_drop_all_texture_copies;
    hardware_engines.window_request = fake_window_request;
    software_engine.set_defined_screen_and_alloc_static_members = [](const engine_screen* s, std::int32_t) {
      engine_screen_given = *s;
      events.push_back("light map screen");
    };
    software_engine.set_clip_description = [](const clip_description* c) { clip_given = *c; };
    hardware_drop_all_texture_copies = [] { events.push_back("drop copies"); };
    gr.grTexMinAddress = [](GrChipID_t) -> FxU32 { return 0; };
    gr.grTexMaxAddress = [](GrChipID_t) -> FxU32 { return 0x200000; };
    gr.grTexTextureMemRequired = [](FxU32, GrTexInfo*) -> FxU32 { return 0x20000; };
    gr.grBufferClear = [](GrColor_t color, GrAlpha_t, FxU16 depth) {
      events.push_back("clear " + std::to_string(color) + " " + std::to_string(depth));
    };
    gr.grBufferSwap = [](int interval) { events.push_back("swap " + std::to_string(interval)); };
    events.clear();
    glidestart_answer = 1;
    glide = glide_link{};
    hardengine_control_initialised = 0;
  }
  void TearDown() override {
    hardengine_control.shutdown();
    hardengine_control_initialised = 0;
    glide = glide_link{};
    gr = saved_gr;
    hardware_engines = saved_hardware;
    software_engine = saved_engine;
    hardware_drop_all_texture_copies = saved_drop;
    memory_system_test::TearDown();
  }
  // The Glide library is there (the fake table answers).
  static void library_present() { glide.module = reinterpret_cast<host_library*>(&events); }
  glide_functions saved_gr;
  hardware_engine_services saved_hardware;
  software_engine_services saved_engine;
  void (*saved_drop)();
};

TEST_F(HardengineControl, StartUpChoosesGlideWithoutSwitchingItOn) {
  hardengine_control.start_up();
  EXPECT_EQ(hardengine_control.engine, 1u);
  EXPECT_FALSE(hardengine_control.is_on());
  EXPECT_EQ(hardengine_control.glide.light_map_width, 256);
  EXPECT_EQ(hardengine_control.glide.light_map_height, 192);
  EXPECT_EQ(hardengine_control.opengl.light_map_height, 192);
  // Selecting while nothing is on only changes the number.
  events.clear();
  hardengine_control.select_opengl();
  EXPECT_EQ(hardengine_control.engine, 2u);
  EXPECT_FALSE(hardengine_control.is_on());
  EXPECT_EQ(events, (std::vector<std::string>{"drop copies", "glideclose"}));  // Glide's switch-off
}

TEST_F(HardengineControl, WithoutTheLibraryGlideStaysOff) {
  hardengine_control.start_up();
  events.clear();
  hardengine_control.switch_on_active();
  EXPECT_FALSE(hardengine_control.is_on());
  EXPECT_EQ(events, std::vector<std::string>{"drop copies"});
  // Nothing of the frame reaches the card.
  hardengine_control.glide.frame_begin();
  hardengine_control.glide.draw_light_map();
  hardengine_control.glide.frame_end();
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(HardengineControl, WithoutTheLibraryOpenGlStaysOff) {
  ASSERT_EQ(opengl.module, nullptr);
  hardengine_control.start_up();
  events.clear();
  hardengine_control.player_choose(2);
  EXPECT_EQ(hardengine_control.engine, 2u);
  EXPECT_FALSE(hardengine_control.is_on());
  EXPECT_EQ(hardengine_control.opengl.on, 0u);
  // Glide (the chosen one) is switched off by the action and by the
  // selection; no display request and no context for OpenGL.
  EXPECT_EQ(events, (std::vector<std::string>{"drop copies", "glideclose", "drop copies", "glideclose"}));
}

TEST_F(HardengineControl, GlideSwitchesOnWithTheSettingsAndFallsBackWhenTheStartFails) {
  library_present();
  hardengine_control.start_up();
  glide.set_resolution_index(1);  // 800 x 600
  glide.set_light_map_index(3);   // 320 wide
  struct row {
    std::intptr_t answer;
    bool on;
    std::vector<std::string> events;
  };
  const row rows[] = {
      {0, false, {"drop copies", "light map screen", "glidestart", "drop copies", "glideclose"}},
      {1, true, {"drop copies", "light map screen", "glidestart"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.answer);
    events.clear();
    glidestart_answer = r.answer;
    hardengine_control.switch_on_active();
    EXPECT_EQ(hardengine_control.is_on(), r.on);
    EXPECT_EQ(events, r.events);
    EXPECT_EQ(glidestart_code, GR_RESOLUTION_800x600);
    EXPECT_EQ(engine_screen_given.width, 320);
    EXPECT_EQ(engine_screen_given.height, 240);
    EXPECT_EQ(engine_screen_given.bytes_per_row, 640);
    EXPECT_EQ(engine_screen_given.red_mask, 0xF800u);
    EXPECT_EQ(engine_screen_given.bits_per_pixel, 16);
    EXPECT_EQ(clip_given.right, 320);
    EXPECT_EQ(clip_given.bottom, 240);
  }
  // On: the card's texture memory lies behind the light map tile.
  EXPECT_EQ(glide_texture_memory.built, 1u);
  ASSERT_NE(glide_texture_memory.list, nullptr);
  EXPECT_EQ(glide_texture_memory.list->start, 0x20000u);
  events.clear();
  hardengine_control.glide.frame_begin();
  hardengine_control.glide.frame_end();
  EXPECT_EQ(events, (std::vector<std::string>{"clear 4369 0", "swap 1"}));

  // Selecting the engine that is on switches it off and on again.
  events.clear();
  hardengine_control.select_glide();
  EXPECT_TRUE(hardengine_control.is_on());
  EXPECT_EQ(events, (std::vector<std::string>{"drop copies", "glideclose", "drop copies", "light map screen",
                                              "glidestart"}));
}

TEST_F(HardengineControl, TheCallersRules) {
  library_present();
  hardengine_control.start_up();
  // The player chooses Glide: on; a second press: back to software.
  hardengine_control.player_choose(1);
  EXPECT_TRUE(hardengine_control.is_on());
  hardengine_control.player_choose(1);
  EXPECT_FALSE(hardengine_control.is_on());
  EXPECT_EQ(hardengine_control.engine, 1u);
  // The mode dialog: off while it runs, on again after it.
  hardengine_control.player_choose(1);
  const std::uint32_t was_on = hardengine_control.dialog_begin();
  EXPECT_EQ(was_on, 1u);
  EXPECT_FALSE(hardengine_control.is_on());
  hardengine_control.dialog_end(was_on);
  EXPECT_TRUE(hardengine_control.is_on());
  // The options: the same engine and settings change nothing; a new light
  // map switches off, stores and switches on; software drawing stays off;
  // an index outside the table keeps the old one.
  events.clear();
  hardengine_control.options_apply(1, 0, 0);
  EXPECT_TRUE(events.empty());
  hardengine_control.options_apply(1, 4, 0);
  EXPECT_TRUE(hardengine_control.is_on());
  EXPECT_EQ(glide.get_light_map_index(), 4);
  EXPECT_EQ(hardengine_control.glide.light_map_width, 512);
  hardengine_control.options_apply(0, 4, 0);
  EXPECT_FALSE(hardengine_control.is_on());
  hardengine_control.options_apply(1, 9, 7);
  EXPECT_TRUE(hardengine_control.is_on());
  EXPECT_EQ(glide.get_light_map_index(), 4);
  EXPECT_EQ(glide.get_resolution_index(), 0);
}

// A camera that records what the light map view does to it.
struct fake_camera {
  hardware_projection fields;
  std::vector<std::string> calls;
};

hardware_camera camera_of(fake_camera* c) {
  hardware_camera h{};
  h.camera = c;
  h.read = [](void* camera, hardware_projection* out) { *out = static_cast<fake_camera*>(camera)->fields; };
  h.write = [](void* camera, const hardware_projection* in) {
    static_cast<fake_camera*>(camera)->fields = *in;
    static_cast<fake_camera*>(camera)->calls.push_back("write");
  };
  h.set_focus = [](void* camera, float focus) {
    static_cast<fake_camera*>(camera)->fields.focus = focus;
    static_cast<fake_camera*>(camera)->calls.push_back("focus " + std::to_string(static_cast<int>(focus)));
  };
  h.set_rectangle_clip = [](void* camera, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                            std::int32_t cx, std::int32_t cy) {
    static_cast<fake_camera*>(camera)->fields.clip_mode = 9;
    static_cast<fake_camera*>(camera)->calls.push_back("rectangle " + std::to_string(l) + " " + std::to_string(t) +
                                                        " " + std::to_string(r) + " " + std::to_string(b) + " " +
                                                        std::to_string(cx) + " " + std::to_string(cy));
  };
  h.set_room_window_for_clip = [](void* camera) { static_cast<fake_camera*>(camera)->calls.push_back("room window"); };
  return h;
}

TEST_F(HardengineControl, TheLightMapViewOfTheCamera) {
  library_present();
  hardengine_control.start_up();
  fake_camera camera{{1, {-160.0f, -120.0f, 160.0f, 120.0f}, {0, 0, 320, 240}, 160.0f, 120.0f, 200.0f}, {}};
  const hardware_camera view = camera_of(&camera);
  // Nothing on: nothing changes.
  hardengine_control.save_projection(&view);
  hardengine_control.restore_projection(&view);
  EXPECT_TRUE(camera.calls.empty());

  hardengine_control.player_choose(1);  // the light map row 0: 160 x 120 on 640 x 480
  const hardware_projection before = camera.fields;
  hardengine_control.save_projection(&view);
  // Focus 160 / 320 x 200 = 100; the clip covers the light map around its middle.
  EXPECT_EQ(camera.calls, (std::vector<std::string>{"focus 100", "rectangle -80 -60 80 60 80 60"}));
  camera.calls.clear();
  hardengine_control.restore_projection(&view);
  EXPECT_EQ(camera.calls, (std::vector<std::string>{"write", "room window"}));
  EXPECT_EQ(std::memcmp(&camera.fields, &before, sizeof before), 0);
}

TEST_F(HardengineControl, ShutdownReleasesOnlyAfterInit) {
  hardengine_control.shutdown();
  EXPECT_TRUE(events.empty());
  library_present();
  hardengine_control.start_up();
  hardengine_control.player_choose(1);
  events.clear();
  hardengine_control.shutdown();
  EXPECT_FALSE(hardengine_control.is_on());
  EXPECT_EQ(hardengine_control.engine, 0u);
  EXPECT_EQ(glide_texture_memory.built, 0u);
  EXPECT_EQ(events, (std::vector<std::string>{"drop copies", "glideclose", "drop copies", "glideclose"}));
}

TEST_F(HardengineControl, AFatalErrorReleasesTheEngineBeforeTheReport) {
  // The child runs the whole test again, so that its main window's thread is
  // its own (the release sends the close request to it).
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  library_present();
  hardengine_control.start_up();
  hardengine_control.player_choose(1);
  ASSERT_TRUE(hardengine_control.is_on());
  EXPECT_EXIT(
      {
        render_register_hardware_engines();
        hardware_engines.window_request = fake_window_request;
        fatal_final_clean_hook = [](const char*, const char* text) {
          std::fprintf(stderr, "on %d, last %s, report %s\n", hardengine_control.is_on() ? 1 : 0,
                       events.back().c_str(), text);
        };
        fatal_report("system", "connect", "E0001", "test: boom !");
      },
      ::testing::ExitedWithCode(1), "on 0, last glideclose, report system:: connect:: test: boom !");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(HardengineControl, LightMapWidthsOutsideTheDisplayAreFatal) {
  hardengine_control.start_up();
  struct row {
    bool opengl;
    std::int32_t width;
    const char* text;
    const char* code;
  };
  const row rows[] = {
      {false, 7, "hardengine:: glide_interface:: glide_interface::set_light_map: Rossz a light map meret ! ",
       "hardengine:: glide_interface:: Error code: E3007"},
      {false, 641, "hardengine:: glide_interface:: glide_interface::set_light_map: Rossz a light map meret ! ",
       "hardengine:: glide_interface:: Error code: E3007"},
      {true, 7, "system:: connect:: opengl_interface::set_light_map: Rossz a light map meret ! ",
       "system:: connect:: Error code: E3016"},
      {true, 641, "system:: connect:: opengl_interface::set_light_map: Rossz a light map meret ! ",
       "system:: connect:: Error code: E3016"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code + std::string(" ") + std::to_string(r.width));
    if (r.opengl) {
      EXPECT_REPORT(r.text, r.code, hardengine_control.opengl.set_light_map(r.width));
    } else {
      EXPECT_REPORT(r.text, r.code, hardengine_control.glide.set_light_map(r.width));
    }
  }
  // The edges are accepted; 512 on 640 x 480 gives 384.
  hardengine_control.glide.set_light_map(8);
  hardengine_control.glide.set_light_map(640);
  hardengine_control.glide.set_light_map(512);
  EXPECT_EQ(hardengine_control.glide.light_map_height, 384);
}

}  // namespace
