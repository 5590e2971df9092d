#include "render/scene/load/chunk_checks.h"

#include <cstdio>

#include "core/messages.h"
#include "core/project_file.h"
#include "core/report.h"

namespace {
[[noreturn]] void chunk_fatal(const chunk* record, const char* code, const char* message, const char* key) {
  char piece[120];
  std::snprintf(piece, sizeof piece, "(name: %.32s/%.32s id: %ld key: %s)",
                record->owning_file ? record->owning_file->name : "", record->name, static_cast<long>(record->id), key);
  report_begin("system", "connect", code);
  report_message(message);
  report_name_piece(piece);
  report_end();
}
}  // namespace

chunk* checked_chunk(project_file* file, std::int32_t id, std::int32_t type, const char* key) {
  chunk* record = get_chunk(file, id);
  if (record->type != type) chunk_fatal(record, "E3040", "scene_chunk: A chunk tipusa nem megfelelo !", key);
  return record;
}

void* checked_object(project_file* file, std::int32_t id, std::int32_t type, const char* key) {
  chunk* record = checked_chunk(file, id, type, key);
  void* object = record->state == chunk_state_none || record->state == chunk_state_skipped ? nullptr
                                                                                           : loader_object_of(record);
  if (!object) chunk_fatal(record, "E3042", "scene_chunk: A chunk nincs felepitve !", key);
  return object;
}

void check_unused(chunk* record, const char* key) {
  if (record->state != chunk_state_none)
    chunk_fatal(record, "E3041", "scene_chunk: A chunk mar hasznalatban van !", key);
}

std::uint32_t read_count(project_file* file, const char* key, std::int64_t maximum) {
  std::int32_t value = 0;
  file->read_long(key, &value);
  const std::int64_t rest = std::int64_t(file->file.length) - file->file.position;
  if (value < 0 || value > maximum || std::int64_t(value) * 4 > rest) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "key: %s", key);
    project_file_damaged(file, detail);
  }
  return static_cast<std::uint32_t>(value);
}

std::int32_t read_flag(project_file* file, const char* key) {
  std::int32_t value = 0;
  if (file->form == project_file_text)
    file->read_bool(key, &value);
  else
    file->read_long(key, &value);
  return value != 0 ? 1 : 0;
}

void forget_object(chunk* record) {
  record->parent_point.disconnect_all();
  record->child_point.disconnect_all();
  record->loader_point.link = 0;
  record->state = chunk_state_none;
}

std::int32_t send_to_loader(chunk* record, std::int32_t message, void* word) {
  command cmd[2] = {command_word(message), command_word(word)};
  return record->loader_point.call(cmd);
}

void unlink_children(chunk* record) {
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&record->child_point)};
  record->child_point.send(cmd);
}
