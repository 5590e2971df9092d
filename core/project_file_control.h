// The one registry of open project files: owns them and their chunk blocks,
// resolves full chunk names, keeps the current project file, the search
// paths and the project file of element type descriptions.
#pragma once

#include <cstdint>

#include "core/chunk.h"
#include "core/connect.h"
#include "core/memory.h"
#include "core/memory_fix.h"
#include "core/memory_simple.h"

struct project_file;

struct project_file_control_class {
  memory_fix project_file_pool;  // one project_file per piece
  connect_point point;           // linked both ways with every project file
  project_file* current;         // the project file of the current-file operations
  const char* const* search_paths;  // null-ended list, or null
  project_file* describe_file;      // element type descriptions; set once
  memory_simple block_memory;       // the chunk blocks of all project files
  std::uint32_t log_skipped_objects;

  void init();
  void destroy();
  void set_search_paths(const char* const* paths) { search_paths = paths; }

  void remove_project_file(project_file* file);
  project_file* find_project_file(const char* name);
  project_file* add_project_file();
  project_file* get_project_file(const char* name);
  int get_project_file_of_chunk_name(project_file** file_out, const char** chunk_part, const char* full_name);
  int check_project_file(const char* name);
  // `project_file_control::load_chunk(id)`: from the current project file.
  int load_chunk(const char* chunk_name, connect_point* point);
  int load_chunk_by_full_name(const char* name, connect_point* point);
  void set_new_project_file(const char* name, const char* write_path);
  void set_save_project_file_with_new_name(const char* old_name, const char* new_name, const char* write_path);
  void save_project_file(std::uint32_t form);
  void set_active_describe(const char* name);

  static void set_file_name_from_full(char* destination, const char* text) {
    ::set_file_name_from_full(destination, text);
  }
};

extern project_file_control_class project_file_control;

// The folders that the game searches for project files, in order.
extern const char* const game_search_paths[];
