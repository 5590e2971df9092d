/*
 * Collects keyboard and mouse events for the game and decides when the mouse is held by the
 * window. The window thread appends to the buffer at write_index; input__swap_buffers sends it a
 * message, it flips the index and signals the swap event, and the game thread then takes records
 * from the other buffer. Because the flip runs on the writing thread, it cannot fall into the
 * middle of an append. Changes of activity, game state or mouse mode lead to capture_update, which
 * takes the mouse or gives it back.
 */
#include "platform/input.h"

#include <cstdlib>

#include "core/report.h"
#include "platform/clocks.h"
#include "platform/host/cursor.h"
#include "platform/host/keyboard.h"
#include "platform/host/window.h"
#include "platform/main_window.h"
#include "platform/window_services.h"

input_class input = {};

const virtual_key_row virtual_key_table[virtual_key_rows] = {
#define K(name, code, key, form) {vk::key, #form[0], code},
#include "platform/key_codes.def"
#undef K
};

// Rows are tried in table order and the first match wins; a 'b' row fits whatever the extended
// flag says, the others only their own form.
std::int32_t virtual_key_lookup(std::uint32_t virtual_key, std::int32_t extended) {
  const char form = extended ? 'e' : 'n';
  for (const virtual_key_row& row : virtual_key_table) {
    if (row.virtual_key != virtual_key) continue;
    if (row.form == 'b' || row.form == form) return row.code;
  }
  return 0;
}

void input_class::buffer_class::init() {
  events = static_cast<input_event*>(std::calloc(input_buffer_events, sizeof(input_event)));
  if (events == nullptr) fatalerror("input_class::buffer_class::init: cannot allocate buffer");
  empty();
}

// Works as a ring: storing into slot 255 brings count back to 0 and sets wrapped, so the next
// event overwrites the oldest one.
void input_class::buffer_class::append(const input_event& event) {
  if (events == nullptr) return;
  std::int32_t index = count;
  ++count;
  if (count == input_buffer_events) {
    count = 0;
    wrapped = 1;
  }
  events[index] = event;
}

void input_class::buffer_class::release() {
  std::free(events);
  events = nullptr;
  empty();
}

void input_class::mouse_class::speed_save_and_set() {
  if (!host_get_mouse_parameters(saved_parameters)) {
    windows_error__need_string("input_class::mouse_class::mouse_speed_set: getmouse");
  }
  // The present values have been read before this replaces them, since speed_restore puts exactly
  // those back.
  const std::int32_t plain[3] = {0, 0, 1};
  if (!host_set_mouse_parameters(plain)) {
    windows_error__need_string("input_class::mouse_class::mouse_speed_set: setmouse");
  }
}

void input_class::mouse_class::speed_restore() { host_set_mouse_parameters(saved_parameters); }

void input_class::init(std::int32_t mouse_mode_windowed, std::int32_t mouse_mode_fullscreen) {
  window_active = 0;
  game_thread_running = 0;
  write_index = 0;
  buffers[0].init();
  buffers[1].init();
  swap_event = host_event_create(0, 0);
  if (swap_event == nullptr) windows_error__need_string("input_class::create_swap_event: CreateEvent failed");
  mouse.present = host_mouse_present();
  if (mouse.present) {
    mouse.mode_windowed = mouse_mode_windowed;
    mouse.mode_fullscreen = mouse_mode_fullscreen;
    mouse.captured = 0;
  } else {
    mouse.mode_windowed = 0;
    mouse.mode_fullscreen = 0;
  }
  alt_down = shift_down = ctrl_down = 0;
}

std::int32_t input_class::modifier_word() const {
  return (shift_down ? input_modifier_shift : 0) | (ctrl_down ? input_modifier_ctrl : 0) |
         (alt_down ? input_modifier_alt : 0);
}

std::int32_t input_class::current_mode() const {
  return display_is_windowed() ? mouse.mode_windowed : mouse.mode_fullscreen;
}

std::int32_t input_class::mouse_in_play() const {
  return mouse.present && window_active && game_thread_running && current_mode() != 0;
}

void input_class::key_event(std::int32_t kind, std::uint32_t virtual_key, std::int32_t extended) {
  std::int32_t code = virtual_key_lookup(virtual_key, extended);
  if (code == 0) return;
  // Modifiers are tracked even while the game is not taking input, so that a Shift released in the
  // meantime does not stay down in later events. A repeat changes nothing about them.
  if (kind != input_key_repeat) {
    std::int32_t down = kind == input_key_down;
    if (virtual_key == 0x10) shift_down = down;
    if (virtual_key == 0x11) ctrl_down = down;
    if (virtual_key == 0x12) alt_down = down;
  }
  if (!window_active || !game_thread_running) return;
  input_event event = {kind, 0, 0, code, modifier_word(), static_cast<std::int32_t>(input_time_stamp())};
  buffers[write_index].append(event);
}

void input_class::mouse_move(std::int32_t x, std::int32_t y) {
  if (!mouse_in_play()) return;
  std::int32_t mode = current_mode();
  // Mode 1 records offsets from the client centre and then moves the cursor back: with the centre
  // at 320,240 a move to 325,238 gives 5,-2. A message at the centre itself, as the re-centring
  // can cause, has offset 0,0 and is dropped.
  if (mode == 1) {
    std::int32_t dx = x - main_window.center.client.x;
    std::int32_t dy = y - main_window.center.client.y;
    if (dx == 0 && dy == 0) return;
    main_window.cursor_set_to_center();
    input_event event = {input_mouse_movement, dx, dy, 0, 0, static_cast<std::int32_t>(input_time_stamp())};
    buffers[write_index].append(event);
  } else if (mode == 2) {
    input_event event = {input_mouse_position, x, y, 0, 0, static_cast<std::int32_t>(input_time_stamp())};
    buffers[write_index].append(event);
  }
}

