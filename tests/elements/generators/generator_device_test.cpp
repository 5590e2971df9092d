// The generator device on the two-room level: emission delays on the random
// cycle (their range and their distribution), on and off, lock and unlock
// with the kept delay, restart, generate while locked, the step events, the
// working sphere, the text commands and the refusals.
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "../../core/report_capture.h"
#include "elements/generators/generator_device.h"
#include "schedule/timed_control.h"
#include "tests/elements/generators/generator_test_support.h"

using namespace generator_test;

namespace {

std::int32_t element_stub(void*, command* cmd) {
  if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "test", "element", "");
  return 0;
}

class device_test : public world_fixture {
 protected:
  generator_device device;
  int units_at_start = 0;
  // Game time of each emission seen, on the stopwatch's scale (no rebase).
  std::set<std::int64_t> births;

  void SetUp() override {
    world_fixture::SetUp();
    load_level(piece_level());
    project_file_control.current = project_file_control.get_project_file("level.vesk");
    global_random = random_generator::static_init();
    units_at_start = live_units();
    device.owner = owner_callback{this, &element_stub};
    device.construct();
    const place at{vector{100.0f, 50.0f, 60.0f}, room_a()};
    device.info.set_start_place(&at);
  }
  void TearDown() override {
    if (!actions.empty()) script.destroy();
    device.destruct();
    EXPECT_EQ(live_units(), units_at_start) << "every piece went with its device";
    project_file_control.current = nullptr;
    world_fixture::TearDown();
  }

  // Steps of 100 ms, noting the birth of every piece alive after each.
  void run_noting(int ms) {
    for (int t = 0; t < ms; t += 100) {
      run_for(100);
      for (generated_piece* p : pieces_of(&device.pieces_point))
        births.insert(std::llround(double(fake_now) - double(timed_control.game_time - p->birth_time)));
    }
  }
  // Actions run inside timed events at their game time, as the game's
  // commands come (the event control's "now" is then their time).
  timer_user_record script;
  // The fixture of the running test: the timer user is a member of a
  // fixture that is not standard-layout, so the handler finds it here.
  static inline device_test* script_owner = nullptr;
  std::vector<std::function<void()>> actions;
  static std::int32_t script_handler(timer_user_record* user, command* cmd) {
    (void)user;
    device_test* self = script_owner;
    if (command_int(cmd, 0) == msg_tick) self->actions[std::size_t(command_int(cmd, 1))]();
    return 0;
  }
  void at(float delay, std::function<void()> action) {
    script_owner = this;
    if (actions.empty()) script.construct(&device_test::script_handler);
    actions.push_back(std::move(action));
    const command message[2] = {command_word(std::int32_t{msg_tick}), command_word(std::int32_t(actions.size() - 1))};
    event_control.schedule_message(&script, timed_control.game_time + delay, message, 2);
  }
  void tell(const char* text) {
    command_line line;
    line.construct();
    line.add(text);
    device.process(&line);
  }
  std::size_t live() { return pieces_of(&device.pieces_point).size(); }
};

TEST_F(device_test, emissions_come_after_delays_of_the_base_and_a_whole_number_below_the_range) {
  device.info.set_working_time(500.0f, 0.0f);
  device.set_interval(2000.0f, 1000.0f);
  device.set_on(1);
  run_noting(60000);
  ASSERT_GE(births.size(), 20u);
  std::int64_t last = 0;
  for (std::int64_t b : births) {
    if (last != 0) {
      EXPECT_GE(b - last, 2000);
      EXPECT_LE(b - last, 2999);
    }
    last = b;
  }
}

// The delays' distribution over the whole numbers 2000 to 2999: 20,000
// delays kept while locked, chi-square against the uniform (1 % point of 999
// degrees of freedom: 1105.9).
TEST_F(device_test, the_delays_are_uniform_over_the_whole_numbers_of_the_range) {
  device.set_interval(2000.0f, 1000.0f);
  device.lock();
  std::map<int, int> counts;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    device.emission_pending = 0;
    device.schedule_emission();
    const float d = device.kept_delay;
    ASSERT_EQ(d, std::floor(d));
    ASSERT_GE(d, 2000.0f);
    ASSERT_LE(d, 2999.0f);
    ++counts[int(d)];
  }
  const double expected = n / 1000.0;
  double chi = 0.0;
  for (int v = 2000; v < 3000; ++v) {
    const double o = counts.count(v) ? counts[v] : 0;
    chi += (o - expected) * (o - expected) / expected;
  }
  EXPECT_LT(chi, 1105.9);
  device.emission_pending = 0;
}

TEST_F(device_test, a_range_below_one_gives_the_base_exactly) {
  device.set_interval(300.0f, 0.5f);
  device.lock();
  for (int i = 0; i < 5; ++i) {
    device.emission_pending = 0;
    device.schedule_emission();
    EXPECT_EQ(device.kept_delay, 300.0f);
  }
  device.emission_pending = 0;
}

// "lock" 300 ms before a due emission and "unlock" 5 s later: the piece
// comes 300 ms after the unlock; "generate" while locked still makes one.
TEST_F(device_test, lock_keeps_the_time_left_and_unlock_gives_it_back) {
  device.info.set_working_time(100000.0f, 0.0f);
  device.set_interval(1000.0f, 0.0f);
  at(0.0f, [this] { tell("on"); });
  at(700.0f, [this] {  // the emission is due at 1000
    tell("lock");
    EXPECT_EQ(device.kept_delay, 300.0f);
  });
  at(5700.0f, [this] {
    EXPECT_EQ(live(), 0u) << "nothing while locked";
    tell("generate");
    EXPECT_EQ(live(), 1u) << "generate while locked";
    tell("unlock");
  });
  for (int i = 0; i < 59; ++i) run_for(100);
  run_for(99);
  EXPECT_EQ(live(), 1u) << "5,999 ms";
  run_for(1);
  EXPECT_EQ(live(), 2u) << "300 ms after the unlock";
}

