/*
 * Builds and tears down an actor, keeps its energy, places and switches it, and answers the
 * commands of its parts. The mover, head point, event socket, satellite point and show each get a
 * static handler that finds the actor again and then answers, passes the command to the owner, or
 * ends the program on an unknown one. The owner may destroy the actor during a send, so code that
 * uses the actor afterwards holds an actor_guard and asks gone() first; destruct marks the watches
 * for this.
 */
#include "creatures/actor/actor.h"

#include "core/messages.h"
#include "core/report.h"
#include "creatures/actor/actor_probe.h"

namespace {

constexpr const char* group_label = "game device";

float game_clock() { return event_control.event_time; }

void tell_satellites_to_go(actor* self) {
  command go[1] = {command_word(std::int32_t{msg_generate_at})};
  self->satellite_point.send(go);
}

}  // namespace

// ---- reports --------------------------------------------------------------------------

void actor_fatal(actor* self, const char* unit, const char* code, const char* message) {
  report_begin(group_label, unit, code);
  report_message(message);
  report_name_piece("");
  // Without a handler there is no owner to ask, so the report ends without a trail.
  if (self->owner.handler != nullptr) report_trail_owner(&self->owner);
  report_end();
}

void actor_fatal_text(actor* self, const char* unit, const char* code, const char* format, const char* text) {
  report_begin(group_label, unit, code);
  // text is the only argument, so format may hold one %s and no other conversion that takes an
  // argument.
  report_message_format(format, text);
  report_name_piece("");
  if (self->owner.handler != nullptr) report_trail_owner(&self->owner);
  report_end();
}

void actor_identify(actor* self, const char* unit, command* cmd) {
  char* text = command_ptr<char>(cmd, 1);
  report_identify(text, group_label, unit, "");
  if (self->owner.handler != nullptr) {
    // The owner gets the same command, and with it the same text buffer in word 1, so its answer
    // can follow the arrow.
    report_identify_arrow(text);
    self->owner.send(cmd);
  }
}

// ---- construction ---------------------------------------------------------------------

void actor::construct() {
  notify_contacts = notify_step = notify_floor = pass_sensor_commands = 0;
  notify_energy = notify_show = notify_frame_mark = 0;
  on = 1;
  keep_up = 1;
  watches = nullptr;
  socket.construct(&actor::event_connect);
  // The parts keep this address in their owner pairs, so a constructed actor must stay where it is
  // in memory.
  mover.owner = owner_callback{this, &actor::mover_handler};
  mover.init();
  mover.set_mass(100.0f);
  mover.set_impulse_loss(0.5f);
  mover.set_refresh_time(50.0f);
  construct_spheres();
  construct_show();
  placement::identity(&body);
  body_height = 0.0f;
  replace_pending = 0;
  vector::zero(&body_turn_speed);
  // Starts at the present event time, not 0; event_connect later shifts it together with
  // head_clock.
  body_clock = game_clock();
  energy = max_energy = 100.0f;
  vulnerable = 1;
  impact_threshold = 1000.0f;
  impact_hurt_base = impact_hurt_factor = 0.0f;
  placement::identity(&movement_frame);
  vector::zero(&wanted_speed);
  vector::zero(&speed_limit);
  vector::zero(&acceleration);
  speed_factor = grip_factor = 1.0f;
  ramping = 0;
  ramp_rate = 0.0f;
  ramp_target = 1.0f;
  vector::zero(&position_offset);
  head_point.owner = owner_callback{this, &actor::head_point_handler};
  head_point.init();
  // Linked in both directions: each of the two points has the other as a peer.
  head_point.operator_point.add_peer(&top_point.follower_point);
  top_point.follower_point.add_peer(&head_point.operator_point);
  placement::identity(&head_world);
  placement::identity(&head_local);
  head_height = 0.0f;
  vector::zero(&head_turn_speed);
  head_clock = game_clock();
  head_limit_steps = 0;
  head_limits = vector{-2.0f, -2.0f, -2.0f};
  satellite_point.init(&actor::satellite_connect);
}

