// The option menu's panels: the built-in panels as tables of menu lines, the
// run-time panel of selectable levels, and the line handlers that decide
// what each line shows and does. The panels themselves are shown, selected
// and fed keys by the option unit's menu runtime (shell/option.h). Settings
// lines hold no setting: they ask and tell a chunk of the current user file
// ("get" and "set" through the player's user profile, shell/player_services.h).
// Game thread only.
#pragma once

#include <cstdint>

#include "core/command.h"

struct option_menu_line;
struct placed_string;

// A line's handler: the line record and a message (number in word 0, the
// payload after it). The answer word of msg_menu_may_select is word 1.
using option_line_handler = std::int32_t (*)(option_menu_line* line, command* cmd);

namespace option_line_kind {
constexpr std::uint32_t left = 0;    // starts at x
constexpr std::uint32_t right = 1;   // ends at x
constexpr std::uint32_t centre = 2;  // centred on x
}  // namespace option_line_kind

// The actions of the option unit's user device (its key sets bind them);
// activate, left and right are also the codes of msg_menu_activate to a line.
namespace option_action {
constexpr std::int32_t down = 104, up = 105, home = 106, end = 107, activate = 108, left = 109, right = 110,
                       clear = 111, back = 112, help = 113, page_up = 114, yes = 115, no = 116, captured = 117,
                       cancel = 118, character = 119, enter = 120, backspace = 121, space = 122, title = 123;
}  // namespace option_action

// One line of a panel. A panel is a run of records ended by one whose text
// is null. An item line works on the record after it (its value line): its
// text, its placed string and, for a choice, its values.
struct option_menu_line {
  const char* text;
  std::uint32_t kind;
  float x;    // font units
  float row;  // drawn at y = -row x the font's line height
  placed_string* string;  // while drawn
  option_line_handler handler;
  // An item line's user-file chunk (const char*), a choice's values (a
  // null-ended array of const char*), or null.
  const void* word;
};

// The size of a line's text buffer, of the edit buffer and of the level texts.
constexpr int option_menu_text_size = 260;

// Transparencies of the menu's strings.
constexpr float option_plain = 0.2f;
constexpr float option_unselected = 0.6f;
constexpr float option_selected = 0.01f;

namespace option_menu {
// The built-in panels.
option_menu_line* options_panel();
option_menu_line* select_level_panel();  // the level panel's template
option_menu_line* customize_player_panel();
option_menu_line* customize_controls_panel();
option_menu_line* mouse_settings_panel();
option_menu_line* moving_controls_panel();
option_menu_line* weapon_controls_panel();
option_menu_line* graphics_panel();
option_menu_line* quit_panel();
option_menu_line* help_panel();

// The run-time level panel, null while no "level" command came.
option_menu_line* level_panel();
// The chunk name of level line `index` (0 the first level).
const char* level_chunk_name(std::int32_t index);

// Sends a message to a line through its handler.
std::int32_t send(option_menu_line* line, command* cmd);
std::int32_t send(option_menu_line* line, std::int32_t message);

// The basic handlers, also used by the tables directly.
std::int32_t default_text_line(option_menu_line* line, command* cmd);
std::int32_t value_text_line(option_menu_line* line, command* cmd);
std::int32_t default_menu_line(option_menu_line* line, command* cmd);
std::int32_t default_up_line(option_menu_line* line, command* cmd);
std::int32_t default_help_line(option_menu_line* line, command* cmd);

// The lines that go to another panel: a menu line on activation, an up line
// on esc or page up (the line index selects from that line onwards).
std::int32_t customize_player_line(option_menu_line* line, command* cmd);    // "customize player", line 0
std::int32_t customize_controls_line(option_menu_line* line, command* cmd);  // "customize controls", line 0
std::int32_t graphics_options_line(option_menu_line* line, command* cmd);    // "graphics options", line 0
std::int32_t quit_menu_line(option_menu_line* line, command* cmd);           // "are you sure ?", line 0
std::int32_t mouse_settings_line(option_menu_line* line, command* cmd);      // "mouse control settings", line 0
std::int32_t moving_controls_line(option_menu_line* line, command* cmd);     // "moving controls", line 0
std::int32_t weapon_controls_line(option_menu_line* line, command* cmd);     // "weapon controls", line 0
std::int32_t levels_up_line(option_menu_line* line, command* cmd);           // "options", line 1
std::int32_t player_up_line(option_menu_line* line, command* cmd);           // "options", line 2
std::int32_t controls_up_line(option_menu_line* line, command* cmd);         // "options", line 3
std::int32_t graphics_up_line(option_menu_line* line, command* cmd);         // "options", line 4
std::int32_t help_up_line(option_menu_line* line, command* cmd);             // "options", line 0
std::int32_t mouse_up_line(option_menu_line* line, command* cmd);            // "customize controls", line 1
std::int32_t moving_up_line(option_menu_line* line, command* cmd);           // "customize controls", line 2
std::int32_t weapon_up_line(option_menu_line* line, command* cmd);           // "customize controls", line 3
}  // namespace option_menu
