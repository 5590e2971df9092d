// The window service of the host layer: the window, its message loop, posted
// and sent messages, registered message numbers and timers, backed by SDL2.
//
// The thread that calls host_window_init is the window thread; every SDL
// call of video, window, events and message boxes runs there. Another
// thread's host_send_message is a request in a queue that the window thread
// serves inside host_get_message (and while it waits for a thread's end),
// handing the window procedure's result back to the blocked sender. The
// window thread waits for requests on a condition variable with a short
// time-out and then polls SDL's events, which it turns into the window
// messages below.
#pragma once

#include <cstdint>

// Message numbers, with the values the window procedures switch over.
enum : std::uint32_t {
  host_wm_create = 0x0001,
  host_wm_destroy = 0x0002,
  host_wm_size = 0x0005,
  host_wm_activate = 0x0006,
  host_wm_setfocus = 0x0007,
  host_wm_killfocus = 0x0008,
  host_wm_paint = 0x000F,
  host_wm_close = 0x0010,
  host_wm_quit = 0x0012,
  host_wm_erasebkgnd = 0x0014,
  host_wm_activateapp = 0x001C,
  host_wm_cancelmode = 0x001F,
  host_wm_mouseactivate = 0x0021,
  host_wm_windowposchanged = 0x0047,
  host_wm_displaychange = 0x007E,
  host_wm_keydown = 0x0100,
  host_wm_keyup = 0x0101,
  host_wm_syskeydown = 0x0104,
  host_wm_syskeyup = 0x0105,
  host_wm_keylast = 0x0108,
  host_wm_syscommand = 0x0112,
  host_wm_timer = 0x0113,
  host_wm_mousemove = 0x0200,
  host_wm_lbuttondown = 0x0201,
  host_wm_lbuttonup = 0x0202,
  host_wm_lbuttondblclk = 0x0203,
  host_wm_rbuttondown = 0x0204,
  host_wm_rbuttonup = 0x0205,
  host_wm_rbuttondblclk = 0x0206,
  host_wm_mbuttondown = 0x0207,
  host_wm_mbuttonup = 0x0208,
  host_wm_mbuttondblclk = 0x0209,
  host_wm_mouselast = 0x0209,
  host_wm_entermenuloop = 0x0211,
  host_wm_exitsizemove = 0x0232,
  host_wm_user = 0x0400,
  // Registered message numbers start here.
  host_wm_registered_first = 0xC000,
};

// System command types (first parameter of host_wm_syscommand, low four bits clear).
enum : std::uint32_t {
  host_sc_move = 0xF010,
  host_sc_minimize = 0xF020,
  host_sc_maximize = 0xF030,
  host_sc_close = 0xF060,
  host_sc_keymenu = 0xF100,
  host_sc_restore = 0xF120,
};

// Activation states (low word of host_wm_activate's first parameter; the high
// word is non-zero while the window is minimised).
enum : std::uint32_t {
  host_wa_inactive = 0,
  host_wa_active = 1,
};

// Hit-test codes in the low word of host_wm_mouseactivate's second parameter.
enum : std::int32_t {
  host_ht_minbutton = 8,
  host_ht_maxbutton = 9,
  host_ht_close = 20,
};

// Window styles.
enum : std::uint32_t {
  host_ws_popup = 0x80000000u,
  host_ws_minimize = 0x20000000u,
  host_ws_visible = 0x10000000u,
  host_ws_caption = 0x00C00000u,
  host_ws_sysmenu = 0x00080000u,
  host_ws_minimizebox = 0x00020000u,
  host_ws_maximizebox = 0x00010000u,
};

constexpr std::int32_t host_default_position = static_cast<std::int32_t>(0x80000000u);

struct host_window;
using host_window_procedure = std::intptr_t (*)(host_window* window, std::uint32_t message,
                                                std::uintptr_t first, std::intptr_t second);

struct host_message {
  host_window* window;
  std::uint32_t message;
  std::uintptr_t first;
  std::intptr_t second;
};

struct host_rect {
  std::int32_t left, top, right, bottom;
};

struct host_point {
  std::int32_t x, y;
};

