// The rest counter's states and the messages it gives its owner.
#include <gtest/gtest.h>

#include <vector>

#include "core/configuration.h"
#include "core/messages.h"
#include "physics/contact_resolution.h"

namespace {

struct counter_probe {
  std::vector<std::int32_t> heard;
  rest_counter rest;

  static std::int32_t handler(void* o, command* cmd) {
    auto* p = static_cast<counter_probe*>(o);
    p->heard.push_back(command_int(cmd, 0));
    if (command_int(cmd, 0) == msg_set_speed) {
      const vector* v = command_ptr<vector>(cmd, 1);
      EXPECT_TRUE(v->x == 0.0f && v->y == 0.0f && v->z == 0.0f);
    }
    return 0;
  }
  counter_probe() {
    configuration.set_defaults();
    rest.owner = owner_callback{this, &counter_probe::handler};
    rest.init();
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) rest.contact_step();
  }
};

TEST(RestCounter, QuietAfterFourStoppedAfterSixMoreThenNothing) {
  counter_probe p;
  p.steps(3);
  EXPECT_TRUE(p.heard.empty());
  p.steps(1);
  EXPECT_EQ(p.heard, (std::vector<std::int32_t>{msg_rest_quiet}));
  EXPECT_EQ(p.rest.state, rest_counter::quiet);
  p.steps(5);
  EXPECT_EQ(p.heard.size(), 1u);
  p.steps(1);
  EXPECT_EQ(p.heard, (std::vector<std::int32_t>{msg_rest_quiet, msg_set_speed}));
  EXPECT_EQ(p.rest.state, rest_counter::stopped);
  p.steps(20);
  EXPECT_EQ(p.heard.size(), 2u);
  p.rest.wake();
  EXPECT_EQ(p.heard.back(), msg_rest_woken);
  EXPECT_EQ(p.rest.state, rest_counter::moving);
}

// The two step counts are the configuration's words 78 and 79.
TEST(RestCounter, TheStepCountsComeFromTheConfiguration) {
  struct row {
    std::int32_t glue, stop;
  };
  for (const row r : {row{4, 6}, row{1, 1}, row{2, 9}}) {
    SCOPED_TRACE(testing::Message() << r.glue << " and " << r.stop);
    counter_probe p;
    configuration.set_int(78, r.glue);
    configuration.set_int(79, r.stop);
    p.steps(r.glue - 1);
    EXPECT_TRUE(p.heard.empty());
    p.steps(1);
    EXPECT_EQ(p.heard, (std::vector<std::int32_t>{msg_rest_quiet}));
    p.steps(r.stop - 1);
    EXPECT_EQ(p.heard.size(), 1u);
    p.steps(1);
    EXPECT_EQ(p.heard, (std::vector<std::int32_t>{msg_rest_quiet, msg_set_speed}));
    EXPECT_EQ(p.rest.state, rest_counter::stopped);
  }
  configuration.set_defaults();
}

TEST(RestCounter, WakeAndMassCheckMessagesByState) {
  const mass_record fixed{-2.0f, 1.0f, 0.0f, 0}, real{1.0f, 1.0f, 0.0f, 0};
  struct row {
    const char* what;
    int steps_before;  // 0: moving, 4: quiet, 10: stopped
    bool fixed_first;
    int action;  // 0 wake, 1 fixed mass, 2 real mass
    std::vector<std::int32_t> heard;
    std::uint32_t state;
  };
  const row rows[] = {
      {"wake from moving", 0, false, 0, {}, rest_counter::moving},
      {"wake from quiet", 4, false, 0, {msg_rest_woken}, rest_counter::moving},
      {"wake from stopped", 10, false, 0, {msg_rest_woken}, rest_counter::moving},
      {"wake from fixed", 0, true, 0, {}, rest_counter::moving},
      {"fixed from moving", 0, false, 1, {}, rest_counter::fixed},
      {"fixed from quiet", 4, false, 1, {msg_rest_woken}, rest_counter::fixed},
      {"fixed again", 0, true, 1, {}, rest_counter::fixed},
      {"real mass frees a fixed one", 0, true, 2, {}, rest_counter::moving},
      {"real mass keeps a quiet one", 4, false, 2, {}, rest_counter::quiet},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    counter_probe p;
    if (r.fixed_first) p.rest.check_mass(&fixed);
    p.steps(r.steps_before);
    p.heard.clear();
    if (r.action == 0) p.rest.wake();
    if (r.action == 1) p.rest.check_mass(&fixed);
    if (r.action == 2) p.rest.check_mass(&real);
    EXPECT_EQ(p.heard, r.heard);
    EXPECT_EQ(p.rest.state, r.state);
  }
}

