// Chain pools: growable lists of one-word slots in blocks of a power-of-two
// size, aligned to that size, so that a list is named by one word (the address
// of its last slot) and the block of any slot is found by masking.
//
// Block layout: word 0 links the next block of the same chain; the other words
// are slots. The blocks of a chain form a ring: the last block's word 0 holds
// the first block's address with bit 0 set.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/memory_fix.h"

constexpr std::uintptr_t chain_slot_size = sizeof(std::uintptr_t);
// The empty chain: adding one slot size gives 0.
constexpr std::uintptr_t empty_chain = std::uintptr_t(0) - sizeof(std::uintptr_t);

struct chain_pool {
  memory_fix memory;           // the blocks
  std::uintptr_t block_size;   // a power of two
  std::uintptr_t block_mask;   // address & block_mask is the block
  std::uintptr_t offset_mask;  // block_size - 1
  std::uintptr_t slots_per_block;

  static std::uintptr_t* block_of(std::uintptr_t address, std::uintptr_t mask) {
    return reinterpret_cast<std::uintptr_t*>(address & mask);
  }

  std::uintptr_t* first_slot(std::uintptr_t handle) {
    if (handle == empty_chain) return nullptr;
    std::uintptr_t ring = *block_of(handle, block_mask);
    return reinterpret_cast<std::uintptr_t*>((ring & ~std::uintptr_t(1)) + chain_slot_size);
  }
  std::uintptr_t* next_slot(std::uintptr_t handle, std::uintptr_t* slot) {
    const auto address = reinterpret_cast<std::uintptr_t>(slot);
    if (address == handle) return nullptr;
    const std::uintptr_t next = address + chain_slot_size;
    if (next & offset_mask) return reinterpret_cast<std::uintptr_t*>(next);
    return reinterpret_cast<std::uintptr_t*>(*block_of(address, block_mask) + chain_slot_size);
  }
  // Appends a slot (its content is not set) and returns it.
  std::uintptr_t* append(std::uintptr_t* handle) {
    const std::uintptr_t next = *handle + chain_slot_size;
    if (next & offset_mask) {
      *handle = next;
      return reinterpret_cast<std::uintptr_t*>(next);
    }
    return append_block(handle);
  }
  // Removes the last slot; not for an empty chain.
  void remove_last(std::uintptr_t* handle);
  // Gives every block back, first to last, and empties the chain.
  void clear(std::uintptr_t* handle);

  void build(const memory_spec* spec);
  void destroy();

 private:
  std::uintptr_t* append_block(std::uintptr_t* handle);
};

// The chains of connect points with two or more peers.
extern chain_pool connect_chain_pool;
// The handle chains of every movable memory.
extern chain_pool movable_handle_pool;
