/*
 * Keeps the game clock: each step adds the elapsed time, held between two bounds, to the mode's
 * game time. An event of its own fires at the retime limit and moves the clock and its children
 * back by that amount, which keeps the float times small. Units can also ask for a deferred call,
 * and one queued event then serves those waiting. The clock's timer user belongs to a single mode,
 * so leave_mode ends it and parks waiting units, and enter_mode builds it again in the new mode.
 */
#include "schedule/timed_control.h"

#include "core/configuration.h"
#include "core/messages.h"
#include "core/report.h"
#include "core/stopwatch.h"

timed_control_class timed_control;

namespace {

constexpr const char* group_label = "game system";
constexpr const char* unit_label = "timed control";

[[noreturn]] void fatal_here(const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece("");
  report_end();
}

// With a limit of 5000 the event is due at 5000 and carries -5000. The amount travels in the
// message, so changing the limit later does not alter an event already queued.
void queue_retime() {
  if (timed_control.retime_pending) return;
  timed_control.retime_pending = 1;
  const command message[2] = {command_word(std::int32_t{msg_clock_shift}), command_word(-timed_control.retime_limit)};
  event_control.schedule_message(&timed_control.timer_user, timed_control.retime_limit, message, 2);
}

void queue_deferred(std::int32_t* pending, std::int32_t number) {
  // One queued event serves all units that join before it is delivered.
  if (*pending) return;
  *pending = 1;
  const command message[1] = {command_word(number)};
  // Due at the current event time, so the running step can still deliver it.
  event_control.schedule_message(&timed_control.timer_user, event_control.event_time, message, 1);
}

// The flag is cleared before the send, so a unit woken during the call queues a new event.
void run_deferred(std::int32_t* pending, connect_point* point, std::int32_t number) {
  *pending = 0;
  command cmd[2] = {command_word(number), command_word(point)};
  point->send(cmd);
}

std::int32_t block_index(std::int32_t mode) { return mode == 1 ? 0 : 1; }

// Moves every peer of `from` to `to`, in link order (a direct link holds
// its peer's address + 2, a chain its peers in slots).
void move_peers(connect_point* from, connect_point* to) {
  // Each pass unlinks both sides before connecting the peer to its new point. The link is read
  // again every time, since removing a peer can change it.
  while (from->is_connected()) {
    connect_point* peer = (from->link & 2) != 0 ? reinterpret_cast<connect_point*>(from->link - 2)
                                                : reinterpret_cast<connect_point*>(*connect_chain::first_peer(from->link));
    from->remove_peer(peer);
    peer->remove_peer(from);
    peer->connect(to);
  }
  from->reset();
}

// A pending deferred service of the mode being left: its units wait aside.
void park(std::int32_t* pending, connect_point* point, connect_point* parked) {
  // The flag must drop with the event, which leave_mode flushes; otherwise the next mode could not
  // queue a call of its own.
  if (!*pending) return;
  *pending = 0;
  move_peers(point, parked);
}

// The units parked when this mode was left come back, with their call.
void unpark(std::int32_t* pending, connect_point* point, connect_point* parked, std::int32_t number) {
  if (!parked->is_connected()) return;
  move_peers(parked, point);
  // The event that was to serve these units was flushed on leaving, so a new one is needed.
  queue_deferred(pending, number);
}

}  // namespace

void timed_control_class::init() {
  main_point.init(&timed_control_class::child);
  deferred_point.init(&empty_connect_handler);
  second_deferred_point.init(&empty_connect_handler);
  // No record exists before enter_mode, and leave_mode and release must not destroy one that was
  // never built.
  timer_user_built = 0;
  last_tick = global_stopwatch.elapsed();
  game_time = 0.0f;
  total_game_time = 0.0f;
  retime_pending = 0;
  retime_limit = configuration.retime_limit();
  set_game_time_difference_minimum(configuration.game_time_difference_minimum());
  set_game_time_difference_maximum(configuration.game_time_difference_maximum());
  paused = 0;
  deferred_pending = 0;
  second_deferred_pending = 0;
  game_mode = 0;
  for (auto& block : saved) block = timed_clock_set{0, 0.0f, 0};
  for (auto& block : parked)
    for (connect_point& point : block) point.init(&empty_connect_handler);
}

float timed_control_class::clamped_step(std::uint32_t now) const {
  // The signed difference absorbs a wrap of the tick count; the clamp a
  // clock that went back.
  float elapsed = static_cast<float>(static_cast<std::int32_t>(now - last_tick));
  // With bounds of 1 and 100, a difference of -5 gives 1 and one of 250 gives 100. A tick count
  // going from 0xFFFFFFF0 to 0x10 gives 32.
  if (elapsed < minimum_step)
    elapsed = minimum_step;
  else if (!(elapsed < maximum_step))
    elapsed = maximum_step;
  return elapsed;
}

void timed_control_class::step() {
  const std::uint32_t now = global_stopwatch.elapsed();
  const float elapsed = clamped_step(now);
  if (!paused) {
    game_time += elapsed;
    total_game_time += elapsed;
  }
  // Also updated while paused, so the length of a pause is not added when the clock resumes.
  last_tick = now;
}

// Gives the time an unpaused step at that tick would reach, without moving the clock.
float timed_control_class::game_time_at(std::uint32_t tick) const { return game_time + clamped_step(tick); }

void timed_control_class::disconnect_child(connect_point* point) {
  point->remove_peer(&main_point);
  main_point.remove_peer(point);
}

void timed_control_class::wake_child(connect_point* point) {
  // Linked before the event is queued, so the unit is already among those the call will reach.
  point->connect(&deferred_point);
  queue_deferred(&deferred_pending, msg_run_deferred);
}

