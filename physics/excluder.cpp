/*
 * Turns mover messages into path pieces and path pieces into contacts. A message from the mover
 * reaches contain_handler, which refreshes the movement record and calls detect; detect broadcasts
 * the path, and each receiving excluder runs the shape test and offers a hit to contact
 * resolution. Resolution answers through excluding_connect, which cuts the path and queues the
 * contact, and event_connect resolves it when it falls due. The stale flag of the movement record
 * ties this together: while it is set, the path is neither broadcast nor tested. The owner
 * callback must be set by the owning unit, since init leaves it alone.
 */
#include "physics/excluder.h"

#include <cstddef>
#include <cstring>

#include "core/configuration.h"
#include "core/memory_simple.h"
#include "core/messages.h"
#include "physics/collision/collision_detect.h"
#include "physics/operator_link.h"
#include "physics/physics_report.h"
#include "physics/simple_mover.h"
#include "render/scene/piece.h"
#include "render/scene/static_model_list.h"

namespace {

constexpr const char* unit_label = "excluder";

// Steps back from the embedded timer record to the excluder around it, which holds only while
// timer is a direct member and not a pointer.
excluder* of_timer(timer_user_record* u) {
  return reinterpret_cast<excluder*>(reinterpret_cast<char*>(u) - offsetof(excluder, timer));
}

// A fixed place has no path to cut and no mover to tell, so most handlers below branch on this
// before they touch the movement or the pending contact.
bool is_static(const excluder* e) { return e->movement.kind == movement_record::fixed_place; }

// Built anew for every test, because it carries the current event time and the scratch memory of
// the moment.
collision_setup setup_now() {
  return collision_setup::from_configuration(event_control.event_time, &global_scratch_arena.memory);
}

void notify_operator(excluder* e) {
  command cmd[1] = {command_word(std::int32_t{msg_operator_notify})};
  e->contain.send_to_operator(cmd);
}

// Marks the path as out of date before the mover is told, so anything the notice sets off already
// sees it as unusable. A static body keeps its record.
void mark_moved(excluder* e) {
  if (is_static(e)) return;
  e->movement.stale = 1;
  notify_operator(e);
}

// The movement ends at `end_time` (a contact cuts it there).
void cut_movement(excluder* e, float end_time) {
  // Start, speed and start time stay as they are and only the end is derived again. With start x
  // 1, speed x 4, start time 2.0 and end time 2.5, d is 0.5, end x becomes 3 and the inverse
  // duration 2.
  movement_record& m = e->movement;
  m.end_time = end_time;
  const float d = m.end_time - m.start_time;
  m.end = vector{m.start.x + m.speed.x * d, m.start.y + m.speed.y * d, m.start.z + m.speed.z * d};
  // A piece of no length gets 0 here instead of a division by zero.
  m.inverse_duration = d == 0.0f ? 0.0f : 1.0f / d;
}

void drop_pending_contacts(excluder* e) {
  // The timer asks about its events with msg_event_query, and event_connect picks out those that
  // carry msg_contact_due; other queued events stay.
  if (e->contact_pending == 1) e->timer.remove_by_query(msg_contact_key);
}

void set_speed_through(excluder* e, command* cmd) {
  // A speed from a contact or a holder moves a settled body on: it wakes.
  const vector* wanted = command_ptr<vector>(cmd, 1);
  // A zero speed does not wake the body, so stopping a settled body leaves it settled.
  if (e->rest.settled == 1 && !(wanted->x == 0.0f && wanted->y == 0.0f && wanted->z == 0.0f)) e->rest.wake();
  // The mover works without the fixed speed, so it is taken off here and added back in
  // get_speed_through. With a fixed speed x of 2, a wanted 5 reaches the mover as 3 and is read
  // back as 5.
  if (e->fixed_speed_on == 1) {
    const vector* v = command_ptr<vector>(cmd, 1);
    // The difference goes into a vector and command of its own, so the sender's vector keeps its
    // value.
    vector less{v->x - e->fixed_speed.x, v->y - e->fixed_speed.y, v->z - e->fixed_speed.z};
    command copy[2] = {cmd[0], command_word(&less)};
    e->contain.send_to_operator(copy);
    return;
  }
  e->contain.send_to_operator(cmd);
}

void get_speed_through(excluder* e, command* cmd) {
  // The mover fills in the vector first; the fixed speed is then added to that answer in place.
  e->contain.send_to_operator(cmd);
  if (e->fixed_speed_on == 1) {
    vector* v = command_ptr<vector>(cmd, 1);
    v->x += e->fixed_speed.x;
    v->y += e->fixed_speed.y;
    v->z += e->fixed_speed.z;
  }
}

// Cuts every tie a deactivated body has in time and in grasps: queued events, what it holds, and
// what holds it.
void let_go_all(excluder* e) {
  e->timer.flush();
  e->hold.let_go();
  e->hold.leave_holder();
}

// Tells whether sender and receiver ignore each other: same nonzero group and same group value.
// Group 0 matches nobody, so two bodies of group 0 are tested against each other. The word indices
// are passed in because the two broadcasts place these words differently.
bool same_group(const excluder* e, const command* cmd, int group_word, int value_word) {
  return e->group != 0 && static_cast<std::uint32_t>(command_int(cmd, group_word)) == e->group &&
         cmd[value_word] == e->group_value;
}

void test_broadcast(excluder* e, command* cmd) {
  auto* sender = command_ptr<connect_point>(cmd, exclude_detect_word::sender);
  // The sender word is null once the sending excluder has ended during its own broadcast, and its
  // shape and path must then not be read. A body also receives its own broadcast and skips it
  // here.
  if (sender == nullptr || sender == &e->excluding_point) return;
  if (same_group(e, cmd, exclude_detect_word::group, exclude_detect_word::value)) return;
  std::uint32_t kind = 0;
  const void* data = nullptr;
  // A path marked stale would give contacts for a movement that no longer holds.
  if (e->get_detection_data(&kind, &data) == 0 || e->movement.stale != 0) return;
  collision_result r{};
  // The receiver is side a and the sender side b, in the movements, in the shape arguments and in
  // the points passed to offer; the three must keep the same order.
  r.movement_a = &e->movement;
  r.movement_b = command_ptr<const movement_record>(cmd, exclude_detect_word::movement);
  const collision_setup s = setup_now();
  if (collision_detect(kind, data, static_cast<std::uint32_t>(command_int(cmd, exclude_detect_word::kind)),
                       command_ptr<const void>(cmd, exclude_detect_word::data), &r, &s) == 0)
    return;
  contact_resolution::offer(&e->excluding_point, sender, &r);
}

void test_placement(excluder* e, command* cmd) {
  // An earlier receiver has already refused the place, so this one need not test or be pushed.
  if (cmd[exclude_place_word::ok] == 0) return;
  auto* sender = command_ptr<connect_point>(cmd, exclude_place_word::sender);
  if (sender == nullptr || sender == &e->excluding_point) return;
  if (same_group(e, cmd, exclude_place_word::group, exclude_place_word::value)) return;
  std::uint32_t kind = 0;
  const void* data = nullptr;
  if (e->get_detection_data(&kind, &data) == 0) return;
  // Placement is a question about one moment, so the present position is used and not the path; a
  // stale path therefore does not matter here.
  vector own{};
  e->contain.get_position(&own);
  const collision_setup s = setup_now();
  if (collision_detect_in_moment(kind, data, &own, static_cast<std::uint32_t>(command_int(cmd, exclude_place_word::kind)),
                                 command_ptr<const void>(cmd, exclude_place_word::data),
                                 command_ptr<const vector>(cmd, exclude_place_word::position), &s) == 0)
    return;
  auto* request = command_ptr<transform_request>(cmd, exclude_place_word::request);
  // The place is taken by this body. With go set, the body is asked to move along under the same
  // request, and go afterwards tells whether that worked. With go 0 nothing is pushed and the
  // place counts as refused.
  if (request->go != 0) {
    command push[2] = {command_word(std::int32_t{msg_transform}), command_word(request)};
    e->contain.send_to_operator(push);
  }
  cmd[exclude_place_word::ok] = request->go;
}

// The model in the trial transform of a proposal, or back in its own.
void model_to(excluder* e, std::uint32_t identity, const placement* p, const char* code) {
  // The code tells the calling step apart in the fatal report. The placement is read only when
  // identity is not 1.
  if (e->shape.model == nullptr)
    physics_fatal(unit_label, code, "transform_modell: Nincs meg modell definialva !", &e->owner);
  if (identity == 1)
    e->shape.model->restore();
  else
    e->shape.model->orient(&global_scratch_arena.memory, p);
}

void transform_notice(excluder* e, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_transform_proposal: {
      // Word 1 is the verdict so far; a proposal already refused is not checked again.
      if (command_int(cmd, 1) == 0) return;
      const bool model = e->shape_kind == excluder_shape::model;
      if (model)
        model_to(e, static_cast<std::uint32_t>(command_int(cmd, 2)), command_ptr<const placement>(cmd, 3), "E4234");
      // The rooms are asked while the model stands in its trial transform, since the record sent
      // by check_place points at the model itself. The next step puts it back whatever the answer
      // was, as the proposal may still fail elsewhere.
      if (e->check_place(command_ptr<transform_request>(cmd, 4)) == 0) command_set_int(cmd, 1, 0);
      if (model) model_to(e, e->model_identity, &e->model_placement, "E4234");
      mark_moved(e);
      return;
    }
    case msg_transform_placed: {
      // The accepted transform is kept so that a later proposal can return the model to it. A null
      // placement leaves the stored one unchanged, which is harmless with identity 1.
      e->model_identity = static_cast<std::uint32_t>(command_int(cmd, 1));
      if (const placement* p = command_ptr<const placement>(cmd, 2)) e->model_placement = *p;
      if (e->shape_kind == excluder_shape::model) model_to(e, e->model_identity, &e->model_placement, "E4235");
      mark_moved(e);
      return;
    }
    case msg_transform_trial: {
      auto* request = command_ptr<transform_request>(cmd, 1);
      if (request->go == 0) return;
      // Only a sphere can be carried along by a push; any other shape refuses by clearing go.
      if (e->shape_kind != excluder_shape::sphere) {
        request->go = 0;
        return;
      }
      // The result needs no reading here: go was nonzero, so the answer is in go itself, which the
      // sender reads.
      e->check_place(request);
      mark_moved(e);
      return;
    }
    default:
      return;
  }
}

}  // namespace

