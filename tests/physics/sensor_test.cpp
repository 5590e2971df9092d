// Sensors: contacts that begin and end once per crossing, both directions
// of a pair that sense each other, the gravity attachment.
#include <gtest/gtest.h>

#include <vector>

#include "physics/sensor.h"
#include "physics/simple_mover.h"
#include "tests/physics/physics_support.h"

namespace physics_test {
namespace {

struct sensing_body {
  simple_mover mover;
  sensor s;
  std::vector<std::int32_t> heard;  // 431, 433, 356, 357 as they came
  std::vector<connect_point*> partners;
  void (*on_message)(sensing_body* self, command* cmd) = nullptr;
  connect_point field;  // a force the body lays on what it senses

  static std::int32_t mover_owner(void*, command* cmd) {
    if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "test", "body", "");
    return 0;
  }
  static std::int32_t sensor_owner(void* o, command* cmd) {
    auto* b = static_cast<sensing_body*>(o);
    const std::int32_t code = command_int(cmd, 0);
    if (code == msg_identify) {
      report_identify(command_ptr<char>(cmd, 1), "test", "body", "");
      return 0;
    }
    if (code == msg_contact_step) return 0;
    b->heard.push_back(code);
    if (code == msg_contact_begin || code == msg_contact_end) b->partners.push_back(command_ptr<connect_point>(cmd, 1));
    // Last: it may end the body.
    if (b->on_message) b->on_message(b, cmd);
    return 0;
  }
  void start(room* r, vector at, vector speed, std::int32_t category, std::uint32_t am, std::uint32_t senses) {
    mover.init();
    mover.owner = owner_callback{this, &sensing_body::mover_owner};
    mover.set_refresh_time(100.0f);
    s.init();
    s.owner = owner_callback{this, &sensing_body::sensor_owner};
    s.connect_operator(&mover.operator_point);
    s.set_category(category);
    s.set_sphere(0.5f);
    s.set_am(am);
    s.set_senses(senses);
    const place where{at, r};
    mover.set_position(&where);
    mover.set_speed(&speed);
  }
  void stop() {
    s.release();
    mover.release();
  }
  int count(std::int32_t code) const {
    int n = 0;
    for (std::int32_t c : heard) n += c == code;
    return n;
  }
};

class sensor_world : public physics_fixture {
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

TEST_F(sensor_world, SensorsThatSenseEachOtherGetOneBeginAndOneEndEach) {
  sensing_body a, b;
  a.start(&rooms.rooms[0], {50, 0, 0}, {0, 0, 0}, 3, 2, 2);
  b.start(&rooms.rooms[0], {70, 0, 0}, {-0.05f, 0, 0}, 3, 2, 2);
  for (int ms = 0; ms < 1000; ms += 10) advance(10);
  EXPECT_EQ(a.heard, (std::vector<std::int32_t>{msg_contact_begin, msg_contact_end}));
  EXPECT_EQ(b.heard, (std::vector<std::int32_t>{msg_contact_begin, msg_contact_end}));
  ASSERT_EQ(a.partners.size(), 2u);
  EXPECT_EQ(a.partners[0], &b.s.contact.sensitive_point);
  EXPECT_EQ(b.partners[0], &a.s.contact.sensitive_point);
  b.stop();
  a.stop();
}

TEST_F(sensor_world, AFastBodyCrossingAZoneBeginsAndEndsOnce) {
  for (float speed : {0.05f, 0.5f, 2.0f}) {
    SCOPED_TRACE(speed);
    sensing_body zone, runner;
    zone.start(&rooms.rooms[0], {100, 0, 0}, {0, 0, 0}, 3, 4, 0);
    runner.start(&rooms.rooms[0], {20, 0, 0}, {speed, 0, 0}, 3, 0, 4);
    const int ms_total = int(170.0f / speed) + 200;
    for (int ms = 0; ms < ms_total; ms += 10) advance(10);
    EXPECT_EQ(zone.heard, (std::vector<std::int32_t>{msg_contact_begin, msg_contact_end}));
    EXPECT_TRUE(runner.heard.empty()) << "only the sensed side is told";
    runner.stop();
    zone.stop();
  }
}

TEST_F(sensor_world, SwitchingOffEndsTheContactsOfBothSides) {
  sensing_body a, b;
  a.start(&rooms.rooms[0], {50, 0, 0}, {0, 0, 0}, 3, 2, 2);
  b.start(&rooms.rooms[0], {51, 0, 0}, {0, 0, 0}, 3, 2, 2);
  advance(200);
  ASSERT_EQ(a.count(msg_contact_begin), 1);
  ASSERT_EQ(b.count(msg_contact_begin), 1);
  a.s.set_active(0);
  EXPECT_EQ(a.count(msg_contact_end), 1);
  EXPECT_EQ(b.count(msg_contact_end), 1);
  b.stop();
  a.stop();
}

TEST_F(sensor_world, GravityFollowsTheSensorsUpdates) {
  sensing_body g;
  g.start(&rooms.rooms[0], {50, 0, 0}, {0, 0, 0}, 2, 0, 1);
  // Category 2 came first; the senses word with the gravity bit attached it.
  EXPECT_EQ(g.heard, (std::vector<std::int32_t>{msg_force_attach}));
  g.heard.clear();
  g.s.add_senses(2);
  EXPECT_EQ(g.heard, (std::vector<std::int32_t>{msg_force_detach, msg_force_attach}));
  g.heard.clear();
  g.s.set_category(3);
  EXPECT_EQ(g.heard, (std::vector<std::int32_t>{msg_force_detach}));
  g.heard.clear();
  g.s.set_category(2);
  g.s.set_active(0);
  EXPECT_EQ(g.heard, (std::vector<std::int32_t>{msg_force_attach, msg_force_detach}));
  g.heard.clear();
  g.stop();
  EXPECT_TRUE(g.heard.empty());
}

// A force field attaches its force to each body that enters it and takes it
// off when the contact ends. A body that ends while inside (its sensor
// first, then its mover) has the force taken off before its mover goes: no
// force stays linked to the freed body (run under AddressSanitizer).
TEST_F(sensor_world, ABodyThatEndsInsideAForceFieldLeavesNoForceLinked) {
  sensing_body zone;
  zone.field.init(&null_handler);
  zone.on_message = [](sensing_body* self, command* cmd) {
    const std::int32_t code = command_int(cmd, 0);
    if (code != msg_contact_begin && code != msg_contact_end) return;
    command force[2] = {command_word(std::int32_t{code == msg_contact_begin ? msg_force_attach : msg_force_detach}),
                        command_word(&self->field)};
    command_ptr<connect_point>(cmd, 1)->call(force);
  };
  zone.start(&rooms.rooms[0], {100, 0, 0}, {0, 0, 0}, 3, 4, 0);
  auto* runner = new sensing_body;
  // The body's owner hands the field's force to its mover.
  runner->on_message = [](sensing_body* self, command* cmd) {
    const std::int32_t code = command_int(cmd, 0);
    if (code == msg_force_attach || code == msg_force_detach) self->mover.operator_point.call(cmd);
  };
  runner->start(&rooms.rooms[0], {96, 0, 0}, {0.01f, 0, 0}, 3, 0, 4);
  advance(300);
  ASSERT_EQ(zone.heard, (std::vector<std::int32_t>{msg_contact_begin}));
  ASSERT_TRUE(zone.field.is_connected()) << "the force is on the body";
  runner->stop();
  delete runner;
  EXPECT_EQ(zone.heard, (std::vector<std::int32_t>{msg_contact_begin, msg_contact_end}));
  EXPECT_FALSE(zone.field.is_connected()) << "taken off before the mover went";
  advance(200);
  zone.stop();
}

// A unit ended inside a sensor's begin or end report: the told body ends
// itself there (its sensor, then its mover), or ends the body it senses.
// Nothing of the ended body is touched afterwards (run under
// AddressSanitizer with the pools poisoned); the zone hears the end of the
// contact it had begun once, also when its own release ends it.
TEST_F(sensor_world, ABodyEndedInsideABeginOrEndReport) {
  struct ending_case {
    const char* name;
    std::int32_t at;     // the report inside which the end comes
    bool zone_ends;      // the zone ends itself, else the runner
  };
  const ending_case cases[] = {
      {"the zone ends itself at the begin", msg_contact_begin, true},
      {"the zone ends itself at the end", msg_contact_end, true},
      {"the zone ends the runner at the begin", msg_contact_begin, false},
      {"the zone ends the runner at the end", msg_contact_end, false},
  };
  for (const ending_case& c : cases) {
    SCOPED_TRACE(c.name);
    static sensing_body* zone;
    static sensing_body* runner;
    static const ending_case* now;
    static std::vector<std::int32_t> zone_heard;
    now = &c;
    zone_heard.clear();
    zone = new sensing_body;
    runner = new sensing_body;
    zone->on_message = [](sensing_body* self, command* cmd) {
      zone_heard.push_back(command_int(cmd, 0));
      if (command_int(cmd, 0) != now->at) return;
      sensing_body*& ended = now->zone_ends ? zone : runner;
      if (ended == nullptr) return;
      sensing_body* victim = ended;
      ended = nullptr;
      victim->stop();
      delete victim;
      (void)self;
    };
    zone->start(&rooms.rooms[0], {100, 0, 0}, {0, 0, 0}, 3, 4, 0);
    runner->start(&rooms.rooms[0], {90, 0, 0}, {0.05f, 0, 0}, 3, 0, 4);
    for (int ms = 0; ms < 1000; ms += 10) advance(10);
    // Ended inside its begin, the zone's release ends the contact there.
    EXPECT_EQ(zone_heard, (std::vector<std::int32_t>{msg_contact_begin, msg_contact_end}));
    if (c.zone_ends) {
      EXPECT_EQ(zone, nullptr);
      EXPECT_TRUE(runner->heard.empty());
    } else {
      EXPECT_EQ(runner, nullptr);
    }
    if (zone) {
      zone->stop();
      delete zone;
    }
    if (runner) {
      runner->stop();
      delete runner;
    }
  }
}

}  // namespace
}  // namespace physics_test
