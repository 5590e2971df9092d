// One open project file: its file, its name, the folders in which it is
// sought and written, its form (text or binary) and its chunk directory; the
// directory reader and writer of both forms and the field readers and writers
// that chunk loaders call at the file's current position.
#pragma once

#include <cstdint>

#include "core/chunk.h"
#include "core/command.h"
#include "core/connect.h"
#include "core/core_hooks.h"  // chunk_type_set_loader
#include "core/file.h"

// The form flag.
enum project_file_form : std::uint32_t {
  project_file_binary = 0,
  project_file_text = 1,
};

// A project file's name is at most 32 characters (the part before "/" in
// chunk names); in memory it is kept terminated.
constexpr int project_file_name_size = 32;
// Text values are read from, and lines written into, windows of this size.
constexpr std::int32_t project_file_text_window = 500;

struct project_file {
  connect_point point;               // project_file::control; linked with the registry
  ::file file;                       // its name is the project file's name; its path is set per attempt
  const char* write_path;            // folder (ending in "/") used when written, or null
  const char* const* search_paths;   // null-ended list of folders tried when read, or null
  char name[project_file_name_size + 1];  // zero-filled behind the name
  std::uint32_t form;                // project_file_form
  chunk_block* chunk_blocks;         // the chunk directory, null when it has no records
  chunk* saving;                     // the record whose data write_directory is writing, or null

  void init();
  // Tears down every chunk whose state is not 0, destroys the file and
  // unlinks the point.
  void destroy();
  static std::int32_t control(connect_point* point, command* cmd);

  // Names the project file for reading. A name of more than 32 characters is
  // refused with a report. A name that is not a valid file part (empty, "."
  // or "..", or holding "\", ":" or a control character) is kept in the name
  // field but never opened.
  void set_name(const char* new_name, const char* const* paths);
  void set_name_for_write(const char* new_name, const char* path);
  // 1 when the file is (or could be) opened for reading: first without a path,
  // then with each folder of the search paths. Reports nothing.
  int open_for_read();
  // Opens the file for writing in the write path (E1065 when that fails). The
  // bytes go to a temporary file that replaces the old one when it is closed.
  void open_file_for_write();
  void save(std::uint32_t new_form);
  void read_directory();
  // Writes every typed chunk to the write path; the old file is replaced
  // only when the whole new one was written. Afterwards the file just
  // written is open for reading (not one found through the search paths).
  // A failure is reported after the old file has been left as it was.
  void write_directory();

  // Operations on the chunks (core/chunk.cpp).
  int find_chunk(std::int32_t* index, const char* chunk_name);
  int find_chunk_by_loader(std::int32_t* index, connect_handler handler);
  void build_chunk(std::int32_t chunk_id);
  void connect_chunk(std::int32_t chunk_id, connect_point* holder);
  std::int32_t send_to_chunk_id(std::int32_t chunk_id, command* cmd);
  void* get_chunk_object(std::int32_t chunk_id);

  // ---- field readers -------------------------------------------------------
  // Text form: finds "key", optional blanks, tabs, CR, LF, "=", and leaves the
  // position at the value behind the blanks and tabs. A null key finds
  // nothing. Not found: E0023 (E3047 after a file error).
  void search_identify_ascii(const char* key);
  // Both forms (the form flag decides). In the text form the value is scanned
  // from a bounded, terminated copy of the window at the value, and the
  // position stays at the value's start. A value that does not scan as a
  // number is reported as damage, naming the key.
  void read_long(const char* key, std::int32_t* value);
  void read_float(const char* key, float* value);
  void read_vector(const char* key, float* values);
  void read_float_list(const char* key, float* values, std::int32_t count);
  // Text form. The value runs to the next ";", CR or LF or to the end of the
  // file; over `maximum` characters is fatal (E0008). The destination holds
  // maximum + 1 bytes: the value is always terminated in memory. The
  // position goes behind the value.
  void read_ascii(const char* key, char* text, std::int32_t maximum);
  // Text form: 1 when the value is exactly "true", else 0; over 5 characters
  // is fatal (E0024).
  void read_bool(const char* key, std::int32_t* value);
  void read_vector_ascii(const char* key, float* values);
  void read_long_ascii(const char* key, std::int32_t* value);
  // Binary form: a u32 length (with the terminator) and that many bytes into
  // a destination of `maximum` bytes; a length of maximum or more is fatal
  // (E4381).
  void read_string_binary(char* text, std::int32_t maximum);
  // Both forms: `count` items of `item_size` bytes into the buffer. Binary:
  // the bytes as they stand. Text: comma-separated hexadecimal numbers on
  // the key's line, each stored with its lowest item_size bytes, most
  // significant first. A line that ends before the last item is fatal
  // (E3051); a number that does not scan or exceeds 32 bits, and a binary
  // block cut by the end of the file, are reported as damage.
  void read_hex_ascii(const char* key, void* buffer, std::int32_t count, std::int32_t item_size);
  void read_vector_binary(float* values);

  // ---- field writers (each for one form) -------------------------------------
  void write_long(const char* key, std::int32_t value);
  void write_float(const char* key, float value);
  void write_vector(const char* key, const float* values);
  void write_float_list(const char* key, const float* values, std::int32_t count);
  // The text form cannot hold a value with ";", CR or LF, or one that
  // begins with a blank or a tab (the reader would end or strip it there):
  // such a value is refused with a report that names the key and the chunk
  // being saved, and the save keeps the old file.
  void write_ascii_string(const char* key, const char* text, std::int32_t maximum);
  void write_text(const char* text);
  // Stores at most maximum - 1 bytes, so that read_string_binary with the
  // same maximum always reads it back (a text cut there loses its stored
  // terminator; the reader adds one).
  void write_string_binary(const char* text, std::int32_t maximum);
};

// The loader of such a row until its library sets it.
std::int32_t unlinked_chunk_loader(connect_point* point, command* cmd);

// The text value reader behind read_ascii: the value over `maximum`
// characters is fatal with E0008 (group "project file") or, when
// `system_code` is set, with E0024 (group "system"), as the directory reader
// and read_bool report it.
void project_file_read_text(project_file* file, const char* key, char* text, std::int32_t maximum, int system_code);

// 1 when the first `count` characters of a text can stand as a value of the
// text form: no ";", CR or LF, and no blank or tab in front.
int project_file_text_value_fits(const char* text, std::int32_t count);
// The report of a save that cannot go on: the file being written is
// discarded (the old one stays), then the report, group "project file",
// "write_directory: A project file-t nem tudtuk kiirni ! ", `detail` in
// brackets when given, and "(file: %s)".
[[noreturn]] void project_file_save_failed(project_file* file, const char* detail);

// The texts of a project file that cannot be opened or read differ between
// the programs: Hungarian in vesk, English in vesk_release (all with "(file:
// %s)"). The text of a file that cannot be opened:
const char* project_file_open_failed_text();
// A file whose magic is neither "text" nor "bin ": as project_file_damaged
// without detail, or "*" "This VESK file is corrupted ! " in vesk_release.
[[noreturn]] void project_file_bad_magic(const project_file* file);
// A chunk id outside the directory: E4379 "get_chunk: Nincs ilyen id-ju chunk
// a project file-ban !", or "*" "Error in this VESK file ! " in vesk_release.
[[noreturn]] void project_file_no_such_chunk(const project_file* file);

// The report of a damaged project file: group "project file", "A file
// megsérült ! ", then "(file: %s)"; `detail` (or null) names the key.
[[noreturn]] void project_file_damaged(const project_file* file, const char* detail);
