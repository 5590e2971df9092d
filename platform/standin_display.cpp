// Stand-ins for the display until the screen and its dialog exist: one
// windowed display of the start-up size, no DirectDraw.
#include "platform/system_environment.h"
#include "platform/window_services.h"

void display_engine_defaults() {}
void display_window_init() {}
void display_first_mode(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void display_window_close() {}
std::int32_t display_is_windowed() { return 1; }
void display_view_size(std::int32_t* width, std::int32_t* height) {
  *width = system_environment.width;
  *height = system_environment.height;
}
void display_switch_to_fullscreen() {}
void display_switch_to_windowed() {}
void display_changed() {}
std::intptr_t display_window_request(std::int32_t, std::uintptr_t, std::uintptr_t) { return 0; }
