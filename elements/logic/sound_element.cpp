/*
 * Joins a sound device and a contain mover into one unit of a level. Text commands act directly on
 * the device, while the mover holds the place and hands the position to the device through a
 * callback. Loading sets the place from the chunk context and then applies the parameter lines.
 * These lines have no saving side, and the chunk handler passes what it does not know to the
 * common code.
 */
#include "elements/logic/sound_element.h"

#include <cstddef>

#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/report.h"
#include "elements/logic/element_class.h"
#include "elements/logic/element_lines.h"

namespace {

sound_element* sound_of(game_element* element) { return reinterpret_cast<sound_element*>(element); }

// The element ignores every notice of its device.
std::int32_t ignore_device(void*, command*) { return 0; }

// Reads the mover at each request, so no second copy of the position has to be kept in step.
void place_position(void* owner, vector* out) { static_cast<sound_element*>(owner)->place.get_position(out); }

// The contain mover's owner callback.
std::int32_t place_owner(void* owner, command* cmd) {
  sound_element* self = static_cast<sound_element*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      // The mover has no identity of its own here; it answers with that of the sound device.
      return sound_device_identify(&self->sound, cmd);
    // The place is static, so these notices are accepted and call for nothing.
    case msg_synced_transform:
    case msg_player_near:
    case msg_room_visible:
    case msg_room_reached:
      return 0;
    // An unknown message is fatal. The branch gives no return value and so depends on report_end
    // not coming back.
    default:
      report_begin("game device", "sound", "E5108");
      report_message("contain_mover: Nem kiertekelheto command !");
      report_name_piece("");
      report_trail_owner(&self->sound.owner);
      report_end();
  }
}

// ---- text commands ---------------------------------------------------------------

std::int32_t process_on(void* unit, command_line*) {
  static_cast<sound_element*>(unit)->sound.play();
  return 0;
}
std::int32_t process_off(void* unit, command_line*) {
  static_cast<sound_element*>(unit)->sound.stop();
  return 0;
}
std::int32_t process_lock(void* unit, command_line*) {
  static_cast<sound_element*>(unit)->sound.set_enabled(0);
  return 0;
}
std::int32_t process_unlock(void* unit, command_line*) {
  static_cast<sound_element*>(unit)->sound.set_enabled(1);
  return 0;
}
std::int32_t process_terminate(void* unit, command_line*) {
  // The cast from the plain pointer needs head to be the first member. The unit may be gone after
  // this call, so nothing touches it afterwards.
  element_release_unit(static_cast<game_element*>(unit), &sound_type);
  return 0;
}

const command_entry sound_commands[] = {
    {"on", &process_on},     {"off", &process_off},           {"lock", &process_lock},
    {"unlock", &process_unlock}, {"terminate", &process_terminate}, {nullptr, nullptr},
};

void process(game_element* element, command_line* line) { element_process(element, &sound_type, sound_commands, line); }

std::int32_t default_connect(connect_point* point, command* cmd) {
  return element_default_common(point, cmd, &sound_type, &process);
}

// ---- parameter lines -------------------------------------------------------------

void apply_sound(sound_element* self, const element_line_value* v) { self->sound.set_sound(v->text); }
void apply_flags(sound_element* self, const element_line_value* v) {
  // Bit 0 alone is looked at: 3 turns the positional mode on, while 2 leaves the device as init
  // set it.
  if (v->whole & 1) self->sound.set_positional(1);
}
void apply_follow(sound_element* self, const element_line_value* v) { self->sound.set_follow(v->text); }
void apply_end_sound(sound_element* self, const element_line_value* v) { self->sound.set_end_sound(v->text); }

// The last column is null because this element does not write its lines back.
const element_line<sound_element> sound_lines[] = {
    {"hang_neve", element_line_kind::text, &apply_sound, nullptr},
    {"flags", element_line_kind::whole, &apply_flags, nullptr},
    {"follow", element_line_kind::text, &apply_follow, nullptr},
    {"hang_vége", element_line_kind::text, &apply_end_sound, nullptr},
};

void load(sound_element* self, const active_chunk_context* context) {
  const place at{vector{context->position[0], context->position[1], context->position[2]},
                 static_cast<room*>(context->room)};
  // The place is set before the lines, so a line that makes the device ask for its position finds
  // it ready.
  self->place.set_static_place(&at);
  project_file* file = project_file_control.current;
  // This load takes the current project file itself, so it must also check that there is one; the
  // table cannot be read without it.
  if (file == nullptr) element_fatal(&self->head, &sound_type, "E4462", "chunk(load): Nincs project file !");
  element_load_table(self, &sound_type, context, file, sound_lines);
}

}  // namespace

const element_type sound_type = {
    "game element", "sound", &element_class_handler<sound_element>, &sound_chunk, nullptr,
    {"E4462", "E5250", "E5251", "E5252", "E4463", nullptr, nullptr, nullptr},
};

void sound_element::construct() {
  element_construct(&head, &sound_type, &default_connect);
  sound.init();
  // The callbacks keep the bare address of the element, so it must not move in memory between
  // construct and destruct.
  sound.owner = owner_callback{this, &ignore_device};
  place.owner = owner_callback{this, &place_owner};
  place.init();
  sound.place_source = sound_place_source{this, &place_position};
}

void sound_element::destruct() {
  // The sound goes before the place, because its place source reads the mover.
  sound.release();
  place.release();
  element_destruct(&head);
}

std::int32_t sound_chunk(connect_point* point, command* cmd) {
  sound_element* self = sound_of(element_of_chunk_point(point));
  switch (command_int(cmd, 0)) {
    case msg_chunk_load:
      load(self, command_ptr<active_chunk_context>(cmd, 1));
      return 0;
    case msg_chunk_position: {
      place at;
      // The element has no position field of its own, so the answer comes from the mover, together
      // with the room.
      self->place.get_place(&at);
      const float position[3] = {at.position.x, at.position.y, at.position.z};
      element_answer_position(cmd, position, at.in_room);
      return 0;
    }
    default:
      return element_chunk_common(point, cmd, &sound_type);
  }
}