void hand_back_partner_events(timed_event* event) {
  // A ring node that points to itself is alone, which ends the loop. The node is unlinked before
  // its user is called, so the partner's handler finds an event with no ties and the loop moves
  // on.
  while (event->node.next != &event->node) {
    ring_node* n = event->node.next;
    n->unlink();
    timed_event* partner = timed_event::of_node(n);
    partner->user->return_event(partner, msg_event_query_key);
  }
}

timed_event* queue_contact_due(timer_user_record* user, command* schedule) {
  const vector* n = command_ptr<const vector>(schedule, 3);
  // The normal is copied by value, because the event outlives the vector that the schedule command
  // points to. This shifts the later words: schedule words 4 to 6 become due words 5 to 7, as the
  // msg_contact_due case reads them.
  command due[8] = {command_word(std::int32_t{msg_contact_due}),
                    schedule[1],
                    command_word(n->x),
                    command_word(n->y),
                    command_word(n->z),
                    schedule[4],
                    schedule[5],
                    schedule[6]};
  timed_event* event = event_control.schedule_message(user, command_float(schedule, 2), due, 8);
  // The same command is meant to pass through both bodies. The first finds word 7 null and leaves
  // its event there; the second finds that event and links its own to it, so either can later
  // withdraw the other.
  auto* partner = command_ptr<timed_event>(schedule, 7);
  if (partner == nullptr)
    command_set_ptr(schedule, 7, event);
  else
    event->node.link_before(&partner->node);
  return event;
}

