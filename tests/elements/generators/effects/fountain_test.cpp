// The particle fountain on the two-room level: emission intervals, the
// particles' life and look, their hurt sphere, their light chance and
// birth distances for the fixed seed, and the refusals of its commands.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effects_support.h"
#include "physics/sensor.h"
#include "physics/simple_mover.h"

using namespace effects_test;

namespace {

// What a particle was seen doing.
struct seen_particle {
  float birth;
  float last_alive;
  float first_gone = -1.0f;
  bool block_free_when_gone = false;
  std::uint32_t light_on;
  vector birth_position;
  bool block_taken_again = false;  // by a particle born in the step it ended
};

// Whether the block of a unit is on its size class's free list.
bool block_is_free(const void* unit) {
  const void* block = static_cast<const char*>(unit) - active_class_point_size;
  for (std::uint32_t i = 0; i < global_active_control.class_count; ++i)
    for (void* p = global_active_control.classes[i].memory.handle.free_list; p; p = memory_fix::next_free(p))
      if (p == block) return true;
  return false;
}

class fountain : public effects_fixture {
 protected:
  effect_element* self = nullptr;
  std::vector<seen_particle> seen;
  std::map<generator_effect*, std::size_t> alive;  // particle -> index in seen

  void SetUp() override {
    effects_fixture::SetUp();
    load();
    self = effect("fountain");
  }

  // After each step: births and ends of particles. A block freed and taken
  // again in one step is told apart by its fresh life.
  void observe() {
    std::set<generator_effect*> now;
    for (generator_effect* p : particles(self)) {
      now.insert(p);
      auto it = alive.find(p);
      const bool reborn = it != alive.end() && p->life_left == p->life_total &&
                          p->last_time - timeline.shifted != seen[it->second].birth;
      if (it != alive.end() && !reborn) {
        seen[it->second].last_alive = ms;
        continue;
      }
      if (reborn) {
        // Freed and taken again from the free list in one step.
        seen[it->second].first_gone = ms;
        seen[it->second].block_taken_again = true;
      }
      seen.push_back(seen_particle{p->last_time - timeline.shifted, ms, -1.0f, false, p->light.light_on,
                                   p->mover.at.position});
      alive[p] = seen.size() - 1;
    }
    for (auto it = alive.begin(); it != alive.end();) {
      if (now.count(it->first)) {
        ++it;
        continue;
      }
      seen[it->second].first_gone = ms;
      seen[it->second].block_free_when_gone = block_is_free(it->first);
      it = alive.erase(it);
    }
  }

