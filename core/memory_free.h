// Free-list memory: pieces of any size carved first fit from blocks taken
// from the parent; a freed piece merges with its free neighbours in its block.
// Under AddressSanitizer a free piece's data (its free record included) is
// poisoned; the piece headers never are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/connect.h"
#include "core/memory.h"
#include "core/memory_points.h"

// Piece flags.
constexpr std::uintptr_t memory_piece_free = 1;
constexpr std::uintptr_t memory_piece_first = 2;
constexpr std::uintptr_t memory_piece_last = 4;

// The header in front of every piece's data.
struct memory_piece {
  memory_piece* previous;  // the all-pieces list (address order within a block)
  memory_piece* next;
  std::uintptr_t size;     // data size in bytes
  std::uintptr_t flags;

  char* data() { return reinterpret_cast<char*>(this + 1); }
  static memory_piece* of(void* data) { return static_cast<memory_piece*>(data) - 1; }
};
constexpr std::size_t memory_piece_header_size = sizeof(memory_piece);

// The record at the start of a free piece's data, linking the free list.
struct memory_free_record {
  memory_free_record* previous;
  memory_free_record* next;
};
// The smallest data size of a piece: a free piece holds its free record.
constexpr std::int32_t memory_piece_minimum = static_cast<std::int32_t>(sizeof(memory_free_record));

// A block from the parent: safety header, block record, then the pieces.
struct memory_free_block {
  safety_header safety;
  memory_free_block* previous;
  memory_free_block* next;
  std::uintptr_t size;  // the whole block: area + memory_free_block_overhead
};
constexpr std::size_t memory_free_block_overhead = sizeof(memory_free_block);

// The piece store shared by the free-list and the movable memory.
struct memory_piece_handle {
  memory_piece* pieces;           // every piece of every block
  std::int32_t minimum;           // smallest data size
  std::int32_t fit;               // served alignment of piece data
  memory_free_record* free_list;  // the record put there last

  // Checks the fit and sets minimum and fit from a spec; empties the lists.
  void build_piece(const memory_spec* spec);
  // Makes the area of a new block one free piece, first and last in it.
  void add_area(char* area, std::int64_t size);
  // First fit for n data bytes (n already rounded); null when none fits.
  memory_piece* find(std::uintptr_t n);
  // Cuts n bytes from the top of free piece p; returns the used piece.
  memory_piece* carve(memory_piece* p, std::uintptr_t n);
  // Frees a used piece and merges it with free neighbours in its block.
  void free_piece(memory_piece* p);
  // The data size one piece would have if all free space were joined.
  std::int64_t get_free_size() const;

  void push_free(memory_piece* p);
  void unlink_free(memory_piece* p);
  void unlink_piece(memory_piece* p);
  // The free record linked behind r (0 at the end of the list).
  static memory_free_record* next_free(const memory_free_record* r);
  // Rounds a request up to the minimum and to the address alignment.
  std::uintptr_t need(std::int64_t size) const;
  // Tells the child managers, gives every block (safety id `tag`) back to
  // the parent, empties the lists and unlinks both points: the common end of
  // the free-list and the movable memory.
  void release_blocks(memory_free_block** blocks, const char* tag, connect_point* parent_point,
                      connect_point* child_point);
};

struct memory_free {
  memory_piece_handle store;
  std::int32_t second_allocation;
  memory_free_block* blocks;
  connect_point parent_point;  // memory_parent_handler
  connect_point child_point;   // memory_child_handler

  void build(const memory_spec* spec);
  void create_piece(std::int32_t size);
  void* create(std::int32_t size);
  void release(void* data);
  void destroy();
  std::int64_t get_free_size() const { return store.get_free_size(); }

  // What its parent and child points do (core/memory_points.h).
  static constexpr memory_point_codes point_codes = {"E5230", "memory_free::parent: Nem kiertekelheto command !",
                                                     "E5231", "memory_free::child: Nem kiertekelheto command !"};
  void release_to_parent() { destroy(); }
  void answer_allocate(command* cmd) { command_set_ptr(cmd, 2, create(command_int(cmd, 1))); }
  void answer_free(void* piece) { release(piece); }
};
