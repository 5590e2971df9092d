// The buffered file of the engine: typed reads and writes in the processor's
// byte order, read and write windows over its own buffer, text scanning and
// a last-error code. The buffer comes from the file memory, and the file's
// full name is stored at the end of that buffer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/command.h"
#include "core/connect.h"

// The one way the program opens a file for its data. mode is "rb" or "wb"
// ("wb" creates the file or empties it). Only a regular file is opened:
// a folder, a named pipe or a device is refused without blocking, and so is
// a symbolic link when writing. Null on failure, with errno set.
std::FILE* open_data_file(const char* name, const char* mode);

// Default number of buffer bytes that hold file data, and the smallest size.
constexpr std::int32_t file_default_data_size = 10000;
constexpr std::int32_t file_min_buffer_size = 32;

enum file_state : std::int32_t {
  file_state_no_name = 0,
  file_state_closed = 1,
  file_state_reading = 2,
  file_state_writing = 3,
};

// Last-error codes (3, 4 and 7 are not used).
enum file_error : std::int32_t {
  file_error_none = 0,
  file_error_no_name = 1,
  file_error_already_open = 2,
  file_error_open_read = 5,
  file_error_open_write = 6,
  file_error_read = 8,
  file_error_seek = 9,
  file_error_write = 10,
};

struct file {
  connect_point point;        // file::control; linked both ways with the file memory
  std::int32_t state;         // file_state
  std::FILE* stream;          // while open
  std::int32_t last_error;    // file_error
  std::int32_t position;      // current byte position, reading and writing
  std::int32_t length;        // measured when opened for reading
  char* buffer;               // from the file memory; null before first use
  std::int32_t data_size;     // buffer bytes that hold file data
  std::int32_t valid;         // reading: bytes of the file held from buffer[0] on
  std::int32_t buffer_start;  // file position of buffer[0]
  std::int32_t name_length;   // stored full name with its terminator; 0 = no name
  std::int32_t name_index;    // index in the buffer of the bare name
  // Writing through a temporary file that replaces the named one when it is
  // closed without error (open_write_replacing).
  std::int32_t replacing;
  // Writing: set by a failed flush and kept until the file is opened again,
  // so that close reports it even when a later flush went through.
  std::int32_t write_failed;

  void init();
  void set_buffer_size(std::int32_t size);
  char* get_buffer();
  void reset();
  void destroy();
  static std::int32_t control(connect_point* point, command* cmd);

  void set_full_name(const char* text);
  void set_name(const char* text);
  void set_path(const char* text);
  const char* get_full_name();
  const char* get_name();

  int open_read();
  int open_write();
  // As open_write, but the bytes go to "<full name>.tmp" in the same folder;
  // close flushes and syncs it, then renames it over the named file, so that
  // the named file is either the old one or the whole new one.
  int open_write_replacing();
  // Closes the file. Unlike a plain close it keeps the last error of a failed
  // final flush, sync or rename, so that a writer can tell a failed save.
  void close();
  // Ends a write without keeping it: the stream is closed and a replacing
  // write removes its temporary file, so the named file stays as it was. A
  // file open for reading is closed. The last error ends as 0.
  void discard();
  int flush();

  void seek(std::int32_t to);
  void seek_start();
  void seek_move(std::int32_t amount);
  std::int32_t tell();
  void set_position(std::int32_t to);

  int read(void* destination, std::int32_t count);
  int read(std::uint8_t* value);
  int read(char* value);
  int read(std::int32_t* value);
  int read(float* value);
  void get_read_window(char** window, std::int32_t* count, std::int32_t wanted);
  void fill_window(std::int32_t* index, std::int32_t* count, std::int32_t at, std::int32_t wanted);

  int write(const void* source, std::int32_t count);
  int write(std::uint8_t value);
  int write(char value);
  int write(std::int32_t value);
  int write(float value);
  void get_write_window(char** window, std::int32_t* count, std::int32_t wanted);
  int write_from_buffer(const char* text);

  int search(const void* block, std::int32_t count);
  int search(const char* text);
  void go_no_space();
  void go_no_space_in_line();
  void go_space();
  void go_line_end();

 private:
  int open_stream(const char* mode, std::int32_t failure, std::int32_t to_temp);
  int read_value(void* value, std::int32_t width, const char* state_code, const char* state_text,
                 const char* short_code, const char* short_text);
  int write_value(const void* value, std::int32_t width, const char* state_code, const char* state_text,
                  const char* room_code, const char* room_text);
  int compare_at(std::int32_t at, const char* block, std::int32_t count);
  void skip_while(int (*skip)(char), const char* code, const char* text);
};
