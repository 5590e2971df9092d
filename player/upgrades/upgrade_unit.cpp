/*
 * Holds what the upgrade units share: the head with its body, sensor, animation clock and pick-up,
 * and the helpers that load, place and draw models. Messages arrive at the upgrade point, the
 * timing point and the two owner callbacks; the body's room messages start the drawing through the
 * unit's kind record, and the sensor's contact starts the pick-up. A unit is constructed with its
 * sensor off, given its models by set_type, and released in two halves around its own models. The
 * busy count puts off its destruction while a pick-up is sending.
 */
#include "player/upgrades/upgrade_unit.h"

#include "core/command_line.h"
#include "core/messages.h"
#include "core/placement.h"
#include "core/report.h"
#include "elements/logic/element_frame.h"
#include "physics/sensor_selectors.h"
#include "render/scene/piece.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_light.h"
#include "schedule/event_control.h"
#include "schedule/timed_control.h"

namespace {

constexpr const char* group_label = "game";
// The sensor selector of what the player's body senses as an upgrade.
constexpr std::int32_t upgrade_selector = 3;

upgrade_head* of_upgrade_point(connect_point* point) {
  return unit_of<upgrade_head>(point, offsetof(upgrade_head, upgrade_point));
}
upgrade_head* of_timing_point(connect_point* point) {
  return unit_of<upgrade_head>(point, offsetof(upgrade_head, timing_point));
}

// Keeps the unit alive while a handler that sends outwards runs.
struct upgrade_busy {
  // A count and not a flag, so that nested scopes work: the unit stays busy until the outermost
  // one ends.
  upgrade_head* unit;
  explicit upgrade_busy(upgrade_head* u) : unit(u) { ++u->busy; }
  ~upgrade_busy() { --unit->busy; }
  upgrade_busy(const upgrade_busy&) = delete;
  upgrade_busy& operator=(const upgrade_busy&) = delete;
};

// A chunk name as a text that chunk_connect::load may cut.
struct name_text {
  char text[element_text_size];
  explicit name_text(const char* name) { element_copy_text(text, name); }
};

}  // namespace

float upgrade_now() { return event_control.event_time; }

// ---- reports -------------------------------------------------------------------------

void upgrade_head::identify(char* text) {
  report_identify(text, group_label, type->unit, "");
  report_identify_arrow(text);
  upgrade_point.identify_peers(text);
}

void upgrade_head::fatal(const char* code, const char* message) {
  report_begin(group_label, type->unit, code);
  report_message(message);
  report_trail(&upgrade_point);
  report_end();
}

void upgrade_head::fatal_name(const char* code, const char* format, const char* name) {
  report_begin(group_label, type->unit, code);
  report_message_format(format, name);
  report_trail(&upgrade_point);
  report_end();
}

void upgrade_unknown_kind(upgrade_head* unit) {
  unit->fatal("E5264", "set_type: Nincs ilyen tipusu upgrade !");
}

// ---- life ----------------------------------------------------------------------------

void upgrade_head::construct(const upgrade_kind* kind_type, float sensor_radius) {
  upgrade_point.init(&upgrade_head::upgrade);
  timing_point.init(&upgrade_head::timing_connect);
  type = kind_type;
  kind = 0;
  taken = 0;
  ball_offset = vector{0.0f, 0.0f, 0.0f};
  phase = 0.0f;
  timing_connected = 0;
  timing_count = 0;
  last_time = 0.0f;
  busy = 0;
  end_pending = 0;
  body.owner = owner_callback{this, &upgrade_head::contain_owner};
  body.init();
  body.set_group_0();
  sense.init();
  sense.owner = owner_callback{this, &upgrade_head::sensor_owner};
  // Off until set_type has loaded the models, so a half-built unit cannot be picked up.
  sense.set_active(0);
  std::int32_t category = 0, mask = 0;
  sensor_select_category_and_mask(&category, &mask, upgrade_selector);
  sense.set_category(category);
  sense.set_am(static_cast<std::uint32_t>(mask));
  sense.set_sphere(sensor_radius);
}

// Called before the unit releases its models, so no clock message comes in during the rest of the
// teardown. The flag keeps a unit that never linked from being disconnected.
void upgrade_head::release_timing() {
  if (timing_connected == 1) {
    timed_control.disconnect_child(&timing_point);
    timing_connected = 0;
  }
  element_unlink_point(&timing_point);
}

// The upgrade point goes last, after the models, body and sensor.
void upgrade_head::release_rest() {
  body.release();
  sense.release();
  element_unlink_point(&upgrade_point);
}

// Nothing may touch the unit after a call that was not put off, as its block is then gone; the
// callers return at once.
void upgrade_head::end() {
  if (busy > 0) {
    // The element sees the unit gone at once; the block goes back once the
    // handler that runs has returned.
    end_pending = 1;
    element_unlink_point(&upgrade_point);
    return;
  }
  global_active_control.destroy_element(this);
}