  void run_observed(float until) {
    run_until(until, [this] { observe(); });
  }
};

TEST_F(fountain, a_fresh_generator_takes_the_chunk_radius_and_emits_nothing_unset) {
  const auto* s = self->effect_main.settings<generator_effect_settings>();
  EXPECT_EQ(s->sphere_radius, 5.0f) << "the active chunk's radius";
  EXPECT_EQ(s->sphere_limit, 5);
  EXPECT_EQ(s->interval, 1000.0f);
  EXPECT_EQ(s->life_time, 1000.0f);
  EXPECT_EQ(s->process_flags, effect_process::timed_life);
  EXPECT_EQ(self->effect_main.forward_clock_shift, 1u);
  // "on" without an object: the event comes, nothing is emitted, the cycle stops.
  tell(self, "position mover");
  tell(self, "on");
  tell(self, "on");
  EXPECT_EQ(self->effect_main.event_pending, 1u);
  run_observed(1500.0f);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(self->effect_main.event_pending, 0u) << "no next event after a failed emission";
}

TEST_F(fountain, commands_set_the_settings_in_milliseconds_and_per_millisecond) {
  const auto* s = self->effect_main.settings<generator_effect_settings>();
  const struct {
    const char* command;
    std::function<bool()> holds;
  } cases[] = {
      {"timer 0.5 0.25", [&] { return s->interval == 500.0f && s->interval_random == 250; }},
      {"sphere 3.7", [&] { return s->sphere_radius == 3.7f && s->sphere_limit == 3; }},
      {"sphere 3.7 9", [&] { return s->sphere_limit == 9; }},
      {"speed 2 0", [&] { return s->speed == 0.002f && s->speed_random == 0 && !s->speed_chunk.is_linked(); }},
      {"speed 0 3 mover 4", [&] { return s->speed_random == 3 && s->speed_chunk.is_linked() && s->speed_spread == 4; }},
      {"speed 0 3", [&] { return !s->speed_chunk.is_linked() && s->speed_spread == 4; }},
      {"process timer 1.5 0.5", [&] { return s->life_time == 1500.0f && s->life_random == 500; }},
      {"process accelerate 2", [&] { return s->acceleration == 0.000002f && !s->accelerate_chunk.is_linked(); }},
      {"process hurt 5 2", [&] {
         return s->hurt_energy == 5.0f && s->hurt_radius == 2.0f && s->hurt_start == 0.0f && s->hurt_end == 1.0f;
       }},
      {"process hurt 5 2 0.2 0.4", [&] { return s->hurt_start == 0.2f && s->hurt_end == 0.4f; }},
      {"process zoom 3", [&] { return s->zoom == 3.0f; }},
      {"process transparency_down", [&] {
         return s->process_flags == (effect_process::timed_life | effect_process::transparency_down |
                                     effect_process::zoom | effect_process::hurt);
       }},
      {"light lamp", [&] { return s->light_chunk.is_linked() && s->light_chance == 0; }},
      {"light lamp 4", [&] { return s->light_chance == 4; }},
      {"light", [&] { return !s->light_chunk.is_linked() && s->light_chance == 4; }},
      {"object spark", [&] { return s->object_chunk.is_linked(); }},
      {"object", [&] { return !s->object_chunk.is_linked(); }},
      {"", [&] { return true; }},
      {"process", [&] { return true; }},
  };
  for (const auto& c : cases) {
    tell(self, c.command);
    EXPECT_TRUE(c.holds()) << c.command;
  }
}

TEST_F(fountain, emits_at_intervals_within_the_timer_and_each_particle_ends_at_its_first_tick_after_its_life) {
  timeline.at(0.0f, [this] {
    for (const char* c : {"position mover", "object spark", "timer 0.5 0.25", "process timer 1 0", "process zoom 3",
                          "on"})
      tell(self, c);
  });
  run_observed(20000.0f);
  ASSERT_GT(seen.size(), 20u);
  EXPECT_EQ(seen[0].birth, 500.0f) << "the first wait has no random part";
  std::set<float> intervals;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    const float wait = seen[i].birth - seen[i - 1].birth;
    EXPECT_GE(wait, 500.0f) << i;
    EXPECT_LE(wait, 749.0f) << i;
    intervals.insert(wait);
  }
  EXPECT_GT(intervals.size(), 5u) << "the random part varies";
  int ended = 0;
  for (const seen_particle& p : seen) {
    if (p.first_gone < 0.0f) continue;
    ++ended;
    // Born at b, ticking at b + 100 k: the tick at b + 1000 ends it.
    EXPECT_LT(p.last_alive, p.birth + 1000.0f);
    EXPECT_GE(p.first_gone, p.birth + 1000.0f);
    EXPECT_LE(p.first_gone, p.birth + 1002.0f);
  }
  EXPECT_GT(ended, 20);
  int freed = 0, back = 0;
  for (const seen_particle& p : seen) {
    freed += p.block_free_when_gone;
    back += p.block_free_when_gone || p.block_taken_again;
  }
  EXPECT_GT(freed, ended / 2) << "the blocks go back to the pool (some are taken again at once)";
  EXPECT_EQ(back, ended) << "every block is back in the step its life ended";
}

