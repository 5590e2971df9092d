// The player functions: the movement modes that decide, tick by tick, what
// the player's body does (start fade-in, walking, jumping, falling, flying,
// hard landings, death and the checkpoint restart), pain and the slow loss
// of energy, the numbers the head-up display shows, and the two weapons on
// their drum with the laser target. The shots themselves are the weapon
// generators' pieces; the display's drawing is the camera's. Game thread
// only: everything runs inside the body's owner messages.
#pragma once

#include <cstdint>

#include "core/chunk_connect.h"
#include "core/command.h"
#include "core/connect.h"
#include "core/placement.h"
#include "physics/contain_mover.h"
#include "render/scene/room.h"
#include "shell/devices/sound_device.h"

struct player;

// The player's connection to one weapon generator of "hero_more.vesk".
struct weapon_link {
  chunk_connect chunk;
  connect_point point;  // linked with the generator once fetched
  vector offset;        // the generator's place less its weapon's base object
};

// The movement modes.
namespace player_mode {
constexpr std::uint32_t idle = 0;
constexpr std::uint32_t start = 1;
constexpr std::uint32_t walk = 2;
constexpr std::uint32_t jump = 3;
constexpr std::uint32_t fall = 4;
constexpr std::uint32_t fly = 5;
constexpr std::uint32_t hard_landing = 6;
constexpr std::uint32_t death = 7;
}  // namespace player_mode

struct player_functions {
  std::uint32_t mode;
  std::uint32_t hurt_protect;
  float hurt_protect_time;  // ms
  float energy_loss_rate;   // energy per ms above 20.5
  std::uint32_t checkpoint_set;
  char checkpoint_name[260];

  // ---- the weapons ----------------------------------------------------------------
  std::uint32_t nail_side;  // 1: the nail gun in hand, 0: the thrower
  std::uint32_t weapons_fetched;
  std::uint32_t laser_visible;
  std::uint32_t laser_rank;  // 2, 3 or 4: the probe whose hit placed the target
  float laser_probe_time;
  std::uint32_t laser_piece_on;
  std::uint32_t laser_light_on;
  contain_mover laser_mover;
  float nail_reload;      // ms
  float nail_spin_angle;  // degrees
  float nail_spin_speed;  // degrees per ms, up to 0.2
  weapon_link nail_side_1;
  weapon_link nail_side_2;
  std::uint32_t thrower_mode;  // 0 flame, 1 rocket, 2 dark
  float flame_fuel;            // 0 to 100
  weapon_link flame_standby;
  weapon_link flame_attack;
  std::uint32_t flame_burning;
  float flame_afterburn;
  std::int32_t rocket_count;
  float rocket_reload;
  weapon_link rocket_muzzle;
  weapon_link rocket_shoot;
  std::int32_t dark_count;
  float dark_reload;
  weapon_link dark_muzzle;  // never fetched
  weapon_link dark_shoot;
  std::uint32_t weapon_turning;
  std::uint32_t turn_held;
  float weapon_turn_angle;  // 0 with the nail gun in hand, 160 with the thrower

  std::uint32_t sub_state;
  // Mode 1 and 7: the ambient level; mode 2: the idle timer (ms); mode 3:
  // the thrust word (1 or 0); mode 5: the record in force before flying.
  float mode_value;
  std::uint32_t thrust;
  void* before_fly;
  std::uint32_t wall_jump;

  // ---- the display's words ------------------------------------------------------------
  std::uint32_t panel_loaded;
  vector head_displacement;
  vector head_bone_position;  // the animated head bone in the model's space
  std::uint32_t pulse_rising;
  float energy_pulse;
  float shown_energy;
  float flame_fraction;
  std::int32_t shown_rockets;

  // The three emitters follow the body.
  sound_device foot_sound;
  sound_device voice_sound;
  sound_device weapon_sound;

  static void construct(player* p);
  static void setup_model(player* p);
  static void release(player* p);
  static void stop(player* p);

  // ---- the movement modes --------------------------------------------------------------
  static void function_start(player* p, std::uint32_t mode);
  static void start(player* p);
  // step: the body's {477, relative speed, tick length}.
  static void function_do_accelerate(player* p, command* step);
  static void function_select_foot(player* p, std::uint32_t floor);
  static void frame_mark(player* p, std::uint32_t frame);
  static void pain(player* p);
  static void energy_exhausted(player* p);
  static void view_turned(player*) {}
  static void walk_on(player* p);
  static void walk_animation(player* p);
  static void enter_jump(player* p);
  static void jump_step(player* p, command* step);
  static void enter_fall(player* p);
  static void enter_fly(player* p);
  static void death_entry(player* p);
  static void death_step(player* p, command* step);
  static void fly_step(player* p, command* step);
  static void start_step(player* p, command* step);

  // ---- the weapons -----------------------------------------------------------------------
  static void fetch_weapons(player* p);
  static void weapon_step(player* p);
  static void flame_off(player* p);
  static void add_flame(player* p, float amount);
  static void add_rocket(player* p, std::int32_t n);
  static void add_dark(player* p, std::int32_t n);
  static void select_thrower(player* p) ;
  static void laser_step(player* p, float travel_time);
  static void launch_laser_probes(player* p, const place* where);
  static void laser_hit_far(player* p, const place* where);
  static void laser_hit_middle(player* p, const place* where);
  static void laser_hit_near(player* p, const place* where);
  static std::int32_t laser_target_contain_mover(void* owner, command* cmd);
  // World places of the two weapons' muzzles (the bones of the hero's
  // model; the show point without one).
  static void nail_muzzle_place(player* p, vector* out);
  static void thrower_muzzle_place(player* p, vector* out);
};

// The emitters' sound names.
namespace player_sound {
extern const char* const landing[2];
extern const char* const step[4];
extern const char* const jump[5];
extern const char* const pain[4];
}  // namespace player_sound
