/*
 * Guards the scene loaders against bad chunk references and counts, and carries out the shared
 * changes of a chunk's state. A lookup checks the type first, then whether an object exists, and
 * ends in a fatal report naming the chunk and key. The object's address sits in the loader point's
 * link, while the state tells who owns it: bound and built objects belong to a parent, loaded ones
 * to the scene pool. Teardown depends on that difference.
 */
#include "render/scene/load/chunk_checks.h"

#include <cstdio>

#include "core/messages.h"
#include "core/project_file.h"
#include "core/report.h"
#include "render/scene/scene_frame.h"

namespace {
[[noreturn]] void chunk_fatal(const chunk* record, const char* code, const char* message, const char* key) {
  char piece[120];
  // Each name is cut to 32 characters, and snprintf bounds the whole piece; a record without a
  // file prints an empty file name.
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

void* checked_object_or_null(project_file* file, std::int32_t id, std::int32_t type, const char* key) {
  chunk* record = checked_chunk(file, id, type, key);
  // A bound record passes this test, so its object can be returned before its contents are read.
  return record->state == chunk_state_none || record->state == chunk_state_skipped ? nullptr
                                                                                   : loader_object_of(record);
}

void* checked_object(project_file* file, std::int32_t id, std::int32_t type, const char* key) {
  void* object = checked_object_or_null(file, id, type, key);
  if (!object) unbuilt_chunk_fatal(get_chunk(file, id), key);
  return object;
}

void unbuilt_chunk_fatal(const chunk* record, const char* key) {
  chunk_fatal(record, "E3042", "scene_chunk: A chunk nincs felepitve !", key);
}

void check_unused(chunk* record, const char* key) {
  if (record->state != chunk_state_none)
    chunk_fatal(record, "E3041", "scene_chunk: A chunk mar hasznalatban van !", key);
}

std::uint32_t read_count(project_file* file, const char* key, std::int64_t maximum) {
  std::int32_t value = 0;
  file->read_long(key, &value);
  // Taken after the count is read, so only the bytes behind it are measured. With 400 bytes left,
  // 100 items pass and 101 do not. The product is formed in 64 bits because a large count times
  // four would overflow 32.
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
  // Any non-zero word becomes 1, so callers can compare or store the flag directly.
  return value != 0 ? 1 : 0;
}

// Frees nothing: the link is cleared here, so an object owned by the pool must be released
// beforehand.
void forget_object(chunk* record) {
  record->parent_point.disconnect_all();
  record->child_point.disconnect_all();
  record->loader_point.link = 0;
  record->state = chunk_state_none;
}

void* bind_loader_object(chunk* record, command* cmd) {
  // The null return tells the loader to skip its set-up, which would otherwise wipe an object
  // already in use.
  if (record->state != chunk_state_none) return nullptr;
  void* object = command_ptr<void>(cmd, 1);
  set_loader_object(record, object);
  record->state = chunk_state_bound;
  return object;
}

void tear_down_loaded_object(chunk* record, void (*free_parts)(void* object)) {
  const std::uint32_t state = record->state;
  if (state == chunk_state_built || state == chunk_state_loaded) {
    // Children are unlinked while the object and its parts still exist; the parts go next, and the
    // object's own memory last.
    unlink_children(record);
    void* object = loader_object_of(record);
    free_parts(object);
    if (state == chunk_state_loaded) scene_pool_release(object);
  }
  // A bound record comes straight here: its object was never read, so there are no parts to free.
  if (state != chunk_state_none) forget_object(record);
}

std::int32_t answer_in_loader(chunk* record, command* cmd) {
  switch (command_int(cmd, 0)) {
    // The record passes these to the loader: answered here, never handed back.
    case msg_chunk_position:
    case msg_chunk_link:
    case msg_chunk_1536:
    case msg_chunk_deliver:
      return 0;
    default:
      return chunk::handle(record, cmd);
  }
}

std::int32_t send_to_loader(chunk* record, std::int32_t message, void* word) {
  command cmd[2] = {command_word(message), command_word(word)};
  return record->loader_point.call(cmd);
}

void unlink_children(chunk* record) {
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&record->child_point)};
  record->child_point.send(cmd);
}
