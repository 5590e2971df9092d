/*
 * Turns nanosecond clock counts into coarse readings, and their differences into milliseconds; the
 * global instance stays off until init gives it a rate.
 */
#include "core/timestamp.h"

#include <time.h>

#include "core/processor.h"
#include "core/report.h"

timestamp_class global_timestamp{0, monotonic_nanoseconds};

std::uint64_t monotonic_nanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

void timestamp_class::init() { init_with(processor_test_feature(cpu_feature_timestamp_counter)); }

void timestamp_class::init_with(std::int32_t counter_present) {
  // Cleared first, so a repeated call without a counter switches the class off again.
  counts_per_second = 0;
  if (!counter_present) {
    warning("timestamp_class::init: tsc not available");
    return;
  }
  counter = monotonic_nanoseconds;
  counts_per_second = 1000000000;
}

std::uint32_t timestamp_class::read() const {
  if (counts_per_second == 0) return 0;
  return static_cast<std::uint32_t>(counter() >> 10);
}

std::int32_t timestamp_class::to_milliseconds(std::int32_t count) const {
  if (counts_per_second == 0) return 0;
  // 1000000000 >> 10 is 976562, so a count of 976562 gives 1000 ms. The product is formed in
  // double because count * 1000 can overflow 32 bits.
  const double units_per_second = static_cast<double>(counts_per_second >> 10);
  return static_cast<std::int32_t>(static_cast<double>(count) * 1000.0 / units_per_second);
}
