/*
 * Checks global_active_control, which serves units from size classes that double from 128 to 8192
 * bytes. Units are made through a type's class handler or as plain allocations, given back, left
 * alive at teardown, or refused with a fatal error. test_type stands in for a real unit type: its
 * static size and counters are shared by the tests, so SetUp clears the counters and a test sets
 * the size before it creates. The last test stands apart and checks the defaults of
 * configuration_record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "core/active_control.h"
#include "memory_test_support.h"

namespace {

// Signed, so that sums such as piece - 2 * point stay in int32. A created unit costs two points of
// its piece, a plain allocation one.
constexpr std::int32_t point = static_cast<std::int32_t>(active_class_point_size);

// A test unit type: its size is set per test; it records what it was asked.
struct test_type {
  // Read once for the size question and again when the unit is filled, so it must not change
  // during a create.
  static std::int32_t size;
  static int constructed, destructed, released_seen;
  // Keeps the point that came with the size question, which is null because no unit exists yet at
  // that moment.
  static connect_point* size_asked_with;
  static std::int32_t class_handler(connect_point* p, command* cmd) {
    switch (command_int(cmd, 0)) {
      case msg_type_size:
        size_asked_with = p;
        // The size travels back in word 1 of the command; the return value stays 0.
        command_set_int(cmd, 1, size);
        return 0;
      case msg_type_construct: {
        ++constructed;
        // The point passed in lies right before the unit, so the unit's own bytes start one point
        // further on.
        auto* unit = reinterpret_cast<unsigned char*>(p + 1);
        // Fills exactly size bytes, so the first and last byte can later show whether a neighbour
        // wrote into the unit.
        std::memset(unit, 0xc3, std::size_t(size));
        return 0;
      }
      case msg_type_destruct:
        ++destructed;
        return 0;
      case msg_element_released:
        ++released_seen;
        return 0;
    }
    return 0;
  }
};
std::int32_t test_type::size = 0;
int test_type::constructed = 0, test_type::destructed = 0, test_type::released_seen = 0;
// Starts at 1, an address the handler is not called with, so a null seen later was really stored
// by the handler.
connect_point* test_type::size_asked_with = reinterpret_cast<connect_point*>(1);

class active_control_test : public memory_system_test {
 protected:
  // The base must set up the memory system first. The size is not reset here.
  void SetUp() override {
    memory_system_test::SetUp();
    test_type::constructed = test_type::destructed = test_type::released_seen = 0;
  }
  // The size class whose memory handed out this unit.
  std::uint32_t class_of(void* unit) {
    // The point right before the unit belongs to its block and is connected to the size class that
    // handed it out.
    auto* block_point = static_cast<connect_point*>(unit) - 1;
    command ask[2] = {command_word(msg_type_size), 0};
    block_point->send(ask);  // reaches the size class's point
    return std::uint32_t(command_int(ask, 1));
  }
};

TEST_F(active_control_test, the_table_gives_seven_classes) {
  ASSERT_EQ(global_active_control.class_count, 7u);
  std::uint32_t expected = 128;
  // expected runs 128, 256, 512 and so on, and reaches 8192 at i = 6.
  for (std::uint32_t i = 0; i < global_active_control.class_count; ++i, expected *= 2) {
    EXPECT_EQ(global_active_control.classes[i].piece_size, expected);
    EXPECT_EQ(global_active_control.classes[i].memory.piece_size(), std::int32_t(expected));
  }
  EXPECT_EQ(global_active_control.general_memory.piece_size(), configuration.active_block_size());
}

// A unit type of the largest size of each class, and one byte more.
TEST_F(active_control_test, units_of_every_size_class) {
  for (std::uint32_t i = 0; i < global_active_control.class_count; ++i) {
    const std::int32_t piece = std::int32_t(global_active_control.classes[i].piece_size);
    // The first size fills the piece exactly, the second needs one byte more and must move to the
    // next class.
    for (std::int32_t size : {piece - 2 * point, piece - 2 * point + 1}) {
      // For the last class the second size would need 8193 bytes, which no class holds; the errors
      // test covers that case.
      if (size + 2 * point > 8192) continue;
      test_type::size = size;
      // Set back each round, since the null of the previous round would hide a question that was
      // not asked.
      test_type::size_asked_with = reinterpret_cast<connect_point*>(1);
      void* unit = global_active_control.create_element(&test_type::class_handler);
      EXPECT_EQ(test_type::size_asked_with, nullptr);
      EXPECT_EQ(test_type::constructed, 1);
      const std::uint32_t expected = size == piece - 2 * point ? std::uint32_t(piece) : std::uint32_t(piece) * 2;
      EXPECT_EQ(class_of(unit), expected) << size;
      EXPECT_EQ(static_cast<unsigned char*>(unit)[size - 1], 0xc3);
      global_active_control.destroy_element(unit);
      EXPECT_EQ(test_type::destructed, 1);
      // The block went back to its class: the next unit of the class gets it.
      void* again = global_active_control.create_element(&test_type::class_handler);
      EXPECT_EQ(again, unit);
      global_active_control.destroy_element(again);
      // The second unit raised both counters to 2; the next round expects exactly 1 again.
      test_type::constructed = test_type::destructed = 0;
    }
  }
}

TEST_F(active_control_test, plain_allocations_pick_the_class_by_size_and_class_point) {
  // With its single point this request needs 128 bytes, the whole first class; one byte more goes
  // to 256.
  void* a = global_active_control.allocate(128 - point);
  EXPECT_EQ(class_of(a), 128u);
  void* b = global_active_control.allocate(128 - point + 1);
  EXPECT_EQ(class_of(b), 256u);
  void* c = global_active_control.allocate(8192 - point);
  EXPECT_EQ(class_of(c), 8192u);
  // destroy_element takes plain allocations as well as created units.
  for (void* p : {a, b, c}) global_active_control.destroy_element(p);
}

// Many units of random types against a model; all back at the end.
TEST_F(active_control_test, randomised_create_and_destroy) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(5);
  std::vector<std::pair<void*, std::int32_t>> live;
  for (int step = 0; step < 5000; ++step) {
    if (live.empty() || random() % 2) {
      // About one unit in ten draws from the full range, up to exactly 8192 - 2 * point; the
      // others stay within 400 bytes.
      test_type::size = 1 + std::int32_t(random() % (random() % 10 == 0 ? 8192 - 2 * point : 400));
      void* u = global_active_control.create_element(&test_type::class_handler);
      ASSERT_GE(class_of(u), std::uint32_t(test_type::size + 2 * point));
      // The size is stored with the unit because the next create changes test_type::size.
      live.push_back({u, test_type::size});
    } else {
      std::size_t i = random() % live.size();
      auto* bytes = static_cast<unsigned char*>(live[i].first);
      ASSERT_EQ(bytes[0], 0xc3);
      ASSERT_EQ(bytes[live[i].second - 1], 0xc3);
      global_active_control.destroy_element(live[i].first);
      // The last entry fills the gap, as the order of the live units does not matter.
      live[i] = live.back();
      live.pop_back();
    }
  }
  std::vector<live_range> ranges;
  for (auto& [u, s] : live) ranges.push_back({reinterpret_cast<std::uintptr_t>(u), std::uintptr_t(s)});
  EXPECT_FALSE(ranges_overlap(ranges));
  for (auto& [u, s] : live) global_active_control.destroy_element(u);
  EXPECT_EQ(test_type::constructed, test_type::destructed);
}

// Units still alive when active control ends are told through their class point.
TEST_F(active_control_test, destroy_tells_the_units_still_alive) {
  test_type::size = 40;
  // The returned pointers are dropped on purpose: both units must still be alive when destroy
  // runs.
  global_active_control.create_element(&test_type::class_handler);
  global_active_control.create_element(&test_type::class_handler);
  global_active_control.destroy();
  EXPECT_EQ(test_type::released_seen, 2);
  EXPECT_EQ(global_active_control.class_count, 0u);
  global_active_control.build();  // memory_system_exit destroys it again
}

using active_control_death = active_control_test;

TEST_F(active_control_death, errors) {
  // One byte above the largest unit: with its two points it needs 8193 bytes.
  test_type::size = 8192 - 2 * point + 1;
  EXPECT_MEMORY_DEATH("E0030", "active_control::create: Tul nagy aktiv elem meret, nincs kezelo hozzarendelve !",
                      global_active_control.create_element(&test_type::class_handler));
  EXPECT_MEMORY_DEATH("E0030", "active_control::create: Tul nagy aktiv elem meret, nincs kezelo hozzarendelve !",
                      global_active_control.allocate(8192 - point + 1));
  command unknown[1] = {command_word(msg_identify)};
  EXPECT_MEMORY_DEATH("E5226", "active_memory::actives: Nem kiertekelheto command !",
                      global_active_control.classes[0].class_point.call(unknown));
  void* plain = global_active_control.allocate(10);
  auto* block_point = static_cast<connect_point*>(plain) - 1;
  EXPECT_MEMORY_DEATH("E5281", "active_memory::empty_control: Nem kiertekelheto command !", block_point->call(unknown));
  // A plain allocation left at the end answers the release with E5281.
  EXPECT_MEMORY_DEATH("E5281", "active_memory::empty_control: Nem kiertekelheto command !",
                      global_active_control.destroy());
  // plain is still alive here, because the destroy above ran in the death test's child process.
  global_active_control.destroy_element(plain);
}

TEST(configuration_record, defaults) {
  configuration_record c;
  // Every word starts as 0xffffffff, so a word that set_defaults leaves out is caught by the loop
  // at the end.
  std::memset(&c, 0xff, sizeof c);
  c.set_defaults();
  EXPECT_EQ(c.connect_chain_block_size(), 64);  // pointer-sized chain slots: 7 per block
  EXPECT_EQ(c.connect_chain_first_blocks(), 1000);
  EXPECT_EQ(c.connect_chain_more_blocks(), 1000);
  EXPECT_EQ(c.active_block_size(), 16384);
  EXPECT_EQ(c.active_first_blocks(), 50);
  EXPECT_EQ(c.active_more_blocks(), 50);
  EXPECT_EQ(c.active_block_fit(), 32);
  EXPECT_EQ(c.reserved_7(), 256);
  EXPECT_EQ(c.axis_snap_epsilon(), 0.00001f);
  EXPECT_EQ(c.zero_epsilon(), 1e-16f);
  EXPECT_EQ(c.project_file_first_count(), 10);
  EXPECT_EQ(c.scene_chain_block_size(), 64);
  EXPECT_EQ(c.scene_chain_first_blocks(), 5000);
  EXPECT_EQ(c.texture_store_first(), 8000000);
  EXPECT_EQ(c.game_chain_block_size(), 64);
  EXPECT_EQ(c.same_moment_window(), 0.0001f);
  EXPECT_EQ(c.gravity_acceleration(), -0.001f);
  EXPECT_EQ(c.scratch_arena_first(), 100000);
  EXPECT_EQ(c.scratch_arena_more(), 100000);
  EXPECT_EQ(c.float_word(65), 0.0f);
  EXPECT_EQ(c.overlap_skin(), 0.0f);
  EXPECT_EQ(c.contact_speed_epsilon(), 1e-10f);
  EXPECT_EQ(c.static_model_offset_factor(), 0.02f);
  EXPECT_EQ(c.static_model_edge_factor(), 0.01f);
  EXPECT_EQ(c.milliseconds_per_second(), 1000.0f);
  EXPECT_EQ(c.option_control_priority(), 1);
  // Every word was written.
  for (int n = 0; n < configuration_word_count; ++n) EXPECT_NE(c.words[n], 0xffffffffu) << n;
  c.release();
}

}  // namespace
