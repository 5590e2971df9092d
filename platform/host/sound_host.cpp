// The DirectSound stand-in over SDL2 audio. The buffer operations run in the
// window thread; the mixer runs in SDL's audio thread. Both meet under one
// mutex per object, held only for short state changes and one mixing pass.
#include "platform/host/sound_host.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/host/error.h"

// One sound, linked into its owner's list. The owner's mutex guards the links and the state that
// changes after creation, because the mixer reads both from the audio thread.
struct host_dsound_buffer {
  host_dsound* owner;
  host_dsound_buffer* prev;
  host_dsound_buffer* next;
  std::uint8_t* data;
  std::uint32_t bytes;
  std::uint32_t frames;
  std::uint32_t flags;
  int channels;
  int bits;
  std::uint32_t rate;
  int block_align;
  std::int32_t volume;
  std::int32_t pan;
  // Linear factors derived from volume and pan by update_gains, kept here so that the mixer need
  // not call pow for each pass.
  float gain_left;
  float gain_right;
  // Play position in source frames, 32.32 fixed point.
  std::uint64_t position;
  int playing;
  int looping;
  int lost;
  // Set between lock and unlock; the mixer passes over the buffer meanwhile, so half-written
  // samples are not heard.
  int locked;
};

struct host_dsound {
  std::mutex lock;
  host_dsound_buffer* first;
  // 0 while no device is open, which is the lasting state of an offline object.
  SDL_AudioDeviceID device;
  int audio_started;
  int output_rate;
  int initialized;
  int fail_restore;
};

