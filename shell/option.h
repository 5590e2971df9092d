// The option unit: the one static "option" element that takes the start
// chain's text commands, shows the title scene through its own camera device
// and counts the title down. No menus here yet. Game thread only.
#pragma once

#include <cstdint>

#include "core/chunk_connect.h"
#include "core/connect.h"
#include "core/placement.h"
#include "shell/camera_device.h"
#include "shell/text_font.h"

// The menu camera's mover lives in physics; physics fills these at start.
// create builds the mover (disabled) with the owner callback, which then
// receives msg_force_record at every tick.
struct option_camera_hook_table {
  void* (*create)(const owner_callback* owner, float refresh_time);
  void (*set_position)(void* mover, const place* where);
  void (*get_place)(void* mover, place* out);
  void (*destroy)(void* mover);
  // The tick length (ms) of the msg_force_record the owner receives.
  float (*tick_length)(command* record);
};
extern option_camera_hook_table option_camera_hooks;

constexpr int option_text_size = 260;

struct option_unit {
  connect_point chunk_point;
  connect_point default_point;
  std::uint32_t scene_set;
  chunk_connect scene_chunk;
  char scene_file[option_text_size];
  std::uint32_t title_running;
  float title_time_left;
  std::uint32_t next_chunk_set;
  char next_chunk[option_text_size];
  std::uint32_t camera_set;
  camera_device camera;
  void* mover;
  chunk_connect camera_chunk;
  vector camera_direction;
  std::uint32_t drawn_since_tick;
  text_font font;
  connect_point room_point_a;
  connect_point room_point_b;
  std::int32_t connector_slot;
  std::int32_t level_count;
  connect_point exit_key_point;  // Escape ends the program while there are no menus
};
extern option_unit option_state;

namespace option {
void init();
void release();
void construct();
void destruct();
void register_type();
void start();
void start_title(float time);
void end_title();
void back_to_game();
// Releases the scene chunk; "scene set" and "camera set" go with it.
void release_scene();
}  // namespace option
