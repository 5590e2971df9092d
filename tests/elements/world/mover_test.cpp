// The mover element: its parameter lines, its speed changes and paths
// counted in ticks against a run of the game clock, the done and broke
// switchers, the back-off of a tracking path, lock and unlock, a lift that
// carries a simple object between two places on "on" and "off", and the
// element's refusals with their reports.
#include <cmath>
#include <functional>
#include <random>

#include "elements/world/mover_element.h"
#include "simple_object_support.h"

using namespace simple_object_test;

namespace {

// What a switcher target heard, and when.
struct heard_line {
  // The line as the switcher sent it, such as "on" from the done switcher.
  std::string text;
  float time;
};

// A switcher target that records what it is sent. A switcher's output links to the point by
// address, so a probe must be given init before it is connected and release before its memory goes
// away.
struct line_probe {
  connect_point point;
  std::vector<heard_line> heard;

  static std::int32_t handler(connect_point* p, command* cmd) {
    // The handler receives just the point, so the probe around it is found by stepping back by the
    // point's offset within line_probe.
    auto* self = unit_of<line_probe>(p, offsetof(line_probe, point));
    // Messages other than a command line are passed over and answered with 0, so they leave no
    // entry in heard.
    if (command_int(cmd, 0) == msg_command_line) {
      auto* line = command_ptr<command_line>(cmd, 1);
      // The text is copied into the probe's own string, so the tests can read it long after the
      // send has ended.
      self->heard.push_back({std::string(line->get_text()), event_control.event_time});
    }
    return 0;
  }
  void init() {
    point.init(&handler);
    heard.clear();
  }
  void release() { element_unlink_point(&point); }
};

// The six parameter lines of a mover. Friction 0.25 and impulse loss 0.5 differ from the defaults
// 0 and 1, so a test can tell a line that was read from one that was not. An empty done or broke
// name is accepted and leaves that switcher without a target.
lines full_lines(const std::string& mass, const std::string& flags, const std::string& done = "",
                 const std::string& broke = "") {
  return {{"tomeg", mass},   {"surlodas", "0.25"},  {"impulzus_veszteseg", "0.5"},
          {"flags", flags},  {"mozgas_kesz", done}, {"mozgas_megszakad", broke}};
}

class Mover : public SimpleObjectFixture {
 protected:
  line_probe done, broke;

