// The field readers and writers that chunk loaders call at a project file's
// current position: key=value lines in the text form, bare values in the
// binary form.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/project_file.h"
#include "core/report.h"

namespace {

// Moves field values between memory and a project file at its current position. In the text form a
// reader calls search_identify_ascii to stand on the value and parses a bounded copy of what
// follows; in the binary form the bytes are taken as they lie and the key serves only for reports.
// The search runs forward, so text keys must be read in the order in which they stand in the file.
// Writers append pieces through a write window or straight to the file. Bad input ends in a report
// that does not return, which is why the readers give no result.
[[noreturn]] void system_fatal(const char* code, const char* message) {
  report_begin("system", "connect", code);
  report_message(message);
  report_name_piece("");
  report_end();
}

[[noreturn]] void damaged_key(const project_file* self, const char* key) {
  char detail[report_buffer_size];
  std::snprintf(detail, sizeof detail, "key: %s", key ? key : "");
  project_file_damaged(self, detail);
}

// A terminated copy of the read window at the position, so that a scan
// never runs into bytes that the buffer holds from an earlier fill.
struct value_window {
  // The extra byte holds the terminator when the window is full.
  char text[project_file_text_window + 1];
  std::int32_t count;

  // Taking the window does not move the file position; a caller that reads on must seek by itself.
  // At the end of the file count is 0 and the text is empty, which the scans refuse.
  explicit value_window(::file& f) {
    char* window = nullptr;
    count = 0;
    f.get_read_window(&window, &count, project_file_text_window);
    if (count > 0) std::memcpy(text, window, static_cast<std::size_t>(count));
    text[count] = '\0';
  }
};

// "%ld" over a terminated text, range-checked to 32 bits.
int scan_long(const char* text, std::int32_t* value) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  // Where long has 64 bits, 3000000000 raises no ERANGE, so the explicit limits are needed as
  // well. Text behind the digits is ignored: "12;" gives 12.
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
  *value = static_cast<std::int32_t>(v);
  return 1;
}

// "%f" over a terminated text; *end is set behind the number.
int scan_float(const char* text, float* value, const char** end) {
  char* stop = nullptr;
  float v = std::strtof(text, &stop);
  if (stop == text) return 0;
  *value = v;
  *end = stop;
  return 1;
}

// "%f,%f,%f"
int scan_vector(const char* text, float* values) {
  // The numbers are gathered here first, so the caller's values stay unchanged unless all three
  // parse.
  float v[3];
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      // The comma must follow the number directly, but blanks after it are skipped by strtof: "1,
      // 2,3" passes and "1 ,2,3" does not.
      if (*p != ',') return 0;
      ++p;
    }
    if (!scan_float(p, &v[i], &p)) return 0;
  }
  values[0] = v[0];
  values[1] = v[1];
  values[2] = v[2];
  return 1;
}

void text_long(project_file* self, const char* key, std::int32_t* value) {
  self->search_identify_ascii(key);
  value_window window(self->file);
  if (!scan_long(window.text, value)) damaged_key(self, key);
}

void text_vector(project_file* self, const char* key, float* values) {
  self->search_identify_ascii(key);
  value_window window(self->file);
  if (!scan_vector(window.text, values)) damaged_key(self, key);
}

// count is in bytes: 4 for a long or a float, 12 for a vector.
void binary_read(project_file* self, const char* key, void* value, std::int32_t count) {
  if (!self->file.read(value, count)) damaged_key(self, key);
}

// Formats one piece of a line into the write window and commits it. A piece
// that does not fit the window is never written past it.
void put(project_file* self, const char* format, ...) __attribute__((format(printf, 2, 3)));
void put(project_file* self, const char* format, ...) {
  char* window = nullptr;
  std::int32_t room = 0;
  self->file.get_write_window(&window, &room, project_file_text_window);
  // A failed flush leaves no room; the file keeps the error for the save.
  if (room <= 0) return;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(window, static_cast<std::size_t>(room), format, args);
  va_end(args);
  // vsnprintf returns the full length without the terminator, so n equal to room is already a cut
  // line: a room of 10 takes at most 9 characters. The report does not return, and nothing of the
  // piece is committed.
  if (n < 0 || n >= room) {
    char piece[report_buffer_size];
    std::snprintf(piece, sizeof piece, "(file: %s)", self->name);
    report_begin("project file", nullptr, "*");
    report_message("write: A kiirando sor nem fer a kiiro ablakba !");
    report_name_piece(piece);
    report_end();
  }
  self->file.write_from_buffer(window);
}

}  // namespace

// ---- finding a key ---------------------------------------------------------------

