// The player's control block: the user device that receives the bound keys
// and mouse axes as actions 1 to 32, the action flags and mouse
// accumulators that walking and looking read, the key bindings ("bind"),
// the mouse and look settings, the display settings and their application,
// the user profile and the screenshot counters. Walking and looking from
// the flags are player_control::walk_request and apply_look.
#pragma once

#include <cstdint>

#include "core/chunk_connect.h"
#include "core/command.h"
#include "core/command_line.h"
#include "player/player_environment.h"
#include "shell/devices/user_device.h"
#include "shell/player_services.h"  // user_text_size

struct player;

// The action codes.
namespace player_action {
constexpr std::int32_t exit = 1;
constexpr std::int32_t forward = 2;
constexpr std::int32_t backward = 3;
constexpr std::int32_t strafe_select = 4;
constexpr std::int32_t strafe_left = 5;
constexpr std::int32_t strafe_right = 6;
constexpr std::int32_t look_select = 7;
constexpr std::int32_t look_left = 8;
constexpr std::int32_t look_right = 9;
constexpr std::int32_t look_up = 10;
constexpr std::int32_t look_down = 11;
constexpr std::int32_t jump = 12;
constexpr std::int32_t change_weapon = 13;
constexpr std::int32_t select_nail = 14;
constexpr std::int32_t select_flame = 15;
constexpr std::int32_t select_rocket = 16;
constexpr std::int32_t select_dark = 17;
constexpr std::int32_t select_w4 = 18;
constexpr std::int32_t select_w5 = 19;
constexpr std::int32_t select_w6 = 20;
constexpr std::int32_t attack = 21;
constexpr std::int32_t move_x = 22;
constexpr std::int32_t move_y = 23;
constexpr std::int32_t glide = 24;
constexpr std::int32_t opengl = 25;
constexpr std::int32_t display_mode = 26;
constexpr std::int32_t info = 27;
constexpr std::int32_t info_avarage = 28;
constexpr std::int32_t option = 29;
constexpr std::int32_t person = 30;
constexpr std::int32_t fly = 31;
constexpr std::int32_t screenshot = 32;
constexpr std::int32_t count = 32;
}  // namespace player_action

// The "bind" words in code order (index 0 is code 1), with the input events
// each binding asks for.
struct player_bind_row {
  const char* word;
  std::int32_t flags;  // binding_flag bits
};
extern const player_bind_row player_bind_table[player_action::count];

// Degrees per second of the look keys until a profile sets them.
constexpr float player_default_look_speed = 90.0f;
// Milliseconds for which a jump press is kept for the floor.
constexpr float player_jump_buffer_time = 200.0f;

struct player_control {
  user_device device;
  player_environment* movement_in_force;
  player_environment movement_normal;
  player_environment movement_fly;
  player_environment movement_water;
  float mouse_step_limit;
  float mouse_move_factor;
  float mouse_look_factor;
  std::uint32_t invert_mouse_step;
  std::uint32_t invert_mouse_strafe;  // stored only
  std::uint32_t invert_mouse_look_horisontal;
  std::uint32_t invert_mouse_look_vertical;
  std::uint32_t mouse_look;
  float mouse_step_accumulator;
  std::uint32_t forward_held, backward_held;
  std::uint32_t strafe_select_held;  // no action writes it
  std::uint32_t strafe_left_held, strafe_right_held;
  std::uint32_t look_select_held;
  std::uint32_t look_up_held, look_down_held, look_left_held, look_right_held;
  float look_horisontal_speed;  // degrees per ms
  float look_vertical_speed;
  float yaw_accumulator, pitch_accumulator;
  std::uint32_t jump_held;
  float jump_buffer_time;
  std::uint32_t jump_request;
  std::uint32_t attack_held, attack_latch;
  std::uint32_t change_weapon_held, change_weapon_latch;
  std::uint32_t select_nail, select_flame, select_rocket, select_dark;
  std::uint32_t select_w4, select_w5, select_w6;  // stored only
  std::uint32_t fly_toggle;
  std::uint32_t software_shot_counter, hardware_shot_counter;
  std::uint32_t engine_setting;  // 0 software, 1 Glide, 2 OpenGL
  std::uint32_t resolution_setting;
  std::uint32_t light_detail_setting;
  std::uint32_t shadow_detail_setting;
  std::uint32_t enemy_detail_setting;  // stored only
  std::uint32_t laser_target_setting;
  std::uint32_t person_setting;
  // The user profile: the current user and its file ("user_<name>.vesk"),
  // read through the search paths and saved into the user folder.
  std::uint32_t user_set;
  std::uint32_t user_changed;  // a command went to the file since it was saved or started
  char user_name[user_text_size];
  char user_file_name[user_text_size];
  char new_user_file_name[user_text_size];
  chunk_connect user_selector_connection;

  static void construct(player* p);
  static void reset_actions(player* p);
  static void release(player* p);
  static std::int32_t do_action(void* owner, command* cmd);
  static void process_bind(player* p, command_line* line);
  static void rebind(player* p, std::int32_t code, command_line* line);
  static void apply_settings(player* p);
  // Steering from the walking flags and the vertical mouse; step is the
  // body's {477, relative speed, tick length} record.
  static void walk_request(player* p, command* step, float factor);
  static void apply_look(player* p);

  // The user profile. set_user answers 0 (nothing changed) for a name that
  // user_name_allowed refuses: it becomes a file name.
  static void set_user_selector(player* p, const char* name);
  static std::int32_t set_user(player* p, const char* name);
  static void start_user(player* p);
  static void send_to_user(player* p, const char* chunk_name, command_line* line);
  static void save_user(player* p);
  // Saves a changed profile and forgets the user (the name stays).
  static void release_user(player* p);
  static void screenshot(player* p);
};
