// A whole-program run that plays the same way every time: the stopwatch
// reads a clock that moves 20 ms a frame (so game
// time goes by frames, not by how fast the machine draws them), and the keys
// that a script presses reach the input buffer before the frame ends (the
// window thread takes SDL's queue at once, so every key lands in the frame
// after the one that pressed it). With the random numbers' fixed start the
// game then takes the same course in every run and every build.
//
// Under an X server with VESK_PLAYTHROUGH_XDOTOOL=1 the keys go through it
// instead: xdotool presses them in the program's window (focused at the
// first key), and the frame's end waits until SDL has taken each of them
// (the server is to repeat no key: Xvfb's -r).
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>

#include "core/stopwatch.h"
#include "platform/host/window.h"
#include "shell/loop/game_main_loop.h"
#include "tests/platform/platform_test_support.h"

namespace frame_clock {

inline std::atomic<std::uint32_t> milliseconds{0};
inline std::uint32_t ticks() { return milliseconds.load(std::memory_order_relaxed); }

// Before the program starts (its clocks start from the stopwatch).
inline void install() {
  milliseconds.store(0, std::memory_order_relaxed);
  global_stopwatch.tick = ticks;
}

// Window thread: SDL's waiting events become window messages and are
// dispatched, keys into the input buffer.
inline void dispatch_waiting(void*) {
  host_message message{};
  while (host_peek_message(&message) == 1) host_dispatch_message(&message);
}

inline bool by_xdotool() {
  static const bool on = std::getenv("VESK_PLAYTHROUGH_XDOTOOL") != nullptr;
  return on;
}
inline std::atomic<int> keys_taken{0};
inline int keys_sent = 0;
inline std::string window_id;
inline int count_keys(void*, SDL_Event* event) {
  if ((event->type == SDL_KEYDOWN || event->type == SDL_KEYUP) && event->key.repeat == 0) keys_taken.fetch_add(1);
  return 1;
}
inline void watch_keys(void*) { SDL_AddEventWatch(count_keys, nullptr); }

// X's name of a key that a script presses.
inline const char* x_key_name(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_W: return "w";
    case SDL_SCANCODE_S: return "s";
    case SDL_SCANCODE_A: return "a";
    case SDL_SCANCODE_Y: return "y";
    case SDL_SCANCODE_1: return "1";
    case SDL_SCANCODE_3: return "3";
    case SDL_SCANCODE_LCTRL: return "Control_L";
    case SDL_SCANCODE_SPACE: return "space";
    case SDL_SCANCODE_RETURN: return "Return";
    case SDL_SCANCODE_ESCAPE: return "Escape";
    case SDL_SCANCODE_END: return "End";
    case SDL_SCANCODE_DOWN: return "Down";
    default: return nullptr;
  }
}

[[noreturn]] inline void give_up(const char* what) {
  std::fprintf(stderr, "\nxdotool: %s\n", what);
  std::fflush(nullptr);
  _exit(4);
}

// The window's X id, once it is shown, and the focus for it.
inline void focus_window() {
  FILE* search = popen("xdotool search --sync --onlyvisible --name '^Vesk$' 2>/dev/null | head -1", "r");
  if (search == nullptr) give_up("cannot search for the window");
  char line[64] = {};
  const bool found = std::fgets(line, sizeof line, search) != nullptr;
  pclose(search);
  window_id = found ? std::string(line, std::strspn(line, "0123456789")) : std::string();
  if (window_id.empty()) give_up("no window titled Vesk");
  const std::string activate = "xdotool windowactivate --sync " + window_id + " >/dev/null 2>&1 || xdotool windowfocus --sync " + window_id;
  if (std::system(activate.c_str()) != 0) give_up("cannot give the window the focus");
}

// A key pressed or let go: pushed into SDL's queue, or through the X server.
inline void key(SDL_Scancode code, bool down) {
  if (!by_xdotool()) {
    push_key(down, code);
    return;
  }
  const char* name = x_key_name(code);
  if (name == nullptr) give_up("a key without an X name");
  if (window_id.empty()) {
    focus_window();
    host_call_on_window_thread(watch_keys, nullptr);
  }
  const std::string command = std::string("xdotool ") + (down ? "keydown " : "keyup ") + name;
  if (std::system(command.c_str()) != 0) give_up(command.c_str());
  ++keys_sent;
}

// A picture of the window as PNG (through X, with xwd), when there is one.
inline void picture(const std::string& file) {
  if (window_id.empty()) return;
  const std::string command = "xwd -silent -id " + window_id + " | convert xwd:- '" + file + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "no picture %s\n", file.c_str());
}

// The milliseconds of a frame.
inline constexpr std::uint32_t frame_ms = 20;

// At the end of a frame (game thread): the keys pressed in it go in, and
// the clock moves on by a frame. Keys through X are waited for (each is on
// its way once xdotool has ended), 20 s at most.
inline void end_frame() {
  host_call_on_window_thread(dispatch_waiting, nullptr);
  for (int i = 0; keys_taken.load() < keys_sent; ++i) {
    if (i == 20000) give_up("a key did not reach the program");
    usleep(1000);
    host_call_on_window_thread(dispatch_waiting, nullptr);
  }
  milliseconds.fetch_add(frame_ms, std::memory_order_relaxed);
}

inline void (*each_frame)() = nullptr;
inline void (*show_frame_of_game)() = nullptr;
inline void show_frame() {
  each_frame();
  show_frame_of_game();
  end_frame();
}

// Before the program starts: the clock of frames, and `each` run on the
// game thread before every frame is shown.
inline void play_frames(void (*each)()) {
  install();
  each_frame = each;
  show_frame_of_game = game_frame.show_frame;
  game_frame.show_frame = show_frame;
}

}  // namespace frame_clock
