// The effect host inside an effect element: holds one effect kind at a time
// (the particle fountain or the lens flare), builds it on select and removes
// it before the next select or at its own end, hands it every text command,
// and gives it one timed event (msg_effect_event) that can be locked and
// unlocked, and the effect point through which the kind's units (particles,
// flares) are linked to it. Game thread only.
#pragma once

#include <cstdint>

#include "core/command_line.h"
#include "core/connect.h"
#include "elements/generators/effects/effect_settings.h"
#include "schedule/event_control.h"

struct game_effect_main;

// A kind's text-command function: every command with a word, whole, and
// the host's own lines "build_effect", "remove_effect" and "effect_event".
using effect_process_function = void (*)(game_effect_main* host, command_line* line);

// The query key with which lock takes the queued event out.
constexpr std::int32_t effect_event_query_key = 618;

struct game_effect_main {
  static constexpr int name_size = 260;

  owner_callback owner;  // set by the element before construct; report trails only
  timer_user_record timer_user;
  std::uint32_t forward_clock_shift;  // 1 while a particle fountain is built
  char kind_name[name_size];
  std::uint32_t event_pending;  // asked for and not yet delivered (held while locked)
  std::uint32_t locked;
  float remaining_time;         // while locked: what the held event still had to wait
  connect_point effect_point;   // linked with every unit of the effect in force
  effect_process_function process_function;
  float chunk_radius;           // the element's active chunk's radius
  alignas(generator_effect_settings) alignas(lens_flare_settings) unsigned char effect_settings[effect_settings_size];

  void construct();
  void destruct();
  // Removes the kind in force and builds the named one (E4050).
  void select(const char* name);
  void build_effect();
  // Every unit ends (E4049 when one stays linked), then the kind's settings.
  void remove_effect();
  void process(command_line* line);
  void schedule_effect_event(float delay);
  void lock();
  void unlock();
  // Gives the process function a line of one word.
  void run_word(const char* word);

  template <class Settings>
  Settings* settings() {
    return reinterpret_cast<Settings*>(effect_settings);
  }

  [[noreturn]] void fatal(const char* code, const char* message);
  // "select: <kind>" of the reports and trails.
  void name_piece(char* text, std::size_t size) const;

  // The owner handler through which the kinds' reports carry the host's
  // trail: msg_identify only.
  static std::int32_t trail(void* host, command* cmd);
  owner_callback trail_callback() { return owner_callback{this, &game_effect_main::trail}; }

  static std::int32_t event_connect(timer_user_record* user, command* cmd);
  static std::int32_t effect(connect_point* point, command* cmd);
  static void no_effect(game_effect_main* host, command_line* line);
};

// The game clock of the effects: the event control's time, which is each
// event's due time while it is delivered.
float effect_now();
