// What the window thread's code calls of the display, the hardware engines
// and the sound: start-up and final clean-up steps, the display changes, and
// the handlers of the registered messages that those parts serve. Each part
// defines its functions; platform/standin_<part>.cpp holds the stand-ins
// that serve until it does (delete the file when the real ones come).
#pragma once

#include <cstdint>

// Rows of the registered message table, in registration order.
enum registered_message_row : std::int32_t {
  row_breakmainloop = 1,
  row_restorenow = 2,
  row_swapinputbuffers = 3,
  row_setcursorvisibility = 4,
  row_switchtowindowed = 5,
  row_outputscreencreate = 6,
  row_outputscreenclose = 7,
  row_glidestart = 8,
  row_glideclose = 9,
  row_openglstart = 10,
  row_openglclose = 11,
  row_dsoundnewdirectsoundbuffer = 12,
  row_dsoundreleasedirectsoundbuffer = 13,
  row_dsoundstartdsound = 14,
  row_dsoundstopdsound = 15,
  row_dsoundsetvolume = 16,
  row_dsoundsetpan = 17,
  row_soundlistsoundbuffercreate = 18,
  row_soundlistunload = 19,
  row_soundlistload = 20,
};
constexpr int registered_message_count = 20;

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
// Rows 6 and 7: the message's result.
std::intptr_t display_window_request(std::int32_t row, std::uintptr_t first, std::uintptr_t second);

// Hardware engines: Glide and OpenGL linked at run time.
void hardware_link();    // start-up: Glide, then OpenGL
void hardware_unlink();  // final clean-up: OpenGL, then Glide
// Rows 8 to 11: the message's result.
std::intptr_t hardware_window_request(std::int32_t row, std::uintptr_t first, std::uintptr_t second);

// Sound (window thread).
void sound_window_init();   // start-up, after the main window exists
void sound_window_close();  // final clean-up
// Rows 12 to 20: the message's result.
std::intptr_t sound_window_request(std::int32_t request, std::uintptr_t first, std::uintptr_t second);
// The maintenance timer (identifier 0x12345678) fired.
void sound_window_timer();
