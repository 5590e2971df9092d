/*
 * Tests the global memory at the root of the managers, and the safety id that marks its pieces.
 * Each piece carries a header in front of its data with a tag, links to its neighbours and a size
 * that counts the header, and a running total follows allocations and releases. Releasing checks
 * the tag first, so wrong or already released addresses end the process with E0045. The last test
 * works on a plain array and needs no manager.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "core/memory_fix.h"
#include "core/memory_free.h"
#include "memory_test_support.h"

using memory_global_test = memory_system_test;

TEST_F(memory_global_test, piece_counts_data_and_overhead_in_the_total) {
  const std::int64_t before = global_memory.get_allocated();
  void* a = global_memory.allocate(100);
  EXPECT_EQ(global_memory.get_allocated(), before + 100 + std::int64_t(global_piece_overhead));
  auto* piece = static_cast<global_piece*>(a) - 1;
  EXPECT_EQ(std::memcmp(piece->safety.tag, "glob", 4), 0);
  // The id stores the address right behind the safety header, where previous begins. That is also
  // the address create_safety_id_func returns.
  EXPECT_EQ(piece->safety.address, &piece->previous);
  EXPECT_EQ(piece->size, 100 + global_piece_overhead);
  EXPECT_EQ(global_memory.pieces, piece);
  global_memory.release_piece(a);
  EXPECT_EQ(global_memory.get_allocated(), before);
}

TEST_F(memory_global_test, pieces_are_doubly_linked_and_unlink_from_any_place) {
  // A braced list is evaluated from left to right, so p[0] is the oldest piece and the list runs
  // p[2], p[1], p[0]. The releases then unlink from the middle, from the head and finally the sole
  // piece left.
  void* p[3] = {global_memory.allocate(8), global_memory.allocate(16), global_memory.allocate(24)};
  global_memory.release_piece(p[1]);
  auto* newest = static_cast<global_piece*>(p[2]) - 1;
  auto* oldest = static_cast<global_piece*>(p[0]) - 1;
  EXPECT_EQ(newest->next, oldest);
  EXPECT_EQ(oldest->previous, newest);
  global_memory.release_piece(p[2]);
  EXPECT_EQ(oldest->previous, nullptr);
  global_memory.release_piece(p[0]);
}

TEST_F(memory_global_test, child_points_serve_the_protocol_and_leave_the_granted_size) {
  for (connect_point* point : {&global_memory.child_point, &global_memory.chain_child_point}) {
    // Word 1 carries the size in and the granted size out, and word 2 receives the address. The
    // reply is 40, without the header that the global memory adds for itself.
    command cmd[3] = {command_word(msg_memory_allocate), command_word(std::int32_t(40)), 0};
    point->call(cmd);
    EXPECT_EQ(command_int(cmd, 1), 40);
    ASSERT_NE(command_ptr<void>(cmd, 2), nullptr);
    command give[2] = {command_word(msg_memory_free), cmd[2]};
    point->call(give);
  }
}

TEST_F(memory_global_test, exit_frees_what_managers_did_not_give_back) {
  memory_fix fix;
  memory_spec spec = {&global_memory.child_point, 1000, 1000, 24, 8};
  fix.build(&spec);
  fix.create();
  fix.destroy();  // keeps its blocks in the global memory
  global_memory.allocate(77);
  // The piece of 77 is far too small to reach this alone, so the block of the destroyed memory_fix
  // must still be counted.
  EXPECT_GT(global_memory.get_allocated(), 1000);
  // TearDown checks that the total comes back to 0.
}

using memory_global_death = memory_system_test;

TEST_F(memory_global_death, the_safety_id_catches_a_piece_freed_twice) {
  void* a = global_memory.allocate(64);
  global_memory.release_piece(global_memory.allocate(64));
  EXPECT_MEMORY_DEATH("E0045", "check_safety_id_func: A memoria azonositas nem sikerult !", {
        global_memory.release_piece(a);
        global_memory.release_piece(a);
      });
}

TEST_F(memory_global_death, the_safety_id_catches_a_piece_of_another_manager) {
  memory_fix fix;
  memory_spec spec = {&global_memory.child_point, 4096, 4096, 64, 8};
  fix.build(&spec);
  memory_free free_memory;
  memory_spec free_spec = {&global_memory.child_point, 4096, 4096, 16, 8};
  free_memory.build(&free_spec);
  // Both addresses lie inside blocks that came from the global memory, but neither is the start of
  // a global piece's data. The bytes before them belong to the other managers, so no "glob" tag is
  // found.
  void* fixed = fix.create();
  void* carved = free_memory.create(100);
  EXPECT_MEMORY_DEATH("E0045", "check_safety_id_func: A memoria azonositas nem sikerult !", global_memory.release_piece(fixed));
  EXPECT_MEMORY_DEATH("E0045", "check_safety_id_func: A memoria azonositas nem sikerult !", global_memory.release_piece(carved));
  free_memory.destroy();
  fix.destroy();
}

TEST_F(memory_global_death, a_foreign_or_damaged_piece_is_caught) {
  void* foreign = std::malloc(64);
  EXPECT_MEMORY_DEATH("E0045", "check_safety_id_func: A memoria azonositas nem sikerult !",
                      global_memory.release_piece(foreign));
  std::free(foreign);
  void* a = global_memory.allocate(64);
  // "free" is a valid tag of another manager, so the check has to compare with the expected tag
  // and not just accept a known one.
  std::memcpy((static_cast<global_piece*>(a) - 1)->safety.tag, "free", 4);
  EXPECT_MEMORY_DEATH("E0045", "check_safety_id_func: A memoria azonositas nem sikerult !",
                      global_memory.release_piece(a));
  // The tag is put back because the release below runs in the test's own process and must pass the
  // check.
  std::memcpy((static_cast<global_piece*>(a) - 1)->safety.tag, "glob", 4);
  global_memory.release_piece(a);
}

TEST_F(memory_global_death, errors_of_the_global_memory) {
  EXPECT_MEMORY_DEATH("E3380", "memory_global::create_piece: Nulla hosszu memoriat akarunk foglalni !", global_memory.allocate(0));
  command unknown[1] = {command_word(msg_identify)};
  EXPECT_MEMORY_DEATH("E5232", "memory_global::child: Nem kiertekelheto command !", global_memory.child_point.call(unknown));
  EXPECT_MEMORY_DEATH("E5233", "memory_global::child_of_connect_chain: Nem kiertekelheto command !", global_memory.chain_child_point.call(unknown));
  // A negative size passes the zero check. The need is reported with the header's 40 bytes added:
  // -100 + 40 = -60.
  EXPECT_MEMORY_DEATH_FORMATTED("*", "Can't allocate memory ! (need: -60 bytes)", global_memory.allocate(-100));
}

TEST(safety_id, create_check_and_kill) {
  alignas(16) unsigned char block[64] = {};
  void* data = create_safety_id_func("move", block);
  EXPECT_EQ(data, block + safety_header_size);
  EXPECT_EQ(check_safety_id_func("move", data), reinterpret_cast<safety_header*>(block));
  EXPECT_EQ(kill_safety_id_func("move", data), reinterpret_cast<safety_header*>(block));
  EXPECT_EQ(std::memcmp(block, "****", 4), 0);
  EXPECT_EQ(reinterpret_cast<safety_header*>(block)->address, nullptr);
  EXPECT_MEMORY_DEATH("E0045", "check_safety_id_func: A memoria azonositas nem sikerult !", check_safety_id_func("move", data));
  // The id is created again at the same place, so data is valid once more and the next check can
  // fail on the tag alone.
  create_safety_id_func("move", block);
  EXPECT_MEMORY_DEATH("E0045", "check_safety_id_func: A memoria azonositas nem sikerult !", check_safety_id_func("free", data));
  EXPECT_MEMORY_DEATH("E3385", "create_safety_id_func: Nulla a memoria cim !", create_safety_id_func("move", nullptr));
  EXPECT_MEMORY_DEATH("E3386", "check_safety_id_func: Nulla a memoria cim !", check_safety_id_func("move", nullptr));
  EXPECT_MEMORY_DEATH("E3388", "kill_safety_id_func: Nulla a memoria cim !", kill_safety_id_func("move", nullptr));
}
