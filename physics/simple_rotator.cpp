/*
 * Sits between an operator, such as a mover or another rotator, and its followers, and adds a turn
 * of its own to what passes through. Operator messages come in at operator_mover and go on to the
 * followers; followers' requests go up through send_to_operator, or are answered here when the
 * rotator has a place of its own. On a sync or a tick, transform_step advances the angles by turn
 * speed and elapsed time, proposes the result to the followers and either announces it or takes
 * the angles back. time_base marks how far the angles have been advanced, so a sync and a tick at
 * the same moment turn once.
 */
#include "physics/simple_rotator.h"

#include <cmath>
#include <cstddef>

#include "core/configuration.h"
#include "core/messages.h"
#include "physics/operator_link.h"
#include "physics/physics_report.h"
#include "physics/tick_plan.h"

namespace {

constexpr const char* unit_label = "simple rotator";
float now() { return event_control.event_time; }

simple_rotator* of_socket(timer_user_record* u) {
  return reinterpret_cast<simple_rotator*>(reinterpret_cast<char*>(u) - offsetof(simple_rotator, socket));
}

void queue(simple_rotator* r, float time, std::int32_t code) { queue_code(&r->socket, time, code); }

// A tick's notices to the followers, then the turn that is due.
void sync_followers(simple_rotator* r) {
  send_code(&r->follower_point, msg_synced_moving);
  send_code(&r->follower_point, msg_synced_transform);
  r->transform_step();
}

// Under a place of its own, the rotator rests there until its next tick.
void report_override_rest(simple_rotator* r) {
  if (r->place_override != 1) return;
  command rest[3] = {command_word(std::int32_t{msg_at_rest}), command_word(&r->override_place),
                     command_word(r->next_tick_time)};
  r->follower_point.send(rest);
}

float* axis(vector* v, int i) { return i == 0 ? &v->x : (i == 1 ? &v->y : &v->z); }
float axis_of(const vector* v, int i) { return i == 0 ? v->x : (i == 1 ? v->y : v->z); }

void rotator_position(simple_rotator* r, vector* out) {
  if (r->place_override == 1) {
    *out = r->override_place.position;
    return;
  }
  command ask[2] = {command_word(std::int32_t{msg_get_position}), command_word(out)};
  r->operator_point.send(ask);
}

// The point of a transform request just sends the verdict and has nothing to handle itself.
std::int32_t temporary_point(connect_point*, command*) { return 0; }

// Stands in for the operator while the rotator has its own place: questions about the place are
// answered from override_place, the rest below.
void answer_override(simple_rotator* r, command* cmd) {
  if (answer_at_place(&r->override_place, cmd)) return;
  switch (command_int(cmd, 0)) {
    case msg_operator_notify:
      // One queued report serves all followers that ask before it runs.
      if (r->place_notify_pending != 1) {
        queue(r, now(), msg_rotator_place_notify);
        r->place_notify_pending = 1;
      }
      return;
    case msg_set_position:
      r->override_place = *command_ptr<place>(cmd, 1);
      return;
    case msg_set_refresh_time:
      r->refresh_time = command_float(cmd, 1);
      return;
    case msg_sync:
      sync_followers(r);
      return;
    case msg_transform:
      // With a fixed place there is no body to carry. A request from the rotator's own trial may
      // pass; one from elsewhere is refused.
      if (r->trial_in_progress != 1) command_ptr<transform_request>(cmd, 1)->go = 0;
      return;
    default:
      physics_fatal(unit_label, "E5038", "send_to_operator: Nem kiertekelheto command !", &r->owner);
  }
}

}  // namespace

// Brings an angle into -180 to 180: 190 becomes fmod(370, 360) - 180 = -170. For -190 fmod gives
// -10, and adding 360 first leads to 170. Values already in range come back untouched, so 180
// stays 180.
float wrap_angle(float a) {
  if (a >= -180.0f && a <= 180.0f) return a;
  float w = std::fmod(a + 180.0f, 360.0f);
  if (w < 0.0f) w += 360.0f;
  return w - 180.0f;
}

