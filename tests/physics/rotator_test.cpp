// The simple rotator: angles per tick and their wrap, the followers' trial
// and its refusal, carrying a held body, turn planning, and the point mover
// that rides on a turning rotator.
#include <gtest/gtest.h>

#include <cmath>

#include "core/report_capture.h"
#include "physics/point_mover.h"
#include "physics/simple_mover.h"
#include "physics/simple_rotator.h"
#include "physics_support.h"

using namespace physics_test;

namespace {

// Checks how a rotator turns: every 100 ms tick adds speed times 100 to its angles, brought back
// within -180 to 180, after its followers have had the chance to refuse the step. The fixture
// gives a rotator with one logging follower, and the tests change speeds, locks, pivot or the
// follower's answer and advance the clock by whole ticks. The owner is told at the end of a tick,
// and several tests hook that message to add impulses or to measure while the angles are settled.
// Wrapping and impulse planning are also checked without the clock.
TEST(WrapAngle, FullTurnsAreTakenOff) {
  struct row {
    float in, out;
  };
  // Both limits stay as they are, but 900 loses three turns and lands on -180, not on 180.
  const row rows[] = {{0, 0},       {180, 180},  {-180, -180}, {189, -171},  {-190, 170},
                      {725, 5},     {-725, -5},  {900, -180},  {1085, 5},    {361, 1}};
  for (const row& r : rows) EXPECT_FLOAT_EQ(wrap_angle(r.in), r.out) << r.in;
}

class Rotator : public physics_fixture {
 protected:
  owner_probe owner;
  simple_rotator rot;
  follower follow;

