// The player walking into a door: two rooms joined by a door's window in a
// wall. While the window is shut (as a room window element's "off" leaves
// it, and as a level's door stands before its trigger opens it) the body
// stops at the door and stays in its room; once the window is open the body
// walks through and its room follows.
#include <cmath>

#include "player_fixture.h"

using namespace player_test;

namespace {

// The wall between the rooms stands at x = 1000; the door's way through it
// is 200 wide (z from -100 to 100), its window a little larger.
constexpr float wall_x = 1000.0f;
constexpr float door_half_width = 100.0f;
constexpr float body_radius = 60.0f;

class PlayerDoor : public PlayerFixture {
 protected:
  physics_test::corridor halls;
  room_excluder* excluders[2] = {nullptr, nullptr};
  scene_record record{};
  room_window_record* door = nullptr;

  void SetUp() override {
    PlayerFixture::SetUp();
    halls.build(2, wall_x, 200.0f);
    door = halls.windows[0];
    room& near = halls.rooms[0];
    room& far = halls.rooms[1];
    near.add_piece(physics_test::box_piece({-1000.0f, -4.0f, -1000.0f}, {wall_x, 0.0f, 1000.0f}));
    for (room* r : {&near, &far}) {
      // The wall on both sides of the door's way, in both rooms.
      r->add_piece(physics_test::box_piece({wall_x, 0.0f, -1000.0f}, {wall_x + 10.0f, 400.0f, -door_half_width}));
      r->add_piece(physics_test::box_piece({wall_x, 0.0f, door_half_width}, {wall_x + 10.0f, 400.0f, 1000.0f}));
    }
    far.add_piece(physics_test::box_piece({wall_x, -4.0f, -1000.0f}, {3000.0f, 0.0f, 1000.0f}));
    for (int i = 0; i < 2; ++i) {
      halls.rooms[i].pieces_to_array();
      excluders[i] = room_excluder::create();
      excluders[i]->set_room(&halls.rooms[i]);
      excluders[i]->do_room_modell_list();
    }
    record.room_count = 2;
    record.rooms = halls.rooms.data();
    scene_control.set_scene(&record);
    tell("set normal step_speed 600");
    tell("set normal maximum_speed 1200");
    tell("normal");
  }
  void TearDown() override {
    player::release();
    for (room_excluder*& e : excluders)
      if (e != nullptr) global_active_control.destroy_element(e);
    scene_control.clear_scene();
    halls.destroy();
    PlayerFixture::TearDown();
  }
  // The body on the floor of the near room, facing the door (+x), walking.
  void place_body(float x) {
    const place at{vector{x, body_radius, 0.0f}, &halls.rooms[0]};
    p().body.set_position(&at);
    p().functions.mode = player_mode::walk;
    tell("set mouse_look_speed 10");  // one degree per count
    axis(player_action::move_x, 90.0f);
    run_for(200);
    ASSERT_NEAR(p().body.body.axis_z.x, 1.0f, 1e-3f) << "facing the door";
  }
  static place body_place() {
    place at{};
    p().body.mover.get_place(&at);
    return at;
  }
};

TEST_F(PlayerDoor, AShutDoorStopsTheBodyAndAnOpenOneLetsItThrough) {
  door->set_open(0);
  place_body(500.0f);
  key(msg_control_down, player_action::forward);
  run_for(2000);
  place at = body_place();
  EXPECT_NEAR(at.position.x, wall_x - body_radius, 2.0f) << "held at the shut door";
  EXPECT_EQ(at.in_room, &halls.rooms[0]);
  run_for(1000);
  at = body_place();
  EXPECT_NEAR(at.position.x, wall_x - body_radius, 2.0f) << "still held";
  EXPECT_EQ(at.in_room, &halls.rooms[0]);

  // The door opens (its element's "on"): the body walks through.
  door->set_open(1);
  run_for(1000);
  at = body_place();
  EXPECT_GT(at.position.x, wall_x + body_radius) << "through the door";
  EXPECT_EQ(at.in_room, &halls.rooms[1]) << "the body's room follows";
  EXPECT_NEAR(at.position.z, 0.0f, 1.0f);
}

// The way is free at an open door from the start: the body crosses at the
// step speed.
TEST_F(PlayerDoor, AnOpenDoorDoesNotHoldTheBody) {
  place_body(500.0f);
  key(msg_control_down, player_action::forward);
  run_for(2000);
  const place at = body_place();
  EXPECT_GT(at.position.x, wall_x + 500.0f);
  EXPECT_EQ(at.in_room, &halls.rooms[1]);
}

}  // namespace