// The ticks start here, though the rotator is inactive until set_transform; up to then a tick just
// queues the next one.
void simple_rotator::init() {
  active = 0;
  socket.construct(&simple_rotator::event_connect);
  placement::identity(&base);
  placement::identity(&base_inverse);
  operator_point.init(&simple_rotator::operator_mover);
  operator_mode = 1;
  placement::identity(&operator_transform);
  follow_operator_transform = 1;
  vector::zero(&angles);
  time_base = now();
  refresh_time = configuration.simple_rotator_refresh_time();
  next_tick_time = time_base + refresh_time;
  vector::zero(&turn_speeds);
  locks = 0;
  place_override = 0;
  override_place = place{vector{0.0f, 0.0f, 0.0f}, nullptr};
  place_notify_pending = 0;
  check_followers = 1;
  follower_point.init(&simple_rotator::follower_handler);
  report_refusal = carry = trial_in_progress = 0;
  queue(this, next_tick_time, msg_rotator_tick);
}

void simple_rotator::release() {
  socket.flush();
  place_override = place_notify_pending = active = 0;
  operator_point.disconnect_all();
  operator_point.reset();
  follower_point.disconnect_all();
  follower_point.reset();
  socket.destroy();
}

// The base is the frame the angles turn in. Its inverse is kept beside it because
// get_actual_transform needs both, so the two must change together.
void simple_rotator::set_transform(const placement* p) {
  base = *p;
  placement::invert(&base_inverse, &base);
  active = 1;
}

void simple_rotator::set_locks(std::int32_t x, std::int32_t y, std::int32_t z) {
  // One bit per axis, and just the value 1 locks: (1, 0, 1) gives 5. A locked axis keeps its turn
  // speed, but advance_angles passes it over.
  locks = (x == 1 ? 1u : 0u) | (y == 1 ? 2u : 0u) | (z == 1 ? 4u : 0u);
}

void simple_rotator::get_locks(std::int32_t* x, std::int32_t* y, std::int32_t* z) const {
  *x = (locks & 1u) ? 1 : 0;
  *y = (locks & 2u) ? 1 : 0;
  *z = (locks & 4u) ? 1 : 0;
}

void simple_rotator::restart_tick() {
  socket.flush();
  next_tick_time = time_base;
  queue(this, next_tick_time, msg_rotator_tick);
}

void simple_rotator::add_turn_impulse(const vector* impulse) {
  const float limit = configuration.turn_speed_snap_epsilon();
  for (int i = 0; i < 3; ++i) {
    float* s = axis(&turn_speeds, i);
    *s += axis_of(impulse, i) * refresh_time;
    // A remainder of rounding after braking becomes an exact 0, which advance_angles can then skip
    // as no turn.
    if (std::fabs(*s) < limit) *s = 0.0f;
  }
}

void simple_rotator::set_place(const place* where) {
  if (active == 1 && place_override == 0) {
    place before{};
    command ask[2] = {command_word(std::int32_t{msg_get_place}), command_word(&before)};
    operator_point.send(ask);
  }
  // From here on send_to_operator, get_place and the position used as pivot rely on override_place
  // instead of the operator.
  place_override = 1;
  override_place = *where;
}

void simple_rotator::get_place(place* out) {
  if (place_override == 1) {
    *out = override_place;
    return;
  }
  command ask[2] = {command_word(std::int32_t{msg_get_place}), command_word(out)};
  operator_point.send(ask);
}

// Builds the transform the followers should see: into the base frame, the turn by the angles, back
// out, then the operator's transform if it is followed. Mode 1 says that there is no turn and out
// is the identity; mode 0 says that out counts.
void simple_rotator::get_actual_transform(std::uint32_t* mode, placement* out) {
  if (active == 0)
    physics_fatal(unit_label, "E4225", "get_actual_transform: Meg nincs definialva a forgato !", &owner);
  // With no angles the base and its inverse cancel out, so the identity is given directly, free of
  // rounding.
  if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f) {
    *mode = 1;
    placement::identity(out);
  } else {
    placement turn;
    placement::set(&turn, &vector::origin, &angles);
    placement::compose(out, &base_inverse, &turn);
    placement::compose(out, &base);
    *mode = 0;
  }
  if (operator_mode == 0 && follow_operator_transform == 1) {
    placement::compose(out, &operator_transform);
    *mode = 0;
  }
}

