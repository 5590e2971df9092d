/*
 * Runs one motion at a time as a state machine made of the function, the phase and the step
 * counters; the body itself is reached only through the owner's table of operations. start_timed
 * plans and begins a timed motion, and the per-tick step then spends the counters phase by phase
 * until done ends it. broke cuts a motion short, or sends a tracking one into back_off, which
 * saves the remaining steps so that step can plan them again after a wait.
 */
#include "elements/world/timed_motion.h"

#include "core/configuration.h"

// Only the pointers are kept, so owner, body and codes must outlive the motion.
void timed_motion::init(void* o, const timed_motion_body* b, const timed_motion_codes* c, std::uint32_t past_zero,
                        std::uint32_t relocks) {
  owner = o;
  body = b;
  codes = c;
  counts_past_zero = past_zero;
  relocks_when_holding = relocks;
  function = none;
  phase = 0;
  done_switcher.init();
  broke_switcher.init();
  locked = 0;
  tick_restarts = 0;
  tracking_enabled = 0;
  target = impulse = brake_impulse = vector{0.0f, 0.0f, 0.0f};
  change_ticks = accel_steps = cruise_steps = brake_steps = 0;
  stop_at_end = tracking = retry_pending = 0;
  planned_steps = retry_wait = retry_steps = retry_accel_steps = retry_brake_steps = 0;
}

void timed_motion::release() {
  done_switcher.release();
  broke_switcher.release();
}

// Down by one; whether it was not used up.
bool timed_motion::count(std::int32_t* counter) const {
  // A counter of 3 gives true three times and false on the fourth call in both modes. Here that
  // call leaves -1 and a fifth would give true again; below, the counter stays 0 and goes on
  // giving false.
  if (counts_past_zero == 1) return (*counter)-- != 0;
  if (*counter <= 0) {
    *counter = 0;
    return false;
  }
  --*counter;
  return true;
}

void timed_motion::restart_tick_limited() {
  // Each pass of step takes 1 off, so from 0 five restarts in a row reach 10 and a sixth is
  // refused until step has run.
  if (tick_restarts >= 10) return;
  body->restart_tick(owner);
  tick_restarts += 2;
}

bool timed_motion::begin() {
  switch (function) {
    case speed_change:
      phase = 0;
      body->lock(owner, 1);
      return true;
    case timed:
      phase = accelerate;
      if (tracking == 1) retry_pending = 0;
      // Only a tracking motion planned without brake steps ends without stopping the body.
      stop_at_end = (brake_steps == 0 && tracking != 0) ? 0 : 1;
      body->lock(owner, 1);
      return true;
    default:
      return false;
  }
}

bool timed_motion::step(void* tick) {
  // A used-up phase hands over within the same tick, so a phase of 0 steps costs no tick. The
  // extra pass takes another credit and, with a retry pending, another count of retry_wait.
  for (;;) {
    if (tick_restarts > 0) --tick_restarts;
    switch (function) {
      case none:
        return true;
      case speed_change:
        if (phase != 0) body->fatal(owner, codes->change_phase, codes->phase_message);
        if (count(&change_ticks))
          body->add_impulse(owner, &impulse, tick);
        else
          done();
        return true;
      case timed:
        break;
      default:
        return false;
    }
    // The retry of a tracking motion that has backed off.
    if (tracking == 1 && retry_pending == 1 && !count(&retry_wait)) {
      body->stop(owner);
      restart_tick_limited();
      // The saved steps become milliseconds again at the present tick length.
      const float t = body->tick_length(owner);
      body->plan(owner, static_cast<float>(retry_steps) * t, static_cast<float>(retry_accel_steps) * t,
                 static_cast<float>(retry_brake_steps) * t, &target);
      begin();
      return true;
    }
    switch (phase) {
      case accelerate:
        if (count(&accel_steps)) {
          body->add_impulse(owner, &impulse, tick);
          return true;
        }
        phase = cruise;
        continue;
      case cruise:
        if (count(&cruise_steps)) return true;
        phase = brake;
        continue;
      case brake:
        if (count(&brake_steps)) {
          body->add_impulse(owner, &brake_impulse, tick);
          return true;
        }
        // This was the way back, not the run to the target, so it holds without done while
        // retry_wait counts on above.
        if (tracking == 1 && retry_pending == 1) {
          phase = hold;
          body->stop(owner);
          return true;
        }
        if (stop_at_end == 1) body->stop(owner);
        done();
        return true;
      case hold:
        return true;
      default:
        body->fatal(owner, codes->timed_phase, codes->phase_message);
        return true;
    }
  }
}

