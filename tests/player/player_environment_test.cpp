// The movement settings: per-second commands stored per millisecond, the
// derived accelerations in whole ticks, the refusals, putting a record in
// force and the take-off speed of a jump.
#include <cmath>

#include "player_fixture.h"

using namespace player_test;

namespace {

// The expected value is the speed divided by the length of the whole ticks used. With a 50 ms
// tick, 0.3 over 124 ms uses 2 ticks, so 0.3 / (2 x 50) = 0.003.
struct rate_case {
  float speed, time, expected;
  const char* why;
};

// The rows at 124 and 126 ms lie on either side of 2.5 ticks, so cutting off the fraction instead
// of rounding would fail the second. Without the minimum of one tick, the first two rows would
// divide by zero.
TEST(PlayerEnvironment, RatePerTickReachesTheSpeedInWholeTicksOfAtLeastOne) {
  for (const rate_case& c : {
           rate_case{0.3f, 0.0f, 0.006f, "no time: the whole speed within one tick"},
           rate_case{0.3f, 24.0f, 0.006f, "under half a tick rounds to none, then one"},
           rate_case{0.3f, 124.0f, 0.003f, "2.48 ticks round to 2"},
           rate_case{0.3f, 126.0f, 0.002f, "2.52 ticks round to 3"},
           rate_case{0.0f, 500.0f, 0.0f, "no speed"},
       }) {
    EXPECT_FLOAT_EQ(player_environment::rate_per_tick(c.speed, c.time, 50.0f), c.expected) << c.why;
  }
}

// Commands go straight into a record of the test's own, not through the player's text commands, so
// the settings the player holds stay out of these checks.
class EnvironmentCommands : public PlayerFixture {
 protected:
  player_environment record{};
  void SetUp() override {
    PlayerFixture::SetUp();
    record.fall_hurt_speed = record.fall_hurt_first = record.fall_hurt_ratio = 0.0f;
    record.init();
  }
  void run(const char* text) {
    command_line line;
    line.construct();
    line.add(text);
    record.process(&line);
  }
};

// The pointer to member lets one loop check a different field of the same record in each row.
struct stored_case {
  const char* command;
  float player_environment::*field;
  float expected;
};

// All rows write to one record, so the values add up and the order matters: the rate checks below
// rely on the strafe speed and the four times that the rows leave behind. Speeds are divided by
// 1000, times multiplied by 1000, and the jump trust is a percentage. The last row shows that an
// unreadable number is stored as 0 and is not refused, which is why the step speed is set again
// afterwards.
TEST_F(EnvironmentCommands, EachCommandStoresItsValueConvertedAndRecomputesTheRates) {
  using pe = player_environment;
  for (const stored_case& c : {
           stored_case{"step_speed 300", &pe::step_speed, 0.3f},
           stored_case{"strafe_speed 200", &pe::strafe_speed, 0.2f},
           stored_case{"maximum_speed 400", &pe::maximum_speed, 0.4f},
           stored_case{"jump_height 120", &pe::jump_height, 120.0f},
           stored_case{"jump_trust 50", &pe::jump_trust, 0.5f},
           stored_case{"step_speed_up_time 0.124", &pe::step_speed_up_time, 124.0f},
           stored_case{"step_slow_down_time 0.5", &pe::step_slow_down_time, 500.0f},
           stored_case{"strafe_speed_up_time 0.1", &pe::strafe_speed_up_time, 100.0f},
           stored_case{"strafe_slow_down_time 0.2", &pe::strafe_slow_down_time, 200.0f},
           stored_case{"gravity 0.5", &pe::gravity, 0.5f},
           stored_case{"hurt 7", &pe::hurt, 7.0f},
           stored_case{"fall_hurt_speed 1000", &pe::fall_hurt_speed, 1.0f},
           stored_case{"fall_hurt_first 5", &pe::fall_hurt_first, 5.0f},
           stored_case{"fall_hurt_ratio 100", &pe::fall_hurt_ratio, 0.1f},
           stored_case{"step_speed nonsense", &pe::step_speed, 0.0f},
       }) {
    run(c.command);
    EXPECT_FLOAT_EQ(record.*(c.field), c.expected) << c.command;
  }
  // The last rows set the times after the speeds: every row recomputed.
  run("step_speed 300");
  // The stored times give the tick counts: 124 ms is 2.48 ticks and rounds to 2, 500 ms is 10, 100
  // ms is 2 and 200 ms is 4.
  EXPECT_FLOAT_EQ(record.step_acceleration, 0.3f / (2 * 50.0f));
  EXPECT_FLOAT_EQ(record.step_deceleration, 0.3f / (10 * 50.0f));
  EXPECT_FLOAT_EQ(record.strafe_acceleration, 0.2f / (2 * 50.0f));
  EXPECT_FLOAT_EQ(record.strafe_deceleration, 0.2f / (4 * 50.0f));
  // "gravity" recomputes too, "head_control" does not.
  record.step_acceleration = 99.0f;
  // 99 is a value that no recomputation from these settings would give, so finding it unchanged
  // proves that the rates were left alone.
  run("head_control on");
  EXPECT_EQ(record.head_control, 1u);
  EXPECT_FLOAT_EQ(record.step_acceleration, 99.0f);
  run("gravity 1");
  EXPECT_FLOAT_EQ(record.step_acceleration, 0.003f);
  run("head_control off");
  EXPECT_EQ(record.head_control, 0u);
  run("");  // no word: nothing
}

TEST_F(EnvironmentCommands, AFreshRecordHoldsNoSpeedAndFullGravity) {
  EXPECT_FLOAT_EQ(record.gravity, 1.0f);
  EXPECT_FLOAT_EQ(record.step_speed, 0.0f);
  EXPECT_FLOAT_EQ(record.step_acceleration, 0.0f);
  EXPECT_EQ(record.head_control, 0u);
}

// Each statement runs in a child process that must exit with code 1, so the record here stays as
// it was. A missing value is fatal, and the switch words are case-sensitive: "on" is accepted,
// "ON" is refused.
TEST_F(EnvironmentCommands, RefusalsAreFatal) {
  EXPECT_FATAL("E4356", "player environment:: process: Az erteket nem tudjuk beolvasni !", run("step_speed"));
  EXPECT_FATAL("E1059", "process: Nincs megadva az ON/OFF !", run("head_control"));
  EXPECT_FATAL("E1060", "csak ON/OFF lehet: ON !", run("head_control ON"));
  EXPECT_FATAL("E4357", "process: Ismeretlen környezet beállitó szoveges parancs: run_speed 3 4", run("run_speed 3 4"));
}

TEST_F(EnvironmentCommands, ApplyPutsTheRecordInForceAndCopiesItsLimitsIntoTheBody) {
  run("maximum_speed 400");
  run("gravity 0.5");
  run("fall_hurt_speed 1000");
  run("fall_hurt_first 5");
  run("fall_hurt_ratio 100");
  // The player keeps the address of the record, not a copy, so a record must live as long as it is
  // in force. Here it is a fixture member and outlives the player's release in TearDown.
  player_environment::apply(&p(), &record);
  const actor& b = p().body;
  EXPECT_EQ(p().control.movement_in_force, &record);
  EXPECT_FLOAT_EQ(b.speed_limit.y, 10.0f);
  // The one maximum speed becomes the limit for side, floor and bump movement alike.
  EXPECT_FLOAT_EQ(b.side_max_speed, 0.4f);
  EXPECT_FLOAT_EQ(b.floor_max_speed, 0.4f);
  EXPECT_FLOAT_EQ(b.bump_max_speed, 0.4f);
  EXPECT_EQ(b.side_response, 1u);
  EXPECT_EQ(b.floor_response, 1u);
  EXPECT_EQ(b.ceiling_response, 0u);
  EXPECT_FLOAT_EQ(b.gravity_factor, 0.5f);
  // A landing at 1.5 per ms hurts by 5 + 0.5 x 0.1.
  EXPECT_FLOAT_EQ((1.5f - b.impact_threshold) * b.impact_hurt_factor + b.impact_hurt_base, 5.05f);
}

TEST_F(EnvironmentCommands, TheJumpSpeedClimbsTheJumpHeightInSteps) {
  run("jump_height 120");
  const float g = 0.002f, t = 50.0f;
  const float v = record.jump_speed(g, t);
  // This is the height climbed when each tick moves at the current speed before gravity reduces
  // it. With these numbers v is about 0.645, less than the 0.693 that smooth motion would need.
  EXPECT_NEAR(v * v + g * t * v, 2.0f * g * 120.0f, 1e-5f);
  // The equation also has a negative root, which would satisfy the check above.
  EXPECT_GT(v, 0.0f);
}

// A record that leaves out the jump trust (0: no share of gravity), has no
// gravity or no height: no take-off speed, never a speed that is not a number.
TEST_F(EnvironmentCommands, AJumpWithoutGravityShareOrHeightTakesNoSpeed) {
  struct jump_case {
    float height, g, t;
    const char* why;
  };
  for (const jump_case& c : {jump_case{120.0f, 0.0f, 50.0f, "no share of gravity"},
                             jump_case{120.0f, -0.002f, 50.0f, "a share against gravity"},
                             jump_case{0.0f, 0.002f, 50.0f, "no height"},
                             jump_case{0.0f, 0.0f, 50.0f, "neither"},
                             jump_case{-40.0f, 0.002f, 50.0f, "a height below the feet"},
                             jump_case{120.0f, 0.002f, 0.0f, "a tick of no length"}}) {
    record.jump_height = c.height;
    // A value that is not a number equals nothing, so this comparison also catches a square root
    // of a negative, as with a height of -40. The row with no tick length is different: the
    // formula alone would give about 0.693 there, yet zero is required.
    EXPECT_EQ(record.jump_speed(c.g, c.t), 0.0f) << c.why;
  }
}

}  // namespace
