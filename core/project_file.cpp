/*
 * Keeps the state of one project file and decides which file on disk stands behind it. After init,
 * a name is stored together with either the search folders or the write folder, and the open
 * functions combine the two. The control handler answers commands arriving at the file's connect
 * point, and destroy sends teardown messages to chunks before letting go of the file. The
 * remaining functions word the reports, some of them by the kind of build, and do not return to
 * their caller.
 */
#include "core/project_file.h"

#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "core/memory_fix.h"
#include "core/memory_simple.h"
#include "core/project_file_control.h"
#include "core/release_switch.h"
#include "core/report.h"

namespace {

constexpr const char* group_project_file = "project file";

void format_file_piece(char* out, std::size_t size, const char* name) {
  std::snprintf(out, size, "(file: %s)", name);
}

[[noreturn]] void report_with_file(const char* code, const char* message, const char* name) {
  char piece[report_buffer_size];
  format_file_piece(piece, sizeof piece, name);
  report_begin(group_project_file, nullptr, code);
  report_message(message);
  report_name_piece(piece);
  report_end();
}

}  // namespace

void project_file::init() {
  point.init(&project_file::control);
  file.init();
  write_path = nullptr;
  search_paths = nullptr;
  std::memset(name, 0, sizeof name);
  form = project_file_binary;
  chunk_blocks = nullptr;
  saving = nullptr;
}

void project_file::destroy() {
  // The chunks are told first, while the file and the point are still in place.
  for (chunk_block* block = chunk_blocks; block; block = block->next) {
    chunk* records = block->records();
    for (std::uintptr_t i = 0; i < block->count; ++i) {
      if (records[i].state != chunk_state_none) call_point_handler(&records[i].loader_point, msg_chunk_teardown);
    }
  }
  file.destroy();
  point.disconnect_all();
}

std::int32_t project_file::control(connect_point* point, command* cmd) {
  // The handler receives only the point, so the record is found from the point's offset within it.
  project_file* self = unit_of<project_file>(point, offsetof(project_file, point));
  switch (command_int(cmd, 0)) {
    case msg_identify: {
      char* text = command_ptr<char>(cmd, 1);
      char piece[report_buffer_size];
      std::snprintf(piece, sizeof piece, "(file: %s) ", self->name);
      report_append(text, group_project_file);
      report_append(text, piece);
      return 0;
    }
    case msg_remove:
      project_file_control.remove_project_file(self);
      return 0;
    case msg_file_reset:
      self->file.reset();
      return 0;
    case msg_project_file_query: {
      const char* query = command_ptr<const char>(cmd, 1);
      // Slot 2 is written only on a match. A sender can recognise a miss only if it set that slot
      // itself beforehand.
      if (query && std::strcmp(query, self->name) == 0) command_set_ptr(cmd, 2, self);
      return 0;
    }
    default:
      // An unknown command is fatal, which is why no return follows.
      report_with_file("E5202", "control: Nem kiertekelheto command !", self->name);
  }
}

namespace {

// Copies a project file name into the name field; more than 32 characters
// would be stored cut and never found again, so it is refused.
void store_name(project_file* self, const char* new_name) {
  // The name may be the file's own (a save under the name it has): copied
  // before the field is cleared.
  char given[project_file_name_size + 2] = {};
  // Takes up to 33 characters, one more than allowed, so that a name of 40 shows up as n = 33 and
  // is refused. The zero-filled buffer keeps a terminator behind them, and a null name becomes an
  // empty one.
  if (new_name != nullptr) std::memcpy(given, new_name, strnlen(new_name, project_file_name_size + 1));
  std::size_t n = std::strlen(given);
  if (n > static_cast<std::size_t>(project_file_name_size))
    report_with_file("*", project_file_open_failed_text(), given);
  std::memset(self->name, 0, sizeof self->name);
  std::memcpy(self->name, given, n);
  self->file.reset();
  // A name that is no valid file part stays in the name field only: the
  // file has no name, so every opening fails and its caller reports it.
  if (chunk_file_part_valid(given)) self->file.set_name(given);
}

}  // namespace

