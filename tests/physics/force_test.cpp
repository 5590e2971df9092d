// The force record's add and set, the vector helpers, the simple force's
// options, and the gravity as a simple force acting on a falling body.
#include <gtest/gtest.h>

#include <cmath>

#include "core/report_capture.h"
#include "physics/force_record.h"
#include "physics/simple_force.h"
#include "physics/simple_mover.h"
#include "physics_support.h"

using namespace physics_test;

namespace {

// Drives the force functions by hand on a local record, then through a moving body on the game
// clock. The record points at the speed, sum, position and mass beside it in this struct, so a
// force handed the record changes those fields and the test reads them back. A copy of the struct
// would still point into the old one, so it is used where it was built. The later tests attach
// forces to a body by command and sample it at each tick done, with start before any attach and
// end before the fixture closes the memory.
struct record_on_stack {
  vector speed{0.0f, 0.0f, 0.0f};
  vector sum{0.0f, 0.0f, 0.0f};
  vector position{0.0f, 0.0f, 0.0f};
  mass_record mass{};
  force_record record{};

  record_on_stack(vector start, float tick_length, float m) {
    // The init writes a mass of 1, so the caller's mass has to be stored after it.
    physics_record_init(&mass);
    mass.mass = m;
    speed = start;
    record = force_record{command_word(std::int32_t{msg_force_record}), &speed, &sum, tick_length, &position, &mass,
                          start, 0};
  }
};

// An add puts vector times tick length on the speed and the bare vector on the sum. With a tick of
// 10, x goes 1 + 1 * 10 = 11, y 1 + 3 * 10 = 31 and z 1 - 2 * 10 = -19.
TEST(ForceRecord, AddsUntilASetFreezesIt) {
  const vector a{1.0f, 0.0f, -2.0f}, b{0.0f, 3.0f, 0.0f}, c{5.0f, 5.0f, 5.0f};
  record_on_stack r({1.0f, 1.0f, 1.0f}, 10.0f, 1.0f);
  force_record_add(&r.record, &a);
  force_record_add(&r.record, &b);
  EXPECT_EQ(r.speed.x, 11.0f);
  EXPECT_EQ(r.speed.y, 31.0f);
  EXPECT_EQ(r.speed.z, -19.0f);
  EXPECT_EQ(r.sum.y, 3.0f);
  // The set replaces what was added; later sets and adds change nothing.
  force_record_set(&r.record, &b);
  force_record_set(&r.record, &c);
  force_record_add(&r.record, &c);
  EXPECT_EQ(r.record.fixed, 1u);
  // The set counts from the start speed kept in the record, not from the speed reached by the
  // adds: x and z return to 1 and y is 1 + 3 * 10 = 31.
  EXPECT_EQ(r.speed.x, 1.0f);
  EXPECT_EQ(r.speed.y, 31.0f);
  EXPECT_EQ(r.speed.z, 1.0f);
  EXPECT_EQ(r.sum.x, 0.0f);
  EXPECT_EQ(r.sum.y, 3.0f);
  // The tick length sits in word 3 as a command float.
  EXPECT_EQ(command_float(r.record.as_command(), 3), 10.0f);
  mass_record fresh;
  physics_record_init(&fresh);
  EXPECT_EQ(fresh.mass, 1.0f);
  EXPECT_EQ(fresh.impulse_loss, 1.0f);
  EXPECT_EQ(fresh.friction, 0.0f);
  EXPECT_EQ(fresh.material_id, 0u);
}

TEST(ForceRecord, SpeedBetweenAndAddScaled) {
  configuration.set_defaults();
  struct row {
    vector from, to;
    float time;
    vector speed;
  };
  // A time of zero must give a zero speed, not a division by zero.
  const row rows[] = {
      {{0, 0, 0}, {10, -20, 5}, 10.0f, {1, -2, 0.5f}},
      {{1, 2, 3}, {1, 2, 3}, 7.0f, {0, 0, 0}},
      {{0, 0, 0}, {10, 10, 10}, 0.0f, {0, 0, 0}},
      {{0, 0, 0}, {1e-17f, 4.0f, 0}, 1.0f, {0, 4, 0}},  // 1e-17 is below zero_epsilon
  };
  for (const row& r : rows) {
    // Filled with 9 so that a component left unwritten shows up, above all in the rows that expect
    // zeros.
    vector out{9, 9, 9};
    speed_between(&out, &r.from, &r.to, r.time);
    EXPECT_EQ(out.x, r.speed.x);
    EXPECT_EQ(out.y, r.speed.y);
    EXPECT_EQ(out.z, r.speed.z);
  }
  vector p{1, 2, 3};
  const vector v{1, -1, 0.5f};
  // Source and destination are the same vector here, so the sum must also hold in place: 1 + 4, 2
  // - 4, 3 + 2.
  vector_add_scaled(&p, &p, &v, 4.0f);
  EXPECT_EQ(p.x, 5.0f);
  EXPECT_EQ(p.y, -2.0f);
  EXPECT_EQ(p.z, 5.0f);
}

TEST(SimpleForce, OptionsOnOneTick) {
  struct row {
    const char* what;
    std::uint32_t active, mass_scaled, exclusive;
    float cap;  // < 0: none
    vector force, start;
    float mass;
    vector speed;
    bool owner_called;
  };
  // The tick is 100 long. A plain force ignores the mass (-2 * 100 = -200), a mass-scaled one
  // divides by it (-2 / 4 * 100 = -50), and a negative mass takes no speed though the owner is
  // still told. The cap shortens the whole vector and keeps its direction: (3, 0, 4) has length 5
  // and becomes (0.6, 0, 0.8).
  const row rows[] = {
      {"inactive", 0, 0, 0, -1, {1, 1, 1}, {0, 0, 0}, 1, {0, 0, 0}, false},
      {"acceleration", 1, 0, 0, -1, {0, -2, 0}, {1, 0, 0}, 4, {1, -200, 0}, true},
      {"mass-scaled", 1, 1, 0, -1, {0, -2, 0}, {0, 0, 0}, 4, {0, -50, 0}, true},
      {"mass-scaled on a fixed body", 1, 1, 0, -1, {0, -2, 0}, {0, 0, 0}, -2, {0, 0, 0}, true},
      {"exclusive", 1, 0, 1, -1, {0.01f, 0, 0}, {2, 2, 2}, 1, {3, 2, 2}, true},
      {"capped", 1, 0, 0, 1.0f, {0.03f, 0, 0.04f}, {0, 0, 0}, 1, {0.6f, 0, 0.8f}, true},
      {"at the cap exactly", 1, 0, 0, 1.0f, {0.01f, 0, 0}, {0, 0, 0}, 1, {1, 0, 0}, true},
      {"cap 0", 1, 0, 0, 0.0f, {0.01f, 0.02f, 0}, {0, 0, 0}, 1, {0, 0, 0}, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    owner_probe owner;
    simple_force f;
    f.owner = owner.callback();
    f.init();
    f.set_active(r.active);
    f.set_vector(&r.force);
    f.set_mass_scaled(r.mass_scaled);
    f.set_exclusive(r.exclusive);
    // A negative cap in the table means the setter is not called, because it refuses negative
    // values with a fatal report.
    if (r.cap >= 0.0f) f.set_speed_maximum(r.cap);
    record_on_stack s(r.start, 100.0f, r.mass);
    f.point.call(s.record.as_command());
    EXPECT_NEAR(s.speed.x, r.speed.x, 1e-5f);
    EXPECT_NEAR(s.speed.y, r.speed.y, 1e-5f);
    EXPECT_NEAR(s.speed.z, r.speed.z, 1e-5f);
    // The owner hears of the force once per record, and not at all while the force is inactive.
    EXPECT_EQ(owner.log.size(), r.owner_called ? 1u : 0u);
    f.release();
  }
}

// The first exclusive force fixes the record at 0.01 * 100 = 1 along x, so the second one's set
// and the third one's add are both ignored. The order of the calls decides which force wins.
TEST(SimpleForce, TwoExclusiveForcesThenAnAddedOne) {
  simple_force first, second, added;
  owner_probe owner;
  // No set_active call follows, so the test also relies on init leaving a force active.
  for (simple_force* f : {&first, &second, &added}) {
    f->owner = owner.callback();
    f->init();
  }
  const vector a{0.01f, 0, 0}, b{0, 0.01f, 0};
  first.set_vector(&a);
  first.set_exclusive(1);
  second.set_vector(&b);
  second.set_exclusive(1);
  added.set_vector(&b);
  record_on_stack s({0, 0, 0}, 100.0f, 1.0f);
  for (simple_force* f : {&first, &second, &added}) f->point.call(s.record.as_command());
  EXPECT_FLOAT_EQ(s.speed.x, 1.0f);
  EXPECT_EQ(s.speed.y, 0.0f);
  EXPECT_FLOAT_EQ(s.sum.x, 0.01f);
}

TEST(SimpleForceDeath, Refusals) {
  owner_probe owner;
  simple_force f;
  f.owner = owner.callback();
  f.init();
  EXPECT_REPORT("physics:: simple force:: set_speed_maximum: Nem lehet negativ !  \n\n <-  test:: body(b1) ",
                "physics:: simple force:: Error code: E4205", f.set_speed_maximum(-0.5f));
  // A mover message is no force record, so the force's point must refuse it by its code; the
  // report takes the body's name from the owner.
  command other[1] = {command_word(std::int32_t{msg_moved})};
  EXPECT_REPORT("physics:: simple force:: operated_mover: Nem kiertekelheto command !  \n\n <-  test:: body(b1) ",
                "physics:: simple force:: Error code: E5128", f.point.call(other));
}

class Gravity : public physics_fixture {};

// The body's owner sees the force record at each tick; the body's place is
// recorded at each tick done.
struct falling {
  owner_probe owner;
  follower follow;
  simple_mover body;
  corridor level;
  // Both lists grow by one entry per tick done, so index i belongs to tick i + 1.
  std::vector<float> heights;
  std::vector<float> speeds;

  void start(vector at) {
    // With a single room no window is made, so the two sizes bound nothing and the body can fall
    // freely.
    level.build(1, 1000.0f, 1000.0f);
    body.owner = owner.callback();
    body.init();
    follow.init();
    follow.data = this;
    // A lambda that captures nothing converts to the plain function pointer; it finds this object
    // through data, so the struct must not move after start.
    follow.on_message = [](follower* self, command* cmd) {
      auto* f = static_cast<falling*>(self->data);
      // The follower hears other reports too; sampling those would break the match between index
      // and tick.
      if (command_int(cmd, 0) != msg_tick_done) return;
      vector p;
      f->body.get_position(&p);
      f->heights.push_back(p.y);
      f->speeds.push_back(f->body.speed.y);
    };
    body.connect_operator(&follow.point);
    const place where{at, &level.rooms[0]};
    body.set_position(&where);
  }
  void end() {
    // The body goes before the room it was placed in.
    body.release();
    level.destroy();
  }
};

TEST_F(Gravity, AFallFollowsTheSemiImplicitStepTickByTick) {
  ASSERT_EQ(gravity.point.handler, &gravity_class::force_point);
  falling f;
  f.start(vector{0.0f, 500.0f, 0.0f});
  // Word 0 is the message and word 1 the connect point of the force; the detach names the same
  // point.
  command attach[2] = {command_word(std::int32_t{msg_force_attach}), command_word(&gravity.point)};
  f.body.operator_point.call(attach);
  advance(2000);  // twenty ticks, across a clock shift
  const float g = configuration.gravity_acceleration();
  const float r = 100.0f;
  ASSERT_GE(f.heights.size(), 19u);
  // The sample is taken when the tick's new speed is set but the body has not yet moved with it.
  // At k = 1 the speed is g r and the height still 500; at k = 2 the height has changed by g r^2,
  // at k = 3 by 3 g r^2.
  for (std::size_t i = 0; i < f.heights.size(); ++i) {
    const float k = float(i + 1);  // the tick k at time k r
    SCOPED_TRACE(k);
    // Speed first (v_k = k g r), then the position with it: y(k r) = y0 + g r^2 k (k - 1) / 2.
    EXPECT_NEAR(f.speeds[i], k * g * r, 1e-6f * k);
    EXPECT_NEAR(f.heights[i], 500.0f + g * r * r * k * (k - 1.0f) / 2.0f, 1e-3f);
  }
  // Detached, the speed stays.
  command detach[2] = {command_word(std::int32_t{msg_force_detach}), command_word(&gravity.point)};
  f.body.operator_point.call(detach);
  const float before = f.body.speed.y;
  advance(300);
  // Exact equality holds because with no force attached nothing is added to the speed.
  EXPECT_EQ(f.body.speed.y, before);
  f.end();
}

TEST_F(Gravity, AnExclusiveCappedForceStopsAcceleratingAtTheCap) {
  falling f;
  f.start(vector{0.0f, 0.0f, 0.0f});
  simple_force push;
  owner_probe push_owner;
  push.owner = push_owner.callback();
  push.init();
  const vector a{0.0f, 0.0003f, 0.0f};
  push.set_vector(&a);
  // Being exclusive, the push fixes the record at each tick, which keeps gravity's later add out
  // of the speed.
  push.set_exclusive(1);
  push.set_speed_maximum(0.1f);
  command attach_push[2] = {command_word(std::int32_t{msg_force_attach}), command_word(&push.point)};
  command attach_gravity[2] = {command_word(std::int32_t{msg_force_attach}), command_word(&gravity.point)};
  f.body.operator_point.call(attach_push);
  f.body.operator_point.call(attach_gravity);  // blocked: the push sets itself first
  advance(1000);
  // 0.03 per tick: 0.03, 0.06, 0.09, then held at 0.1.
  ASSERT_GE(f.speeds.size(), 9u);
  EXPECT_NEAR(f.speeds[0], 0.03f, 1e-6f);
  EXPECT_NEAR(f.speeds[2], 0.09f, 1e-6f);
  // From the fourth tick on, 0.09 + 0.03 = 0.12 would pass the cap and is cut back to 0.1.
  for (std::size_t i = 3; i < f.speeds.size(); ++i) EXPECT_NEAR(f.speeds[i], 0.1f, 1e-6f) << i;
  push.release();
  f.end();
}

}  // namespace
