/*
 * Checks the conversion of counter readings to milliseconds and the elapsed time of a stopwatch,
 * mostly against clocks that the tests set by hand. A test stores a value in the fake counter or
 * tick and then reads it through the object under test, so truncation and wrapping give exact
 * numbers. The fake values and the recorded message box are globals shared between tests, so a
 * test sets what it relies on before it reads. Two tests sleep on a real clock and therefore
 * compare with some slack.
 */
#include "core/timestamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/processor.h"
#include "core/report.h"
#include "core/stopwatch.h"

namespace {

std::uint64_t fake_counter_value = 0;
std::uint64_t fake_counter() { return fake_counter_value; }

TEST(Timestamp, ConversionOfTheClassRate) {
  // 450000000 counts per second are 439453 units of 1024 counts.
  const timestamp_class t{450000000, fake_counter};
  // The rate in units is itself rounded down: 439453 * 1000 / 439453 is exactly 1000, while
  // dividing by 439453.125 would truncate to 999. Likewise 439 units are 0.9990 ms and 440 units
  // are 1.0012 ms.
  EXPECT_EQ(t.to_milliseconds(439453), 1000);
  EXPECT_EQ(t.to_milliseconds(439), 0);  // truncated
  EXPECT_EQ(t.to_milliseconds(440), 1);
  EXPECT_EQ(t.to_milliseconds(-439453), -1000);  // towards zero
  EXPECT_EQ(t.to_milliseconds(-439), 0);
  EXPECT_EQ(t.to_milliseconds(0), 0);
}

TEST(Timestamp, ReadIsTheCounterIn1024sLow32Bits) {
  const timestamp_class t{1000000000, fake_counter};
  fake_counter_value = 0x123456789ABCDEull;
  EXPECT_EQ(t.read(), static_cast<std::uint32_t>(0x123456789ABCDEull >> 10));

  // Differences of readings stay right when the 32-bit reading wraps.
  fake_counter_value = (0xFFFFFFF0ull << 10);
  const std::uint32_t before = t.read();
  // The sum passes 2^32 units, so the low 32 bits become 0x54 = 84, and 84 - 0xFFFFFFF0 modulo
  // 2^32 is 100.
  fake_counter_value += 100ull << 10;
  const std::uint32_t after = t.read();
  EXPECT_LT(after, before);
  EXPECT_EQ(static_cast<std::int32_t>(after - before), 100);
}

TEST(Timestamp, SwitchedOffGivesZero) {
  fake_counter_value = 123456789;
  // A rate of 0 means off. It would also be the divisor of the conversion, so it has to be handled
  // before dividing.
  const timestamp_class t{0, fake_counter};
  EXPECT_EQ(t.read(), 0u);
  EXPECT_EQ(t.to_milliseconds(439453), 0);
  EXPECT_EQ(t.to_milliseconds(-5), 0);
}

std::string box_title, box_text;
std::uint32_t box_style = 0;
int box_count = 0;
// Copies both strings, so the checks do not depend on the caller's pointers after the call.
void record_box(const char* title, const char* text, std::uint32_t style) {
  box_title = title;
  box_text = text;
  box_style = style;
  ++box_count;
}

TEST(Timestamp, WithoutACounterWarnsAndStaysOff) {
  auto* saved = message_box_hook;
  message_box_hook = record_box;
  box_count = 0;
  // Starts with a working rate, so the zero expected below can only come from init_with.
  timestamp_class t{450000000, fake_counter};
  t.init_with(0);
  message_box_hook = saved;

  EXPECT_EQ(box_count, 1);
  EXPECT_EQ(box_title, "Warning");
  EXPECT_EQ(box_text, "timestamp_class::init: tsc not available");
  EXPECT_EQ(box_style, 0x10030u);
  EXPECT_EQ(t.counts_per_second, 0);
  // A running counter would read 1024 here, so the zero shows that the reading is off too.
  fake_counter_value = 1u << 20;
  EXPECT_EQ(t.read(), 0u);
  EXPECT_EQ(t.to_milliseconds(1000), 0);
}

TEST(Timestamp, WithACounterRunsAtTheMonotonicRate) {
  auto* saved = message_box_hook;
  message_box_hook = record_box;
  box_count = 0;
  timestamp_class t{0, fake_counter};
  // The fake value stays still for the rest of this test, so the elapsed time measured below
  // requires init_with to have replaced the counter function as well as the rate.
  t.init_with(1);
  message_box_hook = saved;
  EXPECT_EQ(box_count, 0);
  EXPECT_EQ(t.counts_per_second, 1000000000);
  // The same arithmetic at the class's own rate: 976562 units of 1024 ns
  // are one second, 976 units less than a millisecond.
  EXPECT_EQ(t.to_milliseconds(976562), 1000);
  EXPECT_EQ(t.to_milliseconds(976), 0);
  EXPECT_EQ(t.to_milliseconds(977), 1);
  EXPECT_EQ(t.to_milliseconds(-976562), -1000);

  // A reading difference converts to the milliseconds that passed between
  // the readings, bracketed by an independent clock around them.
  const auto outer_start = std::chrono::steady_clock::now();
  const std::uint32_t first = t.read();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::uint32_t second = t.read();
  const auto outer_end = std::chrono::steady_clock::now();
  const auto outer_ms = std::chrono::duration_cast<std::chrono::milliseconds>(outer_end - outer_start).count();
  const std::int32_t ms = t.to_milliseconds(static_cast<std::int32_t>(second - first));
  // 30 ms are 29296.875 units, so the readings may differ by only 29296, which truncates to 29.
  EXPECT_GE(ms, 29);
  // The outer time is truncated too, and the unit boundaries can add one unit to the difference,
  // hence the extra millisecond.
  EXPECT_LE(ms, outer_ms + 1);
}

TEST(Timestamp, InitFollowsTheProcessorsFeatureBit) {
  auto* saved = message_box_hook;
  message_box_hook = record_box;
  box_count = 0;
  timestamp_class t{0, fake_counter};
  t.init();
  message_box_hook = saved;
  const std::int32_t present = processor_test_feature(cpu_feature_timestamp_counter);
  EXPECT_EQ(t.counts_per_second != 0, present == 1);
  EXPECT_EQ(box_count, present ? 0 : 1);
#if defined(__x86_64__)
  // Every x86-64 processor has the counter.
  EXPECT_EQ(present, 1);
#endif
}

std::uint32_t fake_tick_value = 0;
std::uint32_t fake_tick() { return fake_tick_value; }

TEST(Stopwatch, ElapsedSurvivesTheTickWrap) {
  stopwatch s{0, 0, fake_tick};
  fake_tick_value = 0xFFFFFFF0u;
  s.start();
  EXPECT_EQ(s.running, 1);
  EXPECT_EQ(s.elapsed(), 0u);
  fake_tick_value = 0xFFFFFFFFu;
  EXPECT_EQ(s.elapsed(), 15u);
  fake_tick_value = 0x10u;  // wrapped
  // 0x10 - 0xFFFFFFF0 modulo 2^32: 16 ticks up to the wrap and 16 after it.
  EXPECT_EQ(s.elapsed(), 0x20u);

  // Game-clock style differences of two readings across the wrap.
  fake_tick_value = 0xFFFFFFFAu;
  const std::uint32_t before = s.elapsed();
  fake_tick_value = 0x4u;
  EXPECT_EQ(s.elapsed() - before, 10u);
}

TEST(Stopwatch, KeepsRunningAfterStop) {
  stopwatch s{0, 0, fake_tick};
  fake_tick_value = 1000;
  s.start();
  fake_tick_value = 1250;
  s.stop();
  EXPECT_EQ(s.running, 0);
  // Stopping clears the flag but does not freeze the time: elapsed still measures from the start
  // to the current tick.
  EXPECT_EQ(s.elapsed(), 250u);
  fake_tick_value = 1300;
  EXPECT_EQ(s.elapsed(), 300u);
  // A restart takes the new start.
  s.start();
  EXPECT_EQ(s.elapsed(), 0u);
}

TEST(Stopwatch, GlobalRunsOnTheMonotonicClock) {
  EXPECT_EQ(global_stopwatch.tick, monotonic_ticks);
  stopwatch s{0, 0, monotonic_ticks};
  s.start();
  const std::uint32_t a = s.elapsed();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::uint32_t b = s.elapsed();
  // There is no upper bound, because a sleep may overrun by any amount.
  EXPECT_GE(b - a, 4u);
}

}  // namespace