  void SetUp() override {
    SimpleObjectFixture::SetUp();
    // Registered after the base set-up and before any level is loaded, so that the "mover"
    // sections reach mover_element::chunk.
    active_type_set_handler("mover", &mover_element::chunk);
    done.init();
    broke.init();
  }
  void TearDown() override {
    // The probes are unlinked before the base tear-down, while they are still alive as members of
    // the fixture.
    done.release();
    broke.release();
    SimpleObjectFixture::TearDown();
  }
  static mover_element* mover(const std::string& name) {
    // The cast relies on the element head standing at the very start of mover_element. A null from
    // element_of stays null, so a caller can test for it.
    return reinterpret_cast<mover_element*>(element_of(name));
  }
  // The mover "m" at (0, 0, 0) in room A with the flags given, and markers
  // (movers that stay) at the places given, named p0, p1, ...
  mover_element* start(const std::string& flags = "0", const std::vector<vector>& marks = {}) {
    std::vector<std::string> chunks{active_section(10, "m", mover_row, 0, full_lines("1.0", flags), "0.0,0.0,0.0")};
    // Marker ids start at 20, clear of the mover's own id 10, and go up by one per marker: p0 is
    // 20, p1 is 21.
    int id = 20;
    std::string names = "m";
    for (std::size_t i = 0; i < marks.size(); ++i) {
      char at[96];
      std::snprintf(at, sizeof at, "%.6f,%.6f,%.6f", marks[i].x, marks[i].y, marks[i].z);
      chunks.push_back(active_section(id++, "p" + std::to_string(i), mover_row, 0, {}, at));
      names += " p" + std::to_string(i);
    }
    load_level(chunks, names);
    mover_element* m = mover("m");
    // The probes are linked straight to the outputs, because the level's own lines name no target.
    // From here on both switchers count as having a target, which matters to a tracking path when
    // it is obstructed.
    m->motion.done_switcher.output.connect(&done.point);
    m->motion.broke_switcher.output.connect(&broke.point);
    return m;
  }
  static float game_time() { return event_control.event_time; }
  static vector position(mover_element* m) {
    vector v;
    m->body.get_position(&v);
    return v;
  }
};

TEST_F(Mover, LoadsItsLinesAndDefaults) {
  // One set of lines with the fields it must give. Flag 1 replaces the mass 2.5 by -1, flag 2 sets
  // fine_refresh, flag 4 sets fixed_refresh and shortens the resting interval from 2000 to 50 ms,
  // and flag 8 sets tracking_enabled. The first row shows the defaults without lines, the last
  // that one line alone leaves the others at their defaults.
  struct row {
    lines parameters;
    float mass, friction, loss, refresh;
    std::uint32_t fine, fixed, tracking;
  } rows[] = {
      {{}, 1.0f, 0.0f, 1.0f, 2000.0f, 0, 0, 0},
      {full_lines("2.5", "0"), 2.5f, 0.25f, 0.5f, 2000.0f, 0, 0, 0},
      {full_lines("2.5", "1"), -1.0f, 0.25f, 0.5f, 2000.0f, 0, 0, 0},
      {full_lines("2.5", "2"), 2.5f, 0.25f, 0.5f, 2000.0f, 1, 0, 0},
      {full_lines("2.5", "4"), 2.5f, 0.25f, 0.5f, 50.0f, 0, 1, 0},
      {full_lines("2.5", "8"), 2.5f, 0.25f, 0.5f, 2000.0f, 0, 0, 1},
      {{{"tomeg", "3.0"}}, 3.0f, 0.0f, 1.0f, 2000.0f, 0, 0, 0},
  };
  int id = 10;
  std::vector<std::string> chunks;
  std::string names;
  for (const row& r : rows) {
    chunks.push_back(active_section(id, "m" + std::to_string(id), mover_row, 0, r.parameters, "4.0,5.0,6.0"));
    // The id is raised here, after the section has used it, so section and name carry the same
    // number.
    names += " m" + std::to_string(id++);
  }
  load_level(chunks, names);
  // Starts again from the first id: the second loop finds the elements by the names that the first
  // one built, in the same order.
  id = 10;
  for (const row& r : rows) {
    SCOPED_TRACE(id);
    mover_element* m = mover("m" + std::to_string(id++));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->body.mass.mass, r.mass);
    EXPECT_EQ(m->body.mass.friction, r.friction);
    EXPECT_EQ(m->body.mass.impulse_loss, r.loss);
    EXPECT_EQ(m->body.refresh_time, r.refresh);
    EXPECT_EQ(m->fine_refresh, r.fine);
    EXPECT_EQ(m->fixed_refresh, r.fixed);
    EXPECT_EQ(m->motion.tracking_enabled, r.tracking);
    EXPECT_EQ(m->rest_place.position.x, 4.0f);
    EXPECT_EQ(m->rest_place.in_room, scene_room(0));
    // The answer is written back into the command: x, y and z in words 1 to 3 and the room in word
    // 4. For the place (4, 5, 6), word 3 must hold 6.
    command answer[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
    m->head.chunk_point.call(answer);
    EXPECT_EQ(command_float(answer, 3), 6.0f);
    EXPECT_EQ(command_ptr<room>(answer, 4), scene_room(0));
  }
}

TEST_F(Mover, TheSwitcherLinesLinkTheirChunks) {
  load_level({active_section(10, "m", mover_row, 0, full_lines("1.0", "0", "d", "b")),
              active_section(11, "d", 4, 0, {}), active_section(12, "b", 4, 0, {})},
             "m");
  mover_element* m = mover("m");
  EXPECT_TRUE(m->motion.done_switcher.output.is_connected());
  EXPECT_TRUE(m->motion.broke_switcher.output.is_connected());
  // Without a name the command takes the present target away and links none.
  tell(&m->head, "set_switcher_done");
  EXPECT_FALSE(m->motion.done_switcher.output.is_connected());
  // The chunk "d" is named here for the broke switcher, which shows that a target need not be the
  // one given in the level's lines.
  tell(&m->head, "set_switcher_broke d");
  EXPECT_TRUE(m->motion.broke_switcher.output.is_connected());
}

// A path of random target, starting speed, total, acceleration and braking
// times ends at its target after exactly the planned ticks; the done
// switcher fires then.
TEST_F(Mover, APathEndsAtItsTargetOnThePlannedTick) {
  // A fixed seed repeats the same paths from run to run, so a failing row can be reproduced.
  std::mt19937 rng(20261227);
  std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
  // Tenths of a second: the total runs from 0 to 4.0 s. The ramps use the integer quarter of a
  // draw, 0 to 10, thus 0 to 1.0 s each, so that the two together are sometimes longer than the
  // total.
  std::uniform_int_distribution<int> tenths(0, 40);
  std::uniform_real_distribution<float> speed(-20.0f, 20.0f);
  std::vector<vector> marks;
  for (int i = 0; i < 24; ++i) marks.push_back(vector{coordinate(rng), coordinate(rng), coordinate(rng)});
  mover_element* m = start("0", marks);
  run_for(100);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const float total = 0.1f * float(tenths(rng)), accelerate = 0.1f * float(tenths(rng) / 4),
                brake = 0.1f * float(tenths(rng) / 4);
    SCOPED_TRACE(testing::Message() << "T " << total << " A " << accelerate << " B " << brake);
    // From a random speed, given at once.
    char speed_text[128];
    // The closing 0 is the time of the change, so the whole speed is there at once and the path
    // must start from a moving body.
    std::snprintf(speed_text, sizeof speed_text, "set_speed %f %f %f 0", speed(rng), speed(rng), speed(rng));
    tell(&m->head, speed_text);
    run_for(50);
    // The speed change above has fired the done switcher itself. Its line is dropped here so that
    // the count below belongs to the path alone.
    done.heard.clear();
    char command_text[128];
    std::snprintf(command_text, sizeof command_text, "move_to p%zu %f %f %f", i, total, accelerate, brake);
    tell(&m->head, command_text);
    // Every command here is far below 100 seconds: the short interval.
    ASSERT_EQ(m->body.refresh_time, 50.0f);
    // The plan's own counts, as the plan rules give them.
    const auto ticks = [](float s) { return static_cast<std::int32_t>(s * 1000.0f / 50.0f + 0.5f); };
    std::int32_t n = ticks(total), a = ticks(accelerate), b = ticks(brake), c;
    // Without ramps the plan still needs one step to take up its speed, and that step is taken
    // from the cruise. A total of 1.0 s gives n = 20, so a = 1, c = 19, b = 0. A total of 0 gives
    // a = 1 and c = 0.
    if (a <= 1 && b <= 0) {
      a = 1;
      b = 0;
      c = n >= 1 ? n - 1 : 0;
    } else {
      // A path that brakes but has no acceleration time still gets one accelerating step.
      if (a < 1) a = 1;
      // Ramps longer than the total stretch the path instead of being cut. With n = 10, a = 12 and
      // b = 8 the larger count is 20, so c = 0 and the path takes 20 ticks rather than 10.
      c = std::max(n, a + b) - a - b;
    }
    EXPECT_EQ(m->motion.accel_steps, a);
    EXPECT_EQ(m->motion.cruise_steps, c);
    EXPECT_EQ(m->motion.brake_steps, b);
    // The one step beyond the plan is the last, which arrives and fires the switcher. As a is at
    // least 1, there are at least two steps, and the unsigned product below cannot wrap around.
    const std::int32_t steps = a + c + b + 1;
    // The first step runs at once; the last one a + c + b ticks later.
    run_for(50 * std::uint32_t(steps - 1) - 10);
    EXPECT_TRUE(done.heard.empty()) << "not before its last step";
    run_for(20);
    ASSERT_EQ(done.heard.size(), 1u);
    EXPECT_EQ(done.heard[0].text, "on");
    const vector at = position(m);
    EXPECT_NEAR(at.x, marks[i].x, 1e-3f);
    EXPECT_NEAR(at.y, marks[i].y, 1e-3f);
    EXPECT_NEAR(at.z, marks[i].z, 1e-3f);
    EXPECT_EQ(m->motion.function, mover_element::none);
    EXPECT_EQ(m->body.speed_locked, 0u);
    // A finished path leaves the body standing, so it returns to the long interval of a body at
    // rest.
    EXPECT_EQ(m->body.refresh_time, 2000.0f);
    EXPECT_TRUE(broke.heard.empty());
    run_for(30);
  }
}

