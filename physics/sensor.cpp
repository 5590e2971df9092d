/*
 * Turns a sensor's current path and shape into timed contact events. refresh sends both to the
 * partners already in contact, which plan the contact's end in check_contact, and to the direct
 * links and rooms, where test_pair plans a begin. A plan queues one event on the timer of either
 * side; event_connect then links or unlinks the two points and the owner of the effect side is
 * told. An inactive, stale or shapeless sensor plans nothing, as do_sensor_detect turns it away.
 * Telling an owner may end the sensor, which is why drop_contacts and contain_handler, among
 * others, hold an end_guard.
 */
#include "physics/sensor.h"

#include <cstddef>
#include <cstring>

#include "core/configuration.h"
#include "core/memory_simple.h"
#include "core/messages.h"
#include "core/report.h"
#include "physics/collision/collision_detect.h"
#include "physics/excluder.h"
#include "physics/operator_link.h"
#include "physics/physics_report.h"
#include "physics/sensor_selectors.h"
#include "render/scene/piece.h"
#include "render/scene/static_model_list.h"
#include "physics/gravity.h"

namespace {

constexpr const char* unit_label = "sensor";

// Words of the detection payload (msg_detect, msg_detect_list).
namespace detect_word {
// Word 0 is the message code, so the fields start at 1 and the count of 5 takes the code in.
// refresh fills the words in this order and the receivers read them back by these positions.
constexpr int block = 1, movement = 2, kind = 3, datum = 4, count = 5;
}

// Valid only for a block that is the contact member of a sensor. The handlers use it on their own
// points; of a partner's block only the bit words are read and the points' addresses taken.
sensor* of_block(sensor_contact_block* b) {
  return reinterpret_cast<sensor*>(reinterpret_cast<char*>(b) - offsetof(sensor, contact));
}
sensor* of_effect(connect_point* p) {
  return of_block(unit_of<sensor_contact_block>(p, offsetof(sensor_contact_block, effect_point)));
}
sensor* of_sensitive(connect_point* p) {
  return of_block(unit_of<sensor_contact_block>(p, offsetof(sensor_contact_block, sensitive_point)));
}
sensor* of_timer(timer_user_record* u) {
  return reinterpret_cast<sensor*>(reinterpret_cast<char*>(u) - offsetof(sensor, timer));
}

bool is_static(const sensor* s) { return s->movement.kind == movement_record::fixed_place; }

// Built anew for each test, because it takes the event time of the moment.
collision_setup setup_now() {
  return collision_setup::from_configuration(event_control.event_time, &global_scratch_arena.memory);
}

// Questions about mass, speed and force that arrive over a contact concern the body, so its
// operator answers them. True means the command is dealt with.
bool to_operator(sensor* s, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_get_mass:
    case msg_set_speed:
    case msg_get_speed:
    case msg_get_speed_vector:
    case msg_get_force_sum:
      s->contain.send_to_operator(cmd);
      return true;
    default:
      return false;
  }
}

// A stale path keeps do_sensor_detect at 0, so nothing is planned from it. A sensor in a fixed
// place keeps its path and stays ready.
void mark_moved(sensor* s) {
  if (is_static(s)) return;
  s->movement.stale = 1;
  command cmd[1] = {command_word(std::int32_t{msg_operator_notify})};
  s->contain.send_to_operator(cmd);
}

// A contact's end planned from the partner's new path (a receiver of msg_detect).
void check_contact(sensor* s, const command* cmd, bool at_effect) {
  // The receiver's own shape and path are needed as well as the sender's; without them no end is
  // planned here.
  std::uint32_t kind = 0;
  const void* datum = nullptr;
  if (s->do_sensor_detect(&kind, &datum) == 0) return;
  auto* other = command_ptr<sensor_contact_block>(cmd, detect_word::block);
  step_result r{&s->movement, command_ptr<const movement_record>(cmd, detect_word::movement), 0.0f};
  const collision_setup setup = setup_now();
  if (step_out_detect(kind, datum, static_cast<std::uint32_t>(command_int(cmd, detect_word::kind)),
                      command_ptr<const void>(cmd, detect_word::datum), &r, &setup) == 0)
    return;
  // The effect point goes first in every contact helper, so the side the message came in on
  // decides whose point is which.
  if (at_effect)
    contact_release(&s->contact.effect_point, &other->sensitive_point, r.time);
  else
    contact_release(&other->effect_point, &s->contact.sensitive_point, r.time);
}

