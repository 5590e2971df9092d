#include "platform/host/message_box.h"

#include <SDL.h>

#include <cstdio>

#include "platform/host/window.h"

namespace {

struct box_request {
  const char* title;
  const char* text;
  std::uint32_t style;
  int shown;
};

void show_box(void* raw) {
  box_request* box = static_cast<box_request*>(raw);
  std::uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
  if ((box->style & 0xF0u) == 0x10u) flags = SDL_MESSAGEBOX_ERROR;
  if ((box->style & 0xF0u) == 0x30u) flags = SDL_MESSAGEBOX_WARNING;
  SDL_Window* parent = host_sdl_window(host_main_window());
  box->shown = SDL_ShowSimpleMessageBox(flags, box->title, box->text, parent) == 0;
  if (!box->shown) {
    // The text is on stderr already; nothing waits for a box that is not there.
    std::fprintf(stderr, "the box could not be shown: %s\n", SDL_GetError());
    std::fflush(stderr);
  }
}

}  // namespace

void host_message_box_stderr(const char* title, const char* text) {
  std::fprintf(stderr, "%s\n%s\n", title != nullptr ? title : "", text != nullptr ? text : "");
  std::fflush(stderr);
}

int host_message_box(const char* title, const char* text, std::uint32_t style) {
  host_message_box_stderr(title, text);
  if (!host_display_present()) return 1;
  box_request box = {title != nullptr ? title : "", text != nullptr ? text : "", style, 0};
  host_call_on_window_thread(show_box, &box);
  return box.shown;
}
