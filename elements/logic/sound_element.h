// The sound element ("sound"): a sound source at a fixed place of a level.
// "on" plays it (relative to the player's view when flag bit 0 is set),
// "off" stops it, "lock" silences it until "unlock". It follows nothing and
// is not saved; it stays off the scene device's element lists.
#pragma once

#include <cstdint>

#include "elements/logic/element_frame.h"
#include "physics/contain_mover.h"
#include "shell/devices/sound_device.h"

struct sound_element {
  game_element head;
  sound_device sound;
  contain_mover place;  // the sound's static place: the element's position

  void construct();
  void destruct();
};

extern const element_type sound_type;
std::int32_t sound_chunk(connect_point* point, command* cmd);