TEST_F(Mover, ASpeedChangeRisesInEqualStepsAndKeepsItsSpeed) {
  // No level target and no tracking flag: what the probes hear comes from the speed change alone.
  mover_element* m = start();
  run_for(100);
  tell(&m->head, "set_speed 1 0 0");
  EXPECT_EQ(m->body.refresh_time, 50.0f);
  // The first step comes at once, then one every 50 ms.
  for (int i = 1; i < 10; ++i) {
    // Speeds are given per second and kept per millisecond, so 1 becomes 0.001, reached in ten
    // steps of 0.0001. When i is 1 the second step has just run and the speed is 0.0002.
    run_for(50);
    EXPECT_NEAR(m->body.speed.x, 0.0001f * float(i + 1), 1e-7f) << i;
  }
  // The tenth step, at 450 ms, has already brought the full speed, yet the change is reported one
  // step later, at 500 ms.
  EXPECT_TRUE(done.heard.empty());
  run_for(50);
  ASSERT_EQ(done.heard.size(), 1u) << "on the eleventh step";
  EXPECT_EQ(m->body.speed.x, 0.001f);
  EXPECT_EQ(m->body.refresh_time, 100.0f) << "it moves on";
  // A stop at once.
  tell(&m->head, "set_speed 0 0 0 0");
  // With a time of 0 the change is over before the command returns, so the switcher is heard
  // without a run of the clock.
  EXPECT_EQ(done.heard.size(), 2u);
  EXPECT_EQ(m->body.speed.x, 0.0f);
  // The interval follows the speed that is left: 100 ms while the body drifts on, 2000 ms once it
  // stands.
  EXPECT_EQ(m->body.refresh_time, 2000.0f);
  EXPECT_TRUE(broke.heard.empty());
}

