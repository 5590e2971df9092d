// Text commands: a short line of words sent as msg_command_line and run
// through the receiver's command table.
#pragma once

#include <cstdint>

#include "core/command.h"

struct command_line;

// A text command's handler; it reads the remaining words of the line itself.
using command_line_handler = std::int32_t (*)(void* unit, command_line* line);

// A command table: {command word, handler}, ended by {null, null}.
struct command_entry {
  const char* word;
  command_line_handler handler;
};

// At most 259 characters. Words are runs of characters other than the
// separators NUL, blank, tab, line feed and comma; reading cuts them in
// place with NULs.
struct command_line {
  static constexpr std::uint32_t text_size = 261;
  // add refuses what would make length + 1 reach this.
  static constexpr std::uint32_t limit = 260;

  char text[text_size];
  std::uint32_t read_position;
  std::uint32_t length;

  void construct() { clear(); }
  void clear();
  void destruct() {}

  // The next word from the read position, or null at the end.
  char* next_word();
  // The next word as a float: 1, or 0 at the end (value unchanged).
  // A word that is not a number gives 0.
  int next_float(float_type* value);
  // The next word as a 32-bit integer; 0 at the end, for a word that is not
  // a number and for one outside the 32-bit range.
  void next_long(std::int32_t* value);
  // The rest of the line as one text (cuts turned back into blanks): 1, or
  // 0 at the end.
  int get_rest(char** rest);
  // The whole line, cuts turned back into blanks; leaves it consumed.
  char* get_text();

  // Appending; an item that does not fit is fatal (E1051 to E1053).
  void add(const char* word);
  void add(std::int32_t value);
  void add(float_type value);

  // Runs the next word through the table: 0 when the word is not in it,
  // else 1 (also when there is no word). The read position is restored.
  int dispatch(void* owner, const command_entry* table);
};
