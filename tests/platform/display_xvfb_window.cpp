// Kept apart: the X headers' macros clash with GoogleTest's names.
#include <SDL.h>
#include <SDL_syswm.h>

unsigned long x11_window_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}
