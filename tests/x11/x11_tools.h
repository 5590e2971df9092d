// Small X11 tools for the tests under Xvfb: find a top-level window by its
// title, give it the focus and send it keys, and close it as a window
// manager does.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

// 1 when the window's title (_NET_WM_NAME, else WM_NAME) is title.
inline bool x11_window_titled(Display* display, Window window, const char* title) {
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool same = false;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    same = type == utf8 && std::strlen(title) == count && std::memcmp(data, title, count) == 0;
    XFree(data);
    if (same) return true;
  }
  XTextProperty text{};
  if (XGetWMName(display, window, &text) && text.value != nullptr) {
    same = std::strlen(title) == text.nitems && std::memcmp(text.value, title, text.nitems) == 0;
    XFree(text.value);
  }
  return same;
}

// The first window below root whose title is title, or 0.
inline Window x11_find_window(Display* display, Window root, const char* title) {
  if (x11_window_titled(display, root, title)) return root;
  Window parent_return = 0, root_return = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root_return, &parent_return, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) found = x11_find_window(display, children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}

inline void x11_focus(Display* display, Window window) {
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XFlush(display);
}

inline void x11_send_key(Display* display, Window window, KeySym symbol) {
  XKeyEvent key{};
  key.display = display;
  key.window = window;
  key.root = DefaultRootWindow(display);
  key.subwindow = None;
  key.time = CurrentTime;
  key.same_screen = True;
  key.keycode = XKeysymToKeycode(display, symbol);
  key.state = 0;
  key.type = KeyPress;
  XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
  key.type = KeyRelease;
  XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
  XFlush(display);
}

// What a window manager sends for the close button.
inline void x11_close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// 1 when the window is mapped and viewable.
inline bool x11_viewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The first viewable window below root whose title is title, or 0 (a
// program may have a hidden window of the same title).
inline Window x11_find_viewable_window(Display* display, Window root, const char* title) {
  if (x11_window_titled(display, root, title) && x11_viewable(display, root)) return root;
  Window parent_return = 0, root_return = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root_return, &parent_return, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) found = x11_find_viewable_window(display, children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}

struct x11_geometry {
  int x, y, width, height;
};

// The window's client area in root coordinates.
inline x11_geometry x11_window_geometry(Display* display, Window window) {
  XSync(display, False);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return {0, 0, 0, 0};
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

// 1 when the window's atom list property (_NET_WM_ALLOWED_ACTIONS,
// _NET_WM_STATE) holds the atom of that name.
inline bool x11_property_has_atom(Display* display, Window window, const char* property, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom wanted = XInternAtom(display, name, False);
  bool found = false;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr) {
    for (unsigned long i = 0; i < count; ++i) found |= reinterpret_cast<Atom*>(data)[i] == wanted;
    XFree(data);
  }
  return found;
}

// 1 when a window manager that follows the extended hints runs.
inline bool x11_window_manager_runs(Display* display) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool runs = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False),
                         0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    runs = count == 1;
    XFree(data);
  }
  return runs;
}

// What a click on the maximise button does: asks the window manager to
// maximise the window (a client message to the root window).
inline void x11_request_maximise(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // add
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  event.xclient.data.l[3] = 1;  // a normal application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

// The window's pixels as 0x00RRGGBB words, row after row; empty on failure.
// True colour through the visual's masks, a colour map through its colours.
#include <vector>
inline std::vector<unsigned> x11_read_rgb(Display* display, Window window, int* width, int* height) {
  XSync(display, False);
  XWindowAttributes attributes{};
  std::vector<unsigned> out;
  if (!XGetWindowAttributes(display, window, &attributes)) return out;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return out;
  *width = attributes.width;
  *height = attributes.height;
  const Visual* visual = attributes.visual;
  const bool true_colour = visual->c_class == TrueColor || visual->c_class == DirectColor;
  auto channel = [](unsigned long value, unsigned long mask) -> unsigned {
    if (mask == 0) return 0;
    int shift = 0, bits = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    while (((mask >> (shift + bits)) & 1u) != 0) ++bits;
    const unsigned long v = (value & mask) >> shift;
    return static_cast<unsigned>(bits >= 8 ? v >> (bits - 8) : v * 255 / ((1u << bits) - 1));
  };
  std::vector<XColor> colours;
  if (!true_colour) {
    colours.resize(static_cast<std::size_t>(visual->map_entries));
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i].pixel = i;
    XQueryColors(display, attributes.colormap, colours.data(), static_cast<int>(colours.size()));
  }
  out.reserve(static_cast<std::size_t>(*width) * *height);
  for (int y = 0; y < *height; ++y) {
    for (int x = 0; x < *width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      if (true_colour) {
        out.push_back(channel(p, visual->red_mask) << 16 | channel(p, visual->green_mask) << 8 |
                      channel(p, visual->blue_mask));
      } else if (p < colours.size()) {
        out.push_back(static_cast<unsigned>(colours[p].red >> 8) << 16 | static_cast<unsigned>(colours[p].green >> 8) << 8 |
                      static_cast<unsigned>(colours[p].blue >> 8));
      } else {
        out.push_back(0);
      }
    }
  }
  XDestroyImage(image);
  return out;
}
