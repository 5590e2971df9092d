// The common frame of the logic element types: the two points every element
// begins with, the chunk and default cases they share, text-command
// dispatch, the release rules, parameter-line reading and the reports.
// Each type keeps its own handlers and calls these; nothing here is typed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/active_chunk.h"
#include "core/command_line.h"
#include "core/connect.h"

struct project_file;
struct switcher;

// Texts of parameter lines and of the element's own words: at most 259
// characters and the terminator.
constexpr int element_text_size = 260;

// The head of every element: the chunk point (linked with its active chunk's
// loader) and the default point (linked with every unit that holds it),
// then the frame's own lifetime words. The default point's handler is the
// frame's entry, which keeps the element busy while the type's handler
// runs: an element ended inside its own send (a "terminate" sent back to
// it, a scene dropped under it) is unlinked at once and destroyed when the
// last of its handlers returns, so no walk over its points reads freed
// memory.
struct game_element {
  connect_point chunk_point;
  connect_point default_point;
  connect_handler type_default;  // the type's default_connect
  std::int32_t busy;             // handlers of the element now running
  std::int32_t end_pending;      // 1: destroyed once busy is 0
};

// The E-codes of one type's common failures (null where the type has none).
struct element_codes {
  const char* load_no_project_file;  // chunk(load): Nincs project file !
  const char* load_too_many_lines;   // chunk(load): Tul sok parameter sor van !
  const char* unknown_chunk;         // chunk: Nem kiertekelheto command !
  const char* unknown_default;       // default_connect: Nem kiertekelheto command !
  const char* unknown_command;       // process: Ismeretlen szoveges parancs: %s
  const char* save_no_project_file;  // chunk(save): Nincs project file !
  const char* save_too_many_lines;   // chunk(save): Tul sok parameter sor van !
  const char* path_too_long;         // a gathered target line over 259 characters
};

// What the frame needs to know of a type.
struct element_type {
  const char* group;  // "game element" ("jar game element")
  const char* unit;   // the type's name: "delay", "set", ...
  connect_handler class_handler;
  connect_handler chunk_handler;  // the handler of the chunk point
  // Writes the describe text (may be null: none).
  void (*describe)(const game_element* element, char* text, std::size_t size);
  element_codes codes;
};

// ---- labels and reports ------------------------------------------------------

// The describe text of an element ("" when its type has none).
void element_describe(const game_element* element, const element_type* type, char* text, std::size_t size);
// Answers msg_identify: labels, describe text, "\n <- ", then the peers of
// the chunk point.
void element_identify(game_element* element, const element_type* type, char* text);
// The element's report: labels, code, the message and a blank, the describe
// text and a blank, then the trail of the chunk point.
[[noreturn]] void element_fatal(game_element* element, const element_type* type, const char* code,
                                const char* message);
// The same with a formatted message.
[[noreturn]] void element_fatal_format(game_element* element, const element_type* type, const char* code,
                                       const char* format, ...) __attribute__((format(printf, 4, 5)));

// "(pos:%f%f%f)" of a stored position.
void element_describe_position(const float position[3], char* text, std::size_t size);

// ---- the chunk and default handlers' common cases --------------------------------

// The element of a chunk point.
inline game_element* element_of_chunk_point(connect_point* point) {
  return unit_of<game_element>(point, offsetof(game_element, chunk_point));
}
inline game_element* element_of_default_point(connect_point* point) {
  return unit_of<game_element>(point, offsetof(game_element, default_point));
}

// Points of a new element's head: handlers set, unlinked, not busy.
void element_construct(game_element* element, const element_type* type, connect_handler default_handler);

// Keeps an element alive while one of its handlers runs (a timer user's
// event handler; the default point's entry does this itself): its destroy
// waits until the last such scope has closed.
void element_hold(game_element* element);
void element_let_go(game_element* element);
struct element_busy_scope {
  game_element* element;
  explicit element_busy_scope(game_element* e) : element(e) { element_hold(e); }
  ~element_busy_scope() { element_let_go(element); }
  element_busy_scope(const element_busy_scope&) = delete;
  element_busy_scope& operator=(const element_busy_scope&) = delete;
};
// Disconnects both points from every peer.
void element_destruct(game_element* element);
// Unlinks a point from every peer and gives back the chain that a point keeps
// once it had two peers.
void element_unlink_point(connect_point* point);

// The chunk cases every type shares: identify, create, link, deliver,
// release, destroy; anything else is the type's unknown-chunk report. A type
// handles its own cases (load, position, saving) before calling this.
std::int32_t element_chunk_common(connect_point* point, command* cmd, const element_type* type);
// The stored-place answer of msg_chunk_position: words 1-4.
void element_answer_position(command* cmd, const float position[3], void* room);
// The chunk cases of a type that keeps its place: msg_chunk_position from
// the stored place, then the common cases.
std::int32_t element_chunk_placed(connect_point* point, command* cmd, const element_type* type,
                                  const float position[3], void* room);
// Writes the type's parameter lines (file given, size null) or adds their
// binary sizes to *size; `what` is "save" or "get_binary_size".
using element_save_lines = void (*)(game_element* element, const active_chunk_context* context,
                                    project_file* file, std::int32_t* size, const char* what);
// The chunk cases of a type that keeps its place and saves its chunk: the
// save record (place and `saved_lines`), the type's chunk entry (found by
// its unit name), the save and binary-size passes through `save`, and
// msg_chunk_path through the chunk point; then the placed and common cases.
std::int32_t element_chunk_saving(connect_point* point, command* cmd, const element_type* type,
                                  const float position[3], void* room, std::uint32_t saved_lines,
                                  element_save_lines save);
