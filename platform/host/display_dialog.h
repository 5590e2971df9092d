// The mode dialog's window (window thread): the controls that the platform's
// dialog procedure fills, drawn with Dear ImGui, sized to their texts. Keys
// and clicks go back to the procedure through the hooks of the record; the
// window keeps no state of the dialog but its scroll positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

// The controls' ids, as the dialog's resource numbers them.
enum host_dialog_control : std::int32_t {
  host_dialog_ok = 1,      // Enter
  host_dialog_cancel = 2,  // Escape
  host_dialog_info = 1011,
  host_dialog_fullscreen_list = 1031,
  host_dialog_windowed_list = 1040,
  host_dialog_glide_button = 1050,
  host_dialog_light_detail = 1073,
  host_dialog_back_last_mode = 1074,
  host_dialog_resolution = 1076,
  host_dialog_light_map = 1077,
};

struct host_dialog_list {
  std::vector<std::string> texts;
  std::int32_t enabled;
  std::int32_t caret;
  std::int32_t selected;  // -1 when nothing is selected
};

struct host_dialog_combo {
  std::vector<std::string> texts;
  std::int32_t selected;  // -1 when empty
};

// What the platform hands the window: its controls and the procedure's steps.
struct host_mode_dialog {
  host_dialog_list* fullscreen;
  host_dialog_list* windowed;
  host_dialog_combo* light_detail;
  host_dialog_combo* resolution;
  host_dialog_combo* light_map;
  const std::string* info;
  const std::int32_t* back_button_enabled;
  const std::int32_t* focus;  // the control with the focus, 0 for none
  const std::int32_t* ended;
  void (*initial_focus)();
  void (*first_paint)();
  void (*display_changed)();
  void (*set_focus)(std::int32_t control);
  void (*move_caret)(std::int32_t list, std::int32_t caret);
  void (*double_click)(std::int32_t list);
  void (*command)(std::int32_t control);
};

// Runs the window modally over owner until *ended (fatal through
// windows_error__need_string when it cannot be made).
void host_mode_dialog_run(SDL_Window* owner, const host_mode_dialog& dialog);

// What a frame drew, for the tests: every text with the room that its
// control gave it, the control drawn with the focus frame, and whether the
// caret entry of each list lies inside the list's view.
struct host_dialog_label {
  std::int32_t control;
  std::string text;
  float width, height;            // the text's size
  float room_width, room_height;  // the room inside its control
};
struct host_dialog_frame {
  std::vector<host_dialog_label> labels;
  std::int32_t focus_frame;          // 0 when none was drawn
  std::int32_t caret_in_view[2];     // fullscreen, windowed list
  std::int32_t width, height;        // the window's size
  SDL_Window* window;
};
// Called after each frame (tests); null by default.
extern void (*host_mode_dialog_frame_hook)(const host_dialog_frame& frame);