void actor::destruct() {
  // Calls under way learn that the actor is gone.
  for (actor_watch* w = watches; w != nullptr; w = w->next) w->gone = 1;
  watches = nullptr;
  // From here the parts go in the reverse of their order in construct. The show, for one, was
  // given the mover's address and so has to end before it.
  tell_satellites_to_go(this);
  head_point.release();
  destruct_show();
  destruct_spheres();
  mover.release();
  socket.destroy();
}

// ---- energy ---------------------------------------------------------------------------

std::uint32_t actor::hurt(std::uint32_t forced, float amount) {
  // An exhausted actor takes no further hits, so later calls do not repeat the exhausted notice.
  if (energy <= 0.0f) return 0;
  // forced gets past vulnerable, but not past the check above.
  if (vulnerable == 0 && forced == 0) return 0;
  energy -= amount;
  if (energy <= 0.0f) {
    // Set before the notice, so an owner that reads the energy finds 0: 30 hurt by 50 gives 0, not
    // -20.
    energy = 0.0f;
    if (notify_energy == 1) {
      command exhausted[1] = {command_word(std::int32_t{msg_energy_exhausted})};
      owner.send(exhausted);  // the owner may end the actor here
    }
    // The actor is not touched after the send, so no actor_guard is needed here, unlike in
    // add_energy.
    return 1;
  }
  if (notify_energy == 1) {
    command told[2] = {command_word(std::int32_t{msg_hurt}), command_word(amount)};
    owner.send(told);
  }
  return 1;
}

void actor::set_max_energy(float m) {
  max_energy = m;
  // With energy 80, a maximum of 50 leaves 50, while a maximum of 200 leaves 80.
  if (energy > m) energy = m;
}

// Applies the upper limit only and sends no notice, whatever the value.
void actor::set_energy(float e) { energy = e > max_energy ? max_energy : e; }

void actor::add_energy(float d) {
  // d may be negative. vulnerable plays no part here, and the notice goes out whenever the sum is
  // 0 or less, even if the energy was 0 before.
  energy += d;
  if (energy <= 0.0f) {
    energy = 0.0f;
    if (notify_energy == 1) {
      actor_guard guard(this);
      command exhausted[1] = {command_word(std::int32_t{msg_energy_exhausted})};
      owner.send(exhausted);
      // If the owner destroyed the actor in its answer, the limit below would read and write a
      // dead object.
      if (guard.gone()) return;
    }
  }
  if (energy > max_energy) energy = max_energy;
}

// ---- placing and satellites -------------------------------------------------------------

void actor::set_position(const place* where) {
  const place at = *where;  // the caller's record may belong to the owner
  // The owner hears of the reset first and may destroy the actor in reply, so the satellites and
  // the mover are touched only after the guard has been asked.
  actor_guard guard(this);
  command reset[1] = {command_word(std::int32_t{msg_actor_reset})};
  owner.send(reset);
  if (guard.gone()) return;
  tell_satellites_to_go(this);
  mover.disable();
  mover.set_position(&at);
}

void actor::drop_satellites() {
  tell_satellites_to_go(this);
  // The mover is disabled as well; release_satellites leaves it as it is.
  mover.disable();
}

void actor::release_satellites() { tell_satellites_to_go(this); }

std::uint32_t actor::create_satellite(std::uint32_t kind, const place* from, const place* to, float radius,
                                      float time) {
  // Only the position of to is used, and the owner's address travels as a plain integer. The
  // result is 1 whatever happens in create.
  actor_collide_satellite::create(&satellite_point, kind, from, &to->position, radius,
                                  reinterpret_cast<std::uintptr_t>(owner.owner), time);
  return 1;
}

// Does not bring back the wanted speed and acceleration that switch_off cleared; they have to be
// set again.
void actor::switch_on() {
  on = 1;
  spheres_on();
}

void actor::switch_off() {
  on = 0;
  vector::zero(&wanted_speed);
  vector::zero(&acceleration);
  mover.stop();
  spheres_off();
}

// ---- the show part -----------------------------------------------------------------------

