// What the screen asks of the main window, the registered-message senders
// and the protected section of the game thread. The window's operations run
// on the window thread; the senders and the protected section on the game
// thread, as marked.
#pragma once

#include <cstdint>

#include "platform/screen_records.h"

// Window thread.
void screen_window__hide();
void screen_window__show_foreground();
void screen_window__set_style_for_windowed_mode();
void screen_window__set_style_for_fullscreen();
// Sizes the window so that its client area is width x height.
void screen_window__position_restore(std::int32_t width, std::int32_t height);
// Either thread (the game thread's present saves the position before it asks
// for a restored output screen).
void screen_window__position_save();
std::int32_t screen_window__is_minimised();
std::int32_t screen_window__is_foreground_or_active();
// Game thread (a direct call on the window thread): "outputscreencreate" and
// "outputscreenclose", answered by the window thread.
std::int32_t screen_window__send_outputscreencreate(const output_screen_request* request);
std::int32_t screen_window__send_outputscreenclose(std::int32_t keep_window);
// Game thread.
void screen_window__protect_enter();
void screen_window__protect_leave();
// Either thread: runs the action on the window thread and returns when it is
// done.
void screen_window__run_on_window_thread(void (*action)(void*), void* argument);
