// Stack memory: allocations are taken in order from large pieces and given
// back by rewinding to a mark. Every allocation is rounded up to a multiple of
// memory_simple_alignment and starts at such a multiple, so that pointers and
// floats may be stored in any allocation. Under AddressSanitizer the space
// behind the current position is poisoned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/connect.h"
#include "core/memory.h"
#include "core/memory_points.h"
#include "core/memory_poison.h"

constexpr std::uintptr_t memory_simple_alignment = alignof(std::uintptr_t);

// The head of a piece taken from the parent.
struct memory_simple_piece {
  memory_simple_piece* previous;
  char* data_start;  // piece + memory_simple_piece_header_size
  char* data_end;    // piece + the size the parent granted
};
constexpr std::size_t memory_simple_piece_header_size = sizeof(memory_simple_piece);

struct memory_simple {
  char* base;                    // data start of the first piece: the empty mark
  memory_simple_piece* current;  // the piece allocations come from
  char* position;                // the next free byte in it
  std::int32_t second_allocation;
  connect_point parent_point;  // memory_parent_handler
  connect_point child_point;   // memory_child_handler

  void build(const memory_spec* spec);
  void* create(std::int32_t size) {
    const std::uintptr_t n = (std::uintptr_t(std::uint32_t(size)) + memory_simple_alignment - 1) & ~(memory_simple_alignment - 1);
    if (std::uintptr_t(current->data_end - position) > n) {
      char* result = position;
      position += n;
      memory_unpoison(result, n);
      return result;
    }
    return create_in_new_piece(n);
  }
  void get_mark(char** mark) const { *mark = position; }
  void free_to_mark(char* mark);
  void reset_to_mark(char* mark) { free_to_mark(mark); }
  void destroy();
  // Where a user drops data that stays until the next rewind.
  static void empty_destroy() {}

  // What its parent and child points do (core/memory_points.h).
  static constexpr memory_point_codes point_codes = {"E5236", "memory_simple::parent: Nem kiertekelheto command !",
                                                     "E5237", "memory_simple::child: Nem kiertekelheto command !"};
  void release_to_parent() { destroy(); }
  void answer_allocate(command* cmd) { command_set_ptr(cmd, 2, create(command_int(cmd, 1))); }
  void answer_free(void* piece) { free_to_mark(static_cast<char*>(piece)); }

 private:
  void* create_in_new_piece(std::uintptr_t n);
};

// The game system's arena for collision model lists; its users are linked to
// the user point and receive msg_scratch_released when it is released.
struct scratch_arena {
  memory_simple memory;
  connect_point user_point;  // empty_connect_handler

  void build();
  void add_user(connect_point* point);
  void release();
};

extern scratch_arena global_scratch_arena;
