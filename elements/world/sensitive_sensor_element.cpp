/*
 * Binds the shared sensor unit to a relay: command lines and force messages that the sensor
 * reports go out through link_point, while contact begin, step and end stop here. Loading opens
 * the unit, runs the line table and then places the sensor; its "cel" line fills link_point. Text
 * commands come in the other way, from the default point through process to the command table.
 */
#include "elements/world/sensitive_sensor_element.h"

#include "core/messages.h"

namespace {

// The owner pointer was stored as a sensor_element_base; the cast holds because base is the
// element's first member and so shares its address.
sensitive_sensor_element* sensitive_of(void* unit) { return static_cast<sensitive_sensor_element*>(unit); }

// The first null lets "direct" be selected without a link, and the second stands for the absent
// "erzekelo" line. The closing 1 sends the selection bits to the senses word.
const sensor_element_codes sensitive_sensor_codes = {
    "E4190", nullptr, "E5034", "select_sensitive: Nem ismert kivalasztas !", nullptr, "E4186", "E4187", "E4188",
    "E4189", 1,
};

// ---- parameter lines ----------------------------------------------------------------

void apply_target(sensitive_sensor_element* self, const world_line_value* v) {
  // Only a temporary for making the link. It is destroyed before either fatal call too, because
  // those do not return.
  chunk_connect target;
  target.init();
  char names[element_text_size];
  element_copy_text(names, v->text);
  if (!target.load(names)) {
    target.destroy();
    // A name that fails to load is reported with its text; a line without a name is an error as
    // well, since this type needs a target.
    if (element_holds_a_name(v->text))
      self->base.fatal_with("E4185", "chunk(load): Nem jol van megadva a [cel]: %s !", v->text);
    self->base.fatal("E1032", "chunk(load): Nincs az erzekeles cel aktiv eleme megadva !");
  }
  target.connect_unit(&self->base.link_point);
  target.destroy();
}

// Each kind must suit the field its function reads: "mikor_hat" takes v->whole, the others
// v->text.
const world_line<sensitive_sensor_element> sensitive_sensor_lines[] = {
    {"cel", world_line_kind::text, &apply_target},
    {"select", world_line_kind::text, &sensor_apply_select<sensitive_sensor_element>},
    {"mikor_hat", world_line_kind::whole, &sensor_apply_mikor_hat<sensitive_sensor_element>},
    {"follow", world_line_kind::text, &sensor_apply_follow<sensitive_sensor_element>},
    {"hato_object", world_line_kind::text, &sensor_apply_shape<sensitive_sensor_element>},
    {"tovabbkapcsolas", world_line_kind::text, &sensor_apply_pass_on<sensitive_sensor_element>},
};


// "terminate"; a plain function, since a template argument may not point
// into the type record for every compiler the fuzz build uses.
std::int32_t process_terminate(void* unit, command_line*) {
  element_release_unit(static_cast<game_element*>(unit), &sensitive_sensor_type.frame);
  return 0;
}

// The null row marks the end, as the table is passed on without a count.
const command_entry sensitive_sensor_commands[] = {
    {"on", &sensor_process_on},
    {"off", &sensor_process_off},
    {"terminate", &process_terminate},
    {nullptr, nullptr},
};

}  // namespace

const world_type sensitive_sensor_type =
    make_world_type("erzekelo", &sensitive_sensor_element::class_handler, &sensitive_sensor_element::chunk, "E5125");

// ---- the unit ----------------------------------------------------------------------

void sensitive_sensor_element::construct() {
  sensor_element_construct(&base, &sensitive_sensor_type, &sensitive_sensor_codes,
                           &sensitive_sensor_element::default_connect, &sensitive_sensor_element::sensor_owner);
}

void sensitive_sensor_element::destruct() {
  sensor_element_destruct_begin(&base);
  base.pass_on.release();
  element_unlink_point(&base.follow_point);
  // The sensor goes while the target is still linked: the gravity's and the
  // fields' detaches (and the zones' exit messages) of its ending contacts
  // reach the target, so no force stays linked to the body it served.
  base.volume.release();
  element_unlink_point(&base.link_point);
  // The head goes last because handlers run by the steps above still hold and let go of it.
  element_destruct(&base.head);
}

void sensitive_sensor_element::load(sensor_element_base* b, const active_chunk_context* context) {
  auto* self = reinterpret_cast<sensitive_sensor_element*>(b);
  project_file* file = sensor_element_load_open(b, context);
  // The lines must run between open and close: a shape line reads base.loading, which open sets
  // and close clears.
  sensor_load_table(self, context, file, sensitive_sensor_lines);
  sensor_element_load_close(b);
}

// ---- handlers ----------------------------------------------------------------------

std::int32_t sensitive_sensor_element::chunk(connect_point* point, command* cmd) {
  return sensor_element_chunk(point, cmd, &sensitive_sensor_type, &sensitive_sensor_element::load);
}

std::int32_t sensitive_sensor_element::class_handler(connect_point* point, command* cmd) {
  return element_class_handler<sensitive_sensor_element>(point, cmd);
}

std::int32_t sensitive_sensor_element::default_connect(connect_point* point, command* cmd) {
  // The two flags make this type answer msg_get_place and accept msg_direct_connect, so it can be
  // the receiving end of a direct link.
  return sensor_element_default(point, cmd, &sensitive_sensor_type, &sensitive_sensor_element::process, true, true);
}

void sensitive_sensor_element::process(game_element* element, command_line* line) {
  element_process(element, &sensitive_sensor_type.frame, sensitive_sensor_commands, line);
}

std::int32_t sensitive_sensor_element::sensor_owner(void* owner, command* cmd) {
  sensitive_sensor_element* self = sensitive_of(owner);
  // Whatever ends this element inside the report, the element is freed
  // after the sensor's own code has returned.
  sensor_report_scope busy(&self->base);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(&self->base.head, &sensitive_sensor_type.frame, command_ptr<char>(cmd, 1));
      return 0;
    case msg_command_line:
    case msg_force_attach:
    case msg_force_detach:
      self->base.link_point.send(cmd);
      return 0;
    // Contacts need no action here, but without these cases they would fall into the fatal
    // default.
    case msg_contact_begin:
    case msg_contact_step:
    case msg_contact_end:
      return 0;
    default:
      self->base.fatal("E5124", "sensor: Nem kiertekelheto command !");
  }
}
