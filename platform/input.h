// Input buffers: the window thread writes keyboard and mouse events into one
// of two buffers of 256 records; the game thread swaps them through the
// window thread and reads the filled one. The same class owns the mouse
// capture.
#pragma once

#include <cstdint>

#include "platform/host/thread.h"

// Event kinds (one bit each); 0 once read.
enum input_kind : std::int32_t {
  input_key_down = 1,
  input_key_up = 2,
  input_key_repeat = 4,
  input_mouse_position = 8,
  input_mouse_movement = 16,
  input_button_down = 32,
  input_button_up = 64,
};

// Modifier bits.
constexpr std::int32_t input_modifier_shift = 0x1000;
constexpr std::int32_t input_modifier_ctrl = 0x20;
constexpr std::int32_t input_modifier_alt = 0x40;

// Buttons.
constexpr std::int32_t input_button_left = 1;
constexpr std::int32_t input_button_middle = 2;
constexpr std::int32_t input_button_right = 4;

struct input_event {
  std::int32_t kind;
  std::int32_t x;
  std::int32_t y;
  std::int32_t code;
  std::int32_t modifiers;
  std::int32_t time;
};

constexpr int input_buffer_events = 256;

// One row of the virtual-key table: form 'n' normal, 'e' extended, 'b' both.
struct virtual_key_row {
  std::uint8_t virtual_key;
  char form;
  std::uint8_t code;
};
constexpr int virtual_key_rows = 0
#define K(name, code, key, form) +1
#include "platform/key_codes.def"
#undef K
    ;
extern const virtual_key_row virtual_key_table[virtual_key_rows];
// The input code of a key message, or 0 when no row matches.
std::int32_t virtual_key_lookup(std::uint32_t virtual_key, std::int32_t extended);

// The key codes by name (platform/key_codes.def).
namespace key_code {
#define K(name, code, key, form) constexpr std::int32_t name = code;
#include "platform/key_codes.def"
#undef K
}  // namespace key_code

struct input_class {
  struct buffer_class {
    std::int32_t wrapped;
    std::int32_t count;
    input_event* events;
    void init();
    void empty() { wrapped = 0, count = 0; }
    void append(const input_event& event);
    void release();
  };
  struct mouse_class {
    std::int32_t present;
    std::int32_t mode_windowed;
    std::int32_t mode_fullscreen;
    std::int32_t captured;
    std::int32_t saved_parameters[3];
    void speed_save_and_set();
    void speed_restore();
  };

  host_event* swap_event;
  std::int32_t write_index;
  buffer_class buffers[2];
  std::int32_t window_active;
  std::int32_t game_thread_running;
  mouse_class mouse;
  std::int32_t alt_down;
  std::int32_t shift_down;
  std::int32_t ctrl_down;

  // Window thread.
  void init(std::int32_t mouse_mode_windowed, std::int32_t mouse_mode_fullscreen);
  void key_event(std::int32_t kind, std::uint32_t virtual_key, std::int32_t extended);
  void mouse_move(std::int32_t x, std::int32_t y);
  void button_event(std::int32_t kind, std::int32_t button);
  void swap_calling_from_window_proc(host_event* event);
  void set_window_active(std::int32_t active);
  void set_game_thread_running(std::int32_t running);
  void menu_loop_entered();
  void capture_update();
  void release_mouse();
  // game_thread_stopped 0: the game thread may still run (the final clean-up
  // could not stop it), so the swap event and the buffers that it uses stay
  // as they are; the process ends right after.
  void close(std::int32_t game_thread_stopped);
  // 1 when a mouse is present, the window active, the game thread running and
  // the mode of the current display kind is not 0.
  std::int32_t mouse_in_play() const;
  std::int32_t current_mode() const;
  std::int32_t modifier_word() const;

  // Game thread.
  buffer_class* read_buffer() { return &buffers[write_index ^ 1]; }
};

extern input_class input;

// Game thread.
// The wait for the swap is also a point where the final clean-up stops the
// thread (after a fatal error the swap is not answered).
void input__swap_buffers();
std::int32_t input__read_event(input_event* event, std::int32_t kind_mask);
void input__set_mouse_mode(std::int32_t mode_windowed, std::int32_t mode_fullscreen);