bool timed_motion::done() {
  switch (function) {
    case none:
      return true;
    case speed_change:
      body->lock(owner, 0);
      body->set_speed(owner, &target);
      body->refresh_after_speed(owner);
      break;
    case timed:
      body->lock(owner, 0);
      body->refresh_at_rest(owner);
      tracking = 0;
      break;
    default:
      return false;
  }
  // Cleared before the switcher fires, so that a motion started in response is not wiped out.
  function = none;
  done_switcher.on();
  return true;
}

bool timed_motion::broke(int reason) {
  switch (function) {
    case none:
      return true;
    case speed_change:
      break;
    case timed:
      if (tracking != 1) break;
      body->lock(owner, 0);
      if (reason == replaced) {
        function = none;
        return true;
      }
      // With a connected broke switcher the motion is not ended here: function stays timed and the
      // counters keep their values.
      if (reason == obstructed && broke_switcher.output.is_connected()) {
        broke_switcher.on();
        return true;
      }
      back_off();
      return true;
    default:
      return false;
  }
  body->refresh_after_speed(owner);
  body->lock(owner, 0);
  function = none;
  broke_switcher.on();
  return true;
}

void timed_motion::back_off() {
  body->stop(owner);
  if (retry_pending == 1) {
    phase = hold;
    if (relocks_when_holding == 1) body->lock(owner, 1);
    return;
  }
  const float t = body->tick_length(owner);
  retry_wait = static_cast<std::int32_t>(configuration.milliseconds_per_second() / t);
  if (retry_wait < 1) retry_wait = 1;
  // Saved before plan below refills the step counters.
  retry_accel_steps = accel_steps < 1 ? 1 : accel_steps;
  retry_brake_steps = brake_steps < 1 ? 1 : brake_steps;
  retry_steps = accel_steps + cruise_steps + brake_steps;
  restart_tick_limited();
  // Twice the steps already made: 50 planned with 30 left gives 40, half accelerating and half
  // braking.
  std::int32_t back = 2 * (planned_steps - retry_steps);
  if (back < 2) back = 2;
  const float back_time = static_cast<float>(back) * t;
  body->plan(owner, back_time, back_time * 0.5f, back_time * 0.5f, body->rest(owner));
  // With a wait of 25, back 40 raises 30 steps left to 42; back 10 raises 45 to 50 and the wait to
  // 32.
  if (back < retry_wait) {
    retry_steps += back / 2;
    retry_wait += (retry_wait - back) / 2;
  } else {
    retry_steps += retry_wait / 2;
  }
  begin();
  // Set after begin, which clears it for a tracking motion.
  retry_pending = 1;
}

void timed_motion::start_timed(float total, float accelerate_s, float brake_s, const vector* to) {
  restart_tick_limited();
  const float ms = configuration.milliseconds_per_second();
  body->plan(owner, total * ms, accelerate_s * ms, brake_s * ms, to);
  // Retries leave this count alone; back_off measures the steps made against it.
  if (tracking == 1) planned_steps = accel_steps + cruise_steps + brake_steps;
  // begin chooses by function, so this comes first.
  function = timed;
  begin();
}

void timed_motion_read_phase_times(command_line* line, float total, float* accelerate, float* brake) {
  *accelerate = *brake = total < 1.0f ? total * 0.5f : 0.5f;
  // A single number changes the acceleration only.
  if (line->next_float(accelerate)) line->next_float(brake);
}

void timed_motion::lock() {
  if (locked == 1) return;
  body->interrupt(owner, obstructed);
  body->rest_interval_now(owner);
  restart_tick_limited();
  body->stop(owner);
  locked = 1;
}

void timed_motion_load_switcher(game_element* element, const element_type* type, switcher* s, const char* names,
                                const char* key, const char* code) {
  if (s->load(names) || !element_holds_a_name(names)) return;
  element_fatal_format(element, type, code, "chunk(load): Nem jo [%s] van megadva: %s !", key, names);
}