TEST_F(fountain, a_particle_is_drawn_at_scale_two_and_a_half_at_half_its_life) {
  timeline.at(0.0f, [this] {
    for (const char* c : {"position mover", "object glass", "timer 0.5 0", "process timer 1 0", "process zoom 3",
                          "process transparency_down", "on"})
      tell(self, c);
  });
  std::vector<float> scales, transparencies;
  auto look = [&] {
    draw();
    for (generator_effect* p : particles(self))
      if (p->life_total - p->life_left == 500.0f || p->life_left == p->life_total) {
        scales.push_back(p->object.shown->place.axis_x.x);
        transparencies.push_back(p->object.shown->faces[0].transparency);
        EXPECT_EQ(p->object.shown->place.axis_y.y, p->object.shown->place.axis_x.x);
        EXPECT_EQ(p->object.shown->place.axis_z.z, p->object.shown->place.axis_x.x);
        EXPECT_TRUE(p->object.shown->flags & piece_flag::position_only) << "faces the camera";
      }
  };
  // Born at 500; drawn at its birth and at half its life.
  timeline.at(500.0f, look);
  timeline.at(1000.0f, look);
  run_until(1001.0f);
  ASSERT_GE(scales.size(), 2u);
  EXPECT_FLOAT_EQ(scales.front(), 1.0f);
  EXPECT_FLOAT_EQ(transparencies.front(), 0.2f);
  // At 1000 the second particle is born too: the first one's look is first.
  EXPECT_FLOAT_EQ(scales[1], 2.5f);
  EXPECT_FLOAT_EQ(transparencies[1], 0.6f);
}

// A body at the fountain's place that senses what hurts and records the
// text commands that it is given.
struct hurt_recorder {
  simple_mover mover;
  sensor s;
  std::vector<std::string> heard;
  std::function<bool()> on_hurt;  // run inside each hurt command until it returns true

  static std::int32_t quiet(void*, command*) { return 0; }
  static std::int32_t owner(void* o, command* cmd) {
    auto* self = static_cast<hurt_recorder*>(o);
    if (command_int(cmd, 0) == msg_command_line) {
      auto* line = command_ptr<command_line>(cmd, 1);
      self->heard.push_back(line->get_text());
      if (self->on_hurt && self->on_hurt()) self->on_hurt = {};
    }
    return 0;
  }
  void start(const place& at) {
    mover.owner = owner_callback{this, &quiet};
    mover.init();
    s.owner = owner_callback{this, &owner};
    s.init();
    s.connect_operator(&mover.operator_point);
    std::int32_t category = 0, mask = 0;
    sensor_select_category_and_mask(&category, &mask, 4);
    s.set_category(category);
    s.set_sphere(1.0f);
    s.set_senses(static_cast<std::uint32_t>(mask));
    mover.set_position(&at);
  }
  void stop() {
    s.release();
    mover.release();
  }
};

TEST_F(fountain, a_hurting_particle_hurts_a_sensing_body_once_per_contact) {
  hurt_recorder body;
  body.start(place{vector{5.0f, 6.0f, 7.0f}, room_a()});
  timeline.at(0.0f, [this] {
    for (const char* c : {"position mover", "object spark", "sphere 0", "timer 0.5 0.25", "process timer 1 0",
                          "process hurt 5 2", "on"})
      tell(self, c);
  });
  run_observed(6000.0f);
  ASSERT_GT(seen.size(), 5u);
  // Each particle stands on the body for its whole life: one contact each.
  EXPECT_EQ(body.heard.size(), seen.size());
  for (const std::string& h : body.heard) EXPECT_EQ(h, "hurt hot 5.0000000000");
  body.stop();
}

TEST_F(fountain, a_hurt_window_in_the_second_half_keeps_the_sphere_off_before_it) {
  hurt_recorder body;
  body.start(place{vector{5.0f, 6.0f, 7.0f}, room_a()});
  timeline.at(0.0f, [this] {
    for (const char* c : {"position mover", "object spark", "sphere 0", "timer 5 0", "process timer 1 0",
                          "process hurt 5 2 0.5", "on"})
      tell(self, c);
  });
  // Born at 5000: off until half its life.
  run_observed(5450.0f);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(body.heard.empty());
  EXPECT_EQ(particles(self)[0]->hurt_sensor.active, 0u);
  run_observed(5700.0f);
  EXPECT_EQ(body.heard.size(), 1u);
  body.stop();
}

