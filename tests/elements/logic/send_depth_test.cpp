// Sends nested through a long chain of set elements, each commanding the
// next, on a thread with the game thread's stack: a chain as long as the
// send depth limit allows reaches its end with room to spare on that stack
// in every build (the sanitizers' frames and thread-local blocks included),
// and one longer ends in the depth report instead of overflowing.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../../core/report_capture.h"
#include "core/messages.h"
#include "elements/logic/set_element.h"
#include "logic_test_support.h"
#include "platform/host/thread.h"
#include "platform/mainthread.h"

using namespace logic_test;

namespace {

// What the game loop's own frames below the chain and a report at its end
// may take of the game thread's stack.
constexpr std::uintptr_t stack_to_spare = 256 * 1024;

// s0 -> s1 -> ... -> s<count-1>: every set sends "on" on "on"; the last
// one's target is set by the test.
std::string chain_level(int count) {
  std::vector<std::string> chunks;
  for (int i = 0; i < count; ++i) {
    const std::string next = i + 1 < count ? "s" + std::to_string(i + 1) : "";
    chunks.push_back(active_section(i + 1, "s" + std::to_string(i), set_row,
                                    {{"cel", next}, {"uzenet", "on"}, {"mikor_kuldje", "0"}, {"tovabbkapcsolas", ""}}));
  }
  return text_level(chunks);
}

std::uintptr_t stack_low_end = 0;  // of the delivering thread
std::uintptr_t stack_left_at_end = 0;
int reached_end = 0;

std::int32_t chain_end(connect_point*, command* cmd) {
  if (command_int(cmd, 0) != msg_command_line) return 0;
  char here = 0;
  stack_left_at_end = reinterpret_cast<std::uintptr_t>(&here) - stack_low_end;
  ++reached_end;
  return 0;
}

std::uint32_t deliver_on_to_the_first(void*) {
  pthread_attr_t attributes;
  void* low = nullptr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
  }
  stack_low_end = reinterpret_cast<std::uintptr_t>(low);
  deliver("depth.vesk/s0", "on");
  return 0;
}

// The delivery on a thread of the game thread's stack size.
void deliver_on_game_thread_stack() {
  host_thread* thread = host_thread_create_suspended(deliver_on_to_the_first, nullptr, game_thread_stack_size, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(host_thread_resume(thread), 1);
  ASSERT_EQ(host_thread_wait(thread, host_infinite), host_wait_signalled);
  host_thread_close(thread);
}

class SendDepth : public LogicFixture {
 protected:
  void load_chain(int count) {
    write_temp_file("depth.vesk", chain_level(count));
    level = new holder("depth.vesk/s0");
    end.init(&chain_end);
    set_element* last = unit<set_element>("depth.vesk/s" + std::to_string(count - 1));
    ASSERT_NE(last, nullptr);
    last->target_point.connect(&end);
  }
  void TearDown() override {
    delete level;
    end.disconnect_all();
    LogicFixture::TearDown();
  }
  holder* level = nullptr;
  connect_point end;
};

// The test's own delivery is not a nested send: s0's send to s1 is the
// first, the last set's send to the end the count-th.
TEST_F(SendDepth, AChainAsLongAsTheLimitReachesItsEndWithStackToSpare) {
  load_chain(element_send_depth_limit);
  deliver_on_game_thread_stack();
  EXPECT_EQ(reached_end, 1);
  EXPECT_EQ(element_send_depth, 0);
  EXPECT_GE(stack_left_at_end, stack_to_spare);
}

TEST_F(SendDepth, AChainPastTheLimitEndsInTheDepthReport) {
  load_chain(element_send_depth_limit + 1);
  EXPECT_EXIT_1("\ngame element:: element_send_line: Tul mely az elemek egymasnak kuldott parancsainak "
                "lancolata \\(200\\) ! on \ngame element:: Error code: E4208\n",
                {
                  fatal_final_clean_hook = [](const char*, const char* text) {
                    std::fprintf(stderr, "\n%s\n%s\n", text, report_code_line);
                  };
                  deliver_on_game_thread_stack();
                });
}

}  // namespace
