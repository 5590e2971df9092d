// DirectSound buffers in the window thread and the sound requests that reach
// them through the registered messages.
#include "platform/directsound.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/sound_list.h"
#include "platform/sound_window.h"

// Creating, destroying, starting, stopping and adjusting a playing sound go out as requests
// through send(). The methods that take a directsound_id call DirectSound themselves.
dsound_class dsound;

namespace {

// DirectSound buffer flags: static, volume, pan and frequency control, and
// the second-generation current position.
constexpr std::uint32_t buffer_flags = host_dsbcaps_static | host_dsbcaps_ctrlvolume | host_dsbcaps_ctrlpan |
                                       host_dsbcaps_ctrlfrequency | host_dsbcaps_getcurrentposition2;
// Pins the combined value, so a changed flag constant stops the build.
static_assert(buffer_flags == 0x100E2);

// The id travels as a bare address, so it must stay alive until the request has been handled.
// Negative volumes and pans keep their bit pattern through the unsigned cast. Callers read a
// non-zero result as success.
std::intptr_t send(std::int32_t request, const directsound_id* id, std::intptr_t value = 0) {
  return sound_window.send(request, reinterpret_cast<std::uintptr_t>(id), static_cast<std::uintptr_t>(value));
}

void write_line2(const char* a, const char* b, const char* c, const char* d) {
  char line[2 * 1024 + 64];
  // A line too long for the buffer is cut off, still with its terminating zero.
  std::snprintf(line, sizeof line, "%s%s%s%s", a, b, c, d);
  sound_window.write_line(line);
}

// Copies the sample data into the whole locked buffer.
std::int32_t fill(directsound_id* id) {
  void* part1 = nullptr;
  void* part2 = nullptr;
  std::uint32_t bytes1 = 0, bytes2 = 0;
  std::int32_t r = host_dsound_buffer_lock(id->buffer, 0, id->size, &part1, &bytes1, &part2, &bytes2,
                                           host_dsblock_entirebuffer);
  if (r != host_ds_ok) return r;
  // A lock of the entire buffer from offset 0 does not wrap round, so part1 covers all of it. The
  // copy stops at the shorter of the locked length and the sample data.
  std::memcpy(part1, id->data, bytes1 < id->size ? bytes1 : id->size);
  return host_dsound_buffer_unlock(id->buffer, part1, bytes1, part2, bytes2);
}

std::uint32_t play_flags(const directsound_id* id) { return id->looping ? host_dsbplay_looping : 0; }

}  // namespace

std::int32_t dsound_volume_from_factor(float factor) {
  // DirectSound counts attenuation in hundredths of a decibel, with 0 as full volume: factor 1
  // gives 0, 0.5 gives -5000 and 0 gives -10000. Factors above 1 cannot amplify and also give 0.
  float t = factor * 10000.0f - 10000.0f;
  if (t > 0.0f) return 0;
  if (!(t >= -10000.0f)) return -10000;  // also not a number
  return static_cast<std::int32_t>(t);
}

std::int32_t dsound_pan_from_value(float pan) {
  // The ends are reached at half a unit: 0.25 gives 5000, and 0.5 or more gives 10000, fully
  // right. Not a number falls back to the centre.
  float t = pan * 20000.0f;
  if (t != t) return 0;
  if (t > 10000.0f) return 10000;
  if (t < -10000.0f) return -10000;
  return static_cast<std::int32_t>(t);
}

int dsound_class::init(void* window) {
  if (!window) return 0;
  // From here on each failure undoes the earlier steps in reverse, so COM stays balanced and
  // object is set only when everything succeeded.
  if (host_com_initialize() != host_ds_ok) return 0;
  host_dsound* ds = nullptr;
  if (host_dsound_create(&ds) != host_ds_ok || !ds) {
    host_com_uninitialize();
    return 0;
  }
  if (host_dsound_initialize(ds) != host_ds_ok ||
      host_dsound_set_cooperative_level(ds, window, host_dsscl_priority) != host_ds_ok) {
    host_dsound_release(ds);
    host_com_uninitialize();
    return 0;
  }
  object = ds;
  return 1;
}

int dsound_class::close() {
  // COM is uninitialized only together with an object, which matches the one initialization a
  // successful init leaves behind; a second close does nothing.
  if (object) {
    host_dsound_release(object);
    object = nullptr;
    host_com_uninitialize();
  }
  return 1;
}

