/*
 * Tests memory_free, which takes blocks from a parent and carves them into pieces linked in one
 * list, with the free ones on a second list. The fixture puts a recording parent above the
 * manager, so tests can see each block request and can make the parent refuse or grant too little.
 * Most checks read the manager's own lists and compare them with get_free_size, which is the sum
 * of free data and headers less one header. Bad settings and misuse are checked as process deaths
 * with their error codes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "core/memory_free.h"
#include "memory_test_support.h"

namespace {

constexpr std::uintptr_t header = memory_piece_header_size;

class memory_free_test : public memory_system_test {
 protected:
  void SetUp() override {
    memory_system_test::SetUp();
    parent.init();
  }
  // Blocks must go back before the base teardown, which ends the global memory they came from. A
  // test that never built, or that destroyed memory itself, leaves built false so that destroy is
  // not run here.
  void TearDown() override {
    if (built) memory.destroy();
    memory_system_test::TearDown();
  }
  void build(std::int32_t first, std::int32_t second, std::int32_t piece, std::int32_t fit) {
    memory_spec spec = {&parent.child_point, first, second, piece, fit};
    memory.build(&spec);
    built = true;
  }
  std::size_t block_count() {
    std::size_t n = 0;
    for (memory_free_block* b = memory.blocks; b; b = b->next) ++n;
    return n;
  }
  std::size_t free_count() {
    std::size_t n = 0;
    for (memory_free_record* r = memory.store.free_list; r; r = memory_piece_handle::next_free(r)) ++n;
    return n;
  }
  // The block whose area holds [start, start + size), or null.
  memory_free_block* block_holding(std::uintptr_t start, std::uintptr_t size) {
    for (memory_free_block* b = memory.blocks; b; b = b->next) {
      auto area = reinterpret_cast<std::uintptr_t>(b + 1);
      // b->size counts the block header too, so the end is measured from b while the area starts
      // one header later.
      auto end = reinterpret_cast<std::uintptr_t>(b) + b->size;
      if (start >= area && start + size <= end) return b;
    }
    return nullptr;
  }
  // Walks every piece: headers inside blocks, address order within a block,
  // first and last flags where they belong, no two free neighbours. Returns
  // the sum of the free pieces' (data + header), less one header.
  std::int64_t check_structure() {
    std::int64_t free_sum = 0;
    bool any_free = false;
    memory_piece* previous = nullptr;
    for (memory_piece* p = memory.store.pieces; p; previous = p, p = p->next) {
      EXPECT_EQ(p->previous, previous);
      auto at = reinterpret_cast<std::uintptr_t>(p);
      memory_free_block* b = block_holding(at, header + p->size);
      EXPECT_NE(b, nullptr);
      // Inside a block each piece starts at the byte where the one before it ends. A first piece
      // has no such tie, since blocks can lie anywhere in memory; the piece listed before it must
      // just close its own block.
      if (!(p->flags & memory_piece_first)) {
        EXPECT_NE(previous, nullptr);
        EXPECT_EQ(previous->data() + previous->size, reinterpret_cast<char*>(p));
        EXPECT_FALSE((previous->flags & memory_piece_free) && (p->flags & memory_piece_free));
      } else if (previous) {
        EXPECT_TRUE(previous->flags & memory_piece_last);
      }
      if (p->flags & memory_piece_free) {
        free_sum += std::int64_t(p->size + header);
        any_free = true;
      }
    }
    // One header comes off even when nothing is free, to match get_free_size. Free pieces of 100
    // and 50 bytes give 150 + header; a full manager gives -header, a negative number.
    return any_free ? free_sum - std::int64_t(header) : -std::int64_t(header);
  }
  recording_parent parent;
  memory_free memory;
  bool built = false;
};

TEST_F(memory_free_test, small_request_gets_the_minimum) {
  build(4000, 4000, 8, 4);
  EXPECT_EQ(memory.store.minimum, memory_piece_minimum);
  char* p = static_cast<char*>(memory.create(1));
  EXPECT_EQ(memory_piece::of(p)->size, std::uintptr_t(memory_piece_minimum));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % memory_served_fit(4), 0u);
}

TEST_F(memory_free_test, block_layout_and_first_piece) {
  build(4000, 4000, 40, 32);
  ASSERT_EQ(parent.requests.size(), 1u);
  EXPECT_EQ(parent.requests[0].asked, 4000 + std::int32_t(memory_free_block_overhead));
  EXPECT_EQ(std::memcmp(memory.blocks->safety.tag, "free", 4), 0);
  EXPECT_EQ(memory.store.minimum, 64);  // 40 rounded up to the fit
  memory_piece* p = memory.store.pieces;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p->data()) % 32, 0u);
  EXPECT_EQ(p->size % 32, 0u);
  // One piece spans the whole block, so it is first, last and free at once. The free size is then
  // its plain data size, because the one header added is also the one taken off.
  EXPECT_EQ(p->flags, memory_piece_first | memory_piece_last | memory_piece_free);
  EXPECT_EQ(memory.get_free_size(), std::int64_t(p->size));
}

TEST_F(memory_free_test, pieces_are_cut_from_the_top_of_the_free_piece) {
  build(4000, 4000, 16, 8);
  memory_piece* whole = memory.store.pieces;
  char* end = whole->data() + whole->size;
  // The cut shortens the free piece from its end, so its header keeps its address and its place in
  // the list. The new piece now ends the block and takes over the last flag.
  char* a = static_cast<char*>(memory.create(100));
  EXPECT_EQ(a + memory_piece::of(a)->size, end);
  EXPECT_GE(memory_piece::of(a)->size, 100u);
  EXPECT_EQ(memory.store.pieces, whole);  // the free piece stays in place
  EXPECT_EQ(whole->next, memory_piece::of(a));
  EXPECT_TRUE(memory_piece::of(a)->flags & memory_piece_last);
  EXPECT_FALSE(whole->flags & memory_piece_last);
}

TEST_F(memory_free_test, remainder_equal_to_the_minimum_hands_out_the_whole_piece) {
  build(4000, 4000, 16, 8);
  const std::uintptr_t size = memory.store.pieces->size;
  // Cutting would leave size - (ask + header), which is exactly the minimum, and that is not
  // enough for a split. The caller gets the whole piece, more than it asked for, and the free list
  // becomes empty.
  const std::int32_t ask = std::int32_t(size - header - memory_piece_minimum);
  char* p = static_cast<char*>(memory.create(ask));
  EXPECT_EQ(memory_piece::of(p)->size, size);
  EXPECT_EQ(memory.store.free_list, nullptr);
  EXPECT_EQ(memory.get_free_size(), -std::int64_t(header));
}

TEST_F(memory_free_test, freeing_three_neighbours_in_any_order_leaves_one_piece) {
  build(4000, 4000, 16, 8);
  std::int32_t order[3] = {0, 1, 2};
  do {
    const std::int64_t free_before = memory.get_free_size();
    char* p[3];
    // Cutting from the top puts p[0] highest and p[2] lowest, with p[1] touching both. In the
    // order 0, 2, 1 the last release therefore has to join on both sides at once.
    for (auto& q : p) q = static_cast<char*>(memory.create(64));
    // Fill the rest of the free piece so the three have no free neighbour.
    char* rest = static_cast<char*>(memory.create(std::int32_t(memory.store.pieces->size)));
    // Sizes are read before the releases because merging changes them. The joined piece keeps one
    // header and absorbs the other two as data, hence sum + 2 * header.
    std::uintptr_t sum = 0;
    for (auto& q : p) sum += memory_piece::of(q)->size;
    for (int i : order) memory.release(p[i]);
    ASSERT_EQ(free_count(), 1u);
    // A free record sits at the start of its piece's data, so of() finds the piece from it just as
    // it does from a user pointer.
    memory_piece* joined = memory_piece::of(memory.store.free_list);
    EXPECT_EQ(joined->size, sum + 2 * header);
    // rest lies directly below the joined piece, so this release restores the single free piece
    // that the next order starts from.
    memory.release(rest);
    EXPECT_EQ(memory.get_free_size(), free_before);
    EXPECT_EQ(check_structure(), memory.get_free_size());
  } while (std::next_permutation(order, order + 3));
}

TEST_F(memory_free_test, neighbours_in_different_blocks_never_merge) {
  build(1000, 1000, 16, 8);
  char* a = static_cast<char*>(memory.create(900));  // too large for the rest of block one
  char* b = static_cast<char*>(memory.create(900));
  ASSERT_EQ(block_count(), 2u);
  // After both releases the two free pieces are neighbours in the piece list but not in memory.
  // Joining them would make one piece that covers bytes belonging to neither block.
  memory.release(a);
  memory.release(b);
  EXPECT_EQ(free_count(), 2u);
  EXPECT_EQ(check_structure(), memory.get_free_size());
}

TEST_F(memory_free_test, a_miss_takes_exactly_one_block_of_the_second_allocation) {
  build(1000, 3000, 16, 8);
  // The first block of 1000 cannot hold 2500, so one of 3000 is taken. Asking for 3000 later fails
  // even with a fresh block, because the piece header has to fit into the same 3000 bytes.
  memory.create(2500);
  ASSERT_EQ(parent.requests.size(), 2u);
  EXPECT_EQ(parent.requests[1].asked, 3000 + std::int32_t(memory_free_block_overhead));
  EXPECT_MEMORY_DEATH("E3393",
                      "memory_free::create: Nem tudtunk foglalni memoriat (vagy nem foglalhato ilyen nagy darab) !",
                      memory.create(3000));
}

TEST_F(memory_free_test, destroy_gives_each_block_back_once_with_its_header_killed) {
  build(1000, 1000, 16, 8);
  memory.create(900);
  memory.create(900);
  memory.create(900);
  ASSERT_EQ(parent.requests.size(), 3u);
  std::vector<void*> taken;
  for (auto& r : parent.requests) taken.push_back(r.block);
  // Keep the blocks alive after the destroy to look at their headers.
  std::vector<std::string> tags;
  // Takes the parent's place for the destroy and only notes the addresses given back. A parent
  // that released the blocks at once would leave no headers to look at.
  struct keeper {
    connect_point child_point;
    std::vector<void*> got;
    static std::int32_t handler(connect_point* point, command* cmd) {
      auto* self = unit_of<keeper>(point, offsetof(keeper, child_point));
      if (command_int(cmd, 0) == msg_memory_free) self->got.push_back(command_ptr<void>(cmd, 1));
      return 0;
    }
  } k;
  k.child_point.init(&keeper::handler);
  memory.parent_point.disconnect_all();
  memory.parent_point.connect(&k.child_point);
  memory.destroy();
  built = false;
  std::vector<void*> newest_first(taken.rbegin(), taken.rend());
  EXPECT_EQ(k.got, newest_first);
  for (void* b : k.got) {
    EXPECT_EQ(std::memcmp(static_cast<safety_header*>(b)->tag, "****", 4), 0);
    // k kept the blocks, so they are handed to the global memory here. A block's address is also
    // the data address of the global piece that carries it.
    global_memory.release_piece(b);
  }
}

TEST_F(memory_free_test, child_point_serves_a_child_manager) {
  build(8000, 8000, 16, 8);
  memory_free child;
  memory_spec spec = {&memory.child_point, 1000, 1000, 16, 8};
  child.build(&spec);
  // The child's block is itself a piece of memory, so what the child hands out must lie inside one
  // of memory's blocks. Destroying the child gives that piece back and raises memory's free size.
  void* p = child.create(10);
  EXPECT_NE(block_holding(reinterpret_cast<std::uintptr_t>(p), 10), nullptr);
  const std::int64_t before = memory.get_free_size();
  child.destroy();
  EXPECT_GT(memory.get_free_size(), before);
}

// Random creates and releases of random sizes, checked against a model.
TEST_F(memory_free_test, randomised_against_a_model) {
  build(6000, 5000, 24, 16);
  // The fixed seed makes a failure repeatable. About three steps in five create, so live pieces
  // pile up and force new blocks.
  std::mt19937 random(99);
  struct live {
    char* data;
    std::int32_t size;
    unsigned char mark;
  };
  std::vector<live> pieces;
  for (int step = 0; step < 20000; ++step) {
    if (pieces.empty() || random() % 5 < 3) {
      std::int32_t size = 1 + std::int32_t(random() % (random() % 8 == 0 ? 2000 : 120));
      char* p = static_cast<char*>(memory.create(size));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
      ASSERT_GE(memory_piece::of(p)->size, std::uintptr_t(size));
      ASSERT_NE(block_holding(reinterpret_cast<std::uintptr_t>(p), std::uintptr_t(size)), nullptr);
      unsigned char mark = static_cast<unsigned char>(random());
      std::memset(p, mark, std::size_t(size));
      pieces.push_back({p, size, mark});
    } else {
      std::size_t i = random() % pieces.size();
      live l = pieces[i];
      for (std::int32_t k = 0; k < l.size; ++k) ASSERT_EQ(static_cast<unsigned char>(l.data[k]), l.mark);
      // Order does not matter, so the last entry fills the hole. l was copied before this because
      // pieces[i] is overwritten.
      pieces[i] = pieces.back();
      pieces.pop_back();
      memory.release(l.data);
    }
    if (step % 499 == 0) {
      std::vector<live_range> ranges;
      std::int64_t used = 0;
      for (auto& l : pieces) {
        // The range starts at the piece header, so the overlap check also catches data laid over a
        // neighbour's header.
        ranges.push_back({reinterpret_cast<std::uintptr_t>(memory_piece::of(l.data)), header + memory_piece::of(l.data)->size});
        used += std::int64_t(header + memory_piece::of(l.data)->size);
      }
      ASSERT_FALSE(ranges_overlap(ranges));
      ASSERT_EQ(check_structure(), memory.get_free_size());
      // All pieces together fill the blocks' pieces exactly.
      std::int64_t total = 0;
      for (memory_piece* p = memory.store.pieces; p; p = p->next) total += std::int64_t(header + p->size);
      ASSERT_EQ(total - used - std::int64_t(header), memory.get_free_size());
    }
  }
  for (auto& l : pieces) memory.release(l.data);
  // Everything merged back: one free piece per block.
  EXPECT_EQ(free_count(), block_count());
}

using memory_free_death = memory_free_test;

TEST_F(memory_free_death, build_and_command_errors) {
  EXPECT_MEMORY_DEATH_FORMATTED("E3402", "memory_piece_handle::build_piece: A fit ertek rossz: 6", build(100, 100, 8, 6));
  EXPECT_MEMORY_DEATH_FORMATTED("E3402", "memory_piece_handle::build_piece: A fit ertek rossz: 2", build(100, 100, 8, 2));
  EXPECT_MEMORY_DEATH("E3377", "memory_free::build: Negativ vagy nulla a masodik foglalas merete !",
                      build(100, 0, 8, 8));
  EXPECT_MEMORY_DEATH("E3378", "memory_free::create_piece: Nulla hosszu memoriat akarunk foglalni !",
                      build(0, 100, 8, 8));
  parent.refuse = true;
  EXPECT_MEMORY_DEATH("E3379", "memory_free::build: Nem tudott eleg memoriat kerni a parent memoria kezelotol !",
                      build(100, 100, 8, 8));
  parent.refuse = false;
  parent.grant = 64;  // a parent that grants less than asked cannot serve
  EXPECT_MEMORY_DEATH("E3379", "memory_free::build: Nem tudott eleg memoriat kerni a parent memoria kezelotol !",
                      build(1000, 100, 8, 8));
  parent.grant = 0;
  // An area of just one header leaves no data and stops at E3404. With 8 bytes more that check
  // passes and E3405 stops it; the texts are equal, so the code is what tells the checks apart.
  EXPECT_MEMORY_DEATH("E3404", "memory_piece_handle::build_piece: Az adat terulet merete tul kicsi !",
                      build(std::int32_t(header), 100, 8, 8));
  EXPECT_MEMORY_DEATH("E3405", "memory_piece_handle::build_piece: Az adat terulet merete tul kicsi !",
                      build(std::int32_t(header) + 8, 100, 8, 8));
  build(1000, 1000, 8, 8);
  command unknown[1] = {command_word(msg_identify)};
  EXPECT_MEMORY_DEATH("E5230", "memory_free::parent: Nem kiertekelheto command !", memory.parent_point.call(unknown));
  EXPECT_MEMORY_DEATH("E5231", "memory_free::child: Nem kiertekelheto command !", memory.child_point.call(unknown));
}

TEST_F(memory_free_death, a_block_given_back_twice_is_caught) {
  build(1000, 1000, 8, 8);
  void* block = memory.blocks;
  // The first kill overwrites the tag, so the second no longer finds "free" and dies. Both run in
  // the death test's own process, and the block here stays intact for TearDown.
  EXPECT_MEMORY_DEATH("E0045", "check_safety_id_func: A memoria azonositas nem sikerult !", {
    kill_safety_id_func("free", static_cast<safety_header*>(block) + 1);
    kill_safety_id_func("free", static_cast<safety_header*>(block) + 1);
  });
}

}  // namespace
