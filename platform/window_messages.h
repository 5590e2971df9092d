// The main window's registered messages and its timer, from
// window_messages.def: the rows that the game thread's senders and the window
// procedure use, the registered names, and the part that serves each row.
// Holds no code; any thread may read it.
#pragma once

#include <cstdint>

// Rows of the registered message table, numbered from 1 in table order.
enum registered_message_row : std::int32_t {
  row_none = 0,
#define X(name, part) row_##name,
#include "platform/window_messages.def"
#undef X
  row_end
};
constexpr int registered_message_count = row_end - 1;

// Who serves a row on the window thread: the window procedure itself, the
// display, the hardware engines or the sound.
enum window_part : std::int32_t {
  window_part_main_window,
  window_part_display,
  window_part_hardware,
  window_part_sound,
};

// The registered names and the serving parts, row 1 first.
inline constexpr const char* registered_message_names[registered_message_count] = {
#define X(name, part) #name,
#include "platform/window_messages.def"
#undef X
};
inline constexpr window_part registered_message_parts[registered_message_count] = {
#define X(name, part) window_part_##part,
#include "platform/window_messages.def"
#undef X
};

// The main window's one timer: the sound list's maintenance.
constexpr std::uint32_t sound_timer_id = 0x12345678u;