std::int32_t dsound_class::buffer_new(directsound_id* id) {
  if (!object || !id || !id->data || !id->format) return host_dserr_invalidparam;
  host_dsound_buffer_desc desc{buffer_flags, id->size, id->format};
  std::int32_t r = host_dsound_create_buffer(object, &desc, &id->buffer);
  // Success without a buffer is turned into a generic error, so a caller that sees host_ds_ok can
  // count on id->buffer.
  if (r != host_ds_ok || !id->buffer) {
    id->buffer = nullptr;
    return r != host_ds_ok ? r : host_dserr_generic;
  }
  host_dsound_buffer_caps caps{};
  // The chain stops at the first failing step and leaves its code in r. Volume 0 is full loudness
  // and pan 0 the centre. Of the caps query only the result is used.
  if ((r = fill(id)) != host_ds_ok || (r = host_dsound_buffer_set_volume(id->buffer, 0)) != host_ds_ok ||
      (r = host_dsound_buffer_set_pan(id->buffer, 0)) != host_ds_ok ||
      (r = host_dsound_buffer_get_caps(id->buffer, &caps)) != host_ds_ok) {
    host_dsound_buffer_unlock(id->buffer, nullptr, 0, nullptr, 0);
    host_dsound_buffer_release(id->buffer);
    id->buffer = nullptr;
    return r;
  }
  return host_ds_ok;
}

std::int32_t dsound_class::buffer_release(directsound_id* id) {
  if (id && id->buffer) {
    host_dsound_buffer_release(id->buffer);
    id->buffer = nullptr;
  }
  return host_ds_ok;
}

std::int32_t dsound_class::buffer_start(directsound_id* id) {
  if (!id || !id->buffer) return host_dserr_invalidparam;
  std::uint32_t status = 0;
  std::int32_t r = host_dsound_buffer_get_status(id->buffer, &status);
  if (r != host_ds_ok) return r;
  // Always from the first sample: a buffer stopped half-way starts again
  // from the beginning too.
  if ((r = host_dsound_buffer_set_current_position(id->buffer, 0)) != host_ds_ok) return r;
  if ((r = host_dsound_buffer_play(id->buffer, play_flags(id))) != host_ds_ok) return r;
  id->playing = 1;
  return host_ds_ok;
}

std::int32_t dsound_class::buffer_stop(directsound_id* id) {
  if (!id) return host_dserr_invalidparam;
  // A sound not marked as playing succeeds at once, even without a buffer, so stopping twice is no
  // error. The mark is cleared only after DirectSound has really stopped.
  if (id->playing) {
    if (!id->buffer) return host_dserr_invalidparam;
    std::int32_t r = host_dsound_buffer_stop(id->buffer);
    if (r != host_ds_ok) return r;
    id->playing = 0;
  }
  return host_ds_ok;
}

std::int32_t dsound_class::buffer_set_volume(directsound_id* id, std::int32_t volume) {
  if (!id || !id->buffer) return host_dserr_invalidparam;
  return host_dsound_buffer_set_volume(id->buffer, volume);
}

std::int32_t dsound_class::buffer_set_pan(directsound_id* id, std::int32_t pan) {
  if (!id || !id->buffer) return host_dserr_invalidparam;
  return host_dsound_buffer_set_pan(id->buffer, pan);
}

std::int32_t dsound_class::buffer_status_check(directsound_id* id) {
  if (!id || !id->buffer) return host_dserr_invalidparam;
  std::uint32_t status = 0;
  std::int32_t r = host_dsound_buffer_get_status(id->buffer, &status);
  if (r != host_ds_ok) return r;
  // A restored buffer has its memory back but not its contents, so the samples are copied in again
  // before a sound marked as playing is restarted.
  if (status & host_dsbstatus_bufferlost) {
    if (host_dsound_buffer_restore(id->buffer) == host_ds_ok && fill(id) == host_ds_ok && id->playing) {
      host_dsound_buffer_play(id->buffer, play_flags(id));
    }
    r = host_dsound_buffer_get_status(id->buffer, &status);
    if (r != host_ds_ok) return r;
    // Still lost, for instance while another program holds the device: playing is left as it is,
    // so a later check can try again.
    if (status & host_dsbstatus_bufferlost) return host_ds_ok;
  }
  // This is how a sound that ran to its end is noticed. If the stop fails, the mark stays and the
  // next check repeats it.
  if (id->playing && !(status & host_dsbstatus_playing)) {
    if (host_dsound_buffer_stop(id->buffer) == host_ds_ok) id->playing = 0;
  }
  return host_ds_ok;
}

int dsound_class::wav_load(sound_unit_class* sound) {
  if (!sound || !sound->properties || !sound->file_name) return 0;
  sound_file_properties* p = sound->properties;
  if (!wave_load_file(sound->file_name, &p->data, &p->size, &p->format)) return 0;
  write_line2(sound->id, " / ", sound->file_name, " was loaded");
  return 1;
}

int directsound_wav_unload(sound_unit_class* sound) {
  if (!sound) return 0;
  if (sound->properties) write_line2(sound->id, " / ", sound->file_name, " was unloaded");
  return 1;
}

