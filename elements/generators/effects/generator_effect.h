// The particle fountain ("generator" effect kind) and its particles. The
// kind's text commands fill its settings record in the effect host; while
// it is on, each host event emits one particle and asks for the next. A
// particle is a unit of its own from the typed pool: a simple mover that
// carries a copy of the settings' object, perhaps a light and perhaps a hurt
// sphere; it ages on its mover's ticks, fades and grows on drawings, hurts
// what its sphere touches, and ends when its life is over. Game thread only.
#pragma once

#include <cstdint>

#include "core/command_line.h"
#include "core/connect.h"
#include "core/vector.h"
#include "elements/generators/effects/light_device.h"
#include "elements/generators/effects/object_device.h"
#include "physics/sensor.h"
#include "physics/simple_mover.h"

struct game_effect_main;

// The kind's text-command function (the effect host's process function).
void process_generator_effect(game_effect_main* host, command_line* line);

struct generator_effect {
  connect_point effect_point;  // linked both ways with the host's effect point
  simple_mover mover;
  object_device object;
  light_device light;
  sensor hurt_sensor;
  connect_point end_point;     // linked with the clock's deferred point while the end waits
  std::uint32_t ending;        // 1: the life is over, the unit ends after the tick
  std::uint32_t flags;         // the settings' process flags at birth
  float last_time;             // game time of the last life update
  float life_left;
  float life_total;
  vector acceleration;         // units per ms squared
  float start_transparency;
  float zoom;
  float hurt_energy;
  float hurt_start;
  float hurt_end;

  void construct();
  void destruct();
  // 1 and life_left / life_total while life is left; 0 (fraction 0) when used up.
  std::uint32_t life_fraction(float* fraction);
  void life_step(command* record);
  void look_step();
  void hurt(connect_point* other);
  void end_after_tick();

  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t effect_connect(connect_point* point, command* cmd);
  static std::int32_t end_connect(connect_point* point, command* cmd);
  static std::int32_t mover_owner(void* owner, command* cmd);
  static std::int32_t object_owner(void* owner, command* cmd);
  static std::int32_t light_owner(void* owner, command* cmd);
  static std::int32_t sensor_owner(void* owner, command* cmd);
};

// One emission of the host's fountain ("effect_event").
void emit_particle(game_effect_main* host);
