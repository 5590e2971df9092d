// Shared set-up of the shell tests: the scheduler tests' clock and probes
// (tests/schedule/schedule_test_support.h) with the game system started.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_fix.h"
#include "core/messages.h"
#include "core/stopwatch.h"
#include "schedule/event_control.h"
#include "shell/game_system.h"
#include "schedule/timed_control.h"
#include "shell/devices/user_control.h"
#include "tests/fake_clock.h"
#include "tests/schedule/schedule_test_support.h"

namespace shell_test {

using namespace schedule_test;

// Takes the user control's refresh event out and keeps it from being queued
// again (refresh pending without an event), so that a scheduler test counts
// and orders only its own events. The user control's tests leave it running.
inline void hold_user_control_refresh() {
  user_control.timer_user.flush();
  user_control.refresh_pending = 1;
}

// The memory system, the fake clock at 0 and the game system with the user
// control's refresh held (hold_user_control_refresh); at the end everything
// taken from the system heap has gone back.
class game_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration.set_defaults();
    memory_system_init();
    vesk_test::start_fake_clock();
    received_log.clear();
    game_system.init();
    hold_user_control_refresh();
  }
  void TearDown() override {
    game_system.destroy();
    memory_system_exit();
    global_stopwatch.tick = &monotonic_ticks;
    EXPECT_EQ(global_memory.get_allocated(), 0);
  }
  // One frame after `ms` milliseconds of the stopwatch.
  std::int32_t frame(std::uint32_t ms) {
    fake_now += ms;
    return game_system.step();
  }
  // Frames of at most 100 ms until the game clock has advanced by `ms`.
  void run_for(std::uint32_t ms) {
    while (ms >= 100) {
      frame(100);
      ms -= 100;
    }
    if (ms >= 2) frame(ms);
  }
};

}  // namespace shell_test
