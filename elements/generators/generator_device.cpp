/*
 * Decides when pieces are made and keeps the timed work in step with the on and locked states.
 * Emissions (msg_show_484) and steps (msg_generation_step) are queued on timer_user and come back
 * in event_connect, which does the work and queues the next one. emission_pending and step_pending
 * keep each kind from being queued twice, so whoever queues or drops an event has to keep its mark
 * right. While locked nothing new is queued: lock saves the time left until the emission and
 * unlock queues it again. Each piece is linked to pieces_point and reads info, so pieces have to
 * go before info does.
 */
#include "elements/generators/generator_device.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/chunk_connect.h"
#include "core/messages.h"
#include "core/random.h"
#include "core/report.h"
#include "elements/generators/generated_piece.h"
#include "elements/logic/element_frame.h"

namespace {

const char* const group_label = "game device";
const char* const unit_label = "generator";

// The timer hands back only its own record; as that is a member held by value, subtracting its
// offset gives the device.
generator_device* of_timer(timer_user_record* user) {
  return reinterpret_cast<generator_device*>(reinterpret_cast<char*>(user) - offsetof(generator_device, timer_user));
}

[[noreturn]] void device_fatal(generator_device* d, const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece("");
  report_trail_owner(&d->owner);
  report_end();
}

[[noreturn]] __attribute__((format(printf, 3, 0))) void device_fatal_text(generator_device* d, const char* code,
                                                                         const char* format, const char* text) {
  char message[report_buffer_size];
  std::snprintf(message, sizeof message, format, text);
  device_fatal(d, code, message);
}

// The owner adds its own part after this unit's labels, and its answer is returned.
std::int32_t identify(generator_device* d, command* cmd) {
  char* text = command_ptr<char>(cmd, 1);
  report_identify(text, group_label, unit_label, "");
  report_identify_arrow(text);
  return d->owner.send(cmd);
}

float now() { return event_control.event_time; }

// time is a point on the event clock, not a delay, so callers add now(). The caller also sets the
// matching pending mark.
void queue_code(generator_device* d, float time, std::int32_t code) {
  const command message[1] = {command_word(code)};
  event_control.schedule_message(&d->timer_user, time, message, 1);
}

void send_code(connect_point* point, std::int32_t code) {
  command cmd[1] = {command_word(code)};
  point->send(cmd);
}

// Switching on queues the first cycle emission for later, so the piece of the command itself is
// made separately, at once.
std::int32_t process_generate(void* unit, command_line*) {
  auto* d = static_cast<generator_device*>(unit);
  d->switch_on();
  d->generate_one();
  return 0;
}
std::int32_t process_on(void* unit, command_line*) {
  static_cast<generator_device*>(unit)->switch_on();
  return 0;
}
std::int32_t process_off(void* unit, command_line*) {
  static_cast<generator_device*>(unit)->switch_off();
  return 0;
}
std::int32_t process_lock(void* unit, command_line*) {
  static_cast<generator_device*>(unit)->lock();
  return 0;
}
std::int32_t process_unlock(void* unit, command_line*) {
  static_cast<generator_device*>(unit)->unlock();
  return 0;
}

// dispatch gets no count; the null entry closes the table.
const command_entry device_commands[] = {
    {"generate", &process_generate}, {"on", &process_on},         {"off", &process_off},
    {"lock", &process_lock},         {"unlock", &process_unlock}, {nullptr, nullptr},
};

}  // namespace

void generator_device::construct() {
  timer_user.construct(&generator_device::event_connect);
  pieces_point.init(&generator_device::connect_to_pieces);
  on = 0;
  interval_base = interval_range = 0.0f;
  emission_pending = locked = step_active = step_pending = 0;
  kept_delay = step_interval = 0.0f;
  // Has to be written before info.construct, which leaves owner as it finds it.
  info.owner = owner_callback{this, &generator_device::info_owner};
  info.construct();
  working_sphere.owner = owner_callback{this, &generator_device::locker};
  working_sphere.construct();
  // The sphere stays off until set_working_sphere has given it a place and a radius.
  working_sphere.set_on(0);
  working_sphere.set_notify(1);
}

void generator_device::destruct() {
  // No piece outlives the generating info it reads.
  release_pieces();
  working_sphere.destruct();
  info.destruct();
  timer_user.destroy();
  element_unlink_point(&pieces_point);
}

void generator_device::process(command_line* line) {
  if (line->dispatch(this, device_commands) == 1) return;
  device_fatal_text(this, "E4345", "process: Nem értelmezhetö szöveges parancs: %s !", line->get_text());
}

void generator_device::switch_on() { set_on(1); }

