// Error reports and the fatal stop. Every error the engine detects is fatal:
// the detecting code builds a report of a fixed shape in global buffers and
// ends in fatal_stop, which never returns (exit code 1).
#pragma once

#include <atomic>
#include <cstdint>

#include "core/core_hooks.h"

struct connect_point;
struct owner_callback;

constexpr int report_buffer_size = 1000;
// A piece goes in only while length + piece length + 1 stays below this.
constexpr int report_limit = 1000;

extern char report_scratch[report_buffer_size];
extern char report_text[report_buffer_size];
extern char report_code_line[report_buffer_size];

// Set to 1 by every fatal path just before the final clean-up (any thread;
// the window procedure reads it).
extern std::atomic<int> fatalerror_happened;

// Appends piece to text under the report limit: 1 when appended, 0 when the
// piece was refused whole (text unchanged).
int report_append(char* text, const char* piece);

// Building a report, in this order (see the helpers below for the usual form):
//   report_begin(group, unit, code)   empties the buffers, labels, code line
//   report_message(text) | report_message_format(fmt, ...)
//   report_name_piece(piece)          units only (not memory managers)
//   report_trail(point) | report_trail_owner(pair)   units with owners
//   report_end()                      fatal_stop(report, code line)
// unit may be null or "" for classes without a unit label.
void report_begin(const char* group, const char* unit, const char* code);
// A message without arguments: appended followed by a blank.
void report_message(const char* text);
// A message with arguments: formatted, no trailing blank.
void report_message_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The instance's name piece followed by a blank ("" leaves just the blank).
void report_name_piece(const char* piece);
// "\n\n <- " and a blank, then msg_identify to the peers of the point.
void report_trail(connect_point* point);
void report_trail_owner(owner_callback* pair);
[[noreturn]] void report_end();

// The whole report for a message without arguments and no name piece or trail
// (memory managers, safety ids).
[[noreturn]] void fatal_report(const char* group, const char* unit, const char* code, const char* message);

// Answering msg_identify: appends "group:: unit", then name piece and a blank;
// report_identify_arrow appends "\n <- " and a blank before passing it on.
void report_identify(char* text, const char* group, const char* unit, const char* name_piece);
void report_identify_arrow(char* text);

// The end of every report: releases the hardware engine, then fatalerror
// with the report; in vesk_release with the code line instead, unless the
// code line is empty or its code is "*".
[[noreturn]] void fatal_stop(const char* report, const char* code_line);
// Sets fatalerror_happened, runs the final clean-up with title "fatalerror"
// and the text, and ends the process with exit code 1.
[[noreturn]] void fatalerror(const char* text);
[[noreturn]] void fatalerror_with_title(const char* title, const char* text);
// "%s:%d" of text and number, then as fatalerror.
[[noreturn]] void fatalerror_at(const char* text, std::int32_t number);
// Fatal end after a failed system call: the system's text of the last error
// (errno or the host layer's last error) is the box text, the title names the call.
[[noreturn]] void windows_error__need_string(const char* title);

// Message boxes (through the final clean-up hook's platform, or stderr).
void error_box(const char* title, const char* text);
void warning(const char* text);

// Support routines of the library-style modules.
struct library_identity {
  library_identity* construct() { return this; }
};
void* structure_alloc(std::uint32_t size, const char* class_name);
int structure_free(void* address);
void library_warning_box(const char* title, const char* text);
void library_report(const char* function_name, const char* text);
int string_copy(char* destination, const char* source, std::int32_t size, const char* caller);
int string_append(char* destination, std::int32_t size, const char* first, const char* second, const char* caller);
