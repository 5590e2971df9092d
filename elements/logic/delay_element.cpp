/*
 * Relays "on" and "off" to its targets after a delay, with at most one event pending at a time.
 * Text commands set the pending flags and queue an event for the timer record; when it falls due,
 * event_connect() clears the flag and sends the text. While running, a pending event sits in the
 * event queue; while paused it exists as its flag and the time in `remaining`. Each change of a
 * flag must therefore go with the matching change of the queue.
 */
#include "elements/logic/delay_element.h"

#include <cstddef>

#include "core/configuration.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "elements/logic/element_class.h"
#include "elements/logic/element_lines.h"

namespace {

// The cast holds as long as `head` stays the first member of delay_element.
delay_element* delay_of(game_element* element) { return reinterpret_cast<delay_element*>(element); }
// The timer hands over its record alone; the record lies inside the element, so stepping back by
// its offset gives the element.
delay_element* delay_of_user(timer_user_record* user) {
  return reinterpret_cast<delay_element*>(reinterpret_cast<char*>(user) - offsetof(delay_element, timer_user));
}

// The due time is absolute: at event time 5000 a delay of 250 falls due at 5250. The message
// number comes back to event_connect() and tells "on" from "off".
void queue_event(delay_element* self, float delay, std::int32_t number) {
  const command message[1] = {command_word(number)};
  event_control.schedule_message(&self->timer_user, event_control.event_time + delay, message, 1);
}

// ---- text commands ---------------------------------------------------------------

// Starts the delay of "on" or "off" (`pending`, `delay`, `event`) unless it
// is pending already or never reaches the targets; a pending opposite one
// (`other_pending`) is dropped. While paused the delay is only held.
void start_delay(delay_element* self, std::int32_t* pending, float delay, std::int32_t* other_pending,
                 std::int32_t event) {
  // A repeated "on" does not restart the running delay. A negative delay returns before the flush
  // and so leaves a pending opposite event alone. A delay of 0 still goes through the queue.
  if (*pending != 0 || delay < 0.0f) return;
  if (*other_pending == 1) {
    // While paused the opposite event is not in the queue; clearing its flag is then what drops
    // it. One `remaining` is enough for both directions because one of them at most is pending.
    self->timer_user.flush();
    *other_pending = 0;
  }
  if (self->paused)
    self->remaining = delay;
  else
    queue_event(self, delay, event);
  *pending = 1;
}

std::int32_t process_on(void* unit, command_line*) {
  delay_element* self = static_cast<delay_element*>(unit);
  start_delay(self, &self->on_pending, self->on_delay, &self->off_pending, msg_delay_on_event);
  // Runs whether or not a delay was started.
  self->pass_on.on();
  return 0;
}

std::int32_t process_off(void* unit, command_line*) {
  delay_element* self = static_cast<delay_element*>(unit);
  start_delay(self, &self->off_pending, self->off_delay, &self->on_pending, msg_delay_off_event);
  self->pass_on.off();
  return 0;
}

std::int32_t process_set_target(void* unit, command_line* line) {
  delay_element* self = static_cast<delay_element*>(unit);
  // The old targets go first, so the command without a word leaves the element with no targets. A
  // pending event is kept and goes to the targets linked when it falls due.
  element_unlink_point(&self->target_point);
  const char* word = line->next_word();
  if (word == nullptr) return 0;
  if (!element_link_targets(&self->target_point, word, &self->head.chunk_point))
    element_fatal_format(&self->head, &delay_type, "E4054", "process_set_target: Nem jo cel van megadva: %s !", word);
  return 0;
}

// Drops the pending event, queued or held. The pause and both delays stay as they are.
std::int32_t process_clear(void* unit, command_line*) {
  delay_element* self = static_cast<delay_element*>(unit);
  if (self->on_pending == 1 || self->off_pending == 1) {
    self->timer_user.flush();
    self->on_pending = 0;
    self->off_pending = 0;
  }
  return 0;
}

// Reads the seconds of "set_on" or "set_off" into `delay` (ms); a negative
// delay drops its pending event (`pending`). Without seconds: the report.
void set_delay(delay_element* self, command_line* line, float* delay, std::int32_t* pending, const char* code,
               const char* message) {
  float seconds = 0.0f;
  // The new delay counts from the next start; an event already pending keeps its time unless the
  // new delay is negative.
  if (!line->next_float(&seconds)) element_fatal(&self->head, &delay_type, code, message);
  *delay = seconds * configuration.milliseconds_per_second();
  // The flush cannot hit the opposite event, since the two are never pending together.
  if (*delay < 0.0f && *pending == 1) {
    self->timer_user.flush();
    *pending = 0;
  }
}

std::int32_t process_set_on(void* unit, command_line* line) {
  delay_element* self = static_cast<delay_element*>(unit);
  set_delay(self, line, &self->on_delay, &self->on_pending, "E1009", "process_set_on: Nincs megadva az idotartam !");
  return 0;
}

std::int32_t process_set_off(void* unit, command_line* line) {
  delay_element* self = static_cast<delay_element*>(unit);
  set_delay(self, line, &self->off_delay, &self->off_pending, "E1010",
            "process_set_off: Nincs megadva az idotartam !");
  return 0;
}

std::int32_t process_lock(void* unit, command_line*) {
  delay_element* self = static_cast<delay_element*>(unit);
  // A second "lock" must not disturb the time held by the first.
  if (self->paused) return 0;
  self->paused = 1;
  // The queued event, if any, answers the query with its remaining time.
  self->timer_user.remove_by_query(msg_delay_pause_query);
  return 0;
}

std::int32_t process_unlock(void* unit, command_line*) {
  delay_element* self = static_cast<delay_element*>(unit);
  if (!self->paused) return 0;
  self->paused = 0;
  // The held time counts from now: a delay of 3000 locked after 1000 runs for another 2000,
  // however long the pause was. With neither flag set, `remaining` is left over from earlier and
  // not used.
  if (self->on_pending == 1)
    queue_event(self, self->remaining, msg_delay_on_event);
  else if (self->off_pending == 1)
    queue_event(self, self->remaining, msg_delay_off_event);
  return 0;
}

const command_entry delay_commands[] = {
    {"on", &process_on},         {"off", &process_off},         {"set_target", &process_set_target},
    {"clear", &process_clear},   {"set_on", &process_set_on},   {"set_off", &process_set_off},
    {"lock", &process_lock},     {"unlock", &process_unlock},
    {"terminate", &element_process_terminate<&delay_type>},
    {nullptr, nullptr},
};

void process(game_element* element, command_line* line) { element_process(element, &delay_type, delay_commands, line); }

// ---- handlers -------------------------------------------------------------------

std::int32_t default_connect(connect_point* point, command* cmd) {
  return element_default_common(point, cmd, &delay_type, &process);
}

std::int32_t event_connect(timer_user_record* user, command* cmd) {
  delay_element* self = delay_of_user(user);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(&self->head, &delay_type, command_ptr<char>(cmd, 1));
      return 0;
    case msg_event_returned:
    // Nothing here needs moving with the clock: `remaining` is a span, not a point in time.
    case msg_clock_shifted:
      return 0;
    // The pause query saves the time left before the event goes: due at 5250, asked at 5100, it
    // keeps 150.
    case msg_event_query:
      if (command_int(cmd, 1) == msg_delay_pause_query)
        self->remaining = command_ptr<timed_event>(cmd, 2)->time - event_control.event_time;
      // This is the answer that remove_by_query() gets; other queries receive the same 1 but leave
      // `remaining` alone.
      command_set_int(cmd, 3, 1);
      return 0;
    case msg_event_refused:
      element_fatal(&self->head, &delay_type, "E1008", "event_connect: Tul sok egyideju esemeny erkezett !");
    case msg_delay_on_event: {
      // A target may end the delay while it is told (a "terminate" sent
      // back): the delay stays until the send is over.
      element_busy_scope busy(&self->head);
      // Cleared before the send, so that a target answering with "on" can start a new delay; with
      // the flag still set start_delay() would ignore it.
      self->on_pending = 0;
      element_send_text(&self->target_point, "on");
      return 0;
    }
    case msg_delay_off_event: {
      element_busy_scope busy(&self->head);
      self->off_pending = 0;
      element_send_text(&self->target_point, "off");
      return 0;
    }
    default:
      element_fatal(&self->head, &delay_type, "E5090", "event_connect: Nem kiertekelheto command !");
  }
}

