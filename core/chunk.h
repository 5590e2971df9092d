// Chunk records: the directory entries of a project file, each also a small
// unit through which the rest of the system reaches the chunk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/command.h"
#include "core/connect.h"

struct project_file;

// A chunk name is held in a field of 32 characters; in memory it is kept
// terminated (one byte more), in the files it stays 32 bytes.
constexpr int chunk_name_size = 32;
// The largest chunk id a directory accepts; a larger one is damage.
constexpr std::int32_t chunk_id_max = 65535;

// Build states shared by all loaders.
enum chunk_state : std::uint32_t {
  chunk_state_none = 0,     // nothing built or bound
  chunk_state_bound = 1,    // a parent chunk gave the loader its object
  chunk_state_built = 2,    // a bound chunk whose data have been read, or a texture
  chunk_state_loaded = 3,   // loaded on its own (active chunks: element exists)
  chunk_state_skipped = 4,  // an object chunk whose object failed to build
};

struct chunk {
  std::int32_t type;  // row id of the chunk-type table; -1 for an empty chunk
  char name[chunk_name_size + 1];  // " " for an empty chunk; always terminated
  std::uint32_t id;                // index in the owning file's directory
  project_file* owning_file;
  connect_point parent_point;  // peers: the holders of the chunk
  connect_point child_point;   // peers: chunks linked below this one
  std::uint32_t state;
  std::uint32_t data_position;  // file position of the first byte of data
  // Handler: the loader of the chunk's type; link: the object that the
  // loader built or bound (the active loader links its element here).
  connect_point loader_point;
  // A word kept by the loader (the active loader: the "roomchunkid" read).
  std::int32_t loader_data;

  // A new record: type -1, name " ", state 0, points unconnected, loader
  // empty_chunk.
  void init(project_file* file, std::uint32_t chunk_id);
  // Sets the type and the loader from the chunk-type table; a type without
  // a loader (or not in the table) becomes -1. An id of -1 leaves it empty.
  void set_type_by_id(std::int32_t type_id);
  // Stores a name of at most 32 characters, terminated.
  void set_name(const char* text);

  // The record's own handling of a command (`chunk::parent,child`). Loaders
  // pass the messages that they do not know here. msg_chunk_path is {text,
  // project file, capacity of the text in bytes, flag}: the record appends
  // a blank (unless the text is empty), its file's name and "/" (when that
  // is not the given file) and its name, all or nothing; when that does not
  // fit the capacity it sets the flag word to 1 and leaves the text.
  static std::int32_t handle(chunk* record, command* cmd);
  // Handlers of the parent and of the child point (both `chunk::parent,child`).
  static std::int32_t parent_handler(connect_point* point, command* cmd);
  static std::int32_t child_handler(connect_point* point, command* cmd);

  static chunk* of_parent_point(connect_point* p) {
    return unit_of<chunk>(p, offsetof(chunk, parent_point));
  }
  static chunk* of_child_point(connect_point* p) {
    return unit_of<chunk>(p, offsetof(chunk, child_point));
  }
  static chunk* of_loader_point(connect_point* p) {
    return unit_of<chunk>(p, offsetof(chunk, loader_point));
  }
};

// The blocks that hold the records of one project file, in id order. A
// block is {next, count, capacity} followed by capacity records; blocks are
// carved from the registry's block memory and never given back one by one.
struct chunk_block {
  chunk_block* next;
  std::uintptr_t count;     // records in use
  std::uintptr_t capacity;  // records that fit
  chunk* records() { return reinterpret_cast<chunk*>(this + 1); }
};
static_assert(sizeof(chunk_block) % alignof(chunk) == 0);

// Loaders of empty chunks. `empty_chunk` reports E0007 on any message;
// `no_chunk_loader` ignores every message.
std::int32_t empty_chunk(connect_point* point, command* cmd);
std::int32_t no_chunk_loader(connect_point* point, command* cmd);

// The ids of the chunk types, from core/chunk_types.def.
namespace chunk_type {
#define X(name, id, loader) constexpr std::int32_t name = id;
#include "core/chunk_types.def"
#undef X
}  // namespace chunk_type

// One row of the chunk-type table {type id, type name, loader}; the table is
// ended by a row with id -1 and the empty name whose loader is empty_chunk.
struct chunk_type_row {
  std::int32_t id;
  const char* name;
  connect_handler loader;
};
// The table (core/project_file_format.cpp) and its lookups: the first row
// with that id or exactly that name, else the end row.
// Not const: the libraries that own the scene loaders set their rows at start
// (chunk_type_set_loader, core/core_hooks.h).
extern chunk_type_row chunk_type_table[];
const chunk_type_row* chunk_type_by_id(std::int32_t type_id);
const chunk_type_row* chunk_type_by_name(const char* name);

// The directory of a project file while it is read (project_file holds
// `chunk_block* chunk_blocks`, null when it has no records).
// Appends the record of the next id, taking a new block when the last one
// is full; the record is initialised as a new record.
chunk* chunk_directory_append(project_file* file);
// Ends the reading: the last block keeps the records in use and the block
// memory continues right after them.
void chunk_directory_close(project_file* file);
// The number of records of the directory.
std::int32_t chunk_directory_count(project_file* file);

// The record of an id; an id outside the directory is fatal (E4379).
chunk* get_chunk(project_file* file, std::int32_t id);
// Opens the chunk's project file for reading (E4380 when that fails) and
// seeks to the chunk's data.
void open_chunk(chunk* record);

// Chunk names. The file part of a full name is everything before the first
// "/" among the first 33 characters.
// The text after that "/", or the text itself when there is none.
const char* skip_file_part(const char* text);
// The length of the text, but at most maximum.
std::int32_t bounded_strlen(const char* text, std::int32_t maximum);
// Copies the file part into a destination of 33 characters, terminated;
// a text without "/" there is fatal (E3025).
void set_file_name_from_full(char* destination, const char* text);
// 1 when the file part of a name may be opened: not empty, not "." or "..",
// no "\", ":" or control character.
int chunk_file_part_valid(const char* file_name);

// Operations of a project file on its chunks, declared as members of
// project_file (core/project_file.h) and defined in core/chunk.cpp:
//   int  find_chunk(std::int32_t* index, const char* name);
//   int  find_chunk_by_loader(std::int32_t* index, connect_handler handler);
//   void build_chunk(std::int32_t id);
//   void connect_chunk(std::int32_t id, connect_point* point);
//   std::int32_t send_to_chunk_id(std::int32_t id, command* cmd);
//   void* get_chunk_object(std::int32_t id);