TEST_F(Mover, SetSpeedToHeadsForTheElement) {
  mover_element* m = start("0", {vector{0.0f, 30.0f, 40.0f}, vector{0.0f, 0.0f, 0.0f}});
  tell(&m->head, "set_speed_to p0 5 0");
  // The way to p0 is (0, 30, 40), of length 50. Scaled to speed 5 it is (0, 3, 4) per second,
  // which is 0.003 and 0.004 per millisecond.
  EXPECT_NEAR(m->body.speed.y, 0.003f, 1e-9f);
  EXPECT_NEAR(m->body.speed.z, 0.004f, 1e-9f);
  // The clock has not run since the start, so the mover still stands at the origin, exactly where
  // p1 is.
  tell(&m->head, "set_speed 0 0 0 0");
  tell(&m->head, "set_speed_to p1 5 0");  // where it stands: no direction
  // A direction of length zero must give a speed of zero. A division by that length would give a
  // value that is not a number, and the comparison would fail.
  EXPECT_EQ(m->body.speed.x, 0.0f);
  EXPECT_EQ(m->body.speed.y, 0.0f);
  EXPECT_EQ(m->body.speed.z, 0.0f);
}

TEST_F(Mover, BreakAndNewCommandsInterruptAndTheSpeedStays) {
  mover_element* m = start("0", {vector{100.0f, 0.0f, 0.0f}});
  tell(&m->head, "move_to p0 3");
  run_for(500);
  // Kept to compare with after the break, which must neither stop the body nor alter its speed.
  const float speed = m->body.speed.x;
  EXPECT_GT(speed, 0.0f);
  tell(&m->head, "break");
  ASSERT_EQ(broke.heard.size(), 1u);
  EXPECT_EQ(m->body.speed.x, speed) << "an interruption keeps the speed";
  EXPECT_EQ(m->body.refresh_time, 100.0f);
  // The path had locked the body's speed. An interrupted path must release that lock too, or later
  // speeds from outside would stay refused.
  EXPECT_EQ(m->body.speed_locked, 0u);
  tell(&m->head, "break");
  EXPECT_EQ(broke.heard.size(), 1u) << "nothing runs";
  // A new movement interrupts a running one.
  tell(&m->head, "set_speed 1 0 0");
  // The speed change is still rising when this arrives, so it is broken off and reported as
  // broken, which makes the second line.
  tell(&m->head, "move_back 1");
  EXPECT_EQ(broke.heard.size(), 2u);
  run_for(1100);
  // One line only, from the way back. Neither the broken path nor the broken speed change has
  // reported itself as done.
  EXPECT_EQ(done.heard.size(), 1u);
  EXPECT_NEAR(position(m).x, 0.0f, 1e-3f) << "back at the rest place";
}

TEST_F(Mover, ALockedBodyRefusesOtherSpeedsAsAnObstruction) {
  mover_element* m = start("0", {vector{100.0f, 0.0f, 0.0f}});
  tell(&m->head, "move_to p0 3");
  run_for(500);
  // Another unit asks the moving body for another speed.
  vector other{0.0f, 0.5f, 0.0f};
  // The message carries the address of the vector, not its values, so the vector must live until
  // the call returns.
  command ask[2] = {command_word(std::int32_t{msg_set_speed}), command_word(&other)};
  m->head.default_point.call(ask);
  // The refused speed counts as an obstruction: the path is given up and reported as broken, and
  // the body keeps the speed it had.
  EXPECT_EQ(broke.heard.size(), 1u);
  EXPECT_EQ(m->body.speed.y, 0.0f);
  // Once nothing runs, the speed is set.
  m->head.default_point.call(ask);
  // The same message works the second time because the end of the path has released the lock.
  EXPECT_EQ(m->body.speed.y, 0.5f);
}