  void start(vector speeds, std::uint32_t check = 1) {
    owner.codes_only = true;
    rot.owner = owner.callback();
    rot.init();
    // The base transform and the place are set before a follower is connected. A rotator that has
    // had only init reports an error when asked for its transform, as Refusals shows.
    placement base;
    placement::identity(&base);
    rot.set_transform(&base);
    rot.set_turn_speed(&speeds);
    rot.check_followers = check;
    const place here{vector{0.0f, 0.0f, 0.0f}, nullptr};
    rot.set_place(&here);
    follow.init();
    rot.connect_follower(&follow.point);
  }
  void TearDown() override {
    rot.release();
    physics_fixture::TearDown();
  }
};

TEST_F(Rotator, TurnsByItsSpeedEachTickAndWrapsAt180) {
  start(vector{0.0f, 0.09f, 0.0f});
  const std::int32_t lock[3] = {0, 0, 1};
  rot.set_locks(lock[0], lock[1], lock[2]);
  const vector z_speed{0.0f, 0.09f, 0.5f};
  rot.set_turn_speed(&z_speed);  // z is locked: it keeps its angle
  // 0.09 degrees per ms is 9 a tick, so 20 ticks give exactly 180, which is not wrapped. The next
  // tick makes 189, which becomes -171.
  advance(2000);
  EXPECT_FLOAT_EQ(rot.angles.y, 180.0f);
  EXPECT_EQ(rot.angles.z, 0.0f);
  advance(100);
  EXPECT_FLOAT_EQ(rot.angles.y, -171.0f);
  // A step of more than a whole turn still lands within -180..180.
  const vector fast{0.0f, 7.25f, 0.0f};
  rot.set_turn_speed(&fast);
  // One tick adds 725 degrees: -171 + 725 = 554, and two turns off leave -166.
  advance(100);
  EXPECT_FLOAT_EQ(rot.angles.y, -166.0f);
  std::int32_t x, y, z;
  rot.set_locks(1, 0, 1);
  rot.get_locks(&x, &y, &z);
  // The locks are packed as bits, x as 1 and z as 4.
  EXPECT_EQ(rot.locks, 5u);
  EXPECT_EQ(x + y * 10 + z * 100, 101);
}

TEST_F(Rotator, FollowersGetTheTrialThenTheTurn) {
  start(vector{0.2f, 0.0f, 0.0f});
  // Preset to a value that is not expected, so the 1 must have been written by the call.
  std::uint32_t mode = 9;
  placement t;
  rot.get_actual_transform(&mode, &t);
  EXPECT_EQ(mode, 1u);  // all angles 0
  EXPECT_EQ(t.axis_x.x, 1.0f);
  EXPECT_EQ(t.position.x, 0.0f);
  // What the connection itself sent is delivered and cleared first, so the log holds the messages
  // of one tick only.
  settle();
  follow.log.clear();
  advance(100);
  // The proposal comes before the placing, since the answer to it decides whether the turn is
  // made.
  const std::vector<std::int32_t> tick = {msg_synced_moving, msg_synced_transform, msg_transform_proposal,
                                          msg_transform_placed, msg_at_rest};
  EXPECT_EQ(codes(follow.log), tick);
  EXPECT_FLOAT_EQ(rot.angles.x, 20.0f);
}

TEST_F(Rotator, ARefusedTrialKeepsTheAnglesAndIsReported) {
  start(vector{0.0f, 0.0f, 0.1f});
  rot.report_refusal = 1;
  follow.on_message = [](follower*, command* cmd) {
    // A follower refuses by writing 0 into word 1 of the proposal, which the rotator reads back
    // after the call.
    if (command_int(cmd, 0) == msg_transform_proposal) command_set_int(cmd, 1, 0);
  };
  follow.log.clear();
  owner.log.clear();
  advance(100);
  EXPECT_EQ(rot.angles.z, 0.0f);
  for (const heard& h : follow.log) EXPECT_NE(h.code, msg_transform_placed);
  // A refused step is still a tick: the owner hears the refusal first and then the usual tick
  // message.
  ASSERT_EQ(codes(owner.log), (std::vector<std::int32_t>{msg_rotator_refused, msg_rotator_ticked}));
  // Allowed again, it turns from where it stood: the time of the refused step is not made up.
  follow.on_message = nullptr;
  advance(100);
  EXPECT_FLOAT_EQ(rot.angles.z, 10.0f);
}

// A follower that holds a body: it hands the carry record of each trial to
// the body's mover, as an excluder does, and may refuse.
struct holder {
  follower f;
  simple_mover* held = nullptr;
  bool refuse = false;
};

TEST_F(Rotator, InCarryModeTheHeldBodyTurnsAboutThePivot) {
  corridor level;
  level.build(1, 1000.0f, 1000.0f);
  start(vector{0.0f, 0.9f, 0.0f});
  // The body at (10, 0, 2) lies at (5, 0, 2) from this pivot, and 0.9 degrees per ms makes one
  // tick a quarter turn.
  const place pivot{vector{5.0f, 0.0f, 0.0f}, nullptr};
  rot.set_place(&pivot);
  rot.carry = 1;
  owner_probe body_owner;
  simple_mover body;
  body.owner = body_owner.callback();
  body.init();
  const place start_at{vector{10.0f, 0.0f, 2.0f}, &level.rooms[0]};
  body.set_position(&start_at);
  holder h;
  h.held = &body;
  h.f.init();
  // The handler captures nothing, so it finds the body and the refuse flag through this pointer
  // back to the holder.
  h.f.data = &h;
  h.f.on_message = [](follower* self, command* cmd) {
    auto* hold = static_cast<holder*>(self->data);
    if (command_int(cmd, 0) != msg_transform_proposal) return;
    auto* record = command_ptr<transform_request>(cmd, 4);
    ASSERT_EQ(record->go, 1u);
    command ask[2] = {command_word(std::int32_t{msg_transform}), command_word(record)};
    hold->held->operator_point.call(ask);
    // The refusal comes after the body has already taken the request, so the rotator has to cancel
    // a transform that is pending on the body.
    if (hold->refuse) command_set_int(cmd, 1, 0);
  };
  rot.connect_follower(&h.f.point);
  settle();
  // Cancelled: the body stays.
  h.refuse = true;
  advance(100);
  vector p;
  body.get_position(&p);
  EXPECT_EQ(p.x, 10.0f);
  EXPECT_EQ(p.z, 2.0f);
  EXPECT_EQ(body.transform_pending, 0u);
  // Carried: a quarter turn about the pivot.
  h.refuse = false;
  // The refused tick left the angle at 0, so this one turns from 0 to 90.
  advance(100);
  placement turn;
  const vector angles{0.0f, 90.0f, 0.0f};
  placement::set(&turn, &vector::origin, &angles);
  // The start place relative to the pivot; it is turned about the origin and the pivot's x of 5 is
  // added back below.
  vector expected{5.0f, 0.0f, 2.0f};
  placement::rotate(&expected, &turn);
  expected = vector{expected.x + 5.0f, expected.y, expected.z};
  body.get_position(&p);
  EXPECT_NEAR(p.x, expected.x, 1e-4f);
  EXPECT_NEAR(p.y, expected.y, 1e-4f);
  EXPECT_NEAR(p.z, expected.z, 1e-4f);
  EXPECT_EQ(body.transform_pending, 0u);
  EXPECT_FALSE(body.force_point.is_connected());
  // The holder is local, while the rotator is released only in TearDown, so the link has to be cut
  // before the holder goes out of scope.
  h.f.point.disconnect_all();
  h.f.point.reset();
  body.release();
  level.destroy();
}

// The owner adds the planned impulses at each tick.
struct turn_run {
  simple_rotator* rot;
  vector acc, brake;
  // Tick counts of the plan: acc is added in the first a ticks, nothing in the next c, and brake
  // in the last b.
  std::int32_t a, c, b;
  std::int32_t tick = 0;
};

TEST_F(Rotator, APlannedTurnTakesTheShortWayToItsTarget) {
  start(vector{0.0f, 0.0f, 0.0f});
  const vector from{170.0f, 0.0f, -30.0f};
  rot.set_angles(&from);
  // With all counts at zero the handler adds no impulse until the plan is filled in.
  turn_run run{&rot, {}, {}, 0, 0, 0};
  owner.data = &run;
  owner.on_message = [](owner_probe* self, command* cmd) {
    if (command_int(cmd, 0) != msg_rotator_ticked) return;
    auto* r = static_cast<turn_run*>(self->data);
    const std::int32_t k = r->tick++;
    if (k < r->a)
      r->rot->add_turn_impulse(&r->acc);
    else if (k >= r->a + r->c && k < r->a + r->c + r->b)
      r->rot->add_turn_impulse(&r->brake);
  };
  advance(100);
  run.tick = 0;  // the plan starts at the next tick
  const vector target{-170.0f, 0.0f, 45.0f};
  // The plan covers 1000 ms, which is 10 ticks. In x it goes from 170 over the wrap to -170, in z
  // from -30 up by 75.
  rot.plan_turn(&run.acc, &run.a, &run.c, &run.brake, &run.b, 1000.0f, 300.0f, 200.0f, &target);
  EXPECT_GT(run.acc.x, 0.0f);  // +20 degrees, not -340
  EXPECT_EQ(run.a + run.c + run.b, 10);
  // Up to the tick after the plan, where its last turn is complete.
  advance(1100);
  EXPECT_NEAR(rot.angles.x, -170.0f, 2e-3f);
  EXPECT_NEAR(rot.angles.z, 45.0f, 2e-3f);
  vector wanted{0.1f, 0.0f, 0.0f};
  vector acc;
  std::int32_t n;
  rot.turn_speed_to_reach(&acc, &n, 260.0f, &wanted);
  EXPECT_EQ(n, 3);
  // The handler uses run, which is local, and the owner outlives it.
  owner.on_message = nullptr;
}

TEST_F(Rotator, Refusals) {
  start(vector{0.0f, 0.0f, 0.0f});
  simple_rotator bare;
  bare.owner = owner.callback();
  bare.init();
  std::uint32_t mode;
  placement t;
  EXPECT_REPORT("physics:: simple rotator:: get_actual_transform: Meg nincs definialva a forgato !  \n\n <-  test:: "
                "body(b1) ",
                "physics:: simple rotator:: Error code: E4225", bare.get_actual_transform(&mode, &t));
  command other[1] = {command_word(std::int32_t{msg_stop})};
  EXPECT_REPORT("physics:: simple rotator:: send_to_operator: Nem kiertekelheto command !  \n\n <-  test:: body(b1) ",
                "physics:: simple rotator:: Error code: E5038", rot.send_to_operator(other));
  EXPECT_REPORT("physics:: simple rotator:: operator_mover: Nem kiertekelheto command !  \n\n <-  test:: body(b1) ",
                "physics:: simple rotator:: Error code: E5136", rot.operator_point.call(other));
  bare.release();
}

// ---- A point mover on a turning rotator ----------------------------------------

TEST_F(Rotator, APointMoverRidingOnItStaysAtItsOffsetInItsFrame) {
  start(vector{0.03f, 0.05f, 0.07f});
  const place pivot{vector{1.0f, 2.0f, 3.0f}, nullptr};
  rot.set_place(&pivot);
  owner_probe point_owner;
  point_mover pm;
  pm.owner = point_owner.callback();
  pm.init();
  rot.connect_follower(&pm.operator_point);
  const vector offset{4.0f, -1.0f, 0.5f};
  // Pivot plus offset, (1, 2, 3) + (4, -1, 0.5). The angles are still 0, so the offset is the same
  // in the rotator's frame and in the room's.
  const place at{vector{5.0f, 1.0f, 3.5f}, nullptr};
  pm.set_place(&at);
  settle();
  EXPECT_EQ(pm.state, point_mover::following);
  float worst = 0.0f;
  struct watch {
    simple_rotator* rot;
    point_mover* pm;
    vector offset;
    float* worst;
    int ticks;
  } w{&rot, &pm, offset, &worst, 0};
  owner.data = &w;
  owner.on_message = [](owner_probe* self, command* cmd) {
    if (command_int(cmd, 0) != msg_rotator_ticked) return;
    auto* w = static_cast<watch*>(self->data);
    std::uint32_t mode;
    // Measured inside the tick message, when the rotator and the point have both finished the same
    // turn.
    placement t;
    w->rot->get_actual_transform(&mode, &t);
    vector p;
    w->pm->get_actual_place(&p);
    const vector relative{p.x - 1.0f, p.y - 2.0f, p.z - 3.0f};
    vector local;
    placement::to_local(&local, &relative, &t, placement::point_mode);
    *w->worst = std::max(*w->worst, distance(local, w->offset));
    ++w->ticks;
  };
  advance(100000);
  // Without this the check on worst would also pass if the handler had never run.
  EXPECT_GE(w.ticks, 1000);
  EXPECT_LT(worst, 1e-4f);
  owner.on_message = nullptr;
  pm.release();
}

}  // namespace

