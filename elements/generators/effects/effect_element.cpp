/*
 * Binds an effect host to a level element: construction links the two, loading feeds the parameter
 * line to the host, and text commands go straight through afterwards. The type record joins the
 * generic element code to the functions here. On a chunk load the element joins a scene list,
 * gives the host its radius and reads the table, whose "select" line builds the kind. Trail
 * questions come back from the host through the owner callback and are answered by the element.
 */
#include "elements/generators/effects/effect_element.h"

#include <cstdio>

#include "core/messages.h"
#include "shell/devices/scene_device.h"

// Active control hands out pointer-aligned blocks.
static_assert(alignof(effect_element) <= alignof(void*));

namespace {

// The cast holds because head is the first member, so element and effect share one address;
// another member in front of it would break it.
effect_element* effect_of(game_element* element) { return reinterpret_cast<effect_element*>(element); }

// "(select: <kind>)".
void describe(const game_element* element, char* text, std::size_t size) {
  // Before a select the kind name is empty and the text reads "(select: )".
  const auto* self = reinterpret_cast<const effect_element*>(element);
  std::snprintf(text, size, "(select: %s)", self->effect_main.kind_name);
}

void apply_select(effect_element* self, const world_line_value* value) { self->effect_main.select(value->text); }

const world_line<effect_element> effect_lines[] = {
    {"select", world_line_kind::text, &apply_select},
};

// The codes come from the row that world_codes_of gives for "effect"; E5093 alone is written in
// place.
constexpr world_type make_effect_type() {
  const world_type_codes& c = world_codes_of("effect");
  return world_type{element_type{"game element", c.unit, &effect_element::class_handler, &effect_element::chunk,
                                 &describe,
                                 element_codes{c.no_project_file, c.too_many_lines, c.unknown_chunk, "E5093",
                                               c.unknown_command, nullptr, nullptr, nullptr}},
                    c.no_room};
}

}  // namespace

const world_type effect_type = make_effect_type();

void effect_element::construct() {
  element_construct(&head, &effect_type.frame, &effect_element::default_connect);
  // The owner is set before the host is constructed, so that a report raised by the host has a
  // trail to follow.
  effect_main.owner = owner_callback{this, &effect_element::effect};
  effect_main.construct();
}

// The reverse of construct: the host removes its kind while the element's head still stands to
// answer its trail.
void effect_element::destruct() {
  effect_main.destruct();
  element_destruct(&head);
}

void effect_element::load(const active_chunk_context* context) {
  if (context->room != nullptr)
    scene::connect_element_list_1(&head.default_point);
  else
    scene::connect_element_list_2(&head.default_point);
  // Before "select": a fountain starts with the chunk's radius as its sphere.
  effect_main.chunk_radius = context->radius;
  project_file* file = world_load_project_file(&head, &effect_type);
  world_load_table(this, &effect_type, context, file, effect_lines);
}

// A load message is taken here, with the context in word 1; other messages go to the common
// element code.
std::int32_t effect_element::chunk(connect_point* point, command* cmd) {
  if (command_int(cmd, 0) == msg_chunk_load) {
    effect_of(element_of_chunk_point(point))->load(command_ptr<active_chunk_context>(cmd, 1));
    return 0;
  }
  return element_chunk_common(point, cmd, &effect_type.frame);
}

std::int32_t effect_element::class_handler(connect_point* point, command* cmd) {
  return element_class_handler<effect_element>(point, cmd);
}

std::int32_t effect_element::default_connect(connect_point* point, command* cmd) {
  return element_default_common(point, cmd, &effect_type.frame, &effect_element::process);
}

// Every text command goes to the host, first word included.
void effect_element::process(game_element* element, command_line* line) { effect_of(element)->effect_main.process(line); }

std::int32_t effect_element::effect(void* owner, command* cmd) {
  auto* self = static_cast<effect_element*>(owner);
  // The host sends only trail questions to its owner, so another command here ends in a report.
  if (command_int(cmd, 0) != msg_identify)
    element_fatal(&self->head, &effect_type.frame, "E5094", "effect: Nem kiertekelheto command !");
  element_identify(&self->head, &effect_type.frame, command_ptr<char>(cmd, 1));
  return 0;
}
