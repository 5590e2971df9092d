/*
 * Answers the messages of the main window on the window thread and keeps its placement, style and
 * cursor. Key and mouse messages go to input, activation goes to mainthread, and registered
 * messages are looked up by row and passed to the display, hardware, sound or window code. A
 * display change first suspends the game thread; one that meets it inside the protected section
 * waits in a single slot until send_deferred sends it again. After a fatal error a reduced
 * procedure answers instead. The window must be created before the other methods use it.
 */
#include "platform/main_window.h"

#include <atomic>
#include <cstdio>

#include "core/report.h"
#include "platform/host/cursor.h"
#include "platform/host/error.h"
#include "platform/input.h"
#include "platform/mainthread.h"
#include "platform/protectmode.h"

main_window_class main_window = {
    nullptr, {0}, {0, 0, 0}, {{0, 0}, {0, 0}}, {0, 0}, 0x80CB0000u, 0x80080000u, {0, 0},
};

namespace {

// The cast through int16_t keeps the sign: 0xFFFE becomes -2, which a position left of the client
// area needs.
std::int32_t low_word(std::intptr_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}
std::int32_t high_word(std::intptr_t value) {
  return static_cast<std::int16_t>((static_cast<std::uint32_t>(value) >> 16) & 0xFFFFu);
}

// The start of a display change: 1 when it is to be carried out now, with
// the game thread suspended under the code; 0 when it is ignored (the thread
// is suspended already) or deferred (the thread is inside the protected
// section). Without a game thread there is nothing to suspend.
int display_change_begin(std::int32_t code, std::uint32_t message, std::uintptr_t first) {
  if (mainthread.thread_handle == nullptr) return 1;
  if (mainthread.suspender_id != 0) return 0;
  // The thread is suspended before the protected section is tested; a running thread could enter
  // the section between the test and the suspension.
  mainthread.suspend(code);
  if (protectmode__is_inside()) {
    // The slot holds one request, and the first one stays: further changes are dropped until it
    // has been taken.
    if (main_window.deferred.message == 0) {
      std::int32_t row = main_window.row_of(message);
      // A system command keeps its first parameter because that says which command to repeat; a
      // registered message is repeated by its number alone.
      main_window.deferred.first = row != 0 ? 0 : first;
      main_window.deferred.second = 0;
      // Stored last, since a number other than 0 marks the slot as filled. The game thread looks
      // at it from its side, which is why the access is atomic.
      std::atomic_ref<std::uint32_t>(main_window.deferred.message).store(message, std::memory_order_release);
    }
    // The game thread has to run on to get out of the section; only then can the waiting request
    // be carried out.
    mainthread.resume(code);
    return 0;
  }
  return 1;
}

// Ends a change that is complete within one message. Minimise and restore do not come here: a
// later activation or paint message resumes the thread for them.
void display_change_end(std::int32_t code) {
  if (mainthread.thread_handle != nullptr) mainthread.resume(code);
}

// Hiding remembers where the cursor was and showing puts it back there, so the re-centring in
// between leaves no trace for the user. With keep_position the cursor stays where it is and the
// saved place is untouched.
void set_cursor_visibility(std::uintptr_t show, int keep_position) {
  if (show) {
    // The cursor is moved before it is shown, so it does not appear at the old place first.
    if (!keep_position) host_set_cursor_pos(main_window.saved_cursor.x, main_window.saved_cursor.y);
    host_show_cursor(1);
  } else {
    if (!keep_position) host_get_cursor_pos(&main_window.saved_cursor);
    host_show_cursor(0);
  }
}

std::intptr_t system_command(host_window* window, std::uint32_t message, std::uintptr_t first,
                             std::intptr_t second) {
  // The system uses the low four bits of a command for itself, so they are masked off: 0xF012 is
  // handled as 0xF010.
  switch (first & 0xFFF0u) {
    // These end here, so neither the menu key nor a close command from the caption reaches the
    // default handling. The close method is unaffected, as it sends host_wm_close instead.
    case host_sc_keymenu:
    case host_sc_close:
      return 0;
    case host_sc_move:
      // Moving the window would pull the mouse away from the game while the game is using it.
      if (input.mouse_in_play()) return 0;
      return host_default_window_procedure(window, message, first, second);
    case host_sc_minimize:
      if (!display_change_begin(display_change_minimise, message, first)) return 0;
      // The game thread stays suspended until the deactivation that follows.
      return host_default_window_procedure(window, message, first, second);
    case host_sc_restore:
      if (!display_change_begin(display_change_restore, message, first)) return 0;
      // The paint that follows resumes the game thread.
      return host_default_window_procedure(window, message, first, second);
    case host_sc_maximize:
      if (!display_change_begin(display_change_maximise, message, first)) return 0;
      // The window has to be restored before its position is saved and the display switched, since
      // a minimised window has no useful place to return to.
      if (host_is_minimised(window)) main_window.send_restorenow();
      main_window.position_save();
      display_switch_to_fullscreen();
      display_change_end(display_change_maximise);
      return 0;
    default:
      return host_default_window_procedure(window, message, first, second);
  }
}

std::intptr_t registered_message(host_window* window, std::int32_t row, std::uint32_t message,
                                 std::uintptr_t first, std::intptr_t second) {
  // Rows count from 1, as row_of returns them, and the table counts from 0. What the part returns
  // for hardware and sound goes back to the sender.
  switch (registered_message_parts[row - 1]) {
    case window_part_display:
      display_window_request(row, first, static_cast<std::uintptr_t>(second));
      return 0;
    case window_part_hardware:
      return hardware_engines.window_request(row, first, static_cast<std::uintptr_t>(second));
    case window_part_sound:
      return sound_window_request(row, first, static_cast<std::uintptr_t>(second));
    case window_part_main_window:
      break;
  }
  switch (row) {
    case row_breakmainloop:
      host_post_quit_message(0);
      return 0;
    case row_restorenow:
      // Goes directly to the default handling. Sent through system_command, a restore in the
      // middle of a maximise would be ignored, because the game thread is already suspended then.
      return host_default_window_procedure(window, host_wm_syscommand, host_sc_restore, 0);
    case row_swapinputbuffers:
      // The first parameter carries the event that the game thread waits on in
      // input__swap_buffers.
      input.swap_calling_from_window_proc(reinterpret_cast<host_event*>(first));
      return 0;
    case row_setcursorvisibility:
      set_cursor_visibility(first, 0);
      return 0;
    case row_switchtowindowed:
      // Both ways of not starting answer 0, so the sender cannot tell an ignored change from a
      // deferred one.
      if (!display_change_begin(display_change_windowed, message, first)) return 0;
      display_switch_to_windowed();
      display_change_end(display_change_windowed);
      return 0;
    default:
      return 0;
  }
}

// After a fatal error: only the display-changing system commands are
// ignored and the cursor shown or hidden in place; the rest gets the
// default handling, so the report box stays usable.
std::intptr_t after_fatal_error(host_window* window, std::uint32_t message, std::uintptr_t first,
                                std::intptr_t second) {
  if (message == host_wm_syscommand) {
    switch (first & 0xFFF0u) {
      case host_sc_minimize:
      case host_sc_maximize:
      case host_sc_close:
      case host_sc_restore:
        return 0;
      default:
        return host_default_window_procedure(window, message, first, second);
    }
  }
  // The ids are 0 until create has registered them, so message 0 must be kept from matching.
  if (message == main_window.message_id(row_setcursorvisibility) && message != 0) {
    set_cursor_visibility(first, 1);
    return 0;
  }
  return host_default_window_procedure(window, message, first, second);
}

}  // namespace

