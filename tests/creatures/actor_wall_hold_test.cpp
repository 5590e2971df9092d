// The walls hold a body however it is driven: a heavy, fast actor that runs
// into a light one standing by a room's wall or in its corner, and a window
// that shuts on an actor standing in it, walking on or pushed by a heavy one
// (it stays in its room until the window opens, then the next room's walls
// hold it).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/creatures/actor_support.h"
#include "tests/physics/box_piece.h"
#include "tests/physics/room_grid.h"

namespace actor_test {
namespace {

constexpr float room_x = 256.0f, room_y = 256.0f, room_z = 512.0f, radius = 60.0f;

class walled_room : public physics_test::physics_fixture {
 protected:
  physics_test::room_set rooms;
  room* the_room() { return &rooms.rooms[0]; }
  void SetUp() override {
    physics_fixture::SetUp();
    rooms.rooms.resize(1);
    the_room()->init();
    the_room()->windows_to_array();
    the_room()->add_piece(physics_test::shell_piece({0.0f, 0.0f, 0.0f}, {room_x, room_y, room_z}));
    rooms.attach_excluders();
  }
  void TearDown() override {
    rooms.destroy();
    physics_fixture::TearDown();
  }
};

// The light body (with the player's side and floor responses) keeps its
// whole sphere inside the room, within the contact tolerance, at every frame
// while the heavy one (mass 10000, at up to 0.76 a millisecond) pushes it.
struct pin_case {
  const char* name;
  vector light_at;
  vector heavy_at;
  vector heavy_speed;
};

TEST_F(walled_room, AHeavyFastBodyNeverPushesALightOneThroughTheWall) {
  const float gap = radius + 1.0f;
  const pin_case cases[] = {
      {"against the +x wall", {room_x - gap, radius + 2.0f, 256.0f},
       {60.0f + 5.0f, radius + 2.0f, 256.0f}, {0.76f, 0.0f, 0.0f}},
      {"a glancing push along the -x wall", {gap, radius + 2.0f, 256.0f}, {gap + 100.0f, radius + 2.0f, 156.0f},
       {-0.6f, 0.0f, 0.45f}},
      {"into the corner, off its diagonal", {room_x - gap - 20.0f, radius + 2.0f, room_z - gap},
       {60.0f, radius + 2.0f, room_z - 150.0f}, {0.7f, 0.0f, 0.3f}},
  };
  const float slack = configuration.collision_tolerance() + 0.5f;
  for (const pin_case& c : cases) {
    SCOPED_TRACE(c.name);
    actor_owner light, heavy;
    light.start();
    heavy.start();
    const vector limit{1.0f, 1.0f, 1.0f}, accel{0.05f, 0.0f, 0.05f};
    light.body.set_speed_maximum(&limit);
    light.body.set_acceleration(&accel);
    light.body.side_response = light.body.floor_response = 1;
    light.body.side_max_speed = light.body.floor_max_speed = light.body.bump_max_speed = 1.0f;
    heavy.body.set_speed_maximum(&limit);
    heavy.body.set_acceleration(&accel);
    heavy.body.mover.set_mass(10000.0f);
    light.body.set_bottom_sphere_radius(radius);
    heavy.body.set_bottom_sphere_radius(radius);
    const place l{c.light_at, the_room()}, h{c.heavy_at, the_room()};
    light.body.set_position(&l);
    heavy.body.set_position(&h);
    advance(200);
    heavy.body.set_speed_target(&c.heavy_speed);
    float worst = 0.0f;
    vector at_worst{};
    for (int ms = 0; ms < 3000; ms += 10) {
      advance(10);
      const vector p = light.position();
      const float out = std::max({radius - p.x, p.x + radius - room_x, radius - p.z, p.z + radius - room_z});
      if (out > worst) {
        worst = out;
        at_worst = p;
      }
    }
    EXPECT_LT(worst, slack) << "the light body went " << worst << " into the wall, at " << at_worst.x << " "
                            << at_worst.y << " " << at_worst.z;
    EXPECT_EQ(light.body.mover.at.in_room, the_room());
    heavy.stop();
    light.stop();
  }
}

// Two rooms of 100 along x joined by a window in the plane x = 100, each
// with its floor; room 0 ends in a wall at x = 0, room 1 in one at x = 180.
class shutting_window : public physics_test::physics_fixture {
 protected:
  physics_test::corridor rooms;
  std::vector<room_excluder*> excluders;
  room* room_at(int k) { return &rooms.rooms[std::size_t(k)]; }
  room_window_record* window() { return rooms.windows[0]; }
  void SetUp() override {
    physics_fixture::SetUp();
    rooms.build(2, 100.0f, 100.0f);
    for (int k = 0; k < 2; ++k) {
      const float x0 = float(k) * 100.0f;
      room_at(k)->add_piece(physics_test::box_piece({x0, -4.0f, -100.0f}, {x0 + 100.0f, 0.0f, 100.0f}));
    }
    room_at(0)->add_piece(physics_test::box_piece({-4.0f, -4.0f, -100.0f}, {0.0f, 100.0f, 100.0f}));
    room_at(1)->add_piece(physics_test::box_piece({180.0f, -4.0f, -100.0f}, {184.0f, 100.0f, 100.0f}));
    for (int k = 0; k < 2; ++k) excluders.push_back(physics_test::attach_room_excluder(room_at(k)));
  }
  void TearDown() override {
    for (room_excluder* x : excluders) global_active_control.destroy_element(x);
    rooms.destroy();
    physics_fixture::TearDown();
  }
};

// The window shuts while the walker's sphere reaches through it (its centre
// 5 short of the plane). Shut, the window holds the centre on the walker's
// side, whether it walks on or a heavy body runs into it from behind; open
// again, the walker crosses into room 1 and stops at that room's far wall.
TEST_F(shutting_window, AWindowShutOnABodyStandingInItHoldsItsCentreInItsRoom) {
  const float r = 10.0f;
  for (bool pushed : {false, true}) {
    SCOPED_TRACE(pushed ? "pushed by a heavy body" : "walking on");
    actor_owner walker, heavy;
    walker.start();
    heavy.start();
    const vector limit{1.0f, 1.0f, 1.0f}, accel{0.05f, 0.0f, 0.05f}, on{0.15f, 0.0f, 0.0f}, charge{0.76f, 0.0f, 0.0f};
    for (actor_owner* o : {&walker, &heavy}) {
      o->body.set_speed_maximum(&limit);
      o->body.set_acceleration(&accel);
      o->body.set_bottom_sphere_radius(r);
      o->body.set_top_sphere_radius(8.0f);
      o->body.set_top_sphere_height(30.0f);
    }
    heavy.body.mover.set_mass(10000.0f);
    const place at{vector{pushed ? 95.0f : 50.0f, r + 2.0f, 0.0f}, room_at(0)};
    const place behind{vector{20.0f, r + 2.0f, 0.0f}, room_at(0)};
    walker.body.set_position(&at);
    heavy.body.set_position(&behind);
    advance(300);
    if (!pushed) {
      walker.body.set_speed_target(&on);
      for (int ms = 0; ms < 2000 && walker.position().x < 95.0f; ms += 2) advance(2);
    }
    ASSERT_GE(walker.position().x, 95.0f);
    window()->set_open(0);
    if (pushed) heavy.body.set_speed_target(&charge);
    float furthest = 0.0f;
    for (int ms = 0; ms < 1500; ms += 10) {
      advance(10);
      furthest = std::max(furthest, walker.position().x);
    }
    EXPECT_LT(furthest, 100.0f + scene_frame.window_tolerance) << "the centre went through the shut window";
    EXPECT_EQ(walker.body.mover.at.in_room, room_at(0));
    vector zero{0.0f, 0.0f, 0.0f};
    heavy.body.set_speed_target(&zero);
    window()->set_open(1);
    walker.body.set_speed_target(&on);
    for (int ms = 0; ms < 2000; ms += 10) {
      advance(10);
      furthest = std::max(furthest, walker.position().x);
    }
    EXPECT_EQ(walker.body.mover.at.in_room, room_at(1)) << "it crossed once the window opened";
    EXPECT_GT(walker.position().x, 150.0f);
    EXPECT_LT(furthest, 180.0f - r + configuration.collision_tolerance()) << "room 1's wall held it";
    heavy.stop();
    walker.stop();
  }
}

}  // namespace
}  // namespace actor_test
