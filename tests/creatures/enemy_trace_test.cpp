// The brains' state traces over their first 30 s in the arena, unseen (so
// they step every 500 ms), against the traces that their state
// tables give: the stand-in player reports its place only in a scripted
// window, standing ahead of the creature, so each brain waits, probes,
// then takes the player on (the lanternhead family backs off and charges
// through it; the longtailson strikes it) and goes back to probing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "enemy_support.h"

using namespace enemy_test;

namespace {

struct row {
  std::int32_t state;
  float at;  // ms after the creature's setup
};

// Rows of a repeating cycle from `first` on, every `period`, until `end`.
void add_cycle(std::vector<row>* out, const std::vector<row>& cycle, float first, float period, float end) {
  for (float base = first;; base += period)
    for (const row& r : cycle) {
      if (base + r.at >= end) return;
      out->push_back(row{r.state, base + r.at});
    }
}

// Timing, from the state tables. Nobody draws the creature, so it steps
// at 50 ms after its setup, at 100 and then every 500 ms; each step's time
// is the coming interval, so the brain clock is 50 at the first step, 550
// at the second and 450 ahead of the game time from then on. A turn or wait
// ends at the first step whose clock reaches its end. A probe flies 50 ms
// and answers between two steps; the answer's turn starts from the clock
// of the step before it. The stand-in ticks every 50 ms, 25 ms off the
// creature's steps; put in a new place it ticks (and reports) at once,
// then every 50 ms.
//
// Lanternhead, longtail, szunyog: 1 (setup), 3 (50: wait 50), 6 (100),
// 2 (600: wander, turn 200), 14 (1100), 7 (1600). The stand-in arrives at
// 2375, 400 ahead: 15; approach at 2600 (below 15 r) turns 300 ms to face
// it: 2 (2600), 16 (3100), 7 (3600); its report of 3625 gives 17; the
// retreat turns 400 ms toward it: 2 (4100), 18 (4600); the charge waits
// 2000 ms: 3 (5100), 19 (7100); the recovery turns 300 ms: 2 (7600),
// 14 (8100), 7 (8600). Silent from 3675: six steps without a report,
// 22 (11600), the probe 3 r ahead 21 (12100), its clear answer 6 (12150),
// the wander 2 (12600), 14 (13100), 7 (13600), again every 5000 ms.
std::vector<row> lantern_trace() {
  std::vector<row> t = {{1, 0},    {3, 50},    {6, 100},   {2, 600},  {14, 1100}, {7, 1600}, {15, 2375},
                        {2, 2600}, {16, 3100}, {7, 3600},  {17, 3625}, {2, 4100}, {18, 4600}, {3, 5100},
                        {19, 7100}, {2, 7600}, {14, 8100}, {7, 8600}};
  add_cycle(&t, {{22, 0}, {21, 500}, {6, 550}, {2, 1000}, {14, 1500}, {7, 2000}}, 11600.0f, 5000.0f, 30000.0f);
  return t;
}

// Longtailson: 1 (setup), 3 (50: walk, wait 50), 27 (100), 7 (600), six
// steps without a report: 24 (3600: stop, probe 5 r ahead); the clear
// answer at 3650 walks on, turning 1000 ms from the clock of 3600 (4050):
// 2 (3650), 27 (4600), 7 (5100). The stand-in arrives at 5375, 150 ahead
// (below 3 r): 26; at 5600 it strikes and turns 800 ms toward it: 2 (5600),
// 1 (6600); the walk begins again: 3 (7100), 27 (7600), 7 (8100). Silent
// from 5425: 24 (11100), 2 (11150), 27 (12100), 7 (12600), every 4500 ms.
std::vector<row> longtailson_trace() {
  std::vector<row> t = {{1, 0},    {3, 50},   {27, 100}, {7, 600},  {24, 3600}, {2, 3650}, {27, 4600}, {7, 5100},
                        {26, 5375}, {2, 5600}, {1, 6600}, {3, 7100}, {27, 7600}, {7, 8100}};
  add_cycle(&t, {{24, 0}, {2, 50}, {27, 1000}, {7, 1500}}, 11100.0f, 4500.0f, 30000.0f);
  return t;
}

// What the test reads of a creature's brain, through its own record.
struct brain_view {
  std::int32_t state, turn_next, wait_next;
  const enemy_setup* setup;
};
template <class Creature>
brain_view view_of(const void* unit) {
  const auto* c = static_cast<const Creature*>(unit);
  return brain_view{c->brain.brain_state, c->brain.turn_next, c->brain.wait_next, c->setup};
}

struct family_case {
  const char* type;
  float player_ahead;  // where the stand-in stands when it starts to report
  float reports_on;    // the frame after which it reports
  float reports_off;   // the frame after which it is silent again
  std::vector<row> (*expected)();
  brain_view (*view)(const void* unit);
  const char* hurt;            // the hurt command it is given
  float hurt_from, hurt_until;  // the window of the charge or strike
};

class enemy_trace_test : public enemy_fixture, public ::testing::WithParamInterface<family_case> {};

TEST_P(enemy_trace_test, the_first_30_seconds_follow_the_state_table) {
  const family_case& f = GetParam();
  load_arena(arena_level({{f.type, vector{0.0f, 100.0f, 0.0f}}}));
  // The actor leads both families' units: `c` is read for its body only.
  auto* c = creature("enemy0");
  ASSERT_NE(c, nullptr);
  ASSERT_FALSE(changes.empty());
  const bool walker_brain = f.expected == &longtailson_trace;
  const float t0 = changes.front().time;
  // The stand-in, far away and silent, 25 ms after the creature.
  run_for(25);
  add_player(vector{0.0f, 100.0f, -1900.0f});
  int facing_frames = 0, charging_frames = 0;
  for (float t = 25.0f; t < 30000.0f;) {
    run_for(50);
    t += 50.0f;
    // The test acts at the frame's time.
    event_control.event_time = event_control.target_time;
    if (t == f.reports_on) {
      // Ahead of the creature, at its height; it reports as it arrives.
      place at{};
      c->body.mover.get_place(&at);
      const vector& forward = c->body.body.axis_z;
      at.position = vector{at.position.x + f.player_ahead * forward.x, at.position.y,
                           at.position.z + f.player_ahead * forward.z};
      player->move_to(&at);
      player->reporting = 1;
    }
    if (t == f.reports_off) player->reporting = 0;
    // The motions: the longtail and the szunyog show the attack's first part
    // while they turn to face the player and its strike while they charge,
    // and hover again after their recovery; the others keep theirs.
    const actor_show& show = c->body.show;
    const char* motion = c->body.show.animation().motion_name;
    const brain_view b = f.view(c);
    const bool flyer = b.setup->model_motions == 1;
    if (!walker_brain && b.state == 2 && b.turn_next == 16) {
      ++facing_frames;
      EXPECT_STREQ(motion, flyer ? "tamadpp" : b.setup->first_motion);
      if (flyer) {
        EXPECT_EQ(show.mark_frame, 15);
      }
    }
    if (!walker_brain && b.state == 3 && b.wait_next == 19) {
      ++charging_frames;
      EXPECT_STREQ(motion, flyer ? "tamadpp" : b.setup->first_motion);
      if (flyer) {
        EXPECT_EQ(show.mark_frame, 22);
        EXPECT_FLOAT_EQ(show.frame_speed, 0.02f);
        EXPECT_GE(show.frame, 15.0f);
        EXPECT_LE(show.frame, 22.0f);
      }
    }
    if (!walker_brain && t > 8600.0f) {
      EXPECT_STREQ(motion, b.setup->first_motion);
    }
  }
  if (!walker_brain) {
    EXPECT_GT(facing_frames, 0);
    EXPECT_GT(charging_frames, 0);
  }
  const std::vector<row> expected = f.expected();
  const auto seen = trace_of(c);
  std::size_t n = 0;
  for (; n < expected.size() && n < seen.size(); ++n) {
    EXPECT_EQ(seen[n].first, expected[n].state) << "row " << n << " at " << expected[n].at;
    EXPECT_NEAR(seen[n].second - t0, expected[n].at, 0.5f) << "row " << n << " state " << expected[n].state;
    if (seen[n].first != expected[n].state) break;
  }
  EXPECT_EQ(seen.size(), expected.size());
  // The charge (or strike) hurt the stand-in once, while the hurt sphere
  // was on; the sphere is off again.
  ASSERT_EQ(player->hurts.size(), 1u);
  EXPECT_EQ(player->hurts[0], f.hurt);
  EXPECT_GE(player->hurt_times[0] - t0, f.hurt_from);
  EXPECT_LE(player->hurt_times[0] - t0, f.hurt_until);
  EXPECT_EQ(c->body.hurt_on, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    families, enemy_trace_test,
    ::testing::Values(
        family_case{"lanternhead", 400.0f, 2375.0f, 3675.0f, &lantern_trace, &view_of<lantern_family>,
                    "hurt simple 5", 5100.0f, 7100.0f},
        family_case{"longtail", 400.0f, 2375.0f, 3675.0f, &lantern_trace, &view_of<lantern_family>,
                    "hurt simple 5", 5100.0f, 7100.0f},
        family_case{"szunyog", 400.0f, 2375.0f, 3675.0f, &lantern_trace, &view_of<lantern_family>,
                    "hurt simple 5", 5100.0f, 7100.0f},
        family_case{"longtailson", 150.0f, 5375.0f, 5425.0f, &longtailson_trace, &view_of<longtailson_family>,
                    "hurt simple 20", 5600.0f, 7100.0f}),
    [](const ::testing::TestParamInfo<family_case>& info) { return std::string(info.param.type); });

}  // namespace
