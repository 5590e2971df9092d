// What the window thread's code asks of the display (platform/window_services.h).

#include "platform/host/display_host.h"
#include "platform/host/window.h"
#include "platform/main_window.h"
#include "platform/screen.h"
#include "platform/system_environment.h"
#include "platform/platform_hooks.h"
#include "platform/window_services.h"

void display_engine_defaults() { software_engine.set_defaults(); }

void display_window_init() {
  display_host__attach_window(host_sdl_window(main_window.get_window()));
  display_host__start_presenter(host_call_on_window_thread);
  screen.init();
}

void display_first_mode(std::int32_t width, std::int32_t height, std::int32_t bits, std::int32_t windowed) {
  if (!screen.mode_set(width, height, bits, windowed)) {
    screen.screen_mode_manager.select_mode_dialogbox();
  }
}

void display_window_close() { screen.close(); }

// The input layer asks for the display kind also before the first output
// screen (while the mode dialog runs at start-up): the start-up default,
// windowed, until then.
std::int32_t display_is_windowed() { return screen.inited ? screen.need_is_actual_mode_windowed() : 1; }

void display_view_size(std::int32_t* width, std::int32_t* height) {
  if (!screen.inited) {
    *width = system_environment.width;
    *height = system_environment.height;
    return;
  }
  screen.need_viewscreen_size(width, height);
}

void display_switch_to_fullscreen() { screen.switch_to_fullscreen(); }
void display_switch_to_windowed() { screen.switch_to_windowed(); }
void display_changed() { screen.display_changed(); }

std::intptr_t display_window_request(std::int32_t row, std::uintptr_t first, std::uintptr_t) {
  if (row == row_outputscreencreate) {
    screen.outputscreen_create(reinterpret_cast<const output_screen_request*>(first));
  } else if (row == row_outputscreenclose) {
    screen.outputscreen_close(static_cast<std::int32_t>(first));
  }
  return 0;
}
