// Chunk records, chunk blocks, the operations of a project file on its
// chunks, and chunk names.
#include "core/chunk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/configuration.h"
#include "core/memory_simple.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/release_switch.h"
#include "core/report.h"

namespace {

constexpr const char* group_project_file = "project file";

// "(name: %s/%s id: %ld)" of a record.
void format_record_piece(char* out, std::size_t size, const chunk* record) {
  std::snprintf(out, size, "(name: %.32s/%.32s id: %ld)",
                record->owning_file ? record->owning_file->name : "", record->name,
                static_cast<long>(record->id));
}

void format_file_piece(char* out, std::size_t size, const project_file* file) {
  std::snprintf(out, size, "(file: %.32s)", file ? file->name : "not defined");
}

[[noreturn]] void report_file_error(const char* code, const char* message, const project_file* file) {
  char piece[64];
  format_file_piece(piece, sizeof piece, file);
  report_begin(group_project_file, nullptr, code);
  report_message(message);
  report_name_piece(piece);
  report_end();
}

// The object of a loader point: 0 when it has none, the peer point when it
// is linked to one, else the word that the loader stored.
void* loader_object(const chunk* record) {
  std::uintptr_t link = record->loader_point.link;
  if (link == 0 || link == unconnected_link()) return nullptr;
  if (link & 2) return reinterpret_cast<void*>(link - 2);
  return reinterpret_cast<void*>(link);
}

// The block memory's free room in its current piece.
std::uintptr_t block_memory_room(const memory_simple& memory) {
  return memory.current->data_end > memory.position
             ? static_cast<std::uintptr_t>(memory.current->data_end - memory.position)
             : 0;
}

// Carves a new block from the registry's block memory: as many records as
// fit into the rest of the current piece, or, when that is fewer than the
// minimum, as many as fit into a new piece.
chunk_block* new_chunk_block() {
  memory_simple& memory = project_file_control.block_memory;
  const std::uintptr_t record_size = sizeof(chunk);
  const std::uintptr_t header = sizeof(chunk_block);
  // The block memory hands out address-aligned pieces, and records and the
  // block header are multiples of that alignment.
  std::uintptr_t room = block_memory_room(memory);
  std::uintptr_t minimum = static_cast<std::uintptr_t>(configuration.chunk_block_min_records());
  std::uintptr_t piece = static_cast<std::uintptr_t>(memory.second_allocation);
  std::uintptr_t capacity = room > header + 1 ? (room - header - 1) / record_size : 0;
  if (capacity < minimum && room < piece) {
    // A new piece: the request must not fit into the rest of this one.
    capacity = piece > header ? (piece - header) / record_size : 0;
  }
  // At least one record: a request that fits nowhere ends in the block
  // memory's report (E3397).
  if (capacity == 0) capacity = 1;
  std::uintptr_t size = header + capacity * record_size;
  void* place = memory.create(static_cast<std::int32_t>(size));
  chunk_block* block = static_cast<chunk_block*>(place);
  block->next = nullptr;
  block->count = 0;
  block->capacity = capacity;
  return block;
}

chunk_block* last_block(project_file* file) {
  chunk_block* block = file->chunk_blocks;
  while (block && block->next) block = block->next;
  return block;
}

}  // namespace

// ---- The record ----

void chunk::init(project_file* file, std::uint32_t chunk_id) {
  type = -1;
  std::memset(name, 0, sizeof name);
  name[0] = ' ';
  id = chunk_id;
  owning_file = file;
  parent_point.init(&chunk::parent_handler);
  child_point.init(&chunk::child_handler);
  state = chunk_state_none;
  data_position = 0;
  loader_point.init(&empty_chunk);
  loader_data = 0;
}

void chunk::set_type_by_id(std::int32_t type_id) {
  if (type_id == -1) return;
  const chunk_type_row* row = chunk_type_by_id(type_id);
  type = type_id;
  loader_point.handler = row->loader;
  loader_point.link = 0;
  if (row->loader == &no_chunk_loader || row->loader == &empty_chunk) type = -1;
}

void chunk::set_name(const char* text) {
  std::memset(name, 0, sizeof name);
  std::strncpy(name, text, chunk_name_size);
}

std::int32_t chunk::parent_handler(connect_point* point, command* cmd) {
  return handle(of_parent_point(point), cmd);
}

std::int32_t chunk::child_handler(connect_point* point, command* cmd) {
  return handle(of_child_point(point), cmd);
}

