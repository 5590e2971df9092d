/*
 * Turns buffered platform input into reports to the units that have bound a control. Each control
 * has a list of bindings by falling priority; read_input() drains the buffer, walks the list of
 * the control concerned and sends messages through each binding's point, and a unit that uses an
 * event keeps it from lower priorities. In play mode the read is driven by a timed refresh message
 * that queues its successor, in menu mode by the loop's tick. Units may remove bindings from
 * inside a report, so removed ones stay allocated until the read ends. init() must run before a
 * binding is added, as it builds the pool and the list heads.
 */
#include "shell/devices/user_control.h"

#include <cstddef>
#include <cstring>

#include "core/active_control.h"
#include "core/configuration.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/report.h"
#include "platform/input.h"
#include "shell/game_system.h"

user_control_class user_control;

namespace {

constexpr const char* group_label = "game system";
constexpr const char* unit_label = "user control";
// Key repeats and mouse positions are asked for too, but read_input() has no case for them and
// drops them.
constexpr std::int32_t every_input_kind = input_key_down | input_key_up | input_key_repeat | input_mouse_position |
                                          input_mouse_movement | input_button_down | input_button_up;

[[noreturn]] void fatal_here(const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece("");
  report_end();
}

// Bindings removed during a walk keep their next pointers and are freed only
// at the end of the read, so a walk steps from a removed binding to the
// bindings that followed it; removed ones are passed over.
user_control_unit* live(user_control_unit* b) {
  while (b != nullptr && b->state == binding_state::removed) b = b->next;
  return b;
}
// The same step along the timed list, for report_held(). It needs its own link because that list
// crosses all controls.
user_control_unit* live_timed(user_control_unit* b) {
  while (b != nullptr && b->state == binding_state::removed) b = b->timed_next;
  return b;
}

// Sends {number, binding} (and a float) to the binding's unit: 1 when the
// unit cleared the binding word, that is used the event.
bool report(user_control_unit* b, std::int32_t number) {
  command cmd[2] = {command_word(number), command_word(b)};
  b->point.send(cmd);
  // The binding's address is never 0, so a 0 here can only come from a receiver that cleared it.
  return cmd[1] == 0;
}
bool report(user_control_unit* b, std::int32_t number, float value) {
  command cmd[3] = {command_word(number), command_word(b), command_word(value)};
  b->point.send(cmd);
  return cmd[1] == 0;
}

// A binding below the used-at priority is hidden; it hears so once.
void hide(user_control_unit* b) {
  if (b->state == binding_state::hidden) return;
  // Entered before the report, so a binding that its unit removes in answer keeps the removed
  // state. Hidden also counts as neither down nor up, so the next key change sends no time report
  // for the state left.
  b->state = binding_state::hidden;
  report(b, msg_input_hidden);
}

// Asked after a report, since the unit may have removed the binding while handling it.
bool gone(const user_control_unit* b) { return b->state == binding_state::removed; }

}  // namespace

void user_control_class::init() {
  timer_user.construct(&user_control_class::event_connect);
  loop_point.init(&user_control_class::loop_connect);
  const auto piece = static_cast<std::int32_t>(sizeof(user_control_unit));
  // The block sizes are in bytes: a configured first count of 100 gives a first block of 100
  // bindings.
  memory_spec spec = {&global_active_control.general_memory.child_point,
                      piece * configuration.user_control_first_count(),
                      piece * configuration.user_control_more_count(), piece, 4};
  pool.build(&spec);
  const auto table_size = static_cast<std::int32_t>(sizeof(user_control_unit*) * user_control_count);
  controls = static_cast<user_control_unit**>(global_memory.allocate(table_size));
  std::memset(controls, 0, static_cast<std::size_t>(table_size));
  refresh_pending = 0;
  // Has to come before queue_refresh(), which adds this interval to the event time.
  set_refresh_time(configuration.user_control_refresh_time());
  if (play_flag && !refresh_pending) queue_refresh();
  event_control.add_loop_user(&loop_point);
  removed = nullptr;
  timed = nullptr;
}