// The hurt sphere is on only inside its window of the life: from a fifth
// to two fifths it switches on and off again, and a body touched while it
// is on is hurt once.
TEST_F(fountain, a_hurt_window_inside_the_life_switches_the_sphere_on_and_off_again) {
  hurt_recorder body;
  body.start(place{vector{5.0f, 6.0f, 7.0f}, room_a()});
  timeline.at(0.0f, [this] {
    for (const char* c : {"position mover", "object spark", "sphere 0", "timer 5 0", "process timer 1 0",
                          "process hurt 5 2 0.2 0.4", "on"})
      tell(self, c);
  });
  // Born at 5000; its ticks come every 100 ms (the one at 5200 meets the
  // window's start within a float's rounding, so it is not sampled).
  const struct {
    float at;
    std::uint32_t active;
    std::size_t hurts;
  } samples[] = {{5050.0f, 0, 0}, {5150.0f, 0, 0}, {5350.0f, 1, 1}, {5450.0f, 1, 1}, {5550.0f, 0, 1},
                 {5950.0f, 0, 1}};
  for (const auto& c : samples) {
    SCOPED_TRACE(c.at);
    run_until(c.at);
    ASSERT_EQ(particles(self).size(), 1u);
    EXPECT_EQ(particles(self)[0]->hurt_sensor.active, c.active);
    EXPECT_EQ(body.heard.size(), c.hurts);
  }
  body.stop();
}

// The touched body ends the effect inside the hurt command (the scene's
// end reaches it there): the host removes every particle, the one whose
// contact is being reported included, and drops its queued event; nothing
// reads them after.
TEST_F(fountain, an_effect_ended_inside_a_particles_hurt_leaves_no_particle_behind) {
  hurt_recorder body;
  body.start(place{vector{5.0f, 6.0f, 7.0f}, room_a()});
  // Born every 100 ms from 100 on, each hurts from half its life.
  timeline.at(0.0f, [this] {
    for (const char* c : {"position mover", "object spark", "sphere 0", "timer 0.1 0", "process timer 1 0",
                          "process hurt 5 2 0.5", "on"})
      tell(self, c);
  });
  std::vector<generator_effect*> living;
  body.on_hurt = [&] {
    living = particles(self);
    EXPECT_EQ(self->effect_main.event_pending, 1u);
    command end[2] = {command_word(std::int32_t{msg_disconnect}), command_word(&scene_device.first_element_point)};
    self->head.default_point.call(end);
    self = nullptr;
    return true;
  };
  run_until(1000.0f);
  ASSERT_EQ(self, nullptr) << "the first hurt came";
  EXPECT_EQ(living.size(), 5u);
  EXPECT_EQ(body.heard.size(), 1u);
  // The dropped event and the particles' ticks would come in this time.
  run_until(3000.0f);
  for (generator_effect* p : living) EXPECT_TRUE(block_is_free(p)) << "every particle's block is back";
  body.stop();
}

TEST_F(fountain, one_particle_in_n_carries_the_light_and_birth_distances_are_even_below_the_radius) {
  timeline.at(0.0f, [this] {
    for (const char* c : {"position mover", "object spark", "light lamp 4", "sphere 10", "timer 0.01 0",
                          "process timer 0.03 0", "on"})
      tell(self, c);
  });
  run_observed(12010.0f);
  const int n = static_cast<int>(seen.size());
  ASSERT_GE(n, 1000);
  int lit = 0;
  std::vector<int> at_distance(10, 0);
  for (const seen_particle& p : seen) {
    lit += p.light_on == 1;
    const vector d{p.birth_position.x - 5.0f, p.birth_position.y - 6.0f, p.birth_position.z - 7.0f};
    const float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const long whole = std::lround(r);
    EXPECT_NEAR(r, static_cast<float>(whole), 1e-3f) << "a whole distance below the radius";
    ASSERT_GE(whole, 0);
    ASSERT_LT(whole, 10);
    ++at_distance[whole];
  }
  // Binomial bounds of six standard deviations: they hold for any fair
  // draw, and the fixed seed makes the test repeatable.
  const double p = 0.25, mean = n * p, sd = std::sqrt(n * p * (1 - p));
  EXPECT_GT(lit, mean - 6 * sd);
  EXPECT_LT(lit, mean + 6 * sd);
  const double each = n / 10.0, each_sd = std::sqrt(n * 0.1 * 0.9);
  for (int a = 0; a < 10; ++a) {
    EXPECT_GT(at_distance[a], each - 6 * each_sd) << a;
    EXPECT_LT(at_distance[a], each + 6 * each_sd) << a;
  }
}