namespace {

// Stereo frames mixed at a time; it bounds the accumulator on the stack, and longer requests are
// handled in several rounds.
constexpr int mix_chunk = 256;

// Turns hundredths of a decibel into an amplitude factor: -2000 is -20 dB and gives 10^-1 = 0.1.
// The minimum is treated as full silence instead of the tiny factor the formula would give.
float attenuation_gain(std::int32_t hundredths_db) {
  if (hundredths_db <= host_dsbvolume_min) return 0.0f;
  if (hundredths_db >= 0) return 1.0f;
  return std::pow(10.0f, static_cast<float>(hundredths_db) / 2000.0f);
}

// DirectSound's pan attenuates one side only: a positive pan lowers the left
// channel by that many hundredths of a decibel, a negative one the right.
void update_gains(host_dsound_buffer* b) {
  // With volume -600 and pan 1000 the left side gets -1600 (about 0.158) and the right keeps -600
  // (about 0.501). A sum below the volume minimum ends as silence in attenuation_gain.
  std::int32_t left = b->volume - (b->pan > 0 ? b->pan : 0);
  std::int32_t right = b->volume + (b->pan < 0 ? b->pan : 0);
  b->gain_left = attenuation_gain(left);
  b->gain_right = attenuation_gain(right);
}

// Reads one sample on the 16-bit scale whatever its width. 8-bit samples are unsigned around 128,
// so 0 becomes -32768 and 255 becomes 32512; 16-bit ones are copied with memcpy, which needs no
// alignment.
template <int Bits>
inline float sample_at(const std::uint8_t* data, std::uint32_t index) {
  if constexpr (Bits == 8) {
    return static_cast<float>(static_cast<int>(data[index]) - 128) * 256.0f;
  } else {
    std::int16_t s;
    std::memcpy(&s, data + 2 * static_cast<std::size_t>(index), 2);
    return static_cast<float>(s);
  }
}

// Adds one buffer's next frames into the float accumulator (stereo pairs),
// resampling linearly to the output rate.
template <int Bits, int Channels>
void mix_format(host_dsound_buffer* b, float* acc, int frames, int output_rate) {
  // Source frames to advance for each output frame, in 32.32 fixed point: a 22050 Hz buffer at
  // 44100 Hz output steps by 0x80000000, half a frame. The widening to 64 bits before the shift
  // keeps the rate from being lost.
  const std::uint64_t step = (static_cast<std::uint64_t>(b->rate) << 32) / static_cast<std::uint64_t>(output_rate);
  const std::uint64_t end = static_cast<std::uint64_t>(b->frames) << 32;
  const std::uint8_t* data = b->data;
  const float gain_left = b->gain_left, gain_right = b->gain_right;
  std::uint64_t position = b->position;
  for (int i = 0; i < frames; ++i) {
    // Tested before each read, so the frame index below stays inside the data. A one-shot buffer
    // stops and rewinds, and the rest of the accumulator keeps what the other buffers added.
    if (position >= end) {
      if (!b->looping) {
        b->playing = 0;
        b->position = 0;
        return;
      }
      // The remainder keeps the fractional overshoot, so a loop runs on without a timing jump; it
      // also copes with a step longer than the whole buffer.
      position %= end;
    }
    std::uint32_t frame = static_cast<std::uint32_t>(position >> 32);
    // Takes the top 24 bits of the fraction, as many as a float holds exactly, and divides them by
    // 2^24, giving a value from 0 to just under 1.
    float frac = static_cast<float>(static_cast<std::uint32_t>(position) >> 8) * (1.0f / 16777216.0f);
    std::uint32_t next = frame + 1;
    // The last frame has no successor: a loop blends it into frame 0, while a one-shot blends it
    // with itself and so holds its value.
    if (next >= b->frames) next = b->looping ? 0 : frame;
    float l0 = sample_at<Bits>(data, frame * Channels), l1 = sample_at<Bits>(data, next * Channels);
    float l = l0 + (l1 - l0) * frac;
    // A mono sample feeds both sides; the gains alone then place it between them.
    float r = l;
    if constexpr (Channels == 2) {
      float r0 = sample_at<Bits>(data, frame * 2 + 1), r1 = sample_at<Bits>(data, next * 2 + 1);
      r = r0 + (r1 - r0) * frac;
    }
    acc[2 * i] += l * gain_left;
    acc[2 * i + 1] += r * gain_right;
    position += step;
  }
  b->position = position;
}

// Picks the format once per call, which leaves the per-frame loop free of tests on width and
// channels. The pairs handled here are those format_is_playable admits.
void mix_buffer(host_dsound_buffer* b, float* acc, int frames, int output_rate) {
  if (b->bits == 8) {
    if (b->channels == 2) mix_format<8, 2>(b, acc, frames, output_rate);
    else mix_format<8, 1>(b, acc, frames, output_rate);
  } else {
    if (b->channels == 2) mix_format<16, 2>(b, acc, frames, output_rate);
    else mix_format<16, 1>(b, acc, frames, output_rate);
  }
}

// An output frame is two 16-bit samples, 4 bytes, so a 4096-byte stream asks for 1024 frames.
void SDLCALL audio_callback(void* userdata, Uint8* stream, int len) {
  host_dsound_mix(static_cast<host_dsound*>(userdata), reinterpret_cast<std::int16_t*>(stream),
                  len / 4);
}

// Admits only what the mixer can read. The last test also pins block_align to 1, 2 or 4, so the
// divisions by it in buffer creation and positioning cannot divide by zero.
int format_is_playable(const host_wave_format* f) {
  if (f->format_tag != 1) return 0;
  if (f->channels != 1 && f->channels != 2) return 0;
  if (f->bits_per_sample != 8 && f->bits_per_sample != 16) return 0;
  if (f->samples_per_sec < 100 || f->samples_per_sec > 200000) return 0;
  if (f->block_align != f->channels * f->bits_per_sample / 8) return 0;
  return 1;
}

}  // namespace

std::int32_t host_com_initialize() { return host_ds_ok; }
void host_com_uninitialize() {}

std::int32_t host_dsound_create(host_dsound** out) {
  if (!out) return host_dserr_invalidparam;
  *out = new (std::nothrow) host_dsound{};
  return *out ? host_ds_ok : host_dserr_outofmemory;
}

// Marks the object as initialized without opening a device, so buffers can be made at once and a
// later host_dsound_initialize returns success without doing anything.
std::int32_t host_dsound_create_offline(host_dsound** out, int output_rate) {
  if (!out || output_rate < 1000) return host_dserr_invalidparam;
  *out = new (std::nothrow) host_dsound{};
  if (!*out) return host_dserr_outofmemory;
  (*out)->output_rate = output_rate;
  (*out)->initialized = 1;
  return host_ds_ok;
}