TEST_F(Mover, ABlockedTrackingPathBacksOffWaitsAndTriesAgain) {
  mover_element* m = start("8", {vector{100.0f, 0.0f, 0.0f}});
  // The back-off happens just when the broke switcher has no target, so the probe linked by start
  // is taken off again.
  m->motion.broke_switcher.output.disconnect_all();
  tell(&m->head, "move_to p0 2");
  EXPECT_EQ(m->motion.tracking, 1u);
  // The plan of 2 s in ticks of 50 ms: 2000 / 50 = 40.
  EXPECT_EQ(m->motion.planned_steps, 40);
  run_for(200);
  const float reached = position(m).x;
  tell(&m->head, "break");
  // For a tracking path without a broke target "break" does not end the movement. It stays a path,
  // but begins anew from speed zero, first heading back, with the retry noted for later.
  EXPECT_EQ(m->motion.retry_pending, 1u);
  EXPECT_EQ(m->motion.function, mover_element::path);
  EXPECT_EQ(m->motion.phase, mover_element::accelerating);
  EXPECT_EQ(m->body.speed.x, 0.0f);
  // On its way back it comes nearer the rest place, then waits stopped.
  float nearest = reached;
  bool waited = false;
  // At most 200 ticks, or 10 seconds of game time. A retry that never arrives then fails at the
  // check of the done switcher instead of looping for ever.
  for (int i = 0; i < 200 && done.heard.empty(); ++i) {
    run_for(50);
    nearest = std::min(nearest, position(m).x);
    // The done switcher was silent when this round began, so this phase shows the pause after the
    // way back, during which the body must not drift.
    if (m->motion.phase == mover_element::arrived) {
      waited = true;
      EXPECT_EQ(m->body.speed.x, 0.0f);
    }
  }
  // More than one unit of way back, so that rounding in the position cannot pass for a back-off.
  EXPECT_LT(nearest, reached - 1.0f);
  EXPECT_TRUE(waited);
  ASSERT_EQ(done.heard.size(), 1u) << "the retry reaches the target";
  EXPECT_NEAR(position(m).x, 100.0f, 1e-3f);
  EXPECT_TRUE(broke.heard.empty());
}

TEST_F(Mover, ATrackingPathWithABrokeTargetOnlyFiresIt) {
  // The start has linked the broke probe, and that link is what makes this path differ from one
  // that backs off.
  mover_element* m = start("8", {vector{100.0f, 0.0f, 0.0f}});
  tell(&m->head, "move_to p0 2");
  run_for(500);
  vector other{0.0f, 0.5f, 0.0f};
  command ask[2] = {command_word(std::int32_t{msg_set_speed}), command_word(&other)};
  m->head.default_point.call(ask);
  EXPECT_EQ(broke.heard.size(), 1u);
  EXPECT_EQ(m->motion.retry_pending, 0u) << "no back-off";
  // Unlike a path without tracking, this one goes on after the obstruction. The report is all that
  // the refused speed causes.
  EXPECT_EQ(m->motion.function, mover_element::path);
  // A new path replaces a tracking one silently.
  tell(&m->head, "move_to p0 1");
  // Still the one line from the obstruction. Replacing an untracked movement would have added a
  // second.
  EXPECT_EQ(broke.heard.size(), 1u);
}