// ---- parameter lines -------------------------------------------------------------

float ms_of(float seconds) { return seconds * configuration.milliseconds_per_second(); }

// An empty list passes, but a name that does not load ends in a report.
void apply_targets(delay_element* self, const element_line_value* v) {
  element_load_target_line(&self->head, &delay_type, &self->target_point, v->text, "cel", "E4052");
}
void apply_on_delay(delay_element* self, const element_line_value* v) { self->on_delay = ms_of(v->real); }
void apply_off_delay(delay_element* self, const element_line_value* v) { self->off_delay = ms_of(v->real); }
void apply_pass_on(delay_element* self, const element_line_value* v) {
  element_load_switch_line(&self->head, &delay_type, &self->pass_on, v->text, "E4053");
}

const element_line<delay_element> delay_lines[] = {
    {"cel", element_line_kind::text, &apply_targets, nullptr},
    {"on_delay", element_line_kind::real, &apply_on_delay, nullptr},
    {"off_delay", element_line_kind::real, &apply_off_delay, nullptr},
    {"tovabbkapcsolas", element_line_kind::text, &apply_pass_on, nullptr},
};

void load(delay_element* self, const active_chunk_context* context) {
  project_file* file = element_begin_load(&self->head, &delay_type, context);
  element_load_table(self, &delay_type, context, file, delay_lines);
}

}  // namespace

const element_type delay_type = {
    "game element", "delay", &element_class_handler<delay_element>, &delay_chunk, nullptr,
    {"E4051", "E5006", "E5089", "E5091", "E4055", nullptr, nullptr, nullptr},
};

// Both delays start at 0, so without parameter lines "on" and "off" still reach the targets
// through the queue.
void delay_element::construct() {
  element_construct(&head, &delay_type, &default_connect);
  target_point.init(&empty_connect_handler);
  on_pending = 0;
  on_delay = 0.0f;
  off_pending = 0;
  off_delay = 0.0f;
  paused = 0;
  remaining = 0.0f;
  timer_user.construct(&event_connect);
  pass_on.init();
}

void delay_element::destruct() {
  pass_on.release();
  element_unlink_point(&target_point);
  element_destruct(&head);
  // The record lies inside the unit, so it has to be closed before the storage is freed.
  timer_user.destroy();
}

std::int32_t delay_chunk(connect_point* point, command* cmd) {
  // The element is worked out for the load alone, because with msg_chunk_create the point belongs
  // to no element.
  if (command_int(cmd, 0) == msg_chunk_load) {
    load(delay_of(element_of_chunk_point(point)), command_ptr<active_chunk_context>(cmd, 1));
    return 0;
  }
  return element_chunk_common(point, cmd, &delay_type);
}
