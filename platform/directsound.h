// DirectSound in the window thread, and the sound requests of the game:
// WAVE loading, playing buffers, play, stop, volume, pan, positional update.
#pragma once

#include <cstdint>

#include "platform/host/sound_host.h"
#include "platform/wave_file.h"

struct sound_unit_class;
struct playing_sound_class;

// The record of one playing sound's DirectSound buffer, handed between the
// threads with the buffer requests.
struct directsound_id {
  const std::uint8_t* data;
  std::uint32_t size;
  const wave_format_record* format;
  std::int32_t looping;
  std::int32_t playing;
  host_dsound_buffer* buffer;
};

// Game values to DirectSound's hundredths of a decibel (used by the senders).
// Volume factor 1.0 full .. 0.0 silent -> -10000..0; pan -1.0..1.0 -> -10000..10000.
std::int32_t dsound_volume_from_factor(float factor);
std::int32_t dsound_pan_from_value(float pan);

struct dsound_class {
  host_dsound* object;

  // Window thread: start and stop DirectSound for the main window (1 / 0).
  int init(void* window);
  int close();

  // Window thread buffer operations: 0 on success, non-zero on failure.
  std::int32_t buffer_new(directsound_id* id);
  std::int32_t buffer_release(directsound_id* id);
  std::int32_t buffer_start(directsound_id* id);
  std::int32_t buffer_stop(directsound_id* id);
  std::int32_t buffer_set_volume(directsound_id* id, std::int32_t volume);
  std::int32_t buffer_set_pan(directsound_id* id, std::int32_t pan);
  std::int32_t buffer_status_check(directsound_id* id);

  // The sound requests: 1 on success, 0 on failure. Game thread (under the
  // sound system's lock), or the window thread inside a sound list request;
  // the buffer operations go to the window thread as registered messages.
  int wav_load(sound_unit_class* sound);
  int buffer_create(playing_sound_class* playing, sound_unit_class* sound);
  int buffer_destroy(playing_sound_class* playing, sound_unit_class* sound);
  int wav_buffer_play(playing_sound_class* playing, sound_unit_class* sound);
  int wav_buffer_stop(playing_sound_class* playing, sound_unit_class* sound);
  int set_volume(playing_sound_class* playing, float factor);
  int set_pan(playing_sound_class* playing, float pan);
  // position: x, y, z relative to the listener, x to the right.
  int positional_update(playing_sound_class* playing, sound_unit_class* sound, const float* position);
  int positional_play(playing_sound_class* playing, sound_unit_class* sound, const float* position);
  int is_playing(playing_sound_class* playing);
  // The maintenance's check of one playing sound (window thread).
  int timer_check(playing_sound_class* playing);
};

extern dsound_class dsound;

// Writes the unload line of a loaded sound (the list frees its data).
int directsound_wav_unload(sound_unit_class* sound);
