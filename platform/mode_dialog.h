// The mode dialog (dialog 107): display modes, light detail and the hardware
// engines' resolution and light map. The dialog procedure below is the
// behaviour; platform/host/display_dialog.cpp shows its controls in a window
// and turns keys and clicks into these notifications and commands. Window thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/display_dialog.h"
#include "platform/screen_records.h"

struct light_detail_row {
  std::int32_t row_number;
  const char* name;
};
extern const light_detail_row light_detail_table[5];

enum mode_dialog_control : std::int32_t {
  dialog_ok = host_dialog_ok,          // Enter
  dialog_cancel = host_dialog_cancel,  // Escape
  dialog_info = host_dialog_info,
  dialog_fullscreen_list = host_dialog_fullscreen_list,
  dialog_windowed_list = host_dialog_windowed_list,
  dialog_glide_button = host_dialog_glide_button,
  dialog_light_detail = host_dialog_light_detail,
  dialog_back_last_mode = host_dialog_back_last_mode,
  dialog_resolution = host_dialog_resolution,
  dialog_light_map = host_dialog_light_map,
};

enum mode_dialog_notification : std::int32_t {
  list_focus_gained = 1,
  list_focus_lost,
  list_double_click,
  list_selection_changed,
};

// A list's texts, caret and selection (what the window shows) with the mode
// record of each entry.
struct mode_dialog_list : host_dialog_list {
  std::vector<const screen_mode_record*> modes;  // null for "no modes available"

  void clear();
  void add(const char* text, const screen_mode_record* mode);
};

using mode_dialog_combo = host_dialog_combo;

struct mode_dialog_state {
  output_screen_request chosen;
  std::int32_t current_index;
  std::int32_t info_length;
  std::int32_t last_active;
  std::int32_t selection_valid;
  std::int32_t first_paint_done;

  // The controls' contents.
  mode_dialog_list fullscreen;
  mode_dialog_list windowed;
  mode_dialog_combo light_detail;
  mode_dialog_combo resolution;
  mode_dialog_combo light_map;
  std::string info;
  std::int32_t back_button_enabled;
  std::int32_t focus;  // the control that has the focus, 0 for none
  std::int32_t ended;

  void reset();
  mode_dialog_list* list(std::int32_t id);
};

extern mode_dialog_state mode_dialog;

// The dialog procedure's steps.
void mode_dialog__open();
void mode_dialog__fill_lists();
// The focus that the dialog manager gives when the dialog is created: the
// first list that takes it.
void mode_dialog__initial_focus();
void mode_dialog__first_paint();
void mode_dialog__display_changed();
void mode_dialog__list_notify(std::int32_t list_id, mode_dialog_notification notification);
void mode_dialog__command(std::int32_t id);
void mode_dialog__choose();
// Moves the focus to a control (a click or Tab). A list that takes it gains
// the focus and the list that was active before loses it (its selection is
// removed); a drop-down or the button leaves the active list and its
// selection as they are, so that Enter there takes the highlighted mode.
void mode_dialog__set_focus(std::int32_t id);
// Moves the caret of the focused list (arrow keys) and selects it.
void mode_dialog__move_caret(std::int32_t list_id, std::int32_t caret);

// The info panel's build-date line for a file time (empty when none).
std::string mode_dialog__build_date_text(std::int32_t has_time, std::int32_t year, std::int32_t month,
                                         std::int32_t day);

// Runs the dialog's window (platform/host/display_dialog.h) modally over the
// main window until the dialog ends (window thread).
void mode_dialog__run_window();
