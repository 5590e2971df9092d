/*
 * Keeps one directed force and lends it to the bodies of sensing partners. Loading reads the
 * parameter lines, closes the sensor's own load and then aims the force for the first time. After
 * that sensor_owner attaches the force at a partner when a contact begins and detaches it when the
 * contact ends, while force_owner may aim it again at a force record. Both callbacks work on the
 * same unit, so the force has to exist for as long as a contact can.
 */
#include "elements/world/force_sensor_element.h"

#include "core/configuration.h"
#include "core/messages.h"

namespace {

force_sensor_element* force_of(void* unit) { return static_cast<force_sensor_element*>(unit); }

const sensor_element_codes force_sensor_codes = {
    "E4180", "E4181", "E5032", "select_effective: Nem ismert kivalasztas !", "E4174", "E4175", "E4176", "E4177",
    "E4178", 0,
};

// ---- parameter lines ----------------------------------------------------------------

void apply_direct(force_sensor_element* self, const world_line_value* v) {
  // The volume becomes direct only when sensor_element_read_direct accepts the text; otherwise its
  // setting is left alone.
  if (sensor_element_read_direct(&self->base, v->text)) self->base.volume.set_direct_only(1);
}
void apply_direction(force_sensor_element* self, const world_line_value* v) {
  // Only the name is kept. The chunk is looked up at each aiming, so a wrong name is reported at
  // the end of load() and not here.
  element_copy_text(self->direction_chunk, v->text);
}
// With 1000 milliseconds per second, 9.8 is stored as 0.0000098.
void apply_acceleration(force_sensor_element* self, const world_line_value* v) {
  // Per second squared to per millisecond squared.
  self->acceleration = v->real / (configuration.milliseconds_per_second() * 1000.0f);
}
void apply_speed_maximum(force_sensor_element* self, const world_line_value* v) {
  self->speed_maximum = v->real / configuration.milliseconds_per_second();
}
void apply_flags(force_sensor_element* self, const world_line_value* v) { self->apply_flags(v->whole); }

// A line's index in the file is its index here, so the order is part of the file's format.
// "sebesseg_maximum" (3) has to precede "flags" (4), because apply_flags hands the stored maximum
// to the force at once.
const world_line<force_sensor_element> force_sensor_lines[] = {
    {"erzekelo", world_line_kind::text, &apply_direct},
    {"irany", world_line_kind::text, &apply_direction},
    {"gyorsulas", world_line_kind::real, &apply_acceleration},
    {"sebesseg_maximum", world_line_kind::real, &apply_speed_maximum},
    {"flags", world_line_kind::whole, &apply_flags},
    {"select", world_line_kind::text, &sensor_apply_select<force_sensor_element>},
    {"mikor_hat", world_line_kind::whole, &sensor_apply_mikor_hat<force_sensor_element>},
    {"follow", world_line_kind::text, &sensor_apply_follow<force_sensor_element>},
    {"hato_object", world_line_kind::text, &sensor_apply_shape<force_sensor_element>},
    {"tovabbkapcsolas", world_line_kind::text, &sensor_apply_pass_on<force_sensor_element>},
};


// "terminate"; a plain function, since a template argument may not point
// into the type record for every compiler the fuzz build uses.
std::int32_t process_terminate(void* unit, command_line*) {
  // The void pointer is taken as the game_element at the unit's start, so base must stay the first
  // member of the unit.
  element_release_unit(static_cast<game_element*>(unit), &force_sensor_type.frame);
  return 0;
}

const command_entry force_sensor_commands[] = {
    {"on", &sensor_process_on},
    {"off", &sensor_process_off},
    {"terminate", &process_terminate},
    {nullptr, nullptr},
};

}  // namespace

const world_type force_sensor_type =
    make_world_type("erohatas", &force_sensor_element::class_handler, &force_sensor_element::chunk, "E5122");

// ---- the unit ----------------------------------------------------------------------

void force_sensor_element::construct() {
  sensor_element_construct(&base, &force_sensor_type, &force_sensor_codes, &force_sensor_element::default_connect,
                           &force_sensor_element::sensor_owner);
  force.owner = owner_callback{this, &force_sensor_element::force_owner};
  force.init();
  acceleration = 0.0f;
  speed_maximum = 0.0f;
  // Without a "flags" line the force is aimed again at each force record, from the sensor's place.
  fixed_direction = 0;
  from_body = 0;
  direction_chunk[0] = '\0';
}

// The volume is released before the force, because the contact ends it reports go through
// sensor_owner and hand force.point to the partners. The head goes last, as those reports still
// use the unit.
void force_sensor_element::destruct() {
  sensor_element_destruct_begin(&base);
  base.pass_on.release();
  element_unlink_point(&base.link_point);
  element_unlink_point(&base.follow_point);
  // Ends the contacts: each partner is told to detach the force.
  base.volume.release();
  // No body keeps a link to a force that is gone.
  force.release();
  element_destruct(&base.head);
}