TEST_F(Mover, LockStopsAndIgnoresMovementsUntilUnlock) {
  mover_element* m = start("4", {vector{100.0f, 0.0f, 0.0f}});
  // Flag 4 keeps the short interval even for a body at rest, which would otherwise have 2000 ms.
  EXPECT_EQ(m->body.refresh_time, 50.0f);
  tell(&m->head, "set_speed 1 0 0 0");
  tell(&m->head, "lock");
  EXPECT_EQ(m->motion.locked, 1u);
  EXPECT_EQ(m->body.speed.x, 0.0f);
  // The lock overrules the fixed interval as well: a locked mover is refreshed as seldom as one at
  // rest.
  EXPECT_EQ(m->body.refresh_time, 2000.0f);
  // The four movements and a repeated "lock" must all pass without a report and without starting
  // anything.
  for (const char* ignored : {"set_speed 1 0 0", "set_speed_to p0 1", "move_to p0 1", "move_back 1", "lock"})
    tell(&m->head, ignored);
  EXPECT_EQ(m->motion.function, mover_element::none);
  // The speed given before the lock was complete at once, so the lock had no running movement to
  // interrupt.
  EXPECT_EQ(broke.heard.size(), 0u);
  // "set_position" still places it, and sets the rest place.
  tell(&m->head, "set_position level.vesk/p0");
  // The lock holds back movements, not placing. The full name with the level file is accepted here
  // just as the short names are elsewhere.
  EXPECT_EQ(position(m).x, 100.0f);
  EXPECT_EQ(m->rest_place.position.x, 100.0f);
  tell(&m->head, "unlock");
  EXPECT_EQ(m->motion.locked, 0u);
  EXPECT_EQ(m->body.refresh_time, 50.0f) << "the fixed interval again";
  tell(&m->head, "set_speed 1 0 0 5");
  // A slow change over 5 s uses the same fixed interval.
  EXPECT_EQ(m->body.refresh_time, 50.0f);
  // Unlocking a mover that is not locked changes nothing.
  tell(&m->head, "unlock");
  EXPECT_EQ(m->motion.locked, 0u);
}

TEST_F(Mover, BackIsHereMovesTheRestPlace) {
  mover_element* m = start("0", {vector{0.0f, 10.0f, 0.0f}});
  tell(&m->head, "move_to p0 0.5");
  // The path takes 500 ms; the rest is a margin, so the mover stands at its target when its place
  // is taken.
  run_for(600);
  tell(&m->head, "back_is_here");
  EXPECT_NEAR(m->rest_place.position.y, 10.0f, 1e-3f);
  place there{vector{5.0f, 5.0f, 5.0f}, scene_room(0)};
  // A placing message from another unit acts like "set_position": body and rest place move
  // together, at once.
  command placed[2] = {command_word(std::int32_t{msg_set_position}), command_word(&there)};
  m->head.default_point.call(placed);
  EXPECT_EQ(m->rest_place.position.x, 5.0f);
  EXPECT_EQ(position(m).x, 5.0f);
}

// A lift: "on" from a switch sends it up, "off" down; a simple object rides
// on it.
TEST_F(Mover, ALiftCarriesItsRiderUpAndDownOnOnAndOff) {
  // The two switches form a chain. "up" sends its message on "on" and passes what it hears on to
  // "down", which sends its own on "off". So both lines can be told to "up", and just one of the
  // two moves the lift.
  const lines up{{"cel", "lift"}, {"uzenet", "move_to top 2"}, {"mikor_kuldje", "0"}, {"tovabbkapcsolas", "down"}};
  const lines down{{"cel", "lift"}, {"uzenet", "move_to bottom 2"}, {"mikor_kuldje", "1"}, {"tovabbkapcsolas", ""}};
  load_level({active_section(10, "lift", mover_row, 0, {}, "50.0,0.0,50.0"),
              active_section(11, "top", mover_row, 0, {}, "50.0,80.0,50.0"),
              active_section(12, "bottom", mover_row, 0, {}, "50.0,0.0,50.0"),
              active_section(13, "up", 1, 0, up), active_section(14, "down", 1, 0, down),
              active_section(15, "cabin", simple_object_row, 0, {{"object", "gem"}, {"follow", "lift"}, {"flags", "0"}},
                             "50.0,1.0,50.0")},
             "lift up cabin");
  mover_element* lift = mover("lift");
  simple_object_element* cabin = object("cabin");
  ASSERT_TRUE(lift && cabin);
  // The rider's place is asked from its carrier, as the simple object has no mover body of its own
  // to read.
  const auto cabin_y = [&] {
    place at{};
    cabin->carrier.get_place(&at);
    return at.position.y;
  };
  tell(element_of("up"), "on");
  // 2 s of travel and 200 ms to spare.
  run_for(2200);
  EXPECT_NEAR(lift->body.at.position.y, 80.0f, 1e-3f);
  // The cabin was placed at height 1 but rides at the lift's own place, so it arrives at 80 and
  // not at 81.
  EXPECT_NEAR(cabin_y(), 80.0f, 1e-3f);
  tell(element_of("up"), "off");
  run_for(1000);
  // Halfway through the descent the rider must be between the ends, which shows that it is carried
  // along and not moved once at arrival.
  EXPECT_GT(cabin_y(), 1.0f);
  EXPECT_LT(cabin_y(), 79.0f);
  run_for(1200);
  EXPECT_NEAR(cabin_y(), 0.0f, 1e-3f);
}