void project_file::search_identify_ascii(const char* key) {
  // With a null key the value is taken right where the file stands.
  if (!key) return;
  // A hit counts only if "=" follows, with or without space between. For the key "name", a hit in
  // "name list" reads "l" and the search goes on.
  for (;;) {
    if (!file.search(key)) {
      // The search fails both on a file error and when the key is simply absent; last_error tells
      // the two apart.
      if (file.last_error != file_error_none)
        system_fatal("E3047",
                     "project_file::search_identify_ascii: A kovetkezo azonosito keresesenel file kezelesi hiba "
                     "tortent !");
      system_fatal("E0023",
                   "project_file::search_identify_ascii: Nem talaltuk az kovetkezo azonositot, rosz a project file !");
    }
    std::int32_t behind_key = file.position;
    file.go_no_space();
    char c = 0;
    if (file.read(&c) && c == '=') {
      std::int32_t behind_equals = file.position;
      file.go_no_space_in_line();
      // When the file ends on the "=" or in blanks, the skip steps back onto
      // its last byte; the value is then empty and stands at the end.
      std::int32_t at = file.position;
      // In a file of 10 bytes that ends in "=", behind_equals is 10 and the skip lands on 9, so
      // the position is set to 10. The read here moves one byte on, which the seek to at takes
      // back.
      if (at < behind_equals || (file.read(&c) && (c == ' ' || c == '\t')))
        file.seek(file.length);
      else
        file.seek(at);
      return;
    }
    // The characters read while looking for "=" are searched again, as the next hit may begin
    // among them.
    file.seek(behind_key);
  }
}

// ---- readers for both forms ----------------------------------------------------------

void project_file::read_long(const char* key, std::int32_t* value) {
  if (form == project_file_text)
    text_long(this, key, value);
  else
    binary_read(this, key, value, 4);
}

void project_file::read_float(const char* key, float* value) {
  if (form == project_file_text) {
    search_identify_ascii(key);
    value_window window(file);
    const char* end = nullptr;
    if (!scan_float(window.text, value, &end)) damaged_key(this, key);
  } else {
    binary_read(this, key, value, 4);
  }
}

void project_file::read_vector(const char* key, float* values) {
  if (form == project_file_text)
    text_vector(this, key, values);
  else
    binary_read(this, key, values, 12);
}

void project_file::read_float_list(const char* key, float* values, std::int32_t count) {
  // An empty list does not even look for its key, so the position stays.
  if (count <= 0) return;
  if (form != project_file_text) {
    binary_read(this, key, values, count * 4);
    return;
  }
  search_identify_ascii(key);
  const char* end = nullptr;
  {
    value_window window(file);
    if (!scan_float(window.text, &values[0], &end)) damaged_key(this, key);
  }
  // at is the file offset of the value or piece being looked at. It is kept by hand because the
  // windows do not move the position, and at the end the file stands on the last value, not behind
  // it.
  std::int32_t at = file.position;
  for (std::int32_t i = 1; i < count; ++i) {
    // Pass the characters up to the next ",", which must come before the
    // line ends.
    for (;;) {
      // A fresh window for each step lets the list be longer than one window.
      value_window window(file);
      if (window.count <= 0)
        system_fatal("E3048", "project_file::read_ascii(3): Vege a sornak, de meg van beolvasni valo adat !");
      // With at on the "1" of "1.5,2.25" at offset 100, j is 3 and at becomes 104, the "2".
      std::size_t j = std::strcspn(window.text, ",\r\n");
      if (j < static_cast<std::size_t>(window.count) && window.text[j] == ',') {
        at += static_cast<std::int32_t>(j) + 1;
        file.seek(at);
        break;
      }
      if (j < static_cast<std::size_t>(window.count) && window.text[j] != '\0')
        system_fatal("E3048", "project_file::read_ascii(3): Vege a sornak, de meg van beolvasni valo adat !");
      // A zero byte in the data is passed like any other character.
      std::int32_t passed = j < static_cast<std::size_t>(window.count) ? static_cast<std::int32_t>(j) + 1 : window.count;
      // When the window holds no stop character it is passed whole, and the search for the comma
      // goes on in the next one.
      at += passed;
      file.seek(at);
    }
    value_window window(file);
    if (!scan_float(window.text, &values[i], &end)) damaged_key(this, key);
  }
}

// ---- readers for one form ----------------------------------------------------------------