// Word 2 names the block asked about. Word 1 is only ever raised to 1, so one matching peer is
// enough whatever the others do.
void answer_query(sensor* s, command* cmd) {
  if (command_ptr<sensor_contact_block>(cmd, 2) == &s->contact) command_set_int(cmd, 1, 1);
}

// A contact less than 0.5 after the start of this path, or before it, is moved to the start: with
// a start of 10.0, a time of 10.3 becomes 10.0, while 10.5 stays.
void move_time(sensor* s, command* cmd) {
  if (command_float(cmd, 1) - s->movement.start_time < 0.5f) command_set_float(cmd, 1, s->movement.start_time);
}

// Word 1, the partner's point, travels in the event, so event_connect knows whom to link or
// unlink; word 2 is the time it is queued for.
timed_event* queue_partner(sensor* s, std::int32_t code, const command* cmd) {
  command message[2] = {command_word(code), cmd[1]};
  return event_control.schedule_message(&s->timer, command_float(cmd, 2), message, 2);
}

// The effect side has left its event in word 3, and the sensitive side's event is linked to it.
// The link lets whichever event comes up first find its counterpart.
void link_partner(timed_event* event, command* cmd) {
  auto* partner = command_ptr<timed_event>(cmd, 3);
  if (partner == nullptr)
    command_set_ptr(cmd, 3, event);
  else
    event->node.link_before(&partner->node);
}

// Both sides may move the time before anything is queued, and n sees what e has made of it. With
// starts of 10.0 and 10.4, a time of 10.3 becomes 10.0 and then 10.4, and both events get 10.4.
// The effect point must be called first with the record, since the sensitive side links its event
// to the one left in word 3.
void plan(connect_point* e, connect_point* n, float time, std::int32_t code) {
  command when[2] = {command_word(std::int32_t{msg_contact_time}), command_word(time)};
  e->call(when);
  n->call(when);
  command record[4] = {command_word(code), command_word(n), when[1], command_word(std::int32_t{0})};
  e->call(record);
  command_set_ptr(record, 1, e);
  n->call(record);
}

}  // namespace

// ---- contact helpers -------------------------------------------------------------

void contact_connect(connect_point* e, connect_point* n) {
  // The link is made before the owner hears of the begin, so the owner already finds the contact
  // in place.
  e->connect(n);
  command begin[2] = {command_word(std::int32_t{msg_contact_begin}), command_word(n)};
  e->call(begin);
}

void contact_disconnect(connect_point* e, connect_point* n) {
  // Both ends are unlinked before the owner is told. The owner may release the sensor in that
  // call, so it comes last and neither point is touched after it.
  e->remove_peer(n);
  n->remove_peer(e);
  command end[2] = {command_word(std::int32_t{msg_contact_end}), command_word(n)};
  e->call(end);
}

void contact_touch(connect_point* e, connect_point* n, float time) { plan(e, n, time, msg_contact_touch); }

void contact_release(connect_point* e, connect_point* n, float time) { plan(e, n, time, msg_contact_release); }

// ---- the sensor --------------------------------------------------------------------

void sensor::init() {
  timer.construct(&sensor::event_connect);
  // The mover reports to contain_handler, which sees each message before the sensor's path is
  // updated from it.
  contain.owner = owner_callback{this, &sensor::contain_handler};
  contain.init();
  contain.select_parent_is_moving(1);
  contain.select_parent_is_transforming(1);
  contact.am = 0;
  contact.senses = 0;
  contact.effect_point.init(&sensor::effect_connect);
  contact.sensitive_point.init(&sensor::sensitive_connect);
  direct_point.init(&sensor::direct_connect);
  model_point.init(&sensor::modell_control);
  // The sensor starts active but without a shape, so the setters may call refresh in any order:
  // nothing is sent until a shape is set.
  active = 1;
  geometry = no_geometry;
  attachments = 0;
  radius = 0.0f;
  shape_model = nullptr;
  model_identity = 1;
  std::memset(&model_placement, 0, sizeof model_placement);
  std::memset(box, 0, sizeof box);
  movement.init();
  direct_only = 0;
  watches = nullptr;
}

