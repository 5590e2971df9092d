// The window operations of the screen on the display host's window.
#include "platform/screen_window.h"

#include <SDL.h>

#include "platform/host/display_host.h"
#include "platform/screen.h"

void screen_window__hide() {
  if (SDL_Window* w = display_host__window()) SDL_HideWindow(w);
}

void screen_window__show_foreground() {
  if (SDL_Window* w = display_host__window()) {
    SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
  }
}

void screen_window__set_style_for_windowed_mode() {
  if (SDL_Window* w = display_host__window()) SDL_SetWindowBordered(w, SDL_TRUE);
}

void screen_window__set_style_for_fullscreen() {
  if (SDL_Window* w = display_host__window()) SDL_SetWindowBordered(w, SDL_FALSE);
}

void screen_window__position_save() {}

void screen_window__position_restore(std::int32_t width, std::int32_t height) {
  if (SDL_Window* w = display_host__window()) SDL_SetWindowSize(w, width, height);
}

std::int32_t screen_window__is_minimised() { return display_host__is_minimised(); }

std::int32_t screen_window__is_foreground_or_active() {
  SDL_Window* w = display_host__window();
  return w != nullptr && (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0 ? 1 : 0;
}

std::int32_t screen_window__send_outputscreencreate(const output_screen_request* request) {
  screen.outputscreen_create(request);
  return 0;
}

std::int32_t screen_window__send_outputscreenclose(std::int32_t keep_window) {
  screen.outputscreen_close(keep_window);
  return 0;
}

void screen_window__protect_enter() {}
void screen_window__protect_leave() {}
