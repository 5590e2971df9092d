/*
 * Keeps a body's position as a base, at.position at position_time, from which later positions
 * follow by adding speed times elapsed time. Timed events arrive at event_connect: a tick gathers
 * forces into a new speed, a room change switches rooms at the crossing, and a notify reports the
 * motion to the followers. A change of speed or room needs the base moved to the present first,
 * then a new room prediction and a report. The tick, the force gathering and the report call out
 * to code that may release the body, so they hold an end_guard and stop once it is gone.
 */
#include "physics/simple_mover.h"

#include <cmath>

#include "core/configuration.h"
#include "core/messages.h"
#include "physics/operator_link.h"
#include "physics/physics_report.h"
#include "physics/tick_plan.h"

namespace {

constexpr const char* unit_label = "simple mover";

simple_mover* of_operator(connect_point* p) { return unit_of<simple_mover>(p, offsetof(simple_mover, operator_point)); }
simple_mover* of_force(connect_point* p) { return unit_of<simple_mover>(p, offsetof(simple_mover, force_point)); }
// The socket is a timer record, not a connect_point, so its offset is taken off by hand to get
// from the record back to the mover that contains it.
simple_mover* of_socket(timer_user_record* u) {
  return reinterpret_cast<simple_mover*>(reinterpret_cast<char*>(u) - offsetof(simple_mover, socket));
}

float now() { return event_control.event_time; }

bool is_zero(const vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

void queue(simple_mover* m, float time, std::int32_t code) { queue_code(&m->socket, time, code); }

// Compares axis by axis, with the tolerance included. A difference of 0.008 on all three axes
// passes, although its length is about 0.014.
bool within_lock(const vector& wanted, const vector& current) {
  return std::fabs(wanted.x - current.x) <= simple_mover_lock_tolerance &&
         std::fabs(wanted.y - current.y) <= simple_mover_lock_tolerance &&
         std::fabs(wanted.z - current.z) <= simple_mover_lock_tolerance;
}

// 346 and 347: the lock lets only a confirmation of the speed through.
void request_speed(simple_mover* m, const vector* wanted) {
  // The speed stays as it is and the owner gets the wish as msg_speed_request. The owner can still
  // grant it through set_speed, which does not look at the lock.
  if (m->speed_locked == 1 && !within_lock(*wanted, m->speed)) {
    command cmd[2] = {command_word(std::int32_t{msg_speed_request}), command_word(wanted)};
    m->owner.send(cmd);
    return;
  }
  m->set_speed(wanted);
}

// Tries a turn or shift asked for by another unit without keeping it: the followers see the body
// at its new position, can set go to 0, and the old position comes back. The outcome arrives later
// at force_connect as msg_transform_go or msg_transform_cancel.
void request_transform(simple_mover* m, transform_request* request) {
  if (m->transform_pending == 1) {
    // A body can be reached more than once in the same trial. The same source is let through
    // without a second test, a different source is refused, since the body cannot follow two
    // transforms at once.
    if (request->source != m->transform_source) request->go = 0;
    return;
  }
  m->transform_pending = 1;
  // This link is the way back for the verdict: the asker sends go or cancel through its request
  // point, and it reaches this body's force point.
  m->force_point.connect(&request->point);
  m->update_position();
  m->transform_source = request->source;
  m->transform = *request->transform;
  const vector before = m->at.position;
  placement::to_world(&m->at.position, &before, &m->transform);
  command trial[2] = {command_word(std::int32_t{msg_transform_trial}), command_word(request)};
  end_guard guard(&m->watches);
  m->operator_point.send(trial);
  // The followers' answers may have led to the body's release; writing the position back would
  // then touch freed memory.
  if (guard.gone()) return;
  m->at.position = before;
}

// Makes the tried transform real. The position is brought to the present and transformed again
// from there, as time may have passed since the trial. The speed vector is not turned, but the
// path starts elsewhere, so the room crossing is predicted anew.
void apply_transform(simple_mover* m) {
  m->transform_pending = 0;
  m->update_position();
  placement::to_world(&m->at.position, &m->at.position, &m->transform);
  m->predict_room_change();
  m->moved = 1;
  if (m->active) m->schedule_notify();
  command applied[2] = {command_word(std::int32_t{msg_transform_applied}), command_word(&m->transform)};
  m->operator_point.send(applied);
}

}  // namespace

// Leaves the body inactive and without queued events; the first set_position starts the ticks. The
// default tick length comes from the configuration.
void simple_mover::init() {
  socket.construct(&simple_mover::event_connect);
  operator_point.init(&simple_mover::operated_mover);
  force_point.init(&simple_mover::force_connect);
  active = notify_pending = moved = placed = room_change_pending = in_tick = speed_locked = transform_pending = 0;
  vector::zero(&speed);
  vector::zero(&force_sum);
  at = place{vector{0.0f, 0.0f, 0.0f}, nullptr};
  position_time = now();
  next_tick_time = position_time;
  room_change_time = 0.0f;
  tick_interval = refresh_time = configuration.simple_mover_refresh_time();
  physics_record_init(&mass);
  placement::identity(&transform);
  transform_source = 0;
  watches = nullptr;
}

void simple_mover::release() {
  // Must come first: steps of this body still running further up the call stack learn from their
  // guards that they may not touch it again.
  end_watches(&watches);
  // Goes out while the followers are still linked; after disconnect_all nobody would hear it.
  send_code(&operator_point, msg_operator_release);
  socket.flush();
  active = 0;
  force_point.disconnect_all();
  force_point.reset();
  operator_point.disconnect_all();
  operator_point.reset();
  socket.destroy();
}

// Stops the events but keeps the links, so a later set_position can start the same body again. The
// guards are not ended, which is why collect_forces also tests active after calling the owner.
void simple_mover::disable() {
  send_code(&operator_point, msg_operator_release);
  socket.flush();
  active = 0;
}

// Moves the base along the current path: x = 10 at time 1000 with speed 0.02 becomes x = 11 at
// time 1050. Position and time change together, or the same span would be counted twice. An
// inactive body keeps both.
void simple_mover::update_position() {
  const float t = now();
  if (active && t != position_time) {
    vector_add_scaled(&at.position, &at.position, &speed, t - position_time);
    position_time = t;
  }
}

void simple_mover::set_position(const place* where) {
  position_time = now();
  // An inactive body gets its first tick one refresh_time from now; an active one keeps the tick
  // it has queued.
  if (!active) {
    tick_interval = refresh_time;
    next_tick_time = position_time + refresh_time;
    queue(this, next_tick_time, msg_mover_tick);
    active = 1;
  }
  at = *where;
  // notify_operator looks at placed only when moved is set, so both are needed for the report to
  // go out as msg_placed instead of msg_moved.
  placed = moved = 1;
  schedule_notify();
}

void simple_mover::set_speed(const vector* v) {
  // The time up to now belongs to the old speed. With the new speed stored first, the body would
  // jump as if it had had that speed since position_time.
  update_position();
  speed = *v;
  predict_room_change();
  schedule_notify();
}

void simple_mover::stop() { set_speed(&vector::origin); }

void simple_mover::send_mass_record() {
  command cmd[2] = {command_word(std::int32_t{msg_mass_record}), command_word(&mass)};
  operator_point.send(cmd);
}

void simple_mover::set_mass(float m) {
  if (m == 0.0f) physics_fatal(unit_label, "E4218", "set_mass: A tomeg nem lehet nulla !", &owner);
  mass.mass = m;
  send_mass_record();
}
// Gets past the zero check of set_mass; simple_force_apply turns a mass-scaled force into zero for
// a negative mass.
void simple_mover::set_mass_minus_one() {
  mass.mass = -1.0f;
  send_mass_record();
}
void simple_mover::set_friction(float f) {
  mass.friction = f;
  send_mass_record();
}
void simple_mover::set_impulse_loss(float f) {
  mass.impulse_loss = f;
  send_mass_record();
}
void simple_mover::set_material(std::uint32_t id) {
  mass.material_id = id;
  send_mass_record();
}

void simple_mover::set_refresh_time(float t) {
  // Written as a negation so that a NaN is refused too. The tick already queued keeps its time;
  // the new length counts from that tick on.
  if (!(t > 0.0f))
    physics_fatal(unit_label, "E4217",
                  "set_refresh_time: A frissitesi ido nem lehet kisebb vagy egyenlo nullaval !", &owner);
  refresh_time = t;
}

// Drops the queued events and asks for a tick at the present time; that tick sets the next one and
// predicts the room crossing again.
void simple_mover::restart_tick() {
  update_position();
  if (room_change_pending == 1) socket.remove_by_query(msg_room_change_key);
  socket.flush();
  next_tick_time = position_time;
  queue(this, next_tick_time, msg_mover_tick);
}

void simple_mover::get_position(vector* out) const { position_at(out, now()); }

void simple_mover::get_place(place* out) const {
  get_position(&out->position);
  out->in_room = at.in_room;
}

void simple_mover::position_at(vector* out, float time) const {
  vector_add_scaled(out, &at.position, &speed, time - position_time);
}

// Assumes the present speed holds until the tick, which is true unless someone sets a speed in
// between.
void simple_mover::get_next_tick_position(vector* out, float* time) const {
  *time = next_tick_time;
  position_at(out, next_tick_time);
}

void simple_mover::connect_operator(connect_point* point) {
  point->connect(&operator_point);
  if (active) {
    send_mass_record();
    // Makes the coming report include the position, which the new follower has not seen yet.
    moved = 1;
    schedule_notify();
  }
}

// Several changes at one moment share one report: the first queues it, the others find
// notify_pending set. As a queued event it runs after the current step, with the final values.
void simple_mover::schedule_notify() {
  if (!active || notify_pending == 1) return;
  notify_pending = 1;
  queue(this, now(), msg_mover_notify);
}

void simple_mover::collect_forces() {
  vector::zero(&force_sum);
  // The record holds pointers to speed and force_sum, so what the owner and the forces write lands
  // directly in the body. The time span is the length of the tick ahead, refresh_time when called
  // from tick.
  force_record record{command_word(std::int32_t{msg_force_record}),
                      &speed,
                      &force_sum,
                      next_tick_time - position_time,
                      &at.position,
                      &mass,
                      speed,
                      0};
  end_guard guard(&watches);
  owner.send(record.as_command());
  if (guard.gone() || !active) return;
  // The owner, called first, can set fixed to keep the linked forces out of this tick.
  if (record.fixed == 0) force_point.send(record.as_command());
  if (guard.gone()) return;
  predict_room_change();
}

// Replaces the queued crossing by one for the straight path from the base to the position at
// next_tick_time. The base must match position_time, and next_tick_time must be set. A body at
// rest crosses nothing.
void simple_mover::predict_room_change() {
  if (!active) return;
  if (room_change_pending == 1) socket.remove_by_query(msg_room_change_key);
  if (is_zero(speed)) return;
  vector end;
  position_at(&end, next_tick_time);
  queue_room_change(&socket, &at, position_time, &end, next_tick_time, &room_change_pending, &room_change_time);
}

// The order matters: the position is moved with the old speed, next_tick_time is set because the
// forces and the room prediction use it, and the next tick is queued before the owner is called.
// If the owner disables the body, the flush then takes that tick away as well.
void simple_mover::tick() {
  in_tick = 1;
  update_position();
  tick_interval = refresh_time;
  next_tick_time = position_time + refresh_time;
  queue(this, next_tick_time, msg_mover_tick);
  end_guard guard(&watches);
  collect_forces();
  if (guard.gone()) return;
  schedule_notify();
  if (active) send_code(&operator_point, msg_tick_done);
  if (guard.gone()) return;
  in_tick = 0;
}

void simple_mover::change_room(room* next) {
  // The event has just fired, so the flag must fall before predict_room_change, which would
  // otherwise look for it in the queue. The new prediction covers the rest of the tick, so a path
  // through several rooms is handled one crossing after another.
  room_change_pending = 0;
  if (active) update_position();
  at.in_room = next;
  predict_room_change();
  moved = 1;
  if (active) schedule_notify();
}

void simple_mover::notify_operator() {
  if (notify_pending != 1) return;
  // Cleared before the sends, so a change a follower makes during the report can queue another
  // one.
  notify_pending = 0;
  // Without followers moved and placed stay set, and the first report after a link still carries
  // the position.
  if (!operator_point.is_connected()) return;
  if (active) update_position();
  end_guard guard(&watches);
  if (moved == 1) {
    moved = 0;
    command report[2] = {0, command_word(&at.position)};
    if (placed == 1) {
      placed = 0;
      report[0] = command_word(std::int32_t{msg_placed});
    } else {
      report[0] = command_word(std::int32_t{msg_moved});
    }
    operator_point.send(report);
    if (guard.gone()) return;
  }
  if (is_zero(speed)) {
    command rest[3] = {command_word(std::int32_t{msg_at_rest}), command_word(&at.position),
                       command_word(next_tick_time)};
    operator_point.send(rest);
  } else {
    // The linear report ends at a room crossing. With the tick at 1040 and the crossing at 1015 it
    // covers the path to 1015; change_room then queues the report for the rest.
    const float until = room_change_pending == 1 ? room_change_time : next_tick_time;
    command moving[4] = {command_word(std::int32_t{msg_moving_linear}), command_word(&at.position),
                         command_word(&speed), command_word(until)};
    operator_point.send(moving);
  }
}

void simple_mover::plan_path(vector* acceleration, std::int32_t* accelerate_ticks, std::int32_t* cruise_ticks,
                             vector* brake_acceleration, std::int32_t* brake_ticks, float total_time,
                             float accelerate_time, float brake_time, const vector* target) const {
  const float r = refresh_time;
  vector from;
  // The plan starts at the next tick, where the first acceleration can act, so the distance is
  // measured from the position there.
  position_at(&from, next_tick_time);
  vector d{target->x - from.x, target->y - from.y, target->z - from.z};
  vector::snap_small(&d, configuration.zero_epsilon());
  std::int32_t n = ticks_in(total_time, r);
  std::int32_t a = ticks_in(accelerate_time, r);
  std::int32_t b = ticks_in(brake_time, r);
  if (a < 2 && b < 1) {
    *accelerate_ticks = 1;
    *cruise_ticks = n - 1;
    *brake_ticks = 0;
    if (n < 1) n = 1;
    // One tick of acceleration must bring the speed to d / (n * r). For d = 10, n = 4, r = 50 and
    // a body at rest, k is 0.0001 and the acceleration 0.001, which over 50 gives 0.05; four ticks
    // of that cover 10.
    const float k = 1.0f / (static_cast<float>(n) * r * r);
    *acceleration = vector{d.x * k - speed.x / r, d.y * k - speed.y / r, d.z * k - speed.z / r};
    vector::zero(brake_acceleration);
    return;
  }
  const tick_split split = split_ticks(n, a, b, accelerate_ticks, cruise_ticks, brake_ticks);
  const float dv[3] = {d.x, d.y, d.z};
  // Speeds are handed over as distance per tick, the same unit as the distances beside them.
  const float sv[3] = {speed.x * r, speed.y * r, speed.z * r};
  float acc[3], brake[3];
  for (int i = 0; i < 3; ++i) split.plan_axis(dv[i], sv[i], r, &acc[i], &brake[i]);
  *acceleration = vector{acc[0], acc[1], acc[2]};
  *brake_acceleration = vector{brake[0], brake[1], brake[2]};
}

void simple_mover::speed_to_reach(vector* acceleration, std::int32_t* ticks, float time,
                                         const vector* wanted) const {
  speed_change_in_ticks(acceleration, ticks, time, refresh_time, wanted, &speed);
}

// ---- Handlers ------------------------------------------------------------------

std::int32_t simple_mover::operated_mover(connect_point* point, command* cmd) {
  simple_mover* m = of_operator(point);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      physics_identify(cmd, unit_label, &m->owner);
      return 0;
    case msg_operator_notify:
      if (m->active && m->notify_pending != 1) m->schedule_notify();
      return 0;
    case msg_get_mass:
      *command_ptr<mass_record>(cmd, 1) = m->mass;
      return 0;
    // Replaces the whole record at once; unlike the setters it sends no msg_mass_record.
    case msg_set_mass: {
      const mass_record* given = command_ptr<mass_record>(cmd, 1);
      if (given->mass == 0.0f) physics_fatal(unit_label, "E4218", "set_mass: A tomeg nem lehet nulla !", &m->owner);
      m->mass = *given;
      return 0;
    }
    case msg_set_position:
      m->set_position(command_ptr<place>(cmd, 1));
      return 0;
    case msg_set_speed:
      request_speed(m, command_ptr<vector>(cmd, 1));
      return 0;
    case msg_stop:
      request_speed(m, &vector::origin);
      return 0;
    case msg_get_place:
      m->get_place(command_ptr<place>(cmd, 1));
      return 0;
    case msg_get_position:
      m->get_position(command_ptr<vector>(cmd, 1));
      return 0;
    // Both codes get the same answer: position in word 1, tick time in word 2, speed in word 3,
    // and no room.
    case msg_get_next_position:
    case msg_get_next_place:
      m->get_next_tick_position(command_ptr<vector>(cmd, 1), command_ptr<float>(cmd, 2));
      *command_ptr<vector>(cmd, 3) = m->speed;
      return 0;
    case msg_get_speed:
    case msg_get_speed_vector:
      *command_ptr<vector>(cmd, 1) = m->speed;
      return 0;
    case msg_get_speed_and_tick:
      m->get_speed_and_tick(command_ptr<vector>(cmd, 1), command_ptr<float>(cmd, 2));
      return 0;
    case msg_get_force_sum:
      *command_ptr<vector>(cmd, 1) = m->force_sum;
      return 0;
    case msg_force_attach:
      command_ptr<connect_point>(cmd, 1)->connect(&m->force_point);
      return 0;
    case msg_force_detach: {
      connect_point* other = command_ptr<connect_point>(cmd, 1);
      other->remove_peer(&m->force_point);
      m->force_point.remove_peer(other);
      return 0;
    }
    case msg_set_refresh_time:
      m->set_refresh_time(command_float(cmd, 1));
      return 0;
    // Brings the position to the present before the followers hear of it. The second code makes a
    // linked rotator take its turn, so it comes after the first.
    case msg_sync: {
      if (m->active) m->update_position();
      end_guard guard(&m->watches);
      send_code(&m->operator_point, msg_synced_moving);
      if (!guard.gone()) send_code(&m->operator_point, msg_synced_transform);
      return 0;
    }
    case msg_transform:
      request_transform(m, command_ptr<transform_request>(cmd, 1));
      return 0;
    default:
      physics_fatal(unit_label, "E5133", "operated_mover: Nem kiertekelheto command !", &m->owner);
  }
}