void excluder::init() {
  timer.construct(&excluder::event_connect);
  excluding_point.init(&excluder::excluding_connect);
  // The parts report back through these callbacks, so each is given its callback before its own
  // init runs.
  contain.owner = owner_callback{this, &excluder::contain_handler};
  contain.init();
  contain.select_parent_is_moving(1);
  contain.select_parent_is_transforming(1);
  // This is the room group that broadcasts are delivered to, separate from the collision group set
  // to 0 below.
  contain.set_group(1);
  rest.owner = owner_callback{this, &excluder::glue};
  rest.init();
  group = 0;
  group_value = 0;
  active = 0;
  // Must be set before the first build_geometry, which compares against it and takes down the old
  // shape.
  shape_kind = excluder_shape::none;
  shape.model = nullptr;
  model_point.init(&excluder::modell_control);
  owner_takes_part = 0;
  contact_pending = 0;
  pending_time = 0.0f;
  hold.owner = owner_callback{this, &excluder::grasp_handler};
  hold.init();
  hold.may_grasp = 1;
  hold.may_be_grasped = 1;
  movement.init();
  model_identity = 1;
  std::memset(&model_placement, 0, sizeof model_placement);
  fixed_speed_on = 0;
  fixed_speed = vector{0.0f, 0.0f, 0.0f};
  broadcasting = nullptr;
}

