// The simple mover: its reports, exact room changes on a corridor of rooms,
// the speed lock, the transform negotiation, clock shifts, the refresh time,
// the refusals, and the movement planning against a run of real ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/report_capture.h"
#include "physics/simple_mover.h"
#include "physics_support.h"

using namespace physics_test;

namespace {

// Places a simple_mover in a corridor of rooms, links a follower to its operator point, advances
// the clock and compares the messages, times, positions and rooms that result. start() does the
// wiring for the tests on this fixture, and the owner and follower logs show what the body told
// each side. The planning tests take accelerations from plan_path and speed_to_reach and feed them
// back as forces when the owner is asked for its force record at a tick. The tests at the end use
// heap units that release and free themselves inside a message, beside a second unit that must go
// on ticking.
class SimpleMover : public physics_fixture {
 protected:
  corridor level;
  owner_probe owner;
  follower follow;
  simple_mover body;

  // The rooms are built first because the place points into level.rooms. The follower is linked
  // before the body is placed, so its log also holds the report of the placing.
  void start(int rooms, vector at, int in_room = 0) {
    level.build(rooms, 100.0f);
    body.owner = owner.callback();
    body.init();
    follow.init();
    body.connect_operator(&follow.point);
    const place where{at, &level.rooms[in_room]};
    body.set_position(&where);
  }
  void TearDown() override {
    // The body goes before the level, since body.at.in_room points at one of the level's rooms.
    body.release();
    level.destroy();
    physics_fixture::TearDown();
  }
  // Picks the messages of one code out of the follower's log and keeps their order, so index k is
  // the k-th report of that kind whatever came between.
  std::vector<heard> of(std::int32_t code) const {
    std::vector<heard> out;
    for (const heard& h : follow.log)
      if (h.code == code) out.push_back(h);
    return out;
  }
};

TEST_F(SimpleMover, APlacedBodyAtRestReportsItsPlaceUntilTheFirstTick) {
  start(1, vector{10.0f, 0.0f, 0.0f});
  const float t0 = now();
  settle();
  ASSERT_EQ(codes(follow.log), (std::vector<std::int32_t>{msg_placed, msg_at_rest}));
  // A report of rest holds only up to the next tick, here one refresh time of 100 after the start.
  EXPECT_EQ(follow.log[1].until, t0 + 100.0f);
  EXPECT_EQ(follow.log[0].in_room, &level.rooms[0]);
  follow.log.clear();
  advance(100);
  EXPECT_EQ(codes(follow.log), (std::vector<std::int32_t>{msg_tick_done, msg_at_rest}));
}

TEST_F(SimpleMover, RoomChangesComeAtTheExactCrossingTimes) {
  start(3, vector{60.0f, 0.0f, 0.0f});
  const float t0 = now();
  const vector v{1.0f, 0.0f, 0.0f};
  // At speed 1 a distance equals a time: from x = 60 to 100.15 takes 40.15.
  body.set_speed(&v);
  advance(300);
  // The window at x = 100 is crossed 0.15 beyond its plane: t0 + 40.15;
  // the one at x = 200 at t0 + 140.15.
  const std::vector<heard> moving = of(msg_moving_linear);
  const std::vector<heard> moved = of(msg_moved);
  // The size checks are ASSERTs because the lines below index these vectors up to moving[2] and
  // moved[1].
  ASSERT_GE(moving.size(), 4u);
  ASSERT_GE(moved.size(), 2u);
  EXPECT_NEAR(moving[0].until, t0 + 40.15f, 1e-3f);
  EXPECT_EQ(moving[0].in_room, &level.rooms[0]);
  EXPECT_NEAR(moved[0].time, t0 + 40.15f, 1e-3f);
  EXPECT_EQ(moved[0].in_room, &level.rooms[1]);
  EXPECT_NEAR(moved[0].position.x, 100.15f, 1e-3f);
  // After the crossing the piece of path holds until the next tick.
  EXPECT_EQ(moving[1].until, t0 + 100.0f);
  EXPECT_EQ(moving[1].in_room, &level.rooms[1]);
  // At the tick: until the next crossing.
  EXPECT_NEAR(moving[2].until, t0 + 140.15f, 1e-3f);
  EXPECT_NEAR(moved[1].time, t0 + 140.15f, 1e-3f);
  EXPECT_EQ(moved[1].in_room, &level.rooms[2]);
  EXPECT_EQ(body.at.in_room, &level.rooms[2]);
}

TEST_F(SimpleMover, AFastBodyCrossesSeveralRoomsInOneTick) {
  start(5, vector{60.0f, 0.0f, 0.0f});
  const float t0 = now();
  const vector v{5.0f, 0.0f, 0.0f};
  body.set_speed(&v);
  advance(100);
  const std::vector<heard> moved = of(msg_moved);
  ASSERT_EQ(moved.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    // At speed 5 the crossings fall at 8.03, 28.03, 48.03 and 68.03 after the start, so the four
    // of them lie inside one tick of 100.
    EXPECT_NEAR(moved[k].time, t0 + (40.15f + 100.0f * float(k)) / 5.0f, 1e-3f);
    EXPECT_EQ(moved[k].in_room, &level.rooms[k + 1]);
  }
}

TEST_F(SimpleMover, TheSpeedLockPassesOnlyConfirmations) {
  start(1, vector{0.0f, 0.0f, 0.0f});
  const vector current{0.5f, 0.0f, 0.0f};
  body.set_speed(&current);
  // The lock is set after the first set_speed, so the rows below are measured against a body
  // already moving at 0.5.
  body.speed_locked = 1;
  struct row {
    vector wanted;
    bool applied;
  };
  // The speed carries over from row to row. The first row leaves x at 0.505, so the third differs
  // from it by 0.005 in x and 0.0099 in z and still passes, while 0.02 in y in the second does
  // not.
  const row rows[] = {{{0.505f, 0.0f, 0.0f}, true}, {{0.5f, 0.02f, 0.0f}, false}, {{0.5f, 0.0f, -0.0099f}, true}};
  for (const row& r : rows) {
    // A copy, because the call below may overwrite body.speed.
    const vector before = body.speed;
    owner.log.clear();
    command set[2] = {command_word(std::int32_t{msg_set_speed}), command_word(&r.wanted)};
    body.operator_point.call(set);
    EXPECT_EQ(body.speed.y, r.applied ? r.wanted.y : before.y);
    EXPECT_EQ(body.speed.x, r.applied ? r.wanted.x : before.x);
    // A refused speed is not dropped silently: the owner gets exactly one message, the request,
    // and can decide itself. An accepted one sends the owner nothing.
    EXPECT_EQ(owner.log.size(), r.applied ? 0u : 1u);
    if (!r.applied) {
      EXPECT_EQ(owner.log[0].code, msg_speed_request);
    }
  }
  command stop[1] = {command_word(std::int32_t{msg_stop})};
  owner.log.clear();
  // A stop that comes through the operator point is held back like a large change: one message to
  // the owner, and the speed stays.
  body.operator_point.call(stop);
  ASSERT_EQ(owner.log.size(), 1u);
  EXPECT_NE(body.speed.x, 0.0f);
  body.stop();  // the owner's own call ignores the lock
  EXPECT_EQ(body.speed.x, 0.0f);
}

// A requester that links itself for a negotiation.
struct requester {
  transform_request request{};
  // The request keeps a pointer to this member, so a requester must stay where it is while its
  // request is in use; a copy would still point at the first one's move.
  placement move{};
  static std::int32_t handler(connect_point*, command*) { return 0; }
  void init(std::uintptr_t source) {
    placement::identity(&move);
    move.position = vector{0.0f, 5.0f, 0.0f};
    request = transform_request{1, &move, {}, nullptr, source};
    // The point is set up after the assignment above, which replaces the whole request including
    // its point.
    request.point.init(&requester::handler);
  }
  // Sends the verdict over the link the body made, then unlinks and resets the point, so the same
  // requester can go through init() again.
  void answer(std::int32_t code) {
    command cmd[1] = {command_word(code)};
    request.point.send(cmd);
    request.point.disconnect_all();
    request.point.reset();
  }
};

TEST_F(SimpleMover, TheTransformNegotiationInThreeSteps) {
  start(1, vector{1.0f, 2.0f, 3.0f});
  settle();
  follow.log.clear();
  vector trial_position{};
  follow.data = &trial_position;
  follow.on_message = [](follower* self, command* cmd) {
    if (command_int(cmd, 0) != msg_transform_trial) return;
    // The follower's link holds the address of the body's operator point plus 2. Taking the 2 off
    // gives the point, and its offset inside simple_mover gives the body.
    auto* m = unit_of<simple_mover>(
        reinterpret_cast<connect_point*>(reinterpret_cast<std::uintptr_t>(self->point.link) - 2),
        offsetof(simple_mover, operator_point));
    m->get_position(static_cast<vector*>(self->data));
  };
  requester first, other, same;
  first.init(7);
  other.init(8);
  same.init(7);
  command ask[2] = {command_word(std::int32_t{msg_transform}), command_word(&first.request)};
  body.operator_point.call(ask);
  EXPECT_EQ(body.transform_pending, 1u);
  // 2 from the start plus 5 from the move gives 7. The body's own stored position must still read
  // 2 until the requester answers.
  EXPECT_EQ(trial_position.y, 7.0f);  // followers see the transformed place during the trial
  EXPECT_EQ(body.at.position.y, 2.0f);
  ask[1] = command_word(&other.request);
  // While the request from source 7 is pending, one from source 8 is turned down through its go
  // field. The next one also carries source 7 and passes.
  body.operator_point.call(ask);
  EXPECT_EQ(other.request.go, 0u);
  ask[1] = command_word(&same.request);
  body.operator_point.call(ask);
  EXPECT_EQ(same.request.go, 1u);
  // Cancelled: the position before the trial.
  first.answer(msg_transform_cancel);
  EXPECT_EQ(body.transform_pending, 0u);
  EXPECT_EQ(body.at.position.y, 2.0f);
  // Again, applied: the transformed position and 378.
  first.init(9);
  ask[1] = command_word(&first.request);
  body.operator_point.call(ask);
  // Cleared after the trial, so that the first entry checked below comes from the answer.
  follow.log.clear();
  first.answer(msg_transform_go);
  EXPECT_EQ(body.at.position.y, 7.0f);
  ASSERT_FALSE(follow.log.empty());
  EXPECT_EQ(follow.log[0].code, msg_transform_applied);
  // Once the requester has answered, the negotiation leaves nothing linked at the force point.
  EXPECT_FALSE(body.force_point.is_connected());
}

TEST_F(SimpleMover, AClockShiftKeepsThePositionAndTheTick) {
  start(1, vector{0.0f, 0.0f, 0.0f});
  const vector v{0.25f, 0.0f, 0.0f};
  body.set_speed(&v);
  // Stops between two ticks, so the position read is carried forward from the last stored one:
  // 0.25 * 30 = 7.5.
  advance(30);
  vector before;
  body.get_position(&before);
  const float tick = body.next_tick_time;
  const float time = body.position_time;
  command shift[2] = {command_word(std::int32_t{msg_clock_shifted}), command_word(500.0f)};
  body.socket.call(shift);
  EXPECT_EQ(body.next_tick_time, tick + 500.0f);
  EXPECT_EQ(body.position_time, time + 500.0f);
  // The body has moved its own times by 500, so the clock must follow. The elapsed time, and with
  // it the position, then stays the same.
  event_control.event_time += 500.0f;
  vector after;
  body.get_position(&after);
  EXPECT_EQ(after.x, before.x);
  event_control.event_time -= 500.0f;
  // Restores the body's times for TearDown: this second +500 and the -1000 below cancel the first
  // shift, 500 + 500 - 1000 = 0, while the clock has gone back by its 500.
  body.socket.call(shift);
  shift[1] = command_word(-1000.0f);
  body.socket.call(shift);
}

TEST_F(SimpleMover, ANewRefreshTimeTakesEffectAtTheNextTick) {
  start(1, vector{0.0f, 0.0f, 0.0f});
  const float first = body.next_tick_time;
  body.set_refresh_time(50.0f);
  // The tick already scheduled keeps its time. Only when it runs is the next one set 50 later, and
  // the one after that at first + 100.
  advance(100);
  EXPECT_EQ(body.next_tick_time, first + 50.0f);
  advance(50);
  EXPECT_EQ(body.next_tick_time, first + 100.0f);
}

TEST_F(SimpleMover, Refusals) {
  start(1, vector{0.0f, 0.0f, 0.0f});
  EXPECT_REPORT(
      "physics:: simple mover:: set_refresh_time: A frissitesi ido nem lehet kisebb vagy egyenlo nullaval !  \n\n <-  "
      "test:: body(b1) ",
      "physics:: simple mover:: Error code: E4217", body.set_refresh_time(0.0f));
  // A zero mass would divide by zero in a mass-scaled force: refused where it is set.
  EXPECT_REPORT("physics:: simple mover:: set_mass: A tomeg nem lehet nulla !  \n\n <-  test:: body(b1) ",
                "physics:: simple mover:: Error code: E4218", body.set_mass(0.0f));
  // The mass can also arrive as a message at the operator point; that way must meet the same
  // refusal as the direct call.
  const mass_record zero{0.0f, 1.0f, 0.0f, 0};
  command set_mass[2] = {command_word(std::int32_t{msg_set_mass}), command_word(&zero)};
  EXPECT_REPORT("physics:: simple mover:: set_mass: A tomeg nem lehet nulla !  \n\n <-  test:: body(b1) ",
                "physics:: simple mover:: Error code: E4218", body.operator_point.call(set_mass));
  // The body sends msg_tick_done to its followers and does not accept it itself. The operator
  // point and the force point refuse it with different codes, E5133 and E5134.
  command other[1] = {command_word(std::int32_t{msg_tick_done})};
  EXPECT_REPORT("physics:: simple mover:: operated_mover: Nem kiertekelheto command !  \n\n <-  test:: body(b1) ",
                "physics:: simple mover:: Error code: E5133", body.operator_point.call(other));
  EXPECT_REPORT("physics:: simple mover:: force_connect: Nem kiertekelheto command !  \n\n <-  test:: body(b1) ",
                "physics:: simple mover:: Error code: E5134", body.force_point.call(other));
  command refused[1] = {command_word(std::int32_t{msg_event_refused})};
  EXPECT_REPORT("physics:: simple mover:: event_connect: Tul sok egyideju esemeny erkezett !  \n\n <-  test:: body(b1) ",
                "physics:: simple mover:: Error code: E1035", body.socket.call(refused));
  body.set_mass(4.0f);
  EXPECT_EQ(body.mass.mass, 4.0f);
  // A moving body without a room fails in the scene's search.
  body.at.in_room = nullptr;
  const vector v{1.0f, 0.0f, 0.0f};
  EXPECT_REPORT("system:: connect:: scene_control::moving_out_from_room: A szoba pointere nulla ! ",
                "system:: connect:: Error code: E3267", body.set_speed(&v));
}

// ---- Movement planning ----------------------------------------------------------

TEST_F(SimpleMover, PlannedTickCountsOfTheFixedCases) {
  start(1, vector{0.0f, 0.0f, 0.0f});
  struct row {
    float total, accelerate, brake;
    std::int32_t a, c, b;
  };
  // With ticks of 100, c is what remains of the total: 10 - 3 - 2 = 5. Acceleration takes at least
  // one tick, so a total of 40, which rounds to no tick, gives c = 0 - 1 = -1. When acceleration
  // and brake exceed the total, as in the last row, c is 0.
  const row rows[] = {{1000, 0, 0, 1, 9, 0}, {1000, 300, 200, 3, 5, 2}, {40, 0, 0, 1, -1, 0}, {100, 300, 200, 3, 0, 2}};
  const vector target{10.0f, 0.0f, 0.0f};
  for (const row& r : rows) {
    vector acc, brake;
    std::int32_t a, c, b;
    body.plan_path(&acc, &a, &c, &brake, &b, r.total, r.accelerate, r.brake, &target);
    EXPECT_EQ(a, r.a);
    EXPECT_EQ(c, r.c);
    EXPECT_EQ(b, r.b);
  }
  vector acc, brake;
  std::int32_t a, c, b;
  body.plan_path(&acc, &a, &c, &brake, &b, 40, 0, 0, &target);
  // One tick of acceleration from rest: 0.001 over 100 gives a speed of 0.1, which covers the
  // distance of 10 in the next 100.
  EXPECT_FLOAT_EQ(acc.x, 10.0f / (100.0f * 100.0f));
  vector wanted{0.3f, 0.0f, 0.0f};
  std::int32_t n;
  body.speed_to_reach(&acc, &n, 420.0f, &wanted);
  // 420 is 4.2 ticks and rounds to 4, so the change of 0.3 is spread over 4 * 100.
  EXPECT_EQ(n, 4);
  EXPECT_FLOAT_EQ(acc.x, 0.3f / 400.0f);
}

// The owner applies the plan as a force at each tick (acceleration, cruise,
// brake), as the mover element does.
struct plan_run {
  // acc applies to the first a ticks, no force to the next c, and brake to the last b.
  vector acc, brake;
  std::int32_t a, c, b;
  std::int32_t ticks = 0;
  std::vector<vector> speeds;  // after each tick's forces
};

TEST_F(SimpleMover, ThePlannedTicksCoverTheDistanceWithinTheirSpeeds) {
  // The fixed seed makes each run draw the same 200 plans, so a failing round can be repeated.
  std::mt19937 rng(20261226);
  std::uniform_int_distribution<int> count(0, 12);
  std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f), initial(-0.5f, 0.5f);
  start(1, vector{0.0f, 0.0f, 0.0f});
  // Without windows the body finds no room to cross into, however far a plan takes it.
  level.rooms[0].window_count = 0;
  plan_run run{};
  owner.data = &run;
  owner.on_message = [](owner_probe* self, command* cmd) {
    if (command_int(cmd, 0) != msg_force_record) return;
    auto* r = static_cast<plan_run*>(self->data);
    force_record* record = force_record::of(cmd);
    const std::int32_t k = r->ticks++;
    // k counts the ticks from 0. With a = 3, c = 5 and b = 2, ticks 0 to 2 accelerate, 3 to 7 add
    // nothing, and 8 and 9 brake.
    if (k < r->a)
      force_record_add(record, &r->acc);
    else if (k >= r->a + r->c && k < r->a + r->c + r->b)
      force_record_add(record, &r->brake);
    r->speeds.push_back(*record->speed);
  };
  for (int round = 0; round < 200; ++round) {
    const int n = count(rng), a = count(rng), b = count(rng);
    SCOPED_TRACE(testing::Message() << "N " << n << " A " << a << " B " << b);
    // Start from a body at some speed, right at a tick.
    const vector v0{initial(rng), initial(rng), initial(rng)};
    body.set_speed(&v0);
    // Goes to the next tick with the new speed. The plan of the round before is used up by then,
    // so its handler adds no force here.
    advance(100);
    const vector target{coordinate(rng), coordinate(rng), coordinate(rng)};
    // Reset before planning, because k must be 0 at the first tick of the new plan.
    run.ticks = 0;
    run.speeds.clear();
    body.plan_path(&run.acc, &run.a, &run.c, &run.brake, &run.b, 100.0f * float(n), 100.0f * float(a),
                   100.0f * float(b), &target);
    // A negative c is no tick to wait for, so it must not shorten the run.
    const std::int32_t total = run.a + (run.c > 0 ? run.c : 0) + run.b;
    vector from;
    // The place at the next tick, where the plan's first force acts. It serves below to scale the
    // tolerance with the length of the path.
    body.position_at(&from, body.next_tick_time);
    // Up to the tick after the last one of the plan, where its last
    // displacement is complete.
    advance(100 * std::uint32_t(total + 1));
    vector end;
    body.position_at(&end, body.position_time);
    if (run.c < 0) continue;  // a plan shorter than its one tick of acceleration
    ASSERT_LT(vector::length(&from), 2000.0f);
    const float scale = 1.0f + distance(target, from);
    // The tolerance grows with the distance, as float rounding does: a path of 300 allows about
    // 0.06.
    EXPECT_NEAR(end.x, target.x, 2e-4f * scale);
    EXPECT_NEAR(end.y, target.y, 2e-4f * scale);
    EXPECT_NEAR(end.z, target.z, 2e-4f * scale);
    // The speed moves monotonically from the start to the cruise speed, holds
    // it, then falls towards rest: no tick is faster than the larger of the two.
    ASSERT_GE(run.speeds.size(), std::size_t(total));
    // The speed after the last tick of acceleration. The index is valid because a plan without
    // acceleration time still has a = 1.
    const vector cruise = run.speeds[run.a - 1];
    const float cap = std::max(vector::length(&v0), vector::length(&cruise)) * 1.0001f + 1e-6f;
    for (std::int32_t k = 0; k < total; ++k) EXPECT_LE(vector::length(&run.speeds[k]), cap) << k;
    for (std::int32_t k = run.a; k < run.a + run.c; ++k) EXPECT_LT(distance(run.speeds[k], cruise), 1e-5f) << k;
    if (run.b > 0) {
      const vector last = run.speeds[total - 1];
      // Braking takes b equal steps out of b + 1, so a rest of the speed is left for the last
      // displacement: with b = 2 the steps go from cruise to two thirds and then one third.
      EXPECT_LT(distance(last, vector{cruise.x / float(run.b + 1), cruise.y / float(run.b + 1),
                                      cruise.z / float(run.b + 1)}),
                1e-5f);
    }
  }
  // run is a local that ends before TearDown releases the body; a force record arriving then must
  // not find this handler.
  owner.on_message = nullptr;
}

}  // namespace

