/*
 * Supplies the tick source and the global clock, whose readings are plain tick counts until it is
 * started.
 */
#include "core/stopwatch.h"

#include <time.h>

stopwatch global_stopwatch{0, 0, monotonic_ticks};

std::uint32_t monotonic_ticks() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t ms =
      static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}