// Switching off leaves a queued emission in place: it arrives, finds on at 0 and makes nothing.
// Switching on twice is harmless to the cycle, because the pending marks stop a second event.
void generator_device::set_on(std::uint32_t value) {
  on = value;
  if (value != 1) return;
  schedule_emission();
  schedule_step();
}

void generator_device::restart() {
  if (on == 1) return;
  // The queue is emptied before the marks are cleared. With an old mark left at 1, set_on would
  // queue nothing; with an old event left, the cycle would run twice.
  timer_user.flush();
  step_pending = emission_pending = 0;
  set_on(1);
  generate_one();
}

// An emission already queued keeps its time; the new values count from the next one. If no cycle
// is running, this starts none until set_on is called.
void generator_device::set_interval(float base, float range) {
  interval_base = base;
  interval_range = range;
}

// Place and direction stay in info, so later pieces of the cycle start from them too.
void generator_device::generate(const place* where, const vector* direction) {
  info.set_start_place(where);
  info.set_direction(direction);
  generate_one();
}

// Tests neither on nor locked, so a piece asked for directly is made in both states.
void generator_device::generate_one() { generate_piece(&pieces_point, &info); }

void generator_device::follow_body(connect_point* operator_point) {
  working_sphere.link(operator_point);
  info.connect_follow(operator_point);
}

void generator_device::set_start_follow(const char* name) {
  char cut[generating_info::text_size];
  std::snprintf(cut, sizeof cut, "%s", name);
  if (!info.follow_chunk.load(cut))
    device_fatal_text(this, "E4339", "set_start_follow: Nem tudtuk betölteni a [indulás_pozicio]-t: %s", name);
  // A temporary point: the chunk is asked to link its default point to it, and whether that
  // happened shows if the chunk can be followed.
  connect_point offer;
  offer.init(&empty_connect_handler);
  command connect[2] = {command_word(std::int32_t{msg_connect_default}), command_word(&offer)};
  info.follow_chunk.send_command(connect);
  // The two operator points are passed on, one message each, so that both the pieces' start and
  // the working zone move with the followed unit.
  if (offer.is_connected()) {
    command follow[2] = {command_word(std::int32_t{msg_connect_operator}), command_word(&info.follow_mover.operator_point)};
    offer.send(follow);
    command zone[2] = {command_word(std::int32_t{msg_connect_operator}),
                       command_word(&working_sphere.zone.operator_point)};
    offer.send(zone);
  } else {
    // With nothing to follow, the chunk's position serves as a fixed place: words 0 to 2 are the
    // coordinates, word 3 the room. The array starts zeroed, so a word left unfilled reads as 0 or
    // null.
    command words[4] = {};
    info.follow_chunk.get_position(words);
    const place at{vector{command_float(words, 0), command_float(words, 1), command_float(words, 2)},
                   command_ptr<room>(words, 3)};
    info.follow_mover.set_static_place(&at);
    working_sphere.zone.set_static_place(&at);
  }
  // offer is a local, so its link must be cut before the method returns, or the peer would keep an
  // address on the stack.
  element_unlink_point(&offer);
  // Raised for the fixed place as well, so set_working_sphere does not put start_place over the
  // zone set here.
  info.set_follow_flag();
}

void generator_device::set_working_sphere(std::uint32_t mode, float radius) {
  if (!(info.flags & generating_flag::follow_set)) {
    // Without a followed unit or a start place the sphere has no centre, and it is left as it was.
    if (!(info.flags & generating_flag::start_place_set)) return;
    working_sphere.zone.set_static_place(&info.start_place);
  }
  working_sphere.visibility_mode = mode;
  working_sphere.set_radius(radius);
  working_sphere.set_on(1);
}

void generator_device::set_next_hurt(const char* name, float factor, float interval) {
  info.set_next(name, factor, interval);
  // Step events are needed just where the pieces' own refresh is too slow: with a refresh of 100,
  // an interval of 40 starts them and 200 does not. An interval of 0.0 would queue each step at
  // the same moment again without end.
  if ((info.flags & generating_flag::next_hurt_set) && interval < info.refresh && interval != 0.0f) {
    step_interval = interval;
    step_active = 1;
    if (step_pending == 0 && locked == 0) {
      queue_code(this, now() + step_interval, msg_generation_step);
      step_pending = 1;
    }
  }
}

void generator_device::release_pieces() { send_code(&pieces_point, msg_generator_gone); }

void generator_device::forget_scene() {
  // The pieces go first; after that each place is cleared by itself, because start_place, the zone
  // and the follow mover hold separate copies of the room pointer.
  release_pieces();
  info.start_place.in_room = nullptr;
  working_sphere.zone.leave_rooms();
  working_sphere.zone.static_place.in_room = nullptr;
  info.follow_mover.leave_rooms();
  info.follow_mover.static_place.in_room = nullptr;
}

