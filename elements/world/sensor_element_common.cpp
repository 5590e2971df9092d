/*
 * Runs the common life of a sensor unit: construction, loading, switching and a deferred end.
 * While loading points at the chunk's context, the line functions shape the sensor and make its
 * links; closing the load then fixes it in place or ties it to the followed element. Switching
 * stores the on state and passes through one rule that decides whether the sensor is active. An
 * end asked for inside a sensor report is carried out later by a message to the unit's own ending
 * record, which gives back the hold that the report left.
 */
#include "elements/world/sensor_element_common.h"

#include <cstddef>
#include <cstring>

#include "core/messages.h"
#include "physics/sensor_selectors.h"
#include "render/scene/piece.h"

namespace {

// The record is embedded in the unit, so taking its offset from its address gives the unit. This
// holds only for a record that is the ending member of a sensor_element_base.
sensor_element_base* base_of_ending(timer_user_record* user) {
  return reinterpret_cast<sensor_element_base*>(reinterpret_cast<char*>(user) -
                                                offsetof(sensor_element_base, ending));
}

std::int32_t ending_event(timer_user_record* user, command* cmd) {
  sensor_element_base* base = base_of_ending(user);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(&base->head, &base->type->frame, command_ptr<char>(cmd, 1));
      return 0;
    case msg_run_deferred:
    case msg_event_returned:
      // Delivered, or handed back (a refused moment): outside the sensor's
      // code either way.
      if (base->ending_queued == 0) return 0;
      // Cleared before the let-go, which may free the unit and this field with it. The test above
      // ignores a message for which no hold is left to give back.
      base->ending_queued = 0;
      element_let_go(&base->head);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

void sensor_element_base::fatal(const char* code, const char* message) {
  element_fatal(&head, &type->frame, code, message);
}

void sensor_element_base::fatal_with(const char* code, const char* format, const char* text) {
  element_fatal_format(&head, &type->frame, code, format, text);
}

void sensor_element_construct(sensor_element_base* base, const world_type* type, const sensor_element_codes* codes,
                              connect_handler default_handler, owner_handler sensor_handler) {
  element_construct(&base->head, &type->frame, default_handler);
  base->type = type;
  base->codes = codes;
  base->volume.owner = owner_callback{base, sensor_handler};
  base->volume.init();
  // 3 matches no case in sensor_element_select, so "on" or "off" before a rule of 0, 1 or 2 is set
  // ends in the unknown_selection error.
  base->selection = 3;
  base->on = 0;
  base->effective = 0;
  base->link_point.init(&empty_connect_handler);
  base->follow_point.init(&empty_connect_handler);
  base->pass_on.init();
  base->where = place{vector{0.0f, 0.0f, 0.0f}, nullptr};
  base->loading = nullptr;
  base->follow_connection.init();
  base->ending.construct(&ending_event);
  base->ending_queued = 0;
}

sensor_report_scope::sensor_report_scope(sensor_element_base* b) : base(b) { element_hold(&b->head); }

sensor_report_scope::~sensor_report_scope() {
  game_element* head = &base->head;
  // busy at 1 means this scope has the last hold. With nested reports the inner scope just lets
  // go, and the outer one queues the end; ending_queued keeps it from being queued twice.
  if (head->busy == 1 && head->end_pending && base->ending_queued == 0) {
    // Stays held until the ending event lets it go.
    base->ending_queued = 1;
    const command message[1] = {command_word(std::int32_t{msg_run_deferred})};
    event_control.schedule_message(&base->ending, event_control.event_time, message, 1);
    return;
  }
  element_let_go(head);
}

void sensor_element_destruct_begin(sensor_element_base* base) {
  // Never let go: a destroy asked for while the parts are released (a
  // contact's exit message relayed back to this unit) only marks it, and
  // the handlers that the releases run do not free it under themselves.
  element_hold(&base->head);
  // Cleared before the record is destroyed: if a queued message is handed back then, ending_event
  // returns without letting go of the unit.
  base->ending_queued = 0;
  base->ending.destroy();
}

void sensor_element_line_of(command_line* line, const char* text) {
  line->construct();
  std::size_t n = std::strlen(text);
  // Longer text is cut to leave room for the end mark. The length excludes that mark: "hatas"
  // gives length 5 with the zero at text[5].
  if (n > element_text_size - 1) n = element_text_size - 1;
  std::memcpy(line->text, text, n);
  line->text[n] = '\0';
  line->length = static_cast<std::uint32_t>(n);
}

void sensor_element_set_category_and_mask(sensor_element_base* base, const char* text) {
  command_line line;
  sensor_element_line_of(&line, text);
  // A category of -1 after the read means direct mode, handled at the end of this function.
  std::int32_t category = -1, mask = 0;
  if (!sensor_read_selectors(&category, &mask, &line))
    base->fatal_with(base->codes->bad_selection, "set_category_and_mask: Hibás kategoria kiválasztó string: %s",
                     text);
  base->volume.set_category(category);
  if (base->codes->sensing == 1)
    base->volume.add_senses(static_cast<std::uint32_t>(mask));
  else
    base->volume.add_am(static_cast<std::uint32_t>(mask));
  if (category != -1) {
    base->volume.set_direct_only(0);
    return;
  }
  // The link is tested at this moment, so a type with this code must have its direct link made
  // before its selection is applied. A null code skips the test.
  if (base->codes->no_direct_link != nullptr && !base->link_point.is_connected())
    base->fatal(base->codes->no_direct_link,
                "set_category_and_mask: Nincs megadva kozvetlen erzekelo, de megis ez van kivalasztva !");
  base->volume.set_direct_only(1);
}

void sensor_element_select(sensor_element_base* base, std::int32_t value) {
  // Stored so that sensor_element_set_on can apply the same rule again whenever the on state
  // changes.
  base->selection = value;
  switch (value) {
    case 0:
      base->effective = 1;
      break;
    case 1:
      base->effective = base->on;
      break;
    case 2:
      // The inverse rule: with selection 2, "on" makes on 1 and effective 0, so the sensor stops;
      // "off" makes effective 1 and it senses again.
      base->effective = base->on != 1 ? 1 : 0;
      break;
    default:
      base->fatal(base->codes->unknown_selection, base->codes->selection_message);
  }
  base->volume.set_active(base->effective);
}

void sensor_element_set_on(sensor_element_base* base, std::uint32_t value) {
  // Must be stored first, as the rule reads it. The sensor is switched before pass_on fires, so
  // whatever that sets off meets the sensor in its new state.
  base->on = value;
  sensor_element_select(base, base->selection);
  // Fires on each command, even when nothing changed for the sensor: under rule 0 an "off" leaves
  // it active but is still passed on.
  if (value == 1)
    base->pass_on.on();
  else
    base->pass_on.off();
}

std::int32_t sensor_process_on(void* unit, command_line*) {
  sensor_element_set_on(static_cast<sensor_element_base*>(unit), 1);
  return 0;
}

std::int32_t sensor_process_off(void* unit, command_line*) {
  sensor_element_set_on(static_cast<sensor_element_base*>(unit), 0);
  return 0;
}

void sensor_element_read_follow(sensor_element_base* base, const char* name) {
  // A second "follow" line would leave the first connection held.
  base->follow_connection.destroy();
  world_follow_open(&base->head, base->type, &base->follow_connection, &base->follow_point, name,
                    base->codes->follow_line);
}

void sensor_element_read_shape(sensor_element_base* base, const char* name) {
  const active_chunk_context* context = base->loading;
  // A radius in the context wins over the line: the name is then neither loaded nor checked.
  if (context->radius_given == 1) {
    base->volume.build_geometry(sensor::sphere);
    base->volume.set_sphere(context->radius);
    return;
  }
  chunk_connect shape;
  shape.init();
  char names[element_text_size];
  element_copy_text(names, name);
  if (shape.load(names)) {
    if (!shape.is_object2()) {
      shape.destroy();
      base->fatal_with(base->codes->not_an_object, "chunk(load): Ez nem object: %s !", name);
    }
    const auto* p = static_cast<const piece*>(shape.get_object());
    // The chunk can be of the right kind and still give no object, which is reported with the same
    // error.
    if (p == nullptr) {
      shape.destroy();
      base->fatal_with(base->codes->not_an_object, "chunk(load): Ez nem object: %s !", name);
    }
    // Replaces the place taken from the context, but only if the piece is in a room.
    // sensor_element_load_close uses the result, so this must run before it.
    if (p->in_room != nullptr) base->where = place{p->place.position, p->in_room};
    base->volume.build_geometry(sensor::model);
    base->volume.set_model(p);
    base->volume.transform_modell(&p->place);
    shape.destroy();
    return;
  }
  shape.destroy();
  // A name that cannot be loaded is an error, while a line without a name falls back to the
  // context's boundary box.
  if (element_holds_a_name(name))
    base->fatal_with(base->codes->shape_line, "chunk(load): Nem jo [hato_object] van megadva: %s !", name);
  base->volume.build_geometry(sensor::box_shape);
  base->volume.set_box(context->boundary);
}

int sensor_element_read_direct(sensor_element_base* base, const char* name) {
  chunk_connect partner;
  partner.init();
  char names[element_text_size];
  element_copy_text(names, name);
  if (!partner.load(names)) {
    partner.destroy();
    if (element_holds_a_name(name))
      base->fatal_with(base->codes->direct_line, "chunk(load): Nem jo [erzekelo] van megadva: %s !", name);
    // No name is allowed here: link_point stays unconnected, and a later "direct" selection is
    // refused if the type has a no_direct_link code.
    return 0;
  }
  // The partner must be on link_point first, since connect_direct is given that point to reach it.
  partner.connect_unit(&base->link_point);
  base->volume.connect_direct(&base->link_point);
  partner.destroy();
  return 1;
}

void sensor_element_read_pass_on(sensor_element_base* base, const char* name) {
  element_load_switch_line(&base->head, &base->type->frame, &base->pass_on, name, base->codes->pass_on_line);
}

project_file* sensor_element_load_open(sensor_element_base* base, const active_chunk_context* context) {
  // Only the pointer is kept, so the context must last until sensor_element_load_close sets it
  // back to null.
  base->loading = context;
  return world_load_placed(&base->head, base->type, context, &base->where);
}

void sensor_element_load_close(sensor_element_base* base) {
  // Whether follow_point was linked decides the placing: unlinked, the sensor stands at where;
  // linked, its operator point is carried by the followed element, with where as the starting
  // place.
  if (!base->follow_point.is_connected()) {
    base->volume.contain.set_static_place(&base->where);
  } else {
    world_follow_carry(&base->follow_connection, &base->follow_point, base->volume.get_operator_point(),
                       &base->where);
  }
  base->follow_connection.destroy();
  base->loading = nullptr;
}

place sensor_element_place(sensor_element_base* base) {
  // Starts from the origin and no room, so the result has set values before get_place is asked to
  // fill it.
  place at{vector{0.0f, 0.0f, 0.0f}, nullptr};
  base->volume.contain.get_place(&at);
  return at;
}

std::int32_t sensor_element_chunk(connect_point* point, command* cmd, const world_type* type,
                                  void (*load)(sensor_element_base* base, const active_chunk_context* context)) {
  switch (command_int(cmd, 0)) {
    case msg_chunk_load:
      load(reinterpret_cast<sensor_element_base*>(element_of_chunk_point(point)),
           command_ptr<active_chunk_context>(cmd, 1));
      return 0;
    case msg_chunk_position: {
      const place at = sensor_element_place(reinterpret_cast<sensor_element_base*>(element_of_chunk_point(point)));
      const float position[3] = {at.position.x, at.position.y, at.position.z};
      element_answer_position(cmd, position, at.in_room);
      return 0;
    }
    default:
      return element_chunk_common(point, cmd, &type->frame);
  }
}

std::int32_t sensor_element_default(connect_point* point, command* cmd, const world_type* type,
                                    void (*process)(game_element* element, command_line* line), bool answers_place,
                                    bool takes_direct) {
  auto* base = reinterpret_cast<sensor_element_base*>(element_of_default_point(point));
  switch (command_int(cmd, 0)) {
    // Accepted without effect: the place comes from loading or from the followed element, and the
    // message must not reach the common cases.
    case msg_set_position:
      return 0;
    case msg_get_place:
      // A type that does not answer leaves the switch, so the message is treated by
      // element_default_common like an unlisted one. The direct-link case below does the same.
      if (!answers_place) break;
      base->volume.contain.get_place(command_ptr<place>(cmd, 1));
      return 0;
    case msg_direct_connect:
      if (!takes_direct) break;
      return sensor::direct_connect(&base->volume.direct_point, cmd);
    case msg_connect_default:
      // The answer is 0 whether or not the sensor follows an element.
      base->follow_point.send(cmd);
      return 0;
    default:
      break;
  }
  return element_default_common(point, cmd, &type->frame, process);
}