// The closing part of an expected report, which names the chunk and its id. For "x" and 10 it
// contains "level.vesk/x id: 10".
const std::string trail(const std::string& name, int id) {
  return "\n\n <-  project file:: chunk(name: level.vesk/" + name + " id: " + std::to_string(id) + ") ";
}

TEST_F(Mover, RefusedLinesEndTheLoadWithTheirReports) {
  // One refused set of lines. A mass must be positive even when flag 1 would replace it, a seventh
  // line after the six known ones is too many, and room 6 stands for a place outside the scene.
  // The messages leave out the element's prefix, which is added when the text is put together.
  struct row {
    const char* code;
    lines parameters;
    std::string message;
    int room = 0;
  } rows[] = {
      {"E4088", {{"tomeg", "0.0"}}, "chunk(load): Csak pozitiv (nem nulla) tomeg lehet !"},
      {"E4088", full_lines("-1.0", "1"), "chunk(load): Csak pozitiv (nem nulla) tomeg lehet !"},
      {"E4089", full_lines("1.0", "0", "nothere"), "chunk(load): Nem jo [mozgas_kesz] van megadva: nothere !"},
      {"E4090", full_lines("1.0", "0", "", "nothere"), "chunk(load): Nem jo [mozgas_megszakad] van megadva: nothere !"},
      {"E5010", [] { lines l = full_lines("1.0", "0"); l.push_back({"extra", "1"}); return l; }(),
       "chunk(load): Tul sok parameter sor van !"},
      {"E4423", {}, "chunk(load): Ez csak a scene-ben használható !", 6},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    // The file is written anew for each row, so each load sees one broken mover and nothing else
    // that could be reported first.
    write_temp_file("level.vesk", level_text({active_section(10, "x", mover_row, r.room, r.parameters)}));
    const std::string text = "game element:: mover:: " + r.message + "  " + trail("x", 10);
    // The load runs inside the macro, because the refusal comes while the chunks are being held.
    EXPECT_REPORT(text.c_str(), (std::string("game element:: mover:: Error code: ") + r.code).c_str(), {
      hold("level.vesk/Vesk_scene");
      hold("level.vesk/x");
    });
  }
}

TEST_F(Mover, RefusedCommandsAndMessagesEndInReports) {
  mover_element* m = start();
  // A tick is no message for the mover callback, nor is a size request one for the chunk point.
  // Sent there directly, each ends in its own report.
  command tick[2] = {command_word(std::int32_t{msg_tick}), 0};
  command size[2] = {command_word(std::int32_t{msg_chunk_size}), 0};
  struct row {
    const char* code;
    std::string message;
    // The act is stored and not run while the table is built, so each refusal happens inside its
    // own EXPECT_REPORT. The lambdas refer to m and the two commands by reference, which live as
    // long as the table.
    std::function<void()> act;
  } rows[] = {
      {"E4091", "process_set_position: Nincs megadva a pozicio !", [&] { tell(&m->head, "set_position"); }},
      {"E4092", "process_set_position: Nem tudtuk betolteni a pozicio chunk-ot: level.vesk/nix !",
       [&] { tell(&m->head, "set_position level.vesk/nix"); }},
      {"E1023", "process_set_speed: Nincs megadva a sebesseg !", [&] { tell(&m->head, "set_speed 1 2"); }},
      {"E4093", "process_set_speed_to: Nincs megadva az iurany pozicio !", [&] { tell(&m->head, "set_speed_to"); }},
      {"E4094", "process_set_speed_to: Nem tudtuk betolteni az irany pozicio chunk-ot: nix !",
       [&] { tell(&m->head, "set_speed_to nix 1"); }},
      {"E1024", "process_set_speed_to: Nincs megadva a sebesseg értéke !", [&] { tell(&m->head, "set_speed_to m"); }},
      {"E4095", "process_move_to: Nincs megadva a pozicio !", [&] { tell(&m->head, "move_to"); }},
      {"E4096", "process_move_to: Nem tudtuk betolteni a pozicio chunk-ot: nix !",
       [&] { tell(&m->head, "move_to nix 1"); }},
      {"E4097", "process_move_to: Meg kell adni a teljes idotartamot !", [&] { tell(&m->head, "move_to m"); }},
      {"E4098", "process_move_back: Meg kell adni a teljes idotartamot !", [&] { tell(&m->head, "move_back"); }},
      {"E4099", "process_set_switcher_done: Nem letezo az uj [mozgas_kesz] chunk: nix !",
       [&] { tell(&m->head, "set_switcher_done nix"); }},
      {"E4100", "process_set_switcher_broke: Nem letezo az uj [mozgas_megszakad] chunk: nix !",
       [&] { tell(&m->head, "set_switcher_broke nix"); }},
      {"E4101", "process: Ismeretlen szoveges parancs: fly 1 2", [&] { tell(&m->head, "fly 1 2"); }},
      {"E5102", "chunk: Nem kiertekelheto command !", [&] { m->head.chunk_point.call(size); }},
      {"E5103", "mover: Nem kiertekelheto command !", [&] { mover_element::mover(m, tick); }},
  };
  // Rows that name "m" itself have a target that exists, so the report is about the missing number
  // and not about the chunk.
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    const std::string text = "game element:: mover:: " + r.message + "  " + trail("m", 10);
    EXPECT_REPORT(text.c_str(), (std::string("game element:: mover:: Error code: ") + r.code).c_str(), r.act());
  }
}