std::int32_t chunk::handle(chunk* record, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify: {
      char piece[100];
      format_record_piece(piece, sizeof piece, record);
      report_identify(command_ptr<char>(cmd, 1), group_project_file, "chunk", piece);
      return 0;
    }
    case msg_chunk_bind:
    case msg_chunk_build:
    case msg_chunk_save:
    case msg_chunk_teardown:
    case msg_chunk_position:
    case msg_chunk_link:
    case msg_chunk_1536:
    case msg_chunk_deliver:
      return record->loader_point.call(cmd);
    case msg_chunk_name:
      command_set_ptr(cmd, 1, record->name);
      return 0;
    case msg_chunk_type:
      command_set_int(cmd, 1, record->type);
      return 0;
    case msg_chunk_project_file:
      command_set_ptr(cmd, 1, record->owning_file);
      return 0;
    case msg_chunk_object:
      command_set_ptr(cmd, 1, loader_object(record));
      return 0;
    case msg_chunk_state:
      command_set_int(cmd, 1, static_cast<std::int32_t>(record->state));
      return 0;
    case msg_chunk_link_parent:
      command_ptr<connect_point>(cmd, 1)->connect(&record->parent_point);
      return 0;
    case msg_chunk_link_child:
      command_ptr<connect_point>(cmd, 1)->connect(&record->child_point);
      return 0;
    case msg_chunk_unlink: {
      connect_point* holder = command_ptr<connect_point>(cmd, 1);
      record->parent_point.remove_peer(holder);
      holder->remove_peer(&record->parent_point);
      if (!record->parent_point.is_connected()) call_point_handler(&record->loader_point, msg_chunk_teardown);
      return 0;
    }
    case msg_chunk_find_object: {
      void* object = loader_object(record);
      if (object != nullptr && object == command_ptr<void>(cmd, 2)) {
        command_set_ptr(cmd, 1, record);
        return 0;
      }
      return record->child_point.send(cmd);
    }
    case msg_chunk_path: {
      // {text, project file, capacity of the text in bytes, out flag}: the
      // name goes in whole or not at all; one that does not fit leaves the
      // text as it was and sets the flag for the gatherer to report.
      char* text = command_ptr<char>(cmd, 1);
      const project_file* other = command_ptr<project_file>(cmd, 2);
      const std::size_t capacity = static_cast<std::size_t>(cmd[3]);
      const std::size_t length = strnlen(text, capacity);
      const bool other_file = record->owning_file != other && record->owning_file;
      const std::size_t file_length =
          other_file ? static_cast<std::size_t>(bounded_strlen(record->owning_file->name, chunk_name_size)) : 0;
      const std::size_t name_length = static_cast<std::size_t>(bounded_strlen(record->name, chunk_name_size));
      const std::size_t piece = (length != 0 ? 1 : 0) + (other_file ? file_length + 1 : 0) + name_length;
      if (length >= capacity || length + piece + 1 > capacity) {
        command_set_int(cmd, 4, 1);
        return 0;
      }
      std::size_t at = length;
      if (length != 0) text[at++] = ' ';
      if (other_file) {
        std::memcpy(text + at, record->owning_file->name, file_length);
        at += file_length;
        text[at++] = '/';
      }
      std::memcpy(text + at, record->name, name_length);
      text[at + name_length] = 0;
      return 0;
    }
    default: {
      char piece[100];
      format_record_piece(piece, sizeof piece, record);
      report_begin(group_project_file, "chunk", "E5201");
      report_message("chunk::parent,child: Nem kiertelekelheto command !");
      report_name_piece(piece);
      report_end();
    }
  }
}

std::int32_t empty_chunk(connect_point*, command*) {
  fatal_report(group_project_file, nullptr, "E0007", "empty_chunk: Ennek a chunk tipusnak nincs kezelo fuggvenye !");
}

std::int32_t no_chunk_loader(connect_point*, command*) { return 0; }

// ---- The directory ----

chunk* chunk_directory_append(project_file* file) {
  std::int32_t count = chunk_directory_count(file);
  // An id past the cap would take millions of records: the file is damaged.
  if (count > chunk_id_max) project_file_damaged(file, nullptr);
  chunk_block* block = last_block(file);
  if (block == nullptr || block->count >= block->capacity) {
    chunk_block* fresh = new_chunk_block();
    if (block == nullptr)
      file->chunk_blocks = fresh;
    else
      block->next = fresh;
    block = fresh;
  }
  chunk* record = &block->records()[block->count];
  block->count++;
  record->init(file, static_cast<std::uint32_t>(count));
  return record;
}

void chunk_directory_close(project_file* file) {
  chunk_block* block = last_block(file);
  if (block == nullptr) return;
  block->capacity = block->count;
  // The block memory goes on right after the last record in use.
  project_file_control.block_memory.position = reinterpret_cast<char*>(block->records() + block->count);
}

std::int32_t chunk_directory_count(project_file* file) {
  std::uintptr_t count = 0;
  for (chunk_block* block = file->chunk_blocks; block; block = block->next) count += block->count;
  return static_cast<std::int32_t>(count);
}

