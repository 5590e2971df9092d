// The global manager of file buffers and the registry of all files: every
// file is linked with it from file::init to file::destroy, and at shutdown it
// closes every file that is still linked and takes its buffer back.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/memory_free.h"

struct file;

struct file_memory {
  connect_point point;  // empty_connect_handler; linked both ways with every live file
  memory_free memory;   // a child of the global memory

  // Builds the manager: one block of 100000 bytes first, then blocks of
  // 100000 bytes, pieces rounded to 4 bytes.
  void create();
  void add_file(file* f);
  void* alloc(std::int32_t size);
  void free(void* buffer);
  // Sends msg_file_close to every linked file.
  void close_all();
  // Closes every linked file (flushing what a file open for writing holds),
  // makes each forget its name and buffer, gives the blocks back and unlinks.
  void destroy();
};

constexpr std::int32_t file_memory_first_allocation = 100000;
constexpr std::int32_t file_memory_second_allocation = 100000;

extern file_memory global_file_memory;
