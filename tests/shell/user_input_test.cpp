// The user control and the user device on the platform's input buffers,
// filled by injected SDL events through the headless main window: priorities,
// held keys, mouse axes, removal during dispatch, the key name table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../core/report_capture.h"
#include "../platform/platform_test_support.h"
#include "core/command_line.h"
#include "shell/devices/user_control.h"
#include "shell/devices/user_device.h"
#include "shell_test_support.h"

using namespace shell_test;

namespace {

// What a bound unit or a device's owner heard.
struct heard {
  // In heard_log this is the number given to the unit's init; in owner_log it is the action taken
  // from word 1 of the device's message.
  int who;
  std::int32_t number;
  std::int32_t control;  // the binding's control, or word 2/3 from a device
  // Stays 0 for messages that carry no number, such as presses and releases.
  float value;
};
// One log for all units, filled in the order of the calls, so a test can check which binding ran
// first as well as what each one heard.
std::vector<heard> heard_log;

// A unit with one point that bindings link to. It logs what comes, uses the
// event (clears the binding word) when `uses` is set, then runs `on_report`.
struct bound_unit {
  connect_point point;
  int who = 0;
  bool uses = false;
  // Runs last, after the event has been logged and possibly used, so word 1 of the command may
  // already be 0 when it is called.
  void (*on_report)(bound_unit* self, command* cmd) = nullptr;

  void init(int id) {
    who = id;
    point.init(&bound_unit::handler);
  }
  static std::int32_t handler(connect_point* p, command* cmd) {
    // The control knows only the connect point. The unit around it is found by subtracting the
    // point's offset within bound_unit.
    auto* self = unit_of<bound_unit>(p, offsetof(bound_unit, point));
    const std::int32_t number = command_int(cmd, 0);
    // Answered before word 1 is touched: in an identify request that word is not a binding, so
    // reading it as one would follow a wrong pointer.
    if (number == msg_identify) return 0;
    auto* binding = command_ptr<user_control_unit>(cmd, 1);
    // Only these three messages carry a float in word 2; for the others the log gets 0 and the
    // word is not read.
    const bool has_value = number == msg_input_move || number == msg_input_up_time || number == msg_input_axis;
    heard_log.push_back({self->who, number, binding->get_control(), has_value ? command_float(cmd, 2) : 0.0f});
    // A cleared word 1 tells the control that the event is used up. The binding pointer was read
    // earlier, so the log entry is not affected.
    if (self->uses) cmd[1] = 0;
    if (self->on_report) self->on_report(self, cmd);
    return 0;
  }
};

std::vector<std::int32_t> numbers_of(int who) {
  std::vector<std::int32_t> out;
  for (const heard& h : heard_log)
    if (h.who == who) out.push_back(h.number);
  return out;
}

// The game system with the user control running, on the headless window's
// input buffers (the test thread is the window thread: a swap is a direct
// call of the window procedure).
class user_input : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_main_window();
    // The input state is global and outlives a test, so modifier keys left down by an earlier one
    // are cleared here.
    input.shift_down = input.ctrl_down = input.alt_down = 0;
    input__set_mouse_mode(1, 1);
    input.set_game_thread_running(1);
    input.set_window_active(1);
    pump();
    configuration.set_defaults();
    memory_system_init();
    // The fake clock starts before the game system, so refresh times count from it and the tests
    // can expect exact values such as 5.0f.
    vesk_test::start_fake_clock();
    heard_log.clear();
    game_system.init();
    // Whatever the window made so far is read and dropped.
    input__swap_buffers();
    input__swap_buffers();
    input_event e;
    while (input__read_event(&e, ~0)) {
    }
  }
  void TearDown() override {
    game_system.destroy();
    memory_system_exit();
    // The stopwatch is global too. Without the real tick function back in place, later tests in
    // the same program would run on a clock that stands still.
    global_stopwatch.tick = &monotonic_ticks;
    EXPECT_EQ(global_memory.get_allocated(), 0);
  }
  // One frame after `ms` milliseconds; the window first takes what was pushed.
  void frame(std::uint32_t ms) {
    // The order matters: events pushed by the test first reach the input buffers, then time moves
    // on, then the step reads them at the new time. An event pushed before frame(5) is thus seen
    // by the refresh that this frame brings.
    pump();
    fake_now += ms;
    game_system.step();
  }
  static void key(bool down, SDL_Scancode code) { push_key(down, code); }
};

// ---- Priorities ------------------------------------------------------------------

