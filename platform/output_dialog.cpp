/*
 * Records text in a console that grows at its end. The writing methods all come down to append,
 * which puts the text at offset length and then moves length on, so the two must stay in step.
 * Without a handle, before dialogbox__create or after destroy, writes do nothing.
 */
#include "platform/output_dialog.h"

#include <cstdio>
#include <cstring>

#include "core/report.h"

output_dialog_class output_dialog = {nullptr, 0};

void dialogbox__create() {
  output_dialog.handle = host_console_create();
  if (output_dialog.handle == nullptr) windows_error__need_string("dialogbox__create: CreateDialog");
  output_dialog.length = 0;
}

void output_dialog_class::destroy() {
  if (handle != nullptr) host_console_destroy(handle);
  handle = nullptr;
  length = 0;
}

void output_dialog_class::append(const char* text) {
  if (handle == nullptr || text == nullptr) return;
  host_console_replace_from(handle, length, text);
  length += static_cast<std::int32_t>(std::strlen(text));
}

// Goes through the divisors 1000000000, 1000000, 1000 and 1. For 1234567 the first gives 0 and is
// skipped, then come "1", ",234" and ",567". Zero is handled apart because the loop would write
// nothing for it.
void format_number_in_groups(char* buffer, std::int32_t number) {
  if (number == 0) {
    std::strcpy(buffer, "0");
    return;
  }
  char* out = buffer;
  // The numbers written are counts and sizes; a negative one keeps its sign
  // in front of the groups of its magnitude.
  std::int64_t rest = number;
  if (rest < 0) {
    *out++ = '-';
    // Negated in 64 bits, since -2147483648 has no positive counterpart in 32.
    rest = -rest;
  }
  std::int64_t divisor = 1000000000;
  int written = 0;
  for (;;) {
    std::int64_t quotient = rest / divisor;
    if (written || quotient != 0) {
      out += std::sprintf(out, written ? "%03d" : "%d", static_cast<int>(quotient));
      written = 1;
    }
    rest %= divisor;
    // Leaves after the divisor 1, before a comma could follow the last group.
    if (divisor / 1000 == 0) break;
    divisor /= 1000;
    if (written) *out++ = ',';
  }
  *out = '\0';
}

void output_dialog_class::append_number(std::int32_t number) {
  char buffer[32];
  format_number_in_groups(buffer, number);
  append(buffer);
}

void output_dialog_class::write_line(const char* text) {
  if (handle == nullptr) return;
  // The break goes before a line and not after it, so a number can still be appended to the line.
  if (length > 0) append("\r\n");
  append(text);
}

void output_dialog_class::write(const char* text) { append(text); }

void output_dialog_class::write_line_number(const char* text, std::int32_t number) {
  if (handle == nullptr) return;
  write_line(text);
  append_number(number);
}

void output_dialog_class::write_number(const char* text, std::int32_t number) {
  if (handle == nullptr) return;
  append(text);
  append_number(number);
}

const char* output_dialog_class::text() const { return host_console_text(handle); }