// ---- place, riding and the animation clock ---------------------------------------------

void upgrade_head::set_place(const place* at) {
  body.set_static_place(at);
  sense.contain.set_static_place(at);
}

// Joins body and sensor to the mover one after the other with the same message, so that what is
// drawn and what is sensed move together.
void upgrade_head::ride(connect_point* ride_point) {
  if (!ride_point->is_connected()) return;
  command join[2] = {command_word(std::int32_t{msg_connect_operator}), command_word(&body.operator_point)};
  ride_point->send(join);
  command_set_ptr(join, 1, sense.get_operator_point());
  ride_point->send(join);
}

void upgrade_head::start_timing() {
  if (timing_connected == 0) {
    // last_time starts at the present only when the link is new, so the time a unit spent undrawn
    // does not show up as a jump of the phase.
    timed_control.connect_child(&timing_point);
    last_time = upgrade_now();
    timing_connected = 1;
  }
  // Renewed at each drawing step and counted down by clock_shift.
  timing_count = 2;
}

// A drawn unit gets its count back to 2 between shifts. Without a drawing step the first shift
// takes it to 1 and still moves last_time along with the clock, and the second takes it to 0 and
// drops the link.
void upgrade_head::clock_shift(float delta) {
  --timing_count;
  if (timing_count > 0) {
    last_time += delta;
    return;
  }
  if (timing_connected == 1) {
    timed_control.disconnect_child(&timing_point);
    timing_connected = 0;
  }
}

// At a rate of 0.2, 16 ms add 3.2 degrees; the first call after linking adds 0, and so does a
// second call at the same event time. The phase is not wrapped at 360: a ring turned by 1.1 times
// the phase would jump by 36 degrees there.
void upgrade_head::advance(float rate) {
  start_timing();
  const float now = upgrade_now();
  const float dt = now - last_time;
  last_time = now;
  phase += dt * rate;
}

// The body stands at the foot point, and ball_offset leads from there to the main piece. It is
// added as it is, without any turning by the body.
place upgrade_head::model_place() {
  place at{};
  body.get_place(&at);
  at.position = vector{at.position.x + ball_offset.x, at.position.y + ball_offset.y, at.position.z + ball_offset.z};
  return at;
}

// ---- the pick-up ---------------------------------------------------------------------

void upgrade_head::pick_up(connect_point* sensing) {
  // A unit that stays after its pick-up gives only once.
  if (type->ends_at_pick_up == 0 && taken == 1) return;
  {
    // The call below may lead to a remove message for this unit. While the scope is open, end only
    // notes that, so line, type and kind stay valid until the block closes.
    upgrade_busy scope(this);
    command_line line;
    line.construct();
    line.add(type->word);
    line.add(type->amounts[kind]);
    command give[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    sensing->call(give);
    if (type->ends_at_pick_up == 0) taken = 1;
    line.destruct();
  }
  // Stands outside the block because end would merely be put off again while the count is above 0.
  if (type->ends_at_pick_up == 1 || end_pending == 1) end();
}

// ---- handlers ------------------------------------------------------------------------

std::int32_t upgrade_head::upgrade(connect_point* point, command* cmd) {
  upgrade_head* self = of_upgrade_point(point);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      self->identify(command_ptr<char>(cmd, 1));
      return 0;
    case msg_remove:
      self->end();
      return 0;
    case msg_upgrade_parameter:
      return 0;
    case msg_upgrade_place:
      self->set_place(command_ptr<const place>(cmd, 1));
      return 0;
    case msg_upgrade_ride:
      self->ride(command_ptr<connect_point>(cmd, 1));
      return 0;
    default:
      self->fatal(self->type->upgrade_code, "upgrade: Nem kiertekelheto command !");
  }
}

std::int32_t upgrade_head::timing_connect(connect_point* point, command* cmd) {
  upgrade_head* self = of_timing_point(point);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      self->identify(command_ptr<char>(cmd, 1));
      return 0;
    case msg_clock_shift:
      self->clock_shift(command_float(cmd, 1));
      return 0;
    case msg_clock_shift_done:
      return 0;
    default:
      self->fatal(self->type->timing_code, "timing_connect: Nem kiertekelheto command !");
  }
}

std::int32_t upgrade_head::contain_owner(void* owner, command* cmd) {
  auto* self = static_cast<upgrade_head*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      self->identify(command_ptr<char>(cmd, 1));
      return 0;
    case msg_room_visible:
      // Lights come first and so use the phase of the step before, as update_pieces is what
      // advances it. A unit without lights has a null here.
      if (self->type->update_lights != nullptr) self->type->update_lights(self);
      self->type->update_pieces(self);
      return 0;
    case msg_room_reached:
      // Draws the pieces alone, without adding the lights.
      self->type->update_pieces(self);
      return 0;
    default:
      self->fatal(self->type->contain_code, "contain_mover: Nem kiertekelheto command !");
  }
}

