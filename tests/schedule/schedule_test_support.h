// Shared set-up of the scheduler's tests: the memory system, an injected
// millisecond tick, the scheduler in play mode, and a timer user that
// records what it receives.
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
#include "schedule/game_mode.h"
#include "schedule/timed_control.h"
#include "tests/fake_clock.h"

namespace schedule_test {

// The stopwatch's tick source in the tests.
using vesk_test::fake_now;
using vesk_test::fake_tick;

// Free pieces of a fixed-size pool.
inline std::size_t free_pieces(const memory_fix& pool) {
  std::size_t n = 0;
  for (void* p = pool.handle.free_list; p != nullptr; p = memory_fix::next_free(p)) ++n;
  return n;
}

// What a probe received: the message number, word 1 as an integer and as a
// float, and word 1 as an address.
struct received {
  int probe;
  std::int32_t number;
  std::int32_t word;
  float value;
  const void* address;
};
inline std::vector<received> received_log;

// A unit with a timer user that logs every command. `on_message` runs for
// each command after it is logged.
struct probe {
  int id = 0;
  timer_user_record user;
  void (*on_message)(probe* self, command* cmd) = nullptr;

  void construct(int probe_id) {
    id = probe_id;
    user.construct(&probe::handler);
  }
  static std::int32_t handler(timer_user_record* user, command* cmd) {
    auto* self = reinterpret_cast<probe*>(reinterpret_cast<char*>(user) - offsetof(probe, user));
    // msg_event_refused comes without a payload word.
    const bool has_word = command_int(cmd, 0) != msg_event_refused;
    received_log.push_back({self->id, command_int(cmd, 0), has_word ? command_int(cmd, 1) : 0,
                            has_word ? command_float(cmd, 1) : 0.0f, has_word ? command_ptr<void>(cmd, 1) : nullptr});
    if (command_int(cmd, 0) == msg_event_query && self->answer_queries) command_set_int(cmd, 3, 1);
    if (self->on_message) self->on_message(self, cmd);
    return 0;
  }
  // Queues {number, word} at `time`.
  timed_event* at(float time, std::int32_t number, std::int32_t word = 0) {
    const command message[2] = {command_word(number), command_word(word)};
    return event_control.schedule_message(&user, time, message, 2);
  }
  bool answer_queries = false;
};

// Word 1 of every command `number` that a probe got, in order.
inline std::vector<std::int32_t> words_of(int probe_id, std::int32_t number) {
  std::vector<std::int32_t> out;
  for (const received& r : received_log)
    if (r.probe == probe_id && r.number == number) out.push_back(r.word);
  return out;
}

// The memory system, the fake clock at 0 and the scheduler; at the end
// everything taken from the system heap has gone back.
class schedule_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration.set_defaults();
    memory_system_init();
    vesk_test::start_fake_clock();
    received_log.clear();
    schedule_start();
  }
  void TearDown() override {
    schedule_stop();
    memory_system_exit();
    global_stopwatch.tick = &monotonic_ticks;
    EXPECT_EQ(global_memory.get_allocated(), 0);
  }
  // One frame after `ms` milliseconds of the stopwatch.
  std::int32_t frame(std::uint32_t ms) {
    fake_now += ms;
    timed_control.step();
    event_control.step();
    return 0;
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

}  // namespace schedule_test
