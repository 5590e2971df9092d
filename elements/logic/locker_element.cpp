/*
 * Wraps a locker device in a level element. On msg_chunk_load the lines of the chunk are read
 * through a table, whose handlers set the device's targets, its seen test and the place of its
 * zone; afterwards text commands change the holds and the switch, while the zone and event
 * callbacks work the device by themselves. The load context is shared with the line handlers
 * through the loading field, which is set only while the table is read.
 */
#include "elements/logic/locker_element.h"

#include <cstddef>

#include "core/chunk_connect.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "elements/logic/element_class.h"
#include "elements/logic/element_lines.h"

namespace {

// Relies on head being the first member, so that element and head have the same address.
locker_element* locker_of(game_element* element) { return reinterpret_cast<locker_element*>(element); }

// The element hears nothing from its device.
std::int32_t ignore_device(void*, command*) { return 0; }

// The device's zone and event handlers run with the element held: a target
// told "lock" or "unlock" from there may end the locker ("terminate" sent
// back), which is then destroyed once the device has finished.
std::int32_t zone_entry(void* owner, command* cmd) {
  locker_element* self = static_cast<locker_element*>(owner);
  element_busy_scope busy(&self->head);
  return locker_device::zone_owner(&self->device, cmd);
}
std::int32_t event_entry(timer_user_record* user, command* cmd) {
  // The record lies inside the device, which lies inside the element, so both offsets are taken
  // off to reach the element.
  locker_element* self = reinterpret_cast<locker_element*>(reinterpret_cast<char*>(user) -
                                                           offsetof(locker_element, device) -
                                                           offsetof(locker_device, event_socket));
  element_busy_scope busy(&self->head);
  return locker_device::event_connect(user, cmd);
}

// ---- text commands ---------------------------------------------------------------

std::int32_t process_on(void* unit, command_line*) {
  static_cast<locker_element*>(unit)->device.set_on(1);
  return 0;
}
std::int32_t process_off(void* unit, command_line*) {
  // Switching off keeps the holds counted: if any remain, a later "on" sends "lock" again.
  static_cast<locker_element*>(unit)->device.set_on(0);
  return 0;
}
std::int32_t process_lock(void* unit, command_line*) {
  // Text holds go into the same count as the unseen hold. Two "lock" commands need two "unlock"
  // commands, and the targets stay locked as long as the zone is unseen.
  static_cast<locker_element*>(unit)->device.lock();
  return 0;
}
std::int32_t process_unlock(void* unit, command_line*) {
  static_cast<locker_element*>(unit)->device.unlock();
  return 0;
}

// The row of nulls ends the table and must stay last.
const command_entry locker_commands[] = {
    {"on", &process_on},         {"off", &process_off},
    {"lock", &process_lock},     {"unlock", &process_unlock},
    {"terminate", &element_process_terminate<&locker_type>},
    {nullptr, nullptr},
};

void process(game_element* element, command_line* line) {
  element_process(element, &locker_type, locker_commands, line);
}

std::int32_t default_connect(connect_point* point, command* cmd) {
  // A target may end the locker while it is told (a "terminate" sent back):
  // the frame's entry keeps the element until the send is over.
  return element_default_common(point, cmd, &locker_type, &process);
}

// ---- chunk(load) ---------------------------------------------------------------------

void load_targets(locker_element* self, const char* names) {
  chunk_connect connection;
  connection.init();
  connection.request_project_file(&self->head.chunk_point);
  // The connection cuts the names in place: it gets a copy.
  char copy[element_text_size];
  element_copy_text(copy, names);
  // A failed load is an error only when the text holds a name; a text without one goes on with
  // nothing to link. The report shows names, as the copy may be cut by now.
  if (!connection.load(copy) && element_holds_a_name(names)) {
    connection.destroy();
    element_fatal_format(&self->head, &locker_type, "E4196", "chunk(load): Nem jo cel van megadva: %s !", names);
  }
  // The device holds its unseen hold now: the new targets hear "lock".
  self->device.set_target(&connection);
  connection.destroy();
}

void load_visibility(locker_element* self, std::int32_t value, const active_chunk_context* context) {
  // Any value other than 0 and 1 chooses mode 0, where every drawing counts, so no radius is asked
  // of the chunk.
  if (value != 0 && value != 1) {
    self->device.visibility_mode = 0;
    self->device.set_radius(1.0f);
    return;
  }
  // The numbers of the line are not those of the device: 0 in the line becomes mode 2, the view
  // test, and 1 stays mode 1, the reach test. Both measure the sphere, hence the radius check
  // below.
  self->device.visibility_mode = value == 0 ? 2 : 1;
  if (context->radius_given != 1)
    element_fatal(&self->head, &locker_type, "E4463", "chunk(load): Szükség van sugárra !");
  self->device.set_radius(context->radius);
}

// Places the zone in one of three ways: with no name at the element's own position, with a
// followed unit that offers a mover on that mover, and otherwise at the position the unit answers.
// A name that cannot be loaded is reported.
void load_follow(locker_element* self, const char* name, const active_chunk_context* context) {
  chunk_connect connection;
  connection.init();
  char copy[element_text_size];
  element_copy_text(copy, name);
  if (!connection.load(copy)) {
    connection.destroy();
    if (element_holds_a_name(name))
      element_fatal_format(&self->head, &locker_type, "E4339", "chunk(load): Nem tudtuk betölteni a follow-t: %s",
                           name);
    const place at{vector{context->position[0], context->position[1], context->position[2]},
                   static_cast<room*>(context->room)};
    self->device.zone.set_static_place(&at);
    return;
  }
  // A temporary point: the asked unit links its default point to it, and is_connected() below is
  // how an offer is recognised.
  connect_point offered;
  offered.init(&empty_connect_handler);
  command ask[2] = {command_word(std::int32_t{msg_connect_default}), command_word(&offered)};
  connection.send_command(ask);
  if (offered.is_connected()) {
    // The followed element joins the zone to its mover.
    command join[2] = {command_word(std::int32_t{msg_connect_operator}),
                       command_word(&self->device.zone.operator_point)};
    offered.send(join);
    // The offered point lives on the stack, so it must be unlinked before it goes out of scope;
    // the join was made with the zone's own operator_point and does not depend on it.
    element_unlink_point(&offered);
  } else {
    // Words 0 to 2 of the answer are the coordinates and word 3 is the room. They start as zeros,
    // so a word left unwritten reads as 0 or as no room.
    command answer[4] = {};
    connection.get_position(answer);
    const place at{vector{command_float(answer, 0), command_float(answer, 1), command_float(answer, 2)},
                   command_ptr<room>(answer, 3)};
    self->device.zone.set_static_place(&at);
  }
  connection.destroy();
}

// ---- parameter lines -------------------------------------------------------------

void apply_targets(locker_element* self, const element_line_value* v) { load_targets(self, v->text); }
void apply_visibility(locker_element* self, const element_line_value* v) {
  // Needs loading to be set, so it may run only from within load(); the same holds for
  // apply_follow.
  load_visibility(self, v->whole, self->loading);
}
void apply_follow(locker_element* self, const element_line_value* v) { load_follow(self, v->text, self->loading); }

// The kind in a row must match the member its handler reads: text for the two name lines, whole
// for the visibility.
const element_line<locker_element> locker_lines[] = {
    {"cél", element_line_kind::text, &apply_targets, nullptr},
    {"láthatóság", element_line_kind::whole, &apply_visibility, nullptr},
    {"follow", element_line_kind::text, &apply_follow, nullptr},
};

void load(locker_element* self, const active_chunk_context* context) {
  project_file* file = project_file_control.current;
  if (file == nullptr) element_fatal(&self->head, &locker_type, "E4462", "chunk(load): Nincs project file !");
  // The line handlers take no context argument and find it here. It is cleared after the table
  // because the context belongs to the caller of the load.
  self->loading = context;
  element_load_table(self, &locker_type, context, file, locker_lines);
  self->loading = nullptr;
}

}  // namespace

