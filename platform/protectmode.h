// The protected section: the game thread copies a frame to the display
// between protectmode__enter and protectmode__leave; the window thread defers
// display changes that arrive meanwhile.
#pragma once

#include <cstdint>

#include "platform/host/thread.h"

struct protectmode_class {
  host_event* event;  // manual reset; signalled exactly while inside
  // Window thread: start-up and final clean-up.
  void init();
  void close();
};

extern protectmode_class protectmode;

// Game thread.
void protectmode__enter();
void protectmode__leave();
// Window thread: 1 inside (or when the wait fails), 0 outside.
std::int32_t protectmode__is_inside();
