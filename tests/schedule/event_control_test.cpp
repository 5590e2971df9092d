// The scheduler: delivery order, the same-moment limit, removals during a
// step, returns and queries, loop users, clock shifts and the per-mode sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../core/report_capture.h"
#include "schedule_test_support.h"

using namespace schedule_test;

namespace {

constexpr std::int32_t test_event = 1000;

// Word 1 of every test event delivered, in delivery order, over all probes.
std::vector<std::int32_t> delivered() {
  std::vector<std::int32_t> out;
  for (const received& r : received_log)
    if (r.number == test_event) out.push_back(r.word);
  return out;
}

class event_control_test : public schedule_fixture {
 protected:
  void SetUp() override {
    schedule_fixture::SetUp();
    for (int i = 0; i < 3; ++i) p[i].construct(i);
  }
  void TearDown() override {
    for (auto& q : p) q.user.destroy();
    schedule_fixture::TearDown();
  }
  probe p[3];
};

struct order_case {
  const char* what;
  std::vector<std::pair<int, float>> events;  // (probe, time); word = row index + 1
  std::vector<std::int32_t> expected;
};

TEST_F(event_control_test, events_run_in_the_order_of_their_times_and_placements) {
  const order_case cases[] = {
      {"times across users", {{0, 30}, {1, 20}, {0, 10}, {2, 25}}, {3, 2, 4, 1}},
      {"equal times of one user: the one scheduled later first", {{0, 50}, {0, 50}, {0, 50}}, {3, 2, 1}},
      {"equal first times of two users: the user placed last first", {{0, 50}, {1, 50}}, {2, 1}},
      // p0 is placed again by its new first event and stays in front of p1
      // when that event has run (it goes in front of equal times).
      {"a user placed again goes in front of equal users", {{0, 50}, {1, 50}, {0, 50}}, {3, 1, 2}},
      // A later event of a user does not move the user.
      {"a later event leaves the user's place", {{0, 50}, {1, 50}, {0, 60}}, {2, 1, 3}},
      {"a user whose first event goes moves behind earlier users", {{0, 10}, {0, 40}, {1, 20}, {2, 30}}, {1, 3, 4, 2}},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.what);
    received_log.clear();
    for (std::size_t i = 0; i < c.events.size(); ++i)
      p[c.events[i].first].at(c.events[i].second, test_event, static_cast<std::int32_t>(i + 1));
    run_for(100);
    EXPECT_EQ(delivered(), c.expected);
  }
}

TEST_F(event_control_test, an_event_due_at_the_target_runs_and_one_just_after_waits) {
  const float now = 0.0f;
  p[0].at(now + 50.0f, test_event, 1);
  p[0].at(now + 50.0001f, test_event, 2);
  frame(50);
  EXPECT_EQ(timed_control.game_time, 50.0f);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(event_control.event_time, 50.0f);
  frame(2);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(event_control_test, handlers_scheduling_now_or_in_the_past_run_in_the_same_step) {
  // The first event queues one at the event time and one 5 ms before it;
  // both run in this step, the earlier first, and "now" does not go back.
  p[0].on_message = [](probe* self, command* cmd) {
    if (command_int(cmd, 0) == test_event && command_int(cmd, 1) == 1) {
      self->at(event_control.event_time, test_event, 2);
      self->at(event_control.event_time - 5.0f, test_event, 3);
    }
  };
  p[1].at(40.0f, test_event, 4);
  p[0].at(30.0f, test_event, 1);
  frame(35);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{1, 3, 2}));
  EXPECT_EQ(event_control.event_time, 30.0f);
  frame(10);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{1, 3, 2, 4}));
}

TEST_F(event_control_test, the_1002nd_event_of_one_moment_and_all_after_it_are_refused) {
  const std::size_t free_before = free_pieces(event_control.event_pool);
  // A cluster over several users at one time and 0.00005 ms apart.
  std::vector<timed_event*> events;
  for (int i = 0; i < 1005; ++i)
    events.push_back(p[i % 3].at(i < 600 ? 20.0f : 20.00005f, test_event, i));
  EXPECT_EQ(free_pieces(event_control.event_pool) + 1005, free_before);
  frame(30);
  EXPECT_EQ(delivered().size(), 1001u);
  // Every refused event: 332, then 326 with the event, then it is freed.
  std::vector<const void*> returned;
  for (std::size_t i = 0; i < received_log.size(); ++i) {
    if (received_log[i].number != msg_event_refused) continue;
    ASSERT_LT(i + 1, received_log.size());
    EXPECT_EQ(received_log[i + 1].number, msg_event_returned);
    EXPECT_EQ(received_log[i + 1].probe, received_log[i].probe);
    returned.push_back(received_log[i + 1].address);
  }
  ASSERT_EQ(returned.size(), 4u);
  for (const void* e : returned) EXPECT_NE(std::find(events.begin(), events.end(), e), events.end());
  EXPECT_EQ(event_control.same_moment_count, 1000);
  EXPECT_EQ(free_pieces(event_control.event_pool), free_before);

  // Outside the window the count starts again.
  received_log.clear();
  p[0].at(40.0f, test_event, 1);
  frame(20);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(event_control.same_moment_count, 0);
}