chunk* get_chunk(project_file* file, std::int32_t id) {
  if (file != nullptr && id >= 0) {
    std::uintptr_t rest = static_cast<std::uintptr_t>(id);
    for (chunk_block* block = file->chunk_blocks; block; block = block->next) {
      if (rest < block->count) return &block->records()[rest];
      rest -= block->count;
    }
  }
  project_file_no_such_chunk(file);
}

void open_chunk(chunk* record) {
  project_file* file = record->owning_file;
  if (!file->open_for_read()) {
    // vesk_release names the file only, in English.
    if (release_build()) report_file_error("*", project_file_open_failed_text(), file);
    char piece[64];
    format_file_piece(piece, sizeof piece, file);
    report_begin(group_project_file, nullptr, "E4380");
    report_message_format("open_chunk: A project file-t nem lehetet megnyitni a chunk beolvasashoz: %.32s ", record->name);
    report_name_piece(piece);
    report_end();
  }
  file->file.seek(static_cast<std::int32_t>(record->data_position));
}

// ---- Operations of a project file on its chunks ----

int project_file::find_chunk(std::int32_t* index, const char* chunk_name) {
  if (chunk_name[0] == '$') {
    // "$" and a decimal id: taken as it is; get_chunk checks it.
    char* end = nullptr;
    long value = std::strtol(chunk_name + 1, &end, 10);
    if (end == chunk_name + 1 || value < 0 || value > chunk_id_max) value = -1;
    *index = static_cast<std::int32_t>(value);
    return 1;
  }
  std::int32_t id = 0;
  for (chunk_block* block = chunk_blocks; block; block = block->next) {
    for (std::uintptr_t i = 0; i < block->count; ++i, ++id) {
      if (std::strncmp(block->records()[i].name, chunk_name, chunk_name_size) == 0) {
        *index = id;
        return 1;
      }
    }
  }
  return 0;
}

int project_file::find_chunk_by_loader(std::int32_t* index, connect_handler handler) {
  std::int32_t id = 0;
  for (chunk_block* block = chunk_blocks; block; block = block->next) {
    for (std::uintptr_t i = 0; i < block->count; ++i, ++id) {
      if (block->records()[i].loader_point.handler == handler) {
        *index = id;
        return 1;
      }
    }
  }
  return 0;
}

namespace {
// Runs the build of a record with the file position kept.
void build_keeping_position(project_file* file, chunk* record) {
  int reading = file->file.state == 2;
  std::int32_t position = reading ? file->file.tell() : 0;
  call_point_handler(&record->loader_point, msg_chunk_build);
  if (reading && file->file.state == 2) file->file.seek(position);
}
}  // namespace

void project_file::build_chunk(std::int32_t chunk_id) {
  build_keeping_position(this, get_chunk(this, chunk_id));
}

void project_file::connect_chunk(std::int32_t chunk_id, connect_point* holder) {
  chunk* record = get_chunk(this, chunk_id);
  holder->connect(&record->parent_point);
  project_file* previous = project_file_control.current;
  project_file_control.current = this;
  build_keeping_position(this, record);
  project_file_control.current = previous;
}

std::int32_t project_file::send_to_chunk_id(std::int32_t chunk_id, command* cmd) {
  return get_chunk(this, chunk_id)->loader_point.call(cmd);
}

void* project_file::get_chunk_object(std::int32_t chunk_id) {
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_object)), 0};
  get_chunk(this, chunk_id)->loader_point.call(cmd);
  return command_ptr<void>(cmd, 1);
}

// ---- Chunk names ----

namespace {
// The index of the first "/" among the first 33 characters, or -1.
int file_part_end(const char* text) {
  for (int i = 0; i <= chunk_name_size && text[i]; ++i)
    if (text[i] == '/') return i;
  return -1;
}
}  // namespace

const char* skip_file_part(const char* text) {
  int slash = file_part_end(text);
  return slash < 0 ? text : text + slash + 1;
}

std::int32_t bounded_strlen(const char* text, std::int32_t maximum) {
  std::int32_t n = 0;
  while (n < maximum && text[n]) ++n;
  return n;
}

void set_file_name_from_full(char* destination, const char* text) {
  int slash = file_part_end(text);
  if (slash < 0)
    fatal_report("system", "connect", "E3025",
                 "project_file_control_class::set_file_name_from_full: Nincs megadva a project file vagy a chunk nev !");
  std::memcpy(destination, text, static_cast<std::size_t>(slash));
  destination[slash] = 0;
}

int chunk_file_part_valid(const char* file_name) {
  if (file_name[0] == 0) return 0;
  if (std::strcmp(file_name, ".") == 0 || std::strcmp(file_name, "..") == 0) return 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(file_name); *p; ++p) {
    if (*p == '\\' || *p == ':' || *p == '/' || *p < 0x20 || *p == 0x7f) return 0;
  }
  return 1;
}