void timed_control_class::wake_second_child(connect_point* point) {
  point->connect(&second_deferred_point);
  queue_deferred(&second_deferred_pending, msg_run_deferred_2);
}

// Must run after both controls have changed mode: the timer user takes its cell and queue from the
// event control's current set, and the parked units are looked up by game_mode.
void timed_control_class::enter_mode() {
  timer_user.construct(&timed_control_class::event_connect);
  timer_user_built = 1;
  queue_retime();
  connect_point* waiting = parked[block_index(game_mode)];
  unpark(&deferred_pending, &deferred_point, &waiting[0], msg_run_deferred);
  unpark(&second_deferred_pending, &second_deferred_point, &waiting[1], msg_run_deferred_2);
}

// Must run while the old mode is still in force, as game_mode selects where the units are parked.
// Clearing retime_pending lets enter_mode queue a new retime event.
void timed_control_class::leave_mode() {
  connect_point* waiting = parked[block_index(game_mode)];
  park(&deferred_pending, &deferred_point, &waiting[0]);
  park(&second_deferred_pending, &second_deferred_point, &waiting[1]);
  retime_pending = 0;
  if (timer_user_built) {
    timer_user.flush();
    timer_user.destroy();
    timer_user_built = 0;
  }
}

void timed_control_class::set_mode(std::int32_t mode) {
  if (mode == game_mode) return;
  // Only game time and pause are kept per mode; total_game_time runs on across modes.
  if (game_mode != 0) saved[block_index(game_mode)] = timed_clock_set{1, game_time, paused};
  game_mode = mode;
  const timed_clock_set& block = saved[block_index(mode)];
  if (block.saved) {
    game_time = block.game_time;
    paused = block.paused;
  } else {
    game_time = 0.0f;
    paused = 0;
  }
  // Time spent before the switch must not count as the new mode's first step.
  last_tick = global_stopwatch.elapsed();
}

void timed_control_class::release() {
  deferred_pending = 0;
  // Units on the second point get their call now, while still linked. Those on the first point are
  // let go below without one.
  if (second_deferred_pending) run_deferred(&second_deferred_pending, &second_deferred_point, msg_run_deferred_2);
  retime_pending = 0;
  if (timer_user_built) {
    timer_user.flush();
    timer_user.destroy();
    timer_user_built = 0;
  }
  main_point.disconnect_all();
  // Units still waiting for a deferred call are let go, so that no link to
  // the clock outlives it.
  deferred_point.disconnect_all();
  second_deferred_point.disconnect_all();
  for (auto& block : parked)
    for (connect_point& point : block) point.disconnect_all();
}

void timed_control_class::set_retime_limit(float value) {
  // Written as a negated test so that a value that is not a number is refused too.
  if (!(value > 0.0f)) fatal_here("E4248", "set_retime_limit: Nem lehet negativ vagy nulla !");
  // Just below 10000 neighbouring float values are about 0.001 apart, and the gap grows with the
  // value.
  if (!(value < 10000.0f)) fatal_here("E4249", "set_retime_limit: 1E+4 folotti ertek mar tul pontatlan !");
  retime_limit = value;
}

void timed_control_class::set_game_time_difference_minimum(float value) {
  if (!(value > 0.0f)) fatal_here("E4250", "set_game_time_difference_minimum: Nem lehet negativ vagy nulla !");
  if (!(value < 10000.0f))
    fatal_here("E4251", "set_game_time_difference_minimum: 1E+4 (10 sec) folotti ertek mar tul sok !");
  minimum_step = value;
}

void timed_control_class::set_game_time_difference_maximum(float value) {
  if (!(value > 0.0f)) fatal_here("E4252", "set_game_time_difference_maximum: Nem lehet negativ vagy nulla !");
  if (!(value < 10000.0f))
    fatal_here("E4253", "set_game_time_difference_maximum: 1E+4 (10 sec) folotti ertek mar tul sok !");
  maximum_step = value;
}

std::int32_t timed_control_class::child(connect_point*, command* cmd) {
  if (command_int(cmd, 0) == msg_identify) {
    report_identify(command_ptr<char>(cmd, 1), group_label, unit_label, "");
    return 0;
  }
  fatal_here("E5156", "child: Nem kiertekelheto command !");
}

std::int32_t timed_control_class::event_connect(timer_user_record*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_clock_shift: {
      const float delta = command_float(cmd, 1);
      timed_control.retime_pending = 0;
      // Changed before the sends, so children that read the clock see the shifted time. If the
      // event due at 5000 is delivered at 5012, the clock goes on from 12.
      timed_control.game_time += delta;
      command shift[2] = {command_word(std::int32_t{msg_clock_shift}), command_word(delta)};
      timed_control.main_point.send(shift);
      command done[2] = {command_word(std::int32_t{msg_clock_shift_done}), command_word(delta)};
      // A second round, sent after the shift has gone to all children.
      timed_control.main_point.send(done);
      // Must follow the shift: an event queued earlier would itself be moved back from the limit
      // to 0.
      queue_retime();
      return 0;
    }
    case msg_run_deferred:
      run_deferred(&timed_control.deferred_pending, &timed_control.deferred_point, msg_run_deferred);
      return 0;
    case msg_run_deferred_2:
      run_deferred(&timed_control.second_deferred_pending, &timed_control.second_deferred_point,
                   msg_run_deferred_2);
      return 0;
    // Flushed events need no work here, since leave_mode and release have already reset the
    // pending flags.
    case msg_event_returned:
    case msg_clock_shifted:
      return 0;
    case msg_event_refused:
      // A refused event would leave its pending flag set, so no later call or retime of that kind
      // could be queued.
      fatal_here("E1048", "event_connect: Tul sok egyideju esemeny erkezett !");
    default:
      fatal_here("E1049", "event_connect: Nem kiertekelheto command !");
  }
}
