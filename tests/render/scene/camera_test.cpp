/*
 * These tests pin down the camera's numeric contract: the values it starts with, how a clip
 * rectangle becomes a screen rectangle and a four-cornered clip window, and how points are
 * projected around the screen centre. Each test starts from a freshly initialised camera and
 * global scene_frame, and where the active-camera functions are tested the camera is first
 * registered in scene_frame. The render test records hook calls in a shared list to check their
 * order and what the engine has been told by then. A final table checks that bad arguments and bad
 * clip mode words end in the expected report.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/report_capture.h"
#include "render/engine.h"
#include "render/scene/camera.h"
#include "render/scene/scene_frame.h"
#include "scene_support.h"

namespace {

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scene frame is global and tests here write its hooks and active camera, so it is
    // initialised again before each one.
    scene_frame.init();
    cam.init();
  }
  camera cam;
};

TEST_F(CameraTest, ConstructionGivesFocus200NearDistance4AndNoClip) {
  EXPECT_EQ(cam.focus, 200.0f);
  EXPECT_EQ(cam.inverse_focus, 1.0f / 200.0f);
  EXPECT_EQ(cam.z_clip_ratio, 0.02f);
  // The near distance is derived from focus and ratio: 200 * 0.02 = 4.
  EXPECT_FLOAT_EQ(cam.near_distance, 4.0f);
  EXPECT_EQ(cam.clip_mode, camera::no_clip);
  EXPECT_EQ(cam.get_room_window(), nullptr);
  EXPECT_EQ(cam.clip_window.vertex_count, 0u);
  EXPECT_EQ(cam.clip_window.geometry, nullptr);
}

// Bounds come in with y up, relative to the centre (cx, cy), and go to the screen with y down. Row
// two: left is -89 + 100 = 11, widened to 10, right is 101, widened to 102; the top comes from y1,
// 100 - 49 = 51, widened to 50, and the bottom from y0, 100 + 51 = 151, widened to 152. Taking the
// centre off again gives -90, -52, 2 and 50. Row three shows that negative bounds also widen
// outwards, -3 going to -4.
TEST_F(CameraTest, RectangleClipWidensToEvenBoundsAndBuildsTheClipWindowAtTheFocus) {
  struct row {
    std::int32_t x0, y0, x1, y1, cx, cy;
    float screen[4];  // x0, y0, x1, y1
    float rect[4];    // taken back: x0, y0, x1, y1
  };
  const row rows[] = {
      {-320, -240, 320, 240, 320, 240, {0, 0, 640, 480}, {-320, -240, 320, 240}},
      {-89, -51, 1, 49, 100, 100, {10, 50, 102, 152}, {-90, -52, 2, 50}},
      {-103, -3, -99, 3, 100, 0, {-4, -4, 2, 4}, {-104, -4, -98, 4}},
      {0, 0, 2, 2, 0, 0, {0, -2, 2, 0}, {0, 0, 2, 2}},
  };
  for (const row& r : rows) {
    camera c;
    c.init();
    c.set_rectangle_clip(r.x0, r.y0, r.x1, r.y1, r.cx, r.cy);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(c.screen_rectangle[i], r.screen[i]) << r.x0 << " field " << i;
      EXPECT_EQ(std::int32_t(c.screen_rectangle[i]) % 2, 0);
      EXPECT_EQ(c.rectangle[i], r.rect[i]) << r.x0 << " field " << i;
    }
    room_window_record* w = c.get_room_window();
    ASSERT_EQ(w, &c.clip_window);
    EXPECT_EQ(w->flags, room_window_record::side_a);
    EXPECT_EQ(w->vertex_count, 4u);
    EXPECT_EQ(w->view_geometry, w->geometry);
    // The corners lie at a depth equal to the focus, where the projection scale is 1 and one view
    // unit is one pixel.
    const vector corners[4] = {{r.rect[0], r.rect[1], 200}, {r.rect[0], r.rect[3], 200},
                               {r.rect[2], r.rect[3], 200}, {r.rect[2], r.rect[1], 200}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(w->vertices()[i].x, corners[i].x);
      EXPECT_EQ(w->vertices()[i].y, corners[i].y);
      EXPECT_EQ(w->vertices()[i].z, corners[i].z);
      // Each corner projects onto the screen rectangle's corner.
      float s[2];
      c.project_point_2d(s, &w->vertices()[i]);
      EXPECT_EQ(s[0], i < 2 ? r.screen[0] : r.screen[2]);
      // Corners 1 and 2 have the larger view y, which is the smaller screen y, so they meet the
      // top edge.
      EXPECT_EQ(s[1], (i == 1 || i == 2) ? r.screen[1] : r.screen[3]);
    }
    // The normal points back along z, from the window towards the camera at the origin.
    EXPECT_EQ(w->normal()->z, -1.0f);
  }
}

TEST_F(CameraTest, ClipDescriptionIsNearPlusTwoAndTheScreenRectangle) {
  cam.set_rectangle_clip(-320, -240, 320, 240, 320, 240);
  clip_description d;
  cam.get_clip_description(&d);
  EXPECT_EQ(d.near_value, 6);
  EXPECT_EQ(d.left, 0);
  EXPECT_EQ(d.right, 640);
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.bottom, 480);
  // The ratio rescales the near distance to 200 * 0.5 = 100, and the description adds 2. The ratio
  // is kept when the focus changes, so focus 256 gives 128 below.
  cam.set_clipping_in_z_ratio(0.5f);
  cam.get_clip_description(&d);
  EXPECT_EQ(d.near_value, 102);
  // A new focus moves the clip window and the near distance.
  cam.set_focus(256.0f);
  EXPECT_EQ(cam.near_distance, 128.0f);
  EXPECT_EQ(cam.get_room_window()->vertices()[0].z, 256.0f);
  EXPECT_EQ(cam.get_room_window()->centre()->z, 256.0f);
}

// For the point (10, 5, 20) the scale is 200 / 20 = 10, so x is 10 * 10 + 320 = 420 and y is 240 -
// 10 * 5 = 190.
TEST_F(CameraTest, ProjectionsScaleByFocusOverDepthAroundTheCentre) {
  cam.set_rectangle_clip(-320, -240, 320, 240, 320, 240);
  const vector points[] = {{0, 0, 10}, {10, 5, 20}, {-3, 7, 4}, {1, 1, 3.99f}, {100, -50, 1000}, {2, 2, 0.5f}};
  // The fill value -7 shows which slots the batch call leaves unwritten.
  std::vector<float> out(2 * std::size(points), -7.0f);
  cam.project_points_2d(out.data(), points, std::int32_t(std::size(points)));
  for (std::size_t i = 0; i < std::size(points); ++i) {
    const vector& p = points[i];
    // The results are compared exactly, so the expression has to divide before it multiplies, in
    // this order.
    const float x = 200.0f / p.z * p.x + 320.0f;
    const float y = 240.0f - 200.0f / p.z * p.y;
    vector full;
    cam.project_point(&full, &p);
    EXPECT_EQ(full.x, x);
    EXPECT_EQ(full.y, y);
    EXPECT_EQ(full.z, p.z);
    // The limit itself is in front: z = 4 passes and z = 3.99 is too near. The single-point form
    // projects either way, while the batch form skips the near ones.
    EXPECT_EQ(cam.test_near_clip(&p), p.z < 4.0f ? 1 : 0);
    if (p.z >= 4.0f) {
      EXPECT_EQ(out[2 * i], x) << i;
      EXPECT_EQ(out[2 * i + 1], y) << i;
    } else {
      EXPECT_EQ(out[2 * i], -7.0f) << "a point nearer than the near distance leaves its slot";
      EXPECT_EQ(out[2 * i + 1], -7.0f);
    }
  }
  scene_frame.active_camera = &cam;
  std::vector<float> again(out.size(), -7.0f);
  project_points_by_active_camera(again.data(), points, std::int32_t(std::size(points)));
  EXPECT_EQ(again, out);
}

// The software engine's hooks of the active camera: the four-point form
// that the light rows take gives the one-point x bit for bit, whatever the
// depth (also behind the camera and nearer than the near distance).
TEST_F(CameraTest, TheFourPointProjectionHookGivesTheOnePointX) {
  cam.set_rectangle_clip(-317, -240, 317, 240, 317, 240);
  // With ratio 0.02 this focus puts the near distance at about 5.43, so the depths 4, 3.99 and
  // 0.25 are nearer than it and -12 lies behind the camera.
  cam.set_focus(271.3f);
  scene_frame.active_camera = &cam;
  const float xs[8] = {0.0f, 10.3f, -3.7f, 1.0e6f, -0.001f, 250.0f, 7.0f, -1.5f};
  const float zs[8] = {10.0f, 20.7f, 3.99f, 0.25f, -12.0f, 1.0e5f, 4.0f, 333.3f};
  for (int half = 0; half < 2; ++half) {
    float out[4];
    engine_projection_x4_by_active_camera(out, xs + 4 * half, zs + 4 * half);
    for (int i = 0; i < 4; ++i) {
      const float point[3] = {xs[4 * half + i], 5.0f, zs[4 * half + i]};
      float one[2];
      engine_projection_by_active_camera(one, point);
      // Comparing bytes also tells 0 from -0, which a float comparison would take as equal.
      EXPECT_EQ(std::memcmp(&out[i], &one[0], sizeof(float)), 0) << "point " << 4 * half + i;
    }
  }
}

TEST_F(CameraTest, PositionCarriesTheViewPointToTheOriginAndBack) {
  vector angles{30.0f, 45.0f, 10.0f};
  // The angles go in before the position, because the view's translation depends on its axes.
  placement::set_angles(&cam.view, &angles);
  room r{};
  const place at{{3.0f, -4.0f, 12.0f}, &r};
  cam.set_position(&at);
  EXPECT_EQ(cam.in_room, &r);
  vector eye = at.position;
  // Applying the view placement to a world point takes it into camera space, where the view point
  // must land on the origin.
  placement::to_world(&eye, &cam.view);
  EXPECT_NEAR(eye.x, 0.0f, 1e-5f);
  EXPECT_NEAR(eye.y, 0.0f, 1e-5f);
  EXPECT_NEAR(eye.z, 0.0f, 1e-5f);
  placement back;
  cam.get_position(&back);
  EXPECT_NEAR(back.position.x, 3.0f, 1e-5f);
  EXPECT_NEAR(back.position.y, -4.0f, 1e-5f);
  EXPECT_NEAR(back.position.z, 12.0f, 1e-5f);
  cam.insert_to_room();
  EXPECT_EQ(cam.clip_window.room_b, &r);
}

std::vector<std::string> calls;
void save(camera*) { calls.push_back("save"); }
void restore(camera*) { calls.push_back("restore"); }
// This stands in for the drawing step and reads the engine's own state, so the log shows that
// render passed on the focus and the clip rectangle before calling it.
void frame(camera* c) {
  clip_description d;
  engine__get_clip_description(&d);
  calls.push_back("frame " + std::to_string(engine.perspective) + " " + std::to_string(d.right) + " " +
                  std::to_string(c->clip_mode));
}

TEST_F(CameraTest, RenderDrawsOnlyWithAClipRectangle) {
  calls.clear();
  scene_frame.hooks.save_projection = save;
  scene_frame.hooks.restore_projection = restore;
  scene_frame.hooks.project_by_camera = frame;
  // With no rectangle set, render must return before it reaches a hook, even the one that saves
  // the projection.
  cam.render();
  EXPECT_TRUE(calls.empty());
  cam.set_rectangle_clip(-160, -120, 160, 120, 160, 120);
  cam.render();
  EXPECT_EQ(calls, (std::vector<std::string>{"save", "frame 200.000000 320 2", "restore"}));
}

// The rows try both sides of each limit, such as x0 equal to x1 and x0 above x1. NaN has a row of
// its own because it compares false with everything, so a plain "not above zero" and "at or below
// zero" check treat it differently.
TEST_F(CameraTest, BadSettingsAreRefused) {
  struct row {
    const char* code;
    const char* message;
    void (*statement)(camera*);
  };
  const row rows[] = {
      {"E3052", "camera::insert_to_room: A szoba pointer nulla !", [](camera* c) { c->insert_to_room(); }},
      {"E3064", "camera::set_focus: Rosz fokusz ertek !", [](camera* c) { c->set_focus(0.0f); }},
      {"E3064", "camera::set_focus: Rosz fokusz ertek !", [](camera* c) { c->set_focus(-1.0f); }},
      {"E3064", "camera::set_focus: Rosz fokusz ertek !", [](camera* c) { c->set_focus(std::nanf("")); }},
      {"E3065", "camera::set_clipping_in_z_ratio: Negativ Z clip arany !",
       [](camera* c) { c->set_clipping_in_z_ratio(0.0f); }},
      {"E3065", "camera::set_clipping_in_z_ratio: Negativ Z clip arany !",
       [](camera* c) { c->set_clipping_in_z_ratio(-0.5f); }},
      {"E3067", "camera::build_clip_mode: Nem valos clip mode !", [](camera* c) { c->build_clip_mode(0); }},
      {"E3067", "camera::build_clip_mode: Nem valos clip mode !", [](camera* c) { c->build_clip_mode(3); }},
      {"E3068", "camera::set_rectangle_clip: A clip rectangle x0 >= x1 !",
       [](camera* c) { c->set_rectangle_clip(10, -10, 10, 10, 100, 100); }},
      {"E3068", "camera::set_rectangle_clip: A clip rectangle x0 >= x1 !",
       [](camera* c) { c->set_rectangle_clip(11, -10, 10, 10, 100, 100); }},
      {"E3069", "camera::set_rectangle_clip: A clip rectangle y0 >= y1 !",
       [](camera* c) { c->set_rectangle_clip(-10, 20, 10, 10, 100, 100); }},
      {"E3070", "camera::get_clip_description: Nincs meg clip beallitva !",
       [](camera* c) {
         clip_description d;
         c->get_clip_description(&d);
       }},
      // A clip mode word that holds neither 1 nor 2.
      {"E5221", "camera::build_room_window_for_clip: Nem kiertekelheto clip mode !",
       [](camera* c) {
         c->clip_mode = 7;
         c->build_room_window_for_clip();
       }},
      {"E5222", "camera::set_room_window_for_clip: Nem kiertekelheto clip mode !",
       [](camera* c) {
         c->clip_mode = 7;
         c->set_room_window_for_clip();
       }},
      {"E5223", "camera::set_clip_by_focus: Nem kiertekelheto clip mode !",
       [](camera* c) {
         // The focus 100 is valid, so the call gets past the value check and the report comes from
         // the step that refits the clip to the new focus.
         c->clip_mode = 0;
         c->set_focus(100.0f);
       }},
      {"E5224", "camera::get_room_window: Nem kiertekelheto clip mode !",
       [](camera* c) {
         c->clip_mode = 7;
         c->get_room_window();
       }},
  };
  for (const row& r : rows)
    EXPECT_REPORT(scene_report(r.message).c_str(), scene_code(r.code).c_str(), r.statement(&cam)) << r.code;
}

}  // namespace