void excluder::release() {
  // With active at 0, get_detection_data answers 0, so nothing reached during the teardown can
  // test or broadcast this body.
  active = 0;
  // A broadcast of ours still under way (we are ending inside a report that
  // it caused): its receivers must not read our shape or path any more.
  if (broadcasting != nullptr) {
    broadcasting[exclude_detect_word::sender] = 0;
    broadcasting = nullptr;
  }
  // Events go first and the timer itself last, because the steps between can still reach handlers
  // that use it.
  timer.flush();
  hold.let_go();
  hold.leave_holder();
  remove_geometry();
  hold.release();
  contain.release();
  excluding_point.disconnect_all();
  timer.destroy();
}

void excluder::connect_operator(connect_point* operator_point) {
  operator_point->connect(&contain.operator_point);
  // The mass can be asked for only once the mover is connected; the rest counter checks it before
  // the first movement is requested.
  mass_record m{};
  physics_record_init(&m);
  command ask[2] = {command_word(std::int32_t{msg_get_mass}), command_word(&m)};
  contain.send_to_operator(ask);
  rest.check_mass(&m);
  mark_moved(this);
}

void excluder::set_active(std::uint32_t flag) {
  // Any value other than 1 counts as inactive, both here and in get_detection_data.
  active = flag;
  if (flag == 1)
    detect();
  else
    let_go_all(this);
}

void excluder::set_group(std::uint32_t g, std::uintptr_t value) {
  if (g > 3) physics_fatal(unit_label, "E4231", "set_group: Rosz csoport azonosito !", &owner);
  group = g;
  group_value = value;
  // The group decides which bodies are skipped, so the current path is broadcast again under the
  // new one.
  detect();
}

void excluder::set_group_default(std::uint32_t g) {
  // Group 2 takes the owner's address as its value, so excluders of one owner ignore each other
  // but still meet those of other owners. Other groups share the value 0 and ignore all members of
  // the same group and value.
  set_group(g, g == 2 ? reinterpret_cast<std::uintptr_t>(owner.owner) : 0);
}

void excluder::build_geometry(std::uint32_t kind) {
  // Choosing the same kind again keeps the shape and, for a model, its link with the scratch
  // arena.
  if (kind == shape_kind) return;
  remove_geometry();
  switch (kind) {
    case excluder_shape::none:
      break;
    case excluder_shape::sphere:
      shape.model = nullptr;
      // A zero radius keeps the body out of detection until set_sphere writes the real one.
      shape.radius = 0.0f;
      break;
    case excluder_shape::model:
      model_point.init(&excluder::modell_control);
      // The model lives in scratch memory, so the arena must be able to announce its release to
      // modell_control.
      global_scratch_arena.add_user(&model_point);
      shape.model = nullptr;
      break;
    default:
      physics_fatal(unit_label, "E5039", "build_geometry: Rossz geometria kivalasztas tortent !", &owner);
  }
  shape_kind = kind;
}

