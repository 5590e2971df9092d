// Movable memory: a free-list memory whose pieces are reached through handles
// (slots that always hold the piece's current address), so that used pieces
// can be slid together when free space is split.
//
// A movable piece's data begins with the back word, the address of its handle
// slot; the user's data follows it. The handle slots live in a chain of
// movable_handle_pool whose last slot is a sentinel holding the head of the
// free slots (0 for none); a free slot holds the next free slot | 1, and the
// list ends at the value 1. Free space is poisoned under AddressSanitizer as
// in the free-list memory; the handle slots never are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/chain_pool.h"
#include "core/connect.h"
#include "core/memory.h"
#include "core/memory_free.h"
#include "core/memory_points.h"

constexpr std::size_t memory_movable_back_word_size = sizeof(std::uintptr_t);

using memory_handle = std::uintptr_t*;

struct memory_movable {
  memory_piece_handle store;     // pieces, minimum, fit, free list
  std::uintptr_t handles;        // the handle chain; empty_chain when empty
  std::int32_t second_allocation;
  memory_free_block* blocks;     // tag "move"
  connect_point parent_point;    // memory_parent_handler
  connect_point child_point;     // memory_child_handler

  void build(const memory_spec* spec);
  void create_piece(std::int32_t size);
  // Returns the user's data; valid until the next create on this manager.
  void* create(std::int32_t size);
  void release(void* data);
  static memory_handle piece_handle(void* data) {
    return *reinterpret_cast<memory_handle*>(static_cast<char*>(data) - memory_movable_back_word_size);
  }
  static void* handle_data(memory_handle handle) {
    return reinterpret_cast<char*>(*handle) + memory_movable_back_word_size;
  }
  void release_handle(std::uintptr_t* back_word);
  void take_handle(char* piece_data);
  std::int64_t get_free_size() const { return store.get_free_size(); }
  memory_piece* compact(std::uintptr_t need);
  // Releases the children, gives every block back and disconnects.
  void release_all();

  // What its parent and child points do (core/memory_points.h).
  static constexpr memory_point_codes point_codes = {"E5234", "memory_movable::parent: Nem kiertekelheto command !",
                                                     "E5235", "memory_movable::child: Nem kiertekelheto command !"};
  void release_to_parent() { release_all(); }
  void answer_allocate(command* cmd) { command_set_ptr(cmd, 2, create(command_int(cmd, 1))); }
  void answer_free(void* piece) { release(piece); }

 private:
  memory_piece* find_or_compact(std::uintptr_t need);
};