std::intptr_t main_window_procedure(host_window* window, std::uint32_t message, std::uintptr_t first,
                                    std::intptr_t second) {
  // Tested before all else, so that no message reaches the input, display or sound code once the
  // program has failed.
  if (fatalerror_happened) return after_fatal_error(window, message, first, second);
  switch (message) {
    case host_wm_keydown:
    case host_wm_syskeydown: {
      std::uint32_t flags = static_cast<std::uint32_t>(second);
      // Bit 30 of the key data says that the key was down already, which makes this a repeat; bit
      // 24 marks an extended key.
      std::int32_t kind = (flags & (1u << 30)) ? input_key_repeat : input_key_down;
      input.key_event(kind, static_cast<std::uint32_t>(first), (flags >> 24) & 1u);
      return 0;
    }
    case host_wm_keyup:
    case host_wm_syskeyup: {
      std::uint32_t flags = static_cast<std::uint32_t>(second);
      input.key_event(input_key_up, static_cast<std::uint32_t>(first), (flags >> 24) & 1u);
      return 0;
    }
    case host_wm_mousemove:
      input.mouse_move(low_word(second), high_word(second));
      return 0;
    // The second press of a double click arrives as a message of its own and counts as an ordinary
    // press; otherwise fast clicking would lose every other press.
    case host_wm_lbuttondown:
    case host_wm_lbuttondblclk:
      input.button_event(input_button_down, input_button_left);
      return 0;
    case host_wm_lbuttonup:
      input.button_event(input_button_up, input_button_left);
      return 0;
    case host_wm_rbuttondown:
    case host_wm_rbuttondblclk:
      input.button_event(input_button_down, input_button_right);
      return 0;
    case host_wm_rbuttonup:
      input.button_event(input_button_up, input_button_right);
      return 0;
    case host_wm_mbuttondown:
    case host_wm_mbuttondblclk:
      input.button_event(input_button_down, input_button_middle);
      return 0;
    case host_wm_mbuttonup:
      input.button_event(input_button_up, input_button_middle);
      return 0;
    case host_wm_activate: {
      // The low word is the activation state and the high word is not 0 for a minimised window:
      // 0x00010000 means inactive and minimised.
      std::uint32_t state = static_cast<std::uint32_t>(first) & 0xFFFFu;
      bool minimised = ((static_cast<std::uint32_t>(first) >> 16) & 0xFFFFu) != 0;
      if (state == host_wa_inactive) {
        // This deactivation completes the minimise begun in system_command, so the suspension made
        // there ends here. The code is compared so that a suspension for another reason stays in
        // force.
        if (minimised && mainthread.suspender_id == display_change_minimise) {
          mainthread.resume(display_change_minimise);
        }
        mainthread.set_window_inactive();
      } else if (minimised) {
        // A window can be activated while still minimised; the game counts as inactive until it is
        // really visible.
        mainthread.set_window_inactive();
      } else {
        mainthread.set_window_active();
      }
      return 0;
    }
    case host_wm_setfocus:
      mainthread.set_window_active();
      return 0;
    case host_wm_killfocus:
      mainthread.set_window_inactive();
      return 0;
    case host_wm_paint:
      // Completes a restore begun in system_command. Paints during other suspensions must not wake
      // the game thread.
      if (mainthread.suspender_id == display_change_restore) mainthread.resume(display_change_restore);
      return 0;
    case host_wm_erasebkgnd:
      // Says that the background is already erased, so the default handling does not paint over
      // the picture.
      return 1;
    case host_wm_create:
    case host_wm_activateapp:
      return 0;
    case host_wm_destroy:
      // With the pointer cleared, capture_update releases the mouse and close does nothing, where
      // both would otherwise use a destroyed window.
      main_window.window = nullptr;
      return 0;
    case host_wm_cancelmode:
      // The desktop comes to the foreground: there is no desktop window to
      // raise here.
      return 0;
    case host_wm_mouseactivate: {
      // While the game uses the mouse a click must not work the caption buttons. At other times a
      // click on one becomes the matching system command, posted so that it runs after this
      // message has been answered.
      if (input.mouse_in_play()) return 0;
      std::int32_t hit = low_word(second);
      if (hit == host_ht_minbutton) host_post_message(window, host_wm_syscommand, host_sc_minimize, 0);
      if (hit == host_ht_maxbutton) host_post_message(window, host_wm_syscommand, host_sc_maximize, 0);
      if (hit == host_ht_close) host_post_message(window, host_wm_syscommand, host_sc_close, 0);
      return 0;
    }
    case host_wm_windowposchanged:
      // A new place or size makes the cursor's clip and the saved centre out of date.
      input.capture_update();
      return host_default_window_procedure(window, message, first, second);
    case host_wm_entermenuloop:
      input.menu_loop_entered();
      return 0;
    case host_wm_exitsizemove:
      // Only the windowed window's place is kept (the fullscreen style has no caption).
      if (host_get_window_style(window) & host_ws_caption) main_window.position_save();
      return 0;
    case host_wm_displaychange:
      display_changed();
      return 0;
    case host_wm_timer:
      if (first == sound_timer_id) sound_window_timer();
      return 0;
    case host_wm_syscommand:
      return system_command(window, message, first, second);
    default: {
      std::int32_t row = main_window.row_of(message);
      if (row != 0) return registered_message(window, row, message, first, second);
      return host_default_window_procedure(window, message, first, second);
    }
  }
}