namespace {

void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library writes every failed step of opening a device to stderr
// (eight lines without a sound card) before SDL gets the failure; the sound
// system says once why it is off. The library stays loaded for the process,
// so SDL's own load of it finds the handler set.
void quieten_alsa() {
  static int done = 0;
  if (done) return;
  done = 1;
  const char* asked = SDL_getenv("SDL_AUDIODRIVER");
  // A named driver other than ALSA makes the handler pointless. An unset or empty variable leaves
  // the choice to SDL, which may try ALSA, so the work goes on.
  if (asked != nullptr && asked[0] != '\0' && SDL_strcasestr(asked, "alsa") == nullptr) return;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  using handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto set_handler = reinterpret_cast<int (*)(handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(alsa_quiet);
}

std::int32_t no_audio_device() {
  host_set_last_error(0, SDL_GetError());
  return host_dserr_nodriver;
}

}  // namespace

// Must succeed before buffers can be created; a repeated call is harmless. Each failure undoes the
// steps taken, so the object stays uninitialized and the call can be tried again.
std::int32_t host_dsound_initialize(host_dsound* ds) {
  if (!ds) return host_dserr_invalidparam;
  if (ds->initialized) return host_ds_ok;
  quieten_alsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return no_audio_device();
  ds->audio_started = 1;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = audio_callback;
  want.userdata = ds;
  SDL_AudioSpec have{};
  // Only the frequency may differ from the request. SDL converts everything else, so the callback
  // can rely on 16-bit stereo.
  ds->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  // A rate below 1000 Hz is refused, the same floor as for offline objects.
  if (ds->device == 0 || have.freq < 1000) {
    if (ds->device != 0) {
      SDL_CloseAudioDevice(ds->device);
      SDL_SetError("the audio device plays at %d Hz", have.freq);
    }
    // The text is saved before the audio subsystem is shut down, which could change SDL's error.
    host_set_last_error(0, SDL_GetError());
    ds->device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ds->audio_started = 0;
    return host_dserr_nodriver;
  }
  ds->output_rate = have.freq;
  ds->initialized = 1;
  // SDL opens a device paused. Starting it last means that the first callback already finds
  // output_rate set, which the mixer divides by.
  SDL_PauseAudioDevice(ds->device, 0);
  return host_ds_ok;
}

// The window is only checked for null and the level is ignored; what matters is that initialize
// came first.
std::int32_t host_dsound_set_cooperative_level(host_dsound* ds, void* window, std::uint32_t) {
  if (!ds || !window) return host_dserr_invalidparam;
  return ds->initialized ? host_ds_ok : host_dserr_uninitialized;
}

int host_dsound_output_rate(host_dsound* ds) { return ds ? ds->output_rate : 0; }

void host_dsound_pause_device(host_dsound* ds, int on) {
  if (ds && ds->device != 0) SDL_PauseAudioDevice(ds->device, on ? 1 : 0);
}

std::int32_t host_dsound_create_buffer(host_dsound* ds, const host_dsound_buffer_desc* desc,
                                       host_dsound_buffer** out) {
  if (!ds || !desc || !out) return host_dserr_invalidparam;
  *out = nullptr;
  if (!ds->initialized) return host_dserr_uninitialized;
  if (!desc->format) return host_dserr_invalidparam;
  if (!format_is_playable(desc->format)) return host_dserr_badformat;
  // Only whole frames are played: 10 bytes of 4-byte frames give 2 frames, and the last 2 bytes
  // are never mixed. A size below one frame is refused.
  std::uint32_t frames = desc->buffer_bytes / desc->format->block_align;
  if (frames < 1) return host_dserr_invalidparam;
  auto* b = static_cast<host_dsound_buffer*>(std::calloc(1, sizeof(host_dsound_buffer)));
  if (!b) return host_dserr_outofmemory;
  b->data = static_cast<std::uint8_t*>(std::calloc(1, desc->buffer_bytes));
  if (!b->data) {
    std::free(b);
    return host_dserr_outofmemory;
  }
  b->owner = ds;
  b->bytes = desc->buffer_bytes;
  b->frames = frames;
  b->flags = desc->flags;
  b->channels = desc->format->channels;
  b->bits = desc->format->bits_per_sample;
  b->rate = desc->format->samples_per_sec;
  b->block_align = desc->format->block_align;
  // Volume and pan are 0 from calloc, which makes both gains 1. Without this call they would stay
  // 0 and the buffer would be silent.
  update_gains(b);
  // Locked only for the linking: the buffer is fully set up before the mixer can find it in the
  // list.
  std::lock_guard<std::mutex> guard(ds->lock);
  b->next = ds->first;
  if (ds->first) ds->first->prev = b;
  ds->first = b;
  *out = b;
  return host_ds_ok;
}

// The mixer holds the same mutex for its whole pass, so once the buffer is unlinked the audio
// thread can no longer reach it and the memory can be freed outside the lock.
void host_dsound_buffer_release(host_dsound_buffer* b) {
  if (!b) return;
  host_dsound* ds = b->owner;
  {
    std::lock_guard<std::mutex> guard(ds->lock);
    if (b->prev) b->prev->next = b->next;
    else ds->first = b->next;
    if (b->next) b->next->prev = b->prev;
  }
  std::free(b->data);
  std::free(b);
}

void host_dsound_release(host_dsound* ds) {
  if (!ds) return;
  // Closing the device ends the callbacks before anything they use is freed. The object itself
  // goes last, because releasing each buffer still takes its mutex.
  if (ds->device != 0) SDL_CloseAudioDevice(ds->device);
  ds->device = 0;
  if (ds->audio_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  while (ds->first) host_dsound_buffer_release(ds->first);
  delete ds;
}

// Hands out pointers straight into the sample data, in two parts when the range passes the end:
// 300 bytes at offset 900 of a 1000-byte buffer give 100 bytes at 900 and 200 at 0. A second lock
// before unlock fails, and so does play. A caller that passes no part2 gets just the first part
// and can tell from bytes1.
std::int32_t host_dsound_buffer_lock(host_dsound_buffer* b, std::uint32_t offset, std::uint32_t bytes,
                                     void** part1, std::uint32_t* bytes1, void** part2,
                                     std::uint32_t* bytes2, std::uint32_t flags) {
  if (!b || !part1 || !bytes1) return host_dserr_invalidparam;
  std::lock_guard<std::mutex> guard(b->owner->lock);
  if (b->lost) return host_dserr_bufferlost;
  if (b->locked) return host_dserr_invalidparam;
  if (flags & host_dsblock_entirebuffer) {
    offset = 0;
    bytes = b->bytes;
  }
  // Bounding offset and bytes separately avoids an overflowing sum and limits the range to a
  // single wrap.
  if (offset >= b->bytes || bytes == 0 || bytes > b->bytes) return host_dserr_invalidparam;
  // A static buffer wraps around: the part past the end continues at 0.
  std::uint32_t first = b->bytes - offset < bytes ? b->bytes - offset : bytes;
  *part1 = b->data + offset;
  *bytes1 = first;
  if (part2) *part2 = first < bytes ? b->data : nullptr;
  if (bytes2) *bytes2 = bytes - first;
  b->locked = 1;
  return host_ds_ok;
}

// The parts are ignored because the caller wrote directly into the buffer, so there is nothing to
// copy back. A lost buffer can still be unlocked.
std::int32_t host_dsound_buffer_unlock(host_dsound_buffer* b, void*, std::uint32_t, void*, std::uint32_t) {
  if (!b) return host_dserr_invalidparam;
  std::lock_guard<std::mutex> guard(b->owner->lock);
  if (!b->locked) return host_dserr_invalidparam;
  b->locked = 0;
  return host_ds_ok;
}

std::int32_t host_dsound_buffer_get_status(host_dsound_buffer* b, std::uint32_t* status) {
  if (!b || !status) return host_dserr_invalidparam;
  std::lock_guard<std::mutex> guard(b->owner->lock);
  std::uint32_t s = 0;
  if (b->lost) s |= host_dsbstatus_bufferlost;
  // Looping is reported only together with playing, although the flag itself survives a stop.
  if (b->playing) s |= host_dsbstatus_playing | (b->looping ? host_dsbstatus_looping : 0);
  *status = s;
  return host_ds_ok;
}

std::int32_t host_dsound_buffer_set_current_position(host_dsound_buffer* b, std::uint32_t byte_position) {
  if (!b) return host_dserr_invalidparam;
  std::lock_guard<std::mutex> guard(b->owner->lock);
  if (b->lost) return host_dserr_bufferlost;
  if (byte_position >= b->bytes) return host_dserr_invalidparam;
  // Rounds down to a frame start, so that channels and sample bytes stay in step: byte 7 with
  // 4-byte frames becomes frame 1, which reads back as byte 4.
  b->position = static_cast<std::uint64_t>(byte_position / b->block_align) << 32;
  return host_ds_ok;
}

std::int32_t host_dsound_buffer_get_current_position(host_dsound_buffer* b, std::uint32_t* byte_position) {
  if (!b || !byte_position) return host_dserr_invalidparam;
  std::lock_guard<std::mutex> guard(b->owner->lock);
  if (b->lost) return host_dserr_bufferlost;
  *byte_position = static_cast<std::uint32_t>(b->position >> 32) * b->block_align;
  return host_ds_ok;
}

// Leaves the position alone, so a stopped buffer resumes where it was, and a call on a playing one
// changes only its looping.
std::int32_t host_dsound_buffer_play(host_dsound_buffer* b, std::uint32_t flags) {
  if (!b) return host_dserr_invalidparam;
  std::lock_guard<std::mutex> guard(b->owner->lock);
  if (b->lost) return host_dserr_bufferlost;
  if (b->locked) return host_dserr_invalidparam;
  b->looping = (flags & host_dsbplay_looping) ? 1 : 0;
  b->playing = 1;
  return host_ds_ok;
}

std::int32_t host_dsound_buffer_stop(host_dsound_buffer* b) {
  if (!b) return host_dserr_invalidparam;
  std::lock_guard<std::mutex> guard(b->owner->lock);
  b->playing = 0;
  return host_ds_ok;
}

std::int32_t host_dsound_buffer_set_volume(host_dsound_buffer* b, std::int32_t volume) {
  if (!b) return host_dserr_invalidparam;
  // The range test excludes gains above 1; the mixer therefore only ever attenuates a buffer.
  if (volume < host_dsbvolume_min || volume > host_dsbvolume_max) return host_dserr_invalidparam;
  std::lock_guard<std::mutex> guard(b->owner->lock);
  if (b->lost) return host_dserr_bufferlost;
  b->volume = volume;
  update_gains(b);
  return host_ds_ok;
}

std::int32_t host_dsound_buffer_set_pan(host_dsound_buffer* b, std::int32_t pan) {
  if (!b) return host_dserr_invalidparam;
  if (pan < host_dsbpan_left || pan > host_dsbpan_right) return host_dserr_invalidparam;
  std::lock_guard<std::mutex> guard(b->owner->lock);
  if (b->lost) return host_dserr_bufferlost;
  b->pan = pan;
  update_gains(b);
  return host_ds_ok;
}

// Needs no lock, as flags and size do not change after creation.
std::int32_t host_dsound_buffer_get_caps(host_dsound_buffer* b, host_dsound_buffer_caps* caps) {
  if (!b || !caps) return host_dserr_invalidparam;
  caps->flags = b->flags;
  caps->buffer_bytes = b->bytes;
  return host_ds_ok;
}

// Clears only the mark. The samples stay scrambled and the buffer stopped, so the caller has to
// lock, refill and play it again.
std::int32_t host_dsound_buffer_restore(host_dsound_buffer* b) {
  if (!b) return host_dserr_invalidparam;
  std::lock_guard<std::mutex> guard(b->owner->lock);
  if (b->owner->fail_restore) return host_dserr_bufferlost;
  b->lost = 0;
  return host_ds_ok;
}

void host_dsound_lose_buffers(host_dsound* ds) {
  if (!ds) return;
  std::lock_guard<std::mutex> guard(ds->lock);
  for (host_dsound_buffer* b = ds->first; b; b = b->next) {
    b->lost = 1;
    b->playing = 0;
    b->position = 0;
    std::memset(b->data, 0x5A, b->bytes);
  }
}

void host_dsound_set_fail_restore(host_dsound* ds, int on) {
  if (!ds) return;
  std::lock_guard<std::mutex> guard(ds->lock);
  ds->fail_restore = on ? 1 : 0;
}

// One lock spans the whole request, so changes from the window thread take effect between
// requests, not within one. The sum is kept in floats and clamped only after the last buffer is
// added.
void host_dsound_mix(host_dsound* ds, std::int16_t* out, int frames) {
  float acc[2 * mix_chunk];
  std::lock_guard<std::mutex> guard(ds->lock);
  while (frames > 0) {
    int n = frames < mix_chunk ? frames : mix_chunk;
    std::memset(acc, 0, sizeof(float) * 2 * n);
    for (host_dsound_buffer* b = ds->first; b; b = b->next) {
      if (b->playing && !b->lost && !b->locked) mix_buffer(b, acc, n, ds->output_rate);
    }
    for (int i = 0; i < 2 * n; ++i) {
      float v = acc[i];
      // Loud sums are cut to the 16-bit range instead of wrapping to the other sign: 30000 + 10000
      // becomes 32767.
      if (v > 32767.0f) v = 32767.0f;
      if (v < -32768.0f) v = -32768.0f;
      out[i] = static_cast<std::int16_t>(std::lrintf(v));
    }
    out += 2 * n;
    frames -= n;
  }
}
