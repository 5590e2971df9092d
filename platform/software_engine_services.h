// What the platform asks of the software engine: the screen, the mode dialog
// and the screenshots call it through this table, which the renderer fills at
// start (render_register_services). The platform holds no engine code and
// includes no renderer header. Called on the window thread (the screen's
// start-up and mode changes, the mode dialog) and on the game thread (the
// frame present, the screenshots), as each caller says.
#pragma once

#include <cstdint>

#include "platform/screen_records.h"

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
