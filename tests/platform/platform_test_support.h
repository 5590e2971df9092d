// Shared helpers of the platform tests: the headless main window on the test
// thread (which is then the window thread), message pumping, injected SDL
// events, and literal texts as death-test patterns.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/host/thread.h"
#include "platform/host/window.h"
#include "platform/input.h"
#include "platform/main_window.h"
#include "platform/output_dialog.h"
#include "platform/system_environment.h"

// Death tests start a fresh process: the window thread and SDL never leak
// from one test into another.
class threadsafe_death_tests : public ::testing::Environment {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
inline ::testing::Environment* const platform_death_test_style =
    ::testing::AddGlobalTestEnvironment(new threadsafe_death_tests);

// A pattern that matches the text literally.
inline std::string literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// Dispatches every message that waits.
inline void pump() {
  host_message message;
  for (int round = 0; round < 3; ++round) {
    while (host_peek_message(&message)) host_dispatch_message(&message);
  }
}

// The main window, created once per process on the calling thread.
inline void headless_main_window() {
  static const bool created = [] {
    system_environment_install_hooks();
    if (output_dialog.handle == nullptr) dialogbox__create();
    main_window.create(640, 480, 1, 1);
    pump();
    return true;
  }();
  (void)created;
}

inline std::uint32_t main_window_sdl_id() { return SDL_GetWindowID(host_sdl_window(main_window.window)); }

inline void push_key(bool down, SDL_Scancode scancode, std::uint16_t modifiers = KMOD_NONE, bool repeat = false) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = main_window_sdl_id();
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = modifiers;
  SDL_PushEvent(&event);
}

inline void push_motion(std::int32_t x, std::int32_t y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = main_window_sdl_id();
  event.motion.x = x;
  event.motion.y = y;
  SDL_PushEvent(&event);
}

inline void push_button(bool down, std::uint8_t button) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = main_window_sdl_id();
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

inline void push_window_event(std::uint8_t kind) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = main_window_sdl_id();
  event.window.event = kind;
  SDL_PushEvent(&event);
}