// One pressed contact a tick (a body held on a floor by its own weight):
// the streak of such ticks stops the body after as many ticks as the quick
// contacts need (4 + 6), and a settled body stays while each tick brings
// its pressed contact; a tick without one, or a speed that is more than
// the pull onto its support, wakes it.
TEST(RestCounter, PressedTicksSettleTheBodyAndItStaysWhileItIsPressed) {
  const vector up{0.0f, 0.0f, 1.0f};
  counter_probe p;
  for (int tick = 1; tick < 10; ++tick) {
    p.rest.contact_step();
    p.rest.press(&up);
    p.rest.press(&up);  // a second pressed contact in the same tick counts once
    p.rest.tick_done();
    EXPECT_EQ(p.rest.state, rest_counter::moving) << tick;
    EXPECT_EQ(p.rest.pressed_ticks, tick);
  }
  EXPECT_TRUE(p.heard.empty());
  p.rest.press(&up);
  EXPECT_EQ(p.heard, std::vector<std::int32_t>{msg_set_speed}) << "stopped on the tenth";
  EXPECT_EQ(p.rest.state, rest_counter::stopped);
  EXPECT_EQ(p.rest.settled, 1u);
  for (int tick = 0; tick < 20; ++tick) {
    p.rest.tick_done();
    p.rest.press(&up);
  }
  EXPECT_EQ(p.heard.size(), 1u) << "pressed again at every tick: it stays, nothing more is said";
  EXPECT_EQ(p.rest.state, rest_counter::stopped);
  // Only its pull onto the support keeps it settled.
  const vector down{0.0f, 0.0f, -0.1f}, sideways{0.01f, 0.0f, -0.1f}, lifted{0.0f, 0.0f, 0.01f};
  EXPECT_TRUE(p.rest.only_pulled(&down));
  EXPECT_FALSE(p.rest.only_pulled(&sideways));
  EXPECT_FALSE(p.rest.only_pulled(&lifted));
  // A tick without its pressed contact (the support has gone): woken.
  p.rest.tick_done();
  p.rest.tick_done();
  EXPECT_EQ(p.heard.back(), msg_rest_woken);
  EXPECT_EQ(p.rest.state, rest_counter::moving);
  EXPECT_EQ(p.rest.settled, 0u);
  EXPECT_EQ(p.rest.pressed_ticks, 0);
  EXPECT_FALSE(p.rest.only_pulled(&down)) << "not settled";
}

TEST(RestCounter, ATickWithoutAPressedContactEndsTheStreak) {
  const vector up{0.0f, 0.0f, 1.0f};
  counter_probe p;
  for (int tick = 0; tick < 9; ++tick) {
    p.rest.press(&up);
    p.rest.tick_done();
  }
  p.rest.tick_done();
  EXPECT_EQ(p.rest.pressed_ticks, 0);
  for (int tick = 0; tick < 9; ++tick) {
    p.rest.press(&up);
    p.rest.tick_done();
  }
  EXPECT_EQ(p.rest.state, rest_counter::moving);
  EXPECT_TRUE(p.heard.empty());
  // A fixed body is never pressed.
  const mass_record fixed{-2.0f, 1.0f, 0.0f, 0};
  counter_probe q;
  q.rest.check_mass(&fixed);
  for (int tick = 0; tick < 20; ++tick) q.rest.press(&up);
  EXPECT_EQ(q.rest.pressed_ticks, 0);
  EXPECT_EQ(q.rest.state, rest_counter::fixed);
}

}  // namespace
