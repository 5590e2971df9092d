/*
 * Sends one text line to a partner that comes into contact with the sensor's volume and another
 * when the contact ends, and turns on a signal switcher each time. The volume reports to
 * sensor_owner, which passes the partner, the text and the signal to contact. The texts and
 * signals come from the parameter lines at load, and the texts can later be changed by command.
 * The handling of shape, selection and switching is shared code working on base.
 */
#include "elements/world/effective_sensor_element.h"

#include "core/messages.h"

namespace {

// The pointer must be the address of the element itself; it serves both as the unit of the
// commands and as the owner of the sensor.
effective_sensor_element* effective_of(void* unit) { return static_cast<effective_sensor_element*>(unit); }

const sensor_element_codes effective_sensor_codes = {
    "E4170", "E4171", "E5030", "select_effective: Nem ismert kivalasztas !", "E4162", "E4163", "E4164", "E4165",
    "E4168", 0,
};

// ---- parameter lines ----------------------------------------------------------------

void apply_direct(effective_sensor_element* self, const world_line_value* v) {
  // The direct mode is left to the "select" line.
  sensor_element_read_direct(&self->base, v->text);
}
void apply_entry(effective_sensor_element* self, const world_line_value* v) {
  element_copy_text(self->entry_message, v->text);
}
void apply_exit(effective_sensor_element* self, const world_line_value* v) {
  element_copy_text(self->exit_message, v->text);
}
void load_signal(effective_sensor_element* self, switcher* s, const char* names, const char* code,
                 const char* key) {
  // load gives 0 for an empty list as well as for names that fail, so a second check tells the two
  // apart: a blank line means no signal, while a name that cannot be linked is fatal.
  if (s->load(names) || !element_holds_a_name(names)) return;
  element_fatal_format(&self->base.head, &effective_sensor_type.frame, code,
                       "chunk(load): Nem jo [%s] van megadva: %s !", key, names);
}
void apply_entry_signal(effective_sensor_element* self, const world_line_value* v) {
  load_signal(self, &self->entry_signal, v->text, "E4166", "belepes_jelzo");
}
void apply_exit_signal(effective_sensor_element* self, const world_line_value* v) {
  load_signal(self, &self->exit_signal, v->text, "E4167", "kilepes_jelzo");
}

// The sensor_apply entries are shared templates; the plain functions cover what this sensor adds
// or treats differently.
const world_line<effective_sensor_element> effective_sensor_lines[] = {
    {"erzekelo", world_line_kind::text, &apply_direct},
    {"belepes_uzenet", world_line_kind::text, &apply_entry},
    {"kilepes_uzenet", world_line_kind::text, &apply_exit},
    {"select", world_line_kind::text, &sensor_apply_select<effective_sensor_element>},
    {"mikor_hat", world_line_kind::whole, &sensor_apply_mikor_hat<effective_sensor_element>},
    {"follow", world_line_kind::text, &sensor_apply_follow<effective_sensor_element>},
    {"hato_object", world_line_kind::text, &sensor_apply_shape<effective_sensor_element>},
    {"belepes_jelzo", world_line_kind::text, &apply_entry_signal},
    {"kilepes_jelzo", world_line_kind::text, &apply_exit_signal},
    {"tovabbkapcsolas", world_line_kind::text, &sensor_apply_pass_on<effective_sensor_element>},
};

// ---- text commands ------------------------------------------------------------------

std::int32_t process_step_in(void* unit, command_line* line) {
  element_take_rest(line, effective_of(unit)->entry_message);
  return 0;
}
std::int32_t process_step_out(void* unit, command_line* line) {
  // The text is read when a contact ends, so a change also reaches partners that are already
  // inside.
  element_take_rest(line, effective_of(unit)->exit_message);
  return 0;
}
std::int32_t process_reset(void* unit, command_line*) {
  effective_of(unit)->base.volume.reset_contacts();
  return 0;
}


// "terminate"; a plain function, since a template argument may not point
// into the type record for every compiler the fuzz build uses.
std::int32_t process_terminate(void* unit, command_line*) {
  // Needs the game element at the very start of the unit: base must come first here, and head
  // first in base.
  element_release_unit(static_cast<game_element*>(unit), &effective_sensor_type.frame);
  return 0;
}

const command_entry effective_sensor_commands[] = {
    {"on", &sensor_process_on},
    {"off", &sensor_process_off},
    {"step_in", &process_step_in},
    {"step_out", &process_step_out},
    {"reset", &process_reset},
    {"terminate", &process_terminate},
    {nullptr, nullptr},
};

}  // namespace