// A missing bit switches its setting off as well. For example 18 (16 + 2) caps the speed and aims
// from the body, while in 17 (16 + 1) the 16 has no effect, since force_owner returns on the fixed
// bit first.
void force_sensor_element::apply_flags(std::int32_t flags) {
  fixed_direction = (flags & 1) ? 1 : 0;
  if (flags & 2)
    force.set_speed_maximum(speed_maximum);
  else
    force.clear_speed_maximum();
  force.set_mass_scaled((flags & 4) ? 1 : 0);
  force.set_exclusive((flags & 8) ? 1 : 0);
  from_body = (flags & 16) ? 1 : 0;
}

// The chunk is loaded anew on each call, so a direction element that has moved is aimed at where
// it is now. From (1, 0, 0) to a chunk at (4, 0, 4) the difference is (3, 0, 4); the magnitude is
// passed apart from it.
void force_sensor_element::set_force_accelerate(const vector* from) {
  chunk_connect direction;
  direction.init();
  direction.request_project_file(&base.head.chunk_point);
  char names[element_text_size];
  // Loading works on the copy, since direction_chunk is needed whole for the report and for the
  // next call.
  element_copy_text(names, direction_chunk);
  if (!direction.load(names)) {
    // The report does not come back, so the connection is let go before it.
    direction.destroy();
    base.fatal_with("E4182", "set_force_accelerate: Nem tudtuk betolteni az iranyt kijelolo pozicio chunk-ot: %s !",
                    direction_chunk);
  }
  const place to = world_place_of(&direction);
  direction.destroy();
  const vector d{to.position.x - from->x, to.position.y - from->y, to.position.z - from->z};
  force.set_by_direction(acceleration, &d);
}

void force_sensor_element::load(sensor_element_base* b, const active_chunk_context* context) {
  auto* self = reinterpret_cast<force_sensor_element*>(b);
  project_file* file = sensor_element_load_open(b, context);
  sensor_load_table(self, context, file, force_sensor_lines);
  sensor_element_load_close(b);
  const place at = sensor_element_place(b);
  // Aiming comes last because it needs the acceleration and the chunk name from the lines. With a
  // fixed direction this is the only time it happens.
  self->set_force_accelerate(&at.position);
}

// ---- handlers ----------------------------------------------------------------------

std::int32_t force_sensor_element::chunk(connect_point* point, command* cmd) {
  return sensor_element_chunk(point, cmd, &force_sensor_type, &force_sensor_element::load);
}

std::int32_t force_sensor_element::class_handler(connect_point* point, command* cmd) {
  return element_class_handler<force_sensor_element>(point, cmd);
}

std::int32_t force_sensor_element::default_connect(connect_point* point, command* cmd) {
  return sensor_element_default(point, cmd, &force_sensor_type, &force_sensor_element::process, false, false);
}

void force_sensor_element::process(game_element* element, command_line* line) {
  element_process(element, &force_sensor_type.frame, force_sensor_commands, line);
}

std::int32_t force_sensor_element::sensor_owner(void* owner, command* cmd) {
  force_sensor_element* self = force_of(owner);
  // Whatever ends this element inside the report, the element is freed
  // after the sensor's own code has returned.
  sensor_report_scope busy(&self->base);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(&self->base.head, &force_sensor_type.frame, command_ptr<char>(cmd, 1));
      return 0;
    case msg_contact_begin: {
      // The partner gets the address of the one force.point, not a force of its own, and the
      // contact's end sends the same address back.
      command attach[2] = {command_word(std::int32_t{msg_force_attach}), command_word(&self->force.point)};
      command_ptr<connect_point>(cmd, 1)->call(attach);
      return 0;
    }
    // Nothing to do: once attached, the force stays with the partner until the contact ends.
    case msg_contact_step:
      return 0;
    case msg_contact_end: {
      command detach[2] = {command_word(std::int32_t{msg_force_detach}), command_word(&self->force.point)};
      command_ptr<connect_point>(cmd, 1)->call(detach);
      return 0;
    }
    default:
      self->base.fatal("E5120", "sensor: Nem kiertekelheto command !");
  }
}

std::int32_t force_sensor_element::force_owner(void* owner, command* cmd) {
  force_sensor_element* self = force_of(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(&self->base.head, &force_sensor_type.frame, command_ptr<char>(cmd, 1));
      return 0;
    case msg_force_record: {
      // The direction found at load stays in use.
      if (self->fixed_direction != 0) return 0;
      if (self->from_body != 0) {
        // The starting point is the position carried by the record, so bodies in different spots
        // are pushed along different lines.
        self->set_force_accelerate(force_record::of(cmd)->position);
        return 0;
      }
      // The sensor's place is read anew, so a sensor that has moved since the last record is aimed
      // from where it stands.
      const place at = sensor_element_place(&self->base);
      self->set_force_accelerate(&at.position);
      return 0;
    }
    default:
      self->base.fatal("E5121", "force: Nem kiertekelheto command !");
  }
}
