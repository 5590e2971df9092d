/*
 * Grows and shrinks chains of one-word slots a block at a time. Each change rewrites the caller's
 * handle and keeps the ring of blocks closed through the marked link of the last one. build sets
 * the masks on which the other calls rely.
 */
#include "core/chain_pool.h"

chain_pool connect_chain_pool;
chain_pool movable_handle_pool;

// With 64-byte blocks and 8-byte words, offset_mask is 63 and a block holds 7 slots.
void chain_pool::build(const memory_spec* spec) {
  block_size = static_cast<std::uintptr_t>(spec->piece_size);
  block_mask = ~(block_size - 1);
  offset_mask = block_size - 1;
  slots_per_block = (block_size - chain_slot_size) / chain_slot_size;
  memory.build(spec);
}

void chain_pool::destroy() { memory.destroy(); }

std::uintptr_t* chain_pool::append_block(std::uintptr_t* handle) {
  auto* block = static_cast<std::uintptr_t*>(memory.create());
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  if (*handle == empty_chain) {
    block[0] = address | 1;
  } else {
    // The new block takes over the marked link to the first; the old last block then links to the
    // new one.
    std::uintptr_t* last = block_of(*handle, block_mask);
    block[0] = last[0];
    last[0] = address;
  }
  *handle = address + chain_slot_size;
  return block + 1;
}

void chain_pool::remove_last(std::uintptr_t* handle) {
  std::uintptr_t* block = block_of(*handle, block_mask);
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  if (*handle != address + chain_slot_size) {
    *handle -= chain_slot_size;
    return;
  }
  if (block[0] == (address | 1)) {
    *handle = empty_chain;
  } else {
    // Walk the ring from the first block to the predecessor of the last.
    auto* previous = reinterpret_cast<std::uintptr_t*>(block[0] & ~std::uintptr_t(1));
    while (previous[0] != address) previous = reinterpret_cast<std::uintptr_t*>(previous[0]);
    // The predecessor inherits the marked link; with 64-byte blocks and 8-byte words the handle
    // lands on its offset 56.
    previous[0] = block[0];
    *handle = reinterpret_cast<std::uintptr_t>(previous) + block_size - chain_slot_size;
  }
  memory.release(block);
}

void chain_pool::clear(std::uintptr_t* handle) {
  if (*handle == empty_chain) return;
  std::uintptr_t* last = block_of(*handle, block_mask);
  auto* block = reinterpret_cast<std::uintptr_t*>(last[0] & ~std::uintptr_t(1));
  for (;;) {
    // Read before the release, after which the block no longer belongs to the chain.
    std::uintptr_t* next = reinterpret_cast<std::uintptr_t*>(block[0] & ~std::uintptr_t(1));
    memory.release(block);
    if (block == last) break;
    block = next;
  }
  *handle = empty_chain;
}
