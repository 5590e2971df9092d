// The sound list ("sound/soundlist"), its playing sounds, and the sound
// system through which the game uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/directsound.h"

// A loaded sound's data: sample data, its size, format record, use count.
struct sound_file_properties {
  std::uint8_t* data;
  std::uint32_t size;
  wave_format_record* format;
  std::int32_t use_count;
};

// One playing instance of a sound.
struct playing_sound_class {
  directsound_id* id;
  // 10000 when made or reused; lowered by 200 each maintenance tick after stopping.
  std::int32_t life;
  playing_sound_class* next;
};

constexpr std::int32_t playing_sound_life = 10000;
constexpr std::int32_t playing_sound_life_step = 200;

// A listed sound.
struct sound_unit_class {
  char* id;
  char* file_name;
  std::int32_t loop;
  float hearing_radius;
  float second_number;
  sound_file_properties* properties;
  playing_sound_class* playing;
  sound_unit_class* next;
};

// Limits of a list entry's lines (characters, without the line break).
constexpr int sound_list_id_limit = 1023;
constexpr int sound_list_name_limit = 1023;
constexpr int sound_list_rest_limit = 255;
// A list file larger than this is refused with a report: a real list of
// the longest entries the walks allow is well below it.
constexpr long sound_list_size_limit = 1L << 20;
// Walks that count their elements fail at this one.
constexpr int sound_list_walk_limit = 1000;

struct sound_list_class {
  sound_unit_class* first;

  // Window thread (the sound system's start-up and final clean-up).
  // Reads the list text into the list; check(name) tells whether a file name
  // names a PCM WAVE file (entries that fail it are skipped). 1, or 0 when
  // the numbers of an entry cannot be read.
  int parse(const char* text, std::size_t length, int (*check)(const char* name));
  // Reads the list file; one over sound_list_size_limit bytes is a fatal
  // report. On 0, *why (when given) says why the list was not read.
  int read_file(const char* name, const char** why = nullptr);
  // Frees every sound (stopping and destroying its playing sounds).
  void clear();

  // Either thread, under the sound system's lock.
  int is_valid_sound(const sound_unit_class* sound) const;
  int is_valid_playing(const playing_sound_class* playing, const sound_unit_class* sound) const;
  sound_unit_class* find(const char* id) const;

  // Window thread: the handlers of "soundlistload", "soundlistunload" and
  // "soundlistsoundbuffercreate", and one maintenance tick.
  int load(sound_unit_class** out, const char* id);
  int unload(sound_unit_class* sound);
  int get_playing(playing_sound_class** out, sound_unit_class* sound);
  int maintenance();

  // Game thread, under the sound system's lock.
  int set_playing_volume(playing_sound_class* playing, sound_unit_class* sound, float factor);
  int set_playing_pan(playing_sound_class* playing, sound_unit_class* sound, float pan);
};

// 1 when a list file name may be opened: relative, with no ".." component.
int sound_list_name_allowed(const char* name);

// The global front of the game thread. Every list operation of the game
// thread runs under lock, which it holds across its requests to the window
// thread; the window thread serves those requests under the requester's
// lock, and its timer's maintenance only runs when it can take the lock.
struct sound_system_class {
  std::int32_t enabled;
  sound_list_class list;
  std::uint32_t timer;
  std::mutex lock;

  // Window thread: start-up and final clean-up.
  int init();
  void close();
  // The maintenance timer's tick (window thread).
  void on_timer();

  // Game thread: each holds the lock across its requests.
  int load(sound_unit_class** out, const char* id);
  int unload(sound_unit_class* sound);
  int play(playing_sound_class** out, sound_unit_class* sound);
  int play_with_update(playing_sound_class** out, sound_unit_class* sound, const float* position);
  int update(playing_sound_class* playing, sound_unit_class* sound, const float* position);
  int stop(playing_sound_class* playing, sound_unit_class* sound);
  int stop_all();
  int need_playing_state(std::int32_t* state, playing_sound_class* playing, sound_unit_class* sound);
};

extern sound_system_class sound_system;

// The list file, relative to the working folder.
constexpr const char* sound_list_file_name = "sound/soundlist";
