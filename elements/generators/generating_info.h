// The generating info: what a generator's pieces are made of and how each one
// starts, moves, lives and ends (object, light, sound, colours, start place
// and speed, acceleration, bodies, sensors, life, the generators that take
// over). Filled by the generator element's lines and messages through the
// setters; the pieces read it while they live, so it never changes shape.
// It makes no piece and keeps no time. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/chunk_connect.h"
#include "core/connect.h"
#include "core/placement.h"
#include "core/vector.h"
#include "physics/contain_mover.h"
#include "physics/force_record.h"
#include "render/scene/room.h"

// Bits of generating_info::flags: which parts are set. None is ever cleared.
namespace generating_flag {
constexpr std::uint32_t object_set = 0x1;
constexpr std::uint32_t light_set = 0x2;
constexpr std::uint32_t ambient_set = 0x4;
constexpr std::uint32_t zoom_set = 0x8;
constexpr std::uint32_t light_color_set = 0x10;
constexpr std::uint32_t transparency_set = 0x20;
constexpr std::uint32_t start_place_set = 0x400;
constexpr std::uint32_t follow_set = 0x800;
constexpr std::uint32_t start_direction_set = 0x1000;
constexpr std::uint32_t direction_set = 0x2000;
constexpr std::uint32_t accelerate_direction_set = 0x4000;
constexpr std::uint32_t rotation_set = 0x8000;
constexpr std::uint32_t collision_set = 0x10000;
constexpr std::uint32_t hurt_set = 0x1000000;
constexpr std::uint32_t force_sensor_set = 0x2000000;
constexpr std::uint32_t next_hurt_set = 0x10000000;
constexpr std::uint32_t sound_set = 0x20000000;
}  // namespace generating_flag

// Bits of generating_info::life_flags.
namespace generating_life {
constexpr std::uint32_t working_time_set = 0x1;
constexpr std::uint32_t minimum_speed_set = 0x2;
constexpr std::uint32_t end_on_contact = 0x4;
constexpr std::uint32_t next_set = 0x8;
}  // namespace generating_life

struct generating_info {
  // Chunk names and command texts: at most 259 characters and the terminator.
  static constexpr std::size_t text_size = 260;

  owner_callback owner;  // written by the holder before construct
  std::uint32_t flags;

  char object_name[text_size];
  std::int32_t object_variants;  // 0: the named chunk; n: "name" + a number below n
  chunk_connect object_chunk;    // connected only without variants
  std::uint32_t keep_orientation;
  std::uint32_t face_speed;
  std::uint32_t flag_32;

  char light_name[text_size];
  std::int32_t light_variants;
  chunk_connect light_chunk;
  std::uint32_t light_same_variant;
  std::int32_t light_chance;  // a piece carries the light when a number below it is 0

  vector chunk_position;  // the generator chunk's own position
  place start_place;
  chunk_connect follow_chunk;
  contain_mover follow_mover;  // follows the generator's body, or holds a static place

  float start_radius;
  float start_radius_range;
  vector start_offset;
  std::uint32_t start_surface_set;  // 1: the start surface is an object
  chunk_connect start_surface_chunk;
  vector start_surface_min;  // the object's vertex box
  vector start_surface_max;
  placement start_transform;

  float start_speed;
  float start_speed_range;
  chunk_connect start_direction_chunk;
  float start_direction_spread;
  std::uint32_t start_direction_relative;  // 1: aimed from the generator chunk's position
  vector direction;
  std::uint32_t add_direction;
  float refresh;  // the pieces' mover refresh interval (ms)

  float accelerate;
  float accelerate_range;
  chunk_connect accelerate_direction_chunk;
  float accelerate_direction_spread;
  std::uint32_t accelerate_direction_relative;
  std::uint32_t aim_acceleration;

  std::uint32_t transparency_single;  // 1: from the object's own transparency
  float transparency_from;
  float transparency_to;
  float zoom_from;
  float zoom_to;
  vector rotation_speed;  // degrees per ms about the three axes
  std::uint32_t ambient_single;
  vector ambient_from;
  vector ambient_to;
  std::uint32_t light_color_single;
  vector light_color_from;
  vector light_color_to;

