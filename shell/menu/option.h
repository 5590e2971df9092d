// The option unit: the one static "option" element that takes the start
// chain's text commands, shows the title scene through its own camera device
// and counts the title down, and runs the option menu: one panel of lines
// (shell/option_menu.h) shown at a time, one line selected, the key sets
// bound through its user device and the held arrows repeated. Game thread
// only.
#pragma once

#include <cstdint>

#include "core/chunk_connect.h"
#include "core/connect.h"
#include "core/placement.h"
#include "physics/simple_mover.h"
#include "shell/devices/camera_device.h"
#include "shell/menu/option_key_repeat.h"
#include "shell/menu/option_menu.h"
#include "shell/devices/sound_device.h"
#include "shell/devices/user_device.h"
#include "shell/display/text_font.h"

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
  simple_mover mover;  // the menu camera's; its ticks count the title down
  chunk_connect camera_chunk;
  vector camera_direction;
  std::uint32_t drawn_since_tick;
  text_font font;
  connect_point room_point_a;
  connect_point room_point_b;
  std::int32_t connector_slot;
  user_device device;
  sound_device sound;
  // The panel and line shown when the menu opens.
  option_menu_line* panel_to_reopen;
  std::int32_t line_to_reselect;
  std::uint32_t panel_shown;
  std::int32_t selected_line;  // -1 none
  std::int32_t line_count;
  option_menu_line* current_panel;
  std::uint32_t key_sets[4];  // option_key_set order: bound
  option_key_repeat repeat;
  std::uint32_t yes_no_live;
  std::uint32_t up_line_registered;
  option_menu_line* up_line;
  std::uint32_t help_line_registered;
  option_menu_line* help_line;
  // The level panel: (level count + 3) records, its texts and chunk names.
  std::int32_t level_count;
  option_menu_line* level_panel;
  char (*level_texts)[option_text_size];
  char (*level_chunks)[option_text_size];
  // The name line's editor.
  std::uint32_t editing;
  char edit_buffer[option_text_size];
  std::int32_t edit_cursor;
  std::int32_t edit_capacity;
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
// Drops the menu (its panel, keys, scene and light) and goes on to the kept
// start chunk ("on"), or sets the quit flag when there is none or it cannot
// be loaded.
void leave();
// The quit lines' choice: the quit flag; in vesk_release, when the menu was
// started with a chunk to go back to, every sound stopped and leave().
void quit_game();
void back_to_game();
// Releases the scene chunk; "scene set" and "camera set" go with it.
void release_scene();

// The menu runtime.
void open_panel(option_menu_line* panel);
void close_panel();
void redraw_panel();
void go_to_panel(option_menu_line* panel, std::int32_t line);
void select_line(std::int32_t index);
void send_to_line(command* cmd);
void activate_line(std::int32_t code);
void activate_help_line();
int is_selected_line(const option_menu_line* line);
void set_default_panel();
void set_menu_keys();
void set_capture_keys();
void set_text_keys(std::uint32_t with_space);
void set_title_keys();
void clear_keys();
void menu_key_step();
void menu_key_repeat(float tick_ms);
void stop_repeat();
// The user device's owner: the menu actions 104-123.
std::int32_t user_owner(void* unit, command* cmd);
// Plays one of the menu's sounds ("option_step", "option_select").
void play_sound(const char* name);

// The level panel: a line that goes to `chunk_name`, showing `text`.
void add_level_line(const char* text, const char* chunk_name);
void clear_levels();
}  // namespace option

namespace option_key_set {
constexpr int menu = 0;
constexpr int capture = 1;
constexpr int text = 2;
constexpr int title = 3;
}  // namespace option_key_set
