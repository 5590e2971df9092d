// Active chunks: the chunks of type active2 from which game elements are
// made. Their loader reads the fields common to all elements, has the
// element type create its unit, links with it, and lets the unit read its
// own parameter lines; it also saves the element and tears it down.
#pragma once

#include <cstdint>

#include "core/connect.h"

struct chunk;

// Given to the element with msg_chunk_load and the save messages.
struct active_chunk_context {
  const char* name;       // the active chunk's name field
  float position[3];
  void* room;             // the object of the "roomchunkid" chunk, or null
  float boundary[6];      // minimum x, y, z, maximum x, y, z
  std::uint32_t radius_given;  // 1 when the radius is 0 or more
  float radius;
  std::uint32_t type_flag;      // 1 when the "type" field is not 0
  std::uint32_t parameter_lines;
};

// The size in bytes of the common fields in the binary form.
constexpr std::int32_t active_chunk_binary_size = 56;

struct active_chunk {
  // The loader of type active2.
  static std::int32_t build_at(connect_point* point, command* cmd);
  // The binary data size of a loaded active chunk (msg_chunk_size).
  static std::int32_t get_save_data(chunk* record);
};

void save_active_chunk(chunk* record);
