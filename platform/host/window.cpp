#include "platform/host/window.h"

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/host/error.h"
#include "platform/host/keyboard.h"
#include "platform/host/thread.h"
#include "platform/host/x11_errors.h"

struct host_window {
  SDL_Window* sdl;
  std::uint32_t sdl_id;
  host_window_procedure procedure;
  std::uint32_t style;
  int alive;
  std::atomic<int> minimised;
  std::atomic<int> active;
  std::atomic<int> visible;
  // Cached on the window thread, read by either thread.
  std::atomic<std::int32_t> x, y, width, height;
  // The default handling asked the window manager to maximise the window.
  int maximise_asked;
  // The host put back a window that the window manager maximised: its
  // geometry events are stale until the window is back in its place (or
  // fullscreen).
  int undoing_maximise;
  host_rect normal;
  // A window placed while hidden (with a display) is placed once it is
  // shown: SDL allows for the window manager's frame in a placement, and
  // asks X for the frame's place, which exists only while the window is
  // shown (asked while the window manager takes a hidden window's frame
  // down, the frame is gone between two calls: an X error). Then the place
  // is set again as the frame's sizes become known. place_on_show: the
  // placement waits for the show; placing: corrections left.
  int place_on_show;
  int placing;
  host_point place;
};

namespace {

constexpr int max_windows = 8;
int windows_carry_opengl = 0;
constexpr int max_classes = 8;
constexpr int max_registered = 64;
constexpr int max_timers = 16;

struct window_class_record {
  char name[64];
  host_window_procedure procedure;
};

struct request_record {
  host_window* window;
  std::uint32_t message;
  std::uintptr_t first;
  std::intptr_t second;
  void (*action)(void*);
  void* argument;
  std::intptr_t result;
  std::atomic<int> done;
  request_record* next;
  host_thread* sender;  // null for a thread that is not a host thread
};

struct timer_record {
  host_window* window;
  std::uintptr_t id;
  std::uint32_t interval;
  std::uint32_t due;
  int active;
  int waiting;
};

host_window windows[max_windows];
int window_count = 0;
window_class_record classes[max_classes];
int class_count = 0;

// Never destroyed: a thread that is not ended (the display's presenter) may
// still wait for a request when the process exits, and destroying a
// condition that it waits on blocks the exit (or frees what it then uses).
std::mutex& queue_mutex = *new std::mutex;
std::condition_variable& request_arrived = *new std::condition_variable;
std::condition_variable& request_done = *new std::condition_variable;
request_record* request_head = nullptr;
request_record* request_tail = nullptr;
std::deque<host_message>& posted = *new std::deque<host_message>;
int quit_posted = 0;
// Requests queued and not yet taken by the window thread (read without the lock
// by the window thread's short spin).
std::atomic<int> requests_waiting{0};

// After serving a request the window thread watches for the next one this
// long before it sleeps: a burst of requests then costs no wake-ups. (A spin
// with the pause instruction, or one on the sender's side, made the first
// request after an idle time several times slower on a virtual machine.)
constexpr auto spin_time = std::chrono::microseconds(50);

std::mutex registered_mutex;
char registered_names[max_registered][64];
int registered_count = 0;

timer_record timers[max_timers];

std::atomic<int> started{0};
// Set by the shutdown, until a next start: calls handed to the window thread
// by other threads are no longer run (the presenter would otherwise run its
// present on its own thread, after SDL has quit).
std::atomic<int> shut_down{0};
std::atomic<std::uint32_t> window_thread_id{0};

// The host window of an event; an event of no window (id 0) belongs to the
// main window, an event of a window that is not ours to nobody.
host_window* window_of_sdl_id(std::uint32_t id) {
  for (int i = 0; i < window_count; ++i) {
    if (windows[i].alive && windows[i].sdl_id == id) return &windows[i];
  }
  if (id != 0) return nullptr;
  host_window* main = host_main_window();
  return main != nullptr && main->alive ? main : nullptr;
}

void post_locked(host_window* window, std::uint32_t message, std::uintptr_t first, std::intptr_t second) {
  posted.push_back(host_message{window, message, first, second});
}

void post(host_window* window, std::uint32_t message, std::uintptr_t first, std::intptr_t second) {
  std::lock_guard<std::mutex> lock(queue_mutex);
  post_locked(window, message, first, second);
}

std::intptr_t point_parameter(std::int32_t x, std::int32_t y) {
  std::uint32_t word = (static_cast<std::uint32_t>(y) & 0xFFFFu) << 16 | (static_cast<std::uint32_t>(x) & 0xFFFFu);
  return static_cast<std::intptr_t>(word);
}

std::uintptr_t button_state(std::uint32_t sdl_state) {
  std::uintptr_t state = 0;
  if (sdl_state & SDL_BUTTON_LMASK) state |= 0x1;
  if (sdl_state & SDL_BUTTON_RMASK) state |= 0x2;
  if (sdl_state & SDL_BUTTON_MMASK) state |= 0x10;
  return state;
}

void post_activation(host_window* window, int active) {
  window->active = active;
  std::uintptr_t first = (active ? host_wa_active : host_wa_inactive) |
                         (window->minimised.load() ? 0x10000u : 0u);
  post(window, host_wm_activate, first, 0);
  post(window, active ? host_wm_setfocus : host_wm_killfocus, 0, 0);
}

void translate_key(const SDL_KeyboardEvent& key) {
  host_window* window = window_of_sdl_id(key.windowID);
  if (window == nullptr) return;
  host_virtual_key vk = host_key_from_scancode(key.keysym.scancode, key.keysym.mod);
  if (vk.code == 0) return;
  const bool up = key.type == SDL_KEYUP;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || vk.code == 0x12;
  const bool system = alt || vk.code == 0x79;  // Alt held, or F10
  std::uint32_t message = up ? (system ? host_wm_syskeyup : host_wm_keyup)
                             : (system ? host_wm_syskeydown : host_wm_keydown);
  std::uint32_t second = 1u;
  second |= (static_cast<std::uint32_t>(key.keysym.scancode) & 0xFFu) << 16;
  if (vk.extended) second |= 1u << 24;
  if (alt) second |= 1u << 29;
  if (up || key.repeat) second |= 1u << 30;
  if (up) second |= 1u << 31;
  post(window, message, vk.code, static_cast<std::intptr_t>(second));
}

void translate_window_event(const SDL_WindowEvent& event) {
  host_window* window = window_of_sdl_id(event.windowID);
  if (window == nullptr) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
      window->visible = 1;
      post(window, host_wm_windowposchanged, 0, 0);
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      window->visible = 0;
      post(window, host_wm_windowposchanged, 0, 0);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      post(window, host_wm_paint, 0, 0);
      break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // SDL has read every pending X event before this one is translated:
      // the flags tell the state that the geometry belongs to.
      const std::uint32_t flags = SDL_GetWindowFlags(window->sdl);
      const bool fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
      // A window that the window manager maximised is put back at once (see
      // the maximise below): its maximised geometry is not the window's.
      if (window->undoing_maximise && !fullscreen) {
        const host_rect& n = window->normal;
        const bool back = event.event == SDL_WINDOWEVENT_MOVED
                              ? event.data1 == n.left && event.data2 == n.top
                              : event.data1 == n.right - n.left && event.data2 == n.bottom - n.top;
        if (!back) break;
      }
      window->undoing_maximise = 0;
      // A hidden window waiting for its placement is where it was asked
      // to be; a move reported meanwhile (the window manager letting go of
      // it) is stale.
      if (event.event == SDL_WINDOWEVENT_MOVED && window->place_on_show && !fullscreen) break;
      if (event.event == SDL_WINDOWEVENT_MOVED && window->placing > 0 && !fullscreen &&
          (flags & SDL_WINDOW_SHOWN) != 0) {
        if (event.data1 != window->place.x || event.data2 != window->place.y) {
          --window->placing;
          SDL_SetWindowPosition(window->sdl, window->place.x, window->place.y);
          break;
        }
        window->placing = 0;
      }
      if (event.event == SDL_WINDOWEVENT_MOVED) {
        window->x = event.data1;
        window->y = event.data2;
      } else {
        window->width = event.data1;
        window->height = event.data2;
      }
      post(window, host_wm_windowposchanged, 0, 0);
      // Only a move or size of the window itself ends a move or size: the
      // switches to and from fullscreen and a maximise are none.
      if (!fullscreen && (flags & SDL_WINDOW_MAXIMIZED) == 0) post(window, host_wm_exitsizemove, 0, 0);
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
      window->minimised = 1;
      post(window, host_wm_syscommand, host_sc_minimize, 0);
      post(window, host_wm_windowposchanged, 0, 0);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      // Under X the window manager maximises first and tells afterwards;
      // Windows asks the window procedure first. So the window is put
      // back and the procedure is asked: its default handling maximises.
      if (window->maximise_asked) break;
      if (!window->undoing_maximise) {
        window->normal = host_rect{window->x, window->y, window->x + window->width, window->y + window->height};
      }
      window->undoing_maximise = 1;
      SDL_RestoreWindow(window->sdl);
      post(window, host_wm_syscommand, host_sc_maximize, 0);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      window->maximise_asked = 0;
      if (window->minimised.load()) {
        window->minimised = 0;
        post(window, host_wm_syscommand, host_sc_restore, 0);
        post(window, host_wm_windowposchanged, 0, 0);
        post(window, host_wm_paint, 0, 0);
      }
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      post_activation(window, 1);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      post_activation(window, 0);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      // The close button and the window manager's close key.
      post(window, host_wm_syscommand, host_sc_close, 0);
      break;
    default:
      break;
  }
}

void translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      translate_key(event.key);
      break;
    case SDL_MOUSEMOTION: {
      host_window* window = window_of_sdl_id(event.motion.windowID);
      if (window != nullptr) {
        post(window, host_wm_mousemove, button_state(event.motion.state),
             point_parameter(event.motion.x, event.motion.y));
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      host_window* window = window_of_sdl_id(event.button.windowID);
      if (window == nullptr) break;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      std::uint32_t message;
      switch (event.button.button) {
        case SDL_BUTTON_LEFT: message = down ? host_wm_lbuttondown : host_wm_lbuttonup; break;
        case SDL_BUTTON_RIGHT: message = down ? host_wm_rbuttondown : host_wm_rbuttonup; break;
        case SDL_BUTTON_MIDDLE: message = down ? host_wm_mbuttondown : host_wm_mbuttonup; break;
        default: return;
      }
      post(window, message, button_state(SDL_GetMouseState(nullptr, nullptr)),
           point_parameter(event.button.x, event.button.y));
      break;
    }
    case SDL_WINDOWEVENT:
      translate_window_event(event.window);
      break;
    case SDL_DISPLAYEVENT: {
      host_window* main = host_main_window();
      if (main != nullptr && main->alive) post(main, host_wm_displaychange, 0, 0);
      break;
    }
    default:
      // SDL_QUIT among others: the program is ended from the game only.
      break;
  }
}

