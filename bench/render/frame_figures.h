// What the frame benchmarks report beside their times: the median and
// 90th-percentile ms of single frames and the frames per second over them,
// and a hash of the pixels drawn, so that a faster frame can be checked to
// draw the same image (the Fixed runs put the hash in their label).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace frame_figures {

// The ms of each frame, in the order they ran.
struct frame_times {
  std::vector<double> ms;

  template <class Frame>
  void time(Frame&& frame) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    const auto stop = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
  }

  void report(benchmark::State& state) {
    if (ms.empty()) return;
    double sum = 0.0;
    for (double m : ms) sum += m;
    std::sort(ms.begin(), ms.end());
    auto percentile = [&](double p) {
      return ms[std::min(ms.size() - 1, std::size_t(p * double(ms.size() - 1) + 0.5))];
    };
    state.counters["median_ms"] = percentile(0.5);
    state.counters["p90_ms"] = percentile(0.9);
    state.counters["fps"] = 1000.0 * double(ms.size()) / sum;
  }
};

// FNV-1a over 64-bit words (a tail of fewer than 8 bytes byte by byte),
// continued from `h`.
inline std::uint64_t hash_pixels(const std::uint8_t* p, std::size_t bytes, std::uint64_t h = 1469598103934665603u) {
  constexpr std::uint64_t prime = 1099511628211u;
  std::size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * prime;
  }
  for (; i < bytes; ++i) h = (h ^ p[i]) * prime;
  return h;
}

inline void label_hash(benchmark::State& state, std::uint64_t h) {
  char text[40];
  std::snprintf(text, sizeof text, "image %016llx", static_cast<unsigned long long>(h));
  state.SetLabel(text);
}

}  // namespace frame_figures
