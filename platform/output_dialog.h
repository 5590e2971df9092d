// The output dialog: the program's text console. Lines go to stdout and into
// the recorded text that the writes work on. Made at start-up and destroyed
// on the window thread; written from either thread (the console's text is
// locked).
#pragma once

#include <cstdint>

#include "platform/host/console.h"

struct output_dialog_class {
  host_console* handle;  // null when there is none
  std::int32_t length;   // characters written so far

  void write_line(const char* text);
  void write(const char* text);
  void write_line_number(const char* text, std::int32_t number);
  void write_number(const char* text, std::int32_t number);
  void append(const char* text);
  void append_number(std::int32_t number);
  // The recorded text ("" when there is no dialog).
  const char* text() const;
  void destroy();
};

extern output_dialog_class output_dialog;

void dialogbox__create();
// The number in groups of three digits ("1,234,567") into buffer (at least 16 bytes).
void format_number_in_groups(char* buffer, std::int32_t number);