void pump_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) translate(event);
}

void fire_timers() {
  std::uint32_t now = host_tick_count();
  std::lock_guard<std::mutex> lock(queue_mutex);
  for (timer_record& timer : timers) {
    if (!timer.active || timer.waiting) continue;
    if (static_cast<std::int32_t>(now - timer.due) < 0) continue;
    timer.waiting = 1;
    timer.due = now + timer.interval;
    post_locked(timer.window, host_wm_timer, timer.id, 0);
  }
}

void timer_delivered(const host_message& message) {
  if (message.message != host_wm_timer) return;
  for (timer_record& timer : timers) {
    if (timer.active && timer.window == message.window && timer.id == message.first) timer.waiting = 0;
  }
}

void idle_while_waiting() {
  if (started.load() && host_current_thread_id() == window_thread_id.load()) host_serve_requests();
}

int sdl_failed() {
  host_set_last_error(0, SDL_GetError());
  return 0;
}

int video_driver_is_headless(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

}  // namespace

constexpr const char* no_display_text =
    "no display found: DISPLAY (or WAYLAND_DISPLAY) names none that can be reached; "
    "to run without a window, set SDL_VIDEODRIVER=dummy";

int host_window_init() {
  if (started.load()) return 1;
  // Unasked and with neither variable set, SDL would try every driver (and
  // the display libraries print their own failures) before it falls back
  // to one without a display.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((driver == nullptr || driver[0] == '\0') && (x == nullptr || x[0] == '\0') &&
      (wayland == nullptr || wayland[0] == '\0')) {
    host_set_last_error(0, no_display_text);
    return 0;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return sdl_failed();
  // Unasked, SDL falls back to a driver without a display, and the program
  // would run with no window to be seen: a run without a display asks for
  // the dummy or offscreen driver itself.
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((asked == nullptr || asked[0] == '\0') && video_driver_is_headless(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    host_set_last_error(0, no_display_text);
    return 0;
  }
  const char* current = SDL_GetCurrentVideoDriver();
  if (current != nullptr && std::strcmp(current, "x11") == 0) host_x11_errors_install();
  SDL_StopTextInput();
  window_thread_id = host_current_thread_id();
  host_thread_wait_idle_hook = idle_while_waiting;
  shut_down = 0;
  started = 1;
  return 1;
}

void host_window_shutdown() {
  if (!started.load()) return;
  // The windows go one by one; each one's requests are answered while the
  // window still names the connection, so that an X error of the leave of
  // fullscreen or the destruction comes to our handler, not to Xlib's exit.
  for (int i = 0; i < window_count; ++i) {
    if (windows[i].alive) {
      SDL_SetWindowFullscreen(windows[i].sdl, 0);
      host_x11_sync(windows[i].sdl);
    }
  }
  for (int i = 0; i < window_count; ++i) {
    if (windows[i].alive) {
      SDL_DestroyWindow(windows[i].sdl);
      windows[i].alive = 0;
    }
  }
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    posted.clear();
    quit_posted = 0;
  }
  host_thread_wait_idle_hook = nullptr;
  shut_down = 1;
  started = 0;
  // Every subsystem that the platform started (audio too) ends here.
  SDL_Quit();
}