// Gives the place in message_ids plus one, leaving 0 free to mean no registered message. The first
// test spares ordinary messages the search and keeps ids that are still 0 from matching.
std::int32_t main_window_class::row_of(std::uint32_t message) const {
  if (message < host_wm_registered_first) return 0;
  for (int i = 0; i < registered_message_count; ++i) {
    if (message_ids[i] == message) return i + 1;
  }
  return 0;
}

void main_window_class::create(std::int32_t width, std::int32_t height, std::int32_t mouse_mode_windowed,
                               std::int32_t mouse_mode_fullscreen) {
  // Input is prepared before the window exists, because the window procedure can be called during
  // creation and calls into it.
  input.init(mouse_mode_windowed, mouse_mode_fullscreen);
  // No display, or a video driver that does not start: the user is told
  // only that and why.
  if (!host_window_init()) {
    // Copied: the clean-up's own failing calls overwrite the last error.
    static char why[400];
    const char* text = host_last_error_text();
    std::snprintf(why, sizeof why, "%s", text != nullptr ? text : "the video service does not start");
    fatalerror_with_title("Vesk cannot open its window", why);
  }
  if (!host_register_class("Vesk", main_window_procedure)) {
    windows_error__need_string("main_window_class::create: RegisterClass");
  }
  host_rect rect = {0, 0, width, height};
  // Width and height are meant for the client area, and this grows the rectangle by the frame. The
  // left and top edges can become negative, so the size is taken as a difference: -4 to 644 gives
  // 648.
  if (!host_adjust_window_rect(&rect, windowed_style)) {
    windows_error__need_string("main_window_class::need_adjusted_main_window_size: AdjustWindowRect");
  }
  window = host_create_window("Vesk", "Vesk", windowed_style, host_default_position, host_default_position,
                              rect.right - rect.left, rect.bottom - rect.top);
  if (window == nullptr) windows_error__need_string("CreateWindow");
  host_show_window(window, 1);
  // Saves the place that the system chose, so that position_restore has a valid one before the
  // window is ever moved.
  position_save();
  for (int i = 0; i < registered_message_count; ++i) {
    // The names, the parts and the row numbers share one order: entry i is row i + 1 in each of
    // them.
    message_ids[i] = host_register_window_message(registered_message_names[i]);
    if (message_ids[i] == 0) windows_error__need_string("main_window_class:_register: RegisterWindowMessage");
  }
}

