// The table of game element types and the binding of the describe chunks of
// "active description.vesk" to them.
#pragma once

#include <array>
#include <cstdint>

#include "core/connect.h"
#include "core/core_hooks.h"  // active_type_count, active_type_chunk_handler

struct project_file;

// One row {type name, chunk_entry}; the table ends with a row without a name
// whose entry is null. Each row's chunk_entry forwards every message to the
// chunk handler of its element type.
struct active_type_row {
  const char* name;
  connect_handler chunk_entry;
};
extern const std::array<active_type_row, active_type_count + 1> active_type_table;

// The row index of a type name, or -1.
int active_type_find(const char* name);

// For every row, finds the describe chunk of its name (E0012 when it is
// missing) and builds it.
void build_active_type_describe_chunks(project_file* file);
// The loader of type active_describe: on msg_chunk_build it binds the
// chunk's loader point to the row's chunk_entry.
std::int32_t active_type_chunk(connect_point* point, command* cmd);
// The loader of a describe chunk whose name is not in the table.
std::int32_t undefined_active_type(connect_point* point, command* cmd);