int host_is_window_thread() {
  return !started.load() || host_current_thread_id() == window_thread_id.load();
}

int host_window_started() { return started.load(); }

int host_display_present() {
  if (started.load()) return !video_driver_is_headless(SDL_GetCurrentVideoDriver());
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && driver[0] != '\0') {
    if (video_driver_is_headless(driver)) return 0;
  }
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && x[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

int host_register_class(const char* name, host_window_procedure procedure) {
  if (name == nullptr || procedure == nullptr || std::strlen(name) >= sizeof classes[0].name) {
    host_set_last_error(EINVAL, nullptr);
    return 0;
  }
  if (!host_window_init()) return 0;
  for (int i = 0; i < class_count; ++i) {
    if (std::strcmp(classes[i].name, name) == 0) {
      host_set_last_error(EEXIST, "the window class is registered already");
      return 0;
    }
  }
  if (class_count == max_classes) {
    host_set_last_error(ENOSPC, nullptr);
    return 0;
  }
  std::strcpy(classes[class_count].name, name);
  classes[class_count].procedure = procedure;
  ++class_count;
  return 1;
}

host_window* host_create_window(const char* class_name, const char* title, std::uint32_t style,
                                std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  if (!started.load()) {
    host_set_last_error(EINVAL, "the window service is not started");
    return nullptr;
  }
  host_window_procedure procedure = nullptr;
  for (int i = 0; i < class_count && i < max_classes; ++i) {
    if (class_name != nullptr && std::strcmp(classes[i].name, class_name) == 0) procedure = classes[i].procedure;
  }
  if (procedure == nullptr) {
    host_set_last_error(EINVAL, "no such window class");
    return nullptr;
  }
  if (window_count == max_windows || width <= 0 || height <= 0) {
    host_set_last_error(EINVAL, nullptr);
    return nullptr;
  }
  int px = x == host_default_position ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
  int py = y == host_default_position ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
  std::uint32_t flags = SDL_WINDOW_HIDDEN;
  if (windows_carry_opengl) flags |= SDL_WINDOW_OPENGL;
  if ((style & host_ws_caption) != host_ws_caption) flags |= SDL_WINDOW_BORDERLESS;
  // A maximise box needs a window that the window manager may resize.
  if (style & host_ws_maximizebox) flags |= SDL_WINDOW_RESIZABLE;
  // A window that carries GL loads the GL driver, which keeps blocks for the
  // process; the leak checker is not to count them as ours.
#if defined(__SANITIZE_ADDRESS__)
  if (windows_carry_opengl) __lsan_disable();
#endif
  SDL_Window* sdl = SDL_CreateWindow(title != nullptr ? title : "", px, py, width, height, flags);
#if defined(__SANITIZE_ADDRESS__)
  if (windows_carry_opengl) __lsan_enable();
#endif
  // A display without a GL visual (an 8-bit X display has none) still gets
  // its window; OpenGL then cannot be switched on for it.
  if (sdl == nullptr && (flags & SDL_WINDOW_OPENGL) != 0) {
    sdl = SDL_CreateWindow(title != nullptr ? title : "", px, py, width, height, flags & ~SDL_WINDOW_OPENGL);
  }
  if (sdl == nullptr) {
    sdl_failed();
    return nullptr;
  }
  host_window* window = &windows[window_count++];
  window->sdl = sdl;
  window->sdl_id = SDL_GetWindowID(sdl);
  window->procedure = procedure;
  window->style = style & ~host_ws_visible;
  window->alive = 1;
  window->minimised = 0;
  window->active = 0;
  window->visible = 0;
  window->maximise_asked = 0;
  window->undoing_maximise = 0;
  window->place_on_show = 0;
  window->placing = 0;
  int wx = 0, wy = 0, ww = width, wh = height;
  SDL_GetWindowPosition(sdl, &wx, &wy);
  SDL_GetWindowSize(sdl, &ww, &wh);
  window->x = wx;
  window->y = wy;
  window->width = ww;
  window->height = wh;
  procedure(window, host_wm_create, 0, 0);
  if (style & host_ws_visible) host_show_window(window, 1);
  return window;
}

int host_destroy_window(host_window* window) {
  if (!host_is_window(window)) {
    host_set_last_error(EINVAL, "invalid window handle");
    return 0;
  }
  window->procedure(window, host_wm_destroy, 0, 0);
  SDL_DestroyWindow(window->sdl);
  window->sdl = nullptr;
  window->alive = 0;
  window->active = 0;
  window->visible = 0;
  std::lock_guard<std::mutex> lock(queue_mutex);
  for (auto it = posted.begin(); it != posted.end();) {
    it = it->window == window ? posted.erase(it) : it + 1;
  }
  for (timer_record& timer : timers) {
    if (timer.window == window) timer.active = 0;
  }
  return 1;
}

int host_is_window(const host_window* window) {
  for (int i = 0; i < window_count; ++i) {
    if (&windows[i] == window) return windows[i].alive;
  }
  return 0;
}

std::intptr_t host_default_window_procedure(host_window* window, std::uint32_t message,
                                            std::uintptr_t first, std::intptr_t second) {
  if (!host_is_window(window)) return 0;
  switch (message) {
    case host_wm_close:
      host_destroy_window(window);
      return 0;
    case host_wm_syscommand:
      switch (first & 0xFFF0u) {
        case host_sc_minimize:
          // A minimised window gets a deactivation (with the minimised
          // flag) even when it was not active, as Windows does it:
          // the window procedure resumes its game thread on it.
          if (!window->minimised.load()) SDL_MinimizeWindow(window->sdl);
          window->minimised = 1;
          post_activation(window, 0);
          return 0;
        case host_sc_restore:
          // A restored window is painted, and headless it is active again.
          SDL_RestoreWindow(window->sdl);
          window->minimised = 0;
          post(window, host_wm_paint, 0, 0);
          if (!host_display_present() && !window->active.load()) post_activation(window, 1);
          return 0;
        case host_sc_maximize:
          window->maximise_asked = 1;
          SDL_MaximizeWindow(window->sdl);
          return 0;
        case host_sc_close:
          host_post_message(window, host_wm_close, 0, 0);
          return 0;
        default:
          return 0;
      }
    case host_wm_syskeydown:
      if (first == 0x73 && (static_cast<std::uint32_t>(second) & (1u << 29))) {  // Alt+F4
        host_post_message(window, host_wm_syscommand, host_sc_close, 0);
      }
      return 0;
    case host_wm_erasebkgnd:
      return 1;
    default:
      return 0;
  }
}

int host_adjust_window_rect(host_rect* rect, std::uint32_t /*style*/) {
  if (rect == nullptr) {
    host_set_last_error(EINVAL, nullptr);
    return 0;
  }
  return 1;
}

int host_show_window(host_window* window, int show) {
  if (!host_is_window(window)) {
    host_set_last_error(EINVAL, "invalid window handle");
    return 0;
  }
  if (show) {
    // SDL_ShowWindow returns once the window is mapped, which a window
    // manager does after it framed the window.
    SDL_ShowWindow(window->sdl);
    window->visible = 1;
    if (window->place_on_show) {
      window->place_on_show = 0;
      window->placing = 3;
      SDL_SetWindowPosition(window->sdl, window->place.x, window->place.y);
    }
    // No display: no window manager gives the focus, so a shown window is
    // the active one.
    if (!host_display_present() && !window->active.load()) post_activation(window, 1);
  } else {
    SDL_HideWindow(window->sdl);
    window->visible = 0;
  }
  return 1;
}

int host_set_foreground_window(host_window* window) {
  if (!host_is_window(window)) {
    host_set_last_error(EINVAL, "invalid window handle");
    return 0;
  }
  SDL_RaiseWindow(window->sdl);
  return 1;
}

int host_take_keyboard_focus(host_window* window) {
  if (!host_is_window(window)) {
    host_set_last_error(EINVAL, "invalid window handle");
    return 0;
  }
  if (host_display_present()) SDL_SetWindowInputFocus(window->sdl);
  return 1;
}

host_window* host_get_foreground_window() {
  for (int i = 0; i < window_count; ++i) {
    if (windows[i].alive && windows[i].active.load()) return &windows[i];
  }
  return nullptr;
}

int host_is_minimised(const host_window* window) {
  return host_is_window(window) && window->minimised.load();
}

int host_is_window_enabled(const host_window* window) { return host_is_window(window); }

std::uint32_t host_set_window_style(host_window* window, std::uint32_t style) {
  if (!host_is_window(window)) {
    host_set_last_error(EINVAL, "invalid window handle");
    return 0;
  }
  std::uint32_t previous = window->style | (window->visible.load() ? host_ws_visible : 0u);
  window->style = style & ~host_ws_visible;
  SDL_SetWindowBordered(window->sdl, (style & host_ws_caption) == host_ws_caption ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(window->sdl, (style & host_ws_maximizebox) != 0 ? SDL_TRUE : SDL_FALSE);
  return previous != 0 ? previous : host_ws_popup;
}

std::uint32_t host_get_window_style(const host_window* window) {
  if (!host_is_window(window)) return 0;
  return window->style | (window->visible.load() ? host_ws_visible : 0u);
}

int host_get_window_rect(const host_window* window, host_rect* rect) {
  if (!host_is_window(window) || rect == nullptr) {
    host_set_last_error(EINVAL, "invalid window handle");
    return 0;
  }
  rect->left = window->x;
  rect->top = window->y;
  rect->right = window->x + window->width;
  rect->bottom = window->y + window->height;
  if (window->minimised.load()) *rect = host_rect{window->x, window->y, window->x, window->y};
  return 1;
}

int host_get_client_rect(const host_window* window, host_rect* rect) {
  if (!host_is_window(window) || rect == nullptr) {
    host_set_last_error(EINVAL, "invalid window handle");
    return 0;
  }
  *rect = host_rect{0, 0, window->width, window->height};
  if (window->minimised.load()) *rect = host_rect{0, 0, 0, 0};
  return 1;
}

int host_client_to_screen(const host_window* window, host_point* point) {
  if (!host_is_window(window) || point == nullptr) {
    host_set_last_error(EINVAL, "invalid window handle");
    return 0;
  }
  point->x += window->x;
  point->y += window->y;
  return 1;
}

int host_set_window_pos(host_window* window, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, int move, int size) {
  if (!host_is_window(window)) {
    host_set_last_error(EINVAL, "invalid window handle");
    return 0;
  }
  if (size) {
    if (width <= 0 || height <= 0) {
      host_set_last_error(EINVAL, nullptr);
      return 0;
    }
    SDL_SetWindowSize(window->sdl, width, height);
    window->width = width;
    window->height = height;
  }
  if (move) {
    window->x = x;
    window->y = y;
    window->place = host_point{x, y};
    const bool shown = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0;
    window->placing = 0;
    window->place_on_show = 0;
    if (shown || !host_display_present()) {
      SDL_SetWindowPosition(window->sdl, x, y);
    } else {
      window->place_on_show = 1;
    }
  }
  return 1;
}

SDL_Window* host_sdl_window(const host_window* window) {
  return host_is_window(window) ? window->sdl : nullptr;
}

void host_window_set_opengl(int on) { windows_carry_opengl = on; }

host_window* host_main_window() { return window_count > 0 ? &windows[0] : nullptr; }

int host_get_message(host_message* message) {
  if (!started.load() || message == nullptr) {
    host_set_last_error(EINVAL, "the window service is not started");
    return -1;
  }
  int served_recently = 0;
  for (;;) {
    if (host_serve_requests() > 0) served_recently = 1;
    {
      std::lock_guard<std::mutex> lock(queue_mutex);
      if (!posted.empty()) {
        *message = posted.front();
        posted.pop_front();
        timer_delivered(*message);
        return 1;
      }
      if (quit_posted) {
        quit_posted = 0;
        *message = host_message{nullptr, host_wm_quit, 0, 0};
        return 0;
      }
    }
    pump_events();
    if (const char* x_error = host_x11_error()) {
      host_set_last_error(0, x_error);
      return -1;
    }
    fire_timers();
    if (served_recently) {
      served_recently = 0;
      const auto until = std::chrono::steady_clock::now() + spin_time;
      while (requests_waiting.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until) {
      }
      if (requests_waiting.load(std::memory_order_acquire) != 0) continue;
    }
    std::unique_lock<std::mutex> lock(queue_mutex);
    if (!posted.empty() || quit_posted || request_head != nullptr) continue;
    request_arrived.wait_for(lock, std::chrono::milliseconds(1),
                             [] { return request_head != nullptr || !posted.empty() || quit_posted; });
  }
}

int host_peek_message(host_message* message) {
  if (!started.load() || message == nullptr) {
    host_set_last_error(EINVAL, "the window service is not started");
    return 0;
  }
  host_serve_requests();
  pump_events();
  fire_timers();
  std::lock_guard<std::mutex> lock(queue_mutex);
  if (posted.empty()) return 0;
  *message = posted.front();
  posted.pop_front();
  timer_delivered(*message);
  return 1;
}

int host_translate_message(const host_message* /*message*/) { return 0; }

std::intptr_t host_dispatch_message(const host_message* message) {
  if (message == nullptr || !host_is_window(message->window)) return 0;
  return message->window->procedure(message->window, message->message, message->first, message->second);
}

void host_post_quit_message(int /*code*/) {
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    quit_posted = 1;
  }
  request_arrived.notify_all();
}

int host_quit_posted() {
  std::lock_guard<std::mutex> lock(queue_mutex);
  return quit_posted;
}

int host_post_message(host_window* window, std::uint32_t message, std::uintptr_t first,
                      std::intptr_t second) {
  if (!host_is_window(window)) {
    host_set_last_error(EINVAL, "invalid window handle");
    return 0;
  }
  post(window, message, first, second);
  request_arrived.notify_all();
  return 1;
}

void host_remove_messages(host_window* window, std::uint32_t first, std::uint32_t last) {
  if (started.load() && host_is_window_thread()) pump_events();
  std::lock_guard<std::mutex> lock(queue_mutex);
  for (auto it = posted.begin(); it != posted.end();) {
    bool match = (window == nullptr || it->window == window) && it->message >= first && it->message <= last;
    it = match ? posted.erase(it) : it + 1;
  }
}

namespace {

std::intptr_t queue_request(request_record* request) {
  request->sender = host_thread_current();
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    if (request_tail != nullptr) {
      request_tail->next = request;
    } else {
      request_head = request;
    }
    request_tail = request;
    requests_waiting.fetch_add(1, std::memory_order_release);
  }
  request_arrived.notify_all();
  if (request->done.load(std::memory_order_acquire) == 0) {
    std::unique_lock<std::mutex> lock(queue_mutex);
    request_done.wait(lock, [request] { return request->done.load() != 0; });
  }
  return request->result;
}

}  // namespace

