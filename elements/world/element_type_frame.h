// The frame shared by the world element types (lights, objects, movers,
// rotators, sensors) and, later, the generators and effects: their report
// codes, the opening of chunk(load) (the room test, the scene device's
// element list, the project-file test), the parameter-line loop, the answer
// of msg_chunk_position for a unit carried by a contain mover, and the
// "follow" line through which a unit rides on another element. It builds on
// the logic elements' frame (elements/logic/element_frame.h), whose chunk
// and default cases, text-command dispatch and release steps are the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/active_chunk.h"
#include "core/chunk_connect.h"
#include "core/messages.h"
#include "elements/logic/element_class.h"
#include "elements/logic/element_frame.h"
#include "elements/logic/element_lines.h"
#include "physics/contain_mover.h"
#include "render/scene/room.h"

struct project_file;

// The frame's report codes of one type, by its row of the active type table.
struct world_type_codes {
  const char* row;              // the type's name in the active type table
  const char* unit;             // the unit label of its reports
  const char* unknown_chunk;    // chunk: Nem kiertekelheto command !
  const char* no_room;          // chunk(load): Ez csak a scene-ben használható ! (null: a room is not needed)
  const char* no_project_file;  // chunk(load): Nincs project file !
  const char* too_many_lines;   // chunk(load): Tul sok parameter sor van !
  const char* unknown_command;  // process: Ismeretlen szoveges parancs: %s (null: the type's device refuses)
};

inline constexpr world_type_codes world_type_code_table[] = {
    {"generator", "generator", "E5095", nullptr, "E4057", "E5008", nullptr},
    {"effect", "effect", "E5092", nullptr, "E4056", "E5007", nullptr},
    {"rotator", "rotator", "E5112", "E4425", "E4131", "E5021", "E4155"},
    {"erohatas", "force sensor", "E5119", "E4429", "E4173", "E5031", "E4183"},
    {"hatas", "effective sensor", "E5116", "E4426", "E4161", "E5029", "E4172"},
    {"erzekelo", "sensitive sensor", "E5123", "E4430", "E4184", "E5033", "E4191"},
    {"simple_light", "simple light", "E5098", "E4427", "E4063", "E5009", "E4086"},
    {"simple_object", "simple object", "E5106", "E4428", "E4108", "E5019", "E4127"},
    {"mover", "mover", "E5102", "E4423", "E4087", "E5010", "E4101"},
};

// Not defined: a name outside the table makes world_codes_of fail to compile.
const world_type_codes& world_type_not_in_table();

// The row of a type name, at compile time.
consteval const world_type_codes& world_codes_of(std::string_view row) {
  for (const world_type_codes& codes : world_type_code_table)
    if (row == codes.row) return codes;
  return world_type_not_in_table();
}

// What the frame knows of a world type: the logic frame's description (group
// "game element", the unit label, the handlers and the common codes) and
// the code of the room test.
struct world_type {
  element_type frame;
  const char* no_room;
};

// The description of a type from its row's codes, its handlers and the code
// of its default_connect's refusal of a message that it does not know.
consteval world_type make_world_type(std::string_view row, connect_handler class_handler,
                                     connect_handler chunk_handler, const char* unknown_default) {
  const world_type_codes& c = world_codes_of(row);
  return world_type{
      element_type{"game element", c.unit, class_handler, chunk_handler, nullptr,
                   element_codes{c.no_project_file, c.too_many_lines, c.unknown_chunk, unknown_default,
                                 c.unknown_command, nullptr, nullptr, nullptr}},
      c.no_room};
}

// ---- chunk(load) ------------------------------------------------------------------

// The room test (fatal without a room for a type that needs one) and the
// scene registration: the default point joins the scene device's first
// element list, whose msg_disconnect ends the unit when the scene goes.
void world_load_open(game_element* element, const world_type* type, const active_chunk_context* context);
// The project-file test: the file whose chunk is being built, or fatal.
project_file* world_load_project_file(game_element* element, const world_type* type);
// The opening of a unit that keeps a place: world_load_open, the load
// context's position and room into `where`, then the project-file test.
project_file* world_load_placed(game_element* element, const world_type* type, const active_chunk_context* context,
                                place* where);

// Reads parameter line `index` of a type; 0 when the type has no such line.
using world_line_reader = int (*)(game_element* element, project_file* file, std::int32_t index);
// Lines 0 to count - 1 in order (none for a count of 0 or less); a line past
// the type's last one is its "too many lines" report, after the lines
// before it have been applied.
void world_load_lines(game_element* element, const world_type* type, const active_chunk_context* context,
                      project_file* file, world_line_reader read_line);

// ---- text commands -----------------------------------------------------------------

// Three numbers of the line (r, g, b or three angles), or the type's report
// `code` with `message`.
vector world_read_three(game_element* element, const world_type* type, command_line* line, const char* code,
                        const char* message);

// ---- riding -------------------------------------------------------------------------

