// A level's logic end to end: a delay that ticks every second, a set that
// sends a forward command, a forwarding set that puts a calculator's value
// into it, the calculator and a selector routing to a unit that stands for
// a room window element's target; and the game's start chunk of set
// elements that send the option unit its commands once after loading.
#include <gtest/gtest.h>

#include "elements/logic/calculator_element.h"
#include "logic_test_support.h"
#include "shell/game_system.h"

using namespace logic_test;

namespace {

class Chain : public LogicFixture {};

// chain.vesk: tick (delay, 1 s) -> bump (set, mode 0, "# calculate # + 1")
// -> forward (set, mode 3, message "# counter") -> counter (calculator,
// condition "# >= 2") and sel (selector, word "calculate") -> window_target.
// bump then passes "on" to counter (its condition sends "on" through sel to
// the target from 2 on) and to tick, which starts the next second.
TEST_F(Chain, ThreeSecondsOfTicksCountAndReportInOrder) {
  holder level("chain.vesk/tick");
  auto* counter = unit<calculator_element>("chain.vesk/counter");
  ASSERT_NE(counter, nullptr);
  deliver("chain.vesk/tick", "on");

  const received r1{"window_target", "0 + 1"};
  const received r2{"window_target", "1 + 1"};
  const received on{"window_target", "on"};
  const received r3{"window_target", "2 + 1"};
  struct checkpoint {
    std::uint32_t run;  // ms of game time to run first (a frame is at least 2 ms)
    std::int32_t value;
    std::vector<received> log;
  } checkpoints[] = {
      {998, 0, {}},
      {2, 1, {r1}},
      {998, 1, {r1}},
      {2, 2, {r1, r2, on}},
      {998, 2, {r1, r2, on}},
      {2, 3, {r1, r2, on, r3, on}},
  };
  std::uint32_t now = 0;
  for (const checkpoint& c : checkpoints) {
    run_for(c.run);
    now += c.run;
    SCOPED_TRACE(now);
    EXPECT_EQ(counter->value, c.value);
    EXPECT_EQ(log, c.log);
  }
}

TEST_F(Chain, TheStartChunkSendsItsCommandsOnceAfterLoadingInLinkOrder) {
  game_system.run_start_chunk();
  // Nothing during the load: the sends wait for the deferred call.
  EXPECT_TRUE(log.empty());
  run_for(100);
  const std::vector<received> expected = {
      {"option_unit", "scene first"}, {"option_unit", "camera main"}, {"option_unit", "start_title title"}};
  EXPECT_EQ(log, expected);
  // Later "on" and "off" only pass on; the deferred call is not repeated.
  run_for(1000);
  deliver("game.vesk/start", "on");
  deliver("game.vesk/start2", "off");
  EXPECT_EQ(log, expected);
  game_system.stop();
}

}  // namespace
