// Sending through points and adding/removing chain peers.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/chain_pool.h"
#include "core/configuration.h"
#include "core/connect.h"
#include "core/memory.h"

namespace {

void build_pool() {
  static bool built = false;
  if (built) return;
  built = true;
  // The core benchmarks share one executable whose main may have started
  // the memory system already.
  if (global_memory.child_point.handler != nullptr) return;
  configuration.set_defaults();
  memory_system_init();
}

std::int32_t counting_handler(connect_point*, command* cmd) {
  cmd[1] += 1;
  return 0;
}

void BM_send_direct(benchmark::State& state) {
  build_pool();
  connect_point sender, peer;
  sender.init(null_handler);
  peer.init(counting_handler);
  sender.add_peer(&peer);
  command cmd[2] = {1000, 0};
  for (auto _ : state) {
    sender.send(cmd);
    benchmark::DoNotOptimize(cmd);
  }
}
BENCHMARK(BM_send_direct);

// Sending to N peers of a chain; items are handler calls.
void BM_send_chain(benchmark::State& state) {
  build_pool();
  connect_point sender;
  sender.init(null_handler);
  std::vector<connect_point> peers(static_cast<std::size_t>(state.range(0)));
  for (auto& p : peers) {
    p.init(counting_handler);
    sender.add_peer(&p);
  }
  command cmd[2] = {1000, 0};
  for (auto _ : state) {
    sender.send(cmd);
    benchmark::DoNotOptimize(cmd);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  sender.reset();
}
BENCHMARK(BM_send_chain)->Arg(2)->Arg(8)->Arg(64);

// One peer added and removed on a chain of 8: no heap call, a freed slot reused.
void BM_add_remove_peer(benchmark::State& state) {
  build_pool();
  connect_point sender, extra;
  sender.init(null_handler);
  extra.init(counting_handler);
  std::vector<connect_point> peers(8);
  for (auto& p : peers) {
    p.init(counting_handler);
    sender.add_peer(&p);
  }
  for (auto _ : state) {
    sender.add_peer(&extra);
    sender.remove_peer(&extra);
  }
  sender.reset();
}
BENCHMARK(BM_add_remove_peer);

}  // namespace

// The main of the core benchmarks is in memory_bench.cpp.
