// The game clock: clamped steps, pause, the signed tick difference, the
// deferred calls, the clock-shift notices and the setters' limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../core/report_capture.h"
#include "schedule_test_support.h"

using namespace schedule_test;

namespace {

// Moves the game clock through frames of the fake stopwatch and checks the clock, its deferred
// calls and its shift notices. Tests of the clock use the fixture as it is; those of deferred
// calls add three waiters and a probe, whose callbacks write into one list that shows who was
// called and in what order. Each test begins with a fresh scheduler in play mode, which is why
// absolute times such as 1024 can be checked. The later tests provoke error reports with bad
// values, unknown messages and too many events.
class timed_control_test : public schedule_fixture {};

// The cases share one clock that is not reset between them, so an advance is measured against
// `before`. The sums stay small whole numbers, 346 at the end, which keeps the exact float
// comparisons valid.
TEST_F(timed_control_test, a_step_is_clamped_to_the_minimum_and_maximum) {
  struct step_case {
    const char* what;
    std::uint32_t last_tick;
    std::uint32_t now;
    float advance;
  };
  // The difference wraps at 32 bits and is read as signed: 0x00000004 - 0xFFFFFFF0 is 20, 900 -
  // 1000 is -100, and 0x80000000 is the most negative value, so the last two cases get the
  // minimum.
  const step_case cases[] = {
      {"a frame of 0 ms", 500, 500, 2.0f},
      {"a frame of 1 ms", 500, 501, 2.0f},
      {"exactly the minimum", 500, 502, 2.0f},
      {"a usual frame", 500, 517, 17.0f},
      {"just below the maximum", 500, 599, 99.0f},
      {"exactly the maximum", 500, 600, 100.0f},
      {"a long pause of 5000 ms", 500, 5500, 100.0f},
      {"a wrap of the tick count", 0xFFFFFFF0u, 0x00000004u, 20.0f},
      {"a tick that went back", 1000, 900, 2.0f},
      {"half the tick range later", 0, 0x80000000u, 2.0f},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stopwatch counts from start_tick; adding it makes the clock read c.now.
    fake_now = c.now + global_stopwatch.start_tick;
    timed_control.last_tick = c.last_tick;
    const float before = timed_control.game_time;
    // Asked before step, because step moves last_tick and the same tick would then give the
    // minimum.
    EXPECT_EQ(timed_control.game_time_at(c.now), before + c.advance);
    timed_control.step();
    EXPECT_EQ(timed_control.game_time - before, c.advance);
    // The tick is taken in full even when the step was cut: of 5000 ms the clock gets 100, and the
    // other 4900 are dropped, not caught up later.
    EXPECT_EQ(timed_control.last_tick, c.now);
  }
}

TEST_F(timed_control_test, a_paused_clock_stands_but_takes_the_tick) {
  frame(30);
  timed_control.paused = 1;
  frame(50);
  EXPECT_EQ(timed_control.game_time, 30.0f);
  EXPECT_EQ(timed_control.total_game_time, 30.0f);
  EXPECT_EQ(timed_control.last_tick, fake_now);
  timed_control.paused = 0;
  // The 50 ms of the pause are gone, so 30 + 40 gives 70. Had the tick stood still as well, this
  // frame would have measured 90 ms and ended at 120.
  frame(40);
  EXPECT_EQ(timed_control.game_time, 70.0f);
}

// A unit waiting for a deferred call; it unlinks itself when called, as
// waiting units do, unless `stay`.
struct waiter {
  connect_point point;
  int id;
  bool stay = false;
  // Points to the fixture's list, so that calls of different waiters keep their common order.
  std::vector<int>* calls;
  static std::int32_t handler(connect_point* point, command* cmd) {
    auto* self = unit_of<waiter>(point, offsetof(waiter, point));
    EXPECT_TRUE(command_int(cmd, 0) == msg_run_deferred || command_int(cmd, 0) == msg_run_deferred_2);
    // The sign tells the service: waiter 2 called through the second one is logged as -2.
    self->calls->push_back(self->id * (command_int(cmd, 0) == msg_run_deferred ? 1 : -1));
    auto* deferred = command_ptr<connect_point>(cmd, 1);
    EXPECT_TRUE(deferred == &timed_control.deferred_point || deferred == &timed_control.second_deferred_point);
    // The waiter leaves in the middle of the call, so the service has to cope with a link
    // vanishing while it goes through them.
    if (!self->stay) self->point.disconnect_all();
    return 0;
  }
};

class deferred_test : public timed_control_test {
 protected:
  void SetUp() override {
    timed_control_test::SetUp();
    for (int i = 0; i < 3; ++i) {
      w[i].point.init(&waiter::handler);
      w[i].id = i + 1;
      w[i].calls = &calls;
    }
    p.construct(9);
  }
  // The user and the links go before the base class stops the scheduler, since a waiter with
  // `stay` can still be linked to one of its points.
  void TearDown() override {
    p.user.destroy();
    for (auto& x : w) x.point.disconnect_all();
    timed_control_test::TearDown();
  }

