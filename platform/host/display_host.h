// Our stand-in for the display services of DirectDraw, backed by SDL2.
//
// Surfaces are buffers of our own in a 16-bit (5:6:5 or 5:5:5) or 32-bit
// pixel format. The game thread locks, fills and unlocks them; a blit (the
// windowed present) or the unlock of the fullscreen display surface hands the
// surface to the window thread, which uploads it to an SDL streaming texture
// and presents it scaled to the window (through a host renderer,
// platform/host/renderer.h, so an 8-bit X display shows it too). Every SDL video and renderer call
// runs on the window thread; the hand-over is a flag under the surface's
// lock, so a lock by the game thread waits while the window thread uploads.
//
// Results are the DirectDraw result codes of display_results.def (0 is
// success), which the platform's DirectDraw object names.
#pragma once

#include <cstdint>

enum display_host_result : std::int32_t {
  display_host_ok = 0,
#define X(name, code) display_host_##name = code,
#include "platform/host/display_results.def"
#undef X
};

struct SDL_Window;

struct display_host_format {
  std::int32_t bits_per_pixel;  // 15, 16 or 32 (24 and 8 are reported as they are)
  std::uint32_t red_mask;
  std::uint32_t green_mask;
  std::uint32_t blue_mask;
  std::int32_t is_rgb;
};

struct display_host_mode {
  std::int32_t width;
  std::int32_t height;
  display_host_format format;
};

struct display_host_surface;

// The window that the display draws into (set by the main window).
void display_host__attach_window(SDL_Window* window);
SDL_Window* display_host__window();

// The desktop's pixel format; 0 when the desktop cannot be asked.
std::int32_t display_host__desktop_format(display_host_format* out);
// The display modes of SDL with 2 or 4 bytes a pixel; when SDL has none or
// only one, a fixed list (640 x 480 at 16 and 32 bits among them).
void display_host__enumerate_modes(void (*callback)(void* context, const display_host_mode* mode), void* context);
// The format of a fullscreen mode of the given bits: 5:6:5, 5:5:5 or 8:8:8.
void display_host__mode_format(std::int32_t bits_per_pixel, display_host_format* out);

std::int32_t display_host__create();
std::int32_t display_host__has_display_hardware();
void display_host__release();
std::int32_t display_host__set_cooperative_level(std::int32_t exclusive_fullscreen);
// Fullscreen on the window's display (scaled); restore goes back to windowed.
std::int32_t display_host__set_display_mode(std::int32_t width, std::int32_t height, std::int32_t bits);
std::int32_t display_host__restore_display_mode();

// The primary surface: windowed, the window in the desktop's format; in
// fullscreen a buffer of the display size that stands for the display.
std::int32_t display_host__create_primary(std::int32_t windowed, std::int32_t width, std::int32_t height,
                                          std::int32_t bits, display_host_surface** out);
std::int32_t display_host__create_system_surface(std::int32_t width, std::int32_t height,
                                                 const display_host_format* format, display_host_surface** out);
std::int32_t display_host__create_clipper(std::int32_t* out);
std::int32_t display_host__surface_format(display_host_surface* surface, display_host_format* out);
void display_host__release_surface(display_host_surface* surface);

// Lock waits while the window thread uploads the surface.
std::int32_t display_host__lock(display_host_surface* surface, std::uint8_t** pixels, std::int32_t* pitch);
// Unlock of the fullscreen primary hands it to the window thread.
std::int32_t display_host__unlock(display_host_surface* surface);
std::int32_t display_host__restore(display_host_surface* surface);
// Hands the system surface to the window thread for the windowed present.
std::int32_t display_host__blit(display_host_surface* primary, display_host_surface* source, std::int32_t width,
                                std::int32_t height);

// Window thread: uploads and presents a surface that was handed over.
// Returns 1 when a frame was presented.
std::int32_t display_host__service();
// The window's minimised state as the window thread saw it last.
std::int32_t display_host__is_minimised();
// Called after a hand-over so that the window thread serves it soon.
extern void (*display_host_wake_hook)();
// Serves hand-overs from a presenter thread of our own, which asks the window
// thread to run display_host__service through call_on_window_thread (a
// synchronous request), so that the game thread never waits for a present.
void display_host__start_presenter(void (*call_on_window_thread)(void (*action)(void*), void* argument));

// Test switches of the stand-in.
// The next `count` calls of the kind fail with the code (kinds below).
enum display_host_fault_kind : std::int32_t {
  display_fault_lock = 0,
  display_fault_unlock,
  display_fault_restore,
  display_fault_blit,
  display_fault_create,
  display_fault_set_display_mode,
  display_fault_create_primary,
  display_fault_no_hardware,  // has_display_hardware answers 0
  display_fault_kinds
};
void display_host__fail(display_host_fault_kind kind, std::int32_t code, std::int32_t count);
// A desktop format of our choosing instead of SDL's (bits 0 clears it).
void display_host__override_desktop(const display_host_format* format);
// These modes instead of SDL's, as they are (null clears it).
void display_host__set_modes(const display_host_mode* modes, std::int32_t count);
// No SDL modes: the fixed list is used (for tests on machines with a display).
void display_host__force_fixed_modes(std::int32_t on);
// The last presented picture read back from the renderer as 32-bit
// 0x00RRGGBB words, width x height; 0 when nothing was presented.
std::int32_t display_host__read_presented(std::uint32_t* out, std::int32_t max_words, std::int32_t* width,
                                          std::int32_t* height);
// Reading back each presented picture (for display_host__read_presented).
void display_host__capture(std::int32_t on);
// How many frames the window thread presented.
std::int32_t display_host__presented_count();
