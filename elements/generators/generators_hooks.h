// Every hook table of the generators and effects: the calls they make into
// the libraries above them (the player), each with who fills it and when.
// Game thread only.
#pragma once

#include <cstdint>

struct command_line;

// The player's word reader, for the effects' optional whole numbers: filled
// with the generators' own (generators_read_long, elements/generators/
// player_contract.h) by elements_generators_register, for the libraries
// below the player; the player's registration, later in the programs' list,
// puts in the player's.
struct generator_player_hooks {
  // The next word with "%ld" into *out and 1; 0 and *out untouched when no
  // word is left (a word that is no number also leaves *out untouched).
  int (*read_long)(command_line* line, std::int32_t* out);
};
extern generator_player_hooks generator_player_services;
