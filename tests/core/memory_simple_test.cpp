/*
 * Exercises memory_simple, a stack allocator that cuts aligned ranges from pieces taken from its
 * parent and frees them by rewinding to a mark. The fixture puts a recording_parent between it and
 * the global memory, so a test can compare the sizes asked for and the order of returned blocks
 * with the chain of pieces that starts at current. Single rules come first (rounding, exact fits,
 * marks, destroy), then a random run against a model, the global scratch arena and the error
 * reports.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory_simple.h"
#include "memory_test_support.h"

namespace {

constexpr std::uintptr_t header = memory_simple_piece_header_size;
constexpr std::uintptr_t align = memory_simple_alignment;

class memory_simple_test : public memory_system_test {
 protected:
  void SetUp() override {
    memory_system_test::SetUp();
    parent.init();
  }
  // destroy hands the pieces through parent to the global memory, so it has to run before the base
  // TearDown, which expects get_allocated() to be 0.
  void TearDown() override {
    if (built) memory.destroy();
    memory_system_test::TearDown();
  }
  // Both sizes count data bytes only; the manager adds its piece header to what it asks of the
  // parent. first sizes the opening piece, second the later ones.
  void build(std::int32_t first, std::int32_t second) {
    memory_spec spec = {&parent.child_point, first, second, 0, 0};
    memory.build(&spec);
    built = true;
  }
  std::size_t piece_count() {
    std::size_t n = 0;
    for (memory_simple_piece* p = memory.current; p; p = p->previous) ++n;
    return n;
  }
  recording_parent parent;
  memory_simple memory;
  // A test that destroys memory itself must clear this, or TearDown destroys it a second time.
  bool built = false;
};

TEST_F(memory_simple_test, build_takes_one_piece_and_the_base_is_its_data) {
  build(1000, 500);
  ASSERT_EQ(parent.requests.size(), 1u);
  EXPECT_EQ(parent.requests[0].asked, 1000 + std::int32_t(header));
  EXPECT_EQ(memory.base, memory.current->data_start);
  EXPECT_EQ(memory.position, memory.base);
  EXPECT_EQ(memory.current->data_end, static_cast<char*>(parent.requests[0].block) + 1000 + header);
}

TEST_F(memory_simple_test, allocations_are_rounded_to_the_alignment) {
  build(1000, 500);
  char* a = static_cast<char*>(memory.create(3));
  char* b = static_cast<char*>(memory.create(3));
  char* c = static_cast<char*>(memory.create(16));
  char* d = static_cast<char*>(memory.create(1));
  // A 3-byte request takes one whole alignment step, while 16 is already a multiple, so d follows
  // c without padding.
  EXPECT_EQ(b - a, std::ptrdiff_t(align));
  EXPECT_EQ(c - b, std::ptrdiff_t(align));
  EXPECT_EQ(d - c, 16);
  for (char* p : {a, b, c, d}) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u);
}

// The current piece serves a request only if it ends before data_end, not at it: 936 + 64 = 1000
// opens a new piece.
TEST_F(memory_simple_test, a_request_ending_exactly_at_the_end_takes_a_new_piece) {
  build(1000, 2000);
  memory.create(1000 - 64);
  char* p = static_cast<char*>(memory.create(64));  // would end exactly at the data end
  EXPECT_EQ(parent.requests.size(), 2u);
  EXPECT_EQ(p, memory.current->data_start);
  EXPECT_EQ(parent.requests[1].asked, 2000 + std::int32_t(header));
  memory.create(8);  // the rest of the old piece stays unused
  EXPECT_EQ(memory.position, memory.current->data_start + 72);
}

TEST_F(memory_simple_test, a_request_larger_than_the_second_allocation) {
  build(10000, 500);
  char* p = static_cast<char*>(memory.create(5000));  // fits into the current piece
  EXPECT_EQ(p, memory.base);
  // The second 5000 would end exactly at 10000, so it needs a new piece, and one of 500 bytes
  // cannot hold it. The size limit applies only at that point.
  EXPECT_MEMORY_DEATH("E3397", "memory_simple::create: A masodik darabnal nagyobbat akart foglalni !",
                      memory.create(5000));
}

TEST_F(memory_simple_test, rewinding_gives_the_pieces_above_the_mark_back_newest_first) {
  build(1000, 1000);
  memory.create(100);
  char* mark;
  memory.get_mark(&mark);
  // This 800 still fits behind the 100 in the first 1000 bytes; the next two open a piece each,
  // which leaves the mark two pieces down.
  memory.create(800);
  memory.create(800);  // second piece
  memory.create(800);  // third piece
  ASSERT_EQ(piece_count(), 3u);
  std::vector<void*> expected = {parent.requests[2].block, parent.requests[1].block};
  memory.free_to_mark(mark);
  EXPECT_EQ(parent.freed, expected);
  EXPECT_EQ(piece_count(), 1u);
  EXPECT_EQ(memory.create(8), mark);
  // Rewinding to the current position changes nothing.
  char* here;
  memory.get_mark(&here);
  memory.reset_to_mark(here);
  EXPECT_EQ(memory.position, here);
  EXPECT_EQ(parent.freed.size(), 2u);
  // The base rewinds completely except for the first piece.
  memory.create(900);
  memory.free_to_mark(memory.base);
  EXPECT_EQ(piece_count(), 1u);
  EXPECT_EQ(memory.position, memory.base);
}

// A request of the whole second allocation fills its new piece to the end; a
// mark taken there belongs to that piece, and rewinding to it keeps the piece.
TEST_F(memory_simple_test, a_mark_at_the_end_of_a_full_piece_keeps_that_piece) {
  build(100, 1000);
  // Too large for the 100-byte first piece. A fresh piece accepts an exact fit, unlike the current
  // one, so position ends up equal to data_end.
  char* full = static_cast<char*>(memory.create(1000));
  ASSERT_EQ(full + 1000, memory.current->data_end);
  std::memset(full, 0x6b, 1000);
  char* mark;
  memory.get_mark(&mark);
  memory.create(8);  // a third piece
  ASSERT_EQ(piece_count(), 3u);
  // The mark is the address just past the full piece's data. It has to count as inside that piece,
  // or the piece would be freed along with the third.
  memory.free_to_mark(mark);
  EXPECT_EQ(piece_count(), 2u);
  EXPECT_EQ(parent.freed, std::vector<void*>{parent.requests[2].block});
  EXPECT_EQ(memory.position, mark);
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(static_cast<unsigned char>(full[k]), 0x6b);
  // The full piece has no room left: the next request opens a new piece.
  char* next = static_cast<char*>(memory.create(8));
  EXPECT_EQ(next, memory.current->data_start);
  EXPECT_EQ(piece_count(), 3u);
}

TEST_F(memory_simple_test, destroy_gives_every_piece_back_and_child_point_works) {
  build(1000, 1000);
  command allocate[3] = {command_word(msg_memory_allocate), command_word(std::int32_t(900)), 0};
  memory.child_point.call(allocate);
  command_ptr<char>(allocate, 2)[0] = 1;
  memory.create(900);
  EXPECT_EQ(piece_count(), 2u);
  // The free message carries a mark here, not a single allocation, so sending base drops
  // everything allocated so far.
  command rewind[2] = {command_word(msg_memory_free), command_word(memory.base)};
  memory.child_point.call(rewind);
  EXPECT_EQ(piece_count(), 1u);
  memory.create(900);
  memory.create(900);
  memory.destroy();
  built = false;
  // One piece came back with the rewind, and two with destroy: the first piece and the one opened
  // by the last 900.
  EXPECT_EQ(parent.freed.size(), 3u);
  EXPECT_FALSE(memory.parent_point.is_connected());
}

// Random allocations, marks and rewinds against a stack model.
TEST_F(memory_simple_test, randomised_against_a_model) {
  build(3000, 2000);
  // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  struct live {
    char* data;
    std::int32_t size;
    unsigned char mark;
  };
  std::vector<live> stack;
  std::vector<std::pair<char*, std::size_t>> marks;  // mark and stack depth
  for (int step = 0; step < 20000; ++step) {
    unsigned op = random() % 20;
    // Of 20 outcomes 15 allocate, 2 mark and 3 rewind, so pieces pile up between rewinds. Sizes
    // stay within 1 to 2000, the second allocation, and never meet the size limit.
    if (op < 15) {
      // Now and then the whole second allocation, which fills a new piece.
      std::int32_t size = random() % 40 == 0 ? 2000 : 1 + std::int32_t(random() % (random() % 10 == 0 ? 1900 : 100));
      char* p = static_cast<char*>(memory.create(size));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u);
      ASSERT_TRUE(p >= memory.current->data_start && p + size <= memory.current->data_end);
      unsigned char m = static_cast<unsigned char>(random());
      std::memset(p, m, std::size_t(size));
      stack.push_back({p, size, m});
    } else if (op < 17) {
      char* mark;
      memory.get_mark(&mark);
      marks.push_back({mark, stack.size()});
    } else if (!marks.empty()) {
      std::size_t i = random() % marks.size();
      auto [mark, depth] = marks[i];
      // Later marks may lie above the restored position, so they go together with the chosen one.
      // mark and depth are copies and survive the resize.
      marks.resize(i);
      // Entries from depth up are checked before the rewind, because afterwards their pieces may
      // be gone.
      for (std::size_t j = depth; j < stack.size(); ++j)
        for (std::int32_t k = 0; k < stack[j].size; ++k) ASSERT_EQ(static_cast<unsigned char>(stack[j].data[k]), stack[j].mark);
      stack.resize(depth);
      memory.free_to_mark(mark);
      ASSERT_EQ(memory.position, mark);
    }
    if (step % 1009 == 0) {
      std::vector<live_range> ranges;
      for (auto& l : stack) ranges.push_back({reinterpret_cast<std::uintptr_t>(l.data), std::uintptr_t(l.size)});
      ASSERT_FALSE(ranges_overlap(ranges));
      for (auto& l : stack)
        for (std::int32_t k = 0; k < l.size; ++k) ASSERT_EQ(static_cast<unsigned char>(l.data[k]), l.mark);
      // Pieces held: those the parent gave minus those it got back.
      ASSERT_EQ(piece_count(), parent.requests.size() - parent.freed.size());
    }
  }
}

TEST_F(memory_simple_test, scratch_arena_tells_its_users_and_rewinds) {
  struct user {
    connect_point point;
    int told = 0;
    static std::int32_t handler(connect_point* point, command* cmd) {
      auto* self = unit_of<user>(point, offsetof(user, point));
      if (command_int(cmd, 0) == msg_scratch_released) ++self->told;
      return 0;
    }
  } users[2];
  for (auto& u : users) u.point.init(&user::handler);
  const std::int64_t before = global_memory.get_allocated();
  global_scratch_arena.build();
  // Two layers of bookkeeping come on top of the configured size: the arena's piece header and the
  // global memory's overhead per piece.
  EXPECT_EQ(global_memory.get_allocated(),
            before + configuration.scratch_arena_first() + std::int64_t(header + global_piece_overhead));
  for (auto& u : users) global_scratch_arena.add_user(&u.point);
  // Leaves 8 bytes in the first piece, so the 100 needs a second one and release has more than one
  // piece to return.
  global_scratch_arena.memory.create(configuration.scratch_arena_first() - 8);
  global_scratch_arena.memory.create(100);
  memory_simple::empty_destroy();
  global_scratch_arena.release();
  for (auto& u : users) {
    EXPECT_EQ(u.told, 1);
    EXPECT_FALSE(u.point.is_connected());
  }
  EXPECT_EQ(global_memory.get_allocated(), before);
}

using memory_simple_death = memory_simple_test;

TEST_F(memory_simple_death, build_and_command_errors) {
  // A refusing parent still returns 0 and leaves the command words as they were, so the manager
  // can notice the refusal only from the missing block.
  parent.refuse = true;
  EXPECT_MEMORY_DEATH("E3389", "memory_simple::build: Nem tudott eleg memoriat kerni a parent memoria kezelotol !",
                      build(100, 100));
  parent.refuse = false;
  EXPECT_MEMORY_DEATH("E3390", "memory_simple::build: Negativ vagy nulla a masodik foglalas merete !", build(100, 0));
  build(100, 100);
  parent.refuse = true;
  // The 8 bytes fit without the parent; 8 + 96 = 104 exceeds 100, so only the second create meets
  // the refusal.
  EXPECT_MEMORY_DEATH("E3398", "memory_simple::create: Nem tudott eleg memoriat kerni a parent memoria kezelotol !",
                      memory.create(8), memory.create(96));
  parent.refuse = false;
  command unknown[1] = {command_word(msg_identify)};
  EXPECT_MEMORY_DEATH("E5236", "memory_simple::parent: Nem kiertekelheto command !", memory.parent_point.call(unknown));
  EXPECT_MEMORY_DEATH("E5237", "memory_simple::child: Nem kiertekelheto command !", memory.child_point.call(unknown));
}

}  // namespace