void sensor::release() {
  // Guards held further up the call stack must learn of the end first, so that their steps stop
  // instead of touching this sensor.
  end_watches(&watches);
  // With active at 0, update_gravity can detach but not attach again.
  active = 0;
  update_gravity();
  // The contact ends travel over the links of the two points, so they are sent before those links
  // are cut; the same holds for the leave message on the direct point.
  drop_contacts();
  remove_geometry();
  command leave[2] = {command_word(std::int32_t{msg_direct_disconnect}), command_word(&direct_point)};
  direct_point.send(leave);
  contact.effect_point.disconnect_all();
  contact.sensitive_point.disconnect_all();
  direct_point.disconnect_all();
  contain.release();
  timer.destroy();
}

// The operator is linked first, so the notice sent by mark_moved reaches it.
void sensor::connect_operator(connect_point* operator_point) {
  operator_point->connect(&contain.operator_point);
  mark_moved(this);
}

// Only the value 1 counts as active; the other tests compare with 1 too. The flag is set before
// the gravity and the contacts are brought in line with it.
void sensor::set_active(std::uint32_t flag) {
  active = flag;
  update_gravity();
  if (flag == 1)
    refresh();
  else
    drop_contacts();
}

void sensor::set_category(std::int32_t category) {
  contain.set_group(category);
  update_gravity();
}

// The gravity depends on the senses and not on am, so it needs no update here.
void sensor::set_am(std::uint32_t v) {
  contact.am = v;
  refresh();
}
void sensor::add_am(std::uint32_t v) {
  contact.am |= v;
  refresh();
}
void sensor::set_senses(std::uint32_t v) {
  contact.senses = v;
  update_gravity();
  refresh();
}
void sensor::add_senses(std::uint32_t v) {
  contact.senses |= v;
  update_gravity();
  refresh();
}

// Ends the contacts and plans them afresh from the present path. The owner may release the sensor
// while the ends are told, so refresh runs only if it is still there.
void sensor::reset_contacts() {
  if (active != 1) return;
  end_guard guard(&watches);
  drop_contacts();
  if (guard.gone()) return;
  refresh();
}

void sensor::build_geometry(std::uint32_t kind) {
  // The same kind again keeps the geometry and its arena link; the setters then just replace the
  // radius or the model.
  if (kind == geometry) return;
  remove_geometry();
  switch (kind) {
    case no_geometry:
      break;
    case sphere:
      radius = 0.0f;
      break;
    case model:
    case box_shape:
      model_point.init(&sensor::modell_control);
      // The model lies in the scratch arena. As a user of the arena, the sensor is told through
      // modell_control when that memory is released.
      global_scratch_arena.add_user(&model_point);
      shape_model = nullptr;
      break;
    default:
      physics_fatal(unit_label, "E5043", "build_geometry: Rossz geometria kivalasztas tortent !", &owner);
  }
  geometry = kind;
}

void sensor::remove_geometry() {
  switch (geometry) {
    case model:
    case box_shape:
      model_point.disconnect_all();
      break;
    case no_geometry:
    case sphere:
      break;
    default:
      geometry = no_geometry;
      physics_fatal(unit_label, "E5044", "remove_geometry: Rossz geometria kivalasztas tortent !", &owner);
  }
  geometry = no_geometry;
}

// The radius kept is the widened one, and the mover gets the same value before refresh, so the
// rooms and the pair tests work with one size.
void sensor::set_sphere(float r) {
  build_geometry(sphere);
  radius = r + configuration.sensor_widening();
  contain.set_radius(radius);
  refresh();
}

void sensor::set_model(const piece* p) {
  build_geometry(model);
  shape_model = static_model_list::build(&global_scratch_arena.memory, p);
  model_identity = 1;
  const float w = configuration.sensor_widening();
  shape_model->radius += w;
  // The whole and each of its entries are widened by the same amount; otherwise a test passed on
  // the outer radius could still fail on an entry that was not widened.
  for (std::int32_t i = 0; i < shape_model->entry_count; ++i) shape_model->entries[i].radius += w;
  contain.set_radius(shape_model->radius);
  refresh();
}

void sensor::set_box(const float values[6]) {
  build_geometry(box_shape);
  std::memcpy(box, values, sizeof box);
  shape_model = static_model_list::build_box(&global_scratch_arena.memory, box);
  contain.set_radius(shape_model->radius);
  refresh();
}

// Works for a model only: a box is refused by the second check, and a model whose arena memory was
// released by the first.
void sensor::transform_modell(const placement* p) {
  if (geometry == model && shape_model == nullptr)
    physics_fatal(unit_label, "E4239", "transform_modell: Nincs meg modell definialva !", &owner);
  if (geometry != model) physics_fatal(unit_label, "E4240", "transform_modell: Nincs modell beallitva !", &owner);
  shape_model->rotate(p);
  refresh();
}