void generator_device::lock() {
  if (locked == 1) return;
  locked = 1;
  // Each queued event is offered to event_connect as a query, and only the emission is claimed
  // there. A queued step stays, arrives once more and is not repeated while locked.
  timer_user.remove_by_query(msg_generator_query_key);
}

void generator_device::unlock() {
  if (locked == 0) return;
  locked = 0;
  // The mark was kept through the lock. If the generator was switched off meanwhile it is dropped,
  // so that the next switch-on can queue a fresh emission.
  if (emission_pending == 1) {
    if (on == 1)
      queue_code(this, now() + kept_delay, msg_show_484);
    else
      emission_pending = 0;
  }
  schedule_step();
}

void generator_device::schedule_emission() {
  if (emission_pending == 1) return;
  // Both zero means no cycle: pieces are then made on demand only.
  if (interval_base == 0.0f && interval_range == 0.0f) return;
  // The range loses its fraction before the draw: with base 500 and range 200.7 the draw is made
  // with 200, and a drawn 50 gives a delay of 550.
  const float delay =
      interval_base + static_cast<float>(global_random.integer(static_cast<std::int32_t>(interval_range)));
  // Set while locked too, when nothing is queued: unlock looks at this mark to know that
  // kept_delay is waiting.
  emission_pending = 1;
  if (locked == 0)
    queue_code(this, now() + delay, msg_show_484);
  else
    kept_delay = delay;
}

void generator_device::schedule_step() {
  // A step left in the queue by lock still has its mark, so a quick unlock does not add a second
  // one.
  if (step_pending != 0 || locked != 0 || step_active != 1) return;
  queue_code(this, now() + step_interval, msg_generation_step);
  step_pending = 1;
}

std::int32_t generator_device::event_connect(timer_user_record* user, command* cmd) {
  generator_device* d = of_timer(user);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return identify(d, cmd);
    case msg_event_returned:
      return 0;
    case msg_event_query: {
      auto* event = command_ptr<timed_event>(cmd, 2);
      if (command_int(cmd, 1) == msg_generator_query_key && command_int(event->message, 0) == msg_show_484) {
        // Saves the time left before the event is lost, then answers 1 in word 3 to have it
        // removed. Events that fail the test keep the answer they came with.
        d->kept_delay = event->time - now();
        command_set_int(cmd, 3, 1);
      }
      return 0;
    }
    case msg_clock_shifted:
      // The device itself has nothing to shift, since kept_delay and step_interval are durations,
      // so the message just goes on to the pieces.
      d->pieces_point.send(cmd);
      return 0;
    case msg_event_refused:
      device_fatal(d, "E1056", "event_connect: Tul sok egyideju esemeny erkezett !");
    case msg_show_484:
      // Cleared before anything else, or schedule_emission below would take this very event for
      // one still waiting. When the generator is off, nothing is queued again and the cycle ends.
      d->emission_pending = 0;
      if (d->on == 1) {
        d->generate_one();
        d->schedule_emission();
      }
      return 0;
    case msg_generation_step:
      // Cleared before the send, so the test after it can tell a step queued during the send from
      // the one being handled now.
      d->step_pending = 0;
      send_code(&d->pieces_point, msg_generation_step);
      // A piece's end may have queued a step of its own (this generator
      // as its next one).
      if (d->step_pending == 1 || d->locked == 1 || d->step_active == 0) return 0;
      queue_code(d, now() + d->step_interval, msg_generation_step);
      d->step_pending = 1;
      return 0;
    default:
      device_fatal(d, "E5183", "event_connect: Nem kiertekelheto command !");
  }
}

std::int32_t generator_device::connect_to_pieces(connect_point* point, command* cmd) {
  auto* d = unit_of<generator_device>(point, offsetof(generator_device, pieces_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return identify(d, cmd);
    // The frame mark is the element's business: it goes up unchanged and the owner's answer comes
    // back to the piece.
    case msg_frame_mark:
      return d->owner.send(cmd);
    default:
      device_fatal(d, "E5184", "connect_to_pieces: Nem kiertekelheto command !");
  }
}

// The sphere and the text commands share the one locked flag, with no count: a single unlock from
// either ends a lock made by the other.
std::int32_t generator_device::locker(void* device, command* cmd) {
  auto* d = static_cast<generator_device*>(device);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return identify(d, cmd);
    case msg_locked:
      d->lock();
      return 0;
    case msg_unlocked:
      d->unlock();
      return 0;
    default:
      device_fatal(d, "E5256", "locker: Nem kiertekelheto command !");
  }
}

// The generating info's reports end their trail here: the device adds nothing.
std::int32_t generator_device::info_owner(void*, command*) { return 0; }