void input_class::button_event(std::int32_t kind, std::int32_t button) {
  if (!mouse_in_play()) return;
  input_event event = {kind, 0, 0, button, modifier_word(), static_cast<std::int32_t>(input_time_stamp())};
  buffers[write_index].append(event);
}

void input_class::swap_calling_from_window_proc(host_event* event) {
  // The buffer that becomes writable is the one the game thread was reading. That thread is
  // waiting for the event, so the buffer can be emptied here, but only before the event is set;
  // records left unread are lost.
  write_index ^= 1;
  buffers[write_index].empty();
  if (!host_event_set(event)) {
    windows_error__need_string("input_class::buffer_class::swap_calling_from_window_proc: SetEvent");
  }
}

void input_class::set_window_active(std::int32_t active) {
  window_active = active;
  capture_update();
}

void input_class::set_game_thread_running(std::int32_t running) {
  game_thread_running = running;
  capture_update();
}

void input_class::menu_loop_entered() {
  // The windowed mode stays 0 until a mode is set again, so the menu keeps a free cursor.
  if (mouse.present) mouse.mode_windowed = 0;
  capture_update();
}

// May be called at any time on the window thread: the cursor and the mouse speed are handled only
// on the change to captured, while the clip and the centre are renewed on each call because the
// window may have moved.
void input_class::capture_update() {
  host_window* window = main_window.window;
  if (window == nullptr || host_is_minimised(window)) {
    release_mouse();
    return;
  }
  if (!(window_active && game_thread_running)) {
    release_mouse();
    return;
  }
  std::int32_t windowed = display_is_windowed();
  std::int32_t mode = windowed ? mouse.mode_windowed : mouse.mode_fullscreen;
  // Mode 0 frees the mouse only in a window. In fullscreen the cursor is still hidden and
  // confined, though mouse_in_play lets no mouse event through.
  if (windowed && mode == 0) {
    release_mouse();
    return;
  }
  // A second save while captured would overwrite the user's mouse parameters with the plain ones.
  if (!mouse.captured) {
    main_window.send_setcursorvisibility(0);
    if (mouse.present) mouse.speed_save_and_set();
    mouse.captured = 1;
  }
  main_window.cursor_clip_set();
  // Input queued up to now belongs to the time before this capture and its positions do not fit
  // the new centre.
  main_window.flush_input_messages();
  if (mode == 1) {
    main_window.center.save();
    main_window.cursor_set_to_center();
  }
}

void input_class::release_mouse() {
  if (mouse.captured) {
    if (mouse.present) mouse.speed_restore();
    main_window.send_setcursorvisibility(1);
    mouse.captured = 0;
  }
  if (mouse.present) cursor_clip_free();
}

void input_class::close(std::int32_t game_thread_stopped) {
  window_active = 0;
  game_thread_running = 0;
  // The buffers are emptied, not freed: the process ends right after.
  if (game_thread_stopped) {
    if (swap_event != nullptr) host_event_close(swap_event);
    swap_event = nullptr;
    buffers[0].empty();
    buffers[1].empty();
  }
  mouse.mode_windowed = 0;
  mouse.mode_fullscreen = 0;
  release_mouse();
  alt_down = shift_down = ctrl_down = 0;
}

void input__swap_buffers() {
  host_event* event = input.swap_event;
  main_window.send_swapinputbuffers(event);
  // The wait is cut into short pieces so that host_thread_gate gets its turn between them.
  for (;;) {
    int result = host_event_wait(event, 10);
    if (result == host_wait_signalled) return;
    if (result != host_wait_timeout) fatalerror("input__swap_buffers: WaitForSingleObject failed");
    host_thread_gate();
  }
}

std::int32_t input__read_event(input_event* event, std::int32_t kind_mask) {
  input_class::buffer_class* buffer = input.read_buffer();
  if (buffer->events == nullptr) return 0;
  // A wrapped buffer is full and its oldest record lies at count: with count 3 the scan runs over
  // 3 to 255 and then 0 to 2. Otherwise it runs from 0 to count - 1.
  std::int32_t total = buffer->wrapped ? input_buffer_events : buffer->count;
  std::int32_t start = buffer->wrapped ? buffer->count : 0;
  for (std::int32_t i = 0; i < total; ++i) {
    input_event* record = &buffer->events[(start + i) % input_buffer_events];
    // Records of other kinds stay for a later call with another mask. A record already taken has
    // kind 0, which matches no mask.
    if ((record->kind & kind_mask) != 0) {
      *event = *record;
      record->kind = 0;
      return 1;
    }
  }
  return 0;
}

void input__set_mouse_mode(std::int32_t mode_windowed, std::int32_t mode_fullscreen) {
  // Without a mouse both modes stay 0, and even a request out of range is ignored.
  if (!input.mouse.present) return;
  if (mode_windowed < 0 || mode_windowed > 2) {
    fatalerror_at("input__set_mouse_mode: requested state is invalid: ", mode_windowed);
  }
  if (mode_fullscreen < 0 || mode_fullscreen > 2) {
    fatalerror_at("input__set_mouse_mode: requested state is invalid: ", mode_fullscreen);
  }
  // The mouse fields and the capture belong to the window thread.
  struct modes {
    std::int32_t windowed, fullscreen;
  } wanted = {mode_windowed, mode_fullscreen};
  // The request lives on this thread's stack, so the call has to be finished before this function
  // returns.
  host_call_on_window_thread(
      [](void* raw) {
        modes* m = static_cast<modes*>(raw);
        input.mouse.mode_windowed = m->windowed;
        input.mouse.mode_fullscreen = m->fullscreen;
        input.capture_update();
      },
      &wanted);
}
