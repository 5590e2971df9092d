// The player on a lift: a platform that holds what stands on it rises with
// the player's body standing on its deck; the body is carried up and ends
// standing on the deck at the top.
#include <cmath>

#include "player_fixture.h"
#include "tests/physics/excluder_support.h"

using namespace player_test;

namespace {

constexpr float body_radius = 60.0f;

class PlayerLift : public PlayerFixture {
 protected:
  physics_test::corridor halls;
  room_excluder* excluder = nullptr;
  scene_record record{};
  physics_test::body lift;
  bool lift_started = false;

  void SetUp() override {
    PlayerFixture::SetUp();
    halls.build(1, 2000.0f, 400.0f);
    halls.rooms[0].add_piece(physics_test::box_piece({-1000.0f, -4.0f, -1000.0f}, {2000.0f, 0.0f, 1000.0f}));
    halls.rooms[0].pieces_to_array();
    excluder = room_excluder::create();
    excluder->set_room(&halls.rooms[0]);
    excluder->do_room_modell_list();
    record.room_count = 1;
    record.rooms = halls.rooms.data();
    scene_control.set_scene(&record);
    tell("normal");
  }
  void TearDown() override {
    player::release();
    if (lift_started) lift.stop();
    if (excluder != nullptr) global_active_control.destroy_element(excluder);
    scene_control.clear_scene();
    halls.destroy();
    PlayerFixture::TearDown();
  }
  // A 64 x 8 x 64 deck whose middle is at (500, 4, 0), a holder as a lift's
  // platform is: its mass -1, driven in 50 ms ticks with its speed locked.
  void start_lift() {
    lift.gravity = vector{0.0f, 0.0f, 0.0f};
    lift.start(&halls.rooms[0], {500.0f, 4.0f, 0.0f}, 0.0f, 1.0f,
               physics_test::box_piece({-32.0f, -4.0f, -32.0f}, {32.0f, 4.0f, 32.0f}));
    lift.mover.set_mass_minus_one();
    lift.mover.set_refresh_time(50.0f);
    lift.ex.hold.set_may_be_grasped(0);
    lift.ex.hold.set_may_grasp(1);
    lift_started = true;
  }
  float deck_top() const { return lift.position().y + 4.0f; }
  static place body_place() {
    place at{};
    p().body.mover.get_place(&at);
    return at;
  }
};

TEST_F(PlayerLift, TheRisingLiftCarriesTheBodyUp) {
  start_lift();
  const place at{vector{500.0f, 8.0f + body_radius + 5.0f, 0.0f}, &halls.rooms[0]};
  p().body.set_position(&at);
  p().functions.mode = player_mode::walk;
  run_for(1000);
  ASSERT_NEAR(body_place().position.y, deck_top() + body_radius, 1.0f) << "standing on the deck";
  ASSERT_TRUE(p().body.bottom_excluder.hold.grasped_by_point.is_connected()) << "the deck holds the body";
  // 120 up in 3 s, as the demo's lift goes.
  const vector up{0.0f, 0.04f, 0.0f};
  lift.mover.speed_locked = 1;
  lift.mover.set_speed(&up);
  for (int ms = 100; ms <= 3000; ms += 100) {
    run_for(100);
    EXPECT_NEAR(body_place().position.y, deck_top() + body_radius, 1.0f) << "at " << ms << " ms";
  }
  lift.mover.stop();
  lift.mover.speed_locked = 0;
  run_for(1000);
  EXPECT_NEAR(lift.position().y, 124.0f, 0.5f);
  const place top = body_place();
  EXPECT_NEAR(top.position.y, deck_top() + body_radius, 1.0f) << "standing on the deck at the top";
  EXPECT_NEAR(top.position.x, 500.0f, 1.0f);
  EXPECT_NEAR(top.position.z, 0.0f, 1.0f);
}

}  // namespace
