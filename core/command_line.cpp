/*
 * Keeps a line of text in a fixed buffer, builds it by appending words and numbers, and reads it
 * back word by word. Reading moves a read position forward and cuts words out in place, so the
 * returned pointers lead into the line itself and last only until it is changed. The number
 * readers and the table lookup all take their words from next_word. Since a cut counts as a
 * separator, a line can be read again once the read position is set back. An append that finds no
 * room ends in a fatal report.
 */
#include "core/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/report.h"

namespace {

bool is_separator(char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == ','; }

// The report of a refused item: the line from its read position is the name piece.
[[noreturn]] void refuse(const command_line* line, const char* code, const char* message) {
  char piece[command_line::text_size + 16];
  report_begin("game system", "command line (inline)", code);
  // The text goes through "%s" because it can contain a caller's word, whose percent signs must
  // not act as a format.
  report_message_format("%s", message);
  std::snprintf(piece, sizeof piece, "(command:%s)", line->text + line->read_position);
  report_name_piece(piece);
  report_end();
}

}  // namespace

void command_line::clear() {
  text[0] = '\0';
  read_position = 0;
  length = 0;
}

// For "go,5" the first call returns "go", turns the comma into a NUL and leaves the read position
// at 3; the second returns "5" and leaves it at 4, the length.
char* command_line::next_word() {
  std::uint32_t at = read_position;
  if (at >= length) return nullptr;
  while (at < length && is_separator(text[at])) ++at;
  if (at >= length) {
    read_position = length;
    return nullptr;
  }
  char* word = text + at;
  while (at < length && !is_separator(text[at])) ++at;
  if (at < length && text[at] != '\0') {
    text[at] = '\0';
    ++at;
  }
  read_position = at;
  return word;
}

int command_line::next_float(float_type* value) {
  char* word = next_word();
  if (word == nullptr) return 0;
  char* end;
  // Characters after a leading number are ignored: "12abc" gives 12.
  float v = std::strtof(word, &end);
  *value = end == word ? 0.0f : v;
  return 1;
}

void command_line::next_long(std::int32_t* value) {
  char* word = next_word();
  if (word == nullptr) {
    *value = 0;
    return;
  }
  char* end;
  errno = 0;
  long long v = std::strtoll(word, &end, 10);
  // The value is parsed wider than 32 bits so that the range can be tested before narrowing:
  // "3000000000" gives 0, not a wrapped number.
  if (end == word || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) v = 0;
  *value = static_cast<std::int32_t>(v);
}

// Leading separators are skipped, and only cuts from there on become blanks again, so words read
// earlier stay terminated. At the end of the line the caller's pointer is left as it was.
int command_line::get_rest(char** rest) {
  std::uint32_t at = read_position;
  if (at >= length) return 0;
  while (at < length && is_separator(text[at])) ++at;
  if (at >= length) {
    read_position = length;
    return 0;
  }
  *rest = text + at;
  for (std::uint32_t i = at; i < length; ++i)
    if (text[i] == '\0') text[i] = ' ';
  read_position = length;
  return 1;
}

// The loop stops before the length, so the final terminator survives.
char* command_line::get_text() {
  read_position = 0;
  for (std::uint32_t i = 0; i < length; ++i)
    if (text[i] == '\0') text[i] = ' ';
  read_position = length;
  return text;
}

void command_line::add(const char* word) {
  std::size_t n = std::strlen(word);
  // The 1 stands for the joining blank and is counted on an empty line too: a length of 100 takes
  // a word of 158 characters (259 in all), an empty line at most 258.
  if (length + n + 1 >= limit) {
    char message[report_buffer_size];
    std::snprintf(message, sizeof message, "add(char *): Nem fer be az adat (%s) a parancssorba !", word);
    refuse(this, "E1051", message);
  }
  if (length != 0) text[length++] = ' ';
  // The word may lie in this line itself (its terminator then was the NUL
  // that the blank replaced): copy the characters, then end the line.
  std::memmove(text + length, word, n);
  length += static_cast<std::uint32_t>(n);
  text[length] = '\0';
}

void command_line::add(std::int32_t value) {
  // 12 is the longest text possible here: the blank and the 11 characters of -2147483648.
  if (length + 12 >= limit) {
    char message[128];
    std::snprintf(message, sizeof message, "add(long): Nem fer be az adat (%d) a parancssorba !", static_cast<int>(value));
    refuse(this, "E1052", message);
  }
  // The blank is written even on an empty line; reading skips it.
  int n = std::snprintf(text + length, text_size - length, " %d", static_cast<int>(value));
  length += static_cast<std::uint32_t>(n);
}

void command_line::add(float_type value) {
  // 21 characters are reserved for " %1.10f"; a value whose text is longer
  // (a magnitude of 1e9 or more) is refused like one that finds no room.
  constexpr std::uint32_t reserve = 21;
  bool fits = length + reserve < limit;
  if (fits) {
    int n = std::snprintf(text + length, limit - length, " %1.10f", static_cast<double>(value));
    // snprintf returns the full length even when it had to cut the text, so an overlong value
    // shows here: 12.5 takes 14 characters, 1e9 takes 22 and fails.
    if (n > 0 && static_cast<std::uint32_t>(n) <= reserve) {
      length += static_cast<std::uint32_t>(n);
      return;
    }
    // Takes the partial number off again, so the report shows the line as it was.
    text[length] = '\0';
  }
  char message[report_buffer_size];
  std::snprintf(message, sizeof message, "add(float_type): Nem fer be az adat (%f) a parancssorba !", static_cast<double>(value));
  refuse(this, "E1053", message);
}

// The handler starts with the read position just after its word, and its return value is dropped.
// Words must match exactly, and the first matching row wins.
int command_line::dispatch(void* owner, const command_entry* table) {
  std::uint32_t start = read_position;
  char* word = next_word();
  if (word == nullptr) {
    read_position = start;
    return 1;
  }
  const command_entry* entry = table;
  while (entry->word != nullptr && std::strcmp(entry->word, word) != 0) ++entry;
  if (entry->word == nullptr) {
    read_position = start;
    return 0;
  }
  entry->handler(owner, this);
  // Whatever the handler consumed, the line goes back to where it started, so it can be run
  // through another table.
  read_position = start;
  return 1;
}