TEST_F(event_control_test, an_event_removed_by_an_earlier_handler_of_the_same_moment_does_not_run) {
  static timed_event* victim = nullptr;
  static timed_event* returned_victim = nullptr;
  victim = p[1].at(25.0f, test_event, 2);
  p[1].at(25.0f, test_event, 3);  // p1's first event now; victim second
  p[2].at(25.0f, test_event, 4);  // the victim's user is placed behind p2
  p[0].at(25.0f, test_event, 1);  // p0 runs first
  p[0].on_message = [](probe*, command* cmd) {
    if (command_int(cmd, 0) == test_event) victim->user->return_event(victim, msg_event_returned);
  };
  p[1].on_message = [](probe*, command* cmd) {
    if (command_int(cmd, 0) == msg_event_returned) returned_victim = command_ptr<timed_event>(cmd, 1);
  };
  frame(30);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{1, 4, 3}));
  EXPECT_EQ(returned_victim, victim);

  // The whole first user removed by the handler before it.
  received_log.clear();
  victim = p[1].at(40.0f, test_event, 6);
  p[0].at(40.0f, test_event, 5);
  frame(20);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{5}));
  EXPECT_EQ(p[1].user.first_event, nullptr);
}

TEST_F(event_control_test, queries_flushes_and_destroys_hand_events_back) {
  const std::size_t free_before = free_pieces(event_control.event_pool);
  timed_event* a = p[0].at(30.0f, test_event, 1);
  timed_event* b = p[0].at(10.0f, test_event, 2);
  timed_event* c = p[0].at(20.0f, test_event, 3);

  // A query answered 0 keeps everything; the events are asked in time order.
  p[0].user.remove_by_query(77);
  std::vector<const void*> asked;
  for (const received& r : received_log) {
    if (r.number != msg_event_query) continue;
    EXPECT_EQ(r.word, 77);
    asked.push_back(nullptr);
  }
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(p[0].user.first_event, b);

  // Answered 1: all removed, handed back in reverse time order.
  received_log.clear();
  p[0].answer_queries = true;
  p[0].user.remove_by_query(77);
  std::vector<const void*> back;
  for (const received& r : received_log)
    if (r.number == msg_event_returned) back.push_back(r.address);
  EXPECT_EQ(back, (std::vector<const void*>{a, c, b}));
  EXPECT_EQ(p[0].user.first_event, nullptr);
  EXPECT_EQ(event_control.first_queued()->user, &timed_control.timer_user);
  EXPECT_EQ(free_pieces(event_control.event_pool), free_before);

  // Flush and destroy hand back in time order; run_event_now delivers at once.
  received_log.clear();
  timed_event* d = p[1].at(50.0f, test_event, 4);
  timed_event* e = p[1].at(40.0f, test_event, 5);
  p[1].at(45.0f, test_event, 6);
  p[1].user.run_event_now(p[1].user.first_event->next);  // 6 at 45
  p[1].user.flush();
  back.clear();
  for (const received& r : received_log)
    if (r.number == msg_event_returned) back.push_back(r.address);
  EXPECT_EQ(back, (std::vector<const void*>{e, d}));
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{6}));

  received_log.clear();
  timed_event* f = p[2].at(50.0f, test_event, 7);
  p[2].user.destroy();
  ASSERT_EQ(received_log.size(), 1u);
  EXPECT_EQ(received_log[0].number, msg_event_returned);
  EXPECT_EQ(received_log[0].address, f);
  p[2].construct(2);  // for the fixture's end
  EXPECT_EQ(free_pieces(event_control.event_pool), free_before);
  run_for(100);
  EXPECT_TRUE(delivered().empty());
}

TEST_F(event_control_test, listed_events_go_back_with_the_given_code) {
  ring_node list;
  list.init();
  timed_event* a = p[0].at(30.0f, test_event, 1);
  timed_event* b = p[1].at(20.0f, test_event, 2);
  p[1].at(25.0f, test_event, 3);  // not on the list
  a->node.link_before(&list);
  b->node.link_before(&list);
  // The unit takes each event off its list when it comes back.
  auto unlink = [](probe*, command* cmd) {
    if (command_int(cmd, 0) == msg_event_query_key) command_ptr<timed_event>(cmd, 1)->node.unlink();
  };
  p[0].on_message = unlink;
  p[1].on_message = unlink;
  event_control.return_listed_events(&list, msg_event_query_key);
  EXPECT_EQ(list.next, &list);
  std::vector<std::pair<int, const void*>> back;
  for (const received& r : received_log)
    if (r.number == msg_event_query_key) back.push_back({r.probe, r.address});
  EXPECT_EQ(back, (std::vector<std::pair<int, const void*>>{{0, a}, {1, b}}));
  run_for(100);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{3}));
}

