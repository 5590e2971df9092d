// Builds the connect chain pool for the connect tests: 32-byte blocks from
// the global memory's chain child point (three slots per block on 64-bit, so
// that chains cross block boundaries early).
#pragma once

#include "core/chain_pool.h"
#include "core/memory.h"

inline void ensure_connect_chain_pool() {
  static bool built = false;
  if (built) return;
  built = true;
  global_memory.init();
  memory_spec spec{&global_memory.chain_child_point, 32 * 1000, 32 * 1000, 32, 32};
  connect_chain_pool.build(&spec);
}