namespace {

// The owner sets the planned force on each tick of a speed change.
struct speed_run {
  vector force;
  // Counts down to 0 and then stays there, after which the handler leaves the speed alone.
  std::int32_t ticks_left = 0;
};

TEST_F(SimpleMover, SpeedToReachGetsThereInItsTicks) {
  start(1, vector{0.0f, 0.0f, 0.0f});
  level.rooms[0].window_count = 0;
  speed_run run{};
  owner.data = &run;
  owner.on_message = [](owner_probe* self, command* cmd) {
    if (command_int(cmd, 0) != msg_force_record) return;
    auto* r = static_cast<speed_run*>(self->data);
    if (r->ticks_left <= 0) return;
    --r->ticks_left;
    force_record_set(force_record::of(cmd), &r->force);
  };
  struct row {
    float time;
    std::int32_t ticks;
    vector from, to;
  } rows[] = {
      {500.0f, 5, {0.0f, 0.0f, 0.0f}, {0.001f, 0.0f, 0.0f}},
      {0.0f, 1, {0.2f, -0.1f, 0.0f}, {0.0f, 0.0f, 0.0f}},   // no time: one tick
      {20.0f, 1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.3f, 0.0f}},   // below half a tick
      {449.0f, 4, {0.1f, 0.1f, 0.1f}, {-0.2f, 0.0f, 0.5f}},  // 4.49 rounds down
      {450.0f, 5, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.05f}}, // 4.5 rounds up
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.time);
    body.set_speed(&r.from);
    // Runs one tick while ticks_left is 0, so that the plan starts from r.from with a full tick
    // ahead.
    advance(100);
    // The force is the change of speed over the planned ticks. In the second row x falls by 0.2 in
    // one tick of 100, which is -0.002.
    body.speed_to_reach(&run.force, &run.ticks_left, r.time, &r.to);
    EXPECT_EQ(run.ticks_left, r.ticks);
    advance(100 * std::uint32_t(r.ticks));
    // Zero here shows that the owner was asked once for each planned tick.
    EXPECT_EQ(run.ticks_left, 0);
    EXPECT_NEAR(body.speed.x, r.to.x, 1e-6f);
    EXPECT_NEAR(body.speed.y, r.to.y, 1e-6f);
    EXPECT_NEAR(body.speed.z, r.to.z, 1e-6f);
  }
  owner.on_message = nullptr;
}

