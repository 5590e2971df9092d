// One thing a generator emits (a shot, a spark, debris, a part of an
// explosion): a small body over the physics parts, made from its generator's
// generating info, placed, launched, drawn with its own copies of an object
// piece and a scene light, hurting what its hurt sensor touches and starting
// further generators when it ends. It keeps no settings of its own: it reads
// the generating info for its whole life. Game thread only.
#pragma once

#include <cstdint>

#include "core/chunk_connect.h"
#include "core/connect.h"
#include "core/placement.h"
#include "core/vector.h"
#include "physics/contain_mover.h"
#include "physics/excluder.h"
#include "physics/force_record.h"
#include "physics/sensor.h"
#include "physics/simple_mover.h"
#include "render/scene/piece.h"
#include "render/scene/scene_light.h"
#include "schedule/event_control.h"
#include "shell/devices/sound_device.h"

struct generating_info;

// Life states of a piece.
namespace piece_state {
constexpr std::uint32_t placing = 0;
constexpr std::uint32_t placed = 1;
constexpr std::uint32_t flight = 2;
constexpr std::uint32_t hit = 3;
constexpr std::uint32_t ending = 4;  // also "made, not started"
constexpr std::uint32_t finished = 5;
}  // namespace piece_state

struct generated_piece {
  connect_point point;  // peer: the pieces point of the generator device
  generating_info* info;
  float birth_time;  // game clock at construction; the age is now minus this
  std::uint32_t state;
  std::uint32_t finished;
  simple_mover mover;
  vector acceleration;
  std::uint32_t moving;  // 1 from the launch on: drawn only then
  contain_mover carrier;  // group 0: the drawing messages of the rooms reached
  piece object;           // a member copy; its arrays stay the object chunk's
  // 1: the copy has faces and face groups of its own (an ambient fade
  // recolours them, which must not recolour the chunk's piece and every
  // other piece made of it).
  std::uint32_t own_faces;
  chunk_connect object_connect;
  std::uint32_t has_light;
  scene_light light;
  chunk_connect light_connect;
  placement base_placement;
  float transparency_span;
  vector colour_span;
  float zoom_span;
  vector light_colour_span;
  excluder collision;
  sensor hurt_sensor;
  sensor force_sensor;
  std::uint32_t has_sound;  // the sound device is built
  sound_device sound;
  float life_time;
  float next_time;  // age of the next timed start of the next-hurt generator; -1 none

  // The end of a piece inside one of its own handlers waits for this event
  // (its own timer user), so that the mover, the sensor or the excluder that
  // called it never reads freed memory.
  timer_user_record end_socket;
  std::int32_t busy;          // handlers of the piece now running
  std::uint32_t end_queued;   // 1: the piece is retired and its end event queued

  void construct();
  void destruct();
  // Applies the generating info and starts the piece.
  void set(generating_info* generating);
  void reset();
  // Sets the state to the code and does what it asks; 0 when the piece ended.
  std::uint32_t finish_piece(std::uint32_t code);
  // 0 when the piece has ended.
  std::uint32_t check_life();
  void tick(force_record* record);

  // Launch and flight (the placing start, the launch, the flight step).
  std::uint32_t start_placing();
  std::uint32_t launch();
  void flight_step(force_record* record);
  // The drawing steps.
  void object_step();
  void light_step();
  float remaining_fraction(float age) const;
  // Sends msg_set_shooter, msg_set_start_transform and msg_generate_at to
  // every peer of `to`, as the info says.
  void start_next(connect_point* to);

  // Destroys the piece now, or, inside one of its handlers, retires it and
  // destroys it on its own event.
  void end_now();
  void retire();

  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t generator(connect_point* point, command* cmd);
  static std::int32_t mover_owner(void* self, command* cmd);
  static std::int32_t contain_owner(void* self, command* cmd);
  static std::int32_t excluder_owner(void* self, command* cmd);
  static std::int32_t sensor_owner(void* self, command* cmd);
  static std::int32_t force_sensor_owner(void* self, command* cmd);
  static std::int32_t end_connect(timer_user_record* user, command* cmd);
};

// Makes a piece of the pool, links it with the device's pieces point both
// ways and applies the generating info.
generated_piece* generate_piece(connect_point* pieces_point, generating_info* info);
