// The project file registry.
#include "core/project_file_control.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/active_control.h"
#include "core/active_type.h"
#include "core/configuration.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/report.h"


// Keeps project files in a pool and finds them by sending a query along the one connect point that
// each of them is linked to. When a name is not found, add_project_file takes a piece from the
// pool and links it, and the caller then names it. Loading by full name swaps the current file for
// the length of the load, while the save calls act on whichever file is current. init must come
// before all other calls and clears search_paths, so the paths are set after it.
project_file_control_class project_file_control;

// The closing nullptr is the end mark, as no count is kept; a new folder goes before it.
const char* const game_search_paths[] = {"", "game/", "game/safety/", "run/", "ini/", nullptr};

// The project file figures in the configuration are counts, so they are multiplied by the size of
// one file; the chunk block figures go in unscaled.
void project_file_control_class::init() {
  std::int32_t size = static_cast<std::int32_t>(sizeof(project_file));
  memory_spec pool_spec = {&global_active_control.general_memory.child_point,
                           configuration.project_file_first_count() * size,
                           configuration.project_file_more_count() * size, size, 4};
  project_file_pool.build(&pool_spec);
  memory_spec block_spec = {&global_memory.child_point, configuration.chunk_block_memory_first(),
                            configuration.chunk_block_memory_more(), 32, 4};
  block_memory.build(&block_spec);
  point.init(&empty_connect_handler);
  current = nullptr;
  search_paths = nullptr;
  describe_file = nullptr;
  log_skipped_objects = 1;
}

void project_file_control_class::destroy() {
  current = nullptr;
  search_paths = nullptr;
  describe_file = nullptr;
  // The remove message must go out while both memories still stand, because the linked files and
  // their chunk blocks live in them.
  command cmd[1] = {command_word(static_cast<std::int32_t>(msg_remove))};
  point.send(cmd);
  block_memory.destroy();
  project_file_pool.destroy();
  point.disconnect_all();
}

void project_file_control_class::remove_project_file(project_file* file) {
  // Both pointers are dropped before the piece goes back to the pool, so neither is left on a
  // released file.
  if (current == file) current = nullptr;
  if (describe_file == file) describe_file = nullptr;
  file->destroy();
  project_file_pool.release(file);
}

project_file* project_file_control_class::find_project_file(const char* name) {
  // Slot 2 starts as 0 and carries the answer, so a name that no linked file claims comes back as
  // null.
  command cmd[3] = {command_word(static_cast<std::int32_t>(msg_project_file_query)), command_word(name), 0};
  point.send(cmd);
  return command_ptr<project_file>(cmd, 2);
}

project_file* project_file_control_class::add_project_file() {
  project_file* file = static_cast<project_file*>(project_file_pool.create());
  file->init();
  file->point.connect(&point);
  return file;
}

project_file* project_file_control_class::get_project_file(const char* name) {
  // The directory is read only on a miss. A file that cannot be opened ends in read_directory's
  // fatal report, so callers get no null; check_project_file is the way to ask first.
  project_file* file = find_project_file(name);
  if (file) return file;
  file = add_project_file();
  file->set_name(name, search_paths);
  file->read_directory();
  return file;
}

int project_file_control_class::get_project_file_of_chunk_name(project_file** file_out, const char** chunk_part,
                                                               const char* full_name) {
  const char* rest = skip_file_part(full_name);
  *chunk_part = rest;
  // Without a file part the result is 0 and *file_out stays untouched, but *chunk_part is set in
  // both cases.
  if (rest == full_name) return 0;
  char file_name[chunk_name_size + 1];
  set_file_name_from_full(file_name, full_name);
  *file_out = get_project_file(file_name);
  return 1;
}

int project_file_control_class::check_project_file(const char* name) {
  // A registered file counts as present without being opened. Otherwise a temporary entry tries
  // the search paths and is removed again, whatever the outcome.
  if (find_project_file(name)) return 1;
  project_file* file = add_project_file();
  file->set_name(name, search_paths);
  int opened = file->open_for_read();
  remove_project_file(file);
  return opened;
}

int project_file_control_class::load_chunk(const char* chunk_name, connect_point* holder) {
  if (current == nullptr)
    fatal_report("system", "connect", "E3019",
                 "project_file_control::load_chunk(id): Nincs aktualis project file definialva !");
  std::int32_t index = 0;
  if (!current->find_chunk(&index, chunk_name)) return 0;
  current->connect_chunk(index, holder);
  return 1;
}

int project_file_control_class::load_chunk_by_full_name(const char* name, connect_point* holder) {
  project_file* previous = current;
  const char* chunk_part = name;
  project_file* file = nullptr;
  // A name without a file part is looked up in the file that was already current.
  if (get_project_file_of_chunk_name(&file, &chunk_part, name)) current = file;
  int result = load_chunk(chunk_part, holder);
  // Putting back the pointer found on entry lets such loads nest.
  current = previous;
  return result;
}

void project_file_control_class::set_new_project_file(const char* name, const char* write_path) {
  project_file* file = find_project_file(name);
  if (file == nullptr) file = add_project_file();
  current = file;
  file->set_name_for_write(name, write_path);
}

void project_file_control_class::set_save_project_file_with_new_name(const char* old_name, const char* new_name,
                                                                     const char* write_path) {
  project_file* file = find_project_file(old_name);
  // report_end does not return, so file is not null below.
  if (file == nullptr) {
    report_begin("system", "connect", "E3433");
    report_message_format(
        "project_file_control::set_save_project_file_with_new_name: Nincs az eredeti név szerinti project file: %s !",
        old_name);
    report_end();
  }
  current = file;
  file->set_name_for_write(new_name, write_path);
}

void project_file_control_class::save_project_file(std::uint32_t form) {
  if (current == nullptr)
    fatal_report("system", "connect", "E3021",
                 "project_file_control::save_project_file: Nincs aktualis project file definialva !");
  current->save(form);
}

void project_file_control_class::set_active_describe(const char* name) {
  // A second call is fatal until remove_project_file or destroy has cleared the pointer.
  if (describe_file != nullptr)
    fatal_report("system", "connect", "E3024", "project_file_control::set_active_describe: Mar definialtuk ezt !");
  project_file* file = add_project_file();
  describe_file = file;
  file->set_name(name, search_paths);
  // The directory must be read first, since the describe chunks are found through its records.
  file->read_directory();
  build_active_type_describe_chunks(file);
}
