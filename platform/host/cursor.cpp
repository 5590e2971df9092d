/*
 * Maps screen positions and clip rectangles to SDL calls on the main window, whose client origin
 * is subtracted because SDL wants window coordinates. Before the window system has started, calls
 * succeed without touching SDL. The clip flag and the mouse parameters are kept here as plain
 * values.
 */
#include "platform/host/cursor.h"

#include <SDL.h>

#include <cerrno>

#include "platform/host/error.h"

namespace {

std::int32_t mouse_parameters[3] = {6, 10, 1};
int clipped = 0;

}  // namespace

int host_show_cursor(int show) {
  if (!host_window_started()) return 1;
  if (SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE) < 0) {
    host_set_last_error(0, SDL_GetError());
    return 0;
  }
  return 1;
}

int host_get_cursor_pos(host_point* point) {
  if (point == nullptr) {
    host_set_last_error(EINVAL, nullptr);
    return 0;
  }
  int x = 0, y = 0;
  // The position stays 0, 0 until the window system has started.
  if (host_window_started()) SDL_GetGlobalMouseState(&x, &y);
  point->x = x;
  point->y = y;
  return 1;
}

int host_set_cursor_pos(std::int32_t x, std::int32_t y) {
  if (!host_window_started()) return 1;
  host_window* main = host_main_window();
  if (host_is_window(main)) {
    host_point origin = {0, 0};
    host_client_to_screen(main, &origin);
    // With the client origin at 100, 50, screen position 420, 290 becomes 320, 240 in the window.
    SDL_WarpMouseInWindow(host_sdl_window(main), x - origin.x, y - origin.y);
    return 1;
  }
  if (SDL_WarpMouseGlobal(x, y) != 0) {
    host_set_last_error(0, SDL_GetError());
    return 0;
  }
  return 1;
}

int host_clip_cursor(const host_rect* rect) {
  host_window* main = host_main_window();
  if (!host_window_started() || !host_is_window(main)) {
    // There is no window to confine the cursor to, so only the flag changes.
    clipped = rect != nullptr;
    return 1;
  }
  SDL_Window* window = host_sdl_window(main);
  if (rect == nullptr) {
    SDL_SetWindowMouseRect(window, nullptr);
    SDL_SetWindowGrab(window, SDL_FALSE);
    clipped = 0;
    return 1;
  }
  host_point origin = {0, 0};
  host_client_to_screen(main, &origin);
  // A rectangle from 100, 50 to 740, 530 with the origin at 100, 50 becomes 0, 0 with size 640 by
  // 480.
  SDL_Rect area = {rect->left - origin.x, rect->top - origin.y, rect->right - rect->left, rect->bottom - rect->top};
  // Failing here or in the next call leaves the flag as it was.
  if (area.w <= 0 || area.h <= 0) {
    host_set_last_error(EINVAL, "empty clip rectangle");
    return 0;
  }
  if (SDL_SetWindowMouseRect(window, &area) != 0) {
    host_set_last_error(0, SDL_GetError());
    return 0;
  }
  SDL_SetWindowGrab(window, SDL_TRUE);
  clipped = 1;
  return 1;
}

int host_cursor_clipped() { return clipped; }

int host_mouse_present() { return 1; }

int host_get_mouse_parameters(std::int32_t parameters[3]) {
  if (parameters == nullptr) {
    host_set_last_error(EINVAL, nullptr);
    return 0;
  }
  for (int i = 0; i < 3; ++i) parameters[i] = mouse_parameters[i];
  return 1;
}

// Changes only the stored copy that host_get_mouse_parameters returns, so the pointer's real speed
// stays the same.
int host_set_mouse_parameters(const std::int32_t parameters[3]) {
  if (parameters == nullptr) {
    host_set_last_error(EINVAL, nullptr);
    return 0;
  }
  for (int i = 0; i < 3; ++i) mouse_parameters[i] = parameters[i];
  return 1;
}