void project_file_read_text(project_file* self, const char* key, char* text, std::int32_t maximum, int system_code) {
  // The value ends at ";", a line end or the end of the file. maximum does not count the
  // terminator, so text must have room for maximum + 1 bytes.
  self->search_identify_ascii(key);
  ::file& f = self->file;
  std::int32_t length = 0;
  for (;;) {
    char* window = nullptr;
    std::int32_t got = 0;
    // One byte more than still fits is asked for, so that a value that is too long shows itself.
    // With maximum 5, "false;" stops at j = 5 and passes, while "falsey" gives j = 6 and is
    // reported. As length never exceeds maximum, at least one byte is wanted.
    std::int32_t wanted = maximum + 1 - length;
    if (wanted > project_file_text_window) wanted = project_file_text_window;
    f.get_read_window(&window, &got, wanted);
    if (got <= 0) break;
    std::int32_t j = 0;
    while (j < got && window[j] != ';' && window[j] != '\r' && window[j] != '\n') ++j;
    if (length + j > maximum) {
      if (system_code)
        system_fatal("E0024", "project_file::read_ascii(3): A szoveges adat hossza nagyobb mint a megengedett !");
      report_begin("project file", nullptr, "E0008");
      report_message("project_file::read_ascii(3): A szoveges adat hossza nagyobb mint a megengedett !");
      report_name_piece("");
      report_end();
    }
    std::memcpy(text + length, window, static_cast<std::size_t>(j));
    length += j;
    // Only the value's own characters are passed, which leaves the position on its end mark.
    f.set_position(f.position + j);
    if (j < got) break;
  }
  text[length] = '\0';
}

void project_file::read_ascii(const char* key, char* text, std::int32_t maximum) {
  project_file_read_text(this, key, text, maximum, 0);
}

// Only the exact word "true" gives 1; other words of up to five characters give 0, and a longer
// one is fatal.
void project_file::read_bool(const char* key, std::int32_t* value) {
  char word[6];
  project_file_read_text(this, key, word, 5, 1);
  *value = std::strcmp(word, "true") == 0 ? 1 : 0;
}

// This and read_long_ascii parse text whatever form says.
void project_file::read_vector_ascii(const char* key, float* values) { text_vector(this, key, values); }

void project_file::read_long_ascii(const char* key, std::int32_t* value) { text_long(this, key, value); }

void project_file::read_string_binary(char* text, std::int32_t maximum) {
  std::int32_t stored = 0;
  if (!file.read(&stored)) damaged_key(this, "string");
  // As an unsigned number a negative length becomes huge, -1 for instance 4294967295, and fails
  // the same test as one that is too long.
  std::uint32_t length = static_cast<std::uint32_t>(stored);
  if (maximum < 1 || length >= static_cast<std::uint32_t>(maximum)) {
    // This part only prepares the report. The zero fill keeps the text terminated even if the read
    // falls short.
    std::int32_t cut = maximum > 0 ? maximum - 1 : 0;
    if (maximum > 0) {
      std::memset(text, 0, static_cast<std::size_t>(maximum));
      file.read(text, cut);
    }
    char piece[report_buffer_size];
    std::snprintf(piece, sizeof piece, "(file: %s)", name);
    report_begin("project file", nullptr, "E4381");
    report_message_format("read_string_binary: Hosszabb a string, mint a megadott lehetséges: %s",
                          maximum > 0 ? text : "");
    report_name_piece(piece);
    report_end();
  }
  if (!file.read(text, static_cast<std::int32_t>(length))) damaged_key(this, "string");
  // The terminator is set here because a stored string that was cut to its limit has none of its
  // own.
  text[length] = '\0';
}