namespace {

TEST_F(Rotator, TurnSpeedToReachGetsThereInItsImpulses) {
  start(vector{0.0f, 0.0f, 0.0f});
  // The count is the time in ticks of 100 ms, rounded to the nearest and at least 1: 260 gives 3,
  // 449 gives 4 and 0 gives 1.
  struct row {
    float time;
    std::int32_t count;
    vector from, to;
  } rows[] = {
      {500.0f, 5, {0.0f, 0.0f, 0.0f}, {0.0f, 0.09f, 0.0f}},
      {0.0f, 1, {0.05f, 0.0f, -0.02f}, {0.0f, 0.0f, 0.0f}},
      {260.0f, 3, {0.0f, 0.0f, 0.0f}, {0.1f, -0.1f, 0.3f}},
      {449.0f, 4, {0.01f, 0.01f, 0.01f}, {-0.02f, 0.0f, 0.05f}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.time);
    rot.set_turn_speed(&r.from);
    vector impulse;
    std::int32_t count = 0;
    rot.turn_speed_to_reach(&impulse, &count, r.time, &r.to);
    EXPECT_EQ(count, r.count);
    // The same impulse is added count times, so each is an equal share of the change: in the first
    // row 0.09 / 5 = 0.018 in y. The speeds change at once, without a tick.
    for (std::int32_t i = 0; i < count; ++i) rot.add_turn_impulse(&impulse);
    EXPECT_NEAR(rot.turn_speeds.x, r.to.x, 1e-6f);
    EXPECT_NEAR(rot.turn_speeds.y, r.to.y, 1e-6f);
    EXPECT_NEAR(rot.turn_speeds.z, r.to.z, 1e-6f);
  }
}

}  // namespace
