/*
 * Pins the draw sequence, start state and integer reduction of random_generator with exact
 * comparisons. The tests draw from local generators, mostly made by static_init, so no test
 * disturbs another's sequence. global_random is shared by the whole process, so its sequence is
 * checked in a child process that reports through its exit code.
 */
#include "core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

TEST(RandomGenerator, CheckValuesAfter20000Draws) {
  random_generator g = random_generator::static_init();
  for (int n = 0; n < 20000; ++n) g.uniform();
  const std::int32_t expected[] = {6533892, 14220222, 7275067, 6172232, 8354498, 10633180};
  // Scaling by 2^24 = 16777216 changes only the float's exponent, so exact comparison needs no
  // tolerance.
  for (std::int32_t value : expected) EXPECT_EQ(g.uniform() * 16777216.0f, static_cast<float>(value));
}

TEST(RandomGenerator, StartState) {
  random_generator g{};
  g.init(1802, 9373);
  EXPECT_EQ(g.i, 97);
  EXPECT_EQ(g.j, 33);
  EXPECT_EQ(g.c, 362436.0f / 16777216.0f);
  EXPECT_EQ(g.cd, 7654321.0f / 16777216.0f);
  EXPECT_EQ(g.cm, 16777213.0f / 16777216.0f);
  const random_generator s = random_generator::static_init();
  for (int k = 0; k < 97; ++k) EXPECT_EQ(g.u[k], s.u[k]) << k;
}

TEST(RandomGenerator, EveryDrawIsAMultipleOf2ToMinus24BelowOne) {
  random_generator g = random_generator::static_init();
  bool saw_small = false, saw_large = false;
  for (int n = 0; n < 200000; ++n) {
    const float x = g.uniform();
    ASSERT_GE(x, 0.0f);
    ASSERT_LT(x, 1.0f);
    const float scaled = x * 16777216.0f;
    ASSERT_EQ(scaled, std::trunc(scaled));
    // Guards against a generator stuck in a narrow range: an even spread puts about 2000 of the
    // 200000 draws in each end.
    saw_small |= x < 0.01f;
    saw_large |= x > 0.99f;
  }
  EXPECT_TRUE(saw_small && saw_large);
  // The lag indices stay in 1 .. 97.
  EXPECT_GE(g.i, 1);
  EXPECT_LE(g.i, 97);
  EXPECT_GE(g.j, 1);
  EXPECT_LE(g.j, 97);
}

TEST(RandomGenerator, IntegerDrawsAndReducesTheNumbersBits) {
  const std::int32_t bounds[] = {0, 1, 2, 7, 100, 16777216, 16777217, INT32_MAX, -1, -5, -16777216, INT32_MIN};
  for (std::int32_t n : bounds) {
    random_generator g = random_generator::static_init();
    // The copy holds the same state, so it yields the raw draw that g.integer(n) consumes.
    random_generator twin = g;
    for (int draw = 0; draw < 2000; ++draw) {
      const std::int32_t bits = static_cast<std::int32_t>(twin.uniform() * 16777216.0f);
      const std::int32_t got = g.integer(n);
      if (n == 0) {
        ASSERT_EQ(got, 0);
      } else {
        // The C++ remainder takes the sign of the dividend, so a negative bound still gives 0 or
        // more: 13 % -5 is 3.
        ASSERT_EQ(got, bits % n) << n;
        ASSERT_GE(got, 0) << n;
        // Widened to 64 bits because the magnitude of INT32_MIN, 2147483648, does not fit in 32.
        ASSERT_LT(static_cast<std::int64_t>(got), std::llabs(static_cast<std::int64_t>(n))) << n;
      }
      if (n == 16777216) {
        ASSERT_EQ(got, bits);
      }
      if (n == 1 || n == -1) {
        ASSERT_EQ(got, 0);
      }
    }
    // Every call advanced the generator, n = 0 included.
    EXPECT_EQ(g.uniform(), twin.uniform()) << n;
    EXPECT_EQ(g.i, twin.i);
    EXPECT_EQ(g.j, twin.j);
  }
}

TEST(RandomGenerator, IntegerOfASmallBoundReachesEveryValue) {
  random_generator g = random_generator::static_init();
  int seen_positive[5] = {}, seen_negative[5] = {};
  for (int n = 0; n < 1000; ++n) {
    // The result is used as an index unchecked, so it must lie in 0 .. 4 for both signs.
    ++seen_positive[g.integer(5)];
    ++seen_negative[g.integer(-5)];
  }
  for (int k = 0; k < 5; ++k) {
    EXPECT_GT(seen_positive[k], 100) << k;
    EXPECT_GT(seen_negative[k], 100) << k;
  }
}

// The global instance as a fresh run of the program sees it: the death
// test re-runs this test alone in a new process, where nothing has drawn.
void draw_check_values_from_the_global_generator() {
  for (int n = 0; n < 20000; ++n) global_random.uniform();
  const std::int32_t expected[] = {6533892, 14220222, 7275067, 6172232, 8354498, 10633180};
  // Exit code 2 marks a wrong draw; the parent accepts only 0.
  for (std::int32_t value : expected)
    if (global_random.uniform() * 16777216.0f != static_cast<float>(value)) std::exit(2);
  std::exit(0);
}

TEST(RandomGenerator, GlobalInstanceStartsFrom1802And9373) {
  // A merely forked child would inherit draws already made by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(draw_check_values_from_the_global_generator(), ::testing::ExitedWithCode(0), "");
}

TEST(RandomGenerator, GlobalInstanceIsStartedBeforeAnyCode) {
  // Started at compile time: the table holds the started values whatever
  // has been drawn (each draw rewrites one entry with another multiple of
  // 2^-24), and the indices are valid.
  EXPECT_GE(global_random.i, 1);
  EXPECT_LE(global_random.i, 97);
  EXPECT_EQ(global_random.cd, 7654321.0f / 16777216.0f);
  EXPECT_EQ(global_random.cm, 16777213.0f / 16777216.0f);
}

}  // namespace