// Starts the window service on the calling thread, which becomes the window
// thread: SDL's video without its signal handlers (the program's own take
// SIGINT and SIGTERM, host/signals.h) and no quit on the last window's close. 1, or 0 on
// failure (last error set). Further calls only answer 1.
int host_window_init();
// Ends the service at the program's normal end: destroys the windows and
// quits SDL with all its subsystems (window thread).
void host_window_shutdown();
// 1 on the window thread (or while no window thread exists yet: the caller
// is then the one that will start it).
int host_is_window_thread();
// 1 while the window service runs.
int host_window_started();

// 1 when a display shows windows and boxes; 0 with SDL's dummy or offscreen
// video driver, or when no display can be reached.
int host_display_present();

// Window classes and windows.
int host_register_class(const char* name, host_window_procedure procedure);
host_window* host_create_window(const char* class_name, const char* title, std::uint32_t style,
                                std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
int host_destroy_window(host_window* window);
int host_is_window(const host_window* window);
std::intptr_t host_default_window_procedure(host_window* window, std::uint32_t message,
                                            std::uintptr_t first, std::intptr_t second);
// The window's size under a style: the frame belongs to the display's window
// manager, so the client rectangle is the window rectangle.
int host_adjust_window_rect(host_rect* rect, std::uint32_t style);
int host_show_window(host_window* window, int show);
int host_set_foreground_window(host_window* window);
// Gives the window the keyboard, which a display without a window manager
// does not do by itself (nothing to do headless).
int host_take_keyboard_focus(host_window* window);
host_window* host_get_foreground_window();
int host_is_minimised(const host_window* window);
int host_is_window_enabled(const host_window* window);
// The previous style, or 0 on failure.
std::uint32_t host_set_window_style(host_window* window, std::uint32_t style);
std::uint32_t host_get_window_style(const host_window* window);
int host_get_window_rect(const host_window* window, host_rect* rect);
int host_get_client_rect(const host_window* window, host_rect* rect);
int host_client_to_screen(const host_window* window, host_point* point);
// Moves and sizes the window: the size is the client size here.
int host_set_window_pos(host_window* window, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, int move, int size);
// The SDL window behind a host window (for the display and sound stand-ins).
struct SDL_Window;
SDL_Window* host_sdl_window(const host_window* window);
// The first window created (the main window), or null.
host_window* host_main_window();
// Windows created from now on can carry GL contexts (set by the GL context
// service once SDL's GL support is loaded; window thread).
void host_window_set_opengl(int on);

// Message loop (window thread).
// 1 for a message, 0 for the quit message, -1 on failure (also once an X
// error of the process's calls was recorded: its text is the last error).
int host_get_message(host_message* message);
// Without waiting: 1 and the next message (removed), or 0 when none waits
// (requests waiting are served first).
int host_peek_message(host_message* message);
int host_translate_message(const host_message* message);
std::intptr_t host_dispatch_message(const host_message* message);
void host_post_quit_message(int code);
// 1 while a quit message waits.
int host_quit_posted();
int host_post_message(host_window* window, std::uint32_t message, std::uintptr_t first,
                      std::intptr_t second);
// Removes the waiting messages of the window with numbers first to last.
void host_remove_messages(host_window* window, std::uint32_t first, std::uint32_t last);
// Sends a message: on the window thread a direct call of the window
// procedure, from any other thread a request that blocks until the window
// thread has served it. 0 for a window that does not exist (last error set).
std::intptr_t host_send_message(host_window* window, std::uint32_t message, std::uintptr_t first,
                                std::intptr_t second);
// Runs action(argument) on the window thread and returns when it is done
// (directly when called there, or when no window thread runs).
void host_call_on_window_thread(void (*action)(void*), void* argument);
// Serves the requests that wait (window thread); the number served.
int host_serve_requests();

// Registered messages: the same name gives the same number; 0 on failure.
std::uint32_t host_register_window_message(const char* name);

// Timers: host_wm_timer with the identifier as first parameter, posted to the
// window every interval while no timer message of it waits.
int host_set_timer(host_window* window, std::uintptr_t id, std::uint32_t milliseconds);
int host_kill_timer(host_window* window, std::uintptr_t id);
