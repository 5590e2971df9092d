// Queuing and running timed events in a steady state: every event that runs
// queues one new event at a random delay, so the queue keeps its size.
//   event_queue_and_run/N: N timer users with one event each (the queue of
//     users decides the cost).
//   event_one_user/N: one timer user with N events (its own sorted list
//     decides the cost).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/configuration.h"
#include "core/memory.h"
#include "core/stopwatch.h"
#include "schedule/event_control.h"
#include "schedule/game_mode.h"
#include "schedule/timed_control.h"

namespace {

std::uint32_t bench_now = 0;
std::uint32_t bench_tick() { return bench_now; }

std::uint32_t random_state = 12345;
// A delay of 1 to 2000 ms in 131072 steps.
float next_delay() {
  random_state = random_state * 1664525u + 1013904223u;
  return 1.0f + static_cast<float>(random_state >> 15) * (1999.0f / 131072.0f);
}

std::int64_t events_run = 0;

std::int32_t requeue(timer_user_record* user, command* cmd) {
  if (command_int(cmd, 0) != 1000) return 0;
  ++events_run;
  const command message[1] = {command_word(std::int32_t{1000})};
  event_control.schedule_message(user, event_control.event_time + next_delay(), message, 1);
  return 0;
}

void start() {
  configuration.set_defaults();
  memory_system_init();
  global_stopwatch.tick = &bench_tick;
  global_stopwatch.start();
  schedule_start();
}

void finish(std::vector<timer_user_record>& users) {
  for (auto& u : users) u.destroy();
  schedule_stop();
  memory_system_exit();
  global_stopwatch.tick = &monotonic_ticks;
}

// Runs the earliest due events (one step up to the earliest event's time).
void run_next() {
  timed_control.game_time = event_control.first_queued()->time;
  event_control.step();
}

void event_queue_and_run(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  start();
  std::vector<timer_user_record> users(n);
  const command message[1] = {command_word(std::int32_t{1000})};
  for (auto& u : users) {
    u.construct(&requeue);
    event_control.schedule_message(&u, next_delay(), message, 1);
  }
  events_run = 0;
  for (auto _ : state) run_next();
  state.SetItemsProcessed(events_run);
  state.counters["ns_per_event"] =
      benchmark::Counter(static_cast<double>(events_run), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  finish(users);
}

void event_one_user(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  start();
  std::vector<timer_user_record> users(1);
  users[0].construct(&requeue);
  // Queued latest first, so that each goes in front: the set-up stays linear.
  const command message[1] = {command_word(std::int32_t{1000})};
  for (std::size_t i = n; i > 0; --i)
    event_control.schedule_message(&users[0], 1.0f + 2000.0f * static_cast<float>(i) / static_cast<float>(n),
                                   message, 1);
  events_run = 0;
  for (auto _ : state) run_next();
  state.SetItemsProcessed(events_run);
  state.counters["ns_per_event"] =
      benchmark::Counter(static_cast<double>(events_run), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  finish(users);
}

}  // namespace

BENCHMARK(event_queue_and_run)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(event_one_user)->Arg(10)->Arg(1000)->Arg(100000);
