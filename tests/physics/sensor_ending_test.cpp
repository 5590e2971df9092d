// A sensor whose owner ends its unit inside a report the sensor gives it:
// a contact's end told while the sensor is switched off or reset, or while
// the body it rides on is released, and the step at the body's tick.
// Nothing of the ended unit is touched afterwards (heap blocks, so
// AddressSanitizer sees any read); the partner hears its end once.
#include <gtest/gtest.h>

#include <vector>

#include "physics/sensor.h"
#include "physics/simple_mover.h"
#include "tests/physics/physics_support.h"

namespace physics_test {
namespace {

std::int32_t quiet_owner(void*, command*) { return 0; }

// A sensor on a body of its own or on a body given to it; its owner ends
// the unit (releases the sensor, its own body, frees the block) when it is
// told `end_code`.
struct sensing_unit {
  simple_mover mover;
  sensor s;
  bool own_body = true;
  std::int32_t end_code = -1;
  std::vector<std::int32_t> heard;  // begin and end as they came
  static inline int live = 0;

  static std::int32_t sensor_owner(void* o, command* cmd) {
    auto* u = static_cast<sensing_unit*>(o);
    const std::int32_t code = command_int(cmd, 0);
    if (code == msg_identify) return 0;
    if (code == msg_contact_begin || code == msg_contact_end) u->heard.push_back(code);
    if (code == u->end_code) u->end();
    return 0;
  }
  // On a body of its own at `at`, or on `body` when it is given.
  static sensing_unit* make(room* r, vector at, std::uint32_t am, std::uint32_t senses, simple_mover* body = nullptr) {
    auto* u = new sensing_unit;
    ++live;
    u->own_body = body == nullptr;
    if (u->own_body) {
      u->mover.init();
      u->mover.owner = owner_callback{u, &quiet_owner};
      body = &u->mover;
    }
    u->s.init();
    u->s.owner = owner_callback{u, &sensing_unit::sensor_owner};
    u->s.connect_operator(&body->operator_point);
    u->s.set_category(3);
    u->s.set_sphere(0.5f);
    u->s.set_am(am);
    u->s.set_senses(senses);
    if (u->own_body) {
      const place where{at, r};
      u->mover.set_position(&where);
    }
    return u;
  }
  void end() {
    s.release();
    if (own_body) mover.release();
    --live;
    delete this;
  }
};

class sensor_ending : public physics_fixture {
 protected:
  void SetUp() override {
    physics_fixture::SetUp();
    rooms.build(1, 200.0f, 50.0f);
  }
  void TearDown() override {
    rooms.destroy();
    physics_fixture::TearDown();
  }
  corridor rooms;
};

TEST_F(sensor_ending, AnOwnerEndsItsSensorInsideAReport) {
  enum class way { switched_off, reset, body_released, step };
  struct ending_case {
    const char* name;
    way how;
    std::int32_t at;
  };
  const ending_case cases[] = {
      {"the end told as it is switched off", way::switched_off, msg_contact_end},
      {"the end told as its contacts are reset", way::reset, msg_contact_end},
      {"the end told as its body is released", way::body_released, msg_contact_end},
      {"the step at its body's tick", way::step, msg_contact_step},
  };
  for (const ending_case& c : cases) {
    SCOPED_TRACE(c.name);
    sensing_unit::live = 0;
    simple_mover carrier;  // the body of a unit that rides on another's
    carrier.init();
    carrier.owner = owner_callback{nullptr, &quiet_owner};
    const place where{{50, 0, 0}, &rooms.rooms[0]};
    carrier.set_position(&where);
    sensing_unit* partner = sensing_unit::make(&rooms.rooms[0], {51, 0, 0}, 2, 2);
    sensing_unit* unit = c.how == way::body_released
                             ? sensing_unit::make(&rooms.rooms[0], {}, 2, 2, &carrier)
                             : sensing_unit::make(&rooms.rooms[0], {50, 0, 0}, 2, 2);
    advance(200);
    ASSERT_EQ(unit->heard, std::vector<std::int32_t>{msg_contact_begin});
    ASSERT_EQ(partner->heard, std::vector<std::int32_t>{msg_contact_begin});
    unit->end_code = c.at;
    switch (c.how) {
      case way::switched_off:
        unit->s.set_active(0);
        break;
      case way::reset:
        unit->s.reset_contacts();
        break;
      case way::body_released:
        carrier.release();
        break;
      case way::step:
        break;
    }
    for (int ms = 0; ms < 200 && sensing_unit::live == 2; ms += 10) advance(10);
    EXPECT_EQ(sensing_unit::live, 1) << "the unit ended";
    advance(300);
    EXPECT_EQ(partner->heard, (std::vector<std::int32_t>{msg_contact_begin, msg_contact_end}));
    partner->end();
    if (c.how != way::body_released) carrier.release();
  }
}

}  // namespace
}  // namespace physics_test