TEST_F(fountain, a_sphere_below_one_puts_every_particle_at_the_place_and_no_light_without_a_chance_word) {
  timeline.at(0.0f, [this] {
    for (const char* c : {"position mover", "object spark", "light lamp", "sphere 0.5", "timer 0.1 0",
                          "process timer 0.05 0", "on"})
      tell(self, c);
  });
  run_observed(2010.0f);
  ASSERT_GE(seen.size(), 15u);
  for (const seen_particle& p : seen) {
    EXPECT_EQ(p.birth_position.x, 5.0f);
    EXPECT_EQ(p.birth_position.y, 6.0f);
    EXPECT_EQ(p.birth_position.z, 7.0f);
    EXPECT_EQ(p.light_on, 1u) << "the chunk alone: every particle";
  }
  // Without "hurt" the hurt sphere never switches on.
  for (generator_effect* p : particles(self)) EXPECT_EQ(p->hurt_sensor.active, 0u);
}

TEST_F(fountain, a_new_position_lets_go_of_the_mover_that_carried_the_place) {
  tell(self, "position mover");
  ASSERT_EQ(movers.size(), 1u);
  test_mover* carrier = movers[0];
  auto* s = self->effect_main.settings<generator_effect_settings>();
  EXPECT_TRUE(carrier->operated_point.is_connected()) << "the birth place rides on the mover";
  tell(self, "position light");
  EXPECT_FALSE(carrier->operated_point.is_connected());
  EXPECT_FALSE(s->position_point.is_connected());
  EXPECT_EQ(s->position_body.is_static, 1u);
  EXPECT_EQ(s->position_body.static_place.position.z, 100.0f) << "the light's place";
}

TEST_F(fountain, speed_and_acceleration_move_a_particle_away_from_the_place) {
  timeline.at(0.0f, [this] {
    for (const char* c : {"position mover", "object spark", "sphere 0", "speed 2 0", "process accelerate 1",
                          "timer 5 0", "process timer 2 0", "on"})
      tell(self, c);
  });
  run_until(5002.0f);
  ASSERT_EQ(particles(self).size(), 1u);
  generator_effect* p = particles(self)[0];
  vector v;
  p->mover.get_speed(&v);
  const float size = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  EXPECT_NEAR(size, 0.002f, 1e-6f) << "2 units a second";
  // The acceleration points the way of the speed at birth.
  const float along = (v.x * p->acceleration.x + v.y * p->acceleration.y + v.z * p->acceleration.z) /
                      (size * 0.000001f);
  EXPECT_NEAR(along, 1.0f, 1e-4f);
  run_until(5500.0f);
  p->mover.get_speed(&v);
  EXPECT_GT(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), size) << "accelerated on its ticks";
}

TEST_F(fountain, a_clock_shift_does_not_count_as_age) {
  timeline.at(0.0f, [this] {
    for (const char* c : {"position mover", "object spark", "timer 0.9 0", "process timer 1 0", "on"}) tell(self, c);
  });
  // The clock shifts back at 1024 ms: the particle born at 900 ends at 1900.
  run_observed(3000.0f);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_LT(timeline.shifted, 0.0f) << "the clock was shifted";
  EXPECT_EQ(seen[0].birth, 900.0f);
  EXPECT_GE(seen[0].first_gone, 1900.0f);
  EXPECT_LE(seen[0].first_gone, 1902.0f);
}