TEST_F(user_input, a_binding_that_uses_an_event_hides_it_from_lower_priorities_only) {
  struct row {
    const char* what;
    // As the expected lists show, flags 3 hears presses and releases, while flags 1 hears presses
    // only and so cannot use up a release.
    std::int32_t priority_a, flags_a;
    bool uses_a;
    std::int32_t priority_b, flags_b;
    bool uses_b;
    std::vector<std::int32_t> a, b;  // press, release, press
  };
  // Traced for the fourth row: A uses the press, so B hears hidden. A does not listen for the
  // release, so B hears it, and the next press hides B anew. In the first row A takes the release
  // as well, B stays hidden throughout and is told only once.
  const std::vector<row> rows = {
      {"higher uses down and up: the lower hears 368 once", 2, 3, true, 1, 3, false,
       {msg_input_down, msg_input_up, msg_input_down}, {msg_input_hidden}},
      {"equal priorities both hear everything", 1, 3, true, 1, 3, true,
       {msg_input_down, msg_input_up, msg_input_down}, {msg_input_down, msg_input_up, msg_input_down}},
      {"a higher binding that does not use the event hides nothing", 2, 3, false, 1, 3, false,
       {msg_input_down, msg_input_up, msg_input_down}, {msg_input_down, msg_input_up, msg_input_down}},
      {"hidden again at each press when the higher one lets the release through", 2, 1, true, 1, 3, false,
       {msg_input_down, msg_input_down}, {msg_input_hidden, msg_input_up, msg_input_hidden}},
      {"the lower binding added first still runs second", 1, 3, false, 2, 3, true,
       {msg_input_hidden}, {msg_input_down, msg_input_up, msg_input_down}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    heard_log.clear();
    bound_unit a, b;
    a.init(1);
    b.init(2);
    a.uses = r.uses_a;
    b.uses = r.uses_b;
    // Control 30 is the key A in these tests. Both bindings have the same action number, 7, so
    // only priority and the order of adding can tell them apart.
    user_control.add_unit(&a.point, 30, 7, r.priority_a, r.flags_a);
    user_control.add_unit(&b.point, 30, 7, r.priority_b, r.flags_b);
    key(true, SDL_SCANCODE_A);
    frame(5);
    key(false, SDL_SCANCODE_A);
    frame(5);
    key(true, SDL_SCANCODE_A);
    frame(5);
    // This release is pushed but heard by nobody, because the bindings are removed before the next
    // frame reads it. That is why the lists hold three events and not four. It also leaves the key
    // up for the next row.
    key(false, SDL_SCANCODE_A);
    user_control.remove_all_of(&a.point);
    user_control.remove_all_of(&b.point);
    frame(5);  // the removed bindings go back at the end of this read
    EXPECT_EQ(numbers_of(1), r.a);
    EXPECT_EQ(numbers_of(2), r.b);
    for (const heard& h : heard_log) EXPECT_EQ(h.control, 30);
    unlink_all(&a.point);
    unlink_all(&b.point);
  }
  // Equal priorities: the newest binding runs first.
  heard_log.clear();
  bound_unit a, b;
  a.init(1);
  b.init(2);
  user_control.add_unit(&a.point, 31, 1, 1, 1);
  user_control.add_unit(&b.point, 31, 1, 1, 1);
  key(true, SDL_SCANCODE_B);
  frame(5);
  ASSERT_EQ(heard_log.size(), 2u);
  EXPECT_EQ(heard_log[0].who, 2);
  EXPECT_EQ(heard_log[1].who, 1);
  user_control.remove_all_of(&a.point);
  user_control.remove_all_of(&b.point);
  unlink_all(&a.point);
  unlink_all(&b.point);
}

// ---- Held keys ---------------------------------------------------------------------

TEST_F(user_input, a_key_held_over_refreshes_reports_down_once_held_at_each_refresh_and_up_once) {
  bound_unit u;
  u.init(1);
  user_control.add_unit(&u.point, 18, 1, 1, binding_flag::down | binding_flag::up | binding_flag::time_down);
  key(true, SDL_SCANCODE_SPACE);
  frame(5);  // the refresh at 5 reads the press
  frame(5);
  frame(10);  // two refreshes in one frame: 15 and 20
  // The release is read by the refresh at 25. That refresh first reports the last 5 ms held and
  // then the release, so no held time is lost.
  key(false, SDL_SCANCODE_SPACE);
  frame(5);  // released at 25
  frame(5);
  frame(5);
  const std::vector<std::int32_t> expected = {msg_input_down, msg_input_move, msg_input_move, msg_input_move,
                                              msg_input_move, msg_input_move, msg_input_up};
  EXPECT_EQ(numbers_of(1), expected);
  // Each report counts from the previous one; together they are the time
  // the key was down.
  float total = 0.0f;
  std::vector<float> held;
  for (const heard& h : heard_log)
    if (h.number == msg_input_move) {
      held.push_back(h.value);
      total += h.value;
    }
  // The reports come at 5, 10, 15, 20 and 25. The first, in the same read as the press, has
  // nothing to count yet. The sum is 25 - 5 = 20.
  EXPECT_EQ(held, (std::vector<float>{0.0f, 5.0f, 5.0f, 5.0f, 5.0f}));
  EXPECT_EQ(total, 20.0f);
  user_control.remove_all_of(&u.point);
  unlink_all(&u.point);
}

TEST_F(user_input, held_times_run_on_across_the_clock_shift) {
  bound_unit u;
  u.init(1);
  user_control.add_unit(&u.point, 18, 1, 1, binding_flag::time_down);
  key(true, SDL_SCANCODE_SPACE);
  // 220 frames of 5 ms make 1100 ms, enough to pass 1024. A held time taken across the shift
  // without correction would show up as one report that is not 5.
  for (int i = 0; i < 220; ++i) frame(5);  // past the retime at 1024
  std::size_t reports = 0;
  for (const heard& h : heard_log) {
    if (h.number != msg_input_move) continue;
    EXPECT_EQ(h.value, reports == 0 ? 0.0f : 5.0f) << "report " << reports;
    ++reports;
  }
  EXPECT_EQ(reports, 220u);
  key(false, SDL_SCANCODE_SPACE);
  frame(5);
  user_control.remove_all_of(&u.point);
  unlink_all(&u.point);
}

TEST_F(user_input, the_time_left_up_is_reported_while_up_and_at_the_next_press) {
  bound_unit u;
  u.init(1);
  user_control.add_unit(&u.point, 18, 1, 1, binding_flag::down | binding_flag::time_up);
  // Both events fall into one read. The release has no message of its own here because the binding
  // does not ask for it; it shows only through the up times that follow.
  key(true, SDL_SCANCODE_SPACE);
  key(false, SDL_SCANCODE_SPACE);
  frame(5);  // down and up in one read at 5: the up time starts there
  frame(5);
  key(true, SDL_SCANCODE_SPACE);
  frame(5);
  std::vector<std::pair<std::int32_t, float>> got;
  for (const heard& h : heard_log) got.push_back({h.number, h.value});
  // The up time starts at 5 with 0, grows by 5 at 10, and at 15 the last 5 ms are reported before
  // the new press.
  const std::vector<std::pair<std::int32_t, float>> expected = {
      {msg_input_down, 0.0f}, {msg_input_up_time, 0.0f}, {msg_input_up_time, 5.0f}, {msg_input_up_time, 5.0f}, {msg_input_down, 0.0f}};
  EXPECT_EQ(got, expected);
  user_control.remove_all_of(&u.point);
  unlink_all(&u.point);
}

TEST_F(user_input, the_menu_reads_once_per_frame_and_play_every_refresh) {
  struct row {
    std::int32_t mode;
    std::size_t held_reports;  // over three frames of 20 ms
  };
  // A refresh lasts 5 ms. In play a frame of 20 ms holds four of them, so three frames give 12
  // reports. The menu reads once however long the frame is, which gives 3.
  for (const row r : {row{game_mode::option_menu, 3}, row{game_mode::play, 12}}) {
    SCOPED_TRACE(r.mode);
    heard_log.clear();
    game_mode::set(r.mode);
    bound_unit u;
    u.init(1);
    user_control.add_unit(&u.point, 18, 1, 1, binding_flag::time_down);
    key(true, SDL_SCANCODE_SPACE);
    frame(20);
    frame(20);
    frame(20);
    EXPECT_EQ(numbers_of(1).size(), r.held_reports);
    key(false, SDL_SCANCODE_SPACE);
    frame(20);
    user_control.remove_all_of(&u.point);
    unlink_all(&u.point);
  }
}

// ---- Mouse ---------------------------------------------------------------------------

TEST_F(user_input, mouse_moves_of_one_read_are_summed_per_axis_and_buttons_are_controls) {
  struct row {
    const char* what;
    std::vector<std::pair<int, int>> moves;  // motion events relative to the centre
    std::vector<heard> expected;
  };
  const std::vector<row> rows = {
      {"+3 then -3: no axis move", {{3, 0}, {-3, 0}}, {}},
      {"+5", {{5, 0}}, {{1, msg_input_axis, control_mouse_x, 5.0f}}},
      {"both axes",
       {{2, 4}, {2, -1}},
       {{1, msg_input_axis, control_mouse_x, 4.0f}, {2, msg_input_axis, control_mouse_y, 3.0f}}},
  };
  bound_unit x, y;
  x.init(1);
  y.init(2);
  user_control.add_unit(&x.point, control_mouse_x, 1, 1, binding_flag::axis);
  user_control.add_unit(&y.point, control_mouse_y, 1, 1, binding_flag::axis);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    heard_log.clear();
    // Each position counts from the centre (320, 240), not from the position before it. In the
    // last row x is 322 twice and yields 2 + 2 = 4, while y yields 4 - 1 = 3.
    for (auto [dx, dy] : r.moves) push_motion(320 + dx, 240 + dy);
    frame(5);
    // A sum of 0 sends no message at all, so the first row expects an empty log and not a move of
    // 0.
    ASSERT_EQ(heard_log.size(), r.expected.size());
    for (std::size_t i = 0; i < heard_log.size(); ++i) {
      EXPECT_EQ(heard_log[i].who, r.expected[i].who);
      EXPECT_EQ(heard_log[i].number, r.expected[i].number);
      EXPECT_EQ(heard_log[i].control, r.expected[i].control);
      EXPECT_EQ(heard_log[i].value, r.expected[i].value);
    }
  }
  // Left and right buttons are controls 93 and 94; the middle one is none.
  heard_log.clear();
  bound_unit left, right;
  left.init(3);
  right.init(4);
  user_control.add_unit(&left.point, control_left_button, 1, 1, binding_flag::down | binding_flag::up);
  user_control.add_unit(&right.point, control_right_button, 1, 1, binding_flag::down | binding_flag::up);
  push_button(true, SDL_BUTTON_LEFT);
  push_button(true, SDL_BUTTON_MIDDLE);
  push_button(true, SDL_BUTTON_RIGHT);
  // Only the left button is released, so the right one is expected to report a press and nothing
  // more. The middle press in between must not appear as either of them.
  push_button(false, SDL_BUTTON_LEFT);
  frame(5);
  EXPECT_EQ(numbers_of(3), (std::vector<std::int32_t>{msg_input_down, msg_input_up}));
  EXPECT_EQ(numbers_of(4), (std::vector<std::int32_t>{msg_input_down}));
  for (bound_unit* u : {&x, &y, &left, &right}) {
    user_control.remove_all_of(&u->point);
    unlink_all(&u->point);
  }
}

