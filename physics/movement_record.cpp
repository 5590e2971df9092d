/*
 * Turns a mover's messages into one straight path with a time window. Messages that describe a
 * path rewrite the record, clear `stale` and return 1; mere announcements of a change only mark it
 * stale and return 0.
 */
#include "physics/movement_record.h"

#include "core/messages.h"
#include "core/report.h"
#include "schedule/event_control.h"

void movement_record::init() {
  kind = fixed_place;
  stale = 1;
  start = end = speed = vector{0.0f, 0.0f, 0.0f};
  start_time = end_time = 0.0f;
  inverse_duration = 0.0f;
}

// Reads start, start_time and speed, so these must be set first. From time 100 until 110 at speed
// 2 the duration is 10.5 and the end lies 21 further on.
void movement_record::set_end_time(float until) {
  end_time = until + movement_end_margin;
  const float duration = end_time - start_time;
  end = vector{start.x + speed.x * duration, start.y + speed.y * duration, start.z + speed.z * duration};
  // With 0 for an empty window position_at yields the start instead of dividing by zero.
  inverse_duration = duration == 0.0f ? 0.0f : 1.0f / duration;
}

std::uint32_t process_mover_message(movement_record* record, command* cmd) {
  const std::int32_t code = command_int(cmd, 0);
  switch (code) {
    case msg_moved:
    case msg_placed:
    case msg_operator_release:
      record->stale = 1;
      return 0;
    case msg_at_rest:
      record->kind = movement_record::resting;
      // Movers may send a whole place here; its position comes first, so the address also reads as
      // a vector.
      record->start = *command_ptr<vector>(cmd, 1);
      record->start_time = event_control.event_time;
      record->speed = vector{0.0f, 0.0f, 0.0f};
      record->set_end_time(command_float(cmd, 2));
      record->stale = 0;
      return 1;
    case msg_moving_linear:
      record->kind = movement_record::moving;
      record->start = *command_ptr<vector>(cmd, 1);
      record->start_time = event_control.event_time;
      record->speed = *command_ptr<vector>(cmd, 2);
      record->set_end_time(command_float(cmd, 3));
      record->stale = 0;
      return 1;
    case msg_set_static_place:
      record->kind = movement_record::fixed_place;
      // No margin is added, and inverse_duration keeps its old value; that does no harm because
      // start and end coincide.
      record->start = record->end = *command_ptr<vector>(cmd, 1);
      record->start_time = record->end_time = event_control.event_time;
      record->speed = vector{0.0f, 0.0f, 0.0f};
      record->stale = 0;
      return 1;
    case msg_tick_done:
    case msg_synced_moving:
    case msg_synced_transform:
    case msg_transform_placed:
    case msg_transform_proposal:
    case msg_transform_trial:
    case msg_transform_applied:
      return 0;
    default:
      // Codes outside this range are ignored.
      if (code >= 344 && code <= 389)
        fatal_report("physics", "movement", "E5042", "process_mover_message: Nem kiertekelheto command !");
      return 0;
  }
}