void simple_rotator::connect_follower(connect_point* point) {
  point->connect(&follower_point);
  // Has the operator, or the rotator itself under its own place, send a fresh report, so the new
  // follower learns where it is.
  if (active == 1) {
    command notify[1] = {command_word(std::int32_t{msg_operator_notify})};
    send_to_operator(notify);
  }
}

void simple_rotator::send_to_operator(command* cmd) {
  if (place_override == 1)
    answer_override(this, cmd);
  else
    operator_point.send(cmd);
}

// Adds turn speed times the time since time_base to each unlocked axis and returns 1 if an angle
// changed. With speed 0.09 over 40, an angle of 179 becomes 182.6 and wraps to -177.4.
std::int32_t simple_rotator::advance_angles() {
  const float clock = now();
  const float dt = clock - time_base;
  // Moved on even when nothing turns; otherwise time spent locked or without turn speed would be
  // made up in one jump later.
  time_base = clock;
  if (dt == 0.0f) return 0;
  std::int32_t changed = 0;
  for (int i = 0; i < 3; ++i) {
    const float s = axis_of(&turn_speeds, i);
    if ((locks & (1u << i)) != 0 || s == 0.0f) continue;
    float* a = axis(&angles, i);
    const float before = *a;
    *a = wrap_angle(*a + dt * s);
    if (*a != before) changed = 1;
  }
  return changed;
}

// Works as a transaction: note the old angles, advance, ask the followers, then announce or take
// back. With carry set, the bodies that follow are moved along by the step as well.
void simple_rotator::transform_step() {
  if (active == 0) return;
  const vector kept = angles;
  placement pivot;
  placement::identity(&pivot);
  const bool carrying = carry == 1 && check_followers == 1;
  if (carrying) {
    std::uint32_t mode;
    // Has to be read before advance_angles, as the step's own share is the difference between this
    // transform and the new one.
    get_actual_transform(&mode, &pivot);
    rotator_position(this, &pivot.position);
  }
  if (!advance_angles()) return;
  std::uint32_t mode;
  placement t1;
  get_actual_transform(&mode, &t1);
  if (check_followers == 1) {
    placement carried = t1;
    if (carrying) {
      placement pivot_inverse;
      placement::invert(&pivot_inverse, &pivot);
      // Takes the old turn out of the new one, leaving just this step: from 30 to 34 degrees about
      // one axis leaves 4. Adding the pivot position back makes it a turn about the rotator's
      // place instead of the origin.
      placement::compose(&carried, &pivot_inverse, &t1);
      carried.position = vector{carried.position.x + pivot.position.x, carried.position.y + pivot.position.y,
                                carried.position.z + pivot.position.z};
    }
    transform_request record{carry, &carried, {}, &pivot, 0};
    record.point.init(&temporary_point);
    // Lets the trial of a carried body through when it comes back by way of the operator; without
    // the mark the rotator would refuse its own request.
    if (carrying) trial_in_progress = 1;
    const command answer = propose_transform(&follower_point, mode, &t1, &record);
    const bool go = command_int(&answer, 0) == 1;
    if (carrying) {
      trial_in_progress = 0;
      // Movers that joined the trial linked themselves to this point. They must get the verdict
      // before the links are cut, or they would stay with transform_pending set.
      send_code(&record.point, go ? msg_transform_go : msg_transform_cancel);
      record.point.disconnect_all();
      record.point.reset();
    }
    if (!go) {
      // The angles go back but time_base does not: the refused time is lost, so a blocked rotator
      // does not leap forward when the way is clear.
      angles = kept;
      if (report_refusal == 1) {
        command refused[1] = {command_word(std::int32_t{msg_rotator_refused})};
        owner.send(refused);
      }
      return;
    }
  }
  // Reached after consent, or without asking when check_followers is off.
  send_transform_placed(&follower_point, mode, &t1);
}