// "off", or an object taken away, lets the pending event come and stops
// the cycle there; "on" starts it again.
TEST_F(fountain, off_or_a_dropped_object_stops_the_cycle_at_the_next_event) {
  const char* const stoppers[] = {"off", "object"};
  for (const char* stopper : stoppers) {
    SCOPED_TRACE(stopper);
    const float start = ms;
    seen.clear();
    alive.clear();
    timeline.at(start, [this] {
      for (const char* c : {"position mover", "object spark", "timer 0.2 0", "process timer 0.1 0", "on"}) tell(self, c);
    });
    // Born at 200 and 400; stopped at 450, the event of 600 emits nothing.
    timeline.at(start + 450.0f, [&] {
      tell(self, stopper);
      EXPECT_EQ(self->effect_main.event_pending, 1u) << "the event asked for still comes";
    });
    run_observed(start + 1500.0f);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].birth, start + 400.0f);
    EXPECT_EQ(self->effect_main.event_pending, 0u) << "no next event";
    timeline.at(ms, [this] {
      tell(self, "object spark");
      tell(self, "on");
    });
    const float again = ms;
    run_observed(again + 500.0f);
    ASSERT_EQ(seen.size(), 4u) << "started again";
    EXPECT_EQ(seen[2].birth, again + 200.0f);
    tell(self, "off");
    run_observed(ms + 500.0f);
  }
}