// The default cases every type shares: identify, command line (through
// `process`), disconnect and disconnect-release; anything else is the type's
// unknown-default report.
std::int32_t element_default_common(connect_point* point, command* cmd, const element_type* type,
                                    void (*process)(game_element* element, command_line* line));

// Runs a line through the command table; an unknown first word is the
// type's unknown-command report with the whole line.
void element_process(game_element* element, const element_type* type, const command_entry* table,
                     command_line* line);

// "terminate": unlinks the default point, then ends the element through its
// chunk (or at once when no chunk holds it).
void element_release_unit(game_element* element, const element_type* type);
// The "terminate" text command of a type's command table.
template <const element_type* type>
std::int32_t element_process_terminate(void* unit, command_line*) {
  element_release_unit(static_cast<game_element*>(unit), type);
  return 0;
}
// msg_disconnect and msg_disconnect_release.
void element_end(game_element* element, const element_type* type);
// Destroys the element (active control). While a handler of the element
// runs, its default and chunk points are unlinked now (its holders and its
// chunk see it gone) and the destroy follows when the last handler returns.
void element_destroy(game_element* element);

// ---- loading ---------------------------------------------------------------------

// The first steps of chunk(load): join the scene device's element lists by
// the room test (the first with a room: ended when the scene is dropped; the
// second without: ended when the game stops) and check that a project file
// is being loaded; returns it.
project_file* element_begin_load(game_element* element, const element_type* type,
                                 const active_chunk_context* context);
// The same for a type that keeps its place: the load context's position and
// room are stored first.
project_file* element_begin_placed_load(game_element* element, const element_type* type,
                                        const active_chunk_context* context, float position[3], void** room);
// The type's "too many lines" report when line i is past its last one.
[[noreturn]] void element_too_many_lines(game_element* element, const element_type* type);

// Parameter-line readers on the project file being loaded, in both forms.
void element_read_text(project_file* file, const char* key, char text[element_text_size]);
float element_read_float(project_file* file, const char* key);
std::int32_t element_read_long(project_file* file, const char* key);

// Links the units of the chunks named in `names` with `point`, both ways,
// through a temporary chunk connection; `own_chunk` (may be null) is the
// element's chunk point, whose project file then resolves bare names
// (otherwise the project file being loaded does). 1 on success, 0 when the
// list is empty or a name names no chunk. The text is not changed.
int element_link_targets(connect_point* point, const char* names, connect_point* own_chunk);
// 1 when a list holds at least one name (a character other than blank, tab
// and line feed).
int element_holds_a_name(const char* names);
// A target line of chunk(load): links or reports "chunk(load): Nem jo [key]
// van megadva: %s !" with `code` when a non-empty list does not load.
void element_load_target_line(game_element* element, const element_type* type, connect_point* point,
                              const char* names, const char* key, const char* code);

// A target line of text commands ("add_target" and the like): links the
// names of the rest of the line with `point` (bare names in the element's
// own project file), or reports "process_add_target: Nem jo cel van
// megadva: %s !" with `code` when a non-empty list does not load. A line
// without a rest does nothing.
void element_add_targets(game_element* element, const element_type* type, connect_point* point,
                         command_line* line, const char* code);
// Copies the rest of the line into text, or empties it when there is none.
void element_take_rest(command_line* line, char text[element_text_size]);

// The pass-on line ("tovabbkapcsolas") of chunk(load): loads the switcher or
// reports "chunk(load): Nem jo [tovabbkapcsolas] van megadva: %s !" with
// `code` when a non-empty list does not load.
void element_load_switch_line(game_element* element, const element_type* type, switcher* pass_on,
                              const char* names, const char* code);

// ---- saving -------------------------------------------------------------------

// The project file being saved, or the type's report (`what` is "save" or
// "get_binary_size").
project_file* element_saving_file(game_element* element, const element_type* type, const char* what);
// The names of the units linked to `point`, gathered from their chunks into
// text (element_text_size bytes): a report of the type's own when they pass
// 259 characters. A chunk of another project file than `file` is named with
// its file's name; when a bare name would follow such a name, every name
// gets its file's name (a bare name after a full one is looked up in the
// full one's file when the list is loaded).
void element_gather_path(game_element* element, const element_type* type, connect_point* point,
                         project_file* file, char text[element_text_size]);
// Parameter-line writers in the form of the file, and the binary sizes that
// they write.
void element_write_text(project_file* file, const char* key, const char* text);
void element_write_long(project_file* file, const char* key, std::int32_t value);
std::int32_t element_binary_text_size(const char* text);
// One line of a save pass: written to the file, or (size given) its binary
// size added to *size.
void element_save_text(project_file* file, std::int32_t* size, const char* key, const char* text);
void element_save_long(project_file* file, std::int32_t* size, const char* key, std::int32_t value);
// The type's "too many lines" report of a save pass.
[[noreturn]] void element_save_too_many_lines(game_element* element, const element_type* type, const char* what);

// ---- sending -------------------------------------------------------------------

// Sends {msg_command_line, line} to every peer of the point. Sends nested
// deeper than the limit (elements that command each other in a ring) end
// in a report (E4208) instead of overflowing the stack.
constexpr int element_send_depth_limit = 200;
extern int element_send_depth;
void element_send_line(connect_point* point, command_line* line);
// Sends a line holding `text` to every peer of the point.
void element_send_text(connect_point* point, const char* text);
// Copies at most 259 characters and terminates.
void element_copy_text(char destination[element_text_size], const char* source);