void simple_rotator::tick() {
  next_tick_time = now() + refresh_time;
  // Queued before the active test, so an inactive rotator keeps ticking and begins to turn once it
  // has a base.
  queue(this, next_tick_time, msg_rotator_tick);
  if (active == 0) return;
  sync_followers(this);
  report_override_rest(this);
  command done[1] = {command_word(std::int32_t{msg_rotator_ticked})};
  // Comes last, with no member used after it, so the owner can change the rotator freely here.
  owner.send(done);
}

// Passes an operator's proposal on to the followers: the proposed transform is put in for the
// moment, combined with the present angles and offered, and the answer goes into word 1. The real
// values are then restored, as the proposal may still fail elsewhere; acceptance arrives as
// msg_transform_placed.
void simple_rotator::operator_trial(command* cmd) {
  const std::uint32_t saved_mode = operator_mode;
  const placement saved_transform = operator_transform;
  const vector saved_angles = angles;
  const float saved_time_base = time_base;
  operator_mode = static_cast<std::uint32_t>(command_int(cmd, 2));
  operator_transform = *command_ptr<placement>(cmd, 3);
  auto* record = command_ptr<transform_request>(cmd, 4);
  const placement* saved_turn = record ? record->transform : nullptr;
  const std::uintptr_t saved_count = record ? record->source : 0;
  placement shifted;
  // Followers of a rotator that ignores the operator's turn are just shifted, by the distance from
  // the pivot to the rotator's place. The changed source marks this as a different movement, so a
  // body already in the trial under the old source refuses it.
  if (record && record->go == 1 && follow_operator_transform == 0) {
    record->source += 1;
    placement::identity(&shifted);
    vector here;
    rotator_position(this, &here);
    const vector pivot = record->pivot ? record->pivot->position : vector::origin;
    shifted.position = vector{here.x - pivot.x, here.y - pivot.y, here.z - pivot.z};
    record->transform = &shifted;
  }
  std::uint32_t mode;
  placement actual;
  get_actual_transform(&mode, &actual);
  cmd[1] = propose_transform(&follower_point, mode, &actual, record);
  if (record) {
    // The request is shared with the proposer, and its transform may point at the local shifted,
    // which ends with this call.
    record->transform = saved_turn;
    record->source = saved_count;
  }
  operator_mode = saved_mode;
  operator_transform = saved_transform;
  // Undoes a turn that a sync during the proposal may have advanced.
  angles = saved_angles;
  time_base = saved_time_base;
}

void simple_rotator::plan_turn(vector* acceleration, std::int32_t* accelerate_ticks, std::int32_t* cruise_ticks,
                               vector* brake_acceleration, std::int32_t* brake_ticks, float total_time,
                               float accelerate_time, float brake_time, const vector* target) const {
  const float r = refresh_time;
  const std::int32_t n = ticks_in(total_time, r);
  const std::int32_t a = ticks_in(accelerate_time, r);
  const std::int32_t b = ticks_in(brake_time, r);
  const tick_split split = split_ticks(n, a, b, accelerate_ticks, cruise_ticks, brake_ticks);
  const float snap = configuration.axis_snap_epsilon();
  for (int i = 0; i < 3; ++i) {
    const float angle = axis_of(&angles, i);
    const float s = axis_of(&turn_speeds, i);
    // Plans from the angle at the next tick; a locked axis does not move until then.
    const float current = (locks & (1u << i)) != 0 ? angle : angle + (next_tick_time - time_base) * s;
    float d = axis_of(target, i) - current;
    if (std::fabs(d) < snap) d = 0.0f;
    // Takes the shorter way round: from -170 to 170 the difference 340 becomes -20. One correction
    // is enough while both angles lie within -180 to 180.
    if (d < -180.0f) d += 360.0f;
    if (d > 180.0f) d -= 360.0f;
    split.plan_axis(d, s * r, r, axis(acceleration, i), axis(brake_acceleration, i));
  }
}

