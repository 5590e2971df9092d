// The final clean-up right after a swap of the input buffers, many times
// over: the game thread is then between the swap's send and its wait on the
// swap event while the window thread closes the input. Each round is a
// process of its own; in the sanitizer builds a touch of a freed event or an
// unsynchronised buffer is a sanitizer report in the round's output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "core/report.h"
#include "platform/mainthread.h"
#include "platform_test_support.h"

namespace {

std::uint32_t swapping_procedure(void*) {
  for (;;) {
    input__swap_buffers();
    input_event event;
    while (input__read_event(&event, ~0)) {
    }
  }
}

// The window thread serves the game thread's requests (only swaps come)
// and ends in the fatal stop right after one, a few spins later.
[[noreturn]] void fatal_right_after_a_swap(int spins) {
  system_environment_install_hooks();
  system_environment.init();
  mainthread.create_on(swapping_procedure, nullptr);
  for (int swaps = 0; swaps < 3;) swaps += host_serve_requests();
  while (host_serve_requests() == 0) {
  }
  for (int i = 0; i < spins; ++i) __asm__ __volatile__("" ::: "memory");
  fatalerror("fatal right after a swap");
}

TEST(FatalStress, TheFinalCleanUpRightAfterASwapEndsCleanlyEveryTime) {
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::seconds(3);
  int rounds = 0;
  for (; rounds < 400 && (rounds < 3 || clock::now() < until); ++rounds) {
    const int spins = (rounds * 7919) % 50000;
    EXPECT_EXIT(fatal_right_after_a_swap(spins), ::testing::ExitedWithCode(1),
                ::testing::AllOf(::testing::HasSubstr("fatalerror\nfatal right after a swap\n"),
                                 ::testing::Not(::testing::HasSubstr("Sanitizer"))))
        << "round " << rounds << ", " << spins << " spins";
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("%d rounds\n", rounds);
}

}  // namespace
