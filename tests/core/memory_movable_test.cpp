/*
 * Tests memory_movable, which may slide used pieces together to join free space before it asks its
 * parent for another block. Since a create can change the address of a live piece, callers keep a
 * handle and read the current address through it. Tests therefore store handles, compare addresses
 * before and after a create, and check that contents survive the move. Piece layouts are read from
 * the manager's list, and a recording parent shows whether a new block was taken.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "core/memory_movable.h"
#include "memory_test_support.h"

namespace {

constexpr std::uintptr_t header = memory_piece_header_size;
constexpr std::uintptr_t back = memory_movable_back_word_size;

class memory_movable_test : public memory_system_test {
 protected:
  void SetUp() override {
    memory_system_test::SetUp();
    parent.init();
  }
  // Here the manager is told to let go by a release command on its parent point. That also
  // disconnects the point, so a test that sent the command itself must clear built.
  void TearDown() override {
    if (built) {
      command release[1] = {command_word(msg_memory_release)};
      memory.parent_point.call(release);
    }
    memory_system_test::TearDown();
  }
  void build(std::int32_t first, std::int32_t second, std::int32_t piece = 32, std::int32_t fit = 4) {
    memory_spec spec = {&parent.child_point, first, second, piece, fit};
    memory.build(&spec);
    built = true;
  }
  // The expected data size of a piece for a request of n. The back word is added before the
  // comparison with the minimum, so it uses up part of a small piece: with 8 bytes for it, 24
  // still fits in 32 and 25 does not.
  std::uintptr_t need(std::int32_t n) {
    std::uintptr_t m = std::max<std::uintptr_t>(std::uintptr_t(n) + back, std::uintptr_t(memory.store.minimum));
    return memory_round_up(m, std::uintptr_t(memory_fit_floor));
  }
  // The handle slot holds the address of the back word, where the piece's data begins. The user's
  // data starts back bytes later, so a user pointer must be stepped back before memory_piece::of
  // can take it.
  memory_piece* piece_of(memory_handle h) { return memory_piece::of(reinterpret_cast<void*>(*h)); }
  // Whether [start, start + size) lies in the area of one of the blocks.
  bool inside_a_block(std::uintptr_t start, std::uintptr_t size) {
    for (memory_free_block* b = memory.blocks; b; b = b->next) {
      auto area = reinterpret_cast<std::uintptr_t>(b + 1);
      auto end = reinterpret_cast<std::uintptr_t>(b) + b->size;
      if (start >= area && start + size <= end) return true;
    }
    return false;
  }
  std::size_t block_count() {
    std::size_t n = 0;
    for (memory_free_block* b = memory.blocks; b; b = b->next) ++n;
    return n;
  }
  // The pieces of the manager in list order: (size with header, free).
  std::vector<std::pair<std::uintptr_t, bool>> layout() {
    // Sizes include the headers, so the entries of one block add up to its whole area and can be
    // compared with plain byte counts.
    std::vector<std::pair<std::uintptr_t, bool>> out;
    for (memory_piece* p = memory.store.pieces; p; p = p->next)
      out.push_back({p->size + header, (p->flags & memory_piece_free) != 0});
    return out;
  }
  recording_parent parent;
  memory_movable memory;
  bool built = false;
};

TEST_F(memory_movable_test, requests_take_back_word_and_minimum) {
  build(10000, 10000);
  EXPECT_EQ(memory.store.minimum, 32);
  for (std::int32_t n : {1, 24, 25, 100}) {
    void* p = memory.create(n);
    memory_handle h = memory_movable::piece_handle(p);
    EXPECT_EQ(memory_movable::handle_data(h), p);
    EXPECT_EQ(piece_of(h)->size, need(n)) << n;
  }
  EXPECT_EQ(need(1), 32u);
  EXPECT_EQ(std::memcmp(memory.blocks->safety.tag, "move", 4), 0);
  ASSERT_EQ(parent.requests.size(), 1u);
  EXPECT_EQ(parent.requests[0].asked, 10000 + std::int32_t(memory_free_block_overhead));
}

// One block: used 200, free 304, used 200, free 304 (sizes with headers).
TEST_F(memory_movable_test, compaction_slides_a_used_piece_over_a_gap) {
  const std::uintptr_t used = 200, gap = 304;
  build(std::int32_t(2 * used + 2 * gap), 100000);
  ASSERT_EQ(memory.store.pieces->size + header, 2 * used + 2 * gap);
  // Turns a size with header into the request that produces it, by taking off the two parts the
  // manager adds.
  auto user = [&](std::uintptr_t whole) { return std::int32_t(whole - header - back); };
  // Pieces are cut from the top, so they are created in the reverse of their order in memory: f2
  // ends highest and u1 lowest. The block is 2 * 200 + 2 * 304 = 1008 bytes, which leaves exactly
  // 200 for u1.
  memory_handle f2 = memory_movable::piece_handle(memory.create(user(gap)));
  memory_handle u2 = memory_movable::piece_handle(memory.create(user(used)));
  memory_handle f1 = memory_movable::piece_handle(memory.create(user(gap)));
  memory_handle u1 = memory_movable::piece_handle(memory.create(user(used)));  // takes the rest whole
  using L = std::vector<std::pair<std::uintptr_t, bool>>;
  ASSERT_EQ(layout(), (L{{used, false}, {gap, false}, {used, false}, {gap, false}}));
  std::memset(memory_movable::handle_data(u2), 0x5a, std::size_t(user(used)));
  char* u1_data = static_cast<char*>(memory_movable::handle_data(u1));
  char* u2_before = static_cast<char*>(memory_movable::handle_data(u2));
  memory.release(memory_movable::handle_data(f1));
  memory.release(memory_movable::handle_data(f2));
  ASSERT_EQ(layout(), (L{{used, false}, {gap, true}, {used, false}, {gap, true}}));
  EXPECT_EQ(memory.get_free_size(), std::int64_t(2 * gap - header));

  // 500 is more than either gap of 304 but less than their sum of 608, so it fits only after u2
  // slides down over the first gap. u1 lies below that gap and must not move.
  const std::uintptr_t want = 500;  // with its header
  void* p = memory.create(std::int32_t(want - header - back));
  EXPECT_EQ(parent.requests.size(), 1u);  // no new block
  char* u2_after = static_cast<char*>(memory_movable::handle_data(u2));
  EXPECT_EQ(u2_before - u2_after, std::ptrdiff_t(gap));
  EXPECT_EQ(memory_movable::handle_data(u1), u1_data);
  for (std::int32_t k = 0; k < user(used); ++k) ASSERT_EQ(static_cast<unsigned char>(u2_after[k]), 0x5a);
  // The joined free piece of 608 was cut from its top.
  const std::uintptr_t cut = need(std::int32_t(want - header - back)) + header;
  // cut goes through need because the request may be rounded up. If it stays 500, the free piece
  // left between u2 and the new one is 608 - 500 = 108 bytes.
  EXPECT_EQ(layout(), (L{{used, false}, {used, false}, {2 * gap - cut, true}, {cut, false}}));
  EXPECT_EQ(memory_piece::of(static_cast<char*>(p) - back)->flags & memory_piece_last, memory_piece_last);
}

TEST_F(memory_movable_test, free_space_split_across_blocks_is_not_joined) {
  build(1000, 1000);
  void* a = memory.create(500);
  void* b = memory.create(400);  // fills block one
  ASSERT_EQ(block_count(), 1u);
  void* c = memory.create(500);  // block two
  void* d = memory.create(400);
  ASSERT_EQ(block_count(), 2u);
  memory.release(a);
  memory.release(c);
  (void)b;
  (void)d;
  // Together the blocks have more than 700 bytes free, but each has only the room of one released
  // 500. Compaction moves pieces within their block, so it cannot help here.
  ASSERT_GE(memory.get_free_size(), 900);
  memory.create(700);  // no block holds 700 even after compaction
  EXPECT_EQ(block_count(), 3u);
  // Each old block holds its used piece and one free piece at its end (the
  // newest block comes first in the list of pieces).
  std::vector<std::vector<std::pair<std::uintptr_t, bool>>> blocks;
  for (memory_piece* p = memory.store.pieces; p; p = p->next) {
    // A first flag opens a new group. The list has to begin with such a piece, or the line below
    // would use back() on an empty vector.
    if (p->flags & memory_piece_first) blocks.emplace_back();
    blocks.back().push_back({p->size + header, (p->flags & memory_piece_free) != 0});
  }
  ASSERT_EQ(blocks.size(), 3u);
  for (int i = 1; i < 3; ++i) {
    ASSERT_EQ(blocks[i].size(), 2u);
    EXPECT_FALSE(blocks[i][0].second);
    EXPECT_TRUE(blocks[i][1].second);
  }
}

TEST_F(memory_movable_test, released_handle_slots_are_reused) {
  build(10000, 10000);
  memory_handle a = memory_movable::piece_handle(memory.create(10));
  memory_handle b = memory_movable::piece_handle(memory.create(10));
  // The released slots act as a stack: a goes in, then b, so the next two creates get b and then
  // a. With both in use again, c has to get a slot of its own.
  memory.release(memory_movable::handle_data(a));
  memory.release(memory_movable::handle_data(b));
  // Last released first.
  EXPECT_EQ(memory_movable::piece_handle(memory.create(10)), b);
  EXPECT_EQ(memory_movable::piece_handle(memory.create(10)), a);
  memory_handle c = memory_movable::piece_handle(memory.create(10));
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  // A thousand create/release cycles keep using the same few slots.
  std::set<memory_handle> slots;
  // Each round releases its piece before the next create, so one slot on top of the stack serves
  // the whole loop.
  for (int i = 0; i < 1000; ++i) {
    void* p = memory.create(10 + i % 50);
    slots.insert(memory_movable::piece_handle(p));
    memory.release(p);
  }
  EXPECT_EQ(slots.size(), 1u);
}

TEST_F(memory_movable_test, child_point_serves_the_protocol) {
  build(10000, 10000);
  command allocate[3] = {command_word(msg_memory_allocate), command_word(std::int32_t(64)), 0};
  memory.child_point.call(allocate);
  void* p = command_ptr<void>(allocate, 2);
  ASSERT_NE(p, nullptr);
  const std::int64_t free_before = memory.get_free_size();
  command give[2] = {command_word(msg_memory_free), command_word(p)};
  memory.child_point.call(give);
  EXPECT_GT(memory.get_free_size(), free_before);
}

TEST_F(memory_movable_test, release_from_the_parent_gives_every_block_back) {
  build(1000, 1000);
  memory.create(900);
  memory.create(900);
  ASSERT_EQ(parent.requests.size(), 2u);
  command release[1] = {command_word(msg_memory_release)};
  memory.parent_point.call(release);
  // The point is now disconnected and the blocks are gone, so TearDown must not send the release
  // again.
  built = false;
  EXPECT_EQ(parent.freed.size(), 2u);
  EXPECT_FALSE(memory.parent_point.is_connected());
}

// Random creates and releases; every piece is reached through its handle and
// its content must survive every compaction.
TEST_F(memory_movable_test, randomised_against_a_model) {
  build(20000, 20000);
  std::mt19937 random(31337);
  struct live {
    memory_handle handle;
    std::int32_t size;
    unsigned char mark;
  };
  std::vector<live> pieces;
  int moves = 0;
  for (int step = 0; step < 8000; ++step) {
    if (pieces.empty() || random() % 2 == 0) {
      std::int32_t size = 1 + std::int32_t(random() % (random() % 6 == 0 ? 3000 : 200));
      std::vector<void*> before;
      // Addresses are noted right before the create, since that is where compaction may run. A
      // piece whose handle gives another address afterwards was moved.
      for (auto& l : pieces) before.push_back(memory_movable::handle_data(l.handle));
      char* p = static_cast<char*>(memory.create(size));
      for (std::size_t i = 0; i < pieces.size(); ++i)
        if (memory_movable::handle_data(pieces[i].handle) != before[i]) ++moves;
      unsigned char m = static_cast<unsigned char>(random());
      std::memset(p, m, std::size_t(size));
      // The handle is stored and not p, because a later create may move the piece and leave p
      // stale.
      pieces.push_back({memory_movable::piece_handle(p), size, m});
    } else {
      std::size_t i = random() % pieces.size();
      live l = pieces[i];
      pieces[i] = pieces.back();
      pieces.pop_back();
      memory.release(memory_movable::handle_data(l.handle));
    }
    if (step % 37 == 0 || step > 7900) {
      std::vector<live_range> ranges;
      std::set<memory_handle> handles;
      for (auto& l : pieces) {
        char* d = static_cast<char*>(memory_movable::handle_data(l.handle));
        for (std::int32_t k = 0; k < l.size; ++k) ASSERT_EQ(static_cast<unsigned char>(d[k]), l.mark);
        memory_piece* piece = memory_piece::of(d - back);
        ASSERT_EQ(memory_movable::piece_handle(d), l.handle);
        ranges.push_back({reinterpret_cast<std::uintptr_t>(piece), piece->size + header});
        ASSERT_TRUE(inside_a_block(ranges.back().start, ranges.back().size));
        handles.insert(l.handle);
      }
      // Two live pieces sharing a slot would collapse into one entry of the set, so equal counts
      // prove that the handles are distinct.
      ASSERT_EQ(handles.size(), pieces.size());
      ASSERT_FALSE(ranges_overlap(ranges));
      // Free size = all pieces less the used ones.
      std::int64_t all = 0, used = 0;
      for (memory_piece* p = memory.store.pieces; p; p = p->next) {
        all += std::int64_t(p->size + header);
        if (!(p->flags & memory_piece_free)) used += std::int64_t(p->size + header);
      }
      // What is not used is free, headers included, and taking off one header gives the manager's
      // own figure.
      ASSERT_EQ(all - used - std::int64_t(header), memory.get_free_size());
    }
  }
  // If no piece had ever moved, the content checks above would prove nothing about compaction.
  EXPECT_GT(moves, 0);  // compaction did run
}

using memory_movable_death = memory_movable_test;

TEST_F(memory_movable_death, errors) {
  EXPECT_MEMORY_DEATH("E3382", "memory_move::build: Negativ vagy nulla a masodik foglalas merete !", build(1000, 0));
  EXPECT_MEMORY_DEATH("E3383", "memory_movable::create_piece: Nulla hosszu memoriat akarunk foglalni !", build(0, 10));
  parent.refuse = true;
  EXPECT_MEMORY_DEATH("E3384", "memory_movable::build: Nem tudott eleg memoriat kerni a parent memoria kezelotol !",
                      build(1000, 1000));
  parent.refuse = false;
  EXPECT_MEMORY_DEATH_FORMATTED("E3402", "memory_piece_handle::build_piece: A fit ertek rossz: 5", build(1000, 1000, 32, 5));
  build(1000, 1000);
  // 1500 cannot fit into a block of 1000, whether new or compacted.
  EXPECT_MEMORY_DEATH("E3395",
                      "memory_movable::create: Nem tudtunk foglalni memoriat (vagy nem foglalhato ilyen nagy darab) !",
                      memory.create(1500));
  command unknown[1] = {command_word(msg_identify)};
  EXPECT_MEMORY_DEATH("E5234", "memory_movable::parent: Nem kiertekelheto command !", memory.parent_point.call(unknown));
  EXPECT_MEMORY_DEATH("E5235", "memory_movable::child: Nem kiertekelheto command !", memory.child_point.call(unknown));
}

// The hook is a plain function and cannot capture the fixture, so the parent to report on is
// passed through this global. It has to be set before the death test starts.
recording_parent* watched_parent = nullptr;
void print_requests(const char*, const char*) { std::fprintf(stderr, "requests=%zu\n", watched_parent->requests.size()); }

TEST_F(memory_movable_test, an_impossible_request_takes_one_block_first) {
  build(1000, 1000);
  watched_parent = &parent;
  // The hook is set inside the statement, so it changes only the process that dies. It writes the
  // count to stderr, which the death test matches: one request from build and one from the failed
  // create make 2.
  EXPECT_EXIT(
      {
        fatal_final_clean_hook = print_requests;
        memory.create(1500);
      },
      ::testing::ExitedWithCode(1), "requests=2");
}

}  // namespace
