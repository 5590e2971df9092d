// The main window: its window procedure turns keyboard, mouse, activation and
// system commands into input events and display changes, and serves the game
// thread's requests, each a synchronous send of a registered message.
#pragma once

#include <cstdint>

#include "platform/host/thread.h"
#include "platform/host/window.h"
#include "platform/window_services.h"

// Display change codes (also the suspender codes of the game thread).
enum display_change_code : std::int32_t {
  display_change_minimise = 1,
  display_change_maximise = 2,
  display_change_restore = 3,
  display_change_windowed = 4,
};

struct main_window_class {
  struct deferred_message {
    std::uint32_t message;  // 0: none
    std::uintptr_t first;
    std::intptr_t second;
  };
  struct center_class {
    host_point client;  // half the client size
    host_point screen;  // that point in screen coordinates
    void save();
  };

  host_window* window;
  std::uint32_t message_ids[registered_message_count];
  deferred_message deferred;
  center_class center;
  host_point saved_cursor;
  std::uint32_t windowed_style;
  std::uint32_t fullscreen_style;
  host_point saved_position;

  // Window thread: start-up and final clean-up, the window's style,
  // position and cursor (for the display changes and the input capture).
  void create(std::int32_t width, std::int32_t height, std::int32_t mouse_mode_windowed,
              std::int32_t mouse_mode_fullscreen);
  host_window* get_window() const { return window; }
  void close();
  void set_style_for_fullscreen();
  void set_style_for_windowed_mode();
  void position_save();
  void position_restore();
  void show();
  void need_client_rect(host_rect* rect);
  void cursor_set_to_center();
  void cursor_clip_set();
  void flush_input_messages();
  // Game thread, leaving the protected section: has the window thread send
  // the display change deferred meanwhile, and waits for it.
  void send_deferred();

  // Either thread. The registered message of a row (1 to registered_message_count).
  std::uint32_t message_id(std::int32_t row) const { return message_ids[row - 1]; }
  // The row of a message number, or 0 when it is not one of them.
  std::int32_t row_of(std::uint32_t message) const;

  // Game thread (a direct call on the window thread): one sender per
  // registered message; each blocks until the window procedure's result.
  std::intptr_t send(std::int32_t row, std::uintptr_t first, std::intptr_t second);
  std::intptr_t send_breakmainloop() { return send(row_breakmainloop, 0, 0); }
  std::intptr_t send_restorenow() { return send(row_restorenow, 0, 0); }
  std::intptr_t send_swapinputbuffers(host_event* event) {
    return send(row_swapinputbuffers, reinterpret_cast<std::uintptr_t>(event), 0);
  }
  std::intptr_t send_setcursorvisibility(std::int32_t show) {
    return send(row_setcursorvisibility, static_cast<std::uintptr_t>(show), 0);
  }
  std::intptr_t send_switchtowindowed() { return send(row_switchtowindowed, 0, 0); }
  std::intptr_t send_outputscreencreate(const void* request) {
    return send(row_outputscreencreate, reinterpret_cast<std::uintptr_t>(request), 0);
  }
  std::intptr_t send_outputscreenclose(std::int32_t keep_window) {
    return send(row_outputscreenclose, static_cast<std::uintptr_t>(keep_window), 0);
  }
  std::intptr_t send_glidestart(void* request) {
    return send(row_glidestart, reinterpret_cast<std::uintptr_t>(request), 0);
  }
  std::intptr_t send_glideclose() { return send(row_glideclose, 0, 0); }
  std::intptr_t send_openglstart() { return send(row_openglstart, 0, 0); }
  std::intptr_t send_openglclose() { return send(row_openglclose, 0, 0); }
  std::intptr_t send_dsoundnewdirectsoundbuffer(void* record) {
    return send(row_dsoundnewdirectsoundbuffer, reinterpret_cast<std::uintptr_t>(record), 0);
  }
  std::intptr_t send_dsoundreleasedirectsoundbuffer(void* record) {
    return send(row_dsoundreleasedirectsoundbuffer, reinterpret_cast<std::uintptr_t>(record), 0);
  }
  std::intptr_t send_dsoundstartdsound(void* record) {
    return send(row_dsoundstartdsound, reinterpret_cast<std::uintptr_t>(record), 0);
  }
  std::intptr_t send_dsoundstopdsound(void* record) {
    return send(row_dsoundstopdsound, reinterpret_cast<std::uintptr_t>(record), 0);
  }
  std::intptr_t send_dsoundsetvolume(void* record, std::int32_t volume) {
    return send(row_dsoundsetvolume, reinterpret_cast<std::uintptr_t>(record), volume);
  }
  std::intptr_t send_dsoundsetpan(void* record, std::int32_t pan) {
    return send(row_dsoundsetpan, reinterpret_cast<std::uintptr_t>(record), pan);
  }
  std::intptr_t send_soundlistsoundbuffercreate(void* playing, void* sound) {
    return send(row_soundlistsoundbuffercreate, reinterpret_cast<std::uintptr_t>(playing),
                reinterpret_cast<std::intptr_t>(sound));
  }
  std::intptr_t send_soundlistunload(void* sound) {
    return send(row_soundlistunload, reinterpret_cast<std::uintptr_t>(sound), 0);
  }
  std::intptr_t send_soundlistload(void* sound, const char* id) {
    return send(row_soundlistload, reinterpret_cast<std::uintptr_t>(sound), reinterpret_cast<std::intptr_t>(id));
  }
};

extern main_window_class main_window;

// Window thread: the window procedure of the class "Vesk".
std::intptr_t main_window_procedure(host_window* window, std::uint32_t message, std::uintptr_t first,
                                    std::intptr_t second);
// Either thread: frees the cursor clip (on the window thread).
void cursor_clip_free();
