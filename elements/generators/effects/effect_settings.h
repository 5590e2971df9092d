// The settings records of the two effect kinds, the particle fountain
// ("generator") and the lens flare, which share one space in the effect
// host: the kind in force builds its record there and removes it. Plain
// records; the kinds' files fill and read them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/chunk_connect.h"
#include "core/connect.h"
#include "physics/contain_mover.h"

// Bits of generator_effect_settings::process_flags (and of a particle's flags).
namespace effect_process {
constexpr std::uint32_t timed_life = 0x1;
constexpr std::uint32_t transparency_down = 0x2;
constexpr std::uint32_t zoom = 0x4;
constexpr std::uint32_t hurt = 0x8;
}  // namespace effect_process

struct generator_effect_settings {
  contain_mover position_body;  // where particles are born: static, or carried by a mover
  connect_point position_point; // linked with the position chunk's element
  chunk_connect object_chunk;   // the object2 chunk every particle copies
  chunk_connect light_chunk;    // the light2 chunk a particle may carry
  chunk_connect speed_chunk;    // optional speed target
  chunk_connect accelerate_chunk;  // optional acceleration target
  float sphere_radius;
  std::int32_t sphere_limit;    // each emission draws one number below it, unused
  float interval;               // ms between two emissions
  std::int32_t interval_random; // ms; a whole number below it is added to each wait
  std::int32_t light_chance;    // 0: every particle carries the light; n: one in n
  float speed;                  // units per ms
  std::int32_t speed_random;    // a whole number below it, times 0.001, is added
  std::int32_t speed_spread;
  std::uint32_t on;
  std::uint32_t process_flags;
  float life_time;              // ms
  std::int32_t life_random;     // ms
  float acceleration;           // units per ms squared; 0: none
  std::int32_t accelerate_spread;
  float zoom;
  float hurt_energy;
  float hurt_radius;
  float hurt_start;             // fractions of the life
  float hurt_end;
};

struct lens_flare_settings {
  chunk_connect flare_object_chunk;  // the object2 chunk every flare copies
  std::uint32_t flare_on;            // the word "on" after the chunk name
};

constexpr std::size_t effect_settings_size = sizeof(generator_effect_settings) > sizeof(lens_flare_settings)
                                                 ? sizeof(generator_effect_settings)
                                                 : sizeof(lens_flare_settings);
