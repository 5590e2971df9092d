// Shared helpers of the memory tests: a fixture that runs the memory system,
// a parent point that records what its children ask for, and a regex escape
// for matching exact report texts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/configuration.h"
#include "core/memory.h"
#include "core/messages.h"
#include "report_capture.h"

// The exact report of a memory manager (labels, message, no name piece and no
// trail) and its code line. A message with arguments has no blank behind it.
inline std::string memory_text(const std::string& message, bool formatted = false) {
  return "system:: connect:: " + message + (formatted ? "" : " ");
}
inline std::string memory_code(const std::string& code) { return "system:: connect:: Error code: " + code; }

#define EXPECT_MEMORY_DEATH(code, message, ...) \
  EXPECT_REPORT(memory_text(message).c_str(), memory_code(code).c_str(), __VA_ARGS__)
#define EXPECT_MEMORY_DEATH_FORMATTED(code, message, ...) \
  EXPECT_REPORT(memory_text(message, true).c_str(), memory_code(code).c_str(), __VA_ARGS__)

// Starts the memory system with the default configuration and checks at the
// end that everything taken from the system heap has gone back.
class memory_system_test : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration.set_defaults();
    memory_system_init();
  }
  void TearDown() override {
    memory_system_exit();
    EXPECT_EQ(global_memory.get_allocated(), 0);
    EXPECT_EQ(global_memory.pieces, nullptr);
  }
};

// A parent between a manager and the global memory: records every request
// and can grant a fixed size instead of the one asked.
struct recording_parent {
  struct request {
    std::int32_t asked;
    void* block;
  };
  connect_point child_point;
  std::vector<request> requests;
  std::vector<void*> freed;
  std::int32_t grant = 0;  // 0: what was asked
  bool refuse = false;

  void init() { child_point.init(&recording_parent::handler); }
  static std::int32_t handler(connect_point* point, command* cmd) {
    auto* self = unit_of<recording_parent>(point, offsetof(recording_parent, child_point));
    switch (command_int(cmd, 0)) {
      case msg_memory_allocate: {
        std::int32_t asked = command_int(cmd, 1);
        if (self->refuse) {
          self->requests.push_back({asked, nullptr});
          return 0;
        }
        std::int32_t size = self->grant ? self->grant : asked;
        void* block = global_memory.allocate(size);
        command_set_int(cmd, 1, size);
        command_set_ptr(cmd, 2, block);
        self->requests.push_back({asked, block});
        return 0;
      }
      case msg_memory_free:
        self->freed.push_back(command_ptr<void>(cmd, 1));
        global_memory.release_piece(command_ptr<void>(cmd, 1));
        return 0;
      default:
        return 0;
    }
  }
};

// Live pieces of a model: no two overlap.
struct live_range {
  std::uintptr_t start;
  std::uintptr_t size;
};
inline bool ranges_overlap(std::vector<live_range> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const live_range& a, const live_range& b) { return a.start < b.start; });
  for (std::size_t i = 1; i < ranges.size(); ++i)
    if (ranges[i - 1].start + ranges[i - 1].size > ranges[i].start) return true;
  return false;
}
