// The simple light's timed processes on the game clock of the injected
// tick: radius and colour changes advanced by drawn frames and finished by
// their end event, the flash drawn once a period, clock shifts.
#include "core/random.h"
#include "world_test_support.h"

using namespace world_test;

namespace {

using simple_light_processes = world_fixture;

TEST_F(simple_light_processes, a_radius_change_follows_the_drawn_frames_and_ends_on_its_target) {
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  self->light->radius = 6.0f;
  tell(self, "process_radius 10 2");
  EXPECT_EQ(self->process_kind, simple_light_element::radius_process);
  for (int frame = 1; frame <= 19; ++frame) {
    run_for(100);
    draw();
    ASSERT_NEAR(self->light->radius, 6.0f + 0.2f * float(frame), 1e-4f) << "frame " << frame;
  }
  run_for(100);
  EXPECT_NEAR(self->light->radius, 10.0f, 1e-4f) << "the end event finishes it";
  EXPECT_EQ(self->process_kind, simple_light_element::no_process);
  run_drawn(3, 100);
  EXPECT_NEAR(self->light->radius, 10.0f, 1e-4f);
}

TEST_F(simple_light_processes, undrawn_the_whole_change_comes_with_the_end_event) {
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  self->light->radius = 6.0f;
  tell(self, "process_radius 10 2");
  for (int i = 0; i < 19; ++i) run_for(100);
  EXPECT_EQ(self->light->radius, 6.0f);
  run_for(100);
  EXPECT_NEAR(self->light->radius, 10.0f, 1e-4f);
}

TEST_F(simple_light_processes, a_change_of_no_duration_changes_nothing_and_stops_the_running_one) {
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  tell(self, "process_color 0 0 0 5");
  run_drawn(1, 100);
  const vector colour = self->light->color;
  tell(self, "process_radius 300 0");
  run_drawn(3, 100);
  EXPECT_EQ(self->light->radius, 150.0f);
  EXPECT_EQ(self->light->color.x, colour.x) << "the colour change is gone";
  EXPECT_EQ(self->process_kind, simple_light_element::no_process);
}

TEST_F(simple_light_processes, a_second_colour_change_runs_from_where_the_first_stopped) {
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  self->light->color = vector{1.0f, 1.0f, 1.0f};
  tell(self, "process_color 0 0 0 1");
  run_drawn(5, 100);
  EXPECT_NEAR(self->light->color.x, 0.5f, 1e-5f);
  // Towards "blue" (0, 0, 1) in 2 seconds: the first's end event is withdrawn.
  tell(self, "process_color blue 2");
  run_drawn(10, 100);
  EXPECT_NEAR(self->light->color.x, 0.25f, 1e-5f);
  EXPECT_NEAR(self->light->color.z, 0.75f, 1e-5f);
  run_for(100);
  run_drawn(10, 100);
  EXPECT_NEAR(self->light->color.x, 0.0f, 1e-5f);
  EXPECT_NEAR(self->light->color.y, 0.0f, 1e-5f);
  EXPECT_NEAR(self->light->color.z, 1.0f, 1e-5f);
  EXPECT_EQ(self->process_kind, simple_light_element::no_process);
}

TEST_F(simple_light_processes, the_flash_draws_once_a_period_of_drawn_frames) {
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  // A large value switches on at every draw; "off" shows when the next one
  // comes.
  tell(self, "process_flash 100000 0.5");
  EXPECT_EQ(self->flash_bound, 100001000);
  std::vector<int> draws;
  for (int frame = 1; frame <= 15; ++frame) {
    tell(self, "off");
    run_drawn(1, 100);
    if (self->on == 1) draws.push_back(frame);
  }
  EXPECT_EQ(draws, (std::vector<int>{5, 10, 15}));
  // Undrawn time adds up: the first drawn frame afterwards draws.
  tell(self, "off");
  for (int i = 0; i < 7; ++i) run_for(100);
  draw();
  EXPECT_EQ(self->on, 1u);
}

TEST_F(simple_light_processes, the_flash_value_sets_the_chance_of_on) {
  load_level();
  simple_light_element* self = loaded("static_light");
  ASSERT_NE(self, nullptr);
  // V = 0: every draw switches off, and the static light's flag follows.
  tell(self, "process_flash 0 0.01");
  run_drawn(20, 100);
  EXPECT_EQ(self->on, 0u);
  EXPECT_NE(self->light->flags & scene_light::switched_off, 0u);
  // V = 3: about three quarters of the draws switch on.
  tell(self, "process_flash 3 0.01");
  EXPECT_EQ(self->flash_bound, 4000);
  int on = 0;
  for (int i = 0; i < 400; ++i) {
    run_drawn(1, 100);
    on += self->on == 1 ? 1 : 0;
    EXPECT_EQ((self->light->flags & scene_light::switched_off) == 0, self->on == 1);
  }
  EXPECT_GT(on, 250);
  EXPECT_LT(on, 350);
}

// The draw bound is (V + 1) x 1000 truncated; a V whose bound passes 32
// bits takes the largest bound instead of a number out of range.
TEST_F(simple_light_processes, the_flash_bound_of_a_large_value_stays_in_32_bits) {
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  struct row {
    const char* line;
    std::int32_t bound;
  };
  const row rows[] = {
      {"process_flash 0 1", 1000},
      {"process_flash 2.5 1", 3500},
      {"process_flash 2147000 1", 2147000960},
      {"process_flash 2200000 1", INT32_MAX},
      {"process_flash 1e30 1", INT32_MAX},
      {"process_flash inf 1", INT32_MAX},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    tell(self, r.line);
    EXPECT_EQ(self->flash_bound, r.bound);
  }
  // The largest bound switches on at (almost) every draw.
  tell(self, "process_flash 1e30 0.01");
  tell(self, "off");
  run_drawn(3, 100);
  EXPECT_EQ(self->on, 1u);
}

TEST_F(simple_light_processes, a_clock_shift_is_no_elapsed_time) {
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  self->light->radius = 0.0f;
  tell(self, "process_radius 100 10");
  const float started = self->process_time;
  command shift[2] = {command_word(std::int32_t{msg_clock_shifted}), command_word(0.0f)};
  command_set_float(shift, 1, 500.0f);
  self->process_timer.call(shift);
  EXPECT_EQ(self->process_time, started + 500.0f);
  self->advance_process(started + 500.0f);
  EXPECT_EQ(self->light->radius, 0.0f);
  self->advance_process(started + 1500.0f);
  EXPECT_NEAR(self->light->radius, 10.0f, 1e-4f);
}

}  // namespace
