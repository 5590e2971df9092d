/*
 * Checks chain_pool, which stores chains of pointer-sized slots in fixed-size blocks. A chain is
 * known by its handle alone, the address of its last slot or empty_chain, and append, remove_last
 * and clear keep that handle up to date. Masking a slot's address gives its block, whose first
 * word links the blocks into a ring. The fixture builds a separate pool for each of its tests, and
 * the last test looks at the pools of the memory system itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/chain_pool.h"
#include "memory_test_support.h"

namespace {

class chain_pool_test : public memory_system_test {
 protected:
  void SetUp() override {
    memory_system_test::SetUp();
    block = configuration.connect_chain_block_size();
    // The pool takes its memory from global_memory in lots of 100 blocks. Blocks must lie on
    // multiples of their size, or the mask in block_of would give a wrong address.
    memory_spec spec = {&global_memory.child_point, block * 100, block * 100, block, block};
    pool.build(&spec);
  }
  void TearDown() override {
    // The pool goes first, since it was built on the child point of global_memory.
    pool.destroy();
    memory_system_test::TearDown();
  }
  std::vector<std::uintptr_t> walk(std::uintptr_t handle) {
    std::vector<std::uintptr_t> values;
    // next_slot needs the handle to know where the chain ends; it gives null after the last slot.
    for (std::uintptr_t* s = pool.first_slot(handle); s; s = pool.next_slot(handle, s)) values.push_back(*s);
    return values;
  }
  std::uintptr_t* block_of(std::uintptr_t* slot) {
    // Clears the offset bits: in a 64-byte block, a slot at offset 24 gives back offset 0.
    return reinterpret_cast<std::uintptr_t*>(reinterpret_cast<std::uintptr_t>(slot) & pool.block_mask);
  }
  std::int32_t block = 0;
  chain_pool pool;
};

TEST_F(chain_pool_test, layout_words_follow_the_block_size) {
  EXPECT_EQ(pool.block_size, std::uintptr_t(block));
  EXPECT_EQ(pool.offset_mask, std::uintptr_t(block - 1));
  EXPECT_EQ(pool.block_mask, ~std::uintptr_t(block - 1));
  // One word of each block is kept for the link: (64 - 8) / 8 = 7 slots.
  EXPECT_EQ(pool.slots_per_block, (std::uintptr_t(block) - chain_slot_size) / chain_slot_size);
  // One slot past empty_chain is address 0, a block boundary, just as one slot past a full block
  // is. Both cases therefore ask for a new block in the same way.
  EXPECT_EQ(empty_chain + chain_slot_size, 0u);
  // The connect chains keep 7 slots per block with pointer-sized slots.
  EXPECT_EQ(pool.slots_per_block, 7u);
}

TEST_F(chain_pool_test, a_full_block_continues_in_a_second_block) {
  std::uintptr_t handle = empty_chain;
  EXPECT_EQ(pool.first_slot(handle), nullptr);
  std::vector<std::uintptr_t*> slots;
  // The <= appends one slot more than a block holds, so the eighth of 8 slots opens the second
  // block.
  for (std::uintptr_t i = 0; i <= pool.slots_per_block; ++i) slots.push_back(pool.append(&handle));
  for (std::uintptr_t i = 0; i < pool.slots_per_block; ++i) EXPECT_EQ(block_of(slots[i]), block_of(slots[0]));
  std::uintptr_t* first_of_second = slots.back();
  EXPECT_NE(block_of(first_of_second), block_of(slots[0]));
  // Slot 0 sits one word into the block, behind the link.
  EXPECT_EQ(block_of(first_of_second) + 1, first_of_second);
  EXPECT_EQ(pool.next_slot(handle, slots[pool.slots_per_block - 1]), first_of_second);
  EXPECT_EQ(pool.first_slot(handle), slots[0]);
  EXPECT_EQ(pool.next_slot(handle, first_of_second), nullptr);
  // The ring: the first block links the second, the second the first with bit 0.
  EXPECT_EQ(*block_of(slots[0]), reinterpret_cast<std::uintptr_t>(block_of(first_of_second)));
  // Bit 0 marks the link of the last block; block addresses are aligned, so the bit is otherwise
  // free.
  EXPECT_EQ(*block_of(first_of_second), reinterpret_cast<std::uintptr_t>(block_of(slots[0])) | 1);

  // Removing the first slot of the second block gives that block back.
  pool.remove_last(&handle);
  EXPECT_EQ(handle, reinterpret_cast<std::uintptr_t>(slots[pool.slots_per_block - 1]));
  // A lone block is a ring of one: it links to itself and carries the end mark.
  EXPECT_EQ(*block_of(slots[0]), reinterpret_cast<std::uintptr_t>(block_of(slots[0])) | 1);
  // Asking the memory directly shows that the freed block is the next one handed out.
  EXPECT_EQ(pool.memory.create(), block_of(first_of_second));
  pool.clear(&handle);
}

TEST_F(chain_pool_test, clear_gives_every_block_back_and_the_last_is_reused_first) {
  std::uintptr_t handle = empty_chain;
  std::vector<std::uintptr_t*> blocks;
  for (std::uintptr_t i = 0; i < 3 * pool.slots_per_block; ++i) {
    std::uintptr_t* s = pool.append(&handle);
    // Slots come block after block, so a block is noted only when it differs from the previous
    // one.
    if (blocks.empty() || block_of(s) != blocks.back()) blocks.push_back(block_of(s));
  }
  ASSERT_EQ(blocks.size(), 3u);
  pool.clear(&handle);
  EXPECT_EQ(handle, empty_chain);
  pool.clear(&handle);  // nothing happens on an empty chain
  // The new chain needs a single block and takes the one that was the chain's last.
  EXPECT_EQ(block_of(pool.append(&handle)), blocks[2]);
  // The other two follow in the order they were given back.
  EXPECT_EQ(pool.memory.create(), blocks[1]);
  EXPECT_EQ(pool.memory.create(), blocks[0]);
  pool.clear(&handle);
}

// Several chains changed at random, each walked against a std::vector.
TEST_F(chain_pool_test, randomised_against_vectors) {
  constexpr int chains = 5;
  std::uintptr_t handles[chains];
  std::vector<std::uintptr_t> models[chains];
  for (auto& h : handles) h = empty_chain;
  std::mt19937 random(1234);
  std::uintptr_t next_value = 1;
  for (int step = 0; step < 30000; ++step) {
    int c = random() % chains;
    // 0 to 5 append, 6 to 8 remove, and 9 clears only one time in eight, so chains grow over
    // several blocks before they are emptied.
    unsigned op = random() % 10;
    if (op < 6) {
      std::uintptr_t* slot = pool.append(&handles[c]);
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(slot), handles[c]);
      *slot = next_value;
      // Each value is used once, so a lost or swapped slot shows up in the walk.
      models[c].push_back(next_value++);
    } else if (op < 9) {
      if (models[c].empty()) {
        ASSERT_EQ(handles[c], empty_chain);
        // remove_last is not called on an empty chain; the handle is only checked.
        continue;
      }
      pool.remove_last(&handles[c]);
      models[c].pop_back();
    } else if (random() % 8 == 0) {
      pool.clear(&handles[c]);
      models[c].clear();
    }
    if (models[c].empty()) {
      ASSERT_EQ(handles[c], empty_chain);
    }
    if (step % 101 == 0) {
      // All chains are walked, not just the changed one, to catch a change that damaged a
      // neighbour.
      for (int k = 0; k < chains; ++k) ASSERT_EQ(walk(handles[k]), models[k]);
    }
  }
  for (int k = 0; k < chains; ++k) {
    ASSERT_EQ(walk(handles[k]), models[k]);
    pool.clear(&handles[k]);
  }
}

TEST_F(memory_system_test, system_pools_are_built_from_the_configuration) {
  EXPECT_EQ(connect_chain_pool.block_size, std::uintptr_t(configuration.connect_chain_block_size()));
  EXPECT_EQ(movable_handle_pool.block_size, 512u);
  // With 8-byte slots this is (512 - 8) / 8 = 63.
  EXPECT_EQ(movable_handle_pool.slots_per_block, (512 - chain_slot_size) / chain_slot_size);
  // The connect chain pool hangs on the chain child point, the rest on the child point.
  EXPECT_TRUE(global_memory.chain_child_point.is_connected());
}

}  // namespace
