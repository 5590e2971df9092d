#include "core/report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/connect.h"
#include "core/release_switch.h"

char report_scratch[report_buffer_size];
char report_text[report_buffer_size];
char report_code_line[report_buffer_size];

std::atomic<int> fatalerror_happened{0};

namespace {

void default_final_clean(const char* title, const char* text) {
  std::fprintf(stderr, "%s\n%s\n", title, text);
}

void default_message_box(const char* title, const char* text, std::uint32_t) {
  std::fprintf(stderr, "%s\n%s\n", title, text);
}

char system_error_buffer[report_buffer_size];

// errno's text; none when no call has set errno.
const char* default_system_error_text() {
  int code = errno;
  if (code == 0) return nullptr;
  return strerror_r(code, system_error_buffer, sizeof system_error_buffer);
}

// Formats "%s " of piece into the scratch buffer (piece may be the scratch
// buffer itself) and appends it to text under the limit.
void append_with_blank(char* text, const char* piece) {
  if (piece == report_scratch) {
    std::size_t n = std::strlen(report_scratch);
    if (n + 1 < sizeof report_scratch) {
      report_scratch[n] = ' ';
      report_scratch[n + 1] = '\0';
    }
  } else {
    std::snprintf(report_scratch, sizeof report_scratch, "%s ", piece);
  }
  report_append(text, report_scratch);
}

void append_piece(char* text, const char* piece) {
  if (piece != report_scratch) std::snprintf(report_scratch, sizeof report_scratch, "%s", piece);
  report_append(text, report_scratch);
}

// Appends "group", then ":: unit" when there is a unit label.
void append_labels(char* text, const char* group, const char* unit) {
  append_piece(text, group);
  if (unit != nullptr && unit[0] != '\0') {
    append_piece(text, ":: ");
    append_piece(text, unit);
  }
}

[[noreturn]] void end_process() {
  // _exit rather than exit: no atexit handlers or static destructors run
  // while other threads may still use the objects, and the leak checker of
  // the sanitizer build does not turn exit code 1 into its own code over the
  // blocks that the memory managers still hold.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

void (*fatal_hardengine_release_hook)() = nullptr;
void (*fatal_final_clean_hook)(const char* title, const char* text) = default_final_clean;
void (*message_box_hook)(const char* title, const char* text, std::uint32_t style) = default_message_box;
const char* (*system_error_text_hook)() = default_system_error_text;

int report_append(char* text, const char* piece) {
  std::size_t length = std::strlen(text);
  std::size_t piece_length = std::strlen(piece);
  if (length + piece_length + 1 >= static_cast<std::size_t>(report_limit)) return 0;
  std::memcpy(text + length, piece, piece_length + 1);
  return 1;
}

void report_begin(const char* group, const char* unit, const char* code) {
  report_text[0] = '\0';
  report_code_line[0] = '\0';
  append_labels(report_text, group, unit);
  append_piece(report_text, ":: ");
  // Labels and code are short; a cut code line is still a valid text.
  if (std::snprintf(report_code_line, sizeof report_code_line, "%sError code: %s", report_text, code) < 0)
    report_code_line[0] = '\0';
}

void report_message(const char* text) { append_with_blank(report_text, text); }

void report_message_format(const char* format, ...) {
  // Formatted aside first: an argument may be the scratch buffer itself.
  char piece[report_buffer_size];
  va_list args;
  va_start(args, format);
  std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  std::memcpy(report_scratch, piece, sizeof piece);
  report_append(report_text, report_scratch);
}

void report_name_piece(const char* piece) { append_with_blank(report_text, piece); }

void report_trail(connect_point* point) {
  append_with_blank(report_text, "\n\n <- ");
  point->identify_peers(report_text);
}

void report_trail_owner(owner_callback* pair) {
  append_with_blank(report_text, "\n\n <- ");
  pair->identify(report_text);
}

void report_end() { fatal_stop(report_text, report_code_line); }

void fatal_report(const char* group, const char* unit, const char* code, const char* message) {
  report_begin(group, unit, code);
  report_message(message);
  report_end();
}

void report_identify(char* text, const char* group, const char* unit, const char* name_piece) {
  append_labels(text, group, unit);
  append_with_blank(text, name_piece);
}

void report_identify_arrow(char* text) { append_with_blank(text, "\n <- "); }

void fatal_stop(const char* report, const char* code_line) {
  if (fatal_hardengine_release_hook != nullptr) fatal_hardengine_release_hook();
  // vesk_release shows the user only the labels and the code, unless the
  // code is "*" (the reports the user can act on, such as a missing file).
  if (release_build() && code_line != nullptr && code_line[0] != '\0' &&
      code_line[std::strlen(code_line) - 1] != '*')
    fatalerror(code_line);
  fatalerror(report);
}

void fatalerror(const char* text) { fatalerror_with_title("fatalerror", text); }

void fatalerror_with_title(const char* title, const char* text) {
  fatalerror_happened = 1;
  if (fatal_final_clean_hook != nullptr) fatal_final_clean_hook(title, text);
  end_process();
}

namespace {
char fatalerror_at_buffer[2000];
}

void fatalerror_at(const char* text, std::int32_t number) {
  std::snprintf(fatalerror_at_buffer, sizeof fatalerror_at_buffer, "%s:%d", text, static_cast<int>(number));
  fatalerror(fatalerror_at_buffer);
}

namespace {
char system_error_report[report_buffer_size];
}

void windows_error__need_string(const char* title) {
  const char* text = system_error_text_hook != nullptr ? system_error_text_hook() : nullptr;
  if (text == nullptr) {
    message_box_hook("Warning", "windows_error__need_string: FormatMessage failed", 0x10030);
    text = "FormatMessage has failed";
  }
  // A copy: the clean-up's own failing calls overwrite the last error.
  std::snprintf(system_error_report, sizeof system_error_report, "%s", text);
  fatalerror_with_title(title, system_error_report);
}

void error_box(const char* title, const char* text) { message_box_hook(title, text, 0x10010); }

void warning(const char* text) { message_box_hook("Warning", text, 0x10030); }

void* structure_alloc(std::uint32_t size, const char* /*class_name*/) { return std::malloc(size); }

int structure_free(void* address) {
  std::free(address);
  return 1;
}

void library_warning_box(const char* title, const char* text) { message_box_hook(title, text, 0x10030); }

void library_report(const char* /*function_name*/, const char* /*text*/) {}

int string_copy(char* destination, const char* source, std::int32_t size, const char* caller) {
  if (caller == nullptr) {
    library_report(caller, "parent_function_name paraméter null");
    return 0;
  }
  if (destination == nullptr) {
    library_report(caller, "destination paraméter null");
    return 0;
  }
  if (source == nullptr) {
    library_report(caller, "source paraméter null");
    return 0;
  }
  if (size < 1) return 0;
  std::size_t n = strnlen(source, static_cast<std::size_t>(size));
  if (n >= static_cast<std::size_t>(size)) return 0;
  std::memcpy(destination, source, n);
  std::memset(destination + n, 0, static_cast<std::size_t>(size) - n);
  return 1;
}

int string_append(char* destination, std::int32_t size, const char* first, const char* second, const char* caller) {
  if (destination == nullptr) {
    library_report(caller, "destination paraméter null");
    return 0;
  }
  if (first == nullptr) {
    library_report(caller, "source1 paraméter null");
    return 0;
  }
  if (second == nullptr) {
    library_report(caller, "source2 paraméter null");
    return 0;
  }
  if (caller == nullptr) {
    library_report(caller, "parent_function_name paraméter null");
    return 0;
  }
  std::int32_t at = 0;
  for (const char* s = first; *s != '\0'; ++s) {
    if (at >= size) return 0;
    destination[at++] = *s;
  }
  for (const char* s = second;; ++s) {
    if (at >= size) return 0;
    destination[at++] = *s;
    if (*s == '\0') return 1;
  }
}
