// X errors as failures of the program instead of its end inside Xlib: the
// handler that Xlib calls for an error of any X call of the process (SDL's,
// the picture's) records the first error's text and returns, where Xlib's
// own handler would print it and exit. The window service reports a
// recorded error as a failure of its message loop. Without X11 nothing is
// installed and nothing is ever recorded.
#pragma once

// Window thread, once SDL's X11 video has started (SDL sets a handler of its
// own there, which this one replaces).
void host_x11_errors_install();
// The first recorded error's text, null while there was none. Any thread.
const char* host_x11_error();

// Window thread, at shutdown: waits until the X server has answered every
// request of the window's connection (the windows' destruction, the leave of
// fullscreen), so that their errors come to this handler before SDL puts
// Xlib's own back and closes the display. `sdl_window` is an SDL_Window*;
// nothing happens for a window that is not on X11.
void host_x11_sync(void* sdl_window);
