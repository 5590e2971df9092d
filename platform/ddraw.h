// The program's one DirectDraw object with its surfaces: display modes, the
// display (primary) surface, a system-memory surface of the engine's size,
// the display's pixel format, and the frame copies onto the display.
#pragma once

#include <cstdint>

#include "platform/screen_records.h"

struct display_host_surface;

enum ddraw_result : std::int32_t {
  DD_OK = 0,
#define X(name, code) name = code,
#include "platform/host/display_results.def"
#undef X
};

struct ddraw_class {
  std::int32_t object;  // 1 while the DirectDraw object exists
  std::int32_t clipper;
  display_host_surface* primary_surface;
  display_host_surface* system_surface;
  std::int32_t last_result;
  engine_screen display_description;
  engine_screen system_description;
  std::int32_t display_mode_changed;

  // Window thread: the object, the display modes and the surfaces (start-up,
  // output screens, display changes, final clean-up).
  void create();
  std::int32_t init();
  void mode_set(const output_screen_request* request);
  void release_surfaces();
  void release();
  std::int32_t need_display_screen_bitsperpixel();
  // Either thread: the system surface's description (the engine's screen).
  void need_system_screen_description(engine_screen* out);
  // Game thread, inside the protected section: the frame copies.
  void copy_screen_to_directsurface(const engine_screen* source);
  void blit_to_window();
  void copy_directly_to_backsurface(const engine_screen* source);
  // Any thread.
  const char* error_name() const;
  static const char* error_name_of(std::int32_t code);
};

extern ddraw_class ddraw;
