// The connect tests run inside the memory system (the connect chain pool
// with its default blocks of seven slots) and check that every block went
// back.
#pragma once

#include <gtest/gtest.h>

#include "core/chain_pool.h"
#include "core/configuration.h"
#include "core/memory.h"

class connect_pool_test : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration.set_defaults();
    memory_system_init();
    ASSERT_EQ(connect_chain_pool.slots_per_block, 7u);
  }
  // The blocks on the connect chain pool's free list: back at its start
  // value when every chain went back.
  static std::int64_t free_chain_blocks() {
    std::int64_t n = 0;
    for (void* piece = connect_chain_pool.memory.handle.free_list; piece != nullptr;
         piece = memory_fix::next_free(piece))
      ++n;
    return n;
  }
  void TearDown() override {
    memory_system_exit();
    EXPECT_EQ(global_memory.get_allocated(), 0);
  }
};