namespace {
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void project_file::read_hex_ascii(const char* key, void* buffer, std::int32_t count, std::int32_t item_size) {
  if (count <= 0 || item_size <= 0) return;
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (form != project_file_text) {
    // The product is formed in 64 bits because 65536 items of 65536 bytes would wrap to 0 in 32.
    const std::int64_t bytes = std::int64_t(count) * item_size;
    if (bytes > INT32_MAX) damaged_key(this, key);
    binary_read(this, key, out, static_cast<std::int32_t>(bytes));
    return;
  }
  search_identify_ascii(key);
  const std::int32_t start = file.position;
  // Unlike read_float_list, this parses the whole list from one window, so the text of all items
  // must fit project_file_text_window.
  value_window window(file);
  const char* p = window.text;
  const char* end = window.text + window.count;
  for (std::int32_t i = 0; i < count; ++i) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p == end || *p == '\r' || *p == '\n')
      system_fatal("E3051", "project_file::read_hex_ascii: Vege a sornak, de meg van beolvasni valo adat !");
    // "%x": hexadecimal digits, the value kept to 32 bits.
    std::uint64_t value = 0;
    const char* digits = p;
    for (int d; p < end && (d = hex_digit(*p)) >= 0; ++p) {
      value = (value << 4) | static_cast<std::uint64_t>(d);
      // Testing after each digit keeps value far from the 64-bit limit; "100000000" is refused at
      // its ninth digit.
      if (value > 0xFFFFFFFFu) damaged_key(this, key);
    }
    if (p == digits) damaged_key(this, key);
    // The highest byte comes first, whatever the machine's byte order: with item_size 2, "1A2B" is
    // stored as 1A, 2B. With item_size 1 only the low byte 2B is kept, and items of more than 4
    // bytes get leading zeros.
    for (std::int32_t j = 0; j < item_size; ++j) {
      const std::int32_t shift = 8 * (item_size - 1 - j);
      out[std::int64_t(i) * item_size + j] = shift < 32 ? static_cast<std::uint8_t>(value >> shift) : 0;
    }
    // The last item needs no comma, and p stays right behind its digits.
    if (i == count - 1) break;
    while (p < end && *p != ',' && *p != '\r' && *p != '\n') ++p;
    if (p == end || *p != ',')
      system_fatal("E3051", "project_file::read_hex_ascii: Vege a sornak, de meg van beolvasni valo adat !");
    ++p;
  }
  // The position ends behind the last item: two items in "1A,2B" at offset 100 leave it at 105.
  file.seek(start + static_cast<std::int32_t>(p - window.text));
}

void project_file::read_vector_binary(float* values) { binary_read(this, "vector", values, 12); }

// ---- writers --------------------------------------------------------------------------------

void project_file::write_long(const char* key, std::int32_t value) { put(this, "%s=%d\r\n", key, value); }

// "%f" writes six decimals, so 0.1234567 goes out as 0.123457.
void project_file::write_float(const char* key, float value) {
  put(this, "%s=%f\r\n", key, static_cast<double>(value));
}

void project_file::write_vector(const char* key, const float* values) {
  put(this, "%s=%f,%f,%f\r\n", key, static_cast<double>(values[0]), static_cast<double>(values[1]),
      static_cast<double>(values[2]));
}

void project_file::write_float_list(const char* key, const float* values, std::int32_t count) {
  // One window per value: a long list is never cut by the window's size.
  put(this, "%s=", key);
  // The comma leads every value but the first, giving "1.000000,2.000000", the form that
  // read_float_list steps through.
  for (std::int32_t i = 0; i < count; ++i) put(this, i == 0 ? "%f" : ",%f", static_cast<double>(values[i]));
  write_text("\r\n");
}

void project_file::write_ascii_string(const char* key, const char* text, std::int32_t maximum) {
  // text may fill its field without a terminator, so the count stops at maximum; a maximum of 0 or
  // less gives an empty value.
  std::int32_t count = static_cast<std::int32_t>(strnlen(text, maximum > 0 ? static_cast<std::size_t>(maximum) : 0));
  if (!project_file_text_value_fits(text, count)) {
    char detail[report_buffer_size];
    // saving is set while write_directory writes a record, so the report can then name the chunk
    // as well.
    if (saving)
      std::snprintf(detail, sizeof detail, "key: %s, chunk: %.32s id: %u", key ? key : "", saving->name,
                    static_cast<unsigned>(saving->id));
    else
      std::snprintf(detail, sizeof detail, "key: %s", key ? key : "");
    project_file_save_failed(this, detail);
  }
  put(this, "%s=", key);
  // The text bypasses put, so its length is not bound by the write window.
  file.write(text, count);
  write_text("\r\n");
}

void project_file::write_text(const char* text) { file.write(text, static_cast<std::int32_t>(std::strlen(text))); }

void project_file::write_string_binary(const char* text, std::int32_t maximum) {
  // read_string_binary refuses a stored length of its maximum or more.
  std::int32_t limit = maximum > 1 ? maximum - 1 : 0;
  // The stored length includes the terminator if there is room. With maximum 32, "abc" gives 4,
  // while a text of 40 characters gives 32, cut to 31, and goes out without one. A maximum of 1 or
  // less stores only a length of 0.
  std::int32_t length = static_cast<std::int32_t>(strnlen(text, static_cast<std::size_t>(limit))) + 1;
  if (length > limit) length = limit;
  // The string takes 4 + length bytes, 8 for "abc", and a binary chunk's announced size has to
  // include them.
  file.write(length);
  // The terminator goes with the text when it fits; never read past it.
  std::int32_t from_text = static_cast<std::int32_t>(strnlen(text, static_cast<std::size_t>(length)));
  file.write(text, from_text);
  if (from_text < length) file.write('\0');
}
