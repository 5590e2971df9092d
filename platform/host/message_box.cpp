#include "platform/host/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/window.h"

namespace {

int is_continuation(unsigned char c) { return (c & 0xC0u) == 0x80u; }

// SDL's box is as wide as its longest line and has no scroll bar: a long
// line (a report that quotes a damaged file) made a box wider than the
// screen, with its button off it. Lines are wrapped to the characters that
// fit the display: SDL's font is 12 points, and a character is given the
// width of the widest ones (nine tenths of the font's height).
int box_columns() {
  int display = 0;
  SDL_Window* parent = host_sdl_window(host_main_window());
  if (parent != nullptr && SDL_GetWindowDisplayIndex(parent) >= 0) display = SDL_GetWindowDisplayIndex(parent);
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0) usable.w = 640;
  float dpi = 0.0f;
  if (SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) != 0 || !(dpi >= 72.0f) || dpi > 600.0f) dpi = 96.0f;
  const int character = static_cast<int>(12.0f * dpi / 72.0f * 0.9f + 0.5f);
  const int columns = (usable.w - 80) / character;
  return columns < 20 ? 20 : columns;
}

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
  char* text = host_message_box_wrapped(box->text, box_columns());
  box->shown = SDL_ShowSimpleMessageBox(flags, box->title, text != nullptr ? text : box->text, parent) == 0;
  std::free(text);
  if (!box->shown) {
    // The text is on stderr already; nothing waits for a box that is not there.
    std::fprintf(stderr, "the box could not be shown: %s\n", SDL_GetError());
    std::fflush(stderr);
  }
}

}  // namespace

char* host_message_box_wrapped(const char* text, int columns) {
  if (text == nullptr || columns < 1) return nullptr;
  const std::size_t length = std::strlen(text);
  char* out = static_cast<char*>(std::malloc(2 * length + 1));
  if (out == nullptr) return nullptr;
  std::size_t n = 0;
  const char* line = text;
  while (*line != '\0') {
    const char* end = line;
    while (*end != '\0' && *end != '\n') ++end;
    const char* p = line;
    while (p < end) {
      // The longest piece of at most `columns` characters, and its last blank.
      const char* q = p;
      const char* blank = nullptr;
      int count = 0;
      while (q < end && count < columns) {
        if (*q == ' ') blank = q;
        ++q;
        while (q < end && is_continuation(static_cast<unsigned char>(*q))) ++q;
        ++count;
      }
      if (q == end) {
        std::memcpy(out + n, p, static_cast<std::size_t>(q - p));
        n += static_cast<std::size_t>(q - p);
        p = q;
        break;
      }
      if (*q == ' ') blank = q;
      const char* cut = blank != nullptr && blank > p ? blank : q;
      std::memcpy(out + n, p, static_cast<std::size_t>(cut - p));
      n += static_cast<std::size_t>(cut - p);
      out[n++] = '\n';
      p = cut;
      while (p < end && *p == ' ') ++p;
    }
    if (*end == '\n') out[n++] = '\n';
    line = *end == '\n' ? end + 1 : end;
  }
  out[n] = '\0';
  return out;
}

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
