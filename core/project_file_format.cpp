// The two forms of project files: the chunk-type table, and the reader and
// writer of the chunk directory.
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/active_chunk.h"
#include "core/active_type.h"
#include "core/console.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/report.h"

namespace {

constexpr const char* group_project_file = "project file";
// Bytes of a binary record's header: length, id, type id, 32 name bytes.
constexpr std::int32_t binary_header_size = 44;

[[noreturn]] void report_with_file(const char* code, const char* message, const project_file* file) {
  char piece[report_buffer_size];
  std::snprintf(piece, sizeof piece, "(file: %s)", file->name);
  report_begin(group_project_file, nullptr, code);
  report_message(message);
  report_name_piece(piece);
  report_end();
}

}  // namespace

chunk_type_row chunk_type_table[] = {
#define X(name, id, loader) {id, #name, loader},
#include "core/chunk_types.def"
#undef X
    {-1, "", empty_chunk},
};

const chunk_type_row* chunk_type_by_id(std::int32_t type_id) {
  const chunk_type_row* row = chunk_type_table;
  while (row->id != -1 && row->id != type_id) ++row;
  return row;
}

const chunk_type_row* chunk_type_by_name(const char* type_name) {
  const chunk_type_row* row = chunk_type_table;
  if (!type_name) type_name = "";
  while (row->id != -1 && std::strcmp(row->name, type_name) != 0) ++row;
  return row;
}

void chunk_type_set_loader(std::int32_t type_id, connect_handler loader) {
  for (chunk_type_row* row = chunk_type_table; row->id != -1; ++row) {
    if (row->id == type_id) {
      row->loader = loader;
      return;
    }
  }
}

std::int32_t unlinked_chunk_loader(connect_point*, command*) {
  fatal_report(group_project_file, nullptr, "E0007", "empty_chunk: Ennek a chunk tipusnak nincs kezelo fuggvenye !");
}

namespace {

// The record of an id of the directory being read: records are appended up
// to the id; the one just appended is the usual answer.
struct directory_reader {
  project_file* file;
  std::int32_t count = 0;
  chunk* last = nullptr;

  chunk* record(std::int32_t id) {
    if (id < 0) project_file_no_such_chunk(file);
    if (id > chunk_id_max) {
      char detail[64];
      std::snprintf(detail, sizeof detail, "id: %d", id);
      project_file_damaged(file, detail);
    }
    while (count <= id) {
      last = chunk_directory_append(file);
      ++count;
    }
    return id == count - 1 ? last : get_chunk(file, id);
  }
};

void finish_record(chunk* record, std::int32_t data_position) {
  if (record->type == -1) record->set_name(" ");
  record->data_position = static_cast<std::uint32_t>(data_position);
}

void read_binary_directory(project_file* self, directory_reader& reader) {
  ::file& f = self->file;
  std::int64_t next = 4;
  while (next < f.length) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "record at: %lld", static_cast<long long>(next));
    f.seek(static_cast<std::int32_t>(next));
    std::int32_t length = 0;
    if (!f.read(&length)) project_file_damaged(self, detail);
    std::uint32_t record_length = static_cast<std::uint32_t>(length);
    // A record must hold its header and end inside the file; a length of 0
    // would never move on.
    if (record_length < static_cast<std::uint32_t>(binary_header_size) || next + record_length > f.length)
      project_file_damaged(self, detail);
    next += record_length;
    std::int32_t id = 0;
    if (!f.read(&id)) project_file_damaged(self, detail);
    chunk* record = reader.record(id);
    if (record->type != -1) continue;
    std::int32_t type_id = 0;
    char raw[chunk_name_size + 1] = {};
    if (!f.read(&type_id) || !f.read(raw, chunk_name_size)) project_file_damaged(self, detail);
    record->set_type_by_id(type_id);
    record->set_name(raw);
    finish_record(record, f.tell());
  }
}

void read_text_directory(project_file* self, directory_reader& reader) {
  ::file& f = self->file;
  while (f.search("[chunk]")) {
    std::int32_t id = 0;
    self->read_long_ascii("id", &id);
    chunk* record = reader.record(id);
    if (record->type != -1) continue;
    char type_name[chunk_name_size + 1];
    project_file_read_text(self, "type", type_name, chunk_name_size, 1);
    if (std::strcmp(type_name, "active") == 0) std::strcpy(type_name, "active2");
    record->set_type_by_id(chunk_type_by_name(type_name)->id);
    char chunk_name[chunk_name_size + 1];
    project_file_read_text(self, "name", chunk_name, chunk_name_size, 1);
    record->set_name(chunk_name);
    finish_record(record, f.tell());
  }
}

}  // namespace

