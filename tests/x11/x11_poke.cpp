// x11_poke wait TITLE SECONDS | focus TITLE | key TITLE KEYSYM | close TITLE | size TITLE | shown TITLE
// (shown: at once, 0 when a window of that title is viewable now)
// Test helper for runs under Xvfb; exit code 0 on success.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/x11/x11_tools.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: x11_poke wait|focus|key|close|size|shown TITLE [SECONDS|KEYSYM]\n");
    return 2;
  }
  // Windows come and go while the tree is walked: an error about one that
  // went is no failure of the tool.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_poke: no display\n");
    return 2;
  }
  const char* command = argv[1];
  const char* title = argv[2];
  double seconds = std::strcmp(command, "wait") == 0 && argc > 3 ? std::atof(argv[3]) : 5.0;
  if (std::strcmp(command, "shown") == 0) {
    const bool shown = x11_find_viewable_window(display, DefaultRootWindow(display), title) != 0;
    XCloseDisplay(display);
    return shown ? 0 : 1;
  }
  Window window = 0;
  for (int i = 0; i <= static_cast<int>(seconds * 20) && window == 0; ++i) {
    // A shown window first: a program may keep a hidden one of the same title.
    window = x11_find_viewable_window(display, DefaultRootWindow(display), title);
    if (window == 0) window = x11_find_window(display, DefaultRootWindow(display), title);
    if (window == 0) usleep(50000);
  }
  if (window == 0) {
    std::fprintf(stderr, "x11_poke: no window titled %s\n", title);
    return 1;
  }
  if (std::strcmp(command, "focus") == 0) {
    x11_focus(display, window);
  } else if (std::strcmp(command, "key") == 0) {
    KeySym symbol = XStringToKeysym(argc > 3 ? argv[3] : "Escape");
    if (symbol == NoSymbol) return 2;
    x11_send_key(display, window, symbol);
  } else if (std::strcmp(command, "close") == 0) {
    x11_close(display, window);
  } else if (std::strcmp(command, "size") == 0) {
    const x11_geometry g = x11_window_geometry(display, window);
    std::printf("%dx%d\n", g.width, g.height);
  } else if (std::strcmp(command, "wait") != 0) {
    return 2;
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
