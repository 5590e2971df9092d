// The window operations of the screen, through the main window, its
// registered-message senders and the protected section.
#include "platform/screen_window.h"

#include "platform/main_window.h"
#include "platform/protectmode.h"

void screen_window__hide() { host_show_window(main_window.get_window(), 0); }

// The window was hidden for the change: shown again it takes the keyboard
// too, which a display without a window manager does not give it by itself.
void screen_window__show_foreground() {
  main_window.show();
  host_take_keyboard_focus(main_window.get_window());
}

void screen_window__set_style_for_windowed_mode() { main_window.set_style_for_windowed_mode(); }

void screen_window__set_style_for_fullscreen() { main_window.set_style_for_fullscreen(); }

void screen_window__position_save() { main_window.position_save(); }

// The main window sizes its client area to the screen's view size.
void screen_window__position_restore(std::int32_t, std::int32_t) { main_window.position_restore(); }

std::int32_t screen_window__is_minimised() { return host_is_minimised(main_window.get_window()); }

std::int32_t screen_window__is_foreground_or_active() {
  return host_get_foreground_window() == main_window.get_window() ? 1 : 0;
}

std::int32_t screen_window__send_outputscreencreate(const output_screen_request* request) {
  return static_cast<std::int32_t>(main_window.send_outputscreencreate(request));
}

std::int32_t screen_window__send_outputscreenclose(std::int32_t keep_window) {
  return static_cast<std::int32_t>(main_window.send_outputscreenclose(keep_window));
}

void screen_window__protect_enter() { protectmode__enter(); }
void screen_window__protect_leave() { protectmode__leave(); }

void screen_window__run_on_window_thread(void (*action)(void*), void* argument) {
  host_call_on_window_thread(action, argument);
}
