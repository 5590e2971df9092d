// Checks shared by the scene chunk loaders: a chunk id from the data names a
// chunk of the expected type (and, where an object is taken, a built one),
// and a count from the data fits what the file can hold.
#pragma once

#include <cstdint>

#include "core/chunk.h"
#include "core/command.h"

struct project_file;

// The record of the id; E4379 outside the directory, E3040 (naming the chunk
// and the key) when its type is not `type`.
chunk* checked_chunk(project_file* file, std::int32_t id, std::int32_t type, const char* key);
// The object of a checked chunk that is built; E3042 when it has none.
void* checked_object(project_file* file, std::int32_t id, std::int32_t type, const char* key);
// The same, but null when the chunk is not built (an object loaded outside a
// scene, such as a glyph of a font, has no room).
void* checked_object_or_null(project_file* file, std::int32_t id, std::int32_t type, const char* key);
// E3042 naming the record and the key.
[[noreturn]] void unbuilt_chunk_fatal(const chunk* record, const char* key);
// E3041 (naming the chunk) unless the record is still unbound and unbuilt.
void check_unused(chunk* record, const char* key);
// A count: 0 to `maximum`, and no more items than the rest of the file
// could hold (at least four bytes each); else the damaged-file report.
std::uint32_t read_count(project_file* file, const char* key, std::int64_t maximum);
// A bool in either form: "true" in the text form, a non-zero word in the binary.
std::int32_t read_flag(project_file* file, const char* key);
// The object word kept in the loader point.
inline void* loader_object_of(const chunk* record) { return reinterpret_cast<void*>(record->loader_point.link); }
inline void set_loader_object(chunk* record, const void* object) {
  record->loader_point.link = reinterpret_cast<std::uintptr_t>(object);
}
// Both points of the record disconnected, no object, state 0.
void forget_object(chunk* record);
// Sends {msg, word} to the chunk's loader.
std::int32_t send_to_loader(chunk* record, std::int32_t message, void* word);
// Sends msg_chunk_unlink with the record's child point through that point.
void unlink_children(chunk* record);
// msg_chunk_bind: an unbound record keeps the object its parent gives (word
// 1) and is bound; that object is returned for the loader to set up. A record
// already bound or built stays as it is (null).
void* bind_loader_object(chunk* record, command* cmd);
// msg_chunk_build of a loader that reads its object: not yet read (unbound, or
// bound by a parent).
inline bool awaits_load(const chunk* record) {
  return record->state == chunk_state_none || record->state == chunk_state_bound;
}
// msg_chunk_teardown of an object or window loader: a built or loaded object
// has its children unlinked and `free_parts` run on it, and is released to
// the scene pool when the loader allocated it (loaded); the record then forgets it.
void tear_down_loaded_object(chunk* record, void (*free_parts)(void* object));
// The messages a record passes to its loader that the loader answers itself
// (position, link, 1536, deliver: 0, never handed back); the rest go to
// chunk::handle.
std::int32_t answer_in_loader(chunk* record, command* cmd);
// The largest number of faces, vertices and groups of one object.
constexpr std::int64_t object_item_maximum = 1 << 20;
