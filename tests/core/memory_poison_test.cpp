// Under AddressSanitizer every manager poisons what it holds but has not
// handed out: a read of a freed piece is reported as from malloc, a piece
// handed out again is clean, and blocks go back to the parent clean. Other
// builds skip these tests (the poisoning compiles to nothing there).
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "core/memory_fix.h"
#include "core/memory_free.h"
#include "core/memory_movable.h"
#include "core/memory_poison.h"
#include "core/memory_simple.h"
#include "memory_test_support.h"

namespace {

constexpr const char* reported = "AddressSanitizer: use-after-poison";

bool all_poisoned(const void* start, std::size_t size) {
  const auto* p = static_cast<const char*>(start);
  for (std::size_t i = 0; i < size; ++i)
    if (!memory_is_poisoned(p + i)) return false;
  return true;
}
bool none_poisoned(const void* start, std::size_t size) {
  const auto* p = static_cast<const char*>(start);
  for (std::size_t i = 0; i < size; ++i)
    if (memory_is_poisoned(p + i)) return false;
  return true;
}
char read_byte(const void* p) { return *static_cast<const volatile char*>(p); }

// A parent that hands out blocks of the global memory and, when a block
// comes back, notes whether any byte of it was still poisoned.
struct checking_parent {
  connect_point child_point;
  std::map<void*, std::int32_t> held;  // block -> size
  int given_back = 0;
  int given_back_poisoned = 0;