// ---- Removal during dispatch ---------------------------------------------------------------

std::vector<bound_unit*> removal_targets;
// A global, like the list of targets, because on_report is a plain function pointer and a lambda
// that captures cannot be stored in it.
std::size_t free_during_handler = 0;

TEST_F(user_input, a_binding_removed_during_dispatch_is_freed_after_the_read_and_skips_no_other) {
  // Three bindings of one priority; the list runs newest first: 3, 2, 1.
  struct row {
    const char* what;
    int remover;               // whose handler removes
    std::vector<int> removed;  // whose bindings, in this order
    std::vector<int> receivers;
  };
  // In the last row binding 3 runs first and takes out itself and 1. The walk must still get from
  // the removed 3 to 2, and must not reach 1. In the third row 3 has already run, so its removal
  // changes nothing in who hears the press.
  const std::vector<row> rows = {
      {"itself", 2, {2}, {3, 2, 1}},
      {"the next one", 2, {1}, {3, 2}},
      {"one that already ran", 2, {3}, {3, 2, 1}},
      {"the first removes the second", 3, {2}, {3, 1}},
      {"itself, then the next one", 2, {2, 1}, {3, 2}},
      {"itself, then the one after the next", 3, {3, 1}, {3, 2}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    heard_log.clear();
    bound_unit units[3];
    for (int i = 0; i < 3; ++i) {
      units[i].init(i + 1);
      user_control.add_unit(&units[i].point, 30, i + 1, 1, binding_flag::down);
    }
    removal_targets.clear();
    for (int who : r.removed) removal_targets.push_back(&units[who - 1]);
    units[r.remover - 1].on_report = [](bound_unit*, command*) {
      // The count is taken on both sides of the removal inside the handler. It must not change,
      // because the read is still walking the list and a piece given back now could be reused
      // under it.
      const std::size_t before = free_pieces(user_control.pool);
      for (bound_unit* target : removal_targets) user_control.remove_all_of(&target->point);
      // Taken out, not given back yet.
      free_during_handler = free_pieces(user_control.pool) - before;
    };
    const std::size_t free_before = free_pieces(user_control.pool);
    key(true, SDL_SCANCODE_A);
    frame(5);
    std::vector<int> receivers;
    for (const heard& h : heard_log) receivers.push_back(h.who);
    EXPECT_EQ(receivers, r.receivers);
    EXPECT_EQ(free_during_handler, 0u);
    // Once the read is over, exactly the removed bindings have gone back to the pool, one piece
    // each.
    EXPECT_EQ(free_pieces(user_control.pool), free_before + r.removed.size());
    for (bound_unit* target : removal_targets) EXPECT_EQ(target->point.is_connected(), 0);
    // The next press reaches only the bindings left.
    heard_log.clear();
    key(false, SDL_SCANCODE_A);
    key(true, SDL_SCANCODE_A);
    // The frame below brings another press. With the handler still set, the remover would try the
    // same removals again if its own binding is left.
    units[r.remover - 1].on_report = nullptr;
    frame(5);
    EXPECT_EQ(heard_log.size(), 3u - r.removed.size());
    for (const heard& h : heard_log)
      for (int who : r.removed) EXPECT_NE(h.who, who);
    key(false, SDL_SCANCODE_A);
    for (bound_unit& u : units) {
      user_control.remove_all_of(&u.point);
      unlink_all(&u.point);
    }
    // Lets the control read the last release and give back the bindings of this row before the
    // units, which are locals of the loop body, end.
    frame(5);
  }
}

TEST_F(user_input, removing_by_control_and_by_id_takes_only_those_bindings) {
  bound_unit device;
  device.init(1);
  user_control.add_unit(&device.point, 30, 1, 1, 1);  // a, action 1
  user_control.add_unit(&device.point, 31, 1, 1, 1);  // b, action 1
  user_control.add_unit(&device.point, 32, 2, 1, 1);  // c, action 2
  user_control.add_unit(&device.point, 30, 3, 1, 1);  // a, action 3
  // Presses a, b and c in this order and returns the control of each binding that heard it. The
  // bindings listen for presses only, so the releases add nothing.
  auto controls_heard = [&] {
    heard_log.clear();
    for (SDL_Scancode k : {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C}) {
      key(true, k);
      key(false, k);
    }
    frame(5);
    std::vector<std::int32_t> out;
    for (const heard& h : heard_log) out.push_back(h.control);
    return out;
  };
  // 30 appears twice because two bindings, with actions 1 and 3, sit on the same key.
  EXPECT_EQ(controls_heard(), (std::vector<std::int32_t>{30, 30, 31, 32}));
  // Removing by id goes across controls: action 1 leaves both 30 and 31, while action 3 on key 30
  // stays. The removal by control below then takes that one and leaves only 32.
  user_control.remove_id_of(&device.point, 1);
  EXPECT_EQ(controls_heard(), (std::vector<std::int32_t>{30, 32}));
  user_control.remove_control_of(&device.point, 30);
  EXPECT_EQ(controls_heard(), (std::vector<std::int32_t>{32}));
  user_control.remove_all_of(&device.point);
  EXPECT_EQ(controls_heard(), (std::vector<std::int32_t>{}));
  EXPECT_EQ(device.point.is_connected(), 0);
  unlink_all(&device.point);
}

TEST_F(user_input, the_release_unlinks_the_bindings_still_registered) {
  bound_unit device;
  device.init(1);
  user_control.add_unit(&device.point, 30, 1, 1, 1);
  user_control.add_unit(&device.point, 31, 1, 1, binding_flag::time_down);
  // Shut down on purpose while two bindings are still registered. The device's point must come out
  // unconnected, or it would refer to bindings that no longer exist.
  game_system.destroy();
  EXPECT_EQ(device.point.is_connected(), 0);
  unlink_all(&device.point);
  // The tear-down destroys the game system once more, so it has to be running again when the test
  // ends.
  game_system.init();
}

TEST_F(user_input, bad_bindings_and_unknown_messages_are_fatal) {
  const std::string labels = "game system:: user control:: ";
  struct row {
    const char* code;
    const char* message;
    void (*statement)();
  };
  // Static because the rows hold plain function pointers: their lambdas cannot capture, but they
  // can reach a static object.
  static bound_unit unit;
  unit.init(1);
  // The refresh time is tried with 0, a negative value and NaN. NaN needs its own row because each
  // ordered comparison with it is false, so a check for "less than or equal to zero" alone would
  // let it through.
  const row rows[] = {
      {"E4258", "add_unit: A prioritas nem jo (<0) !", [] { user_control.add_unit(&unit.point, 30, 1, -1, 1); }},
      {"E4257", "add_unit: A control nem jo (0) !", [] { user_control.add_unit(&unit.point, 30, 1, 1, 0); }},
      {"E4259", "set_refresh_time: Az uj frissitesi ido negativ vagy nulla !",
       [] { user_control.set_refresh_time(0.0f); }},
      {"E4259", "set_refresh_time: Az uj frissitesi ido negativ vagy nulla !",
       [] { user_control.set_refresh_time(-5.0f); }},
      {"E4259", "set_refresh_time: Az uj frissitesi ido negativ vagy nulla !",
       [] { user_control.set_refresh_time(std::nanf("")); }},
      {"E5159", "user_control_unit::user: Nem kiertekelheto command !",
       [] {
         user_control_unit* b = user_control.add_unit(&unit.point, 30, 1, 1, 1);
         command cmd[2] = {command_word(std::int32_t{msg_input_axis}), 0};
         b->point.call(cmd);
       }},
      {"E5157", "event_connect: Nem kiertekelheto command !",
       [] {
         command cmd[1] = {command_word(std::int32_t{4321})};
         user_control.timer_user.call(cmd);
       }},
      {"E1050", "event_connect: Tul sok egyideju esemeny erkezett !",
       [] {
         command cmd[1] = {command_word(std::int32_t{msg_event_refused})};
         user_control.timer_user.call(cmd);
       }},
      {"E5158", "loop_connect: Nem kiertekelheto command !",
       [] {
         command cmd[1] = {command_word(std::int32_t{msg_input_down})};
         user_control.loop_point.call(cmd);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_REPORT((labels + r.message + "  ").c_str(), (labels + "Error code: " + r.code).c_str(), r.statement());
  }
  // Codes end at 96, so 97 is the first one refused. Flags of 0 share this error code; the number
  // in brackets is the control here and the flags there.
  EXPECT_REPORT((labels + "add_unit: A control nem jo (97) ! ").c_str(), (labels + "Error code: E4257").c_str(),
                user_control.add_unit(&unit.point, 97, 1, 1, 1));
  unit.point.init(&bound_unit::handler);
}

// ---- The user device and the key names ---------------------------------------------------------------

std::vector<heard> owner_log;
// Word 1 is the action in both message forms. Held and axis messages carry the value in word 2 and
// the control in word 3; the others have the control in word 2 and no value. The names given to an
// identify request appear as the owner in the device's fatal reports.
std::int32_t device_owner(void*, command* cmd) {
  const std::int32_t number = command_int(cmd, 0);
  if (number == msg_identify) {
    report_identify(command_ptr<char>(cmd, 1), "game", "owner", "");
    return 0;
  }
  if (number == msg_control_held || number == msg_control_axis)
    owner_log.push_back({command_int(cmd, 1), number, command_int(cmd, 3), command_float(cmd, 2)});
  else
    owner_log.push_back({command_int(cmd, 1), number, command_int(cmd, 2), 0.0f});
  return 0;
}

class user_device_test : public user_input {
 protected:
  void SetUp() override {
    // The device comes up after the game system and is released before it, since its bindings live
    // in the user control and its memory must be back before the heap is checked.
    user_input::SetUp();
    owner_log.clear();
    device.owner = owner_callback{nullptr, &device_owner};
    device.init();
  }
  void TearDown() override {
    device.release();
    user_input::TearDown();
  }
  // The code of the newest binding of the device (its control's head).
  static std::vector<std::int32_t> bound_codes(std::int32_t action) {
    // Collects the code of each binding with this action, in rising code order and once per
    // binding. Two names for the same control therefore give that code twice, as in {93, 93}.
    std::vector<std::int32_t> codes;
    for (std::int32_t c = 0; c < user_control_count; ++c)
      for (user_control_unit* b = user_control.controls[c]; b != nullptr; b = b->next)
        if (b->get_id() == action) codes.push_back(c);
    return codes;
  }
  user_device device;
};

TEST_F(user_device_test, every_name_maps_to_its_code_and_the_code_back_to_a_name_of_that_code) {
  std::int32_t count = 0;
  // Indexed by code directly, so 97 entries serve the codes 1 to 96 and entry 0 stays unused.
  bool code_named[97] = {};
  for (const key_name_entry* e = key_name_table; e->name != nullptr; ++e, ++count) {
    SCOPED_TRACE(e->name);
    // Word 1 is sent as 0 and read back as the answer: the key function writes the code there, or
    // the name for the second question below.
    command ask[2] = {command_word(std::int32_t{msg_key_code}), 0};
    process_key_func(e->function, &device, ask);
    const std::int32_t code = command_int(ask, 1);
    ASSERT_GE(code, 1);
    ASSERT_LE(code, 96);
    code_named[code] = true;
    // Bound by its name, the binding sits on its code; "," is no word of a
    // command line and binds nothing.
    add_control_text(&device, 1000 + count, e->name);
    if (std::strcmp(e->name, ",") == 0)
      EXPECT_TRUE(bound_codes(1000 + count).empty());
    else
      EXPECT_EQ(bound_codes(1000 + count), (std::vector<std::int32_t>{code}));
    // The code's name is a one-word name of the same code, and the key
    // function answers the same name.
    const char* back = get_control_name(&device, code);
    // A blank or a comma would split the name into several words when it is read back from a
    // command line, and it could not be bound again.
    EXPECT_EQ(std::strpbrk(back, " \t\n,"), nullptr);
    command name[2] = {command_word(std::int32_t{msg_key_name}), 0};
    process_key_func(e->function, &device, name);
    EXPECT_STREQ(command_ptr<const char>(name, 1), back);
    add_control_text(&device, 2000 + count, back);
    EXPECT_EQ(bound_codes(2000 + count), (std::vector<std::int32_t>{code}));
  }
  EXPECT_EQ(count, key_name_count);
  for (std::int32_t c = 1; c <= 96; ++c) EXPECT_TRUE(code_named[c]) << c;
  device.remove_all_controls();
  EXPECT_EQ(device.control_point.is_connected(), 0);
}

TEST_F(user_device_test, names_and_codes_of_the_table) {
  struct bind_row {
    const char* text;
    std::vector<std::int32_t> codes;  // in control order
  };
  const bind_row binds[] = {
      {"space enter esc", {1, 4, 18}}, {"up", {67}}, {"num_8", {67}}, {"mouse1 mouse_left_button", {93, 93}},
      {"colon", {26}}, {"a,b", {30, 31}},  // a comma separates words
  };
  std::int32_t action = 1;
  // The codes are compared in control order and not in text order: "space enter esc" is 18, 4, 1
  // and is expected as 1, 4, 18.
  for (const bind_row& r : binds) {
    SCOPED_TRACE(r.text);
    add_control_text(&device, action, r.text);
    EXPECT_EQ(bound_codes(action), r.codes);
    ++action;
  }
  struct name_row {
    std::int32_t code;
    const char* name;
  };
  const name_row names[] = {{61, "down"}, {93, "mouse1"}, {67, "up"}, {26, "colon"}, {25, "."},
                            {64, "num_5"}, {96, "mouse_y_move"}, {1, "esc"}};
  for (const name_row& r : names) EXPECT_STREQ(get_control_name(&device, r.code), r.name) << r.code;
  device.remove_all_controls();
}

TEST_F(user_device_test, the_comma_key_is_bound_by_its_stored_name_and_reaches_the_owner) {
  // The name that a binding is stored under, read back into a binding.
  const std::string stored = std::string(get_control_name(&device, 26));
  add_control_text(&device, 5, stored.c_str());
  key(true, SDL_SCANCODE_COMMA);
  key(false, SDL_SCANCODE_COMMA);
  frame(5);
  // Press and release are both sent, yet one message is expected: with the flags it has after
  // init, the device listens for the press only.
  ASSERT_EQ(owner_log.size(), 1u);
  EXPECT_EQ(owner_log[0].who, 5);
  EXPECT_EQ(owner_log[0].number, msg_control_down);
  EXPECT_EQ(owner_log[0].control, 26);
  device.remove_all_controls();
}

TEST_F(user_device_test, reports_become_action_messages_while_enabled) {
  // The flags are taken when a binding is made. Key "a" keeps down, up and held time although the
  // device's flags are changed to axis right after it.
  device.flags = binding_flag::down | binding_flag::up | binding_flag::time_down;
  add_control_text(&device, 11, "a");
  device.flags = binding_flag::axis;
  add_control_text(&device, 12, "mouse_x_move");
  key(true, SDL_SCANCODE_A);
  push_motion(327, 240);
  frame(5);
  frame(5);
  key(false, SDL_SCANCODE_A);
  frame(5);
  struct want {
    std::int32_t action, number, control;
    float value;
  };
  // The first read gives the press, the mouse sum 327 - 320 = 7 and a held time of 0. The second
  // gives 5 ms held, the third another 5 ms and then the release.
  const std::vector<want> expected = {{11, msg_control_down, 30, 0.0f},  {12, msg_control_axis, 95, 7.0f},
                                      {11, msg_control_held, 30, 0.0f},  {11, msg_control_held, 30, 5.0f},
                                      {11, msg_control_held, 30, 5.0f},  {11, msg_control_up, 30, 0.0f}};
  ASSERT_EQ(owner_log.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(owner_log[i].who, expected[i].action);
    EXPECT_EQ(owner_log[i].number, expected[i].number);
    EXPECT_EQ(owner_log[i].control, expected[i].control);
    EXPECT_EQ(owner_log[i].value, expected[i].value);
  }
  // Disabled: nothing reaches the owner, the bindings stay; enabled again,
  // it passes events again.
  owner_log.clear();
  device.enabled = 0;
  // Press and release are both sent while the device is disabled, so the key is up again when it
  // is enabled and the next press counts as a new one.
  key(true, SDL_SCANCODE_A);
  key(false, SDL_SCANCODE_A);
  frame(5);
  EXPECT_TRUE(owner_log.empty());
  device.enabled = 1;
  key(true, SDL_SCANCODE_A);
  frame(5);
  ASSERT_EQ(owner_log.size(), 2u);
  EXPECT_EQ(owner_log[0].number, msg_control_down);
  EXPECT_EQ(owner_log[1].number, msg_control_held);
  // A hidden binding's 368 is the owner's 443.
  key(false, SDL_SCANCODE_A);
  // Reads the release before the log is cleared, so the last held time and the release of "a" do
  // not mix with the single message expected next.
  frame(5);
  owner_log.clear();
  bound_unit above;
  above.init(9);
  above.uses = true;
  // Added with priority 5 and using the press, this binding runs ahead of the device's binding for
  // "b". The device's flags are still set to axis from above, yet the owner is told that its
  // control is hidden.
  user_control.add_unit(&above.point, 31, 1, 5, binding_flag::down);
  add_control_text(&device, 13, "b");
  key(true, SDL_SCANCODE_B);
  frame(5);
  ASSERT_EQ(owner_log.size(), 1u);
  EXPECT_EQ(owner_log[0].who, 13);
  EXPECT_EQ(owner_log[0].number, msg_control_hidden);
  EXPECT_EQ(owner_log[0].control, 31);
  // remove_action takes one action's bindings.
  device.remove_action(11);
  EXPECT_TRUE(bound_codes(11).empty());
  EXPECT_EQ(bound_codes(12), (std::vector<std::int32_t>{95}));
  user_control.remove_all_of(&above.point);
  unlink_all(&above.point);
  device.remove_all_controls();
}

TEST_F(user_device_test, bad_names_codes_and_messages_are_fatal) {
  const std::string labels = "game device:: user:: ";
  // Each of the device's reports ends with its owner. The names "game" and "owner" come from
  // device_owner's answer to the identify request.
  const std::string trail = "\n\n <-  game:: owner ";
  static user_device* d;
  d = &device;
  // The first word is a valid name, so the report has to name the second word and not the whole
  // text.
  EXPECT_REPORT((labels + "add_control: Nincs ilyen a key kivalaszto parancs: spacebar ! " + trail).c_str(),
                (labels + "Error code: E1004").c_str(), add_control_text(d, 1, "space spacebar"));
  // 0 and 97 are the first codes outside the valid range of 1 to 96, one on each side.
  EXPECT_REPORT((labels + "get_control_name: Nincs ilyen input kód kezelve: 0 ! " + trail).c_str(),
                (labels + "Error code: E4449").c_str(), get_control_name(d, 0));
  EXPECT_REPORT((labels + "get_control_name: Nincs ilyen input kód kezelve: 97 ! " + trail).c_str(),
                (labels + "Error code: E4449").c_str(), get_control_name(d, 97));
  EXPECT_REPORT((labels + "control: Nem kiertekelheto command !  " + trail).c_str(),
                (labels + "Error code: E5071").c_str(), {
                  command cmd[3] = {command_word(std::int32_t{msg_input_up_time}), 0, 0};
                  d->control_point.call(cmd);
                });
  EXPECT_REPORT((labels + "process_key_func: Nem kiertekelheto belso command !  " + trail).c_str(),
                (labels + "Error code: E5072").c_str(), {
                  command cmd[2] = {command_word(std::int32_t{msg_key_code + 10}), 0};
                  process_key_func(key_name_table[0].function, d, cmd);
                });
  // 300 characters do not fit into the inline command line the text is copied to. The report
  // therefore comes under the command line's labels, before any name is looked up.
  const std::string long_text(300, 'a');
  const std::string inline_labels = "game system:: command line (inline):: ";
  const std::string too_long = "add(char *): Nem fer be az adat (" + long_text + ") a parancssorba !(command:) ";
  EXPECT_REPORT((inline_labels + too_long).c_str(),
                (inline_labels + "Error code: E1051").c_str(), add_control_text(d, 1, long_text.c_str()));
}

}  // namespace