void project_file::read_directory() {
  console_write_line(" - open a project file: ");
  console_write(name);
  if (!open_for_read()) report_with_file("*", project_file_open_failed_text(), this);
  file.seek_start();
  char magic[4];
  if (!file.read(magic, 4)) project_file_bad_magic(this);
  if (std::memcmp(magic, "text", 4) == 0)
    form = project_file_text;
  else if (std::memcmp(magic, "bin ", 4) == 0)
    form = project_file_binary;
  else
    project_file_bad_magic(this);
  directory_reader reader{this};
  if (form == project_file_text)
    read_text_directory(this, reader);
  else
    read_binary_directory(this, reader);
  chunk_directory_close(this);
}

namespace {

// The detail of a save report that names a chunk: "key: %s, chunk: %s id: %u"
// or, without a key, the chunk and what went wrong.
void chunk_detail(char* out, std::size_t size, const chunk& record, const char* what) {
  std::snprintf(out, size, "%s, chunk: %.32s id: %u", what, record.name, static_cast<unsigned>(record.id));
}

}  // namespace

void project_file::write_directory() {
  open_file_for_write();
  if (form == project_file_binary)
    file.write("bin ", 4);
  else
    write_text("text\r\n");
  for (chunk_block* block = chunk_blocks; block; block = block->next) {
    chunk* records = block->records();
    for (std::uintptr_t i = 0; i < block->count; ++i) {
      chunk& record = records[i];
      if (record.type == -1) continue;
      saving = &record;
      std::int32_t announced = 0;
      if (form == project_file_binary) {
        command size_cmd[2] = {command_word(msg_chunk_size), command_word(0)};
        record.loader_point.call(size_cmd);
        announced = command_int(size_cmd, 1);
        if (announced < 0 || announced > INT32_MAX - binary_header_size) {
          char detail[report_buffer_size];
          chunk_detail(detail, sizeof detail, record, "size");
          project_file_save_failed(this, detail);
        }
        file.write(announced + binary_header_size);
        file.write(static_cast<std::int32_t>(record.id));
        file.write(record.type);
        file.write(record.name, chunk_name_size);
        // The records now describe the written file, whose loaders may read
        // it once it is open again.
        record.data_position = static_cast<std::uint32_t>(file.position);
      } else {
        const char* type_name = chunk_type_by_id(record.type)->name;
        // "active" is the name in which active2 chunks are authored.
        if (std::strcmp(type_name, "active2") == 0) type_name = "active";
        write_text("\r\n[chunk]\r\n");
        write_long("id", static_cast<std::int32_t>(record.id));
        write_ascii_string("type", type_name, chunk_name_size);
        write_text("name=");
        std::int32_t name_length = bounded_strlen(record.name, chunk_name_size);
        if (!project_file_text_value_fits(record.name, name_length)) {
          char detail[report_buffer_size];
          chunk_detail(detail, sizeof detail, record, "key: name");
          project_file_save_failed(this, detail);
        }
        file.write(record.name, name_length);
        record.data_position = static_cast<std::uint32_t>(file.position);
        write_text("\r\n");
      }
      std::int32_t data_start = file.position;
      call_point_handler(&record.loader_point, msg_chunk_save);
      // A binary record's length was written from the announced size: data
      // of any other size would leave the following records unreadable.
      if (form == project_file_binary && file.position - data_start != announced && !file.write_failed) {
        char what[64];
        std::snprintf(what, sizeof what, "size: %d, written: %d", static_cast<int>(announced),
                      static_cast<int>(file.position - data_start));
        char detail[report_buffer_size];
        chunk_detail(detail, sizeof detail, record, what);
        project_file_save_failed(this, detail);
      }
    }
  }
  saving = nullptr;
  file.close();
  if (file.last_error != file_error_none)
    report_with_file("*", "write_directory: A project file-t nem tudtuk kiirni !", this);
  // The file just written, in the write path: a file of the same name found
  // earlier on the search paths must not stand in for it.
  file.open_read();
}