  void init() {
    child_point.init(&checking_parent::handler);
    current = this;
  }
  bool held_blocks_clean() const {
    for (const auto& [block, size] : held)
      if (!none_poisoned(block, std::size_t(size))) return false;
    return true;
  }
  void free_held() {
    for (const auto& [block, size] : held) global_memory.release_piece(block);
    held.clear();
  }
  static inline checking_parent* current = nullptr;  // the map makes offsetof unsafe here
  static std::int32_t handler(connect_point*, command* cmd) {
    checking_parent* self = current;
    if (command_int(cmd, 0) == msg_memory_allocate) {
      void* block = global_memory.allocate(command_int(cmd, 1));
      self->held[block] = command_int(cmd, 1);
      command_set_ptr(cmd, 2, block);
    } else if (command_int(cmd, 0) == msg_memory_free) {
      void* block = command_ptr<void>(cmd, 1);
      ++self->given_back;
      if (!none_poisoned(block, std::size_t(self->held.at(block)))) ++self->given_back_poisoned;
      self->held.erase(block);
      global_memory.release_piece(block);
    }
    return 0;
  }
};

class memory_poison_test : public memory_system_test {
 protected:
  void SetUp() override {
    memory_system_test::SetUp();
    parent.init();
    if (!memory_poisoning) GTEST_SKIP() << "no AddressSanitizer in this build";
  }
  void TearDown() override {
    parent.free_held();
    memory_system_test::TearDown();
  }
  checking_parent parent;
};

TEST_F(memory_poison_test, fixed_size_pieces_are_poisoned_while_free) {
  memory_fix fix;
  memory_spec spec = {&parent.child_point, 64 * 8, 64 * 8, 64, 8};
  fix.build(&spec);
  void* a = fix.create();
  void* b = fix.create();
  EXPECT_TRUE(none_poisoned(a, 64));
  EXPECT_TRUE(all_poisoned(fix.handle.free_list, 64));  // never handed out yet
  fix.release(a);
  EXPECT_TRUE(all_poisoned(a, 64));
  EXPECT_TRUE(none_poisoned(b, 64));
  EXPECT_DEATH(read_byte(a), reported);
  EXPECT_DEATH(read_byte(static_cast<char*>(a) + 63), reported);
  EXPECT_DEATH(fix.release(a), reported);  // released twice
  ASSERT_EQ(fix.create(), a);
  std::memset(a, 0x5a, 64);
  fix.destroy();
  EXPECT_TRUE(parent.held_blocks_clean());  // the blocks stay with the parent, clean
}

TEST_F(memory_poison_test, stack_space_behind_the_position_is_poisoned) {
  memory_simple memory;
  memory_spec spec = {&parent.child_point, 256, 256, 0, 0};
  memory.build(&spec);
  char* kept = static_cast<char*>(memory.create(24));
  char* mark = nullptr;
  memory.get_mark(&mark);
  char* rewound = static_cast<char*>(memory.create(40));
  EXPECT_TRUE(none_poisoned(kept, 64));
  EXPECT_TRUE(all_poisoned(memory.position, std::size_t(memory.current->data_end - memory.position)));
  memory.create(200);  // a second piece
  memory.free_to_mark(mark);
  EXPECT_EQ(parent.given_back, 1);
  EXPECT_TRUE(none_poisoned(kept, 24));
  EXPECT_TRUE(all_poisoned(rewound, 40));
  EXPECT_DEATH(read_byte(rewound), reported);
  EXPECT_EQ(memory.create(40), rewound);
  std::memset(rewound, 0x5a, 40);
  memory.destroy();
  EXPECT_EQ(parent.given_back_poisoned, 0);
}

TEST_F(memory_poison_test, free_list_pieces_are_poisoned_with_what_they_merged) {
  memory_free memory;
  memory_spec spec = {&parent.child_point, 4096, 4096, 16, 8};
  memory.build(&spec);
  char* a = static_cast<char*>(memory.create(100));
  char* b = static_cast<char*>(memory.create(100));
  char* c = static_cast<char*>(memory.create(100));
  memory.release(b);
  EXPECT_TRUE(all_poisoned(b, 100));
  EXPECT_TRUE(none_poisoned(memory_piece::of(b), memory_piece_header_size));  // the list walks read it
  EXPECT_TRUE(none_poisoned(a, 100));
  EXPECT_TRUE(none_poisoned(c, 100));
  // Pieces are cut from the top: c joins the free space below it and b above
  // it, whose header is now inside the free data.
  memory.release(c);
  memory_piece* joined = memory_piece::of(memory.store.free_list);
  ASSERT_EQ(memory_piece_handle::next_free(memory.store.free_list), nullptr);
  EXPECT_GE(joined->size, 200 + 2 * memory_piece_header_size);
  EXPECT_TRUE(all_poisoned(joined->data(), joined->size));
  EXPECT_DEATH(read_byte(b), reported);
  EXPECT_DEATH(read_byte(memory_piece::of(b)), reported);
  char* again = static_cast<char*>(memory.create(250));
  std::memset(again, 0x5a, 250);
  EXPECT_TRUE(none_poisoned(a, 100));
  memory.destroy();
  EXPECT_EQ(parent.given_back, 1);
  EXPECT_EQ(parent.given_back_poisoned, 0);
}

TEST_F(memory_poison_test, movable_pieces_that_slide_leave_poison_where_they_were) {
  memory_movable memory;
  memory_spec spec = {&parent.child_point, 2048, 2048, 16, 8};
  memory.build(&spec);
  char* a = static_cast<char*>(memory.create(200));
  char* b = static_cast<char*>(memory.create(200));
  memory_handle hb = memory_movable::piece_handle(b);
  std::memset(b, 0x5b, 200);
  char* c = static_cast<char*>(memory.create(200));
  memory.release(a);
  memory.release(c);
  EXPECT_TRUE(all_poisoned(a, 200));
  EXPECT_DEATH(read_byte(a), reported);
  // Joining the free space on both sides of b slides b down to the block's start.
  memory_piece* gap = memory.compact(std::uintptr_t(memory.get_free_size()));
  ASSERT_NE(gap, nullptr);
  char* moved = static_cast<char*>(memory_movable::handle_data(hb));
  ASSERT_NE(moved, b);
  EXPECT_TRUE(none_poisoned(moved, 200));
  EXPECT_EQ(moved[0], 0x5b);
  EXPECT_EQ(moved[199], 0x5b);
  EXPECT_TRUE(all_poisoned(gap->data(), gap->size));
  EXPECT_TRUE(all_poisoned(b, 200));
  EXPECT_DEATH(read_byte(b), reported);  // the address from before the move
  char* big = static_cast<char*>(memory.create(1500));
  std::memset(big, 0x5a, 1500);
  memory.release_all();
  EXPECT_EQ(parent.given_back_poisoned, 0);
}

}  // namespace
