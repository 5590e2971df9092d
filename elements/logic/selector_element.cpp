/*
 * Splits incoming text lines between two outputs by comparing their first word with a stored one.
 * Messages enter at default_connect, which hands process to the shared handler; process tries the
 * unit's own commands first and routes what is left through target_point or next_point. The same
 * table of parameter lines serves loading and saving, and selector_chunk chooses between the two.
 * Links are kept in the points themselves, so the saved target lines are rebuilt from them and not
 * from stored names.
 */
#include "elements/logic/selector_element.h"

#include <cstring>
#include <iterator>

#include "core/messages.h"
#include "core/project_file.h"
#include "elements/logic/element_class.h"
#include "elements/logic/element_lines.h"

namespace {

// Works because head is the first member of selector_element; a field placed before it would break
// the cast here and the one in describe.
selector_element* selector_of(game_element* element) { return reinterpret_cast<selector_element*>(element); }

// ---- text commands ---------------------------------------------------------------

std::int32_t process_set_selector(void* unit, command_line* line) {
  element_take_rest(line, static_cast<selector_element*>(unit)->selector_word);
  return 0;
}

std::int32_t process_add_target(void* unit, command_line* line) {
  selector_element* self = static_cast<selector_element*>(unit);
  element_add_targets(&self->head, &selector_type, &self->target_point, line, "E4160");
  return 0;
}

std::int32_t process_set_target(void* unit, command_line* line) {
  // The unlinking comes first, so the old targets are gone before the new names are read.
  element_unlink_point(&static_cast<selector_element*>(unit)->target_point);
  return process_add_target(unit, line);
}

// The null pair marks the end of the table; new commands go above it.
const command_entry selector_commands[] = {
    {"set_selector", &process_set_selector},
    {"set_selector_target", &process_set_target},
    {"add_selector_target", &process_add_target},
    {"terminate", &element_process_terminate<&selector_type>},
    {nullptr, nullptr},
};

// Routing: a command word runs; the selector word sends the rest to the
// targets; anything else goes on to the next units (and, with an empty
// selector word, to the targets as well).
void process(game_element* element, command_line* line) {
  selector_element* self = selector_of(element);
  // The unit's own commands win over the selector word: with "terminate" as selector word, a
  // "terminate" line runs the command and is not routed.
  if (line->dispatch(self, selector_commands)) return;
  // The words are read again from the start, wherever the dispatch left the position.
  line->read_position = 0;
  const char* first = line->next_word();
  if (self->selector_word[0] == '\0') {
    line->read_position = 0;
    element_send_line(&self->target_point, line);
  } else if (first != nullptr && std::strcmp(first, self->selector_word) == 0) {
    // With the selector word "door", the line "door open" sends "open" to the targets. A line
    // without a rest sends nothing, and in both cases the next units do not get it.
    char* rest = nullptr;
    if (line->get_rest(&rest)) {
      command_line out;
      out.construct();
      out.add(rest);
      element_send_line(&self->target_point, &out);
    }
    line->read_position = 0;
    return;
  }
  // next_word or the sending above has moved the position, and the next units must read the line
  // from its first word. With an empty selector word this is the second sending, so a unit linked
  // with both points gets the line twice.
  line->read_position = 0;
  element_send_line(&self->next_point, line);
}

// ---- handlers -------------------------------------------------------------------

std::int32_t default_connect(connect_point* point, command* cmd) {
  // A path request is about the chunk, so the chunk point answers it and its result goes back
  // unchanged.
  if (command_int(cmd, 0) == msg_chunk_path) return element_of_default_point(point)->chunk_point.send(cmd);
  return element_default_common(point, cmd, &selector_type, &process);
}

void describe(const game_element* element, char* text, std::size_t size) {
  element_describe_position(reinterpret_cast<const selector_element*>(element)->position, text, size);
}

// ---- parameter lines -------------------------------------------------------------

void apply_targets(selector_element* self, const element_line_value* v) {
  element_load_target_line(&self->head, &selector_type, &self->target_point, v->text, "cel", "E4157");
}
void take_targets(selector_element* self, project_file* file, element_line_value* v) {
  // The text is built from the present links, so targets changed by text commands are what gets
  // saved.
  element_gather_path(&self->head, &selector_type, &self->target_point, file, v->text);
}
void apply_word(selector_element* self, const element_line_value* v) {
  element_copy_text(self->selector_word, v->text);
}
void take_word(selector_element* self, project_file*, element_line_value* v) {
  element_copy_text(v->text, self->selector_word);
}
void apply_next(selector_element* self, const element_line_value* v) {
  element_load_target_line(&self->head, &selector_type, &self->next_point, v->text, "kovetkezo", "E4158");
}
void take_next(selector_element* self, project_file* file, element_line_value* v) {
  element_gather_path(&self->head, &selector_type, &self->next_point, file, v->text);
}

// The first column is the key in the project file; changing one cuts the tie to lines already
// saved under it. The number of entries also goes to the saving code through std::size.
const element_line<selector_element> selector_lines[] = {
    {"cel", element_line_kind::text, &apply_targets, &take_targets},
    {"kivalaszto", element_line_kind::text, &apply_word, &take_word},
    {"kovetkezo", element_line_kind::text, &apply_next, &take_next},
};

void load(selector_element* self, const active_chunk_context* context) {
  project_file* file = element_begin_placed_load(&self->head, &selector_type, context, self->position, &self->room);
  element_load_table(self, &selector_type, context, file, selector_lines);
}

void save_lines(game_element* element, const active_chunk_context* context, project_file* file, std::int32_t* size,
                const char* what) {
  element_save_table(selector_of(element), &selector_type, context, file, size, what, selector_lines);
}

}  // namespace

const element_type selector_type = {
    "game element", "selector", &element_class_handler<selector_element>, &selector_chunk, &describe,
    {"E4156", "E5028", "E5114", "E5115", nullptr, "E4432", "E5240", "E4159"},
};

void selector_element::construct() {
  element_construct(&head, &selector_type, &default_connect);
  for (float& v : position) v = 0.0f;
  room = nullptr;
  // Both points get the empty handler because the element uses them for sending alone.
  target_point.init(&empty_connect_handler);
  selector_word[0] = '\0';
  next_point.init(&empty_connect_handler);
}

void selector_element::destruct() {
  // The outputs are unlinked while the head still stands; the head goes last, in reverse of
  // construct.
  element_unlink_point(&next_point);
  element_unlink_point(&target_point);
  element_destruct(&head);
}

std::int32_t selector_chunk(connect_point* point, command* cmd) {
  selector_element* self = selector_of(element_of_chunk_point(point));
  if (command_int(cmd, 0) == msg_chunk_load) {
    load(self, command_ptr<active_chunk_context>(cmd, 1));
    return 0;
  }
  return element_chunk_saving(point, cmd, &selector_type, self->position, self->room,
                              static_cast<std::uint32_t>(std::size(selector_lines)), &save_lines);
}
