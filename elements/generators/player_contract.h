// What the generators and effects use of the player before the player
// exists: its word reader (the effects' optional whole numbers), through
// generator_player_services (elements/generators/generators_hooks.h); and the
// messages of the player's weapon step to a weapon's generator, which the
// player's weapon logic sends through these two calls. Game thread only.
#pragma once

#include <cstdint>

#include "core/command_line.h"
#include "core/connect.h"
#include "core/placement.h"
#include "elements/generators/generators_hooks.h"  // generator_player_services
#include "render/scene/room.h"

// The stand-in reader.
int player_read_long_stand_in(command_line* line, std::int32_t* out);

// A single shot, in the weapon step's order: msg_set_start_transform with
// the placement to shoot from, msg_set_start_vector, msg_set_shooter with
// the shooter's own object, then msg_generate_at with the muzzle's place
// and the direction. `generator` is the default point of the weapon's
// generator element (or a point linked with it).
void weapon_fire(connect_point* generator, const placement* from, const vector* start_vector, const void* shooter,
                 const place* muzzle, const vector* direction);
// The continuous weapon: msg_switch_on or msg_switch_off.
void weapon_switch(connect_point* generator, std::uint32_t on);
