// What the screen asks of the main window, the registered-message senders
// and the protected section of the game thread.
#pragma once

#include <cstdint>

#include "platform/screen_records.h"

void screen_window__hide();
void screen_window__show_foreground();
void screen_window__set_style_for_windowed_mode();
void screen_window__set_style_for_fullscreen();
void screen_window__position_save();
// Sizes the window so that its client area is width x height.
void screen_window__position_restore(std::int32_t width, std::int32_t height);
std::int32_t screen_window__is_minimised();
std::int32_t screen_window__is_foreground_or_active();
// "outputscreencreate" and "outputscreenclose", answered by the window thread.
std::int32_t screen_window__send_outputscreencreate(const output_screen_request* request);
std::int32_t screen_window__send_outputscreenclose(std::int32_t keep_window);
void screen_window__protect_enter();
void screen_window__protect_leave();
// Runs the action on the window thread and returns when it is done.
void screen_window__run_on_window_thread(void (*action)(void*), void* argument);