// A unit that holds a body, a follower and a force linked to it, and ends
// (releases the body and frees itself) inside one of the body's calls out:
// its owner's force record at the tick, the force's record, the tick done,
// the notify's first report, the sync. Nothing of the body is touched afterwards
// (heap blocks, so AddressSanitizer sees any read), its other events are
// gone with it, and a body beside it goes on ticking.
class EndingBody : public physics_fixture {
 protected:
  corridor level;
  void SetUp() override {
    physics_fixture::SetUp();
    level.build(1, 100.0f);
  }
  void TearDown() override {
    level.destroy();
    physics_fixture::TearDown();
  }
};

struct ending_unit {
  // Names the one of the three handlers that may end the unit; the other two let the same message
  // pass.
  enum class at { owner, force, follower };
  simple_mover body;
  follower follow;
  connect_point force;
  at where;
  std::int32_t code;
  int ticks = 0;  // force records the owner saw
  // make() raises it and end_on() lowers it. Units deleted directly by the test do not count down,
  // so each case sets it back to 0.
  static inline int live = 0;

  static ending_unit* make(room* r, at where, std::int32_t code) {
    auto* u = new ending_unit;
    ++live;
    u->where = where;
    u->code = code;
    u->body.owner = owner_callback{u, &ending_unit::owner_handler};
    u->body.init();
    u->follow.init();
    u->follow.data = u;
    u->follow.on_message = [](follower* f, command* cmd) {
      auto* self = static_cast<ending_unit*>(f->data);
      if (self->where == at::follower) self->end_on(cmd);
    };
    u->body.connect_operator(&u->follow.point);
    u->force.init(&ending_unit::force_handler);
    command attach[2] = {command_word(std::int32_t{msg_force_attach}), command_word(&u->force)};
    // The force is linked through the operator point, so at a tick the body calls both its owner
    // and this force.
    u->body.operator_point.call(attach);
    const place where_at{vector{50.0f, 0.0f, 0.0f}, r};
    u->body.set_position(&where_at);
    // Slow enough to stay well inside the room: 0.01 over the 500 the test waits at most moves the
    // body by 5 from x = 50.
    const vector v{0.01f, 0.0f, 0.0f};
    u->body.set_speed(&v);
    return u;
  }
  // The body is released while the unit still exists, and the delete comes last. After this call
  // the caller may hold a dangling self, so the handlers do nothing more with it.
  void end_on(command* cmd) {
    if (command_int(cmd, 0) != code) return;
    body.release();
    --live;
    delete this;
  }
  static std::int32_t owner_handler(void* o, command* cmd) {
    auto* self = static_cast<ending_unit*>(o);
    if (command_int(cmd, 0) == msg_identify) return 0;
    // Counted before end_on(), which may free the unit.
    if (command_int(cmd, 0) == msg_force_record) ++self->ticks;
    if (self->where == at::owner) self->end_on(cmd);
    return 0;
  }
  static std::int32_t force_handler(connect_point* p, command* cmd) {
    // The handler gets only the point, so the unit is found from the offset of force inside it.
    auto* self = unit_of<ending_unit>(p, offsetof(ending_unit, force));
    if (command_int(cmd, 0) == msg_identify) return 0;
    if (self->where == at::force) self->end_on(cmd);
    return 0;
  }
};

