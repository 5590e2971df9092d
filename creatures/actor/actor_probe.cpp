/*
 * Flies a small sphere from one place to another and reports what happened. A flight's length
 * becomes the mover's refresh time, so the first tick only arms the probe and the next one means
 * arrival. Ticks come in through mover_owner and contacts through excluder_owner; both report to
 * the peers of the point and halt the flight, and a halted probe ends at its following tick. Since
 * the callers of these handlers still use the mover and the excluder, busy counts running
 * handlers, and end() then leaves the destruction to an event on end_socket.
 */
#include "creatures/actor/actor_probe.h"

#include "core/active_control.h"
#include "core/messages.h"
#include "core/report.h"
#include "physics/force_record.h"

namespace {

constexpr const char* group_label = "game device";
constexpr const char* unit_label = "actor collide satellite";

// Mass record and tick of a new probe.
constexpr float probe_mass = 0.01f;
constexpr float probe_impulse_loss = 0.0f;
constexpr float probe_friction = 1.0f;
// Holds only until start_flight replaces it with the flight time.
constexpr float probe_refresh_time = 100.0f;
// The shortest flight; a shorter one is flown in this time.
constexpr float shortest_flight = 2.0f;
// Excluders of this group and one value never collide.
constexpr std::uint32_t probe_group = 3;

// Steps back from the embedded point to the probe that holds it, so this works only for a point
// inside a probe; of_end_socket does the same for the socket.
actor_collide_satellite* of_point(connect_point* p) {
  return unit_of<actor_collide_satellite>(p, offsetof(actor_collide_satellite, point));
}
actor_collide_satellite* of_end_socket(timer_user_record* u) {
  return reinterpret_cast<actor_collide_satellite*>(reinterpret_cast<char*>(u) -
                                                    offsetof(actor_collide_satellite, end_socket));
}

[[noreturn]] void probe_fatal(actor_collide_satellite* s, const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece("");
  report_trail(&s->point);
  report_end();
}

// The text buffer comes with the message. The peers are asked to add themselves only when there
// are any.
void identify(actor_collide_satellite* s, command* cmd) {
  char* text = command_ptr<char>(cmd, 1);
  report_identify(text, group_label, unit_label, "");
  if (s->point.is_connected()) {
    report_identify_arrow(text);
    s->point.identify_peers(text);
  }
}

// Keeps the probe whole while one of its handlers runs.
struct busy_scope {
  // A count, not a flag, because a report can lead into another handler. The probe must outlive
  // the scope, which writes to it on leaving; end() ensures this by not destroying while busy is
  // above 0.
  actor_collide_satellite* s;
  explicit busy_scope(actor_collide_satellite* p) : s(p) { ++s->busy; }
  ~busy_scope() { --s->busy; }
  busy_scope(const busy_scope&) = delete;
  busy_scope& operator=(const busy_scope&) = delete;
};

// Flight steps shared by create and restart.
void start_flight(actor_collide_satellite* s, std::uint32_t kind, const place* from, const vector* to, float radius,
                  std::uintptr_t group_value, float time) {
  s->kind = kind;
  s->mover.set_position(from);
  // A time of 0.5 is flown in 2 ms. The same t sets both the speed and the refresh time, so that
  // the tick after the arming one falls at the target; change them together.
  const float t = time > shortest_flight ? time : shortest_flight;
  vector speed{};
  speed_between(&speed, &from->position, to, t);
  s->mover.set_speed(&speed);
  s->mover.set_refresh_time(t);
  s->mover.restart_tick();
  s->probe.set_sphere(radius);
  s->probe.set_group(probe_group, group_value);
  // Switched on last, so that no contact is taken with the previous radius or group.
  s->probe.set_active(1);
  s->alive = 1;
}

// Stopped: no more movement nor contacts; the next tick ends it.
void halt(actor_collide_satellite* s) {
  // With alive at 0, excluder_owner ignores further contacts. The tick is restarted after the stop
  // because that tick is what ends the probe.
  s->alive = 0;
  s->mover.stop();
  s->mover.restart_tick();
  s->probe.set_active(0);
}

void tick_step(actor_collide_satellite* s) {
  if (s->end_pending || s->released) return;
  // An armed probe has flown its time. A probe stopped after its first tick also comes through
  // here, and its peers get this report with the place where it stopped.
  if (s->armed == 1) {
    // Halted before the report: a receiver may call restart, which sets alive again, and a later
    // halt would undo the new flight.
    halt(s);
    place at{};
    s->mover.get_place(&at);
    command report[3] = {command_word(std::int32_t{msg_generation_step}),
                         command_word(static_cast<std::int32_t>(s->kind)), command_word(&at)};
    s->point.send(report);
  } else {
    // The tick that opens a flight is no arrival. If the probe was stopped before it, alive is
    // already 0 and it ends below without a report.
    s->armed = 1;
  }
  // A receiver of the report may have sent it off again (restart).
  if (s->alive == 0) s->end();
}

// Command words used here: 3 the normal, 4 its sign, 5 passed on unchanged as the last word of the
// report, and 1 the answer. A normal of (0, 1, 0) with sign -1 is reported as (0, -1, 0).
void contact_step(actor_collide_satellite* s, command* cmd) {
  const vector* normal = command_ptr<const vector>(cmd, 3);
  const float sign = command_float(cmd, 4);
  vector n{normal->x * sign, normal->y * sign, normal->z * sign};
  place at{};
  s->mover.get_place(&at);
  command report[5] = {command_word(std::int32_t{msg_generator_gone}),
                       command_word(static_cast<std::int32_t>(s->kind)), command_word(&at), command_word(&n),
                       cmd[5]};
  s->point.send(report);
  // A receiver may have ended or released it: its mover is not stopped again.
  if (!s->end_pending && !s->released) halt(s);
  // Not resolved: the probe pushes nothing and is not bounced.
  command_set_int(cmd, 1, 0);
}

}  // namespace

