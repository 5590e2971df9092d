/*
 * Forwards clock and processor queries to the global stopwatch, time-stamp and CPUID helpers,
 * holding no state of its own.
 */
#include "platform/clocks.h"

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
