// Active control: the typed pool from which units made at run time are
// created and to which they return. Each block of a size class begins with a
// class point (handler: the unit type's class handler) linked both ways with
// the size class's class point; the unit follows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/connect.h"
#include "core/memory.h"
#include "core/memory_fix.h"

constexpr std::size_t active_class_point_size = sizeof(connect_point);

struct active_size_class {
  std::uint32_t piece_size;
  connect_point class_point;  // active_memory::actives
  memory_fix memory;
};

// One row of the size-class table: piece size and counts of pieces.
struct active_size_row {
  std::uint32_t piece_size;
  std::uint32_t first_count;
  std::uint32_t second_count;
};
// Ascending, ended by a row of zeros.
extern const active_size_row active_size_table[];

struct active_control {
  memory_fix general_memory;  // the parent of every size class
  std::uint32_t class_count;
  active_size_class* classes;

  void build();
  // A block of at least size + active_class_point_size bytes, its class point
  // linked with its class (handler active_memory::empty_control).
  connect_point* create(std::int32_t size);
  // A plain allocation: the memory behind the class point.
  void* allocate(std::int32_t size);
  // Makes a unit of the type whose class handler is given; returns the unit.
  void* create_element(connect_handler class_handler);
  // Destructs a unit (or a plain allocation) and returns its block.
  void destroy_element(void* unit);
  void destroy();
};

struct active_memory {
  static std::int32_t actives(connect_point* point, command* cmd);
  static std::int32_t empty_control(connect_point* point, command* cmd);
};

extern active_control global_active_control;
