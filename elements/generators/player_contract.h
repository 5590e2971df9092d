// What the generators and effects use of the player: its word reader (the
// effects' optional whole numbers), through generator_player_services
// (elements/generators/generators_hooks.h). The player's weapon step drives
// the weapons' generators by messages of its own (player/functions/). Game
// thread only.
#pragma once

#include <cstdint>

#include "core/command_line.h"
#include "elements/generators/generators_hooks.h"  // generator_player_services

// The reader the generators start with, for the libraries below the player
// (their tests); the player's registration puts in its own.
int generators_read_long(command_line* line, std::int32_t* out);