int dsound_class::buffer_create(playing_sound_class* playing, sound_unit_class* sound) {
  if (!playing || !playing->id || !sound) return 0;
  // A sound whose file did not load has nothing to play.
  sound_file_properties* p = sound->properties;
  if (!p || !p->data || !p->format) return 0;
  directsound_id* id = playing->id;
  // The id borrows the sample data and format from the sound's properties. They must outlive the
  // buffer, because buffer_status_check fills a lost buffer from them again.
  id->data = p->data;
  id->size = p->size;
  id->format = p->format;
  id->looping = sound->loop ? 1 : 0;
  id->playing = 0;
  id->buffer = nullptr;
  return send(row_dsoundnewdirectsoundbuffer, id) != 0 ? 1 : 0;
}

int dsound_class::buffer_destroy(playing_sound_class* playing, sound_unit_class* sound) {
  if (!playing || !sound) return 0;
  if (playing->id) {
    // Stopped before it is released. Neither result is looked at, and a playing sound without an
    // id also counts as destroyed.
    send(row_dsoundstopdsound, playing->id);
    send(row_dsoundreleasedirectsoundbuffer, playing->id);
    write_line2(sound->id, " playing buffer destroyed", "", "");
  }
  return 1;
}

int dsound_class::wav_buffer_play(playing_sound_class* playing, sound_unit_class* sound) {
  if (!playing || !playing->id || !sound) return 0;
  return send(row_dsoundstartdsound, playing->id) != 0 ? 1 : 0;
}

int dsound_class::wav_buffer_stop(playing_sound_class* playing, sound_unit_class* sound) {
  if (!playing || !playing->id || !sound) return 0;
  return send(row_dsoundstopdsound, playing->id) != 0 ? 1 : 0;
}

int dsound_class::set_volume(playing_sound_class* playing, float factor) {
  if (!playing || !playing->id) return 0;
  return send(row_dsoundsetvolume, playing->id, dsound_volume_from_factor(factor)) != 0 ? 1 : 0;
}

int dsound_class::set_pan(playing_sound_class* playing, float pan) {
  if (!playing || !playing->id) return 0;
  return send(row_dsoundsetpan, playing->id, dsound_pan_from_value(pan)) != 0 ? 1 : 0;
}

int dsound_class::positional_update(playing_sound_class* playing, sound_unit_class* sound, const float* position) {
  if (!playing || !sound || !position) return 0;
  float r = sound->hearing_radius;
  // The radius truncated to an integer must be at least 1 (not a number fails too).
  if (!(r >= 1.0f)) return 0;
  // The distance is measured from the origin, so position has to be relative to the listener.
  // Squares under 0.0001, an offset of less than 0.01 on an axis, are dropped.
  float squares = 0.0f;
  for (int i = 0; i < 3; ++i) {
    float s = position[i] * position[i];
    if (std::fabs(s) >= 0.0001f) squares += s;
  }
  float d = std::sqrt(squares);
  float volume = 0.0f;
  if (d <= r) {
    float q = d / r;
    if (q < 0.0001f) q = 0.0f;
    // The cubic curve stays loud nearby and falls steeply at the edge: at half the radius q is 0.5
    // and the volume 0.875, which is sent as -1250. At the radius and beyond it is 0.
    volume = 1.0f - q * q * q;
  }
  if (!set_volume(playing, volume)) return 0;
  float x = position[0];
  float pan = 0.0f;
  // Inside the radius the pan stays mild: x equal to r gives 0.2, sent as 4000. An x beyond r
  // means the volume is already 0, so the centre will do.
  if (x <= r) {
    pan = x / (5.0f * r);
    if (std::fabs(pan) < 0.0001f) pan = 0.0f;
    if (pan < -1.0f) pan = -1.0f;
    if (pan > 1.0f) pan = 1.0f;
  }
  return set_pan(playing, pan);
}

int dsound_class::positional_play(playing_sound_class* playing, sound_unit_class* sound, const float* position) {
  // Volume and pan are set before the start, so the first samples are not heard at the previous
  // settings.
  if (!positional_update(playing, sound, position)) return 0;
  return wav_buffer_play(playing, sound);
}

int dsound_class::is_playing(playing_sound_class* playing) {
  // Reads the stored mark without asking DirectSound, so a sound that has ended still counts as
  // playing until buffer_status_check runs.
  return playing && playing->id && playing->id->playing ? 1 : 0;
}

int dsound_class::timer_check(playing_sound_class* playing) {
  if (!playing || !playing->id) return 0;
  if (buffer_status_check(playing->id) != host_ds_ok) return 0;
  if (playing->id->playing) return 1;
  // life runs down only once the sound has stopped, one step a call, and rests when it is below 1.
  // The return value says that the check worked, not that the sound is playing.
  if (playing->life >= 1) playing->life -= playing_sound_life_step;
  return 1;
}
