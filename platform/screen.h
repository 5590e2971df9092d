// The program's display: the list of display modes, the output screen made
// and closed on request of the game thread, windowed and fullscreen display,
// the software engine's screen for the current mode, and the frame present.
// It does not draw: the software engine draws into the screen it is given.
// Each group of functions below names the thread that calls it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screen_records.h"

struct screen_mode_manager_class {
  std::int32_t fullscreen_unavailable;  // 1 when there is no display hardware
  std::int32_t desktop_bits_per_pixel;  // 0 when the desktop cannot be asked
  screen_mode_record* mode_list;        // sorted by width, height, bits

  // Game thread (the window thread at start-up, when the first mode cannot
  // be set): runs the mode dialog over the main window, on the window
  // thread, with the output screen closed, then asks for the chosen mode;
  // returns the answer of that request.
  std::int32_t select_mode_dialogbox();

  // Window thread (the mode dialog's procedure):
  // The light detail level 0..4 of the engine's row number (0 when none fits).
  static std::int32_t get_light_detail();
  // Clamps the level to 0..4 and gives the engine that row's number.
  static void set_light_detail(std::int32_t level);
  // Reads the desktop's bits per pixel again (0 when it cannot be asked);
  // also on a change of the display settings.
  void reread_desktop_depth();
  // Start-up and final clean-up.
  void free_mode_list();

  // Either thread: 1 when the desktop depth gives 2 or 4 bytes a pixel.
  std::int32_t is_desktop_depth_usable() const;
};

struct screen_class {
  std::int32_t inited;
  std::int32_t restore_wanted;
  std::int32_t engine_screen_ready;
  output_screen_request current_request;
  std::int32_t last_saved;
  output_screen_request last_request;
  engine_screen own_engine_screen;
  screen_mode_manager_class screen_mode_manager;

  // Window thread: start-up and final clean-up.
  void init();
  void close();
  // Window thread: the display rows of the registered messages.
  void outputscreen_create(const output_screen_request* request);
  void outputscreen_close(std::int32_t keep_window);
  // Window thread, game thread suspended: the display changes.
  void switch_to_windowed();
  void switch_to_fullscreen();
  void display_changed();
  // Window thread (the mode dialog): a copy of the current request: 1, or 0
  // before the first output screen.
  std::int32_t get_current_request(output_screen_request* out) const;

  // Game thread (mode_set also on the window thread at start-up): ask the
  // window thread for a display mode; 0 when the mode is not in the list or
  // its display kind is not available.
  std::int32_t mode_set(std::int32_t width, std::int32_t height, std::int32_t bits, std::int32_t windowed);
  std::int32_t restore_last_mode();
  std::int32_t set_engine_screen(const engine_screen* screen, const clip_description* clip);
  // Game thread: presents the engine's frame inside the protected section.
  void show_frame();
  void present_frame();
  // Gives the engine the system screen of the current mode (pixels 0, the
  // engine allocates them) and the default clip description; also on the
  // window thread when an output screen is made.
  void setup_engine_screen();

  // Either thread, after the first output screen (fatal before it).
  std::int32_t need_is_actual_mode_windowed();
  void need_viewscreen_size(std::int32_t* width, std::int32_t* height);

  // Game thread: writes a rectangle of the engine's screen as a ".raw" and a
  // ".bif" file.
  struct screenshot_class {
    static void save(const char* name, const clip_description* clip);
    static void save_check(const engine_screen* screen, const clip_description* clip);
    static void save_bif(const char* name, const clip_description* clip);
    static void save_raw(const char* name, const engine_screen* screen, const clip_description* clip);
    // Red, green and blue of one pixel, each 0..255.
    static void read_pixel(const engine_screen* screen, std::int32_t x, std::int32_t y, std::int32_t rgb[3]);
  };
};

extern screen_class screen;

// Window thread (start-up; the display layer's mode enumeration): inserts a
// copy of the record into the screen's mode list, sorted.
void add_screen_mode(const screen_mode_record* record);
// Game thread (the frame copies of the present): copies one screen into
// another of the same pixel format, stretching two times in each direction
// where the destination is twice the source.
void copy_screen_to_screen(const engine_screen* destination, const engine_screen* source);
// The checks of copy_screen_to_screen: 1 when the screens can be copied,
// otherwise 0 with the report text in text.
std::int32_t copy_screen_to_screen_check(const engine_screen* destination, const engine_screen* source, char* text,
                                        std::size_t size);