const world_type effective_sensor_type =
    make_world_type("hatas", &effective_sensor_element::class_handler, &effective_sensor_element::chunk, "E5118");

// ---- the unit ----------------------------------------------------------------------

void effective_sensor_element::construct() {
  // Hands over sensor_owner, through which the contacts are reported, so the texts and signals
  // below must be ready before any contact can come.
  sensor_element_construct(&base, &effective_sensor_type, &effective_sensor_codes,
                           &effective_sensor_element::default_connect, &effective_sensor_element::sensor_owner);
  entry_message[0] = '\0';
  exit_message[0] = '\0';
  entry_signal.init();
  exit_signal.init();
}

void effective_sensor_element::destruct() {
  sensor_element_destruct_begin(&base);
  // The signals lose their links before the volume is released. The contacts that end there still
  // send the exit message to their partners, but the exit signal no longer has any unit to reach.
  entry_signal.release();
  exit_signal.release();
  base.pass_on.release();
  element_unlink_point(&base.link_point);
  element_unlink_point(&base.follow_point);
  // The contacts still held end: each partner gets the exit message.
  base.volume.release();
  // The head goes last, since an identify request during the release of the volume still reads it.
  element_destruct(&base.head);
}

void effective_sensor_element::contact(connect_point* partner, const char* message, switcher* signal) {
  // The line lives on this stack frame, so the partner has to be done with it when call returns.
  command_line line;
  sensor_element_line_of(&line, message);
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
  partner->call(cmd);
  // The signal lies inside the element, and the partner's reaction may have ended that element;
  // the scope held in sensor_owner keeps the memory until here. Leaving also sends "on", through
  // the exit signal, and not "off".
  signal->on();
}

void effective_sensor_element::load(sensor_element_base* b, const active_chunk_context* context) {
  auto* self = reinterpret_cast<effective_sensor_element*>(b);
  // The lines must be applied between open and close: open supplies the project file, and close
  // finishes the shared part once the settings are in.
  project_file* file = sensor_element_load_open(b, context);
  sensor_load_table(self, context, file, effective_sensor_lines);
  sensor_element_load_close(b);
}

// ---- handlers ----------------------------------------------------------------------

std::int32_t effective_sensor_element::chunk(connect_point* point, command* cmd) {
  return sensor_element_chunk(point, cmd, &effective_sensor_type, &effective_sensor_element::load);
}

std::int32_t effective_sensor_element::class_handler(connect_point* point, command* cmd) {
  return element_class_handler<effective_sensor_element>(point, cmd);
}

std::int32_t effective_sensor_element::default_connect(connect_point* point, command* cmd) {
  return sensor_element_default(point, cmd, &effective_sensor_type, &effective_sensor_element::process, true, false);
}

void effective_sensor_element::process(game_element* element, command_line* line) {
  element_process(element, &effective_sensor_type.frame, effective_sensor_commands, line);
}

std::int32_t effective_sensor_element::sensor_owner(void* owner, command* cmd) {
  effective_sensor_element* self = effective_of(owner);
  // Whatever ends this element inside the report, the element is freed
  // after the sensor's own code has returned.
  sensor_report_scope busy(&self->base);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(&self->base.head, &effective_sensor_type.frame, command_ptr<char>(cmd, 1));
      return 0;
    case msg_contact_begin:
      self->contact(command_ptr<connect_point>(cmd, 1), self->entry_message, &self->entry_signal);
      return 0;
    // Contacts that merely continue are ignored, so a partner gets one line at the beginning and
    // one at the end.
    case msg_contact_step:
      return 0;
    case msg_contact_end:
      self->contact(command_ptr<connect_point>(cmd, 1), self->exit_message, &self->exit_signal);
      return 0;
    default:
      // Does not return, so the branch needs no value.
      self->base.fatal("E5117", "sensor: Nem kiertekelheto command !");
  }
}
