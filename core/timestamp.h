// Fine timings for the statistics. A reading is a count in units of 1024
// ticks of a counter of known rate; callers take the signed 32-bit difference
// of two readings and convert it with to_milliseconds.
//
// The counter is the monotonic clock in nanoseconds: its rate is known, so
// readings are right on any processor and start-up needs no measurement.
// The class stays off (every reading and conversion 0) on a processor that
// reports no time-stamp counter.
#pragma once

#include <cstdint>

// Nanoseconds of the monotonic clock.
std::uint64_t monotonic_nanoseconds();

struct timestamp_class {
  // Counter ticks in one second; 0 switches the class off.
  std::int64_t counts_per_second;
  // The counter read by read().
  std::uint64_t (*counter)();

  // Switches on with the monotonic clock when the processor reports a
  // time-stamp counter; otherwise warns and stays off.
  void init();
  // The same with the processor's answer given.
  void init_with(std::int32_t counter_present);
  // 0 when off; otherwise the counter shifted right by 10, low 32 bits.
  std::uint32_t read() const;
  // 0 when off; otherwise count * 1000 / (counts per second >> 10),
  // truncated towards zero.
  std::int32_t to_milliseconds(std::int32_t count) const;
};

extern timestamp_class global_timestamp;
