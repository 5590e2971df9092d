/*
 * Supplies the default word reader: 0 with no word left, otherwise 1, with `out` kept for
 * non-numeric text.
 */
#include "elements/generators/player_contract.h"

#include <cstdio>

generator_player_hooks generator_player_services = {&generators_read_long};

int generators_read_long(command_line* line, std::int32_t* out) {
  const char* word = line->next_word();
  if (word == nullptr) return 0;
  long value = 0;
  if (std::sscanf(word, "%ld", &value) == 1) *out = static_cast<std::int32_t>(value);
  return 1;
}