std::int32_t simple_mover::force_connect(connect_point* point, command* cmd) {
  simple_mover* m = of_force(point);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      physics_identify(cmd, unit_label, &m->owner);
      return 0;
    case msg_transform_cancel:
      // The trial has already put the position back, so dropping the flag is enough to admit the
      // next request.
      m->transform_pending = 0;
      return 0;
    case msg_transform_go:
      if (m->transform_pending == 1) apply_transform(m);
      return 0;
    default:
      physics_fatal(unit_label, "E5134", "force_connect: Nem kiertekelheto command !", &m->owner);
  }
}

std::int32_t simple_mover::event_connect(timer_user_record* user, command* cmd) {
  simple_mover* m = of_socket(user);
  switch (command_int(cmd, 0)) {
    case msg_mover_tick:
      m->tick();
      return 0;
    case msg_mover_notify:
      m->notify_operator();
      return 0;
    case msg_room_change:
      m->change_room(command_ptr<room>(cmd, 1));
      return 0;
    // An event handed back has not done its work. If its flag stayed set, schedule_notify would
    // hold back later reports.
    case msg_event_returned: {
      const std::int32_t code = command_int(command_ptr<timed_event>(cmd, 1)->message, 0);
      if (code == msg_mover_notify) m->notify_pending = 0;
      if (code == msg_room_change) m->room_change_pending = 0;
      return 0;
    }
    case msg_event_query: {
      const std::int32_t key = command_int(cmd, 1);
      const std::int32_t code = command_int(command_ptr<timed_event>(cmd, 2)->message, 0);
      if (key == msg_room_change_key && code == msg_room_change) command_set_int(cmd, 3, 1);
      if (key == msg_mover_events_key && (code == msg_mover_notify || code == msg_room_change))
        command_set_int(cmd, 3, 1);
      return 0;
    }
    // Stored times move with the clock, so the differences the positions are computed from stay
    // the same: 1000 and 1040 shifted by -1000 become 0 and 40.
    case msg_clock_shifted: {
      const float delta = command_float(cmd, 1);
      m->position_time += delta;
      m->next_tick_time += delta;
      if (m->room_change_pending == 1) m->room_change_time += delta;
      return 0;
    }
    default:
      return physics_socket_common(cmd, unit_label, "E1035", "E5132", &m->owner);
  }
}
