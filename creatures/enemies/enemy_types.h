// The creatures: an actor body with a brain, made by the enemy element by
// type name ("lanternhead", "longtail", "longtailson", "szunyog"). The four
// share one frame (enemy_creature) and differ by their setup row (sizes,
// model, motions, energy, hurt sphere) and their brain. A creature steps
// every 50 ms while its room has been drawn within the last second and
// every 500 ms otherwise. It does not find the player itself: the player's
// information sensor reports its place (msg_player_place). Game thread only.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/placement.h"
#include "core/vector.h"
#include "creatures/actor/actor.h"

// What the four types differ in. Lengths in world units, rates in frames
// per second.
struct enemy_setup {
  const char* name;
  float bottom_radius;
  float body_height;
  float head_height;
  const char* model;  // the chunk of its animation element
  const char* first_motion;
  float first_rate;
  float model_scale;
  float show_offset;
  std::uint32_t show_offset_applied;
  float show_radius;
  std::uint32_t keep_up;
  float gravity_factor;
  float max_energy;
  float energy;
  float mass;
  const char* hurt_command;
  float hurt_radius;
  std::uint32_t model_motions;   // 1: the longtail's attack, hover and fall motions
  const char* propeller_bone;    // null: none
};

// The lanternhead, longtail and szunyog brain (states 1 to 23).
struct enemy_brain_record {
  std::int32_t brain_state;
  float brain_clock;  // sum of the step times
  std::int32_t wait_count;
  float turn_start;
  float turn_end;
  placement turn_from;
  vector turn_angles;  // degrees about x, y, z
  std::int32_t turn_next;
  float wait_time;
  std::int32_t wait_next;
  vector player_position;
  std::int32_t place_next;
  float propeller_angle;  // degrees
};

// The longtailson's brain (states 1 to 27), with the side of its sweeps.
struct longtailson_brain_record {
  std::int32_t brain_state;
  float brain_clock;
  float turn_start;
  float turn_end;
  placement turn_from;
  vector turn_angles;
  std::int32_t turn_next;
  float wait_time;
  std::int32_t wait_next;
  vector player_position;
  std::int32_t place_next;
  std::int32_t turn_side;   // 0 or 1: a turn's yaw is negated on side 1
  std::int32_t turns_left;  // turns before the side is drawn again
  std::int32_t wait_count;
};

// A creature's unit: the actor first (its owner callback is the unit and
// the actor handler), then the point linked with the enemy element and the
// scene device, the visibility clock and the brain.
template <class Brain>
struct enemy_creature {
  actor body;
  connect_point enemy_point;
  float visible_time;  // ms before the creature counts as unseen
  Brain brain;
  const enemy_setup* setup;

  void construct(const enemy_setup* row);
  void destruct();
  // msg_enemy_parameters: the row's values, the brain's start, the place.
  void set_up(const place* at);
  void on_step(float dt);
  void on_show();
  void destroy_self();

  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t actor_handler(void* self, command* cmd);
  static std::int32_t class_handler(connect_point* point, command* cmd);
};

using lantern_family = enemy_creature<enemy_brain_record>;
using longtailson_family = enemy_creature<longtailson_brain_record>;

// The four types (one class each; the longtail and the szunyog differ only
// in their model).
struct lanternhead : lantern_family {};
struct longtail : lantern_family {};
struct szunyog : lantern_family {};
struct longtailson : longtailson_family {};

extern const enemy_setup lanternhead_setup;
extern const enemy_setup longtail_setup;
extern const enemy_setup longtailson_setup;
extern const enemy_setup szunyog_setup;

// The creators of the enemy type table.
void lanternhead_create(connect_point* enemy_point, const char* name);
void longtail_create(connect_point* enemy_point, const char* name);
void longtailson_create(connect_point* enemy_point, const char* name);
void szunyog_create(connect_point* enemy_point, const char* name);

// The brains' entry points (lantern_brain.cpp, longtailson_brain.cpp).
void brain_init(lantern_family* c);
void think(lantern_family* c, float dt);
void on_player_place(lantern_family* c, const place* where);
void on_probe_hit(lantern_family* c);
void on_probe_clear(lantern_family* c);
void die(lantern_family* c);

void brain_init(longtailson_family* c);
void think(longtailson_family* c, float dt);
void on_player_place(longtailson_family* c, const place* where);
void on_probe_hit(longtailson_family* c);
void on_probe_clear(longtailson_family* c);
void die(longtailson_family* c);

// Told every change of a brain's state (null: nobody). For traces and
// diagnostics; it must not change the creature.
using enemy_brain_watch_fn = void (*)(const void* creature, std::int32_t state);
extern enemy_brain_watch_fn enemy_brain_watch;

// Creatures now alive (made and not yet destroyed), for the statistics and
// the tests.
extern std::int32_t enemy_creatures_alive;

// The dead states.
constexpr std::int32_t lantern_dead_state = 23;
constexpr std::int32_t longtailson_dead_state = 25;
