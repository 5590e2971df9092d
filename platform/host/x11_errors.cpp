/*
 * Keeps the text of one X error in a static buffer guarded by an atomic state: 0 is empty, 1 is
 * being written, 2 is readable. The handler moves the state forward and readers take the text only
 * at 2, so no lock is needed.
 */
#include "platform/host/x11_errors.h"

#include <atomic>

#if defined(VESK_HAVE_X11)
#include <X11/Xlib.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>

namespace {

char error_text[400];
std::atomic<int> recorded{0};

// Xlib calls this on the thread whose call failed; it may not make requests
// of its own, but reading the error database is what Xlib's handler does too.
int record_x_error(Display* display, XErrorEvent* event) {
  int none = 0;
  // Only the call that moves the state from 0 to 1 goes on, so failures on two threads cannot
  // write the buffer together, and later errors leave the first text alone.
  if (!recorded.compare_exchange_strong(none, 1)) return 0;
  char name[160] = "";
  XGetErrorText(display, event->error_code, name, sizeof name);
  char number[16];
  std::snprintf(number, sizeof number, "%d", event->request_code);
  char request[160] = "";
  XGetErrorDatabaseText(display, "XRequest", number, number, request, sizeof request);
  std::snprintf(error_text, sizeof error_text, "X error: %s, request %s (%d.%d), resource 0x%lx", name, request,
                event->request_code, event->minor_code, event->resourceid);
  // Pairs with the acquire load in host_x11_error: a reader that sees 2 also sees the finished
  // text.
  recorded.store(2, std::memory_order_release);
  return 0;
}

}  // namespace

void host_x11_errors_install() { XSetErrorHandler(record_x_error); }

void host_x11_sync(void* sdl_window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (sdl_window == nullptr || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdl_window), &info) ||
      info.subsystem != SDL_SYSWM_X11)
    return;
  // False keeps the events that are still queued.
  XSync(info.info.x11.display, False);
}

const char* host_x11_error() { return recorded.load(std::memory_order_acquire) == 2 ? error_text : nullptr; }

#else

void host_x11_errors_install() {}
const char* host_x11_error() { return nullptr; }
void host_x11_sync(void*) {}

#endif