void user_control_class::release() {
  // Bindings still registered leave their units' points, so that a unit
  // released later does not reach into the pool that goes now.
  for (std::int32_t c = 0; c < user_control_count; ++c)
    for (user_control_unit* b = controls[c]; b != nullptr; b = b->next) unlink_all(&b->point);
  // The pool takes the bindings on the removed list with it; remove() has already unlinked those
  // from their units.
  global_memory.release_piece(controls);
  controls = nullptr;
  removed = nullptr;
  timed = nullptr;
  pool.give_blocks_back();
  pool.destroy();
  timer_user.destroy();
  unlink_all(&loop_point);
  refresh_pending = 0;
}

// The binding is linked with the unit's point, which is how reports reach the unit and how the
// remove_..._of messages reach the binding. The returned pointer is good only until the binding is
// removed and the next read has ended.
user_control_unit* user_control_class::add_unit(connect_point* unit_point, std::int32_t control, std::int32_t id,
                                                std::int32_t priority, std::int32_t flags) {
  if (priority < 0) fatal_here("E4258", "add_unit: A prioritas nem jo (<0) !");
  if (flags == 0) fatal_here("E4257", "add_unit: A control nem jo (0) !");
  if (control < 0 || control >= user_control_count) {
    report_begin(group_label, unit_label, "E4257");
    report_message_format("add_unit: A control nem jo (%ld) !", static_cast<long>(control));
    report_name_piece("");
    report_end();
  }
  auto* b = static_cast<user_control_unit*>(pool.create());
  b->point.init(&user_control_unit::user);
  b->point.connect(unit_point);
  b->control = control;
  b->id = id;
  b->priority = priority;
  b->flags = flags;
  // With no state yet, the binding gets no held or left-up time until its control first changes.
  b->state = binding_state::none;
  b->time = event_control.event_time;
  b->removed_next = nullptr;
  // In front of the first binding whose priority is not greater.
  user_control_unit* before = nullptr;
  user_control_unit* at = controls[control];
  // A new binding goes ahead of its equals. Adding priority 3 to a list of 5, 3, 1 gives 5, new 3,
  // old 3, 1, so the newest of the equals hears an event first.
  while (at != nullptr && at->priority > priority) {
    before = at;
    at = at->next;
  }
  b->prev = before;
  b->next = at;
  if (before != nullptr)
    before->next = b;
  else
    controls[control] = b;
  if (at != nullptr) at->prev = b;
  b->timed_prev = b->timed_next = nullptr;
  if (flags & binding_flag::timed) {
    b->timed_next = timed;
    if (timed != nullptr) timed->timed_prev = b;
    timed = b;
  }
  return b;
}

void user_control_class::remove(user_control_unit* b) {
  // A second removal would unlink neighbours through stale pointers and put the binding on the
  // removed list twice.
  if (gone(b)) return;
  if (b->prev != nullptr)
    b->prev->next = b->next;
  else
    controls[b->control] = b->next;
  if (b->next != nullptr) b->next->prev = b->prev;
  if (b->flags & binding_flag::timed) {
    if (b->timed_prev != nullptr)
      b->timed_prev->timed_next = b->timed_next;
    else
      timed = b->timed_next;
    if (b->timed_next != nullptr) b->timed_next->timed_prev = b->timed_prev;
  }
  // next and timed_next are left as they are, because a walk may be standing on this binding and
  // still has to step on from it. Only the neighbours' links and the list heads change.
  b->state = binding_state::removed;
  unlink_all(&b->point);
  b->removed_next = removed;
  removed = b;
}

void user_control_class::remove_all_of(connect_point* device_point) {
  // The message goes out through the device's point and each binding linked there removes itself
  // in user_control_unit::user.
  command cmd[1] = {command_word(std::int32_t{msg_binding_remove_all})};
  device_point->send(cmd);
}

void user_control_class::remove_control_of(connect_point* device_point, std::int32_t control) {
  command cmd[2] = {command_word(std::int32_t{msg_binding_remove_control}), command_word(control)};
  device_point->send(cmd);
}

void user_control_class::remove_id_of(connect_point* device_point, std::int32_t id) {
  command cmd[2] = {command_word(std::int32_t{msg_binding_remove_id}), command_word(id)};
  device_point->send(cmd);
}

void user_control_class::set_refresh_time(float ms) {
  // Written as a negated comparison so that a NaN is refused as well. An interval of 0 would make
  // each refresh due again at the same event time.
  if (!(ms > 0.0f)) fatal_here("E4259", "set_refresh_time: Az uj frissitesi ido negativ vagy nulla !");
  refresh_interval = ms;
}