void excluder::remove_geometry() {
  switch (shape_kind) {
    case excluder_shape::model:
      model_point.disconnect_all();
      break;
    case excluder_shape::none:
    case excluder_shape::sphere:
      break;
    default:
      physics_fatal(unit_label, "E5040", "remove_geometry: Rossz geometria kivalasztas tortent !", &owner);
  }
  shape_kind = excluder_shape::none;
}

std::uint32_t excluder::get_detection_data(std::uint32_t* kind, const void** data) const {
  // Being active is not enough: a sphere of radius 0 or a model not yet built also answers 0. The
  // outputs are then left untouched, so callers preset them.
  if (active != 1) return 0;
  switch (shape_kind) {
    case excluder_shape::none:
      return 0;
    case excluder_shape::sphere:
      if (shape.radius == 0.0f) return 0;
      *kind = collision_kind::sphere;
      *data = &shape.radius;
      return 1;
    case excluder_shape::model:
      if (shape.model == nullptr) return 0;
      *kind = collision_kind::model;
      *data = shape.model;
      return 1;
    default:
      physics_fatal(unit_label, "E5041", "get_detection_data: Rossz geometria kivalasztas tortent !",
                    const_cast<owner_callback*>(&owner));
  }
}

void excluder::set_sphere(float r) {
  build_geometry(excluder_shape::sphere);
  shape.radius = r;
  model_identity = 1;
  contain.set_radius(r);
  detect();
}

void excluder::set_sphere_from(const piece* p) { set_sphere(p->radius); }

void excluder::set_model(const piece* p) {
  build_geometry(excluder_shape::model);
  // The old model pointer is replaced only after build_geometry, which may have cleared it or
  // switched the shape.
  shape.model = static_model_list::build(&global_scratch_arena.memory, p);
  model_identity = 1;
  contain.set_radius(shape.model->radius);
  detect();
}

void excluder::transform_modell(const placement* p) {
  // The kind can be model while the pointer is null, for instance after the scratch arena was
  // released.
  if (shape_kind == excluder_shape::model && shape.model == nullptr)
    physics_fatal(unit_label, "E4232", "transform_modell: Nincs meg modell definialva !", &owner);
  if (shape_kind != excluder_shape::model)
    physics_fatal(unit_label, "E4233", "transform_modell: Nincs modell beallitva !", &owner);
  shape.model->rotate(p);
  detect();
}

void excluder::set_fixed_speed(const vector* v) {
  // Takes effect with the next speed command or query; the mover's present speed is not changed
  // here.
  fixed_speed_on = 1;
  fixed_speed = *v;
}

void excluder::detect() {
  std::uint32_t kind = 0;
  const void* data = nullptr;
  if (get_detection_data(&kind, &data) == 0 || movement.stale != 0) return;
  // Events of a moving body belong to its old path and are dropped before the new one is tested. A
  // static body keeps its events, since they come from contacts of other bodies that still stand.
  if (!is_static(this)) timer.flush();
  hold.step(&movement, kind, data);
  command record[exclude_detect_word::count] = {command_word(std::int32_t{msg_exclude_detect}),
                                        command_word(static_cast<std::int32_t>(group)),
                                        group_value,
                                        command_word(&excluding_point),
                                        command_word(&movement),
                                        command_word(&rest),
                                        command_word(static_cast<std::int32_t>(kind)),
                                        command_word(data)};
  // A receiver's report can lead back into detect, so the previous record is kept and put back
  // afterwards. The record lives on this stack frame and may be pointed to only while the call
  // runs.
  command* outer = broadcasting;
  broadcasting = record;
  contain.send_to_rooms(record);
  // Nothing of this excluder is touched when a receiver's report ended it
  // (release cleared the sender word).
  if (record[exclude_detect_word::sender] == 0) return;
  broadcasting = outer;
}

