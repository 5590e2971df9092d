// What the window thread's code calls of the display, the hardware engines
// and the sound: start-up and final clean-up steps, the display changes, and
// the handlers of the registered messages that those parts serve. The
// display and the sound are platform code; the hardware engines live in the
// renderer and fill their table at start. Every function here runs on the
// window thread.
#pragma once

#include <cstdint>

#include "platform/platform_hooks.h"
#include "platform/sound_window.h"
#include "platform/window_messages.h"

// Display: screen, DirectDraw, mode dialog, software engine settings.
// Start-up, window thread, in this order among the other steps:
void display_engine_defaults();  // the software engine's defaults (perspective 128.0, one light row)
void display_window_init();      // the screen: DirectDraw, the mode list, the engine's memory
// The first display mode; when it cannot be set, the mode dialog.
void display_first_mode(std::int32_t width, std::int32_t height, std::int32_t bits, std::int32_t windowed);
// Final clean-up: surfaces, display mode, engine screen, mode list.
void display_window_close();
// The current display kind (1 windowed, 0 fullscreen) and view size.
std::int32_t display_is_windowed();
void display_view_size(std::int32_t* width, std::int32_t* height);
// Display changes, window thread, game thread suspended.
void display_switch_to_fullscreen();
void display_switch_to_windowed();
void display_changed();  // the system's display settings changed
// The display rows (window_part_display): the message's result.
std::intptr_t display_window_request(std::int32_t row, std::uintptr_t first, std::uintptr_t second);

// Hardware engines: the hardware_engines table (platform/platform_hooks.h).

// Sound: platform/sound_window.h (sound_window_init after the main window
// exists, sound_window_close, sound_window_request for the sound rows,
// sound_window_timer on sound_timer_id).
