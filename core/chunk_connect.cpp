// Chunk connections.
#include "core/chunk_connect.h"

#include <cstdio>

#include "core/chunk.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/report.h"


namespace {

// Does not return, so callers go on without a check of their own. The name is cut at 32
// characters, which with "(file: " and ")" stays well inside the 64 bytes of the piece.
[[noreturn]] void report_connect_error(chunk_connect* connection, const char* code, const char* message) {
  char piece[64];
  std::snprintf(piece, sizeof piece, "(file: %.32s)", connection->file ? connection->file->name : "not defined");
  report_begin("project file", "chunk connect", code);
  report_message(message);
  report_name_piece(piece);
  report_trail(&connection->point);
  report_end();
}

bool is_separator(char c) { return c == ' ' || c == '\n' || c == '\t'; }

}  // namespace

void chunk_connect::init() {
  // The current project file is read once, here; a later change of the current one does not reach
  // this connection.
  point.init(&empty_connect_handler);
  file = project_file_control.current;
}

int chunk_connect::is_linked() const { return point.is_connected(); }

namespace {
// Sends {msg_chunk_unlink, point} to every linked chunk; each record removes
// the point and itself from each other; the peer list, left empty, goes back
// to the chain pool.
void unlink_all(connect_point* point) {
  if (point->is_connected()) {
    command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(point)};
    point->send(cmd);
  }
  point->disconnect_all();
}
}  // namespace

// The file member is kept, so the connection can be loaded again and bare names still resolve in
// the same project file.
void chunk_connect::unload() { unlink_all(&point); }

void chunk_connect::destroy() { unlink_all(&point); }

// The names are linked one at a time and a failure undoes nothing: with "a b" and b not found, the
// result is 0 but a stays linked. A further load is then fatal until unload has run.
int chunk_connect::load(char* names) {
  if (is_linked()) report_connect_error(this, "E4367", "load: Mar van betoltve es kapcsolva ide egy chunk !");
  int result = 0;
  char* p = names;
  for (;;) {
    while (is_separator(*p)) ++p;
    if (*p == 0) return result;
    char* name = p;
    while (*p && !is_separator(*p)) ++p;
    // Steps over the separator only if there was one; at the end of the list p stays on the
    // terminator, which ends the next round.
    if (*p) *p++ = 0;
    const char* chunk_part = name;
    // The call gets the address of the file member, so a file it stores there also serves the
    // names that follow.
    project_file_control.get_project_file_of_chunk_name(&file, &chunk_part, name);
    if (file == nullptr) report_connect_error(this, "E4368", "load: Nincs a project file megadva !");
    std::int32_t index = 0;
    if (!file->find_chunk(&index, chunk_part)) return 0;
    file->connect_chunk(index, &point);
    result = 1;
  }
}

// With several chunks linked, all of them get the same command, so the last one to write word 1
// decides the result; null when none writes it.
void* chunk_connect::get_object() {
  if (!is_linked()) return nullptr;
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_object)), 0};
  point.send(cmd);
  return command_ptr<void>(cmd, 1);
}

// Only state 2 counts: a chunk in chunk_state_loaded (3) gives 0, as does a query that nobody
// answers, since word 1 starts at 0.
int chunk_connect::is_built() {
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_state)), 0};
  point.send(cmd);
  return command_int(cmd, 1) == chunk_state_built ? 1 : 0;
}

namespace {
std::int32_t chunk_type_of(chunk_connect* connection) {
  if (!connection->is_linked()) return -1;
  // Word 1 starts at -1, the type of an empty chunk, so an unanswered query matches none of the
  // type tests below.
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_type)), command_word(-1)};
  connection->point.send(cmd);
  return command_int(cmd, 1);
}
}  // namespace

int chunk_connect::is_light2() { return chunk_type_of(this) == 18 ? 1 : 0; }
int chunk_connect::is_object2() { return chunk_type_of(this) == 17 ? 1 : 0; }
int chunk_connect::is_room_window() { return chunk_type_of(this) == 4 ? 1 : 0; }

void chunk_connect::connect_unit(connect_point* unit_point) {
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_link)), command_word(unit_point)};
  point.send(cmd);
}

// The inner command travels by address, so answers that receivers write into it are there for the
// caller afterwards.
void chunk_connect::send_command(command* inner) {
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_deliver)), command_word(inner)};
  point.send(cmd);
}

// Word i + 1 of the answer goes to out[i], so the room lands in out[3]; words left unanswered come
// out as 0.
void chunk_connect::get_position(command out[4]) {
  command cmd[5] = {command_word(static_cast<std::int32_t>(msg_chunk_position)), 0, 0, 0, 0};
  point.send(cmd);
  for (int i = 0; i < 4; ++i) out[i] = cmd[i + 1];
}

// The question goes out through the unit's point, which must already be linked to its chunk;
// without an answer the file becomes null.
void chunk_connect::request_project_file(connect_point* unit_point) {
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_project_file)), 0};
  unit_point->send(cmd);
  file = command_ptr<project_file>(cmd, 1);
}

void chunk_connect::set_project_file_by_name(const char* name) {
  file = project_file_control.get_project_file(name);
}
