// The mixer: 32 playing 22050 Hz sounds mixed to 44100 Hz stereo. One
// iteration mixes one second of audio, so the time per iteration is the
// fraction of one core that the mixing takes (counter core_fraction).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/host/sound_host.h"

namespace {

void mix_32_sounds(benchmark::State& state) {
  const int sounds = 32;
  host_dsound* ds = nullptr;
  if (host_dsound_create_offline(&ds, 44100) != host_ds_ok) {
    state.SkipWithError("no mixer");
    return;
  }
  const int channels = static_cast<int>(state.range(0));
  host_wave_format format{1, static_cast<std::uint16_t>(channels), 22050,
                          static_cast<std::uint32_t>(22050 * 2 * channels),
                          static_cast<std::uint16_t>(2 * channels), 16, 0};
  // One second of a sine per sound, at different pitches, volumes and pans.
  std::vector<std::int16_t> samples(22050 * channels);
  std::vector<host_dsound_buffer*> buffers;
  for (int s = 0; s < sounds; ++s) {
    for (int i = 0; i < 22050; ++i) {
      for (int c = 0; c < channels; ++c) {
        samples[i * channels + c] =
            static_cast<std::int16_t>(3000.0f * std::sin(6.2831853f * (200.0f + 37.0f * s) * i / 22050.0f));
      }
    }
    host_dsound_buffer_desc desc{0x100E2, static_cast<std::uint32_t>(samples.size() * 2), &format};
    host_dsound_buffer* b = nullptr;
    if (host_dsound_create_buffer(ds, &desc, &b) != host_ds_ok) {
      state.SkipWithError("no buffer");
      return;
    }
    void* p1 = nullptr;
    std::uint32_t n1 = 0;
    host_dsound_buffer_lock(b, 0, desc.buffer_bytes, &p1, &n1, nullptr, nullptr, host_dsblock_entirebuffer);
    std::memcpy(p1, samples.data(), n1);
    host_dsound_buffer_unlock(b, p1, n1, nullptr, 0);
    host_dsound_buffer_set_volume(b, -100 * (s % 10));
    host_dsound_buffer_set_pan(b, 600 * (s - 16));
    // Starting positions spread over the sound.
    host_dsound_buffer_set_current_position(b, static_cast<std::uint32_t>(s * 1000 * format.block_align));
    host_dsound_buffer_play(b, host_dsbplay_looping);
    buffers.push_back(b);
  }
  std::vector<std::int16_t> out(1024 * 2);
  for (auto _ : state) {
    // One second at 44100 Hz in callbacks of 1024 frames.
    int left = 44100;
    while (left > 0) {
      int n = left < 1024 ? left : 1024;
      host_dsound_mix(ds, out.data(), n);
      left -= n;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["core_fraction"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  host_dsound_release(ds);
}

}  // namespace

BENCHMARK(mix_32_sounds)->Arg(1)->Arg(2)->ArgName("channels")->Unit(benchmark::kMillisecond)->UseRealTime();
