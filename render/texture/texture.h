// Textures: power-of-two images kept as 24-bit source pixels and as 16-bit
// pixels (5:5:5) in the texture pixel store, the texture device through which
// all of them are told to rebuild, drop their hardware copies or go, and the
// animated texture commands that move their coordinates (never their pixels).
// The scene control owns the device; the hardware engines, the game clock and
// the material lookup reach it through the hook tables below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/command.h"
#include "core/command_line.h"
#include "core/connect.h"
#include "core/memory_free.h"
#include "core/memory_movable.h"
#include "render/render_hooks.h"  // texture_hardware, texture_material_hook
#include "schedule/event_control.h"

// Sides are powers of two from 1 to this; a larger side is refused (E3282),
// so that the stores' sizes stay far from 32 bits.
constexpr std::int32_t texture_side_maximum = 4096;
// The texel that the software engine samples while a hardware engine draws
// the textures: red, green and blue 12 of 31.
constexpr std::uint16_t texture_hardware_texel = 0x318C;
// Words of each hardware engine's slot in a texture.
constexpr int texture_hardware_slot_words = 7;
// Degrees to radians as the animation computes it.
constexpr float texture_degree = 0.017453292f;

// The animation state (see texture_animation.cpp).
struct texture_animation {
  std::int32_t animated;
  float last_time;
  std::int32_t offset_on;
  float offset_u, offset_v;
  float offset_speed_u, offset_speed_v;
  float offset_acceleration_u, offset_acceleration_v;
  float offset_ramp_time;
  std::int32_t rotation_on;
  float origin_u, origin_v;
  float angle;
  float angular_speed;
  float angular_acceleration;
  float angular_ramp_time;
  float angle_per_distance;
  float angle_per_coordinate;
  std::int32_t wave_on;
  std::int32_t wave2_on;
  float amplitude;
  float frequency;
  float phase;
};

struct texture {
  std::int32_t x_size;
  std::int32_t y_size;
  memory_handle pixels;         // x × y 16-bit texels in the pixel store
  memory_handle source;         // x × y × 3 bytes: red, green, blue
  connect_point point;          // texture::control; peers: the device point, holders
  std::int32_t countdown;
  std::int32_t enabled;         // 1: the hardware engines let it repeat
  float own_multiplier[3];
  std::uint32_t material;       // surface index | slide index << 8
  std::uintptr_t glide_slot[texture_hardware_slot_words];
  std::uintptr_t opengl_slot[texture_hardware_slot_words];
  texture_animation animation;

  static texture* of_point(connect_point* p) { return unit_of<texture>(p, offsetof(texture, point)); }
  static std::int32_t control(connect_point* point, command* cmd);

  void convert_to_16bit();
  void get_size(std::int32_t* x, std::int32_t* y) const;
  std::uint8_t* get_source_data() const;
  std::uint16_t* get_pixels() const;
  void get_color_multipliers(float* rgb) const;
  std::int32_t is_enabled() const { return enabled == 1; }
  std::uint32_t get_material() const { return material; }
  // What the software engine samples: 1 × 1 and the fixed texel while a
  // hardware engine draws, else the size and the 16-bit pixels.
  void get_draw_size(std::int32_t* x, std::int32_t* y) const;
  const std::uint16_t* get_draw_pixels() const;

  // Animation (texture_animation.cpp).
  void step_animation();
  void transform_coordinates(float* u, float* v);

  static void set_global_color(float red, float green, float blue);
  static void drop_all_copies();
};

// Takes a record from the device's general pool and both stores from its
// pixel store; sizes below 1 (E3279), not powers of two (E3280, E3281) or
// over texture_side_maximum (E3282) are fatal.
texture* texture_create(std::int32_t x, std::int32_t y);

// The device: the point every texture is linked with, the global colour
// multipliers and the memories that textures come from. The scene control
// (or a test) owns the memories and calls init and release.
namespace texture_device {
struct state_record {
  connect_point point;  // send-only (empty_connect_handler)
  float global_multiplier[3];
  memory_free* general_pool;
  memory_movable* pixel_store;
};
extern state_record state;
void init(memory_free* general_pool, memory_movable* pixel_store);
// Unlinks the animation point, ends the texture event's timer user (unless
// texture_event::disconnect did), releases every texture, unlinks the point.
void release();
}  // namespace texture_device

// The texture event: one timer user of the event control that hands the
// animation step and clock shifts to the animated textures.
namespace texture_event {
struct state_record {
  connect_point animation_point;  // send-only; peers: the animated textures
  timer_user_record timer_user;   // its events and notices go to event_connect
  std::int32_t timer_user_alive;  // a timer user is ended once only
  std::int32_t scheduled;
};
extern state_record state;
void connect();
void disconnect();
void start();
// Ends the timer user when it is still alive.
void end_timer_user();
}  // namespace texture_event
std::int32_t event_connect(connect_point* point, command* cmd);

// The texture's text commands (msg_command_line).
void texture_process(texture* self, command_line* line);

// ---- Hooks (their tables: render/render_hooks.h) ----------------------------

// Fills both ways between the textures and the hardware engines at start:
// the engines' texture hooks (hardware__set_texture_hooks), texture_hardware
// and the engines' drop of every hardware copy (texture_hardware.cpp).
void texture_register_hardware();

// The texture chunk loader (texture_chunk.cpp) and its registration in the
// chunk-type table, done at start.
namespace texture_chunk {
std::int32_t build_at(connect_point* point, command* cmd);
}
void texture_chunk_register();