actor_collide_satellite* actor_collide_satellite::create(connect_point* satellite_point, std::uint32_t kind,
                                                         const place* from, const vector* to, float radius,
                                                         std::uintptr_t group_value, float time) {
  auto* s = static_cast<actor_collide_satellite*>(
      global_active_control.create_element(&actor_collide_satellite::class_handler));
  // Linked in both directions before the flight starts, so that a report has a receiver and either
  // side can reach the other.
  s->point.add_peer(satellite_point);
  satellite_point->add_peer(&s->point);
  start_flight(s, kind, from, to, radius, group_value, time);
  return s;
}

void actor_collide_satellite::restart(std::uint32_t new_kind, const place* from, const vector* to, float radius,
                                      std::uintptr_t group_value, float time) {
  if (end_pending || released) return;
  // Otherwise the first tick of the new flight would count as its arrival.
  armed = 0;
  start_flight(this, new_kind, from, to, radius, group_value, time);
}

void actor_collide_satellite::stop() {
  // A released probe has no mover left to stop.
  if (end_pending || released) return;
  halt(this);
}

void actor_collide_satellite::release() {
  // Makes a second call harmless, which happens when a probe released by hand is destroyed later:
  // msg_type_destruct calls release again. The flag is set before the parts go, so handlers
  // reached meanwhile do nothing.
  if (released) return;
  released = 1;
  // The excluder goes first, as it is connected to the mover's operator point.
  probe.release();
  mover.release();
  if (point.is_connected()) point.disconnect_all();
  point.reset();
}

void actor_collide_satellite::end() {
  // Repeated calls stop here, so one end event at most is scheduled.
  if (end_pending) return;
  if (busy == 0) {
    global_active_control.destroy_element(this);
    return;
  }
  // Inside its own handlers: the callers (the mover's tick, the contact
  // resolution) still use the mover and the excluder when they return.
  end_pending = 1;
  // From here on the probe is silent: no contacts, no peers, and tick_step and restart return at
  // once. Only its memory and its parts wait for the event.
  alive = 0;
  probe.set_active(0);
  if (point.is_connected()) point.disconnect_all();
  point.reset();
  const command message[1] = {command_word(std::int32_t{msg_generate_at})};
  // Due at the current event time; end_event receives it and destroys the probe.
  event_control.schedule_message(&end_socket, event_control.event_time, message, 1);
}

