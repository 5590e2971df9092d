// Every hook table of the platform: the calls it makes into the libraries
// above it (and the main window's services to the sound code), each with who
// fills it and when. Only the tables; the code that calls them is elsewhere.
#pragma once

#include <cstdint>

#include "platform/screen_records.h"

// The software engine (filled by render_register_services). The screen, the
// mode dialog and the screenshots call it; the platform holds no engine code
// and includes no renderer header. Called on the window thread (the screen's
// start-up and mode changes, the mode dialog) and on the game thread (the
// frame present, the screenshots), as each caller says.
struct software_engine_services {
  // The start-up defaults (perspective 128.0, one light row).
  void (*set_defaults)();
  void (*set_work_memory)(std::uint8_t* begin, std::uint8_t* end);
  void (*set_error_handler)(void (*handler)(const char* text));
  void (*set_perspective)(float focus);
  // The screen to draw into; lays out the engine's static tables for it.
  void (*set_defined_screen_and_alloc_static_members)(const engine_screen* screen, std::int32_t inner_flag);
  void (*set_clip_description)(const clip_description* clip);
  void (*get_defined_screen)(engine_screen* out);
  std::int32_t (*get_light_interpolation_row_number)();
  void (*set_light_interpolation_row_number)(std::int32_t n);
};

// The table the platform calls. Until the renderer registers, every entry
// ends the program with "the software engine is not registered": a display
// without an engine cannot show a frame, so a program that forgot the
// registration stops at start instead of running blind.
extern software_engine_services software_engine;
// The unregistered table (what software_engine holds before registration).
extern const software_engine_services software_engine_unregistered;

// The body of the game thread (filled by the shell, shell_register_services,
// before the game thread is created; it then runs on the game thread). Until
// then the platform's stand-in runs (standin_game_main_loop,
// platform/game_main_loop.h): it swaps the input buffers and ends on Escape.
// The loop that mainthread_procedure runs; when it returns, the program ends.
using game_main_loop_procedure = void (*)();
extern game_main_loop_procedure game_main_loop_hook;

// The hardware engines: Glide and OpenGL linked at run time (filled with
// the platform's own hardware_link_services, then by render's
// render_register_hardware_engines). Until then the stand-ins of
// platform/standin_hardware.cpp serve: nothing is linked, both engines stay
// off. Window thread.
struct hardware_engine_services {
  void (*link)();    // start-up: Glide, then OpenGL
  void (*unlink)();  // final clean-up: OpenGL, then Glide
  // The hardware rows (window_part_hardware): the message's result.
  std::intptr_t (*window_request)(std::int32_t row, std::uintptr_t first, std::uintptr_t second);
};
extern hardware_engine_services hardware_engines;

// The main window's services that the sound code uses (filled by the main
// window at its creation, on the window thread); the defaults serve a program without a window
// thread of its own (the caller is then the window thread): requests are
// handled by a direct call, the timer is driven by the caller through
// sound_window_timer, console lines go nowhere.
struct sound_window_services {
  // The main window's handle, or null while there is none.
  void* (*window)();
  // Sends a request synchronously to the window thread; its result.
  std::intptr_t (*send)(std::int32_t request, std::uintptr_t first, std::uintptr_t second);
  // Starts and stops a window timer; start answers 1 on success.
  int (*timer_start)(std::uint32_t id, std::uint32_t period_ms);
  void (*timer_stop)(std::uint32_t id);
  // Writes a new line to the output console.
  void (*write_line)(const char* text);
};

extern sound_window_services sound_window;