void main_window_class::close() {
  if (window != nullptr) host_send_message(window, host_wm_close, 0, 0);
}

void main_window_class::set_style_for_fullscreen() {
  if (host_set_window_style(window, fullscreen_style) == 0) {
    windows_error__need_string("main_window_class::set_style_for_fullscreen: SetWindowLong");
  }
}

void main_window_class::set_style_for_windowed_mode() {
  if (host_set_window_style(window, windowed_style) == 0) {
    windows_error__need_string("main_window_class::set_style_for_windowed_mode: SetWindowLong");
  }
}

void main_window_class::position_save() {
  host_rect rect;
  if (!host_get_window_rect(window, &rect)) windows_error__need_string("main_window_class::position_save: GetWindowRect");
  // An empty rectangle or a disabled window does not give a place worth returning to, so the last
  // good one is kept.
  if (rect.right > rect.left && rect.bottom > rect.top && host_is_window_enabled(window)) {
    saved_position = host_point{rect.left, rect.top};
  }
}

void main_window_class::position_restore() {
  std::int32_t width = 0, height = 0;
  // Only the corner is remembered; the size is worked out anew from the current view, which may
  // differ from the one the position was saved with.
  display_view_size(&width, &height);
  host_rect rect = {0, 0, width, height};
  host_adjust_window_rect(&rect, windowed_style);
  if (!host_set_window_pos(window, saved_position.x, saved_position.y, rect.right - rect.left,
                           rect.bottom - rect.top, 1, 1)) {
    windows_error__need_string("main_window_class::position_restore: SetWindowPos");
  }
}