void simple_rotator::turn_speed_to_reach(vector* acceleration, std::int32_t* ticks, float time,
                                                const vector* wanted) const {
  speed_change_in_ticks(acceleration, ticks, time, refresh_time, wanted, &turn_speeds);
}

// ---- Handlers ------------------------------------------------------------------

std::int32_t simple_rotator::operator_mover(connect_point* point, command* cmd) {
  simple_rotator* r = unit_of<simple_rotator>(point, offsetof(simple_rotator, operator_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      physics_identify(cmd, unit_label, &r->owner);
      return 0;
    case msg_moved:
    case msg_placed:
    case msg_at_rest:
    case msg_moving_linear:
    case msg_tick_done:
    case msg_mass_record:
      r->follower_point.send(cmd);
      return 0;
    case msg_synced_moving:
      send_code(&r->follower_point, msg_synced_moving);
      return 0;
    // The followers are synced before the rotator's own turn is proposed to them.
    case msg_synced_transform:
      send_code(&r->follower_point, msg_synced_transform);
      r->transform_step();
      return 0;
    case msg_transform_placed: {
      r->operator_mode = static_cast<std::uint32_t>(command_int(cmd, 1));
      r->operator_transform = *command_ptr<placement>(cmd, 2);
      // Before its base is set the rotator adds no turn of its own.
      std::uint32_t mode = r->operator_mode;
      placement actual = r->operator_transform;
      // The test is needed because get_actual_transform is fatal for an inactive rotator.
      if (r->active == 1) r->get_actual_transform(&mode, &actual);
      send_transform_placed(&r->follower_point, mode, &actual);
      return 0;
    }
    case msg_transform_proposal:
      // A proposal already refused, with word 1 no longer 1, is not tried again.
      if (command_int(cmd, 1) == 1) r->operator_trial(cmd);
      return 0;
    case msg_transform_trial:
      // Refuses a carrying transform from elsewhere that would move the operator's body under this
      // rotator; its own trial passes.
      if (r->trial_in_progress != 1) command_ptr<transform_request>(cmd, 1)->go = 0;
      return 0;
    case msg_transform_applied:
      return 0;
    // The flush takes the tick away too. After this set_transform makes the rotator active again,
    // but its own ticks return just with restart_tick.
    case msg_operator_release:
      r->socket.flush();
      r->place_override = r->place_notify_pending = r->active = 0;
      return 0;
    default:
      physics_fatal(unit_label, "E5136", "operator_mover: Nem kiertekelheto command !", &r->owner);
  }
}

std::int32_t simple_rotator::follower_handler(connect_point* point, command* cmd) {
  simple_rotator* r = unit_of<simple_rotator>(point, offsetof(simple_rotator, follower_point));
  // The tick length belongs to the rotator, so the operator does not see this message. The tick
  // already queued keeps its time.
  if (command_int(cmd, 0) == msg_set_refresh_time) {
    r->refresh_time = command_float(cmd, 1);
    return 0;
  }
  r->send_to_operator(cmd);
  return 0;
}

std::int32_t simple_rotator::event_connect(timer_user_record* user, command* cmd) {
  simple_rotator* r = of_socket(user);
  switch (command_int(cmd, 0)) {
    case msg_rotator_tick:
      r->tick();
      return 0;
    case msg_rotator_place_notify:
      if (r->place_notify_pending == 1) r->place_notify_pending = 0;
      report_override_rest(r);
      return 0;
    // A report handed back without running must clear its flag, or answer_override would queue no
    // further one.
    case msg_event_returned:
      if (command_int(command_ptr<timed_event>(cmd, 1)->message, 0) == msg_rotator_place_notify)
        r->place_notify_pending = 0;
      return 0;
    // Both times move by the same amount, so the clock change itself turns nothing.
    case msg_clock_shifted: {
      const float delta = command_float(cmd, 1);
      r->time_base += delta;
      r->next_tick_time += delta;
      return 0;
    }
    default:
      return physics_socket_common(cmd, unit_label, "E1036", "E5135", &r->owner);
  }
}
