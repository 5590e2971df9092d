/*
 * Exercises a manager that hands out pieces of one size from blocks it requests from a parent. The
 * fixture puts a recording parent between the manager and the global memory, so tests can compare
 * the sizes asked for as well as the pieces returned. A test calls build before it creates or
 * releases pieces, and the built flag tells TearDown whether the manager still has to be
 * destroyed. Some tests chain managers through their connect points to follow requests upwards and
 * a release downwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "core/memory_fix.h"
#include "memory_test_support.h"

namespace {

class memory_fix_test : public memory_system_test {
 protected:
  void SetUp() override {
    memory_system_test::SetUp();
    parent.init();
  }
  void TearDown() override {
    // The manager goes before the memory system that its parent draws on.
    if (built) fix.destroy();
    memory_system_test::TearDown();
  }
  void build(std::int32_t first, std::int32_t second, std::int32_t piece, std::int32_t fit) {
    memory_spec spec = {&parent.child_point, first, second, piece, fit};
    fix.build(&spec);
    built = true;
  }
  // Whether a piece lies wholly inside one of the manager's blocks.
  bool inside_a_block(void* piece) {
    auto p = reinterpret_cast<std::uintptr_t>(piece);
    for (memory_fix_block* b = fix.handle.blocks; b; b = b->next) {
      // A block's size counts from its header, so pieces may start only after the header but must
      // end by block start plus size.
      auto start = reinterpret_cast<std::uintptr_t>(b) + memory_fix_block_header_size;
      if (p >= start && p + fix.piece_size() <= reinterpret_cast<std::uintptr_t>(b) + b->size) return true;
    }
    return false;
  }
  recording_parent parent;
  memory_fix fix;
  bool built = false;
};

TEST_F(memory_fix_test, piece_size_is_rounded_to_the_served_fit) {
  build(1000, 1000, 10, 4);
  const std::int32_t served = memory_served_fit(4);
  // Rounds up to a multiple of the served fit: if that were 8, 10 would become (10 + 7) / 8 * 8 =
  // 16.
  EXPECT_EQ(fix.piece_size(), (10 + served - 1) / served * served);
  char* a = static_cast<char*>(fix.create());
  char* b = static_cast<char*>(fix.create());
  EXPECT_EQ(a + fix.piece_size(), b);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % served, 0u);
}

TEST_F(memory_fix_test, pieces_start_at_multiples_of_a_large_fit) {
  build(64 * 10, 64 * 10, 64, 64);
  ASSERT_EQ(parent.requests.size(), 1u);
  // The extra 64 bytes leave room to move the first piece up to a multiple of 64 wherever the
  // block starts, without losing the tenth piece.
  EXPECT_EQ(parent.requests[0].asked, 64 * 10 + 64 + std::int32_t(memory_fix_block_header_size));
  for (int i = 0; i < 10; ++i) {
    void* p = fix.create();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    EXPECT_TRUE(inside_a_block(p));
  }
  EXPECT_EQ(parent.requests.size(), 1u);  // the ten fitted into the first block
}

TEST_F(memory_fix_test, released_piece_is_the_next_one_created) {
  build(1000, 1000, 32, 8);
  void* a = fix.create();
  // Moves the free list on, so getting a back shows that release puts a piece at the front.
  fix.create();
  fix.release(a);
  EXPECT_EQ(fix.create(), a);
}

TEST_F(memory_fix_test, empty_free_list_takes_one_second_allocation) {
  build(32 * 4, 32 * 8, 32, 8);
  std::set<void*> seen;
  for (int i = 0; i < 4; ++i) seen.insert(fix.create());
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(parent.requests.size(), 1u);
  // The first block held 128 / 32 = 4 pieces, so this fifth create has to fetch another block, now
  // of the second size.
  fix.create();
  ASSERT_EQ(parent.requests.size(), 2u);
  EXPECT_EQ(parent.requests[1].asked, 32 * 8 + 8 + std::int32_t(memory_fix_block_header_size));
}

// A parent that grants one fixed piece is asked again until the count is met.
TEST_F(memory_fix_test, fixed_size_parent_is_asked_until_the_count_is_reached) {
  memory_fix general;
  memory_spec general_spec = {&global_memory.child_point, 16384 * 4, 16384 * 4, 16384, 32};
  general.build(&general_spec);
  // Record the requests between the child and the fixed-size parent.
  struct relay {
    connect_point child_point;
    connect_point* target;
    std::vector<std::int32_t> asked, granted;
    static std::int32_t handler(connect_point* point, command* cmd) {
      auto* self = unit_of<relay>(point, offsetof(relay, child_point));
      // Word 1 carries the asked size down and the granted size back, so it is read both before
      // and after the call.
      if (command_int(cmd, 0) == msg_memory_allocate) self->asked.push_back(command_int(cmd, 1));
      std::int32_t r = self->target->call(cmd);
      if (command_int(cmd, 0) == msg_memory_allocate) self->granted.push_back(command_int(cmd, 1));
      return r;
    }
  } r;
  r.child_point.init(&relay::handler);
  r.target = &general.child_point;
  memory_fix child;
  memory_spec spec = {&r.child_point, 128 * 500, 128 * 200, 128, 4};
  child.build(&spec);

  // The same loop as the manager's, from the layout constants.
  std::vector<std::int32_t> expected;
  // Each request asks for all the pieces still missing, though a grant brings only one block. With
  // 127 pieces to a grant, the count runs 500, 373, 246, 119, -8, which makes four requests.
  std::int64_t count = 500;
  const std::int32_t fit = memory_served_fit(4);
  const std::int64_t usable = (16384 - std::int64_t(memory_fix_block_header_size)) / fit * fit;  // 32-aligned pieces
  do {
    expected.push_back(std::int32_t(128 * count + fit + memory_fix_block_header_size));
    count -= usable / 128;
  } while (count > 0);
  EXPECT_EQ(r.asked, expected);
  EXPECT_EQ(r.asked.size(), 4u);
  for (std::int32_t g : r.granted) EXPECT_EQ(g, 16384);
  std::size_t pieces = 0;
  for (void* p = child.handle.free_list; p; p = memory_fix::next_free(p)) ++pieces;
  EXPECT_GE(pieces, 500u);
  // The child's blocks are pieces of general, so the child is destroyed first.
  child.destroy();
  general.destroy();
}

TEST_F(memory_fix_test, destroy_leaves_the_blocks_with_the_parent) {
  build(1000, 1000, 32, 8);
  const std::int64_t held = global_memory.get_allocated();
  fix.destroy();
  // Keeps TearDown from destroying the manager a second time.
  built = false;
  EXPECT_TRUE(parent.freed.empty());
  EXPECT_EQ(global_memory.get_allocated(), held);
  EXPECT_FALSE(fix.parent_point.is_connected());
}

TEST_F(memory_fix_test, release_from_the_parent_reaches_the_children) {
  build(4096, 4096, 1024, 8);
  memory_fix grandchild;
  memory_spec spec = {&fix.child_point, 256 * 8, 256 * 8, 256, 8};
  grandchild.build(&spec);
  EXPECT_TRUE(grandchild.parent_point.is_connected());
  command release[1] = {command_word(msg_memory_release)};
  // Plays the parent's part by sending the release down. As built stays true, TearDown then calls
  // destroy on a disconnected manager, which destroy has to accept.
  fix.parent_point.call(release);
  EXPECT_FALSE(grandchild.parent_point.is_connected());
  EXPECT_FALSE(fix.parent_point.is_connected());
}

// Random creates and releases against a set model.
TEST_F(memory_fix_test, randomised_against_a_model) {
  build(48 * 20, 48 * 30, 44, 16);
  // The fixed seed makes a failing run repeatable. About two creates come for each release, so the
  // live set keeps growing and further blocks are needed.
  std::mt19937 random(4711);
  std::vector<char*> live;
  std::map<char*, unsigned char> content;
  for (int step = 0; step < 20000; ++step) {
    if (live.empty() || random() % 3 != 0) {
      char* p = static_cast<char*>(fix.create());
      ASSERT_TRUE(inside_a_block(p));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
      unsigned char mark = static_cast<unsigned char>(random());
      // Fills the whole rounded piece, so a write into a neighbour or into the manager's data
      // would show up later.
      std::memset(p, mark, fix.piece_size());
      content[p] = mark;
      live.push_back(p);
    } else {
      std::size_t i = random() % live.size();
      char* p = live[i];
      // The mark is checked before release, because a free piece belongs to the manager again.
      for (int k = 0; k < fix.piece_size(); ++k) ASSERT_EQ(static_cast<unsigned char>(p[k]), content[p]);
      content.erase(p);
      live[i] = live.back();
      live.pop_back();
      fix.release(p);
    }
    // Comparing all live ranges is slow, so it is done at 21 of the 20000 steps.
    if (step % 997 == 0) {
      std::vector<live_range> ranges;
      for (char* p : live) ranges.push_back({reinterpret_cast<std::uintptr_t>(p), std::uintptr_t(fix.piece_size())});
      ASSERT_FALSE(ranges_overlap(ranges));
    }
  }
  // The map is keyed by address, so one address handed out twice at once would leave it smaller
  // than the list.
  EXPECT_EQ(content.size(), live.size());
}

using memory_fix_death = memory_fix_test;

TEST_F(memory_fix_death, build_errors) {
  // Neither 3 nor 12 is a power of two; being a multiple of 4 does not make 12 acceptable.
  EXPECT_MEMORY_DEATH_FORMATTED("E3415", "memory_fix_handle::build: A fit ertek rossz: 3", build(100, 100, 8, 3));
  EXPECT_MEMORY_DEATH_FORMATTED("E3415", "memory_fix_handle::build: A fit ertek rossz: 12", build(100, 100, 8, 12));
  EXPECT_MEMORY_DEATH("E3374", "memory_fix::build: Negativ vagy nulla a masodik foglalas merete !", build(100, 0, 8, 8));
  parent.refuse = true;
  EXPECT_MEMORY_DEATH("E3375", "memory_fix::create_free_space: Nem tudott eleg memoriat kerni a parent memoria kezelotol !", build(100, 100, 8, 8));
  // The parent's settings outlast a case, so each is put back before the next one.
  parent.refuse = false;
  parent.grant = 40;  // less than header + one piece
  EXPECT_MEMORY_DEATH("E3417", "memory_fix_handle::add: Az adatterulet merete tul kicsi !", build(100, 100, 64, 8));
  parent.grant = 0;
  build(100, 100, 8, 8);
  command unknown[1] = {command_word(msg_identify)};
  EXPECT_MEMORY_DEATH("E5228", "memory_fix::parent: Nem kiertekelheto command !", fix.parent_point.call(unknown));
  EXPECT_MEMORY_DEATH("E5229", "memory_fix::child: Nem kiertekelheto command !", fix.child_point.call(unknown));
}

}  // namespace