// The "follow" line: `connection` (initialised here) loads the named chunk
// and delivers msg_connect_default with `follow_point`, which the followed
// element links with its default point. An empty name connects nothing; a
// name that connects no chunk is fatal "chunk(load): Nem jo [follow] van
// megadva: %s !" with `code`. The caller destroys the connection once it
// has delivered its place (world_follow_carry).
void world_follow_open(game_element* element, const world_type* type, chunk_connect* connection,
                       connect_point* follow_point, const char* name, const char* code);
// The followed element makes the body of `operator_point` a follower of its
// mover (msg_connect_operator to every peer of `follow_point`); then
// msg_set_position with `at` goes to the followed chunk's element.
void world_follow_carry(chunk_connect* connection, connect_point* follow_point, connect_point* operator_point,
                        place* at);

// ---- the chunk handler ---------------------------------------------------------------

// msg_chunk_position of a unit that a contain mover carries: msg_sync to the
// carrier's operator, then the carrier's place in words 1 to 4.
void world_answer_carrier_place(command* cmd, contain_mover* carrier);

// ---- the handlers of a carried unit ---------------------------------------------------

// A unit that a contain mover carries (the simple light and object): `Unit`
// begins with its game_element `head` and has a `carrier`, a `follow_point`
// and load(), construct() and destruct(). Its own handlers pass on to these
// with its type; what a unit does besides is its own.

// msg_chunk_load, msg_chunk_position (the carrier's place), then the
// common chunk cases.
template <class Unit>
std::int32_t world_carried_chunk(connect_point* point, command* cmd, const world_type* type) {
  switch (command_int(cmd, 0)) {
    case msg_chunk_load:
      reinterpret_cast<Unit*>(element_of_chunk_point(point))->load(command_ptr<active_chunk_context>(cmd, 1));
      return 0;
    case msg_chunk_position:
      world_answer_carrier_place(cmd, &reinterpret_cast<Unit*>(element_of_chunk_point(point))->carrier);
      return 0;
    default:
      return element_chunk_common(point, cmd, &type->frame);
  }
}

// The class handler: the unit's size, construction and destruction (the
// one of every element type).
template <class Unit>
std::int32_t world_carried_class(connect_point* point, command* cmd) {
  return element_class_handler<Unit>(point, cmd);
}

// The default point: the carrier's place and forces, the riders (whoever
// follows the unit is joined to the element that carries it), then the
// common default cases through `process`.
template <class Unit>
std::int32_t world_carried_default(connect_point* point, command* cmd, const world_type* type,
                                   void (*process)(game_element* element, command_line* line)) {
  Unit* self = reinterpret_cast<Unit*>(element_of_default_point(point));
  switch (command_int(cmd, 0)) {
    case msg_set_position:
      return 0;
    case msg_get_place:
      self->carrier.get_place(command_ptr<place>(cmd, 1));
      return 0;
    case msg_force_attach:
    case msg_force_detach:
      self->carrier.send_to_operator(cmd);
      return 0;
    case msg_connect_default:
      self->follow_point.send(cmd);
      return 0;
    default:
      return element_default_common(point, cmd, &type->frame, process);
  }
}

// The "on" and "off" text commands of a unit with set_on().
template <class Unit>
std::int32_t world_process_on(void* unit, command_line*) {
  static_cast<Unit*>(unit)->set_on(1);
  return 0;
}
template <class Unit>
std::int32_t world_process_off(void* unit, command_line*) {
  static_cast<Unit*>(unit)->set_on(0);
  return 0;
}

// ---- parameter lines ----------------------------------------------------------------

// One parameter line of a type: its key, the kind of its value and what the
// unit does with it. A type lists its lines once, in order, and the loader
// (and a saver, where a type saves) reads that table: the logic elements'
// table form (elements/logic/element_lines.h).
using world_line_kind = element_line_kind;
using world_line_value = element_line_value;
template <class Unit>
using world_line = element_line<Unit>;

// Reads line `index` of `table` in the form of the file and applies it; 0
// past the table's last line.
template <class Unit, std::size_t N>
int world_read_table_line(Unit* unit, project_file* file, std::int32_t index, const world_line<Unit> (&table)[N]) {
  return element_read_table_line(unit, file, index, table);
}

// The loop of world_load_lines over a type's table.
template <class Unit, std::size_t N>
void world_load_table(Unit* unit, const world_type* type, const active_chunk_context* context, project_file* file,
                      const world_line<Unit> (&table)[N]) {
  const auto count = static_cast<std::int32_t>(context->parameter_lines);
  for (std::int32_t i = 0; i < count; ++i)
    if (!world_read_table_line(unit, file, i, table)) element_too_many_lines(&unit->head, &type->frame);
}

// A named element's place (msg_chunk_position through a chunk connection
// that has its project file): position and room.
place world_place_of(chunk_connect* connection);

// The "set_switcher_*" commands: the switcher names the chunk of the line's
// next word, relative to the element's chunk; no word lets it go, and a word
// that names no chunk ends in the report (code, message with the name).
void world_set_switcher(game_element* element, const element_type* type, switcher* s, command_line* line,
                        const char* code, const char* message);
