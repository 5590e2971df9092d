// The movement modes on a placed body: the fade-in to walking, the jump's
// height against the settings with the key held and let go, the jump
// buffer before a landing, pain's protection, death with and without a
// checkpoint, flying and the refusals of unknown modes.
#include <cmath>

#include "functions_support.h"

using namespace player_test;

namespace {

// Ticks the body through one jump; the highest point of the bottom sphere's
// centre above where it stood.
struct jump_result {
  float peak;
  float landed_after;  // ms from the press to the walking mode again
};

class Modes : public FunctionsFixture {
 protected:
  jump_result jump(float hold_ms, float press_again_before_landing = -1.0f, float landing_hint = 0.0f);
};

TEST_F(Modes, TheStartFadesInThenWalksOnTheFloor) {
  EXPECT_EQ(p().functions.mode, player_mode::start);
  EXPECT_FLOAT_EQ(p().body.energy, 100.5f);
  EXPECT_FLOAT_EQ(p().body.max_energy, 200.5f);
  EXPECT_FLOAT_EQ(p().functions.mode_value, -100.0f);
  run_for(500);
  EXPECT_EQ(p().functions.mode, player_mode::start);
  EXPECT_GT(p().functions.mode_value, -10.0f) << "-100 to -10 within 450 ms";
  EXPECT_LT(p().functions.mode_value, 0.0f);
  until_walking();
  EXPECT_FLOAT_EQ(p().functions.mode_value > 0.0f ? 0.0f : p().functions.mode_value, 0.0f);
  EXPECT_EQ(p().body.on_floor, 1u);
  // The display follows the energy at 50 per second.
  run_for(1000);
  EXPECT_GT(p().functions.shown_energy, 40.0f);
  EXPECT_LE(p().functions.shown_energy, p().body.energy);
}

jump_result Modes::jump(float hold_ms, float press_again_before_landing, float landing_hint) {
  const float base = height();
  float t = 0.0f;
  key(msg_control_down, player_action::jump);
  float peak = 0.0f;
  bool released = false, pressed_again = false;
  jump_result r{0.0f, -1.0f};
  std::uint32_t previous_sub_state = 0;
  for (int i = 0; i < 400; ++i) {
    run_for(10);
    t += 10.0f;
    peak = std::fmax(peak, height() - base);
    if (!released && t >= hold_ms) {
      key(msg_control_up, player_action::jump);
      released = true;
    }
    if (press_again_before_landing >= 0.0f && !pressed_again && t >= landing_hint - press_again_before_landing) {
      key(msg_control_down, player_action::jump);
      pressed_again = true;
    }
    const player_functions& f = p().functions;
    // Walking again, or a buffered jump that took off at the landing.
    if (t > 100.0f && (f.mode != player_mode::jump || (previous_sub_state == 2 && f.sub_state == 1))) {
      r.landed_after = t;
      break;
    }
    previous_sub_state = f.sub_state;
  }
  r.peak = peak;
  return r;
}

TEST_F(Modes, AHeldJumpPeaksAtTheJumpHeightAndAShortOneStaysLower) {
  until_walking();
  run_for(300);
  const jump_result held = jump(2000.0f);
  EXPECT_NEAR(held.peak, 100.0f, 1.0f) << "the settings' jump height within 1 %";
  ASSERT_GT(held.landed_after, 0.0f);
  EXPECT_EQ(p().functions.mode, player_mode::walk);
  run_for(300);
  const jump_result tapped = jump(60.0f);
  EXPECT_LT(tapped.peak, 0.75f * held.peak) << "full gravity after the release";
  EXPECT_LT(tapped.landed_after, held.landed_after);
  EXPECT_GT(tapped.peak, 10.0f);
  run_for(300);
  // Jump trust 100: the key changes nothing.
  tell("set normal jump_trust 100");
  const jump_result full_held = jump(2000.0f);
  run_for(300);
  const jump_result full_tapped = jump(60.0f);
  EXPECT_NEAR(full_held.peak, 100.0f, 1.0f);
  EXPECT_NEAR(full_tapped.peak, full_held.peak, 0.5f);
}

// A profile that gives a record no jump trust (or no gravity) must not throw
// the body to a place that is not a number.
TEST_F(Modes, AJumpWithoutJumpTrustOrGravityKeepsTheBodyInTheRoom) {
  until_walking();
  for (const char* line : {"set normal jump_height 0", "set normal jump_trust 0", "set normal gravity 0"}) {
    tell(line);
    run_for(300);
    jump(300.0f);
    run_for(300);
    const vector at = p().body.mover.at.position;
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << line;
    EXPECT_LT(std::fabs(height() - 60.0f), 5.0f) << line << ": no take-off speed";
    EXPECT_EQ(p().body.mover.at.in_room, level) << line;
  }
}

TEST_F(Modes, AJumpPressedJustBeforeLandingJumpsAgainAndAnOlderOneIsDropped) {
  until_walking();
  run_for(300);
  const jump_result first = jump(300.0f);
  ASSERT_GT(first.landed_after, 0.0f);
  run_for(300);
  // Held from 100 ms before the landing: taken at the landing.
  jump(300.0f, 100.0f, first.landed_after);
  run_for(60);
  EXPECT_EQ(p().functions.mode, player_mode::jump) << "the next jump starts at the landing";
  EXPECT_EQ(p().functions.sub_state, 1u);
  key(msg_control_up, player_action::jump);
  for (int i = 0; i < 300 && p().functions.mode == player_mode::jump; ++i) run_for(10);
  run_for(300);
  // Held from 350 ms before: the buffer has run out by then.
  jump(300.0f, 350.0f, first.landed_after);
  run_for(60);
  EXPECT_EQ(p().functions.mode, player_mode::walk);
  run_for(200);
  EXPECT_EQ(p().functions.mode, player_mode::walk) << "holding the key does not jump again";
}

TEST_F(Modes, PainProtectsForASecondAndTheEnergyRunsDownSlowly) {
  until_walking();
  const float e0 = p().body.energy;
  run_for(5000);
  EXPECT_NEAR(p().body.energy, e0 - 1.0f, 0.06f) << "0.2 per second at the start rate";
  command hurt[2] = {command_word(std::int32_t{msg_hurt}), command_word(5.0f)};
  player::actor(&p(), hurt);
  EXPECT_EQ(p().functions.hurt_protect, 1u);
  EXPECT_EQ(p().body.vulnerable, 0u);
  const float e1 = p().body.energy;
  run_for(500);
  EXPECT_FLOAT_EQ(p().body.energy, e1) << "no loss while protected";
  EXPECT_GT(p().functions.energy_pulse, 0.0f);
  run_for(600);
  EXPECT_EQ(p().functions.hurt_protect, 0u);
  EXPECT_EQ(p().body.vulnerable, 1u);
  run_for(1000);
  EXPECT_FLOAT_EQ(p().functions.energy_pulse, 0.0f) << "the pulse dies out after the protection";
  // At 20.5 or below nothing is lost.
  p().body.set_energy(20.4f);
  run_for(2000);
  EXPECT_FLOAT_EQ(p().body.energy, 20.4f);
}

// A step record of the body's mover, for driving the modes tick by tick.
void step(float tm) {
  vector relative{0.0f, 0.0f, 0.0f};
  command cmd[3] = {command_word(std::int32_t{msg_actor_step}), command_word(&relative), command_word(tm)};
  player::actor(&global_player, cmd);
}

TEST_F(Modes, DeathWithACheckpointFadesOutAndRestartsThere) {
  until_walking();
  tell("set checkpoint level1.vesk/check_2");
  p().body.add_energy(-1000.0f);
  EXPECT_EQ(p().functions.mode, player_mode::death);
  EXPECT_EQ(p().camera.view_held, 1u);
  float t = 0.0f;
  while (p().functions.mode == player_mode::death && t < 20000.0f) {
    step(50.0f);
    t += 50.0f;
    if (p().functions.mode == player_mode::death) {
      EXPECT_EQ(scene_device.deferred_pending, 0) << t;
    }
  }
  EXPECT_EQ(p().functions.mode, player_mode::idle);
  EXPECT_NEAR(t, 6193.0f, 100.0f) << "the fade's stages";
  EXPECT_LT(p().functions.mode_value, -100.0f);
  EXPECT_FLOAT_EQ(p().body.energy, 100.5f);
  EXPECT_EQ(p().body.vulnerable, 1u);
  EXPECT_EQ(scene_device.deferred_pending, 1) << "the scene change to the checkpoint";
  EXPECT_STREQ(scene_device.file_name, "level1.vesk");
  EXPECT_STREQ(scene_device.chunk_name, "check_2");
  scene_device.deferred_pending = 0;  // the test's level has no checkpoint chunk
  // Mode 0 does nothing: no energy loss, no weapon step.
  const float e = p().body.energy;
  step(50.0f);
  EXPECT_FLOAT_EQ(p().body.energy, e);
}

TEST_F(Modes, WithoutACheckpointThePlayerWalksOnWithNoEnergy) {
  until_walking();
  p().body.add_energy(-1000.0f);
  EXPECT_EQ(p().functions.mode, player_mode::walk);
  EXPECT_FLOAT_EQ(p().body.energy, 0.0f);
  EXPECT_EQ(p().camera.view_held, 0u);
  run_for(500);
  EXPECT_EQ(p().functions.mode, player_mode::walk);
}

TEST_F(Modes, FlyingPutsTheFlyRecordInForceAndRestoresTheOldOne) {
  until_walking();
  tell("water");
  key(msg_control_down, player_action::fly);
  run_for(100);
  EXPECT_EQ(p().functions.mode, player_mode::fly);
  EXPECT_EQ(p().control.movement_in_force, &p().control.movement_fly);
  EXPECT_EQ(p().body.vulnerable, 0u);
  // Holding jump takes the body through walls.
  key(msg_control_down, player_action::jump);
  run_for(100);
  EXPECT_EQ(p().body.bottom_excluder.active, 0u);
  key(msg_control_up, player_action::jump);
  run_for(100);
  EXPECT_EQ(p().body.bottom_excluder.active, 1u);
  // Checked at the tick that leaves flying: the fall that follows may end in a
  // hard landing, whose pain makes the body invulnerable again for a while.
  key(msg_control_down, player_action::fly);
  for (int ms = 0; ms < 100 && p().functions.mode == player_mode::fly; ++ms) run_for(1);
  EXPECT_NE(p().functions.mode, player_mode::fly);
  EXPECT_EQ(p().control.movement_in_force, &p().control.movement_water);
  EXPECT_EQ(p().body.vulnerable, 1u);
}

TEST_F(Modes, FloorReactionsOfTheFallingModes) {
  until_walking();
  // Mode 4: a landing at or above the impact speed is a hard landing.
  player_functions::enter_fall(&p());
  const vector fast{0.0f, -1.0f, 0.0f};  // the impact threshold is 1.0 per ms
  p().body.mover.set_speed(&fast);
  player_functions::function_select_foot(&p(), 1);
  EXPECT_EQ(p().functions.mode, player_mode::hard_landing);
  player_functions::frame_mark(&p(), 25);
  EXPECT_EQ(p().functions.mode, player_mode::walk) << "the motion's end";
  player_functions::enter_fall(&p());
  const vector slow{0.0f, -0.5f, 0.0f};
  p().body.mover.set_speed(&slow);
  player_functions::function_select_foot(&p(), 1);
  EXPECT_EQ(p().functions.mode, player_mode::walk);
  player_functions::function_select_foot(&p(), 0);
  EXPECT_EQ(p().functions.mode, player_mode::fall) << "the floor lapsed";
}

TEST_F(Modes, UnknownModesAreFatal) {
  EXPECT_FATAL("E5048", "function_start: Nem definialt funkcio !", player_functions::function_start(&p(), 8));
  EXPECT_FATAL("E5049", "function_do_accelerate: Nem definialt funkcio !", p().functions.mode = 8; step(50.0f));
  EXPECT_FATAL("E5050", "function_select_foot: Nem definialt funkcio !", p().functions.mode = 9;
               player_functions::function_select_foot(&p(), 1));
}

}  // namespace

namespace {

TEST_F(Modes, APlayerBuiltAgainWaitsForTheNextStart) {
  until_walking();
  command create[2] = {command_word(std::int32_t{msg_chunk_create}), 0};
  player::chunk(&global_player.chunk_point, create);
  EXPECT_EQ(p().functions.mode, player_mode::idle);
  EXPECT_EQ(p().functions.weapons_fetched, 0u) << "the next start fetches again";
  tell("set start");
  EXPECT_EQ(p().functions.weapons_fetched, 1u);
  EXPECT_EQ(p().functions.mode, player_mode::start);
}

}  // namespace
