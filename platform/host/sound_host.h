// Our stand-in for DirectSound: static PCM buffers with volume, pan, looping,
// play position and status, summed by our own mixer in SDL's audio callback.
// Results follow DirectSound's conventions: 0 (host_ds_ok) on success, an error
// code otherwise. Volume and pan are in hundredths of a decibel. The buffer
// operations run on the window thread, the mixer on SDL's audio thread; they
// share one mutex per DirectSound object.
#pragma once

#include <cstddef>
#include <cstdint>

// The wave format record (WAVEFORMATEX layout, 18 bytes, extra bytes follow).
#pragma pack(push, 2)
struct host_wave_format {
  std::uint16_t format_tag;
  std::uint16_t channels;
  std::uint32_t samples_per_sec;
  std::uint32_t avg_bytes_per_sec;
  std::uint16_t block_align;
  std::uint16_t bits_per_sample;
  std::uint16_t extra_size;
};
#pragma pack(pop)
static_assert(sizeof(host_wave_format) == 18);

constexpr std::int32_t host_ds_ok = 0;
constexpr std::int32_t host_dserr_invalidparam = static_cast<std::int32_t>(0x80070057u);
constexpr std::int32_t host_dserr_outofmemory = static_cast<std::int32_t>(0x8007000Eu);
constexpr std::int32_t host_dserr_badformat = static_cast<std::int32_t>(0x88780064u);
constexpr std::int32_t host_dserr_nodriver = static_cast<std::int32_t>(0x88780078u);
constexpr std::int32_t host_dserr_bufferlost = static_cast<std::int32_t>(0x88780096u);
constexpr std::int32_t host_dserr_uninitialized = static_cast<std::int32_t>(0x887800AAu);
constexpr std::int32_t host_dserr_generic = static_cast<std::int32_t>(0x80004005u);

// Buffer description flags.
constexpr std::uint32_t host_dsbcaps_static = 0x2;
constexpr std::uint32_t host_dsbcaps_ctrlfrequency = 0x20;
constexpr std::uint32_t host_dsbcaps_ctrlpan = 0x40;
constexpr std::uint32_t host_dsbcaps_ctrlvolume = 0x80;
constexpr std::uint32_t host_dsbcaps_getcurrentposition2 = 0x10000;

// Status bits.
constexpr std::uint32_t host_dsbstatus_playing = 0x1;
constexpr std::uint32_t host_dsbstatus_bufferlost = 0x2;
constexpr std::uint32_t host_dsbstatus_looping = 0x4;

constexpr std::uint32_t host_dsbplay_looping = 0x1;
constexpr std::uint32_t host_dsblock_entirebuffer = 0x2;
constexpr std::uint32_t host_dsscl_priority = 0x2;

constexpr std::int32_t host_dsbvolume_min = -10000;
constexpr std::int32_t host_dsbvolume_max = 0;
constexpr std::int32_t host_dsbpan_left = -10000;
constexpr std::int32_t host_dsbpan_right = 10000;

struct host_dsound;
struct host_dsound_buffer;

struct host_dsound_buffer_desc {
  std::uint32_t flags;
  std::uint32_t buffer_bytes;
  const host_wave_format* format;
};

struct host_dsound_buffer_caps {
  std::uint32_t flags;
  std::uint32_t buffer_bytes;
};

// COM start and end of the calling thread (nothing to do on this host).
std::int32_t host_com_initialize();
void host_com_uninitialize();

// The DirectSound object. create makes it; initialize opens the default
// audio device (host_dserr_nodriver when none opens).
std::int32_t host_dsound_create(host_dsound** out);
std::int32_t host_dsound_initialize(host_dsound* ds);
std::int32_t host_dsound_set_cooperative_level(host_dsound* ds, void* window, std::uint32_t level);
std::int32_t host_dsound_create_buffer(host_dsound* ds, const host_dsound_buffer_desc* desc,
                                       host_dsound_buffer** out);
// Closes the device and frees every buffer still made from it.
void host_dsound_release(host_dsound* ds);

std::int32_t host_dsound_buffer_lock(host_dsound_buffer* b, std::uint32_t offset, std::uint32_t bytes,
                                     void** part1, std::uint32_t* bytes1, void** part2,
                                     std::uint32_t* bytes2, std::uint32_t flags);
std::int32_t host_dsound_buffer_unlock(host_dsound_buffer* b, void* part1, std::uint32_t bytes1,
                                       void* part2, std::uint32_t bytes2);
std::int32_t host_dsound_buffer_get_status(host_dsound_buffer* b, std::uint32_t* status);
std::int32_t host_dsound_buffer_set_current_position(host_dsound_buffer* b, std::uint32_t byte_position);
std::int32_t host_dsound_buffer_get_current_position(host_dsound_buffer* b, std::uint32_t* byte_position);
std::int32_t host_dsound_buffer_play(host_dsound_buffer* b, std::uint32_t flags);
std::int32_t host_dsound_buffer_stop(host_dsound_buffer* b);
std::int32_t host_dsound_buffer_set_volume(host_dsound_buffer* b, std::int32_t volume);
std::int32_t host_dsound_buffer_set_pan(host_dsound_buffer* b, std::int32_t pan);
std::int32_t host_dsound_buffer_get_caps(host_dsound_buffer* b, host_dsound_buffer_caps* caps);
std::int32_t host_dsound_buffer_restore(host_dsound_buffer* b);
void host_dsound_buffer_release(host_dsound_buffer* b);

// The failure switch: SDL never loses a buffer, so this makes every buffer
// of the object lost (stopped, contents scrambled), as DirectSound did when
// the program went to the background. fail_restore makes restore answer
// host_dserr_bufferlost while set.
void host_dsound_lose_buffers(host_dsound* ds);
void host_dsound_set_fail_restore(host_dsound* ds, int on);

// Pauses or resumes the audio device (so that several starts land in one
// callback); no effect without a device.
void host_dsound_pause_device(host_dsound* ds, int on);

// Without a device: an object whose mixer runs only when called, with the
// given output rate (16-bit stereo). For measurements and tests.
std::int32_t host_dsound_create_offline(host_dsound** out, int output_rate);
// The mixer: fills frames of 16-bit interleaved stereo at the output rate.
void host_dsound_mix(host_dsound* ds, std::int16_t* out, int frames);
// The device's output rate (0 before initialize).
int host_dsound_output_rate(host_dsound* ds);
