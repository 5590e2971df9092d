// Fixed-size memory: pieces of one size from a free list, refilled from the
// parent in blocks. Pieces carry no header; a free piece's first word links
// the next free piece. Under AddressSanitizer a free piece is poisoned whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/connect.h"
#include "core/memory.h"
#include "core/memory_points.h"
#include "core/memory_poison.h"

// The head of a block taken from the parent; the pieces follow from the first
// multiple of the fit at or after the end of this header.
struct memory_fix_block {
  memory_fix_block* previous;
  memory_fix_block* next;
  std::uintptr_t size;  // the size the parent granted
};
constexpr std::size_t memory_fix_block_header_size = sizeof(memory_fix_block);

// The piece store: piece size, fit, free list and blocks.
struct memory_fix_handle {
  std::int32_t piece_size;  // the memory_spec's piece size rounded up to the fit
  std::int32_t fit;         // the served fit (at least memory_fit_floor)
  void* free_list;          // first free piece; 0 ends the list
  memory_fix_block* blocks; // newest block

  // Takes a block of `size` granted bytes into the store and returns the
  // usable bytes (a block smaller than one piece is fatal).
  std::int64_t add(void* block, std::int64_t size);
};

struct memory_fix {
  memory_fix_handle handle;
  std::int32_t second_allocation;
  connect_point parent_point;  // memory_parent_handler
  connect_point child_point;   // memory_child_handler

  void build(const memory_spec* spec);
  void create_free_space(std::int32_t bytes);
  void* create() {
    void* piece = handle.free_list;
    if (!piece) {
      create_free_space(second_allocation);
      piece = handle.free_list;
    }
    memory_unpoison(piece, std::size_t(handle.piece_size));
    handle.free_list = *static_cast<void**>(piece);
    return piece;
  }
  void release(void* piece) {
    *static_cast<void**>(piece) = handle.free_list;
    handle.free_list = piece;
    memory_poison(piece, std::size_t(handle.piece_size));
  }
  // The free piece linked behind a free piece (0 at the end of the list).
  static void* next_free(void* piece) { return memory_own_load(static_cast<void* const*>(piece)); }
  // Releases the children and disconnects; the blocks stay with the parent,
  // usable again for whoever it hands them to next.
  void destroy();
  std::int32_t piece_size() const { return handle.piece_size; }
  // Gives every block back to the parent (before destroy), so that a pool
  // that goes away leaves its parent as it found it.
  void give_blocks_back();

  // What its parent and child points do (core/memory_points.h).
  static constexpr memory_point_codes point_codes = {"E5228", "memory_fix::parent: Nem kiertekelheto command !",
                                                     "E5229", "memory_fix::child: Nem kiertekelheto command !"};
  void release_to_parent() { destroy(); }
  void answer_allocate(command* cmd) {
    command_set_int(cmd, 1, handle.piece_size);
    command_set_ptr(cmd, 2, create());
  }
  void answer_free(void* piece) { release(piece); }
};