// ---- Handlers ------------------------------------------------------------------

std::int32_t actor_collide_satellite::class_handler(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_type_size:
      command_set_int(cmd, 1, static_cast<std::int32_t>(sizeof(actor_collide_satellite)));
      return 0;
    case msg_type_construct: {
      // The probe's storage begins right behind the pool's own connect point, which is not the
      // probe's point.
      auto* s = reinterpret_cast<actor_collide_satellite*>(point + 1);
      s->point.init(&actor_collide_satellite::connect);
      // Owners are set before init, so a callback made during it would already find its handler.
      s->mover.owner = owner_callback{s, &actor_collide_satellite::mover_owner};
      s->mover.init();
      s->mover.set_mass(probe_mass);
      s->mover.set_impulse_loss(probe_impulse_loss);
      s->mover.set_friction(probe_friction);
      s->mover.set_refresh_time(probe_refresh_time);
      s->probe.owner = owner_callback{s, &actor_collide_satellite::excluder_owner};
      s->probe.init();
      // Needs both parts initialised: the excluder moves with the mover through this link.
      s->probe.connect_operator(&s->mover.operator_point);
      s->probe.owner_takes_part = 1;
      s->end_socket.construct(&actor_collide_satellite::end_event);
      s->alive = 1;
      s->armed = 0;
      s->kind = 0;
      s->busy = 0;
      s->end_pending = 0;
      s->released = 0;
      return 0;
    }
    case msg_type_destruct: {
      auto* s = reinterpret_cast<actor_collide_satellite*>(point + 1);
      s->release();
      s->end_socket.destroy();
      return 0;
    }
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), group_label, unit_label, "");
      return 0;
    default:
      report_begin(group_label, unit_label, "E5287");
      report_message("class_handler: Nem kiertekelheto command !");
      report_end();
  }
}

std::int32_t actor_collide_satellite::connect(connect_point* point, command* cmd) {
  actor_collide_satellite* s = of_point(point);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(s, cmd);
      return 0;
    // A peer asks the probe to end; inside a report this takes the deferred way.
    case msg_generate_at:
      s->end();
      return 0;
    default:
      probe_fatal(s, "E5288", "satellite::connect: Nem kiertekelheto command !");
  }
}

std::int32_t actor_collide_satellite::mover_owner(void* self, command* cmd) {
  auto* s = static_cast<actor_collide_satellite*>(self);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(s, cmd);
      return 0;
    case msg_force_record: {
      // Covers the whole tick, so the end() in tick_step does not destroy the mover that is
      // calling.
      busy_scope hold(s);
      tick_step(s);
      return 0;
    }
    default:
      probe_fatal(s, "E5162", "mover: Nem kiertekelheto command !");
  }
}

std::int32_t actor_collide_satellite::excluder_owner(void* self, command* cmd) {
  auto* s = static_cast<actor_collide_satellite*>(self);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(s, cmd);
      return 0;
    case msg_contact_normal: {
      // A stopped or released probe leaves the contact as it is.
      if (s->alive == 0 || s->end_pending || s->released) return 0;
      busy_scope hold(s);
      contact_step(s, cmd);
      return 0;
    }
    case msg_collision_callback_406:
    case msg_collision_callback_407:
      return 0;
    default:
      probe_fatal(s, "E5168", "excluder: Nem kiertekelheto command !");
  }
}

std::int32_t actor_collide_satellite::end_event(timer_user_record* user, command* cmd) {
  actor_collide_satellite* s = of_end_socket(user);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(s, cmd);
      return 0;
    case msg_generate_at:
      // Nothing of the probe runs any more: the event control does not
      // touch the socket after this call.
      global_active_control.destroy_element(s);
      return 0;
    // Notices that need no answer; they are listed because unknown commands are fatal.
    case msg_event_returned:
    case msg_event_query:
    case msg_clock_shifted:
      return 0;
    case msg_event_refused:
      probe_fatal(s, "E1068", "event_connect: Tul sok egyideju esemeny erkezett !");
    default:
      probe_fatal(s, "E5164", "event_connect: Nem kiertekelheto command !");
  }
}
