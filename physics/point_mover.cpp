/*
 * Keeps a point at an offset from a body and passes the resulting path on to followers. The body's
 * messages enter through operator_mover, which updates place, speed and until_time and reports the
 * outcome; followers' questions about place and speed are answered from that state, and others go
 * up to the body or, without one, to answer_alone. The point's own motions and its room changes
 * end in events on the socket. `at` holds for place_time, so set_to_actual must run before a speed
 * or offset speed is replaced.
 */
#include "physics/point_mover.h"

#include <cstddef>
#include <initializer_list>

#include "core/chain_pool.h"
#include "core/messages.h"
#include "physics/force_record.h"
#include "physics/operator_link.h"
#include "physics/physics_report.h"

namespace {

constexpr const char* unit_label = "point mover";

float now() { return event_control.event_time; }
bool is_zero(const vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
vector plus(const vector& a, const vector& b) { return vector{a.x + b.x, a.y + b.y, a.z + b.z}; }
vector minus(const vector& a, const vector& b) { return vector{a.x - b.x, a.y - b.y, a.z - b.z}; }

point_mover* of_socket(timer_user_record* u) {
  // The event system hands over only the socket's address; subtracting its offset gives the mover
  // that contains it.
  return reinterpret_cast<point_mover*>(reinterpret_cast<char*>(u) - offsetof(point_mover, socket));
}

// To the followers, and to the owner when it asked for movement reports.
void report(point_mover* p, command* cmd) {
  p->follower_point.send(cmd);
  if (p->parent_is_moving == 1) p->owner.send(cmd);
}

// Stands in for a missing body: the point behaves as a fixed one that can still be placed, and a
// request to notify reports its standing place.
void answer_alone(point_mover* p, command* cmd) {
  if (answer_fixed_body(&p->at, cmd)) return;
  switch (command_int(cmd, 0)) {
    case msg_operator_notify: {
      command placed[2] = {command_word(std::int32_t{msg_set_static_place}), command_word(&p->at)};
      report(p, placed);
      return;
    }
    case msg_set_position:
      p->at = *command_ptr<place>(cmd, 1);
      return;
    default:
      physics_fatal(unit_label, "E5037", "send_to_operator: Nem kiertekelheto command !", &p->owner);
  }
}

}  // namespace

void point_mover::init() {
  parent_is_moving = parent_is_transforming = state = move_pending = 0;
  offset = offset_speed = speed = transformed_offset = vector{0.0f, 0.0f, 0.0f};
  arrival_time = 0.0f;
  at = place{vector{0.0f, 0.0f, 0.0f}, nullptr};
  place_time = until_time = now();
  room_change_pending = 0;
  room_change_time = 0.0f;
  in_rooms = 0;
  room_point.init(&empty_connect_handler);
  near_rooms_point.init(&empty_connect_handler);
  group = -1;
  broadcast_list = empty_chain;
  socket.construct(&point_mover::event_connect);
  operator_point.init(&point_mover::operator_mover);
  follower_point.init(&point_mover::follower_handler);
  transform_mode = 1;
  placement::identity(&transform);
}

void point_mover::release() {
  // Sent while the links still exist; after the loop below no follower would hear it.
  send_code(&follower_point, msg_operator_release);
  state = no_place;
  for (connect_point* p : {&follower_point, &room_point, &near_rooms_point, &operator_point}) {
    p->disconnect_all();
    p->reset();
  }
  if (broadcast_list != empty_chain) connect_chain_pool.clear(&broadcast_list);
  socket.destroy();
}

void point_mover::connect_follower(connect_point* point) {
  point->connect(&follower_point);
  // A new follower missed the last path, so it is announced again. Without a place there is
  // nothing to tell yet.
  if (state != no_place) {
    command notify[2] = {command_word(std::int32_t{msg_operator_notify}), 0};
    send_to_operator(notify);
  }
}

// Mode 1 uses the offset as it stands; in other modes the transform turns it into world
// directions.
void point_mover::compute_transformed_offset() {
  if (transform_mode == 1)
    transformed_offset = offset;
  else
    placement::to_world(&transformed_offset, &offset, &transform);
}

// Needs a linked operator, since `out` is not preset and would stay undefined without an answer.
void point_mover::body_position(vector* out) {
  command ask[2] = {command_word(std::int32_t{msg_get_position}), command_word(out)};
  operator_point.send(ask);
}

void point_mover::ride_on_body() {
  compute_transformed_offset();
  vector body;
  body_position(&body);
  // Only the position follows the body; the room stays and is changed by room events or a placing.
  at.position = plus(body, transformed_offset);
}

void point_mover::set_to_actual() {
  if (state == no_place) physics_fatal(unit_label, "E4212", "set_to_actual: A pont mozgato nem definialt !", &owner);
  const float clock = now();
  // Returning when the clock has not moved lets callers run this repeatedly within one event
  // without advancing twice.
  if (state != following || clock == place_time) return;
  const float dt = clock - place_time;
  place_time = clock;
  vector_add_scaled(&at.position, &at.position, &speed, dt);
  // `speed` already contains the point's own motion, so here only the offset has to catch up with
  // the position.
  if (move_pending == 1) {
    vector_add_scaled(&offset, &offset, &offset_speed, dt);
    compute_transformed_offset();
  }
}

void point_mover::get_actual_place(vector* out) const {
  if (state == no_place)
    physics_fatal(unit_label, "E4534", "get_actual_place: Nincs most (még) definiálva a pozició !",
                  const_cast<owner_callback*>(&owner));
  // Computed without storing, so a question does not alter place_time or the offset.
  if (state == following)
    vector_add_scaled(out, &at.position, &speed, now() - place_time);
  else
    *out = at.position;
}

void point_mover::get_place(place* out) const {
  get_actual_place(&out->position);
  out->in_room = at.in_room;
}

void point_mover::get_target(vector* out, float* time) const {
  if (state == no_place)
    physics_fatal(unit_label, "E4535", "get_target: Nincs most (még) definiálva a pozició !",
                  const_cast<owner_callback*>(&owner));
  *time = state == following ? until_time : now();
  // While following this is the end of the current path piece: from x 3 at time 100 with speed 0.5
  // until 120 it gives 13.
  vector_add_scaled(out, &at.position, &speed, *time - place_time);
}

void point_mover::get_actual_offset(vector* out) const {
  // Without a motion of its own the stored, already turned offset is current; otherwise the raw
  // offset is projected to now and then turned.
  if (move_pending != 1) {
    *out = transformed_offset;
    return;
  }
  vector_add_scaled(out, &offset, &offset_speed, now() - place_time);
  if (transform_mode != 1) placement::to_world(out, out, &transform);
}

// Ends the point's own motion early. The owner gets no msg_follow_point for it, as the target was
// not reached.
void point_mover::cut_short() {
  if (move_pending != 1) return;
  socket.remove_by_query(msg_point_mover_key);
  // Must be 0 before the notify: the path that comes back is built by follow_moving, which would
  // otherwise still mix in the offset speed.
  move_pending = 0;
  command notify[2] = {command_word(std::int32_t{msg_operator_notify}), 0};
  send_to_operator(notify);
}

void point_mover::start_movement() {
  // Nothing to travel, so the owner hears of the arrival at once and no event is queued.
  if (is_zero(offset_speed)) {
    command reached[4] = {command_word(std::int32_t{msg_follow_point}), command_word(offset.x), command_word(offset.y),
                          command_word(offset.z)};
    owner.send(reached);
    return;
  }
  queue_code(&socket, arrival_time, msg_point_mover_event);
  // Set before the notify, because follow_moving reads it to add the offset motion to the new
  // path.
  move_pending = 1;
  command notify[2] = {command_word(std::int32_t{msg_operator_notify}), 0};
  send_to_operator(notify);
}

// The target is an offset from the body, not a world position. From offset 2 to 10 in 4 ms the
// offset speed is 2.
void point_mover::move_to(const vector* target, float time) {
  set_to_actual();
  // Comes after set_to_actual, which adds the distance covered so far to the offset only while the
  // old motion is still pending.
  cut_short();
  // Keeps the arrival at least 1 ms ahead, so a zero or negative time cannot divide by zero or
  // queue an event in the past.
  const float t = time < 1.0f ? 1.0f : time;
  arrival_time = now() + t;
  speed_between(&offset_speed, &offset, target, t);
  start_movement();
}

void point_mover::move_at_speed(const vector* v, float time) {
  set_to_actual();
  cut_short();
  arrival_time = now() + time;
  offset_speed = *v;
  start_movement();
}

void point_mover::stop() {
  set_to_actual();
  cut_short();
}

// The notifications handed to it have a second, empty word: answer_alone
// reads word 1 for msg_set_position, and the compiler, which cannot see
// that the code stays msg_operator_notify through answer_fixed_body, would
// otherwise find a read past a one-word command.
void point_mover::send_to_operator(command* cmd) {
  if (operator_point.is_connected())
    operator_point.send(cmd);
  else
    answer_alone(this, cmd);
}

void point_mover::set_place(const place* where) {
  at = *where;
  if (state == no_place) state = placed_only;
  if (state != following) place_time = now();
  // Without a body there is nothing to measure the offset from, so the old one is kept for later.
  if (!operator_point.is_connected()) {
    transformed_offset = offset;
    return;
  }
  if (state == following) {
    set_to_actual();
    // set_to_actual may have pushed the place along the old speed, so the requested one is written
    // again.
    at = *where;
    // A motion still under way was computed from the old offset and no longer fits.
    cut_short();
  }
  vector body;
  body_position(&body);
  offset = minus(where->position, body);
  if (state == following) {
    compute_transformed_offset();
    at.position = plus(body, transformed_offset);
    // The exit time was predicted from the old position; it has to be renewed before the followers
    // are told, since the announced path may end at it.
    predict_room_change();
    notify_followers();
  } else {
    transformed_offset = offset;
  }
}

// A following point rides along with its offset kept. Otherwise the point stays and the offset is
// measured anew: with the point at 5 and the body placed at 3 it becomes 2.
void point_mover::follow_placed(const place* body, std::uint32_t placed) {
  if (state == following) {
    set_to_actual();
    cut_short();
    ride_on_body();
  } else {
    // A point without a place adopts the body's, which makes its offset zero.
    if (state == no_place) {
      at = *body;
      state = placed_only;
    }
    place_time = now();
    offset = minus(at.position, body->position);
    transformed_offset = offset;
  }
  command moved[2] = {command_word(std::int32_t{msg_moved}), command_word(&at)};
  // Only a placing brings a room with it; after a plain move the point keeps its own.
  if (placed == 1) {
    at.in_room = body->in_room;
    moved[0] = command_word(std::int32_t{msg_placed});
  }
  report(this, moved);
}

void point_mover::follow_moving(const vector* body, const vector* body_speed, float until) {
  // Brings the place up to now under the old speed before that is replaced. It is fatal without a
  // place, so a place must arrive before the first path.
  set_to_actual();
  const float dt = until - place_time;
  state = following;
  until_time = until;
  vector end;
  vector_add_scaled(&end, body, body_speed, dt);
  if (move_pending != 1) {
    speed = *body_speed;
  } else {
    // With its own motion under way the point heads straight for where body and offset will be at
    // `until`. Body at 10 with speed 1, offset 2 with speed 0.5 and dt 4 give target 14 + 4 = 18;
    // from 12 that is a speed of 1.5.
    vector o;
    vector_add_scaled(&o, &offset, &offset_speed, dt);
    if (transform_mode != 1) placement::to_world(&o, &o, &transform);
    const vector target = plus(o, end);
    speed_between(&speed, &at.position, &target, dt);
  }
  predict_room_change();
  notify_followers();
}

void point_mover::predict_room_change() {
  // Two predictions must not coexist. event_connect clears the pending flag when the removed event
  // is handed back.
  if (room_change_pending == 1) socket.remove_by_query(msg_room_change_key);
  // A standing point cannot leave its room.
  if (is_zero(speed)) return;
  vector end;
  vector_add_scaled(&end, &at.position, &speed, until_time - place_time);
  queue_room_change(&socket, &at, place_time, &end, until_time, &room_change_pending, &room_change_time);
}

void point_mover::notify_followers() {
  if (is_zero(speed)) {
    command rest[3] = {command_word(std::int32_t{msg_at_rest}), command_word(&at), command_word(until_time)};
    report(this, rest);
    return;
  }
  // The announced piece ends at the room change if one is due, as the event then announces the
  // next piece: with until_time 120 and a change at 112 followers get 112.
  const float until = room_change_pending == 1 ? room_change_time : until_time;
  command moving[4] = {command_word(std::int32_t{msg_moving_linear}), command_word(&at), command_word(&speed),
                       command_word(until)};
  report(this, moving);
}

// Tries the proposed transform on the point, asks the followers and puts everything back. A
// proposal must leave no trace, since it may still be refused elsewhere.
void point_mover::check_transform(command* cmd) {
  if (place_time != now())
    physics_fatal(unit_label, "E4214",
                  "check_transform: Nincs beállitva az aktuális idöpontnak megfelelö állapot !", &owner);
  // Already refused by an earlier receiver; asking further could overwrite that answer.
  if (command_int(cmd, 1) == 0) return;
  const std::uint32_t saved_mode = transform_mode;
  const placement saved_transform = transform;
  const place saved_place = at;
  const vector saved_offset = transformed_offset;
  auto* trial = command_ptr<transform_request>(cmd, 4);
  const placement* saved_pivot = trial ? trial->pivot : nullptr;
  placement here;
  placement::identity(&here);
  here.position = at.position;
  // `here` lives only in this call, so the old pivot has to be restored before returning.
  // Followers see the point's position before the trial as their pivot.
  if (trial) trial->pivot = &here;
  transform_mode = static_cast<std::uint32_t>(command_int(cmd, 2));
  transform = *command_ptr<placement>(cmd, 3);
  ride_on_body();
  // The followers' verdict replaces word 1, where the sender of the proposal reads it.
  cmd[1] = propose_transform(&follower_point, transform_mode, &transform, trial);
  if (trial) trial->pivot = saved_pivot;
  transform_mode = saved_mode;
  transform = saved_transform;
  at = saved_place;
  transformed_offset = saved_offset;
}

// ---- Handlers ------------------------------------------------------------------

std::int32_t point_mover::operator_mover(connect_point* point, command* cmd) {
  point_mover* p = unit_of<point_mover>(point, offsetof(point_mover, operator_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      physics_identify(cmd, unit_label, &p->owner);
      return 0;
    case msg_moved:
      p->follow_placed(command_ptr<place>(cmd, 1), 0);
      return 0;
    case msg_placed:
    case msg_set_static_place:
      p->follow_placed(command_ptr<place>(cmd, 1), 1);
      return 0;
    case msg_at_rest:
      // Rest is treated as a path with zero speed, so the point's own motion can still continue on
      // a standing body.
      p->follow_moving(command_ptr<vector>(cmd, 1), &vector::origin, command_float(cmd, 2));
      return 0;
    case msg_moving_linear:
      p->follow_moving(command_ptr<vector>(cmd, 1), command_ptr<vector>(cmd, 2), command_float(cmd, 3));
      return 0;
    case msg_tick_done:
      report(p, cmd);
      return 0;
    case msg_mass_record:
    case msg_synced_transform:
      // Goes to the followers only; unlike report() it does not involve the owner.
      p->follower_point.send(cmd);
      return 0;
    case msg_synced_moving:
      // A point without a place yet has nothing to bring up to date.
      if (p->state != no_place) p->set_to_actual();
      send_code(&p->follower_point, msg_synced_moving);
      return 0;
    case msg_transform_placed: {
      p->transform_mode = static_cast<std::uint32_t>(command_int(cmd, 1));
      p->transform = *command_ptr<placement>(cmd, 2);
      if (p->state != no_place) {
        // The offset is advanced first, so the new transform turns its present value.
        p->set_to_actual();
        p->ride_on_body();
      }
      send_transform_placed(&p->follower_point, p->transform_mode, &p->transform);
      return 0;
    }
    case msg_transform_proposal:
      p->check_transform(cmd);
      return 0;
    case msg_transform_trial: {
      p->set_to_actual();
      // Followers see the point at its trial position while the message runs, then the place is
      // restored. The turned offset stays in a local, so transformed_offset needs no restoring.
      const place saved = p->at;
      vector body;
      p->body_position(&body);
      vector turned = p->offset;
      if (p->transform_mode != 1) placement::to_world(&turned, &turned, &p->transform);
      p->at.position = plus(body, turned);
      p->follower_point.send(cmd);
      p->at = saved;
      return 0;
    }
    case msg_transform_applied:
      // The point takes its new place before the followers hear of it, so their questions get the
      // final position.
      p->ride_on_body();
      p->follower_point.send(cmd);
      if (p->parent_is_transforming == 1) p->owner.send(cmd);
      return 0;
    case msg_operator_release:
      if (p->parent_is_moving == 1) p->owner.send(cmd);
      send_code(&p->follower_point, msg_operator_release);
      p->room_point.disconnect_all();
      p->room_point.reset();
      p->near_rooms_point.disconnect_all();
      p->near_rooms_point.reset();
      // Questions for a place are fatal from here on until a new one arrives.
      p->state = no_place;
      return 0;
    default:
      physics_fatal(unit_label, "E5131", "operator_mover: Nem kiertekelheto command !", &p->owner);
  }
}

std::int32_t point_mover::follower_handler(connect_point* point, command* cmd) {
  point_mover* p = unit_of<point_mover>(point, offsetof(point_mover, follower_point));
  switch (command_int(cmd, 0)) {
    case msg_set_position:
      p->set_place(command_ptr<place>(cmd, 1));
      return 0;
    case msg_get_place:
      p->get_place(command_ptr<place>(cmd, 1));
      return 0;
    case msg_get_position:
      p->get_actual_place(command_ptr<vector>(cmd, 1));
      return 0;
    case msg_get_next_position:
    case msg_get_next_place:
      p->get_target(command_ptr<vector>(cmd, 1), command_ptr<float>(cmd, 2));
      *command_ptr<vector>(cmd, 3) = p->state == following ? p->speed : vector::origin;
      return 0;
    case msg_get_speed:
    case msg_get_speed_vector:
      *command_ptr<vector>(cmd, 1) = p->state == following ? p->speed : vector::origin;
      return 0;
    case msg_get_speed_and_tick:
      *command_ptr<vector>(cmd, 1) = p->state == following ? p->speed : vector::origin;
      *command_ptr<float>(cmd, 2) = p->state == following ? p->until_time : now();
      return 0;
    default:
      // The asker's own command goes up, so an answer written into its words or through its
      // pointers reaches the asker directly.
      p->send_to_operator(cmd);
      return 0;
  }
}

std::int32_t point_mover::event_connect(timer_user_record* user, command* cmd) {
  point_mover* p = of_socket(user);
  switch (command_int(cmd, 0)) {
    case msg_room_change:
      // This event has just been used up; with the flag still set predict_room_change would try to
      // remove it again.
      p->room_change_pending = 0;
      p->set_to_actual();
      p->at.in_room = command_ptr<room>(cmd, 1);
      // Predicts the exit from the new room over the rest of the path, so a path through several
      // rooms is handled one event at a time.
      p->predict_room_change();
      p->notify_followers();
      return 0;
    case msg_point_mover_event: {
      // Must run while move_pending is still 1, or the last stretch of the motion would be missing
      // from the offset reported below.
      p->set_to_actual();
      p->move_pending = 0;
      command notify[2] = {command_word(std::int32_t{msg_operator_notify}), 0};
      p->send_to_operator(notify);
      command reached[4] = {command_word(std::int32_t{msg_follow_point}), command_word(p->offset.x),
                            command_word(p->offset.y), command_word(p->offset.z)};
      p->owner.send(reached);
      return 0;
    }
    case msg_event_returned: {
      const std::int32_t code = command_int(command_ptr<timed_event>(cmd, 1)->message, 0);
      if (code == msg_room_change) p->room_change_pending = 0;
      if (code == msg_point_mover_event) p->move_pending = 0;
      return 0;
    }
    case msg_event_query: {
      const std::int32_t key = command_int(cmd, 1);
      const std::int32_t code = command_int(command_ptr<timed_event>(cmd, 2)->message, 0);
      // Tells the queue whether an event matches a removal key. A match writes 1 to word 3, other
      // events leave it alone.
      if ((key == msg_room_change_key && code == msg_room_change) ||
          (key == msg_point_mover_key && code == msg_point_mover_event))
        command_set_int(cmd, 3, 1);
      return 0;
    }
    case msg_clock_shifted: {
      const float delta = command_float(cmd, 1);
      // Shifting the times together keeps their differences: 100 and 120 moved by -50 become 50
      // and 70, still 20 apart.
      p->place_time += delta;
      p->until_time += delta;
      if (p->room_change_pending == 1) p->room_change_time += delta;
      if (p->move_pending == 1) p->arrival_time += delta;
      return 0;
    }
    default:
      return physics_socket_common(cmd, unit_label, "E1033", "E5130", &p->owner);
  }
}
