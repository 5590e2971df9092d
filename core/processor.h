// The processor's CPUID feature word (leaf 1, EDX). The time-stamp counter
// reads its bit here, as the core cannot call the platform's system
// environment; the system environment takes its feature word from here too.
#pragma once

#include <cstdint>

// The bit of the time-stamp counter in the feature word.
constexpr std::uint32_t cpu_feature_timestamp_counter = 0x10;

// The feature word, or 0 on a processor without CPUID leaf 1.
std::uint32_t processor_feature_word();
// 1 when every bit of mask is set in the feature word, else 0.
std::int32_t processor_test_feature(std::uint32_t mask);
