#include "elements/generators/player_contract.h"

#include <cstdio>

#include "core/messages.h"

generator_player_hooks generator_player_services = {&player_read_long_stand_in};

int player_read_long_stand_in(command_line* line, std::int32_t* out) {
  const char* word = line->next_word();
  if (word == nullptr) return 0;
  long value = 0;
  if (std::sscanf(word, "%ld", &value) == 1) *out = static_cast<std::int32_t>(value);
  return 1;
}

void weapon_fire(connect_point* generator, const placement* from, const vector* start_vector, const void* shooter,
                 const place* muzzle, const vector* direction) {
  command transform[2] = {command_word(std::int32_t{msg_set_start_transform}), command_word(from)};
  generator->call(transform);
  command offset[2] = {command_word(std::int32_t{msg_set_start_vector}), command_word(start_vector)};
  generator->call(offset);
  command who[2] = {command_word(std::int32_t{msg_set_shooter}), command_word(shooter)};
  generator->call(who);
  command shot[8] = {command_word(std::int32_t{msg_generate_at}), command_word(muzzle->position.x),
                     command_word(muzzle->position.y),             command_word(muzzle->position.z),
                     command_word(muzzle->in_room),                command_word(direction->x),
                     command_word(direction->y),                   command_word(direction->z)};
  generator->call(shot);
}

void weapon_switch(connect_point* generator, std::uint32_t on) {
  command cmd[1] = {command_word(std::int32_t{on == 1 ? msg_switch_on : msg_switch_off})};
  generator->call(cmd);
}