// Speeds and accelerations as birth draws them: a random part of 3 gives
// 0, 1 or 2 units a second; a speed target at the place itself gives no
// direction, so the particle stands (and nothing turns into a NaN); an
// acceleration without a speed or a target points anywhere, each
// particle's its own way.
TEST_F(fountain, birth_draws_the_speed_and_the_acceleration) {
  const struct {
    const char* position;
    const char* speed;
    std::function<void(const std::vector<vector>& speeds, const std::vector<vector>& accelerations)> check;
  } cases[] = {
      {"position mover", "speed 0 3",
       [](const std::vector<vector>& v, const std::vector<vector>&) {
         std::set<long> sizes;
         for (const vector& s : v) sizes.insert(std::lround(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z) * 1e6));
         EXPECT_EQ(sizes, (std::set<long>{0, 1000, 2000}));
       }},
      // The light element stands still and gives its place as its position.
      {"position light", "speed 2 0 light 0",
       [](const std::vector<vector>& v, const std::vector<vector>&) {
         for (const vector& s : v) EXPECT_TRUE(s.x == 0.0f && s.y == 0.0f && s.z == 0.0f);
       }},
      {"position mover", "process accelerate 1",
       [](const std::vector<vector>&, const std::vector<vector>& a) {
         std::set<std::pair<long, long>> ways;
         std::size_t none = 0;
         for (const vector& s : a) {
           const float size = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
           // A target drawn at distance 0 (one in ten) gives no way at all.
           if (size == 0.0f) {
             ++none;
             continue;
           }
           EXPECT_NEAR(size, 1e-6f, 1e-9f);
           ways.insert({std::lround(s.x * 1e7), std::lround(s.y * 1e7)});
         }
         EXPECT_LT(none, a.size() / 4);
         EXPECT_GT(ways.size(), a.size() / 2) << "each its own way";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    const float start = ms;
    std::vector<vector> speeds, accelerations;
    std::set<generator_effect*> counted;
    timeline.at(start, [&] {
      for (const char* cmd : {c.position, "object spark", "sphere 0", "timer 0.05 0", "process timer 0.04 0", c.speed,
                              "on"})
        tell(self, cmd);
    });
    run_until(start + 2000.0f, [&] {
      for (generator_effect* p : particles(self)) {
        if (p->life_left != p->life_total || !counted.insert(p).second) continue;
        vector v;
        p->mover.get_speed(&v);
        speeds.push_back(v);
        accelerations.push_back(p->acceleration);
        EXPECT_FALSE(std::isnan(p->mover.at.position.x));
      }
      counted.clear();
      for (generator_effect* p : particles(self)) counted.insert(p);
    });
    tell(self, "off");
    tell(self, "speed 0 0");
    tell(self, "process accelerate 0");
    run_until(ms + 200.0f);
    ASSERT_GE(speeds.size(), 30u);
    c.check(speeds, accelerations);
  }
}

// Numbers far beyond any level's (a sphere or a spread of thousands of
// millions, a random part of three thousand million ms) are taken as the
// largest whole numbers: birth still gives finite places, speeds and waits.
TEST_F(fountain, out_of_range_numbers_give_finite_particles) {
  const char* const cases[] = {
      "sphere 3e9",
      "sphere -3e9",
      "speed 1 0 light 2000000000",
      "speed 1 0 light -2000000000",
      "process accelerate 1 light 2000000000",
      "process timer 0.05 3e9",
      "timer 0.01 3e9",  // last: the next wait may be hours
  };
  for (const char* extreme : cases) {
    SCOPED_TRACE(extreme);
    const float start = ms;
    std::vector<generator_effect*> born;
    timeline.at(start, [&] {
      for (const char* c : {"position mover", "object spark", "sphere 0", "timer 0.01 0", "process timer 0.05 0",
                            "speed 0 0", "process accelerate 0"})
        tell(self, c);
      tell(self, extreme);
      tell(self, "on");
    });
    run_until(start + 100.0f, [&] {
      for (generator_effect* p : particles(self)) {
        vector v;
        p->mover.get_speed(&v);
        for (float f : {p->mover.at.position.x, p->mover.at.position.y, p->mover.at.position.z, v.x, v.y, v.z,
                        p->acceleration.x, p->acceleration.y, p->acceleration.z, p->life_left})
          EXPECT_TRUE(std::isfinite(f));
        born.push_back(p);
      }
    });
    tell(self, "off");
    EXPECT_FALSE(born.empty());
    const auto* s = self->effect_main.settings<generator_effect_settings>();
    EXPECT_GE(s->interval_random, 0);
    EXPECT_GE(s->life_random, 0);
    run_until(ms + 2000.0f);
  }
}

// ---- refusals ------------------------------------------------------------------------

struct refusal {
  const char* commands;  // ';' between commands
  const char* code;
  const char* message;
};

TEST_F(fountain, refused_commands_name_their_code_and_message) {
  const refusal cases[] = {
      {"position", "E4023", "process_set_position: Nincs megadva a pozicio mozgató !"},
      {"position nothing", "E4024", "process_set_position: Nem tudtuk betolteni a pozicio mozgató chunk-ot: nothing !"},
      {"sphere", "E4025", "process_set_sphere: Nincs megadva a sugár !"},
      {"timer", "E4026", "process_set_timer: Nincs megadva a ciklus idözitö !"},
      {"timer 0.5", "E4027", "process_set_timer: Nincs megadva a ciklus idözitö !"},
      {"object nothing", "E4028", "process_set_object: Nem tudtuk betolteni az object-et: nothing !"},
      {"object lamp", "E4029", "set_object: Ez nem object: lamp !"},
      {"light nothing", "E4030", "process_set_light: Nem tudtuk betolteni az light-et: nothing !"},
      {"light spark", "E4031", "set_light: Ez nem light: spark !"},
      {"speed", "E4032", "process_set_speed: Nincs megadva a sebesség !"},
      {"speed 2", "E4033", "process_set_speed: Nincs megadva a sebesség random !"},
      {"speed 2 0 nothing", "E4034", "process_set_speed: Nem tudtuk betolteni a pozicio chunk-ot: nothing !"},
      {"process timer", "E4035", "process_set_timer: Nincs megadva a ciklus idözitö !"},
      {"process timer 1", "E4036", "process_set_timer: Nincs megadva a ciklus idözitö !"},
      {"process accelerate", "E4037", "process_set_accelerate: Nincs megadva a gyorsulás !"},
      {"process accelerate 1 nothing", "E4038",
       "process_set_accelerate: Nem tudtuk betolteni a pozicio chunk-ot: nothing !"},
      {"process zoom", "E4039", "process_set_zoom: Nincs megadva a nagyitás értéke !"},
      {"process hurt", "E4040", "process_set_hurt: Nincs megadva a bántás energia értéke !"},
      {"process hurt 5", "E4041", "process_set_hurt: Nincs megadva a bántás gömb sugara !"},
      {"process spin 3", "E4042", "process: Ismeretlen szoveges parancs: process spin 3"},
      {"terminate", "E4043", "process_generator_effect: Ismeretlen szoveges parancs: terminate"},
  };
  for (const refusal& r : cases) {
    SCOPED_TRACE(r.commands);
    EXPECT_EFFECT_REPORT("game effect:: generator:: ", r.code, std::string(r.message) + " ", tell(self, r.commands));
  }
}

}  // namespace

