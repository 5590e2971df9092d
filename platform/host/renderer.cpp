/*
 * Gives a window an SDL renderer by trying SDL's default choice, then its software renderer, then
 * a software renderer on a memory surface that is handed to X after each present. A non-null
 * picture marks the last path, and only there do fit and present have extra work. When the
 * window's size changes on that path, fit replaces the surface and its renderer together, so
 * callers must fetch the SDL renderer again.
 */
#include "platform/host/renderer.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/host/x11_picture.h"

struct host_renderer {
  SDL_Window* window;
  SDL_Renderer* sdl;
  // The X picture: SDL's software renderer draws into this surface.
  SDL_Surface* surface;
  host_x11_picture* picture;
};

namespace {

// Read only when a renderer is created; existing ones keep the path they took.
int forced_x_picture = 0;

// SDL's software renderer on a surface of the window's size; 0 on failure.
int make_picture_renderer(host_renderer* r) {
  int width = 0, height = 0;
  SDL_GetWindowSize(r->window, &width, &height);
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  if (surface == nullptr) return 0;
  // The new pair is complete before the old one is released, so a failure leaves the previous
  // renderer and surface usable.
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  if (sdl == nullptr) {
    SDL_FreeSurface(surface);
    return 0;
  }
  // The old renderer goes before the surface it draws into.
  if (r->sdl != nullptr) SDL_DestroyRenderer(r->sdl);
  if (r->surface != nullptr) SDL_FreeSurface(r->surface);
  r->sdl = sdl;
  r->surface = surface;
  return 1;
}

}  // namespace

host_renderer* host_renderer_create(SDL_Window* window) {
  if (window == nullptr) {
    SDL_SetError("no window");
    return nullptr;
  }
  // Zeroed memory lets host_renderer_destroy run on a half-built object, since it skips each null
  // member.
  auto* r = static_cast<host_renderer*>(std::calloc(1, sizeof(host_renderer)));
  if (r == nullptr) {
    SDL_OutOfMemory();
    return nullptr;
  }
  r->window = window;
  if (!forced_x_picture) {
    r->sdl = SDL_CreateRenderer(window, -1, 0);
    if (r->sdl == nullptr) r->sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (r->sdl != nullptr) return r;
  }
  // Keep SDL's reason when the X picture cannot help either.
  const std::string reason = SDL_GetError();
  r->picture = host_x11_picture_open(window);
  if (r->picture != nullptr && make_picture_renderer(r)) return r;
  host_renderer_destroy(r);
  // Set after the teardown, whose SDL calls could replace the error text.
  SDL_SetError("%s", reason.empty() ? "no renderer" : reason.c_str());
  return nullptr;
}

SDL_Renderer* host_renderer_sdl(const host_renderer* renderer) { return renderer != nullptr ? renderer->sdl : nullptr; }

int host_renderer_fit(host_renderer* r) {
  if (r == nullptr) return -1;
  if (r->picture == nullptr) return 0;
  int width = 0, height = 0;
  SDL_GetWindowSize(r->window, &width, &height);
  if (r->surface != nullptr && r->surface->w == width && r->surface->h == height) return 0;
  return make_picture_renderer(r) ? 1 : -1;
}

void host_renderer_present(host_renderer* r) {
  if (r == nullptr || r->sdl == nullptr) return;
  // Presenting first carries out SDL's queued drawing, so the surface is complete when it goes to
  // X.
  SDL_RenderPresent(r->sdl);
  if (r->picture != nullptr) host_x11_picture_put(r->picture, r->surface);
}

int host_renderer_is_put_through_x(const host_renderer* r) { return r != nullptr && r->picture != nullptr; }

void host_renderer_destroy(host_renderer* r) {
  if (r == nullptr) return;
  if (r->sdl != nullptr) SDL_DestroyRenderer(r->sdl);
  if (r->surface != nullptr) SDL_FreeSurface(r->surface);
  if (r->picture != nullptr) host_x11_picture_close(r->picture);
  std::free(r);
}

void host_renderer_force_x_picture(int on) { forced_x_picture = on; }