void main_window_class::show() {
  host_show_window(window, 1);
  host_set_foreground_window(window);
}

void main_window_class::need_client_rect(host_rect* rect) {
  if (!host_get_client_rect(window, rect)) windows_error__need_string("main_window_class::need_client_rect: GetClientRect");
  // The client rectangle is relative to the window, so both corners are converted: a 640 by 480
  // area at 100,120 on the screen becomes 100,120,740,600.
  host_point top_left = {rect->left, rect->top};
  host_point bottom_right = {rect->right, rect->bottom};
  if (!host_client_to_screen(window, &top_left) || !host_client_to_screen(window, &bottom_right)) {
    windows_error__need_string("main_window_class::need_client_rect: ClientToScreen");
  }
  *rect = host_rect{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
}

// Keeps one point in two systems: client is compared with mouse messages and screen is where the
// cursor is set. A 640 by 480 area has its client centre at 320,240. The pair is stale once the
// window moves or changes size.
void main_window_class::center_class::save() {
  host_rect rect;
  if (!host_get_client_rect(main_window.window, &rect)) {
    windows_error__need_string("main_window_class::center_class::save: GetClientRect");
  }
  client = host_point{(rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2};
  screen = client;
  if (!host_client_to_screen(main_window.window, &screen)) {
    windows_error__need_string("main_window_class::center_class::save: ClientToScreen");
  }
}

// Uses the stored point, so center.save must have run since the window last moved.
void main_window_class::cursor_set_to_center() {
  if (!host_set_cursor_pos(center.screen.x, center.screen.y)) {
    windows_error__need_string("main_window_class::cursor_set_to_center: SetCursorPos");
  }
}

void main_window_class::cursor_clip_set() {
  host_rect rect;
  if (!host_get_client_rect(window, &rect)) windows_error__need_string("main_window_class::cursor_clip_set: GetClientRect");
  host_point top_left = {rect.left, rect.top};
  host_point bottom_right = {rect.right, rect.bottom};
  if (!host_client_to_screen(window, &top_left) || !host_client_to_screen(window, &bottom_right)) {
    windows_error__need_string("main_window_class::cursor_clip_set: ClientToScreen");
  }
  // The clip is given in screen coordinates, hence the conversion of both corners above.
  host_rect clip = {top_left.x, top_left.y, bottom_right.x, bottom_right.y};
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;  // nothing to confine to
  if (!host_clip_cursor(&clip)) windows_error__need_string("main_window_class::cursor_clip_set: ClipCursor");
}

// Can be called from either thread, because the change is carried out on the window thread; a null
// rectangle lifts the confinement.
void cursor_clip_free() {
  host_call_on_window_thread([](void*) { host_clip_cursor(nullptr); }, nullptr);
}

void main_window_class::flush_input_messages() {
  // Only the mouse and key ranges are removed, so activation, paint and system commands stay
  // queued.
  host_remove_messages(window, host_wm_mousemove, host_wm_mouselast);
  host_remove_messages(window, host_wm_keydown, host_wm_keylast);
}

// The slot belongs to the window thread, which may be filling it while the
// game thread leaves the section: the game thread only looks whether a
// message waits; the window thread takes it and sends it to the window
// while the game thread waits.
void main_window_class::send_deferred() {
  // This look spares the call to the window thread when nothing waits.
  if (std::atomic_ref<std::uint32_t>(deferred.message).load(std::memory_order_acquire) == 0) return;
  host_call_on_window_thread(
      [](void*) {
        deferred_message message = main_window.deferred;
        if (message.message == 0) return;
        // The slot is emptied before the message is sent, because handling it may defer a request
        // again, and a filled slot would refuse that one.
        main_window.deferred = deferred_message{0, 0, 0};
        // The message passes through main_window_procedure like a new one, so the change suspends
        // the game thread and tests the section again.
        host_send_message(main_window.window, message.message, message.first, message.second);
      },
      nullptr);
}

// Turns the row into its registered number and returns the answer of the window procedure, so the
// caller waits until the message has been handled.
std::intptr_t main_window_class::send(std::int32_t row, std::uintptr_t first, std::intptr_t second) {
  return host_send_message(window, message_id(row), first, second);
}
