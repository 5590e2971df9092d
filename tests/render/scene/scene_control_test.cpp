// The scene control's frame: its refusals, the units' dynamic pieces and
// lights entered while a room is drawn, and the transparent pieces drawn far
// to near (equal depths in the order of projection).
#include <gtest/gtest.h>

#include <vector>

#include "core/messages.h"
#include "render/scene/scene_light.h"
#include "scene_control_support.h"
#include "scene_support.h"

namespace {

using namespace scene_control_testing;

// Draws a single room through a camera on a headless 320 x 240 screen and judges the result by
// pixels, chains and memory totals. The fixture connects a unit to the room, so that rendering a
// frame calls on_room_visible, which enters the pieces and lights that the test has put into
// static lists. The transparency test replaces hooks of scene_frame instead and records the order
// of the draw calls. Both drawing tests fill the room's piece array before set_scene, and the
// teardown clears the active scene before it frees the room and the pieces.
constexpr std::int32_t width = 320, height = 240;

class SceneControl : public scene_control_test {
 protected:
  test_engine eng;
  scene_record scene{};
  room hall;
  std::vector<piece*> made;
  connect_point unit;
  camera cam;

  void SetUp() override {
    scene_control_test::SetUp();
    eng.start(width, height);
    hall.init();
    scene.room_count = 1;
    scene.rooms = &hall;
    unit.init(&on_room_visible);
    hall.connector.connect(0, &unit);
    place_camera(&cam, vector{0, 0, 0}, vector{0, 0, 1}, &hall, width, height, 160.0f);
  }
  void TearDown() override {
    // The scene, the room and the pieces have to go before the base teardown, which expects no
    // active scene and all totals at zero.
    scene_control.clear_scene();
    unit.disconnect_all();
    hall.release();
    for (piece* p : made) p->destroy();
    // scene_frame is global, so hooks left in place would still be called in the next test.
    scene_frame.hooks = saved_hooks;
    scene_control_test::TearDown();
  }
  // A cube of side 20 centred at (x, 0, z), in the hall.
  piece* cube_at(float x, float z) {
    // The corner offset of -10 centres the cube on its position: one placed at z = 100 reaches
    // from 90 to 110.
    piece* p = make_piece(cube_vertices(20.0f, vector{-10, -10, -10}), cube_faces(), {{0, 6}});
    EXPECT_EQ(p->build_geometry(), 1);
    p->place.position = vector{x, 0, z};
    p->in_room = &hall;
    const vector white{1.0f, 1.0f, 1.0f};
    // Full ambient gives the cube a colour without any light, which lit_pixels depends on.
    p->set_ambient(&white);
    made.push_back(p);
    return p;
  }
  void room_pieces(const std::vector<piece*>& pieces) {
    for (piece* p : pieces) hall.add_piece(p);
    hall.pieces_to_array();
  }
  // Counts pixels that are not zero, so a frame must start from a cleared screen: the hidden piece
  // is tested right after a drawn one and must count as nothing.
  int lit_pixels() const {
    int n = 0;
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) n += eng.pixel(x, y) != 0;
    return n;
  }

  // What the unit of the hall does when the hall is drawn.
  static inline std::vector<piece*> dynamic_pieces;
  // Static like dynamic_pieces, because the handler is a plain function without a fixture pointer.
  // The lists outlive the test that fills them.
  static inline std::vector<scene_light*> lights;
  static inline std::int64_t frame_lights_seen = 0;
  static std::int32_t on_room_visible(connect_point*, command* cmd) {
    // Other messages that reach the unit must not enter anything.
    if (command_int(cmd, 0) != msg_room_visible) return 0;
    for (piece* p : dynamic_pieces) scene_control.project_dynamic_object(p);
    for (scene_light* l : lights) scene_control.add_frame_light(l);
    // Counts the chain afresh after the entries above, so a light refused or entered twice shows
    // in the number.
    frame_lights_seen = 0;
    for (std::uintptr_t* s = scene_control.chains.first_slot(scene_control.frame_lights); s;
         s = scene_control.chains.next_slot(scene_control.frame_lights, s))
      ++frame_lights_seen;
    return 0;
  }
  // Copied when the fixture is constructed, before a test body can change a hook.
  scene_frame_hooks saved_hooks = scene_frame.hooks;
};