// The flag holds back only this sensor's own broadcast to the rooms. Broadcasts that reach it
// through contain_handler are tested as before.
void sensor::set_direct_only(std::uint32_t flag) {
  direct_only = flag;
  refresh();
}

// Sent to the peers of p, each of which links its own point with this direct point in
// direct_connect.
void sensor::connect_direct(connect_point* p) {
  command cmd[2] = {command_word(std::int32_t{msg_direct_connect}), command_word(&direct_point)};
  p->send(cmd);
}

std::uint32_t sensor::do_sensor_detect(std::uint32_t* kind, const void** datum) const {
  // Stale is set when the body's motion has changed and the new path is not yet known.
  if (active != 1 || movement.stale != 0) return 0;
  switch (geometry) {
    case no_geometry:
      return 0;
    case sphere:
      // The datum is the address of the member, not a copy, so it is valid only while the sensor
      // lives. A radius of exactly 0 counts as no shape.
      if (radius == 0.0f) return 0;
      *kind = collision_kind::sphere;
      *datum = &radius;
      return 1;
    case model:
    case box_shape:
      // Null after the arena was released, until a setter builds a new model.
      if (shape_model == nullptr) return 0;
      *kind = collision_kind::model;
      *datum = shape_model;
      return 1;
    default:
      physics_fatal(unit_label, "E5045", "do_sensor_detect: Rossz geometria kivalasztas tortent !",
                    const_cast<owner_callback*>(&owner));
  }
}

void sensor::refresh() {
  std::uint32_t kind = 0;
  const void* datum = nullptr;
  if (do_sensor_detect(&kind, &datum) == 0) return;
  // Flushed before the first send, because the replies queue their new events on this same timer.
  timer.flush();
  // The address of am is also that of the whole contact block, as am is its first field.
  command payload[detect_word::count] = {command_word(std::int32_t{msg_detect}), command_word(&contact.am),
                                         command_word(&movement), command_word(static_cast<std::int32_t>(kind)),
                                         command_word(datum)};
  contact.effect_point.send(payload);
  contact.sensitive_point.send(payload);
  // The same payload under another code: partners in contact look for an end, the others for a
  // begin.
  command_set_int(payload, 0, msg_detect_list);
  direct_point.send(payload);
  if (direct_only == 0) contain.send_to_rooms(payload);
}

// Each contact's end is told at once: the owner of either side may end its
// unit there, this sensor too.
void sensor::drop_contacts() {
  timer.flush();
  command lost[2] = {command_word(std::int32_t{msg_contact_lost}), command_word(&contact.effect_point)};
  // The first send tells this sensor's own owner, who may release it there; the second tells the
  // owners of the sensors it senses.
  end_guard guard(&watches);
  contact.effect_point.send(lost);
  if (guard.gone()) return;
  command_set_ptr(lost, 1, &contact.sensitive_point);
  contact.sensitive_point.send(lost);
}

// Detaches first and then attaches if the conditions hold, so repeated calls leave one attachment
// at most. It needs an active sensor, group 2 and the gravity bit among the senses.
void sensor::update_gravity() {
  const auto m = static_cast<std::uint32_t>(sensor_get_mask(sensor_gravity_selector));
  if (attachments & m) {
    gravity.detach(&contact.sensitive_point);
    attachments &= ~m;
  }
  if (active == 1 && contain.group == 2 && (contact.senses & m)) {
    gravity.attach(&contact.sensitive_point);
    attachments |= m;
  }
}

