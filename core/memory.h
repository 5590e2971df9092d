// The memory framework: the build record of every manager, the protocol by
// which managers take blocks from their parents, the safety header that marks
// those blocks, and the global memory at the root of the manager tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/connect.h"

// How a manager is built. Every manager links its parent point with `parent`.
struct memory_spec {
  connect_point* parent;             // the parent manager's child point
  std::int32_t first_allocation;     // bytes taken from the parent at build
  std::int32_t second_allocation;    // bytes taken each time it runs out (>= 1)
  std::int32_t piece_size;           // fixed piece size, or the minimum piece
  std::int32_t fit;                  // piece alignment: a power of two, >= 4
};

// Managers hold addresses inside their pieces (free-list links, headers), so
// every fit is raised to at least the alignment of an address. A smaller fit
// in a memory_spec (4 is common) is accepted and served at this alignment.
constexpr std::int32_t memory_fit_floor = static_cast<std::int32_t>(alignof(std::uintptr_t));

// Checks a memory_spec's fit (power of two, >= 4) and returns the fit to serve.
inline bool memory_fit_is_valid(std::int32_t fit) {
  return fit >= 4 && (fit & (fit - 1)) == 0;
}
inline std::int32_t memory_served_fit(std::int32_t fit) {
  return fit < memory_fit_floor ? memory_fit_floor : fit;
}
inline std::uintptr_t memory_round_up(std::uintptr_t value, std::uintptr_t fit) {
  return (value + fit - 1) & ~(fit - 1);
}
inline std::uintptr_t memory_round_down(std::uintptr_t value, std::uintptr_t fit) {
  return value & ~(fit - 1);
}

// ---- The manager protocol ------------------------------------------------
// msg_memory_allocate {14, size, piece}: the parent answers a block in word 2
//   (0 when it has none) and may replace word 1 with the size it grants.
// msg_memory_free {15, address}: gives a block (or a mark) back.
// msg_memory_release {13}: passed down the tree when a manager goes away.

// Asks the parent for `size` bytes; *granted receives word 1 of the answer.
// Returns the block, or null when the parent has none.
void* memory_ask_parent(connect_point* parent_point, std::int32_t size, std::int32_t* granted);
// Gives a block back to the parent.
void memory_give_parent(connect_point* parent_point, void* block);
// Sends msg_memory_release to the children linked to a child point.
void memory_release_children(connect_point* child_point);

// ---- Safety ids ----------------------------------------------------------
// In front of every block that a manager takes from the system heap or from
// its parent: a 4-character tag and the address of the bytes behind the
// header. A released header holds "****" and 0.
struct safety_header {
  char tag[4];
  std::uint32_t unused;  // keeps the address field aligned
  void* address;
};
constexpr std::size_t safety_header_size = sizeof(safety_header);

void* create_safety_id_func(const char* tag, void* block);
safety_header* check_safety_id_func(const char* tag, void* data);
safety_header* kill_safety_id_func(const char* tag, void* data);

// ---- Global memory -------------------------------------------------------
// One system block: safety header "glob", the piece record, then the data.
struct global_piece {
  safety_header safety;
  global_piece* previous;
  global_piece* next;
  std::uintptr_t size;  // the whole block: data size + global_piece_overhead
};
constexpr std::size_t global_piece_overhead = sizeof(global_piece);

struct memory_global {
  global_piece* pieces;            // newest piece
  std::int64_t total;              // bytes taken from the system, overheads included
  connect_point child_point;       // memory_global::child
  connect_point chain_child_point; // memory_global::child_of_connect_chain

  void init();
  global_piece* create_piece(std::int32_t size);
  void* allocate(std::int32_t size);
  void release_piece(void* data);
  std::int64_t get_allocated() const { return total; }
  // The end of the memory system's root: release down, disconnect, free all.
  void release_all();

  static std::int32_t child(connect_point* point, command* cmd);
  static std::int32_t child_of_connect_chain(connect_point* point, command* cmd);
};

extern memory_global global_memory;

// Builds the global memory and the managers that live as long as it, in order;
// memory_system_exit takes them down in reverse.
void memory_system_init();
void memory_system_exit();