  mass_record mass;
  float collision_radius;
  std::uint32_t shooter_set;
  std::uintptr_t shooter;  // the excluders' word with collision group 3 (an address: pointer-sized)
  std::uint32_t turn_on_contact;

  char hurt_command[text_size];
  std::int32_t hurt_category;
  std::uint32_t hurt_am;
  float hurt_radius;

  std::uint32_t life_flags;
  float life;
  float life_range;
  float slow_time;
  float minimum_speed;
  float next_hurt_factor;
  float next_hurt_interval;
  connect_point next_hurt_point;  // the next-hurt generator
  connect_point next_point;       // the generators that take over at a piece's end
  std::uint32_t pass_transform;

  std::int32_t force_category;
  std::uint32_t force_senses;

  char sound_name[text_size];
  std::int32_t sound_variants;
  std::int32_t sound_word;
  std::int32_t sound_repeat;

  void construct();
  void destruct();

  void set_chunk_position(const vector* position);
  void set_start_place(const place* where);
  void set_follow_flag() { flags |= generating_flag::follow_set; }
  // The follow mover and the body's operator point are linked both ways.
  void connect_follow(connect_point* operator_point);
  void set_start_offset(const vector* offset) { start_offset = *offset; }
  void set_start_transform(const placement* transform) { start_transform = *transform; }
  void set_direction(const vector* d);
  void set_working_time(float time, float range);
  void set_minimum_speed(float time, float speed);
  void set_object(const char* name, std::int32_t variants);
  void set_light(const char* name, std::int32_t variants, std::int32_t chance);
  void set_transparency(float to);
  void set_transparency(float from, float to);
  void set_zoom(float to);
  void set_zoom(float from, float to);
  void set_ambient(const vector* to);
  void set_ambient(const vector* from, const vector* to);
  void set_light_color(const vector* to);
  void set_light_color(const vector* from, const vector* to);
  void set_rotation_speed(const vector* speed);
  // An object chunk's vertex box, or a radius and range read as numbers.
  void set_start_surface(const char* text);
  void set_start_speed_direction(const char* name, float spread, std::uint32_t relative);
  void set_start_speed(float speed, float range);
  void set_accelerate_direction(const char* name, float spread, std::uint32_t relative);
  void set_accelerate(float acceleration, float range);
  void set_collision(float mass_value, float friction, float impulse_loss);
  void set_collision_radius(float radius);
  void set_shooter(std::uintptr_t word);
  void set_hurt(float radius, std::int32_t category, std::uint32_t am, const char* command_text);
  // The generators that take over at a piece's end (blank-separated names).
  void set_next(const char* names);
  // The next-hurt generator with its factor and interval.
  void set_next(const char* name, float factor, float interval);
  // The force sensor's category and senses word from selector words.
  void set_force_sensor(const char* text);
  void set_sound(const char* name, std::int32_t variants, std::int32_t word, std::int32_t repeat);

  void set_keep_orientation() { keep_orientation = 1; }
  void set_face_speed() { face_speed = 1; }
  void set_add_direction() { add_direction = 1; }
  void set_light_same_variant() { light_same_variant = 1; }
  void set_aim_acceleration() { aim_acceleration = 1; }
  void set_flag_32() { flag_32 = 1; }
  void set_end_on_contact() { life_flags |= generating_life::end_on_contact; }
  void set_turn_on_contact() { turn_on_contact = 1; }
  void set_pass_transform() { pass_transform = 1; }

  // The owner callback of the follow mover.
  static std::int32_t follow(void* info, command* cmd);
};

// The name of variant `number` of a chunk: `name` followed by the number in
// decimal ("%s%ld"). 1 when it fits in generating_info::text_size, else 0
// (the text then holds as much as fits).
int generating_variant_name(char out[generating_info::text_size], const char* name, std::int32_t number);