void user_control_class::queue_refresh() {
  const command message[1] = {command_word(std::int32_t{msg_input_refresh})};
  event_control.schedule_message(&timer_user, event_control.event_time + refresh_interval, message, 1);
  refresh_pending = 1;
}

void user_control_class::refresh() {
  // Cleared before the read, as the message has been used up. The second test comes after the read
  // because a unit's handler may have changed play_flag; if it is 0, the chain ends here and
  // loop_connect starts it again once the flag is set.
  refresh_pending = 0;
  if (play_flag == 1) read_input();
  if (play_flag && !refresh_pending) queue_refresh();
}

void user_control_class::read_input() {
  // The buffers exist once the main window has made them; before that (the
  // scheduler's own tests and benchmarks) there is nothing to swap or read.
  if (input.swap_event != nullptr) input__swap_buffers();
  std::int64_t sum_x = 0;
  std::int64_t sum_y = 0;
  input_event event;
  while (input__read_event(&event, every_input_kind)) {
    switch (event.kind) {
      case input_key_down:
        if (event.code >= 1 && event.code <= control_last_key) key_down(event.code);
        break;
      case input_key_up:
        if (event.code >= 1 && event.code <= control_last_key) key_up(event.code);
        break;
      case input_button_down:
        if (event.code == input_button_left) key_down(control_left_button);
        if (event.code == input_button_right) key_down(control_right_button);
        break;
      case input_button_up:
        if (event.code == input_button_left) key_up(control_left_button);
        if (event.code == input_button_right) key_up(control_right_button);
        break;
      case input_mouse_movement:
        // Movements are added up over the whole read, so each axis gets at most one report: 3, -1
        // and 4 give a single 6.0, while 5 and -5 give none. The axis reports come after all key
        // and button events of the read, whatever their order in the buffer.
        sum_x += event.x;
        sum_y += event.y;
        break;
      default:
        break;
    }
  }
  if (sum_x != 0) axis_move(control_mouse_x, static_cast<float>(sum_x));
  if (sum_y != 0) axis_move(control_mouse_y, static_cast<float>(sum_y));
  report_held();
  // Only here, after report_held(), has every walk of this read finished with the links of the
  // removed bindings. The next pointer is taken first because the piece goes back to the pool.
  while (removed != nullptr) {
    user_control_unit* next = removed->removed_next;
    pool.release(removed);
    removed = next;
  }
}

// A press and a release are mirror images: the state a binding enters, the
// time report of the state it leaves, and its own report.
struct key_change {
  std::int32_t state;           // binding_state entered
  std::int32_t left_state;      // binding_state left
  std::int32_t left_time_flag;  // the left state's time report wanted
  std::int32_t left_time_message;
  std::int32_t time_flag;  // the entered state's time is kept
  std::int32_t flag;       // the entered state is reported
  std::int32_t message;
};

void user_control_class::key_down(std::int32_t control) {
  change_key(control, key_change{binding_state::down, binding_state::up, binding_flag::time_up, msg_input_up_time,
                                 binding_flag::time_down, binding_flag::down, msg_input_down});
}

void user_control_class::key_up(std::int32_t control) {
  // msg_input_move carries the time held down, here the last part of it since the previous report.
  change_key(control, key_change{binding_state::up, binding_state::down, binding_flag::time_down, msg_input_move,
                                 binding_flag::time_up, binding_flag::up, msg_input_up});
}

// Walks the control's bindings from the highest priority down. used_at starts at 0, and priorities
// are never below 0, so nothing is hidden until a unit uses the event. With priorities 9, 5, 5, 2
// and the first 5 using it, the second 5 still hears the event and only the 2 is hidden.
void user_control_class::change_key(std::int32_t control, const key_change& change) {
  const float now = event_control.event_time;
  std::int32_t used_at = 0;
  for (user_control_unit* b = live(controls[control]); b != nullptr; b = live(b->next)) {
    if (b->priority < used_at) {
      hide(b);
      continue;
    }
    const std::int32_t old = b->state;
    // Set before the reports: written after them, it would overwrite the removed state of a
    // binding that its unit has just removed.
    b->state = change.state;
    if ((b->flags & change.left_time_flag) && old == change.left_state) {
      // Time counts from the last report, not from the press. A key pressed at 1000 and reported
      // held at 1100 gives 100 there, and a release at 1130 adds the remaining 30.
      if (report(b, change.left_time_message, now - b->time)) used_at = b->priority;
      // A removed binding gets no second report, but if its unit used the event, used_at still
      // holds for those below.
      if (gone(b)) continue;
    }
    if (b->flags & change.time_flag) b->time = now;
    if (b->flags & change.flag) {
      if (report(b, change.message)) used_at = b->priority;
    }
  }
}