// A request that comes with its go flag 0 is a turn proposed without
// carrying: nothing is pushed, and the answer is whether the place is free.
std::uint32_t excluder::check_place(transform_request* request) {
  std::uint32_t kind = 0;
  const void* data = nullptr;
  if (get_detection_data(&kind, &data) == 0) return 1;
  // Read before the broadcast, because receivers may clear go while they answer.
  const bool carrying = request->go != 0;
  vector at{};
  contain.get_position(&at);
  command record[exclude_place_word::count] = {command_word(std::int32_t{msg_exclude_place}),
                                       command_word(std::int32_t{1}),
                                       command_word(request),
                                       command_word(static_cast<std::int32_t>(group)),
                                       group_value,
                                       command_word(&excluding_point),
                                       command_word(&at),
                                       command_word(&rest),
                                       command_word(static_cast<std::int32_t>(kind)),
                                       command_word(data)};
  contain.send_to_rooms(record);
  if (!carrying) return record[exclude_place_word::ok] == 1 ? 1 : 0;
  // Held bodies are carried only once the rooms have agreed. The carry can still clear go, so the
  // final answer is read after it.
  if (request->go == 1 && record[exclude_place_word::ok] == 1) hold.carry(request);
  return request->go == 1 ? 1 : 0;
}

// ---- handlers ------------------------------------------------------------------

std::int32_t excluder::event_connect(timer_user_record* user, command* cmd) {
  excluder* e = of_timer(user);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      physics_identify(cmd, unit_label, &e->owner);
      return 0;
    case msg_event_returned: {
      auto* event = command_ptr<timed_event>(cmd, 1);
      // Only contacts need care when an event comes back unused: the flag is cleared and the
      // partner's half withdrawn, so that no body keeps waiting for a contact that will not come.
      if (command_int(event->message, 0) != msg_contact_due) return 0;
      e->contact_pending = 0;
      hand_back_partner_events(event);
      return 0;
    }
    case msg_event_query_key: {
      auto* event = command_ptr<timed_event>(cmd, 1);
      if (command_int(event->message, 0) != msg_contact_due) return 0;
      e->contact_pending = 0;
      // The partner withdrew the contact, but this path was already cut for it. A notice at the
      // contact's old time makes the body ask its mover for a new piece when the cut one runs out.
      event->node.unlink();
      queue_code(&e->timer, event->time, msg_operator_notify);
      return 0;
    }
    case msg_event_query: {
      const std::int32_t key = command_int(cmd, 1);
      const std::int32_t code = command_int(command_ptr<timed_event>(cmd, 2)->message, 0);
      // Each query key matches one kind of event: the contact key picks queued contacts, and the
      // woken key picks the rest delay. The answer goes into word 3, which is left alone for all
      // others.
      if ((key == msg_contact_key && code == msg_contact_due) || (key == msg_rest_woken && code == msg_glue_expired))
        command_set_int(cmd, 3, 1);
      return 0;
    }
    case msg_clock_shifted: {
      const float d = command_float(cmd, 1);
      // Both ends shift by the same amount, so the duration and its stored inverse stay valid.
      e->movement.start_time += d;
      e->movement.end_time += d;
      return 0;
    }
    case msg_event_refused:
      physics_fatal(unit_label, "E1043", "event_connect: Tul sok egyideju esemeny erkezett !", &e->owner);
    case msg_operator_notify:
      if (!is_static(e)) {
        e->movement.stale = 1;
        notify_operator(e);
      }
      return 0;
    case msg_glue_expired:
      e->rest.reset();
      return 0;
    case msg_contact_due: {
      // The command is the message stored inside the event, so the event is found by stepping back
      // from it.
      timed_event* event = reinterpret_cast<timed_event*>(reinterpret_cast<char*>(cmd) - offsetof(timed_event, message));
      e->contact_pending = 0;
      // The partner's half is withdrawn before resolving; otherwise the same contact would be
      // resolved a second time from the other body.
      hand_back_partner_events(event);
      const vector n{command_float(cmd, 2), command_float(cmd, 3), command_float(cmd, 4)};
      contact_resolution::resolve(&e->excluding_point, command_ptr<connect_point>(cmd, 1), &n, command_float(cmd, 5),
                                  static_cast<std::uint32_t>(command_int(cmd, 6)),
                                  static_cast<std::uint32_t>(command_int(cmd, 7)));
      return 0;
    }
    case msg_grasp_leave:
      e->hold.leave_holder();
      return 0;
    default:
      physics_fatal(unit_label, "E5137", "event_connect: Nem kiertekelheto command !", &e->owner);
  }
}