 public:
  // Public because the probe's callback reaches them through a deferred_test pointer, which a test
  // class derived from it could not do with protected members.
  waiter w[3];
  std::vector<int> calls;
  probe p;
  // on_message is a plain function pointer and cannot capture, so the callback finds the fixture
  // here.
  static inline deferred_test* self = nullptr;
};

TEST_F(deferred_test, two_wakes_make_one_event_that_calls_both_in_link_order_after_the_running_event) {
  self = this;
  p.on_message = [](probe*, command* cmd) {
    if (command_int(cmd, 0) != 1000) return;
    // A queued event takes a piece from the pool, so the drop in free pieces tells how many events
    // the wakes made.
    const std::size_t queued_before = free_pieces(event_control.event_pool);
    timed_control.wake_child(&self->w[1].point);
    timed_control.wake_child(&self->w[0].point);
    // One event for both.
    EXPECT_EQ(free_pieces(event_control.event_pool) + 1, queued_before);
    EXPECT_EQ(timed_control.deferred_pending, 1);
    EXPECT_TRUE(self->calls.empty());
    // The marker 100 ahead of the waiters' ids shows that a wake queues the call instead of making
    // it on the spot.
    self->calls.push_back(100);
  };
  p.at(20.0f, 1000);
  // The event at 20 and the deferred call it asks for both run within this one frame.
  frame(30);
  EXPECT_EQ(calls, (std::vector<int>{100, 2, 1}));
  EXPECT_EQ(timed_control.deferred_pending, 0);
  EXPECT_EQ(timed_control.deferred_point.is_connected(), 0);

  // A unit that stays linked is called again at the next deferred call; the
  // second service works the same way on its own point.
  calls.clear();
  w[2].stay = true;
  timed_control.wake_child(&w[2].point);
  timed_control.wake_second_child(&w[0].point);
  frame(10);
  // Both events are due at the same time: the one queued later runs first.
  EXPECT_EQ(calls, (std::vector<int>{-1, 3}));
  timed_control.wake_child(&w[1].point);
  frame(10);
  ASSERT_EQ(calls.size(), 4u);
  // Waiters 2 and 3 are both called, in an order left open: with ids 1 to 3, two different entries
  // that add up to 5 can be no others.
  EXPECT_EQ(calls[2] + calls[3], 5);
  EXPECT_NE(calls[2], calls[3]);
}

// No deferred call is made inside a mode switch (whose caller may be the
// chain that asked for it): a call pending in the mode that is left waits
// until that mode is entered again, and the other mode's calls go on.
TEST_F(deferred_test, a_call_pending_when_its_mode_is_left_is_made_when_the_mode_comes_back) {
  timed_control.wake_child(&w[0].point);
  timed_control.wake_second_child(&w[1].point);
  schedule_set_mode(game_mode::option_menu);
  EXPECT_TRUE(calls.empty());
  // The requests of the mode that was left are put aside with it, so the menu starts with a
  // lowered flag and an empty point.
  EXPECT_EQ(timed_control.deferred_pending, 0);
  EXPECT_EQ(timed_control.deferred_point.is_connected(), 0);
  // The mode's timer user and retime event are new; nothing else is queued.
  EXPECT_EQ(event_control.first_queued()->user, &timed_control.timer_user);
  EXPECT_EQ(event_control.first_queued()->time, 1024.0f);
  EXPECT_EQ(event_control.first_queued()->next, nullptr);
  // A unit that asks in the menu is called there; the play's units wait.
  timed_control.wake_child(&w[2].point);
  frame(10);
  EXPECT_EQ(calls, (std::vector<int>{3}));
  // A second frame shows that the call does not repeat.
  frame(10);
  EXPECT_EQ(calls.size(), 1u);
  // Back in play both come back with their calls, made after the switch.
  schedule_set_mode(game_mode::play);
  EXPECT_EQ(calls.size(), 1u);
  // Both flags are up again before a frame has run: the switch restores the requests and leaves
  // the calls to the next frame.
  EXPECT_EQ(timed_control.deferred_pending, 1);
  EXPECT_EQ(timed_control.second_deferred_pending, 1);
  frame(10);
  ASSERT_EQ(calls.size(), 3u);
  // Counted instead of compared in sequence, because the order of the two calls is not the point
  // here. -2 is waiter 2 through the second service.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), 1), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), -2), 1);
  EXPECT_EQ(timed_control.deferred_pending, 0);
  EXPECT_EQ(timed_control.deferred_point.is_connected(), 0);
  // Nothing is parked any more: the next switches call nobody.
  schedule_set_mode(game_mode::option_menu);
  schedule_set_mode(game_mode::play);
  frame(10);
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(deferred_test, setting_the_current_mode_again_changes_nothing) {
  // Kept to check below that this very event is still queued after the call.
  timed_event* retime = event_control.first_queued();
  ASSERT_NE(retime, nullptr);
  timed_control.wake_child(&w[0].point);
  schedule_set_mode(game_mode::play);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(timed_control.retime_pending, 1);
  // The deferred call is due at once and the retime at 1024, so on the timer user they share the
  // retime comes second.
  EXPECT_EQ(timed_control.timer_user.first_event->next, retime);
  frame(5);
  EXPECT_EQ(calls, (std::vector<int>{1}));
}

struct shift_follower {
  connect_point point;
  std::vector<std::pair<std::int32_t, float>> got;
  static std::int32_t handler(connect_point* point, command* cmd) {
    auto* self = unit_of<shift_follower>(point, offsetof(shift_follower, point));
    self->got.push_back({command_int(cmd, 0), command_float(cmd, 1)});
    return 0;
  }
};

TEST_F(timed_control_test, followers_of_the_main_point_hear_each_shift_twice) {
  shift_follower f;
  f.point.init(&shift_follower::handler);
  timed_control.connect_child(&f.point);
  // Ten frames of 100 ms and one of 24 make 1024, so a round ends exactly at the retime's time,
  // which is already due then. The shift takes the clock back to 0 and the next round repeats it.
  for (int round = 0; round < 3; ++round) run_for(1024);
  EXPECT_EQ(f.got, (std::vector<std::pair<std::int32_t, float>>{{msg_clock_shift, -1024.0f},
                                                                 {msg_clock_shift_done, -1024.0f},
                                                                 {msg_clock_shift, -1024.0f},
                                                                 {msg_clock_shift_done, -1024.0f},
                                                                 {msg_clock_shift, -1024.0f},
                                                                 {msg_clock_shift_done, -1024.0f}}));
  EXPECT_LT(timed_control.game_time, 1024.0f);
  // The total is not shifted: three rounds of 1024 add up to 3072.
  EXPECT_EQ(timed_control.total_game_time, 3072.0f);
  timed_control.disconnect_child(&f.point);
  EXPECT_EQ(f.point.is_connected(), 0);
  // This round brings a fourth shift, which the unlinked follower does not hear.
  run_for(1024);
  EXPECT_EQ(f.got.size(), 6u);
}

const std::string timed_labels = "game system:: timed control:: ";

TEST_F(timed_control_test, the_setters_refuse_values_outside_their_range) {
  struct limit_case {
    // A pointer to member lets one loop serve the three setters.
    void (timed_control_class::*setter)(float);
    float value;
    const char* code;
    const char* message;
  };
  // The limits themselves are refused, not just values beyond them: 10000 fails in two setters,
  // while 9999 is taken further down.
  const limit_case cases[] = {
      {&timed_control_class::set_retime_limit, 0.0f, "E4248", "set_retime_limit: Nem lehet negativ vagy nulla !"},
      {&timed_control_class::set_retime_limit, 10000.0f, "E4249",
       "set_retime_limit: 1E+4 folotti ertek mar tul pontatlan !"},
      {&timed_control_class::set_game_time_difference_minimum, -1.0f, "E4250",
       "set_game_time_difference_minimum: Nem lehet negativ vagy nulla !"},
      {&timed_control_class::set_game_time_difference_minimum, 10000.0f, "E4251",
       "set_game_time_difference_minimum: 1E+4 (10 sec) folotti ertek mar tul sok !"},
      {&timed_control_class::set_game_time_difference_maximum, 0.0f, "E4252",
       "set_game_time_difference_maximum: Nem lehet negativ vagy nulla !"},
      {&timed_control_class::set_game_time_difference_maximum, 20000.0f, "E4253",
       "set_game_time_difference_maximum: 1E+4 (10 sec) folotti ertek mar tul sok !"},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string text = timed_labels + c.message + "  ";
    const std::string code = timed_labels + "Error code: " + c.code;
    EXPECT_REPORT(text.c_str(), code.c_str(), (timed_control.*c.setter)(c.value));
  }
  // Values inside the range are taken.
  timed_control.set_retime_limit(9999.0f);
  timed_control.set_game_time_difference_minimum(0.5f);
  timed_control.set_game_time_difference_maximum(250.0f);
  EXPECT_EQ(timed_control.retime_limit, 9999.0f);
  EXPECT_EQ(timed_control.minimum_step, 0.5f);
  EXPECT_EQ(timed_control.maximum_step, 250.0f);
}

TEST_F(timed_control_test, the_timer_user_and_main_point_refuse_what_they_do_not_know) {
  struct message_case {
    std::int32_t number;
    const char* code;
    const char* message;
  };
  const message_case on_user[] = {
      {msg_event_refused, "E1048", "event_connect: Tul sok egyideju esemeny erkezett !"},
      {4321, "E1049", "event_connect: Nem kiertekelheto command !"},
  };
  // The commands go straight to the handler, past the event queue, so no frame has to run.
  for (const message_case& c : on_user) {
    SCOPED_TRACE(c.code);
    command cmd[2] = {command_word(c.number), 0};
    EXPECT_REPORT((timed_labels + c.message + "  ").c_str(), (timed_labels + "Error code: " + c.code).c_str(),
                  timed_control.timer_user.call(cmd));
  }
  // An event handed back is normal traffic: the handler answers 0 and reports nothing.
  command returned[2] = {command_word(std::int32_t{msg_event_returned}), 0};
  EXPECT_EQ(timed_control.timer_user.call(returned), 0);
  command unknown[1] = {command_word(std::int32_t{4321})};
  EXPECT_REPORT((timed_labels + "child: Nem kiertekelheto command !  ").c_str(),
                (timed_labels + "Error code: E5156").c_str(), timed_control.main_point.call(unknown));
}

TEST_F(timed_control_test, a_refused_retime_event_ends_the_program) {
  // 1001 events at the retime's moment, their user placed after the retime's
  // so that they run first: the retime comes 1002nd and is refused.
  probe q;
  q.construct(1);
  // 2048 - 1024 is 1024, the time of the retime event. The first of these events opens the window
  // with a count of 0, the other 1000 fill the limit, and the retime is one too many.
  for (int i = 0; i < 1001; ++i) q.at(2048.0f - 1024.0f, 1000);
  // Ten frames bring the clock to 1000; the eleventh passes 1024 and raises the report.
  EXPECT_REPORT((timed_labels + "event_connect: Tul sok egyideju esemeny erkezett !  ").c_str(),
                (timed_labels + "Error code: E1048").c_str(), run_for(1100));
  // The probe lives in this function, so its user has to leave the scheduler before the function
  // ends and TearDown runs.
  q.user.destroy();
}

}  // namespace
