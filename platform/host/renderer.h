// A renderer for a window (window thread): SDL's accelerated renderer, else
// SDL's software renderer on the window's surface, else SDL's software
// renderer on a picture of ours that is put into the window through X: SDL
// has no window surface for a display whose pixel format it cannot draw
// into (an 8-bit X display), so no renderer of SDL's own opens there.
#pragma once

struct SDL_Window;
struct SDL_Renderer;
struct host_renderer;

// Null when no renderer can be made (SDL's error text set).
host_renderer* host_renderer_create(SDL_Window* window);
SDL_Renderer* host_renderer_sdl(const host_renderer* renderer);
// Follows the window's size: 1 when the SDL renderer was made anew (every
// texture of the old one is gone), 0 when it stays, -1 when none can be made.
int host_renderer_fit(host_renderer* renderer);
// Shows what was drawn.
void host_renderer_present(host_renderer* renderer);
// 1 for the picture put in through X.
int host_renderer_is_put_through_x(const host_renderer* renderer);
void host_renderer_destroy(host_renderer* renderer);

// Tests: 1 makes every later renderer take the X picture (where X is at hand).
void host_renderer_force_x_picture(int on);