std::int32_t excluder::excluding_connect(connect_point* point, command* cmd) {
  excluder* e = unit_of<excluder>(point, offsetof(excluder, excluding_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      physics_identify(cmd, unit_label, &e->owner);
      return 0;
    case msg_get_mass:
    case msg_get_force_sum:
      e->contain.send_to_operator(cmd);
      return 0;
    case msg_get_rest_counter:
      // Hands out the counter itself and not a copy, so the receiver works on the live rest state.
      command_set_ptr(cmd, 1, &e->rest);
      return 0;
    case msg_set_speed:
      set_speed_through(e, cmd);
      return 0;
    case msg_get_speed:
    case msg_get_speed_vector:
      get_speed_through(e, cmd);
      return 0;
    case msg_contact_now:
      if (!is_static(e)) {
        // The path is ended just past the present moment, and a contact queued on the rest of it
        // no longer applies.
        cut_movement(e, event_control.event_time + movement_end_margin);
        drop_pending_contacts(e);
      }
      return 0;
    case msg_contact_schedule: {
      const float time = command_float(cmd, 2);
      if (!is_static(e)) {
        cut_movement(e, time + movement_end_margin);
        // Old contacts must go before the new one is queued, as the query would match the new
        // event too. The pending flag is set only afterwards, for the same reason.
        drop_pending_contacts(e);
      }
      queue_contact_due(&e->timer, cmd);
      if (!is_static(e)) {
        e->contact_pending = 1;
        e->pending_time = time;
      }
      return 0;
    }
    case msg_contact_time_query:
      if (!is_static(e)) {
        // Word 1 is pulled to the start of this path unless it lies at least 0.5 after it: 10.0
        // with a start of 9.8 becomes 9.8, while with a start of 9.0 it stays 10.0. Word 2 is
        // lowered to the pending contact's time if that is earlier.
        if (!(command_float(cmd, 1) - e->movement.start_time >= 0.5f)) command_set_float(cmd, 1, e->movement.start_time);
        if (e->contact_pending == 1 && command_float(cmd, 2) > e->pending_time) command_set_float(cmd, 2, e->pending_time);
      }
      return 0;
    case msg_contact_normal:
      if (e->owner_takes_part != 0) e->owner.send(cmd);
      return 0;
    case msg_collision_callback_406:
    case msg_collision_callback_407:
      e->owner.send(cmd);
      return 0;
    case msg_collision_moved:
      mark_moved(e);
      return 0;
    case msg_grasp_query:
      command_set_ptr(cmd, 1, e->hold.offer());
      return 0;
    case msg_grasp_link:
      e->hold.take(command_ptr<connect_point>(cmd, 1));
      return 0;
    default:
      physics_fatal(unit_label, "E5138", "excluding_connect: Nem kiertekelheto command !", &e->owner);
  }
}

std::int32_t excluder::modell_control(connect_point* point, command* cmd) {
  excluder* e = unit_of<excluder>(point, offsetof(excluder, model_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      physics_identify(cmd, unit_label, &e->owner);
      return 0;
    case msg_scratch_released:
      e->timer.flush();
      // The memory behind the model is gone, so the pointer is cleared and the body stays out of
      // detection until a new model is set.
      e->shape.model = nullptr;
      return 0;
    default:
      physics_fatal(unit_label, "E5142", "modell_control: Nem kiertekelheto command !", &e->owner);
  }
}

std::int32_t excluder::contain_handler(void* self, command* cmd) {
  auto* e = static_cast<excluder*>(self);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      e->owner.send(cmd);
      break;
    case msg_moved:
    case msg_placed:
      // A move or placement from outside ends any rest before the new path is taken up.
      e->rest.wake();
      break;
    case msg_tick_done:
      e->rest.tick_done();
      break;
    case msg_at_rest:
    case msg_set_static_place:
    case msg_synced_moving:
    case msg_synced_transform:
    case msg_transform_applied:
      break;
    case msg_moving_linear:
      // A settled body's tick only pulls it onto its support again.
      if (e->rest.is_resting() && !e->rest.only_pulled(command_ptr<vector>(cmd, 2))) e->rest.wake();
      break;
    case msg_transform_placed:
    case msg_transform_proposal:
    case msg_transform_trial:
      transform_notice(e, cmd);
      break;
    case msg_operator_release:
      e->timer.flush();
      break;
    case msg_exclude_detect:
      // Broadcasts from other excluders return at once, as they say nothing about this body's own
      // movement; the cases that break go on to process_mover_message.
      test_broadcast(e, cmd);
      return 0;
    case msg_exclude_place:
      test_placement(e, cmd);
      return 0;
    default:
      physics_fatal(unit_label, "E5139", "contain_mover: Nem kiertekelheto command !", &e->owner);
  }
  // A result of 1 calls for a new broadcast, and detect still declines if the body is inactive,
  // shapeless or stale.
  if (process_mover_message(&e->movement, cmd) == 1) e->detect();
  return 0;
}

std::int32_t excluder::glue(void* self, command* cmd) {
  auto* e = static_cast<excluder*>(self);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      e->owner.send(cmd);
      return 0;
    case msg_rest_quiet:
      // Rest is reset only if the body stays quiet for the whole delay: quiet at 12.0 with a delay
      // of 0.5 is due at 12.5, and waking earlier removes the event.
      queue_code(&e->timer, event_control.event_time + configuration.glue_delay(), msg_glue_expired);
      return 0;
    case msg_rest_woken:
      e->timer.remove_by_query(msg_rest_woken);
      return 0;
    case msg_set_speed:
      // Goes straight to the mover: a speed set by the rest counter must neither wake the body nor
      // have the fixed speed taken off.
      e->contain.send_to_operator(cmd);
      return 0;
    default:
      physics_fatal(unit_label, "E5140", "glue: Nem kiertekelheto command !", &e->owner);
  }
}

