#include "platform/clocks.h"

#if __has_include("core/stopwatch.h") && __has_include("core/timestamp.h") && __has_include("core/processor.h")
#include "core/processor.h"
#include "core/stopwatch.h"
#include "core/timestamp.h"

void clocks_start() {
  global_stopwatch.start();
  global_timestamp.init();
}

void clocks_stop() { global_stopwatch.stop(); }

std::uint32_t input_time_stamp() { return global_stopwatch.elapsed(); }

std::uint32_t read_processor_feature_word() { return processor_feature_word(); }

#else
// Until the core's clocks are there: the host's tick count.
#include <cpuid.h>

#include "platform/host/thread.h"

namespace {
std::uint32_t start_tick = 0;
}

void clocks_start() { start_tick = host_tick_count(); }
void clocks_stop() {}
std::uint32_t input_time_stamp() { return host_tick_count() - start_tick; }

std::uint32_t read_processor_feature_word() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return edx;
  return 0;
}
#endif
