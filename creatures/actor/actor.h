// The actor: the one body that the player and every creature own. A simple
// mover with two collision spheres (bottom and top excluders), five sensors
// (bottom, top, gravity, force, hurt), a per-tick speed servo, a body and a
// head that turn on their own, energy and hurts, a text language, and the
// point where its probes (collide satellites) link. It tells its owner what
// happens through the owner callback (messages 472 to 487).
// No brain and no input here: the owner steers it. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/command_line.h"
#include "core/connect.h"
#include "core/placement.h"
#include "core/vector.h"
#include "creatures/actor/actor_show.h"
#include "physics/excluder.h"
#include "physics/force_record.h"
#include "physics/point_mover.h"
#include "physics/sensor.h"
#include "physics/simple_mover.h"
#include "render/scene/room.h"
#include "schedule/event_control.h"

// The text that the hurt sphere sends, with its terminator.
constexpr std::size_t actor_hurt_command_size = 260;

// A stack guard over a call that may end the actor (an owner told 480 or
// 481 may destroy the unit that holds it): the actor's destruction marks
// every guard it finds, so the caller knows not to touch it again.
struct actor_watch {
  actor_watch* next;
  std::uint32_t gone;
};

struct actor {
  // ---- the body: owner interface ----------------------------------------------------
  owner_callback owner;  // set by the owner before construct
  std::uint32_t notify_contacts;       // 473 to 476
  std::uint32_t notify_step;           // 477
  std::uint32_t notify_floor;          // 478, 479
  std::uint32_t pass_sensor_commands;  // sphere sensors' commands go to the owner
  std::uint32_t notify_energy;         // 480, 481
  std::uint32_t notify_show;           // 484
  std::uint32_t notify_frame_mark;     // 485
  std::uint32_t on;                    // 0: the movement control does nothing
  std::uint32_t keep_up;               // 1: body rebuilds keep Y exact, up follows gravity
  timer_user_record socket;            // clock notices only
  simple_mover mover;                  // its position is the bottom sphere's centre

  // ---- the sphere part --------------------------------------------------------------
  std::uint32_t side_response;
  float side_threshold;
  float side_max_speed;
  excluder bottom_excluder;
  sensor bottom_sensor;
  float bottom_radius;
  float floor_threshold;
  std::uint32_t on_floor;
  std::uint32_t floor_countdown;
  vector floor_normal;
  std::uint32_t floor_response;
  float floor_response_threshold;
  float floor_max_speed;
  std::uint32_t ceiling_response;
  float ceiling_response_threshold;
  float ceiling_max_speed;
  sensor gravity_sensor;
  connect_point gravity_relay;  // peers: the gravity forces attached to the actor
  vector scaled_gravity;
  float gravity_factor;
  std::uint32_t tilting;
  vector tilt_rate;  // per ms, while tilting
  sensor force_sensor;
  connect_point force_relay;  // peers: the force fields attached to the actor
  float force_factor;
  excluder top_excluder;
  sensor top_sensor;
  float top_radius;
  float top_height;
  point_mover top_point;
  float bump_threshold;
  float bump_max_speed;
  std::uint32_t hurt_on;
  sensor hurt_sensor;
  std::uint32_t hurt_radius_follows;
  float hurt_radius;
  char hurt_command[actor_hurt_command_size];

  // ---- the show part ------------------------------------------------------------------
  actor_show show;  // the visible model; its notices pass through show_handler

  // ---- the body: movement, turning, energy, head ------------------------------------
  placement movement_frame;  // axes of wanted_speed, speed_limit, acceleration
  vector wanted_speed;       // per ms
  vector speed_limit;        // per ms; 0 holds that axis still
  vector acceleration;       // per ms per ms
  float speed_factor;
  std::uint32_t ramping;
  float ramp_rate;  // per ms
  float ramp_target;
  float grip_factor;
  vector position_offset;  // added to the next "position"
  placement body;          // only the axes are used
  float body_height;
  std::uint32_t replace_pending;
  vector body_turn_speed;  // degrees per ms about the body's x, y, z
  float body_clock;
  float energy;
  float max_energy;
  std::uint32_t vulnerable;
  float impact_threshold;
  float impact_hurt_base;
  float impact_hurt_factor;
  placement head_world;
  placement head_local;
  point_mover head_point;
  float head_height;
  vector head_turn_speed;
  float head_clock;
  std::int32_t head_limit_steps;
  vector head_limits;  // smallest cosines between head and body axes
  connect_point satellite_point;  // peers: the collide satellites
  actor_watch* watches;           // the guards of calls under way

  // ---- construction and the body (actor.cpp) -----------------------------------------
  void construct();
  void destruct();
  // 1 when energy was taken.
  std::uint32_t hurt(std::uint32_t forced, float amount);
  void set_vulnerable(std::uint32_t flag) { vulnerable = flag; }
  void set_max_energy(float m);
  void set_energy(float e);
  void add_energy(float d);
  void set_position(const place* where);
  void drop_satellites();
  void release_satellites();
  std::uint32_t create_satellite(std::uint32_t kind, const place* from, const place* to, float radius, float time);
  void switch_on();
  void switch_off();