std::int32_t excluder::grasp_handler(void* self, command* cmd) {
  auto* e = static_cast<excluder*>(self);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      e->owner.send(cmd);
      return 0;
    case msg_set_speed:
      set_speed_through(e, cmd);
      return 0;
    case msg_get_speed:
      get_speed_through(e, cmd);
      return 0;
    case msg_grasp_movement_query:
      command_set_ptr(cmd, 1, &e->movement);
      return 0;
    case msg_grasp_shape_query: {
      std::uint32_t kind = 0;
      const void* data = nullptr;
      const std::uint32_t has = e->get_detection_data(&kind, &data);
      // For a body that takes no part, the answer is 0 with kind 0 and a null datum, from the
      // presets above.
      command_set_int(cmd, 1, static_cast<std::int32_t>(has));
      command_set_int(cmd, 2, static_cast<std::int32_t>(kind));
      command_set_ptr(cmd, 3, data);
      return 0;
    }
    case msg_grasp_leave_at:
      // Leaving is put off to the given time and done by event_connect, so a flush of the timer
      // before then cancels it.
      queue_code(&e->timer, command_float(cmd, 1), msg_grasp_leave);
      return 0;
    case msg_grasp_carry: {
      auto* request = command_ptr<transform_request>(cmd, 1);
      if (request->go != 0) {
        command push[2] = {command_word(std::int32_t{msg_transform}), command_word(request)};
        e->contain.send_to_operator(push);
      }
      return 0;
    }
    default:
      physics_fatal(unit_label, "E5141", "grasp: Nem kiertekelheto command !", &e->owner);
  }
}
