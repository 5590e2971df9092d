// The start and end of the memory system: the global memory and the managers
// that live as long as it.
#include "core/active_control.h"
#include "core/chain_pool.h"
#include "core/configuration.h"
#include "core/file_memory.h"
#include "core/memory.h"

// Handle chains of the movable memories: 512-byte blocks of 63 slots.
constexpr std::int32_t movable_handle_block_size = 512;
constexpr std::int32_t movable_handle_first_allocation = 102400;
constexpr std::int32_t movable_handle_second_allocation = 25600;

void memory_system_init() {
  // 1. The root.
  global_memory.init();
  // 2. The connect chains, from the chain child point.
  const std::int32_t block = configuration.connect_chain_block_size();
  memory_spec chains = {&global_memory.chain_child_point, block * configuration.connect_chain_first_blocks(),
                        block * configuration.connect_chain_more_blocks(), block, block};
  connect_chain_pool.build(&chains);
  // 3. The handle pool of the movable memories.
  memory_spec handles = {&global_memory.child_point, movable_handle_first_allocation,
                         movable_handle_second_allocation, movable_handle_block_size,
                         movable_handle_block_size};
  movable_handle_pool.build(&handles);
  // 4. Active control.
  global_active_control.build();
  // 5. The file memory, last.
  global_file_memory.create();
}

void memory_system_exit() {
  // The file memory first: it closes every file that is still linked.
  global_file_memory.destroy();
  global_active_control.destroy();
  // The end of the global memory: its children are released and unlinked,
  // the chain pool goes, and every piece still held is freed.
  global_memory.release_all();
  connect_chain_pool.destroy();
  while (global_memory.pieces) global_memory.release_piece(global_memory.pieces + 1);
}