void sensor::test_pair(const command* payload) {
  std::uint32_t kind = 0;
  const void* datum = nullptr;
  if (do_sensor_detect(&kind, &datum) == 0) return;
  auto* other = command_ptr<sensor_contact_block>(payload, detect_word::block);
  // The sensor's own broadcast can come back to it through the rooms.
  if (other == &contact) return;
  // The two directions are independent. With am 1 here and senses 3 there, 1 & 3 is not zero and
  // the partner senses this one; the reverse compares its am with the senses here.
  const bool sensed = (contact.am & other->senses) != 0, sensing = (other->am & contact.senses) != 0;
  if (!sensed && !sensing) return;
  command query[3] = {command_word(std::int32_t{msg_contact_query}), command_word(std::int32_t{0}),
                      command_word(other)};
  // Peers of both points are asked, and a link in either direction is enough to leave the pair
  // alone: its next step is an end, planned by check_contact.
  contact.effect_point.send(query);
  if (command_int(query, 1) == 0) contact.sensitive_point.send(query);
  if (command_int(query, 1) != 0) return;
  step_result r{&movement, command_ptr<const movement_record>(payload, detect_word::movement), 0.0f};
  const collision_setup setup = setup_now();
  if (step_in_detect(kind, datum, static_cast<std::uint32_t>(command_int(payload, detect_word::kind)),
                     command_ptr<const void>(payload, detect_word::datum), &r, &setup) == 0)
    return;
  // When both directions match, two contacts are planned for the same time, each with its own pair
  // of events.
  if (sensed) contact_touch(&contact.effect_point, &other->sensitive_point, r.time);
  if (sensing) contact_touch(&other->effect_point, &contact.sensitive_point, r.time);
}

// ---- handlers ---------------------------------------------------------------------

std::int32_t sensor::effect_connect(connect_point* point, command* cmd) {
  sensor* s = of_effect(point);
  if (to_operator(s, cmd)) return 0;
  switch (command_int(cmd, 0)) {
    case msg_detect:
      check_contact(s, cmd, true);
      return 0;
    case msg_contact_query:
      answer_query(s, cmd);
      return 0;
    case msg_contact_lost:
      contact_disconnect(point, command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_contact_touch:
      // Handed back in word 3 for the sensitive side to link to.
      command_set_ptr(cmd, 3, queue_partner(s, msg_sensor_event_427, cmd));
      return 0;
    case msg_contact_release:
      command_set_ptr(cmd, 3, queue_partner(s, msg_sensor_event_429, cmd));
      return 0;
    case msg_contact_time:
      move_time(s, cmd);
      return 0;
    case msg_contact_begin:
    case msg_contact_step:
    case msg_contact_end:
      s->owner.send(cmd);
      return 0;
    default:
      // What this side does not handle is passed on to the sensors this one senses.
      return s->contact.sensitive_point.send(cmd);
  }
}

std::int32_t sensor::sensitive_connect(connect_point* point, command* cmd) {
  sensor* s = of_sensitive(point);
  if (to_operator(s, cmd)) return 0;
  switch (command_int(cmd, 0)) {
    case msg_detect:
      check_contact(s, cmd, false);
      return 0;
    case msg_contact_query:
      answer_query(s, cmd);
      return 0;
    case msg_contact_lost:
      contact_disconnect(command_ptr<connect_point>(cmd, 1), point);
      return 0;
    case msg_contact_touch:
      link_partner(queue_partner(s, msg_sensor_event_428, cmd), cmd);
      return 0;
    case msg_contact_release:
      link_partner(queue_partner(s, msg_sensor_event_430, cmd), cmd);
      return 0;
    case msg_contact_time:
      move_time(s, cmd);
      return 0;
    case msg_contact_begin:
    case msg_contact_step:
    case msg_contact_end:
      // Begin, step and end are told on the effect side only, so one arriving here is an error.
      physics_fatal(unit_label, "E1047", "contact::sensitive_connect: Nem tud az erzekelo oldal hatast kifejteni !",
                    &s->owner);
    default:
      return s->owner.send(cmd);
  }
}

std::int32_t sensor::direct_connect(connect_point* point, command* cmd) {
  sensor* s = unit_of<sensor>(point, offsetof(sensor, direct_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), "physics", unit_label, "");
      return 0;
    case msg_detect_list:
      s->test_pair(cmd);
      return 0;
    case msg_direct_connect:
      point->connect(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_direct_disconnect: {
      auto* other = command_ptr<connect_point>(cmd, 1);
      // Both ends drop each other, so neither keeps a pointer to a sensor that is being released.
      point->remove_peer(other);
      other->remove_peer(point);
      return 0;
    }
    default:
      physics_fatal(unit_label, "E5152", "direct_connect: Nem kiertekelheto command !", &s->owner);
  }
}

std::int32_t sensor::modell_control(connect_point* point, command* cmd) {
  sensor* s = unit_of<sensor>(point, offsetof(sensor, model_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), "physics", unit_label, "");
      return 0;
    case msg_scratch_released: {
      // Ending the contacts tells owners, and one may free this sensor; the model pointer is
      // cleared only if it still exists.
      end_guard guard(&s->watches);
      s->drop_contacts();
      if (!guard.gone()) s->shape_model = nullptr;
      return 0;
    }
    default:
      if (s->geometry == box_shape)
        physics_fatal(unit_label, "E5154", "box_control: Nem kiertekelheto command !", &s->owner);
      physics_fatal(unit_label, "E5153", "modell_control: Nem kiertekelheto command !", &s->owner);
  }
}

