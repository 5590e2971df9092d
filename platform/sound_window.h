// Where the sound code meets the main window: the registered messages through
// which the game thread asks the window thread for sound services, their
// handlers, the maintenance timer and the output console.
#pragma once

#include <cstdint>

#include "platform/platform_hooks.h"  // sound_window
#include "platform/window_messages.h"

// The sound requests are the rows of window_part_sound in
// platform/window_messages.def (row_dsoundnewdirectsoundbuffer to
// row_soundlistload). The maintenance timer is sound_timer_id; its period:
constexpr std::uint32_t sound_timer_period = 200;

// Start-up (after the main window exists: takes the main window's and the
// output console's services) and final clean-up of the sound system, in the
// window thread.
void sound_window_init();
void sound_window_close();

// The window thread's handler of one sound request (the sound rows): the
// message's result. The window procedure calls it for these messages.
std::intptr_t sound_window_request(std::int32_t request, std::uintptr_t first, std::uintptr_t second);

// The window thread's handler of the maintenance timer (identifier sound_timer_id).
void sound_window_timer();
