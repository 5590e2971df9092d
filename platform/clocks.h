// The clocks and the processor feature word as the platform uses them.
// Started and stopped on the window thread; the time stamp is read on the
// window thread (input events).
#pragma once

#include <cstdint>

// Start-up: the global stopwatch, then the time-stamp counter.
void clocks_start();
// Final clean-up: stops the global stopwatch.
void clocks_stop();
// Milliseconds of the global stopwatch: the time stamp of input events.
std::uint32_t input_time_stamp();
// CPUID leaf 1, EDX (0 without CPUID).
std::uint32_t read_processor_feature_word();