// E4462 and E4463 are also written out in load and load_visibility, so a changed code has to be
// changed in both places.
const element_type locker_type = {
    "game element", "locker", &element_class_handler<locker_element>, &locker_chunk, nullptr,
    {"E4462", "E5250", "E5251", "E5252", "E4463", nullptr, nullptr, nullptr},
};

void locker_element::construct() {
  element_construct(&head, &locker_type, &default_connect);
  loading = nullptr;
  // Set before device.construct(), as the device expects. The device's notify stays 0 here, so the
  // owner gets no lock notices.
  device.owner = owner_callback{this, &ignore_device};
  device.construct();
  // These two lines must follow device.construct(), which sets the device's own handlers in the
  // same fields. In the other order the entries that hold the element during a callback would be
  // overwritten.
  device.zone.owner = owner_callback{this, &zone_entry};
  device.event_socket.handler = &event_entry;
}

void locker_element::destruct() {
  // The device goes before the head, since its callbacks use the head for the busy scope.
  device.destruct();
  element_destruct(&head);
}

std::int32_t locker_chunk(connect_point* point, command* cmd) {
  locker_element* self = locker_of(element_of_chunk_point(point));
  switch (command_int(cmd, 0)) {
    case msg_chunk_load:
      load(self, command_ptr<active_chunk_context>(cmd, 1));
      return 0;
    case msg_chunk_position: {
      place at;
      // The answer is the zone's present place, so a locker that follows a mover reports where the
      // zone is now, not where the chunk was loaded.
      self->device.zone.get_place(&at);
      const float position[3] = {at.position.x, at.position.y, at.position.z};
      element_answer_position(cmd, position, at.in_room);
      return 0;
    }
    default:
      return element_chunk_common(point, cmd, &locker_type);
  }
}
