/*
 * Asks the processor for its feature word on each call and tests masks against it; a mask of 0
 * passes on any processor.
 */
#include "core/processor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

std::uint32_t processor_feature_word() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return edx;
#endif
  return 0;
}

std::int32_t processor_test_feature(std::uint32_t mask) {
  return (processor_feature_word() & mask) == mask ? 1 : 0;
}