std::int32_t upgrade_head::sensor_owner(void* owner, command* cmd) {
  auto* self = static_cast<upgrade_head*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      self->identify(command_ptr<char>(cmd, 1));
      return 0;
    case msg_contact_begin:
      // Only the beginning of a contact counts; staying in touch or leaving gives nothing more.
      self->pick_up(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_contact_step:
    case msg_contact_end:
      return 0;
    default:
      self->fatal(self->type->sensor_code, "sensor: Nem kiertekelheto command !");
  }
}

// ---- model loading -------------------------------------------------------------------

void upgrade_piece_init(upgrade_piece* part) {
  part->chunk.init();
  // The null marks a part with nothing loaded, which the release functions test, so a unit can be
  // destructed before set_type.
  part->copy = nullptr;
  part->offset = vector{0.0f, 0.0f, 0.0f};
}

void upgrade_light_init(upgrade_light* part) {
  part->chunk.init();
  part->copy = nullptr;
  part->offset = vector{0.0f, 0.0f, 0.0f};
  part->base_colour = vector{0.0f, 0.0f, 0.0f};
}

void upgrade_piece_release(upgrade_piece* part) {
  if (part->copy != nullptr) part->copy->destroy();
  part->copy = nullptr;
  part->chunk.destroy();
}

void upgrade_light_release(upgrade_light* part) {
  if (part->copy != nullptr) scene_light::destroy(part->copy);
  part->copy = nullptr;
  part->chunk.destroy();
}

void upgrade_load_piece(upgrade_head* unit, upgrade_piece* part, const char* name, upgrade_load_codes codes) {
  name_text names(name);
  if (!part->chunk.load(names.text))
    unit->fatal_name(codes.load, "set_type: Nem tudtuk betolteni az egyik object chunk-ot: %s !", name);
  if (!part->chunk.is_object2()) unit->fatal_name(codes.type, "set_type: Ez nem object: %s !", name);
  // The unit moves and turns its own clone and leaves the chunk's object as loaded. The chunk
  // stays held until the part is released.
  part->copy = static_cast<const piece*>(part->chunk.get_object())->clone();
}

piece* upgrade_copy_piece(upgrade_piece* part) {
  return static_cast<const piece*>(part->chunk.get_object())->clone();
}

void upgrade_load_light(upgrade_head* unit, upgrade_light* part, const char* name, upgrade_load_codes codes,
                        const char* load_text) {
  name_text names(name);
  if (!part->chunk.load(names.text)) unit->fatal_name(codes.load, load_text, name);
  if (!part->chunk.is_light2()) unit->fatal_name(codes.type, "set_type: Ez nem fenyforras: %s !", name);
  part->copy = scene_light::create(static_cast<const scene_light*>(part->chunk.get_object()));
  // Kept apart from the copy's colour, which the pulse overwrites.
  part->base_colour = part->copy->color;
}

// Only the position is needed, so the chunk is held just for this call and let go on both paths,
// before the failure is reported too.
vector upgrade_foot_point(upgrade_head* unit, const char* name, const char* code) {
  chunk_connect foot;
  foot.init();
  name_text names(name);
  if (!foot.load(names.text)) {
    foot.destroy();
    unit->fatal_name(code, "set_type: Nem tudtuk betolteni a talppont kijelölö chunk-ot: %s !", name);
  }
  command at[4] = {0, 0, 0, 0};
  foot.get_position(at);
  foot.destroy();
  return vector{command_float(at, 0), command_float(at, 1), command_float(at, 2)};
}

// ---- drawing -------------------------------------------------------------------------

void upgrade_place_piece(piece* copy, const place* at, const vector* offset) {
  copy->in_room = at->in_room;
  copy->place.position = at->position;
  if (offset != nullptr)
    copy->place.position = vector{at->position.x + offset->x, at->position.y + offset->y, at->position.z + offset->z};
}

// Needed again at each drawing step; a unit hides a piece by not calling this.
void upgrade_enter_piece(piece* copy) { scene_control.project_dynamic_object(copy); }

void upgrade_place_light(upgrade_light* part, const place* at, const vector* offset) {
  scene_light* light = part->copy;
  light->in_room = at->in_room;
  light->position = at->position;
  if (offset != nullptr)
    light->position = vector{at->position.x + offset->x, at->position.y + offset->y, at->position.z + offset->z};
}

void upgrade_add_light(upgrade_light* part) { scene_control.add_frame_light(part->copy); }

// Scales the loaded colour and not the current one, so factors do not pile up: a base of 0.6 gives
// 0.3 at factor 0.5 and 0.6 again at factor 1.
void upgrade_set_colour(upgrade_light* part, float factor) {
  const vector& base = part->base_colour;
  part->copy->color = vector{base.x * factor, base.y * factor, base.z * factor};
}

// The angles are whole attitudes in degrees, not steps, which is why callers pass the running
// phase.
void upgrade_turn(piece* copy, float x, float y, float z) {
  const vector angles{x, y, z};
  placement::set_angles(&copy->place, &angles);
}