struct loop_unit {
  connect_point point;
  std::vector<float>* ticks;
  static std::int32_t handler(connect_point* point, command* cmd) {
    auto* self = unit_of<loop_unit>(point, offsetof(loop_unit, point));
    EXPECT_EQ(command_int(cmd, 0), msg_tick);
    self->ticks->push_back(command_float(cmd, 1));
    return 0;
  }
};

TEST_F(event_control_test, loop_users_get_the_target_time_before_the_events_run) {
  std::vector<float> ticks;
  loop_unit units[2];
  for (auto& u : units) {
    u.point.init(&loop_unit::handler);
    u.ticks = &ticks;
    event_control.add_loop_user(&u.point);
  }
  p[0].on_message = [](probe*, command*) { EXPECT_EQ(event_control.target_time, 30.0f); };
  p[0].at(25.0f, test_event, 1);
  frame(10);
  frame(20);
  EXPECT_EQ(ticks, (std::vector<float>{10.0f, 10.0f, 30.0f, 30.0f}));
  for (auto& u : units) u.point.disconnect_all();
}

TEST_F(event_control_test, the_retime_shifts_every_queued_event_and_notices_each_user) {
  timed_event* late = p[0].at(1030.0f, test_event, 1);
  p[1].at(2000.0f, test_event, 2);
  run_for(1000);
  EXPECT_EQ(timed_control.game_time, 1000.0f);
  EXPECT_TRUE(received_log.empty());
  frame(25);  // reaches 1025: the retime at 1024 runs
  EXPECT_EQ(timed_control.game_time, 1.0f);
  EXPECT_EQ(event_control.target_time, 1.0f);
  EXPECT_EQ(event_control.event_time, 0.0f);
  EXPECT_EQ(late->time, 6.0f);
  EXPECT_EQ(p[1].user.first_event->time, 976.0f);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    std::vector<float> shifts;
    for (const received& r : received_log)
      if (r.probe == i && r.number == msg_clock_shifted) shifts.push_back(r.value);
    EXPECT_EQ(shifts, (std::vector<float>{-1024.0f}));
  }
  EXPECT_TRUE(delivered().empty());
  frame(5);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(event_control.event_time, 6.0f);
  // The total game time is not shifted back.
  EXPECT_EQ(timed_control.total_game_time, 1030.0f);
}

TEST_F(event_control_test, a_shift_that_makes_times_equal_keeps_the_queue_order) {
  // 1, 2 and 3 plus 1e8 round to the same float: the users keep the order
  // they had, although the later ones were placed later.
  p[0].at(1.0f, test_event, 1);
  p[1].at(2.0f, test_event, 2);
  p[2].at(3.0f, test_event, 3);
  command shift[2] = {command_word(std::int32_t{msg_clock_shift}), command_word(1e8f)};
  event_control.clock_point.call(shift);
  EXPECT_EQ(p[0].user.first_event->time, 1e8f);
  EXPECT_EQ(p[2].user.first_event->time, 1e8f);
  timed_control.game_time = 1e8f + 100.0f;
  event_control.step();
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(event_control_test, a_time_that_is_not_a_number_runs_at_once_and_survives_a_shift) {
  p[0].at(1.0f, test_event, 1);
  p[1].at(2.0f, test_event, 2);
  p[2].at(std::numeric_limits<float>::quiet_NaN(), test_event, 3);
  command shift[2] = {command_word(std::int32_t{msg_clock_shift}), command_word(1e8f)};
  event_control.clock_point.call(shift);
  timed_control.game_time = 1e8f + 100.0f;
  event_control.step();
  std::vector<std::int32_t> got = delivered();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::int32_t>{1, 2, 3}));
}

// The option menu is left inside its input read (the user control's loop
// tick): the loop users after it take play's target time, so that a play
// camera's first draw event is due at once, not at the menu clock's time.
struct switching_loop_unit {
  connect_point point;
  static std::int32_t handler(connect_point*, command* cmd) {
    if (command_int(cmd, 0) == msg_tick && game_mode::current == game_mode::option_menu)
      schedule_set_mode(game_mode::play);
    return 0;
  }
};

