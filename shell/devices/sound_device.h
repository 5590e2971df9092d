// The sound emitter that a unit embeds: one named sound of the sound list,
// played plainly or relative to the player's view, with its position brought
// up to date (and its end noticed) every 201 ms of game time while it plays.
// The sound's place comes from the owner's place source (a body's contain
// mover in the libraries above the shell); mixing is the sound system's.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/placement.h"
#include "schedule/event_control.h"

struct sound_unit_class;
struct playing_sound_class;

// Game time (ms) between two position updates of a playing sound.
constexpr float sound_update_interval = 201.0f;

// Where the sound is: filled by the owner; a null handler places it at the
// origin.
struct sound_place_source {
  void* owner;
  void (*get_position)(void* owner, vector* out);
};

struct sound_device {
  owner_callback owner;  // only the identify trail goes through it
  timer_user_record timer_user;  // event_connect; built on first need
  std::uint32_t timer_user_built;
  std::uint32_t loaded;
  sound_unit_class* sound;
  std::uint32_t playing;
  playing_sound_class* playing_item;
  std::uint32_t enabled;
  std::uint32_t effect_word;  // kept for the owner; nothing here reads it
  sound_place_source place_source;
  std::uint32_t update_pending;
  std::uint32_t positional;
  std::uint32_t end_marked;

  void init();
  void release();
  void set_enabled(std::uint32_t on);
  void set_sound(const char* name);
  void unload();
  void play();
  void stop();
  void set_positional(std::uint32_t on);
  void set_end_sound(const char* name);
  void set_follow(const char*) {}
  void store_effect_word(std::uint32_t word) { effect_word = word; }
  void queue_update();
  void cancel_update();
  void refresh();

  // The sound's position relative to the player's view, on the view's axes;
  // 0 when the player has no view.
  std::int32_t relative_position(float out[3]);

  static std::int32_t event_connect(timer_user_record* user, command* cmd);
};

// msg_identify through the device: its labels, then the owner's trail. The
// owner of a place source answers that body's identify with it.
std::int32_t sound_device_identify(sound_device* device, command* cmd);