void actor::construct_show() {
  show.owner = owner_callback{this, &actor::show_handler};
  // The show receives addresses, not values, so these members must outlive it.
  show.construct(&mover, &body, &head_local, &on);
}

void actor::destruct_show() { show.destruct(); }

void actor::set_show_offset(float h) {
  show.show_offset = h;
  replace_show();
}

void actor::replace_show() {
  // A show point that the mover has not told its place yet waits for the tick.
  if (show.show_point.state == point_mover::no_place) {
    replace_pending = 1;
    return;
  }
  vector offset;
  offset_from_bottom(&offset, show.show_offset);
  // A result of 0 leaves the request pending, as in the case above. A success does not clear a
  // replace_pending set earlier.
  if (show.replace(&offset) == 0) replace_pending = 1;
}

// ---- handlers ---------------------------------------------------------------------------

std::int32_t actor::mover_handler(void* owner_word, command* cmd) {
  auto* self = static_cast<actor*>(owner_word);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      actor_identify(self, actor_label::body, cmd);
      return 0;
    case msg_force_record:
      self->control_speed(force_record::of(cmd));
      return 0;
    default:
      actor_fatal(self, actor_label::body, "E5162", "mover: Nem kiertekelheto command !");
  }
}

std::int32_t actor::head_point_handler(void* owner_word, command* cmd) {
  auto* self = static_cast<actor*>(owner_word);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      actor_identify(self, actor_label::body, cmd);
      return 0;
    // Accepted without action, so that it does not reach the fatal default.
    case msg_follow_point:
      return 0;
    default:
      actor_fatal(self, actor_label::body, "E5163", "head::point: Nem kiertekelheto command !");
  }
}

std::int32_t actor::event_connect(timer_user_record* user, command* cmd) {
  // The handler gets only the socket's address; taking off the member's offset gives the actor.
  // This holds only for a socket that lies inside an actor.
  auto* self = reinterpret_cast<actor*>(reinterpret_cast<char*>(user) - offsetof(actor, socket));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      actor_identify(self, actor_label::body, cmd);
      return 0;
    case msg_event_returned:
    case msg_event_query:
      return 0;
    case msg_clock_shifted: {
      // Stored times move with the clock, so the time elapsed since them is kept: a body_clock of
      // 100 read at 130 becomes 0 read at 30 after a shift of -100.
      const float d = command_float(cmd, 1);
      self->body_clock += d;
      self->head_clock += d;
      self->show.shift_clock(d);
      return 0;
    }
    case msg_event_refused:
      // No break is needed: actor_fatal ends in report_end, which does not return.
      actor_fatal(self, actor_label::body, "E1068", "event_connect: Tul sok egyideju esemeny erkezett !");
    default:
      actor_fatal(self, actor_label::body, "E5164", "event_connect: Nem kiertekelheto command !");
  }
}

std::int32_t actor::satellite_connect(connect_point* point, command* cmd) {
  auto* self = unit_of<actor>(point, offsetof(actor, satellite_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      actor_identify(self, actor_label::body, cmd);
      return 0;
    case msg_generator_gone:
    case msg_generation_step:
      // The actor is only a relay here, and the owner's result becomes the answer to the sender.
      return self->owner.send(cmd);
    default:
      actor_fatal(self, actor_label::body, "E5288", "satellite::connect: Nem kiertekelheto command !");
  }
}

// The show's notices, filtered by the notice words; its identify already
// carries the show's labels.
std::int32_t actor::show_handler(void* owner_word, command* cmd) {
  auto* self = static_cast<actor*>(owner_word);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return self->owner.handler != nullptr ? self->owner.send(cmd) : 0;
    case msg_show_484:
      // Only a notice word of exactly 1 lets the command through; otherwise the show gets 0 and
      // the owner hears nothing. construct starts both words at 0.
      return self->notify_show == 1 ? self->owner.send(cmd) : 0;
    case msg_frame_mark:
      return self->notify_frame_mark == 1 ? self->owner.send(cmd) : 0;
    default:
      actor_fatal(self, "actor (show)", "E5200", "object: Nem kiertekelheto command !");
  }
}