void user_control_class::axis_move(std::int32_t control, float value) {
  std::int32_t used_at = 0;
  for (user_control_unit* b = live(controls[control]); b != nullptr; b = live(b->next)) {
    // Lower priorities are passed over without being hidden, since an axis has no down or up state
    // to lose.
    if (b->priority < used_at) continue;
    if (b->flags & binding_flag::axis) {
      if (report(b, msg_input_axis, value)) used_at = b->priority;
    }
  }
}

// Sends the time passed since the last report to bindings that are down or up and asked for that
// time. The unit's answer is ignored, so a time report hides nobody. A key pressed in this same
// read reports 0 here, as the event time has not moved.
void user_control_class::report_held() {
  const float now = event_control.event_time;
  for (user_control_unit* b = live_timed(timed); b != nullptr; b = live_timed(b->timed_next)) {
    if (b->state == binding_state::down && (b->flags & binding_flag::time_down)) {
      const float held = now - b->time;
      b->time = now;
      report(b, msg_input_move, held);
    } else if (b->state == binding_state::up && (b->flags & binding_flag::time_up)) {
      const float left = now - b->time;
      b->time = now;
      report(b, msg_input_up_time, left);
    }
  }
}

std::int32_t user_control_class::event_connect(timer_user_record*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_input_refresh:
      user_control.refresh();
      return 0;
    case msg_clock_shifted: {
      const float delta = command_float(cmd, 1);
      // Start times move with the clock so that the differences stay right. With a press at 5000
      // and a shift of -4000 the start becomes 1000, and a read at 1100 reports 100 instead of
      // -3900. Other states need no change, because their time is set afresh on entering a timed
      // state.
      for (user_control_unit* b = user_control.timed; b != nullptr; b = b->timed_next) {
        if ((b->state == binding_state::down && (b->flags & binding_flag::time_down)) ||
            (b->state == binding_state::up && (b->flags & binding_flag::time_up)))
          b->time += delta;
      }
      return 0;
    }
    case msg_event_returned:
      return 0;
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), group_label, unit_label, "");
      return 0;
    case msg_event_refused:
      fatal_here("E1050", "event_connect: Tul sok egyideju esemeny erkezett !");
    default:
      fatal_here("E5157", "event_connect: Nem kiertekelheto command !");
  }
}

std::int32_t user_control_class::loop_connect(connect_point*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_tick:
      // Menu mode reads on each tick, without waiting for the refresh interval.
      if (user_control.menu_flag == 1) user_control.read_input();
      // Starts the refresh chain when play mode was switched on after init() or the chain had run
      // out. refresh_pending keeps a second chain from starting beside it.
      if (user_control.play_flag && !user_control.refresh_pending) user_control.queue_refresh();
      return 0;
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), group_label, unit_label, "");
      return 0;
    default:
      fatal_here("E5158", "loop_connect: Nem kiertekelheto command !");
  }
}

std::int32_t user_control_unit::user(connect_point* point, command* cmd) {
  auto* self = unit_of<user_control_unit>(point, offsetof(user_control_unit, point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), group_label, unit_label, "");
      return 0;
    case msg_binding_remove_all:
      // This unlinks the very point the message came in on, but self stays readable, as its memory
      // is not given back before the end of a read.
      user_control.remove(self);
      return 0;
    case msg_binding_remove_control:
      if (self->control == command_int(cmd, 1)) user_control.remove(self);
      return 0;
    case msg_binding_remove_id:
      if (self->id == command_int(cmd, 1)) user_control.remove(self);
      return 0;
    default:
      fatal_here("E5159", "user_control_unit::user: Nem kiertekelheto command !");
  }
}
