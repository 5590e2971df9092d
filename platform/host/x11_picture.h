// A picture put into an SDL window through X (window thread), for windows
// that SDL cannot draw into itself (platform/host/renderer.h). Pixels are
// converted from SDL's RGB888 to the window's visual: true colour through
// its masks, a colour map through a 3-3-2 colour cube allocated in it.
// Without X (built without it, or another video driver) nothing opens.
#pragma once

struct SDL_Window;
struct SDL_Surface;
struct host_x11_picture;

host_x11_picture* host_x11_picture_open(SDL_Window* window);
// Puts an RGB888 surface into the window at its top left corner.
void host_x11_picture_put(host_x11_picture* picture, const SDL_Surface* surface);
void host_x11_picture_close(host_x11_picture* picture);
