// The option menu's key repeat under an injected tick: the first step at
// once, the next after 250 ms and 150 ms, then 0.8 times sooner down to the
// floor of the key; a step waits for a drawn frame; two keys do nothing; a
// change of keys starts over; a press let go before the tick still steps.
#include <gtest/gtest.h>

#include <vector>

#include "shell/menu/option_key_repeat.h"

namespace {

// The times (ms) of the steps while `key` is held for `duration` ms in
// ticks of `tick` ms, every frame drawn.
std::vector<float> steps_of(int key, float tick, float duration) {
  option_key_repeat r;
  r.reset();
  r.set_held(key, 1);
  std::vector<float> out;
  for (float t = 0.0f; t <= duration; t += tick)
    if (r.tick(tick, 1)) out.push_back(t);
  return out;
}

TEST(OptionKeyRepeat, HeldArrowStepsAt250Then150ThenFasterDownToItsFloor) {
  struct row {
    int key;
    std::vector<float> first_steps;  // the beginning of the step times
    float floor_gap;                 // the gap between steps at the end
  };
  // Gaps 250, 150, 120, then 96 (up and down: their floor of 100) and 76.8
  // (77 in 1 ms ticks) down to the floor of 20 (left and right).
  const row rows[] = {
      {option_key::up, {0, 250, 400, 520, 620, 720, 820}, 100.0f},
      {option_key::down, {0, 250, 400, 520, 620, 720, 820}, 100.0f},
      {option_key::left, {0, 250, 400, 520, 616, 693}, 20.0f},
      {option_key::right, {0, 250, 400, 520, 616, 693}, 20.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.key);
    const std::vector<float> steps = steps_of(r.key, 1.0f, 3000.0f);
    ASSERT_GE(steps.size(), r.first_steps.size() + 3);
    for (std::size_t i = 0; i < r.first_steps.size(); ++i) EXPECT_EQ(steps[i], r.first_steps[i]) << i;
    // The gaps never grow and end at the floor.
    for (std::size_t i = 2; i < steps.size(); ++i) EXPECT_LE(steps[i] - steps[i - 1], steps[i - 1] - steps[i - 2] + 0.5f);
    EXPECT_EQ(steps[steps.size() - 1] - steps[steps.size() - 2], r.floor_gap);
    EXPECT_EQ(steps[steps.size() - 2] - steps[steps.size() - 3], r.floor_gap);
  }
  // In the mover's 20 ms ticks the steps fall on the first tick at or past
  // each time.
  const std::vector<float> coarse = steps_of(option_key::up, 20.0f, 700.0f);
  EXPECT_EQ(coarse, (std::vector<float>{0, 260, 420, 540, 640}));
}

TEST(OptionKeyRepeat, StepWaitsForAFrameAndKeysTogetherOrChangedStartOver) {
  option_key_repeat r;
  r.reset();
  r.set_held(option_key::down, 1);
  EXPECT_EQ(r.tick(20.0f, 0), 1) << "the first step needs no frame";
  int steps = 0;
  for (int i = 0; i < 20; ++i) steps += r.tick(20.0f, 0);
  EXPECT_EQ(steps, 0) << "no drawn frame: the repeat waits";
  EXPECT_EQ(r.tick(20.0f, 1), 1) << "the frame comes: the late step";

  // Two keys held: nothing, however long.
  r.set_held(option_key::left, 1);
  steps = 0;
  for (int i = 0; i < 50; ++i) steps += r.tick(20.0f, 1);
  EXPECT_EQ(steps, 0);
  // Releasing one: the other starts over with an immediate step, then 250 ms.
  r.set_held(option_key::down, 0);
  EXPECT_EQ(r.tick(20.0f, 1), 1);
  steps = 0;
  for (int i = 0; i < 12; ++i) steps += r.tick(20.0f, 1);
  EXPECT_EQ(steps, 0) << "240 ms after the fresh first step";
  EXPECT_EQ(r.tick(20.0f, 1), 1);

  // Nothing held: idle; stop() makes the next press a first step again.
  r.reset();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(r.tick(20.0f, 1), 0);
  r.set_held(option_key::up, 1);
  EXPECT_EQ(r.tick(20.0f, 1), 1);
  EXPECT_EQ(r.tick(20.0f, 1), 0);
  r.stop();
  EXPECT_EQ(r.tick(20.0f, 1), 1);
}

// Presses and releases between two ticks, as one read of the input brings
// them: each press makes a step at the next tick, also when the key is up
// again by then, and a fresh press while repeating starts over at once.
TEST(OptionKeyRepeat, APressLetGoBeforeTheTickStillStepsOncePerPress) {
  struct row {
    const char* what;
    int taps;        // press and release before the tick
    bool held;       // then pressed again and kept down
    int first_tick;  // steps at the tick after them
  };
  const row rows[] = {
      {"one tap", 1, false, 1},
      {"three taps", 3, false, 3},
      {"a tap, then held", 1, true, 2},
      {"held only", 0, true, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    option_key_repeat k;
    k.reset();
    for (int i = 0; i < r.taps; ++i) {
      k.set_held(option_key::down, 1);
      k.set_held(option_key::down, 0);
    }
    if (r.held) k.set_held(option_key::down, 1);
    EXPECT_TRUE(k.pending());
    EXPECT_EQ(k.tick(20.0f, 1), r.first_tick);
    EXPECT_FALSE(k.pending());
    EXPECT_TRUE(k.stepping(option_key::down));
    // A tap is one step and no more; a held key waits for its repeat.
    int later = 0;
    for (int i = 0; i < 5; ++i) later += k.tick(20.0f, 1);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(k.stepping(option_key::down), r.held);
  }

  // Taps one tick apart: every one steps (the repeat would wait 250 ms).
  option_key_repeat k;
  k.reset();
  int steps = 0;
  for (int i = 0; i < 15; ++i) {
    k.set_held(option_key::up, 1);
    k.set_held(option_key::up, 0);
    steps += k.tick(20.0f, 1);
  }
  EXPECT_EQ(steps, 15);
  // Pressed again while held and repeating: a step at once.
  k.set_held(option_key::up, 1);
  EXPECT_EQ(k.tick(20.0f, 1), 1);
  EXPECT_EQ(k.tick(20.0f, 1), 0);
  k.set_held(option_key::up, 1);
  EXPECT_EQ(k.tick(20.0f, 1), 1);
  // A tap of another key while one is held: two keys, nothing.
  k.set_held(option_key::left, 1);
  k.set_held(option_key::left, 0);
  EXPECT_EQ(k.tick(20.0f, 1), 0);
}

}  // namespace