TEST_F(SceneControl, RefusesWorkWithoutAScene) {
  struct refusal {
    const char* message;
    void (*call)();
  };
  const refusal cases[] = {
      {"scene_control::set_scene: Az aktiv scene pointere nulla !", [] { scene_control.set_scene(nullptr); }},
      {"scene_control::get_scene: Az aktiv scene pointere nulla !", [] { scene_control.get_scene(); }},
      {"scene_control::precalculate_static_light_effect: Az aktiv scene pointere nulla !",
       [] { scene_control.precalculate_static_light_effect(); }},
      {"scene_control::delete_static_light_effect: Az aktiv scene pointere nulla !",
       [] { scene_control.delete_static_light_effect(); }},
  };
  // EXPECT_EXIT runs the call in a child process, so the exit with code 1 leaves this process able
  // to try the next case.
  for (const refusal& r : cases) EXPECT_EXIT(r.call(), testing::ExitedWithCode(1), r.message);
  EXPECT_EXIT(cam.render(), testing::ExitedWithCode(1),
              "scene_control::project_by_camera: Az aktiv scene pointere nulla !");
  // The piece has its own room set; it is refused because no room is being drawn outside a frame.
  piece* p = cube_at(0, 100);
  EXPECT_EXIT(scene_control.project_dynamic_object(p), testing::ExitedWithCode(1),
              "scene_control::project_dynamic_object: A vetetes szobajanak pointere nulla !");
}

TEST_F(SceneControl, UnitsEnterTheirPiecesAndLightsWhileTheRoomIsDrawn) {
  room_pieces({});
  scene_control.set_scene(&scene);
  piece* shown = cube_at(0, 100);
  // Same place as the shown cube, so the hidden flag alone makes the difference.
  piece* hidden = cube_at(0, 100);
  hidden->flags |= piece_flag::hidden;
  scene_light on{}, off{};
  on.init();
  off.init();
  on.position = off.position = vector{0, 0, 50};
  on.in_room = off.in_room = &hall;
  on.radius = off.radius = 30.0f;
  off.flags |= scene_light::switched_off;

  struct frame_case {
    const char* what;
    std::vector<piece*> pieces;
    std::vector<scene_light*> lights;
    bool drawn;
    std::int64_t lights_entered;
  };
  const frame_case cases[] = {
      {"nothing entered", {}, {}, false, 0},
      {"a piece entered", {shown}, {}, true, 0},
      {"a hidden piece", {hidden}, {}, false, 0},
      {"a piece entered twice", {shown, shown}, {}, true, 0},
      {"a light entered twice, one switched off", {}, {&on, &on, &off}, false, 1},
  };
  for (const frame_case& c : cases) {
    SCOPED_TRACE(c.what);
    dynamic_pieces = c.pieces;
    lights = c.lights;
    const manager_totals before = totals();
    cam.render();
    EXPECT_EQ(lit_pixels() > 500, c.drawn) << lit_pixels();
    EXPECT_EQ(frame_lights_seen, c.lights_entered);
    EXPECT_EQ(on.flags & scene_light::entered, 0u) << "the frame's end takes the light out";
    EXPECT_EQ(hall.dynamic_pieces, empty_chain);
    EXPECT_EQ(shown->flags & piece_flag::projected, 0u);
    EXPECT_EQ(totals(), before);
  }
  // The static lists hold addresses of this test's local lights and of pieces that TearDown
  // destroys.
  dynamic_pieces.clear();
  lights.clear();
}

// The hardware engine's transparent drawing, as a list of pieces (each piece's
// faces have an ambient of their own).
std::vector<const piece*> transparent_order;
std::vector<piece*>* transparent_pieces = nullptr;
void note_transparent(polygon_record* polygon, std::int32_t, float, std::int32_t, std::int32_t) {
  for (piece* p : *transparent_pieces)
    if (polygon->ambient == p->faces[0].ambient) {
      // Successive polygons of one piece make one entry; a piece drawn again after another one
      // would appear twice and fail the comparison.
      if (transparent_order.empty() || transparent_order.back() != p) transparent_order.push_back(p);
    }
}

TEST_F(SceneControl, TransparentPiecesAreDrawnFarToNearEqualDepthsInProjectionOrder) {
  std::vector<piece*> pieces = {cube_at(-40, 150), cube_at(0, 300), cube_at(40, 150), cube_at(0, 80), cube_at(-20, 300)};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    pieces[i]->flags |= piece_flag::blended;
    const vector own{0.1f * static_cast<float>(i + 1), 1.0f, 1.0f};
    pieces[i]->set_ambient(&own);
  }
  room_pieces(pieces);
  scene_control.set_scene(&scene);
  transparent_pieces = &pieces;
  transparent_order.clear();
  // Reporting a hardware engine makes the frame hand its transparent polygons to the
  // set_texture_draw hook.
  scene_frame.hooks.hardware_engine_on = [] { return std::int32_t(1); };
  scene_frame.hooks.set_texture_draw = note_transparent;
  cam.render();
  // The depths by index are 150, 300, 150, 80 and 300: first 1 and 4 at 300, then 0 and 2 at 150,
  // then 3 at 80, with the lower index first in each pair.
  const std::vector<const piece*> expected = {pieces[1], pieces[4], pieces[0], pieces[2], pieces[3]};
  EXPECT_EQ(transparent_order, expected);
  EXPECT_EQ(scene_frame.transparent_chain, empty_chain);
}

}  // namespace