std::int32_t sensor::event_connect(timer_user_record* user, command* cmd) {
  sensor* s = of_timer(user);
  // Holds only when the command is the message inside an event, so the pointer is used just in the
  // four contact cases below. A returned event comes in word 1 instead.
  timed_event* event =
      reinterpret_cast<timed_event*>(reinterpret_cast<char*>(cmd) - offsetof(timed_event, message));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      physics_identify(cmd, unit_label, &s->owner);
      return 0;
    case msg_event_returned:
      hand_back_partner_events(command_ptr<timed_event>(cmd, 1));
      return 0;
    case msg_event_query_key:
      return 0;
    // Both ends of the path shift by the same amount and its length stays: 100 to 104 shifted by
    // -100 becomes 0 to 4.
    case msg_clock_shifted: {
      const float d = command_float(cmd, 1);
      s->movement.start_time += d;
      s->movement.end_time += d;
      return 0;
    }
    case msg_event_refused:
      physics_fatal(unit_label, "E1046", "event_connect: Tul sok egyideju esemeny erkezett !", &s->owner);
    case msg_sensor_event_427:
      // One event does the work for both sides, so its linked partner is dealt with first, before
      // the contact changes and an owner hears of it.
      hand_back_partner_events(event);
      contact_connect(&s->contact.effect_point, command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_sensor_event_428:
      hand_back_partner_events(event);
      // This event sits on the sensitive side, so the partner's point is the effect point and goes
      // first.
      contact_connect(command_ptr<connect_point>(cmd, 1), &s->contact.sensitive_point);
      return 0;
    case msg_sensor_event_429:
      hand_back_partner_events(event);
      contact_disconnect(&s->contact.effect_point, command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_sensor_event_430:
      hand_back_partner_events(event);
      contact_disconnect(command_ptr<connect_point>(cmd, 1), &s->contact.sensitive_point);
      return 0;
    default:
      physics_fatal(unit_label, "E5150", "event_connect: Nem kiertekelheto command !", &s->owner);
  }
}

std::int32_t sensor::contain_handler(void* self, command* cmd) {
  auto* s = static_cast<sensor*>(self);
  end_guard guard(&s->watches);  // the owner told the step or the contacts' ends may end it
  switch (command_int(cmd, 0)) {
    case msg_identify:
      physics_identify(cmd, unit_label, &s->owner);
      break;
    case msg_moved:
    case msg_placed:
    case msg_at_rest:
    case msg_moving_linear:
    case msg_set_static_place:
    case msg_synced_moving:
    case msg_synced_transform:
    case msg_transform_proposal:
    case msg_transform_trial:
    case msg_transform_applied:
      break;
    case msg_tick_done: {
      command step[1] = {command_word(std::int32_t{msg_contact_step})};
      s->owner.send(step);
      break;
    }
    case msg_transform_placed:
      // Only a model is turned with the body; a box keeps its axes.
      if (s->geometry == model) {
        if (s->shape_model == nullptr)
          physics_fatal(unit_label, "E4241", "transform_modell: Nincs meg modell definialva !", &s->owner);
        s->model_identity = static_cast<std::uint32_t>(command_int(cmd, 1));
        if (const placement* p = command_ptr<const placement>(cmd, 2)) s->model_placement = *p;
        // Identity 1 stands for the unturned model. For other values the last placement received
        // is used, as a null one leaves it unchanged.
        if (s->model_identity == 1)
          s->shape_model->restore();
        else
          s->shape_model->orient(&global_scratch_arena.memory, &s->model_placement);
        mark_moved(s);
      }
      break;
    case msg_operator_release:
      s->drop_contacts();
      break;
    // A broadcast from another sensor says nothing about this body's path, so it skips the mover
    // step below.
    case msg_detect_list:
      s->test_pair(cmd);
      return 0;
    default:
      physics_fatal(unit_label, "E5151", "contain_mover: Nem kiertekelheto command !", &s->owner);
  }
  if (guard.gone()) return 0;
  // A result of 1 calls for new plans, made from the path as just updated.
  if (process_mover_message(&s->movement, cmd) == 1) s->refresh();
  return 0;
}