TEST_F(device_test, off_then_on_keeps_one_emission_and_unlock_while_off_drops_it) {
  device.info.set_working_time(100000.0f, 0.0f);
  device.set_interval(500.0f, 0.0f);
  tell("on");
  run_for(100);
  tell("off");
  tell("on");
  for (int i = 0; i < 4; ++i) run_for(100);
  EXPECT_EQ(live(), 1u) << "one emission, not two";
  tell("lock");
  tell("off");
  tell("unlock");
  EXPECT_EQ(device.emission_pending, 0u);
  for (int i = 0; i < 20; ++i) run_for(100);
  EXPECT_EQ(live(), 1u);
}

TEST_F(device_test, restart_acts_only_when_off) {
  device.info.set_working_time(100000.0f, 0.0f);
  device.set_interval(500.0f, 0.0f);
  device.restart();
  EXPECT_EQ(live(), 1u) << "one piece at once";
  EXPECT_EQ(device.on, 1u);
  device.restart();
  EXPECT_EQ(live(), 1u) << "running: nothing";
  for (int i = 0; i < 5; ++i) run_for(100);
  EXPECT_EQ(live(), 2u) << "the chain started again";
}

TEST_F(device_test, msg_generate_at_places_the_piece_and_leaves_on_alone) {
  device.info.set_working_time(100000.0f, 0.0f);
  const place at{vector{120.0f, 40.0f, 90.0f}, room_a()};
  const vector towards{0.0f, 0.0f, 1.0f};
  device.lock();
  device.generate(&at, &towards);
  ASSERT_EQ(live(), 1u);
  EXPECT_EQ(device.on, 0u);
  vector p;
  pieces_of(&device.pieces_point)[0]->mover.get_position(&p);
  EXPECT_EQ(p.x, 120.0f);
  EXPECT_EQ(device.info.direction.z, 1.0f);
}

TEST_F(device_test, step_events_run_below_the_refresh_interval_only) {
  hold("level.vesk/mover");
  device.info.set_working_time(100000.0f, 0.0f);
  device.set_next_hurt("mover", 0.5f, 100.0f);
  EXPECT_EQ(device.step_active, 0u) << "100 ms is not below the refresh";
  device.set_next_hurt("mover", 0.5f, 50.0f);
  EXPECT_EQ(device.step_active, 1u);
  EXPECT_EQ(device.step_pending, 1u);
  device.lock();
  run_for(100);
  EXPECT_EQ(device.step_pending, 0u) << "a queued step still comes, and is not queued again while locked";
  device.unlock();
  EXPECT_EQ(device.step_pending, 1u);
}

TEST_F(device_test, the_working_sphere_locks_at_once_and_unlocks_when_seen) {
  device.info.set_working_time(100000.0f, 0.0f);
  device.set_interval(300.0f, 0.0f);
  device.set_on(1);
  device.set_working_sphere(0, 10.0f);
  EXPECT_EQ(device.locked, 1u) << "not seen yet";
  run_for(100);
  draw();
  EXPECT_EQ(device.locked, 0u) << "seen in the drawn room";
  for (int i = 0; i < 3; ++i) run_for(100);
  EXPECT_EQ(device.locked, 1u) << "unseen for twice the largest step";
}

// A shift of the game clock reaches every piece through the device, so
// that their ages stay.
TEST_F(device_test, a_clock_shift_reaches_every_piece) {
  device.info.set_working_time(100000.0f, 0.0f);
  device.generate_one();
  device.generate_one();
  std::vector<float> born;
  for (generated_piece* p : pieces_of(&device.pieces_point)) born.push_back(p->birth_time);
  command shift[2] = {command_word(std::int32_t{msg_clock_shifted}), command_word(-400.0f)};
  device.timer_user.call(shift);
  std::size_t k = 0;
  for (generated_piece* p : pieces_of(&device.pieces_point)) EXPECT_EQ(p->birth_time, born[k++] - 400.0f);
  EXPECT_EQ(k, 2u);
}

std::string device_report(const std::string& message) {
  return "game device:: generator:: " + message + "  \n\n <-  test:: element ";
}
std::string device_code(const std::string& code) { return "game device:: generator:: Error code: " + code; }

TEST_F(device_test, refusals) {
  EXPECT_REPORT(device_report("process: Nem értelmezhetö szöveges parancs: terminate now !").c_str(),
                device_code("E4345").c_str(), tell("terminate now"));
  command unknown[2] = {command_word(std::int32_t{msg_tick}), command_word(std::int32_t{0})};
  EXPECT_REPORT(device_report("event_connect: Nem kiertekelheto command !").c_str(), device_code("E5183").c_str(),
                device.timer_user.call(unknown));
  EXPECT_REPORT(device_report("connect_to_pieces: Nem kiertekelheto command !").c_str(), device_code("E5184").c_str(),
                device.pieces_point.call(unknown));
  EXPECT_REPORT(device_report("locker: Nem kiertekelheto command !").c_str(), device_code("E5256").c_str(),
                generator_device::locker(&device, unknown));
  command refused[1] = {command_word(std::int32_t{msg_event_refused})};
  EXPECT_REPORT(device_report("event_connect: Tul sok egyideju esemeny erkezett !").c_str(),
                device_code("E1056").c_str(), device.timer_user.call(refused));
  EXPECT_REPORT(device_report("set_start_follow: Nem tudtuk betölteni a [indulás_pozicio]-t: nosuch").c_str(),
                device_code("E4339").c_str(), device.set_start_follow("nosuch"));
}

}  // namespace