  // ---- the spheres (actor_spheres.cpp) ------------------------------------------------
  void construct_spheres();
  void destruct_spheres();
  void spheres_on();
  void spheres_off();
  void set_bottom_sphere_radius(float r);
  void set_top_sphere_radius(float r);
  void set_top_sphere_height(float h);
  void replace_top_sphere();
  void offset_from_bottom(vector* out, float h) const;
  void offset_from_top(vector* out, float h) const;
  void align_to_top_sphere();
  void add_sensed_selector(std::int32_t s);
  void add_own_selector(std::int32_t s);
  void set_hurt_sphere_radius(float r);
  // A text of 260 characters or more is cut to 259.
  void set_hurt_command(const char* text);
  void set_hurt_sphere_on(std::uint32_t flag);
  void hurt_sphere_is_hurt();
  void hurt_sphere_is_player_weapon();
  void hurt_sphere_is_enemy_weapon();

  // ---- text commands (actor_commands.cpp) ---------------------------------------------
  static std::int32_t process(actor* self, command_line* line);

  // ---- contact response (actor_contact.cpp) -------------------------------------------
  void bottom_contact(command* own_response_word, const vector* n, const mass_record* other);
  void top_contact_answer(command* own_response_word, const mass_record* other);
  void bottom_response(vector* out, vector* in, const vector* n);
  void top_response(vector* out, vector* in, const vector* n);
  void side_response_of(vector* out, std::uint32_t adjusted, const excluder* which, vector* in, const vector* n);

  // ---- movement and turning (actor_movement.cpp) --------------------------------------
  void set_speed_target(const vector* v) { wanted_speed = *v; }
  void set_speed_maximum(const vector* v) { speed_limit = *v; }
  void set_acceleration(const vector* v) { acceleration = *v; }
  void set_speed_factor(float f);
  void ramp_speed_factor(float target, float seconds);
  void add_speed(const vector* v);
  void control_speed(force_record* record);
  void align_up();
  void turn_body(vector* t);
  void refresh_body();
  void turn_head(vector* t);
  void refresh_head();
  void set_head_limits(std::int32_t steps, float x, float y, float z);
  void set_direction(const place* where);
  void set_body_axes(const vector* forward, const vector* up);
  void set_head_axes(const vector* forward, const vector* up);
  void set_body_height(float h) { body_height = h; }
  void set_head_height(float h);
  void replace_head();
  void replace_points();
  void up_offset(vector* out, float length) const;

  // ---- the show part's share of the body's steps ----------------------------------------
  void construct_show();
  void destruct_show();
  void set_show_offset(float h);
  void replace_show();

  // ---- handlers ---------------------------------------------------------------------
  static std::int32_t mover_handler(void* self, command* cmd);
  static std::int32_t head_point_handler(void* self, command* cmd);
  static std::int32_t event_connect(timer_user_record* user, command* cmd);
  static std::int32_t satellite_connect(connect_point* point, command* cmd);
  static std::int32_t show_handler(void* self, command* cmd);
  static std::int32_t top_point_handler(void* self, command* cmd);
  static std::int32_t bottom_excluder_handler(void* self, command* cmd);
  static std::int32_t top_excluder_handler(void* self, command* cmd);
  static std::int32_t bottom_sensor_handler(void* self, command* cmd);
  static std::int32_t top_sensor_handler(void* self, command* cmd);
  static std::int32_t gravity_sensor_handler(void* self, command* cmd);
  static std::int32_t force_sensor_handler(void* self, command* cmd);
  static std::int32_t hurt_sensor_handler(void* self, command* cmd);
};

// Watches the actor for the lifetime of the scope (nested scopes stack).
struct actor_guard {
  actor* self;
  actor_watch watch;
  explicit actor_guard(actor* a) : self(a), watch{a->watches, 0} { a->watches = &watch; }
  ~actor_guard() {
    if (watch.gone == 0) self->watches = watch.next;
  }
  bool gone() const { return watch.gone != 0; }
  actor_guard(const actor_guard&) = delete;
  actor_guard& operator=(const actor_guard&) = delete;
};

// The reports of the actor's parts: group "game device", the part's unit
// label, the owner's trail.
namespace actor_label {
constexpr const char* body = "actor";
constexpr const char* sphere = "actor sphere";
}  // namespace actor_label
[[noreturn]] void actor_fatal(actor* self, const char* unit, const char* code, const char* message);
[[noreturn]] void actor_fatal_text(actor* self, const char* unit, const char* code, const char* format,
                                   const char* text);
// Appends the labels and passes msg_identify on to the owner.
void actor_identify(actor* self, const char* unit, command* cmd);
