/*
 * These tests follow a piece's faces from the scene into the engine and check which are submitted,
 * how often, and along which path. The fixture sets up one room, one cube and a software engine;
 * look_from aims the camera, begin_frame prepares what project reads, and end_frame gives the
 * frame's memory back. Between them a test calls project and, where needed, select_visible_faces.
 * Later tests add a second room seen through a window, recording hooks in place of a hardware
 * engine, and a rendered image compared with the cube's projected outline.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/chain_pool.h"
#include "core/report.h"
#include "core/report_capture.h"
#include "render/engine.h"
#include "render/render_hooks.h"
#include "render/scene/camera.h"
#include "render/scene/packed_color.h"
#include "render/scene/piece.h"
#include "render/scene/room.h"
#include "scene_support.h"

namespace {

constexpr std::int32_t screen_width = 320, screen_height = 240;
// The cube's side, well beyond the camera's near distance (4 at focus 200).
constexpr float cube_size = 100.0f;

// One room holding a unit cube, a camera in the room looking at the cube's
// centre from `eye`, and the software engine on a 320 x 240 screen of 4-byte
// pixels. The test's frame stands in for the scene control's.
class FaceSubmissionTest : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    engine__set_defaults();
    engine__set_error_handler(fatalerror);
    // The engine is given a range inside this vector, so the vector must not be resized while the
    // engine is in use.
    work.assign(engine_work_memory_size, 0);
    engine__set_work_memory(work.data(), work.data() + work.size());
    engine_screen s{};
    s.width = screen_width;
    s.height = screen_height;
    s.bytes_per_pixel = 4;
    s.bits_per_pixel = 32;
    s.bytes_per_row = screen_width * 4;
    s.red_mask = 0xFF0000;
    s.green_mask = 0xFF00;
    s.blue_mask = 0xFF;
    engine__set_defined_screen_and_alloc_static_members(&s, 1);
    engine_hooks hooks{};
    hooks.project_point = engine_projection_by_active_camera;
    engine__set_hooks(&hooks);

    the_room.init();
    // The pair is a group's first face and its face count, so all six faces form one group.
    cube = make_piece(cube_vertices(cube_size), cube_faces(), {{0, 6}});
    EXPECT_EQ(cube->build_geometry(), 1);
    // A brightness of its own for each face, so the image shows the edges.
    for (std::uint32_t i = 0; i < cube->face_count; ++i) {
      // Face 0 gets 0.6 and face 5 gets 1.35. None is black, which the silhouette test relies on
      // when it takes nonzero pixels as cube.
      const float b = 0.6f + 0.15f * float(i);
      const vector colour{b, b, b};
      cube->faces[i].ambient = encode_packed_color(&colour);
    }
    cube->in_room = &the_room;
  }
  void TearDown() override {
    // The engine is global, so its hooks are blanked before the objects they work on go away.
    engine_hooks none{};
    engine__set_hooks(&none);
    cube->destroy();
    the_room.release();
    // A test that stops at a failed assertion never reaches end_frame, so a chain left over is
    // cleared here.
    if (scene_frame.transparent_chain != empty_chain) chains.clear(&scene_frame.transparent_chain);
    scene_test::TearDown();
  }

  // Aims at the cube's centre by building the camera's pose in the world and inverting it, since
  // the view maps the world into camera space. An eye straight above or below the centre would
  // make ahead parallel to up and leave no sideways axis to derive from the two.
  void look_from(vector eye) {
    cam.init();
    cam.set_rectangle_clip(-screen_width / 2, -screen_height / 2, screen_width / 2, screen_height / 2, screen_width / 2,
                           screen_height / 2);
    placement pose;
    const vector centre{cube_size / 2, cube_size / 2, cube_size / 2}, up{0.0f, 1.0f, 0.0f};
    const vector ahead{centre.x - eye.x, centre.y - eye.y, centre.z - eye.z};
    ASSERT_EQ(placement::set_axes_zy(&pose, &ahead, &up), 1);
    pose.position = eye;
    placement::invert(&cam.view, &pose);
    const place at{eye, &the_room};
    // This comes after the inversion, because the position is set through the view's axes, and it
    // also records the camera's room.
    cam.set_position(&at);
  }

  // What the traversal leaves for the camera's room: the clip window's view
  // planes and cone.
  void begin_frame(camera* c) {
    scene_frame.active_camera = c;
    // The clip window needs the camera's room before it is used as the window through which that
    // room is seen.
    c->insert_to_room();
    room_window_record* clip = c->get_room_window();
    // One plane for each of the four window edges, taken from frame memory, so they last only
    // until end_frame.
    clip->view_edge_planes = static_cast<vector*>(scene_frame_allocate(&frame, 4, sizeof(vector)));
    // The planes are built from a point the tolerance behind the eye rather than from the eye
    // itself.
    const vector behind{0.0f, 0.0f, -scene_frame.window_tolerance};
    clip->build_view_edge_planes(&behind);
    clip->build_view_cone();
    scene_frame.camera_room = c->in_room;
    scene_frame.camera_clip_window = clip;
    // What camera::render gives the engine.
    engine__set_perspective(c->focus);
    clip_description d;
    c->get_clip_description(&d);
    engine__set_clip_description(&d);
    // The tests compare the engine's polygon counts frame by frame, so each frame has to start
    // here.
    engine__frame_init();
  }
  // The cube drops its per-frame state first, since view data it made in the frame may not outlive
  // the frame memory freed last. The transparent count goes back to zero together with its chain.
  void end_frame() {
    cube->end_frame();
    if (scene_frame.transparent_chain != empty_chain) chains.clear(&scene_frame.transparent_chain);
    scene_frame.transparent_count = 0;
    frame.free_to_mark(frame_start);
  }

  // The faces that look at the eye, from the world geometry.
  std::vector<std::uint32_t> front_faces(vector eye) const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < cube->face_count; ++i) {
      const vector* c = cube->point_at(cube->faces[i].vertices[0]);
      const vector to_eye{eye.x - c->x, eye.y - c->y, eye.z - c->z};
      if (vector::dot(cube->normal_of(i), &to_eye) > 0.0f) out.push_back(i);
    }
    return out;
  }
  // Returns indices in ascending order, as front_faces does, so the two lists compare directly.
  std::vector<std::uint32_t> submitted() const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < cube->face_count; ++i)
      if (cube->face_flags[i] & face_submitted) {
        EXPECT_NE(cube->face_ids[i], nullptr);
        out.push_back(i);
      }
    return out;
  }


 public:
  // The members are public because draw_frame, a free function, reaches them through current_test.
  std::vector<std::uint8_t> work;
  room the_room{};
  camera cam;
  piece* cube = nullptr;
};

TEST_F(FaceSubmissionTest, ACubeSubmitsExactlyItsFrontFaces) {
  // In units of the cube's side. The eyes see one, two, three, three, one and three faces in turn.
  const vector eyes[] = {{0.5f, 0.5f, 5.0f}, {0.5f, 5.0f, 5.0f}, {3.0f, 4.0f, 5.0f}, {-3.0f, -4.0f, -5.0f},
                         {6.0f, 0.5f, 0.5f}, {-2.0f, 3.0f, 2.5f}};
  for (const vector& unit_eye : eyes) {
    const vector eye{unit_eye.x * cube_size, unit_eye.y * cube_size, unit_eye.z * cube_size};
    SCOPED_TRACE(std::to_string(eye.x) + " " + std::to_string(eye.y) + " " + std::to_string(eye.z));
    look_from(eye);
    begin_frame(&cam);
    cube->project(&the_room);
    const std::vector<std::uint32_t> front = front_faces(eye);
    EXPECT_EQ(submitted(), front);
    EXPECT_EQ(engine.polygons_submitted, front.size());
    EXPECT_EQ(engine.polygons_accepted, front.size());
    // This mark on the group is what keeps the second project call below from submitting its faces
    // again.
    EXPECT_EQ(cube->group_flags[0], face_handled);
    // A second room drawing the same piece in this frame submits nothing new.
    cube->project(&the_room);
    EXPECT_EQ(engine.polygons_submitted, front.size());
    cube->select_visible_faces();
    EXPECT_EQ(submitted(), front) << "front faces of a convex piece stay visible";
    EXPECT_EQ(scene_frame.projected_points, nullptr);
    end_frame();
  }
}

TEST_F(FaceSubmissionTest, PiecesOutOfViewHardwareOnlyOrBehindTheEyeSubmitNothing) {
  struct row {
    const char* what;
    vector eye;
    std::uint32_t flags;
  };
  const row rows[] = {
      {"the cube behind the camera", {50.0f, 50.0f, 500.0f}, 0},
      {"drawn only by a hardware engine", {300.0f, 400.0f, 500.0f}, piece_flag::hardware_only},
  };
  for (const row& r : rows) {
    look_from(r.eye);
    // Flags of zero double as the sign for the row that turns the camera.
    if (r.flags == 0) {
      // Turn the camera around: the cube is behind it.
      cam.view.axis_x = vector{-cam.view.axis_x.x, -cam.view.axis_x.y, -cam.view.axis_x.z};
      cam.view.axis_z = vector{-cam.view.axis_z.x, -cam.view.axis_z.y, -cam.view.axis_z.z};
      const place at{r.eye, &the_room};
      cam.set_position(&at);
    }
    // Three faces would be seen from this row's eye, so a count of zero can only come from the
    // flag.
    cube->flags |= r.flags;
    begin_frame(&cam);
    cube->project(&the_room);
    EXPECT_EQ(engine.polygons_submitted, 0u) << r.what;
    EXPECT_EQ(cube->flags & piece_flag::projected, 0u) << r.what;
    cube->flags &= ~r.flags;
    end_frame();
  }
}

TEST_F(FaceSubmissionTest, TransparentPiecesAreListedOnceAFrame) {
  look_from({300.0f, 400.0f, 500.0f});
  cube->flags |= piece_flag::blended;
  begin_frame(&cam);
  // Two calls stand for two rooms drawing the same piece; the second must not add another entry to
  // the list.
  cube->project(&the_room);
  cube->project(&the_room);
  EXPECT_EQ(scene_frame.transparent_count, 1u);
  EXPECT_EQ(*chains.first_slot(scene_frame.transparent_chain), reinterpret_cast<std::uintptr_t>(cube));
  EXPECT_EQ(engine.polygons_accepted, 3u) << "the software engine draws them without a hardware engine";
  end_frame();
}

TEST_F(FaceSubmissionTest, ASubmittedFaceWithoutAPolygonIsFatal) {
  look_from({300.0f, 400.0f, 500.0f});
  begin_frame(&cam);
  cube->project(&the_room);
  const std::uint32_t face = submitted().front();
  // The face's submitted flag stays set while its polygon goes, and that mismatch is what
  // select_visible_faces reports.
  cube->face_ids[face] = nullptr;
  EXPECT_REPORT(scene_report("face_select_visible: A face_id nulla lett !").c_str(), scene_code("E3159").c_str(),
                cube->select_visible_faces());
  end_frame();
}

// A piece standing in two rooms: the camera's room and a room seen through
// a window straight ahead. Each room submits only the groups that it sees
// and that no room submitted before in the frame.
TEST_F(FaceSubmissionTest, EachRoomSubmitsTheGroupsItSeesOnce) {
  // Seen from the origin, the window spans x from -100 to 100 at depth 300, so -150 to 150 at
  // depth 450 and about -183 to 183 at 550. Group 0, from -50 to 50, lies inside; group 1, from
  // -400 to -300, lies outside but partly within the camera's own view, which reaches -360 at
  // depth 450.
  std::vector<vector> v = cube_vertices(100.0f, {-50, -50, 450});  // group 0: behind the window
  for (const vector& c : cube_vertices(100.0f, {-400, -50, 450})) v.push_back(c);  // group 1: beside it
  std::vector<face_spec> faces = cube_faces();
  // The second cube's faces index the shared vertex list from 8 on, past the first cube's corners.
  for (const face_spec& f : cube_faces(8)) faces.push_back(f);
  piece* two = make_piece(v, faces, {{0, 6}, {6, 6}});
  ASSERT_EQ(two->build_geometry(), 1);
  ASSERT_EQ(two->group_count, 2u);

  room behind{};
  behind.init();
  cam.init();
  cam.set_rectangle_clip(-160, -120, 160, 120, 160, 120);
  const place eye{{0, 0, 0}, &the_room};
  cam.set_position(&eye);
  auto* w = static_cast<room_window_record*>(scene_pool_allocate(1, sizeof(room_window_record)));
  *w = room_window_record{};
  w->vertex_count = 4;
  // The four corners start at slot 2, hence six vectors for four vertices.
  w->geometry = static_cast<vector*>(scene_pool_allocate(6, sizeof(vector)));
  w->edge_planes = static_cast<vector*>(scene_pool_allocate(4, sizeof(vector)));
  const vector corners[4] = {{-100, -100, 300}, {-100, 100, 300}, {100, 100, 300}, {100, -100, 300}};
  for (int i = 0; i < 4; ++i) w->geometry[2 + i] = corners[i];
  w->room_a = &the_room;
  w->room_b = &behind;
  // The corners and both rooms are in place before init runs.
  w->init();
  begin_frame(&cam);
  // What the traversal leaves for the window (the camera is at the world's origin).
  w->view_geometry = w->geometry;
  w->view_edge_planes = static_cast<vector*>(scene_frame_allocate(&frame, 4, sizeof(vector)));
  w->build_view_edge_planes(&vector::origin);
  w->build_view_cone();
  w->flags = room_window_record::side_a;
  // The same record is linked from both sides: as a window through which the far room is viewed,
  // and as one leading on from the near room.
  behind.view_windows = w;
  the_room.onward_windows = w;

  // The far room goes first and must leave group 1 untouched, so that the camera's room can still
  // submit it.
  two->project(&behind);
  EXPECT_EQ(engine.polygons_submitted, 1u) << "the near face of the cube behind the window";
  EXPECT_EQ(two->group_flags[0], face_handled);
  EXPECT_EQ(two->group_flags[1], 0);
  two->project(&the_room);
  // The eye sees the second cube's near face and its side at x = -300. Its top and bottom are
  // hidden, as the eye's height is between them. With the one face from before that makes 3.
  EXPECT_EQ(engine.polygons_submitted, 3u) << "and two faces of the cube beside it";
  EXPECT_EQ(two->group_flags[1], face_handled);
  two->project(&behind);
  two->project(&the_room);
  EXPECT_EQ(engine.polygons_submitted, 3u);

  // The fixture's end_frame serves only its own cube, so this piece ends its frame here, before
  // the frame memory goes.
  two->end_frame();
  frame.free_to_mark(frame_start);
  two->destroy();
  behind.release();
  // The arrays are released before the record that holds the pointers to them.
  scene_pool_release(w->geometry);
  scene_pool_release(w->edge_planes);
  scene_pool_release(w);
}

// ---- With a hardware engine -------------------------------------------------

std::int32_t hardware_on = 0;
// The hooks are plain functions with no context argument, so they log into globals, which each row
// clears.
std::vector<polygon_record*> opaque_draws;
struct transparent_draw {
  polygon_record* polygon;
  std::int32_t additive;
  float transparency;
  std::int32_t depth_test, flat_light;
};
std::vector<transparent_draw> transparent_draws;
std::int32_t hardware_engine_on() { return hardware_on; }
void draw_opaque(polygon_record* p) { opaque_draws.push_back(p); }
void draw_transparent(polygon_record* p, std::int32_t additive, float t, std::int32_t depth, std::int32_t flat) {
  transparent_draws.push_back({p, additive, t, depth, flat});
}

// With hardware on, an opaque face goes to the hook during project and is also accepted by the
// software engine. A transparent face is accepted by neither at that point and reaches its hook
// only through draw_transparent. With hardware off the software engine takes the blended faces
// itself, and the later draw_transparent call must give the hook nothing.
TEST_F(FaceSubmissionTest, HardwareEnginesGetOpaqueFacesAtOnceAndTransparentFacesWhenDrawn) {
  scene_frame.hooks.hardware_engine_on = hardware_engine_on;
  scene_frame.hooks.set_texture_draw_opaque = draw_opaque;
  scene_frame.hooks.set_texture_draw = draw_transparent;
  struct row {
    const char* what;
    std::uint32_t flags;
    std::int32_t hardware;
    std::size_t opaque, accepted, transparent;
    std::int32_t additive, depth_test, flat_light;
  };
  using namespace piece_flag;
  const row rows[] = {
      {"opaque, software engine", 0, 0, 0, 3, 0, 0, 0, 0},
      {"opaque, hardware engine", 0, 1, 3, 3, 0, 0, 0, 0},
      {"hardware only, hardware engine", hardware_only, 1, 3, 3, 0, 0, 0, 0},
      {"blended, software engine: drawn by the spans", blended, 0, 0, 3, 0, 0, 0, 0},
      {"blended, hardware engine", blended, 1, 0, 0, 3, 0, 1, 0},
      {"additive, flat light, no depth test", additive | flat_light_pass | no_depth_test, 1, 0, 0, 3, 1, 0, 1},
      {"point-tested, nothing in front", blended | point_visibility, 1, 0, 0, 3, 0, 1, 0},
  };
  // The rows share one cube, so these flags are cleared both before and after each row.
  const std::uint32_t varied = transparent | hardware_only | no_depth_test | point_visibility;
  look_from({300.0f, 400.0f, 500.0f});
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    opaque_draws.clear();
    transparent_draws.clear();
    hardware_on = r.hardware;
    cube->flags = (cube->flags & ~varied) | r.flags;
    // Above the top of the range on purpose, so that the 1.0 expected at the hook shows the
    // clamping.
    cube->transparency = 1.5f;
    begin_frame(&cam);
    cube->project(&the_room);
    EXPECT_EQ(opaque_draws.size(), r.opaque);
    EXPECT_EQ(engine.polygons_accepted, r.accepted);
    EXPECT_EQ(submitted().size(), 3u) << "the records are kept for the hardware engine";
    cube->select_visible_faces();
    EXPECT_EQ(submitted().size(), 3u);
    if (cube->is_transparent()) cube->draw_transparent();
    ASSERT_EQ(transparent_draws.size(), r.transparent);
    for (const transparent_draw& d : transparent_draws) {
      EXPECT_NE(d.polygon, nullptr);
      EXPECT_EQ(d.additive, r.additive);
      EXPECT_EQ(d.transparency, 1.0f) << "the ambient offset clamps the transparency";
      EXPECT_EQ(d.depth_test, r.depth_test);
      EXPECT_EQ(d.flat_light, r.flat_light);
    }
    cube->flags &= ~varied;
    end_frame();
  }
  // This global outlives the test, so the hardware engine is switched off again.
  hardware_on = 0;
}

TEST_F(FaceSubmissionTest, ViewPlacementFollowsThePositionOnlyAndCameraSpaceFlags) {
  look_from({300.0f, 400.0f, 500.0f});
  room elsewhere{};
  // A room other than the camera's, so that the change of room under camera_space can be seen.
  cube->in_room = &elsewhere;
  vector angles{0.0f, 90.0f, 0.0f};
  const vector at{10.0f, 20.0f, 30.0f};
  placement::set(&cube->place, &at, &angles);
  struct row {
    std::uint32_t flags;
    const char* what;
  };
  for (const row& r : {row{0, "world to camera"}, row{piece_flag::position_only, "position only"},
                       row{piece_flag::camera_space, "already in camera space"}}) {
    SCOPED_TRACE(r.what);
    begin_frame(&cam);
    cube->flags |= r.flags;
    cube->make_view_placement();
    EXPECT_TRUE(cube->flags & piece_flag::view_placement_made);
    // For a piece already in camera space the placement is expected unchanged. With position_only
    // the axes stay as they are and only the position goes through the view.
    placement expected = cube->place;
    if (r.flags == 0) placement::compose(&expected, &cube->place, &cam.view);
    if (r.flags == piece_flag::position_only) placement::to_world(&expected.position, &cube->place.position, &cam.view);
    // Compares twelve consecutive floats: three of the position and nine of the axes.
    const float* got = &cube->view_placement.position.x;
    const float* want = &expected.position.x;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(cube->in_room, r.flags == piece_flag::camera_space ? &the_room : &elsewhere);
    // Made once a frame.
    cube->place.position.x += 1.0f;
    cube->make_view_placement();
    EXPECT_EQ(cube->view_placement.position.x, expected.position.x);
    cube->place.position.x -= 1.0f;
    cube->flags &= ~r.flags;
    cube->in_room = &elsewhere;
    end_frame();
    EXPECT_EQ(cube->flags & (piece_flag::view_placement_made | piece_flag::projected), 0u);
    EXPECT_EQ(cube->view_points, nullptr);
  }
  // The other room ends with this test body, while the cube lives on until TearDown.
  cube->in_room = &the_room;
}

// ---- The rendered cube -----------------------------------------------------

FaceSubmissionTest* current_test = nullptr;

// The hook is handed only the camera, so the piece and the room come from current_test. The faces
// are submitted and selected before the engine draws, and the screen is cleared to 0 so that the
// cube's pixels can be told from the background.
void draw_frame(camera* c) {
  current_test->cube->project(&current_test->the_room);
  current_test->cube->select_visible_faces();
  engine__clear_screen(0);
  engine__draw();
  (void)c;
}

// Signed distances of a point from the edges of a convex polygon given
// clockwise on the screen: the smallest is positive inside.
float inside_distance(const std::vector<std::array<float, 2>>& hull, float x, float y) {
  float smallest = 1e30f;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const auto& a = hull[i];
    const auto& b = hull[(i + 1) % hull.size()];
    const float ex = b[0] - a[0], ey = b[1] - a[1];
    // In the square (0,0), (10,0), (10,10), (0,10) the point (3, 5) lies 5, 7, 5 and 3 from the
    // edges, so the result is 3. Outside, the value is measured to an edge's line, so near a
    // corner it can be smaller in size than the true distance but never larger. Edges must have
    // length, which the hull ensures by dropping repeated points.
    const float d = ((x - a[0]) * ey - (y - a[1]) * ex) / std::sqrt(ex * ex + ey * ey);
    smallest = std::min(smallest, -d);
  }
  return smallest;
}

// Sorts the points by x, then y, and builds one chain left to right and the other right to left,
// dropping the last point while it makes no left turn. This also removes repeated points and
// points along an edge. With y down, the result runs clockwise on the screen, as inside_distance
// needs. The input must not be empty, because p.size() - 1 would wrap around.
std::vector<std::array<float, 2>> convex_hull(std::vector<std::array<float, 2>> p) {
  std::sort(p.begin(), p.end());
  std::vector<std::array<float, 2>> h(2 * p.size());
  std::size_t k = 0;
  auto cross = [](const auto& o, const auto& a, const auto& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  };
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The limit t protects the finished first chain from being popped by the second.
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  // The second chain ends on the starting point again, so the last entry is dropped.
  h.resize(k - 1);
  return h;
}

TEST_F(FaceSubmissionTest, TheRenderedCubesSilhouetteIsItsProjectedCorners) {
  current_test = this;
  look_from({200.0f, 240.0f, 300.0f});
  scene_frame.hooks.project_by_camera = draw_frame;
  begin_frame(&cam);
  cam.render();
  EXPECT_EQ(engine.polygons_drawn, 3u);

  std::vector<std::array<float, 2>> corners;
  for (std::uint32_t v = 0; v < 8; ++v) {
    // Each corner takes the path that the faces take: world to camera space through the view, then
    // onto the screen.
    vector p = cube->points[v];
    placement::to_world(&p, &cam.view);
    float s[2];
    cam.project_point_2d(s, &p);
    corners.push_back({s[0], s[1]});
  }
  const std::vector<std::array<float, 2>> hull = convex_hull(corners);
  ASSERT_GE(hull.size(), 4u);

  std::vector<unsigned char> rgb;
  int lit = 0, wrong = 0;
  for (std::int32_t y = 0; y < screen_height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(engine.screen.pixels + y * engine.screen.bytes_per_row);
    for (std::int32_t x = 0; x < screen_width; ++x) {
      const std::uint32_t pixel = row[x];
      // The shifts match the red, green and blue masks given to the engine in SetUp.
      rgb.push_back(std::uint8_t(pixel >> 16));
      rgb.push_back(std::uint8_t(pixel >> 8));
      rgb.push_back(std::uint8_t(pixel));
      // Measured from the pixel's centre, hence the half pixel.
      const float d = inside_distance(hull, float(x) + 0.5f, float(y) + 0.5f);
      lit += pixel != 0;
      // A band of one pixel on each side of the outline is not judged, which leaves room for
      // rounding along the edges.
      if ((d > 1.0f && pixel == 0) || (d < -1.0f && pixel != 0)) ++wrong;
    }
  }
  // If the cube were off the screen, a black image would give no wrong pixels, so a minimum lit
  // area is asked for too.
  EXPECT_GT(lit, 2000);
  EXPECT_EQ(wrong, 0) << "pixels more than one pixel from the silhouette's edge";

  const std::string raw = std::string(VESK_BUILD_FOLDER) + "/scene_cube.rgb";
  const std::string png = std::string(VESK_BUILD_FOLDER) + "/scene_cube.png";
  FILE* f = std::fopen(raw.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(rgb.data(), 1, rgb.size(), f);
  std::fclose(f);
  // The raw file is 320 * 240 * 3 = 230400 bytes with no header, so the size and depth have to be
  // given. The test needs ImageMagick's convert at this path; the PNG stays in the build folder
  // and the raw file is removed.
  const std::string command = "/usr/bin/convert -size 320x240 -depth 8 rgb:" + raw + " " + png;
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::remove(raw.c_str());
  end_frame();
}

}  // namespace