TEST_F(EndingBody, AnOwnerEndsTheBodyInsideItsOwnCallsOut) {
  using at = ending_unit::at;
  struct ending_case {
    const char* name;
    at where;
    std::int32_t code;
  };
  const ending_case cases[] = {
      {"the owner at the force record", at::owner, msg_force_record},
      {"a linked force at the force record", at::force, msg_force_record},
      {"a follower at the tick done", at::follower, msg_tick_done},
      {"a follower at the notify's placed", at::follower, msg_placed},
      {"a follower at the sync", at::follower, msg_synced_moving},
  };
  for (const ending_case& c : cases) {
    SCOPED_TRACE(c.name);
    ending_unit::live = 0;
    // No message handled here carries the code -1, so the bystander only counts its ticks and
    // never ends itself.
    ending_unit* bystander = ending_unit::make(&level.rooms[0], at::owner, -1);
    ending_unit* victim = ending_unit::make(&level.rooms[0], c.where, c.code);
    // The sync report has to be asked for: the follower sends msg_sync over its link and ends the
    // unit when the answer arrives. The other cases come up by themselves as the clock runs.
    if (c.code == msg_synced_moving) {
      command sync[1] = {command_word(std::int32_t{msg_sync})};
      victim->follow.point.send(sync);
    }
    // Stops as soon as one unit has ended, with 500 as the limit, so a victim that never ends
    // fails the ASSERT instead of looping on.
    for (int ms = 0; ms < 500 && ending_unit::live == 2; ms += 10) advance(10);
    ASSERT_EQ(ending_unit::live, 1) << "the victim ended";
    const int ticks = bystander->ticks;
    advance(300);
    // 300 at a refresh time of 100 is three more force records. Fewer would mean that the victim's
    // end took the bystander's events with it.
    EXPECT_EQ(bystander->ticks, ticks + 3) << "the bystander ticks on";
    bystander->body.release();
    delete bystander;
  }
}

}  // namespace
