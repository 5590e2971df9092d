// A platform whose mover's speed is locked (its owner keeps the lock when a
// contact asks for another speed) under a heavy body: the platform moves on
// as it did and the body rides on it, up and down.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/active_control.h"
#include "tests/physics/excluder_support.h"

namespace physics_test {
namespace {

class locked_platform : public physics_fixture {
 protected:
  corridor rooms;
  room_excluder* walls = nullptr;
  void SetUp() override {
    physics_fixture::SetUp();
    rooms.build(1, 200.0f, 200.0f);
    rooms.rooms[0].pieces_to_array();
    walls = room_excluder::create();
    walls->set_room(&rooms.rooms[0]);
    walls->do_room_modell_list();
  }
  void TearDown() override {
    global_active_control.destroy_element(walls);
    rooms.destroy();
    physics_fixture::TearDown();
  }
};

// Each contact asks the platform (mass 1) to give way to the body (mass 100)
// and is refused; the body is answered against the platform's own speed, so
// it sits on the deck (its centre 2.5 above the platform's) instead of
// meeting it again and again at one moment (which ended the program with
// "Tul sok egyideju esemeny erkezett !" when the event pool ran out).
TEST_F(locked_platform, ABodyRidesOnAPlatformThatKeepsItsSpeed) {
  for (float climb : {0.05f, -0.05f}) {
    SCOPED_TRACE(std::to_string(climb));
    piece* deck = box_piece({-5.0f, -5.0f, -1.0f}, {5.0f, 5.0f, 1.0f});
    body platform, rider;
    platform.gravity = vector{0.0f, 0.0f, 0.0f};
    platform.start(&rooms.rooms[0], {50.0f, 0.0f, 10.0f}, 0.0f, 1.0f, deck, 1.0f);
    const vector v{0.0f, 0.0f, climb};
    platform.mover.set_speed(&v);
    platform.mover.speed_locked = 1;
    rider.start(&rooms.rooms[0], {50.0f, 0.0f, 12.6f}, 1.5f, 0.5f, nullptr, 100.0f);
    float lowest = 10.0f, highest = 0.0f;
    for (int ms = 0; ms < 2000; ms += 10) {
      advance(10);
      const float above = rider.position().z - platform.position().z;
      if (ms >= 200) {
        lowest = std::fmin(lowest, above);
        highest = std::fmax(highest, above);
      }
    }
    EXPECT_NEAR(platform.position().z, 10.0f + climb * 2000.0f, 1.0f) << "the platform kept its speed";
    EXPECT_GT(lowest, 2.5f - configuration.collision_tolerance() - 0.01f) << "the rider never sank into the deck";
    EXPECT_LT(highest, 3.0f) << "nor fell behind it";
    rider.stop();
    platform.stop();
  }
}

}  // namespace
}  // namespace physics_test