std::intptr_t host_send_message(host_window* window, std::uint32_t message, std::uintptr_t first,
                                std::intptr_t second) {
  if (!host_is_window(window)) {
    host_set_last_error(EINVAL, "invalid window handle");
    return 0;
  }
  if (host_is_window_thread()) return window->procedure(window, message, first, second);
  request_record request = {window, message, first, second, nullptr, nullptr, 0, {0}, nullptr, nullptr};
  return queue_request(&request);
}

void host_call_on_window_thread(void (*action)(void*), void* argument) {
  if (action == nullptr) return;
  // The shutdown sets shut_down before it clears started: a thread that
  // finds the service not started finds it shut down, if it was.
  const int running = started.load();
  const bool on_window_thread = host_current_thread_id() == window_thread_id.load();
  if (!running && shut_down.load() && !on_window_thread) return;
  if (!running || on_window_thread) {
    action(argument);
    return;
  }
  request_record request = {nullptr, 0, 0, 0, action, argument, 0, {0}, nullptr, nullptr};
  queue_request(&request);
}

int host_serve_requests() {
  request_record* list;
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    list = request_head;
    request_head = request_tail = nullptr;
    requests_waiting.store(0, std::memory_order_release);
  }
  int served = 0;
  while (list != nullptr) {
    request_record* request = list;
    list = list->next;
    std::intptr_t result = 0;
    host_thread_held(request->sender, 1);
    if (request->action != nullptr) {
      request->action(request->argument);
    } else if (host_is_window(request->window)) {
      result = request->window->procedure(request->window, request->message, request->first, request->second);
    }
    host_thread_held(request->sender, -1);
    {
      std::lock_guard<std::mutex> lock(queue_mutex);
      request->result = result;
      request->done.store(1, std::memory_order_release);
      request_done.notify_all();
    }
    ++served;
  }
  return served;
}

