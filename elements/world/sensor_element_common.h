// What the three sensor element types ("erohatas", "hatas", "erzekelo")
// share: the unit's common part around its sensor (selection string,
// "mikor_hat" rule with "on"/"off", shape, fixed place or ride, direct link,
// pass-on switcher) and the lines, chunk and default cases built on it.
// What each type does with its contacts is its own (force_sensor_element,
// effective_sensor_element, sensitive_sensor_element).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/active_chunk.h"
#include "core/chunk_connect.h"
#include "core/command_line.h"
#include "elements/logic/switcher.h"
#include "elements/world/element_type_frame.h"
#include "physics/sensor.h"
#include "render/scene/room.h"
#include "schedule/event_control.h"

// The report codes of one sensor type's shared failures.
struct sensor_element_codes {
  const char* bad_selection;      // set_category_and_mask: Hibás kategoria kiválasztó string: %s
  const char* no_direct_link;     // "direct" without a direct link (null: not tested)
  const char* unknown_selection;  // select_*: Nem ismert kivalasztas !
  const char* selection_message;  // that message, with the type's function name
  const char* direct_line;        // chunk(load): Nem jo [erzekelo] van megadva: %s ! (null: no such line)
  const char* follow_line;        // chunk(load): Nem jo [follow] van megadva: %s !
  const char* not_an_object;      // chunk(load): Ez nem object: %s !
  const char* shape_line;         // chunk(load): Nem jo [hato_object] van megadva: %s !
  const char* pass_on_line;       // chunk(load): Nem jo [tovabbkapcsolas] van megadva: %s !
  std::uint32_t sensing;          // 1: the selection sets the senses word, 0: the am word
};

// The common part; every sensor element begins with it (its head first, so
// the element's chunk point is the unit's address).
struct sensor_element_base {
  game_element head;
  sensor volume;
  std::int32_t selection;  // "mikor_hat": 0 always, 1 while on, 2 while off; 3 not set
  std::uint32_t on;
  std::uint32_t effective;  // the active state last given to the sensor
  // Force and effective sensor: the direct point, linked with the sensitive
  // sensor of the line "erzekelo". Sensitive sensor: the target point,
  // linked with the element of the line "cel".
  connect_point link_point;
  connect_point follow_point;  // linked with the ridden element's default point
  switcher pass_on;            // "tovabbkapcsolas"
  place where;                 // the place given to a sensor that stands still
  // While chunk(load) runs: its context and the connection to the ridden
  // element, kept until the sensor is placed.
  const active_chunk_context* loading;
  chunk_connect follow_connection;
  const world_type* type;
  const sensor_element_codes* codes;
  // An element ended inside one of its sensor's reports is freed by a timed
  // event of its own, after the sensor's code has returned.
  timer_user_record ending;
  std::uint32_t ending_queued;

  [[noreturn]] void fatal(const char* code, const char* message);
  [[noreturn]] void fatal_with(const char* code, const char* format, const char* text);
};

// Head, sensor (its owner the type's handler), defaults and points.
void sensor_element_construct(sensor_element_base* base, const world_type* type, const sensor_element_codes* codes,
                              connect_handler default_handler, owner_handler sensor_handler);
// Keeps the unit from being ended a second time while it is destroyed (an
// exit message that comes back to it as "terminate"); drops a pending end.
void sensor_element_destruct_begin(sensor_element_base* base);

// Held by the sensor's owner handler while it runs. The sensor goes on
// with its own work (the rest of its contacts, its movement) after its
// owner returns: an element that was ended meanwhile is not freed under it,
// but by the element's ending event (at the current game time).
struct sensor_report_scope {
  sensor_element_base* base;
  explicit sensor_report_scope(sensor_element_base* b);
  ~sensor_report_scope();
  sensor_report_scope(const sensor_report_scope&) = delete;
  sensor_report_scope& operator=(const sensor_report_scope&) = delete;
};

// The selection string: category, the am or senses bits (added), direct mode.
void sensor_element_set_category_and_mask(sensor_element_base* base, const char* text);
// The "mikor_hat" rule with the value given; the sensor becomes active or not.
void sensor_element_select(sensor_element_base* base, std::int32_t value);
// "on" (1) and "off" (0): the rule again, then the pass-on switcher.
void sensor_element_set_on(sensor_element_base* base, std::uint32_t value);
// The follow line: the ridden element links the follow point.
void sensor_element_read_follow(sensor_element_base* base, const char* name);
// The shape: a sphere of the chunk's radius, the model of an object2 chunk
// (which also gives the place), or the chunk's boundary box.
void sensor_element_read_shape(sensor_element_base* base, const char* name);
// The line "erzekelo": the named sensitive sensor links the direct point and
// the two sensors are linked directly. 1 when a link was made.
int sensor_element_read_direct(sensor_element_base* base, const char* name);
// The line "tovabbkapcsolas".
void sensor_element_read_pass_on(sensor_element_base* base, const char* name);

// chunk(load) around the type's lines: the frame's opening (room test, scene
// list, project file) with the context's place, then after the lines the
// sensor placed (still, or riding on the followed element).
project_file* sensor_element_load_open(sensor_element_base* base, const active_chunk_context* context);
void sensor_element_load_close(sensor_element_base* base);

// The sensor's place: its fixed place, or the ridden body's.
place sensor_element_place(sensor_element_base* base);

// The chunk cases: load (the type's), position (the sensor's place), then
// the common ones.
std::int32_t sensor_element_chunk(connect_point* point, command* cmd, const world_type* type,
                                  void (*load)(sensor_element_base* base, const active_chunk_context* context));

// The default cases of every sensor type: msg_set_position ignored,
// msg_get_place when `answers_place`, msg_direct_connect when `takes_direct`,
// msg_connect_default to the ridden element, then the common cases.
std::int32_t sensor_element_default(connect_point* point, command* cmd, const world_type* type,
                                    void (*process)(game_element* element, command_line* line), bool answers_place,
                                    bool takes_direct);

// A line of text holding `text` (at most 259 characters, as read from a
// parameter line), without the word separators added by command_line::add.
void sensor_element_line_of(command_line* line, const char* text);

// The type's lines in order (world_load_table for a unit whose head is in
// its base).
template <class Unit, std::size_t N>
void sensor_load_table(Unit* unit, const active_chunk_context* context, project_file* file,
                       const world_line<Unit> (&table)[N]) {
  const auto count = static_cast<std::int32_t>(context->parameter_lines);
  for (std::int32_t i = 0; i < count; ++i)
    if (!world_read_table_line(unit, file, i, table)) element_too_many_lines(&unit->base.head, &unit->base.type->frame);
}

// ---- the shared parameter lines and text commands ---------------------------------------

template <class Unit>
void sensor_apply_select(Unit* unit, const world_line_value* v) {
  sensor_element_set_category_and_mask(&unit->base, v->text);
}
template <class Unit>
void sensor_apply_mikor_hat(Unit* unit, const world_line_value* v) {
  sensor_element_select(&unit->base, v->whole);
}
template <class Unit>
void sensor_apply_follow(Unit* unit, const world_line_value* v) {
  sensor_element_read_follow(&unit->base, v->text);
}
template <class Unit>
void sensor_apply_shape(Unit* unit, const world_line_value* v) {
  sensor_element_read_shape(&unit->base, v->text);
}
template <class Unit>
void sensor_apply_pass_on(Unit* unit, const world_line_value* v) {
  sensor_element_read_pass_on(&unit->base, v->text);
}

std::int32_t sensor_process_on(void* unit, command_line* line);
std::int32_t sensor_process_off(void* unit, command_line* line);