void project_file::set_name(const char* new_name, const char* const* paths) {
  store_name(this, new_name);
  // Only the pointer is kept, so the list must stay alive as long as the file may be opened for
  // reading.
  search_paths = paths;
}

void project_file::set_name_for_write(const char* new_name, const char* path) {
  store_name(this, new_name);
  write_path = path;
}

int project_file::open_for_read() {
  // A file already open for reading is left untouched, including its position.
  if (file.state == file_state_reading) return 1;
  file.close();
  // A null list fails even before the attempt without a path, while a list holding only its end
  // mark still allows that attempt.
  if (file.state == file_state_no_name || !search_paths) return 0;
  file.set_path(nullptr);
  if (file.open_read()) return 1;
  for (const char* const* path = search_paths; *path; ++path) {
    // With folders "a/" and "b/" the order is the bare name, a/, b/. The first that opens wins,
    // and its path stays set.
    file.set_path(*path);
    if (file.open_read()) return 1;
  }
  return 0;
}

void project_file::open_file_for_write() {
  file.close();
  // Without a name no path is set, and the opening below fails and is reported. A normal return
  // therefore means the file is open for writing.
  if (file.state != file_state_no_name) file.set_path(write_path);
  if (!file.open_write_replacing())
    report_with_file("E1065", "open_file_for_write: A project file-t nem tudtuk megnyitni !", name);
}

void project_file::save(std::uint32_t new_form) {
  // The form stays changed after the save, so later field reads follow the form just written.
  form = new_form;
  write_directory();
}

int project_file_text_value_fits(const char* text, std::int32_t count) {
  // An empty value fits, and returning here also keeps text[0] from being read when there are no
  // characters.
  if (count <= 0) return 1;
  // Blanks matter only in front, where the reader skips them: "a b" fits but " a" does not.
  if (text[0] == ' ' || text[0] == '\t') return 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (text[i] == ';' || text[i] == '\r' || text[i] == '\n') return 0;
  }
  return 1;
}

void project_file_save_failed(project_file* file, const char* detail) {
  // Discarding and clearing must come before the report, because control does not come back from
  // it.
  file->file.discard();
  file->saving = nullptr;
  char piece[report_buffer_size];
  format_file_piece(piece, sizeof piece, file->name);
  report_begin(group_project_file, nullptr, "*");
  if (detail)
    report_message_format("write_directory: A project file-t nem tudtuk kiirni ! (%s) ", detail);
  else
    report_message("write_directory: A project file-t nem tudtuk kiirni !");
  report_name_piece(piece);
  report_end();
}

const char* project_file_open_failed_text() {
  return release_build() ? "Can't open this VESK file !" : "Nem tudta megnyitni ezt a file-t !";
}

void project_file_bad_magic(const project_file* file) {
  // This call does not return, so the line below is reached only in a release build.
  if (!release_build()) project_file_damaged(file, nullptr);
  report_with_file("*", "This VESK file is corrupted !", file ? file->name : "not defined");
}

void project_file_no_such_chunk(const project_file* file) {
  const char* name = file ? file->name : "not defined";
  // The release report ends the call here, leaving the detailed text to other builds.
  if (release_build()) report_with_file("*", "Error in this VESK file !", name);
  report_with_file("E4379", "get_chunk: Nincs ilyen id-ju chunk a project file-ban !", name);
}

void project_file_damaged(const project_file* file, const char* detail) {
  char piece[report_buffer_size];
  // A null file is allowed and is reported as "not defined".
  format_file_piece(piece, sizeof piece, file ? file->name : "not defined");
  report_begin(group_project_file, nullptr, "*");
  if (detail)
    report_message_format("A file megsérült ! (%s) ", detail);
  else
    report_message("A file megsérült !");
  report_name_piece(piece);
  report_end();
}