TEST_F(event_control_test, loop_users_after_a_mode_switch_in_the_tick_take_the_new_modes_target) {
  run_for(100);
  const float play_time = timed_control.game_time;
  schedule_set_mode(game_mode::option_menu);
  run_for(3000);
  ASSERT_GT(timed_control.game_time, play_time + 500.0f) << "the menu's clock is ahead of play's";

  std::vector<float> ticks;
  switching_loop_unit first;
  first.point.init(&switching_loop_unit::handler);
  loop_unit after;
  after.point.init(&loop_unit::handler);
  after.ticks = &ticks;
  event_control.add_loop_user(&first.point);
  event_control.add_loop_user(&after.point);
  frame(20);
  EXPECT_EQ(game_mode::current, game_mode::play);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0], play_time) << "play's own target, not the menu's";
  // An event of play queued at that target runs in the same step.
  p[0].at(ticks[0], test_event, 5);
  EXPECT_EQ(event_control.first_queued()->time, play_time);
  frame(20);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{5}));
  first.point.disconnect_all();
  after.point.disconnect_all();
}

TEST_F(event_control_test, each_mode_keeps_its_clock_users_and_queue) {
  p[0].at(150.0f, test_event, 1);
  p[1].at(300.0f, test_event, 2);
  run_for(200);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{1}));
  const float play_time = timed_control.game_time;
  const float play_event_time = event_control.event_time;

  schedule_set_mode(game_mode::option_menu);
  EXPECT_EQ(timed_control.game_time, 0.0f);
  EXPECT_EQ(event_control.event_time, 0.0f);
  EXPECT_EQ(event_control.first_queued()->user, &timed_control.timer_user);  // the menu's retime
  probe menu;
  menu.construct(7);
  EXPECT_EQ(menu.user.mode, game_mode::option_menu);
  EXPECT_EQ(p[0].user.is_current_mode(), 0);
  menu.at(50.0f, test_event, 70);
  menu.at(400.0f, test_event, 71);
  fake_now += 60000;  // a minute in the menu: its own clock, clamped
  run_for(500);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{1, 70, 71}));

  schedule_set_mode(game_mode::play);
  EXPECT_EQ(timed_control.game_time, play_time);
  EXPECT_EQ(event_control.event_time, play_event_time);
  frame(50);
  EXPECT_EQ(timed_control.game_time, play_time + 50.0f);
  run_for(100);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{1, 70, 71, 2}));

  // A menu user with an event waiting in the menu's queue, destroyed in play.
  schedule_set_mode(game_mode::option_menu);
  timed_event* waiting = menu.at(timed_control.game_time + 100.0f, test_event, 72);
  menu.at(timed_control.game_time + 200.0f, test_event, 73);
  probe other;
  other.construct(8);
  other.at(timed_control.game_time + 150.0f, test_event, 80);
  schedule_set_mode(game_mode::play);
  received_log.clear();
  menu.user.destroy();
  EXPECT_EQ(words_of(7, msg_event_returned).size(), 2u);
  EXPECT_EQ(received_log.front().address, waiting);
  schedule_set_mode(game_mode::option_menu);
  run_for(300);
  EXPECT_EQ(delivered(), (std::vector<std::int32_t>{80}));
  schedule_set_mode(game_mode::play);
  other.user.destroy();
}

TEST_F(event_control_test, unknown_messages_on_the_clock_point_are_fatal) {
  command unknown[1] = {command_word(std::int32_t{12345})};
  EXPECT_REPORT("game system:: event control:: timer_user: Nem kiertekelheto command !  ",
                "game system:: event control:: Error code: E5155", event_control.clock_point.call(unknown));
  // The identify trail of the timed control's main point names the event control.
  char text[report_buffer_size] = "";
  timed_control.main_point.identify_peers(text);
  EXPECT_STREQ(text, "game system:: event control ");
}

TEST_F(event_control_test, a_timer_user_with_the_empty_handler_takes_no_events) {
  timer_user_record empty;
  empty.construct_empty();
  const command message[1] = {command_word(std::int32_t{test_event})};
  timed_event* event = event_control.schedule_message(&empty, 10.0f, message, 1);
  EXPECT_REPORT("system:: connect:: Ures kapcsolat kezelo fuggvenyt hivtak ! ",
                "system:: connect:: Error code: E5203", run_for(20));
  // Taken back quietly: handing it back would end the same way.
  empty.remove_event(event);
  event_control.free_event(event);
  empty.destroy();
}

TEST(event_record, one_event_record_fits_a_piece_of_active_control_memory) {
  EXPECT_GE(sizeof(timed_event), 3 * sizeof(void*) + timed_event_message_words * sizeof(command));
  configuration.set_defaults();
  EXPECT_LE(sizeof(timed_event) + memory_fix_block_header_size + 8,
            static_cast<std::size_t>(configuration.active_block_size()));
}

}  // namespace