std::uint32_t host_register_window_message(const char* name) {
  if (name == nullptr || name[0] == '\0' || std::strlen(name) >= sizeof registered_names[0]) {
    host_set_last_error(EINVAL, nullptr);
    return 0;
  }
  std::lock_guard<std::mutex> lock(registered_mutex);
  for (int i = 0; i < registered_count; ++i) {
    if (std::strcmp(registered_names[i], name) == 0) return host_wm_registered_first + static_cast<std::uint32_t>(i);
  }
  if (registered_count == max_registered) {
    host_set_last_error(ENOSPC, nullptr);
    return 0;
  }
  std::strcpy(registered_names[registered_count], name);
  return host_wm_registered_first + static_cast<std::uint32_t>(registered_count++);
}

int host_set_timer(host_window* window, std::uintptr_t id, std::uint32_t milliseconds) {
  if (!host_is_window(window)) {
    host_set_last_error(EINVAL, "invalid window handle");
    return 0;
  }
  std::lock_guard<std::mutex> lock(queue_mutex);
  timer_record* free_slot = nullptr;
  for (timer_record& timer : timers) {
    if (timer.active && timer.window == window && timer.id == id) {
      free_slot = &timer;
      break;
    }
    if (!timer.active && free_slot == nullptr) free_slot = &timer;
  }
  if (free_slot == nullptr) {
    host_set_last_error(ENOSPC, nullptr);
    return 0;
  }
  *free_slot = timer_record{window, id, milliseconds, host_tick_count() + milliseconds, 1, 0};
  return 1;
}

int host_kill_timer(host_window* window, std::uintptr_t id) {
  std::lock_guard<std::mutex> lock(queue_mutex);
  for (timer_record& timer : timers) {
    if (timer.active && timer.window == window && timer.id == id) {
      timer.active = 0;
      return 1;
    }
  }
  host_set_last_error(EINVAL, "no such timer");
  return 0;
}