// The set element "killer" answers "on" with "terminate" to the element
// whose done switcher names it.
lines killer_of(const std::string& victim) {
  // The 0 makes it send on "on", which is the text of the done switcher.
  return {{"cel", victim}, {"uzenet", "terminate"}, {"mikor_kuldje", "0"}, {"tovabbkapcsolas", ""}};
}

// An element's class point stays linked to its size class until the
// element is freed.
bool alive(const game_element* element) {
  // The class point lies directly in front of the element in memory, so one step back from the
  // element's address reaches it.
  return (reinterpret_cast<const connect_point*>(element) - 1)->is_connected() != 0;
}

// The done switcher fires inside the body's tick, whose steps go on after
// the element's callback: a target that ends the mover there ends it for
// its holders at once, but its memory stays until the tick is over, so the
// rest of the switcher's send and of the tick run on live memory.
TEST_F(Mover, EndedByItsDoneSwitcherDuringItsTickItIsFreedOnceTheTickIsOver) {
  load_level({active_section(10, "m", mover_row, 0, full_lines("1.0", "0", "killer"), "0.0,0.0,0.0"),
              active_section(11, "killer", 1, 0, killer_of("m"))},
             "m");
  game_element* m = element_of("m");
  ASSERT_NE(m, nullptr);
  // Heard after the killer's "terminate".
  static game_element* watched;
  // Static, because the handler of a local struct cannot reach the test's automatic variables.
  // They outlive one run of the test, hence the reset below.
  static std::vector<bool> alive_when_heard;
  watched = m;
  alive_when_heard.clear();
  struct after_probe {
    connect_point point;
    static std::int32_t handler(connect_point*, command* cmd) {
      if (command_int(cmd, 0) == msg_command_line) alive_when_heard.push_back(alive(watched));
      return 0;
    }
  } after;
  after.point.init(&after_probe::handler);
  // Linked after the load has linked the killer, so this probe is served second, when the mover
  // has already been told to end.
  reinterpret_cast<mover_element*>(m)->motion.done_switcher.output.connect(&after.point);
  tell(m, "set_speed 1 0 0");
  run_for(600);  // the eleventh step ends the speed change
  // Exactly one entry, and true: the send was not cut short by the ending, and the memory was
  // still there.
  EXPECT_EQ(alive_when_heard, std::vector<bool>{true}) << "the send goes on to its last target";
  // For its holders the element is gone: its name finds nothing any more.
  EXPECT_EQ(element_of("m"), nullptr);
  EXPECT_FALSE(after.point.is_connected()) << "freed once the tick was over";
  // Longer than the resting interval of 2000 ms, so a tick left behind in the queue would come due
  // within this run.
  run_for(3000);  // no event of the freed body is left in the queue
  // The probe lives on the stack and must not stay linked when the test returns.
  element_unlink_point(&after.point);
}

TEST_F(Mover, TerminateEndsItAndItsSwitchersLetGo) {
  mover_element* m = start();
  // Shows that the link exists first, so that its absence afterwards is due to the ending.
  ASSERT_TRUE(done.point.is_connected());
  tell(&m->head, "terminate");
  // The pointer m must not be used from here on. The checks go through the name and the probes,
  // which the fixture owns.
  EXPECT_EQ(element_of("m"), nullptr);
  EXPECT_FALSE(done.point.is_connected()) << "no link back to the ended mover";
  EXPECT_FALSE(broke.point.is_connected());
}

}  // namespace
