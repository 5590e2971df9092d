// The effect element and its host: the "select" line and the kind table,
// text commands before a kind, the one effect event with lock and unlock,
// clock shifts passed on only to a fountain's particles, removal of every
// unit on a new select, and the refusals of the element and the host.
#include <algorithm>
#include <string>
#include <vector>

#include "effects_support.h"

using namespace effects_test;

namespace {

// Drives effect elements through their text commands and the game timeline, then checks the host
// inside each one, effect_main. Requests become one event in timer_user, which a lock takes out
// and an unlock puts back; when it comes due, a fountain emits a particle linked to effect_point.
// Births are read as last_time less timeline.shifted, which undoes the clock shifts and gives true
// game time. Setup commands go in before "on", since the timer value decides when the first event
// is due. The refusal tests send commands straight to the connect points and compare the fatal
// report with its trail of labels.
class host : public effects_fixture {
 protected:
  void SetUp() override {
    effects_fixture::SetUp();
    // These sections are only made available here; a test builds an element when it asks for one
    // by name. That matters for "unknown" and "second_select", which end in a fatal report as soon
    // as they are held.
    load({active_section(65, "second_select", "effect", {{"select", "generator"}, {"select", "generator"}}),
          active_section(66, "unknown", "effect", {{"select", "sparkles"}}),
          active_section(68, "roomless", "effect", {{"select", "generator"}}, unlisted_room_id)});
  }
  // A fountain at the mover with the spark object and the timer given.
  void set_up_fountain(effect_element* self, const char* timer) {
    // "on" is left out on purpose, so each test picks the moment from which the delay counts, or
    // never starts the fountain at all.
    for (const char* c : {"position mover", "object spark", timer, "process timer 10 0"}) tell(self, c);
  }
};

// The event is asked for at 0 with a delay of 300 and locked at once, so all 300 ms remain.
// Unlocked at 1000, it must come at 1300.
TEST_F(host, a_held_event_comes_as_long_after_the_unlock_as_it_still_had_to_wait) {
  effect_element* self = effect("fountain");
  game_effect_main& m = self->effect_main;
  timeline.at(0.0f, [&] {
    set_up_fountain(self, "timer 0.3 0");
    tell(self, "on");
    tell(self, "lock");
    // A repeated lock must neither lose the held event nor alter its remaining time, which is
    // checked below as still 300.
    tell(self, "lock");
  });
  timeline.at(1000.0f, [&] {
    // While locked, event_pending stays 1 although the queue is empty: the request lives on only
    // in remaining_time.
    EXPECT_EQ(m.event_pending, 1u);
    EXPECT_EQ(m.timer_user.first_event, nullptr) << "held, not queued";
    EXPECT_FLOAT_EQ(m.remaining_time, 300.0f);
    tell(self, "unlock");
    tell(self, "unlock");
  });
  // A negative value means no birth seen yet, so the check in run_until records the first particle
  // only and later ones cannot overwrite it.
  float born = -1.0f;
  run_until(1600.0f, [&] {
    if (born < 0.0f && !particles(self).empty()) born = particles(self)[0]->last_time - timeline.shifted;
  });
  EXPECT_EQ(born, 1300.0f);
}

// The clock shifts back every 1024 ms: an event held across a shift, and
// one queued across it, keep the time they still had to wait.
TEST_F(host, a_held_or_queued_event_keeps_its_wait_across_a_clock_shift) {
  // Held: on at 850 makes the event due at 1150, the lock at 900 leaves 250, and the unlock at
  // 1500 gives 1750; the shift at 1024 falls inside the lock. Queued: on at 2000 is due at 2300,
  // across the shift at 2048.
  const struct {
    const char* name;
    const char* element;
    float lock_at, unlock_at, due;  // true game times; no lock when lock_at < 0
  } cases[] = {
      {"held", "fountain", 900.0f, 1500.0f, 1500.0f + 250.0f},
      {"queued", "roomless", -1.0f, 0.0f, 2000.0f + 300.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    effect_element* self = effect(c.element);
    // The first case runs until 1950, so the second one's start at 2000 still lies ahead on the
    // same timeline.
    const float on_at = c.lock_at < 0.0f ? 2000.0f : 850.0f;
    timeline.at(on_at, [&] {
      set_up_fountain(self, "timer 0.3 0");
      tell(self, "on");
    });
    if (c.lock_at >= 0.0f) {
      timeline.at(c.lock_at, [&] { tell(self, "lock"); });
      timeline.at(c.unlock_at, [&] { tell(self, "unlock"); });
    }
    // Taken before the run so that the check below can prove a shift really happened; without one
    // the case would pass while testing nothing.
    const float shifted_before = timeline.shifted;
    float born = -1.0f;
    run_until(c.due + 200.0f, [&] {
      if (born < 0.0f && !particles(self).empty()) born = particles(self)[0]->last_time - timeline.shifted;
    });
    EXPECT_LT(timeline.shifted, shifted_before) << "the clock was shifted in the wait";
    EXPECT_EQ(born, c.due);
    tell(self, "off");
  }
}

// The request arrives during the lock, so its full delay of 200 starts at the unlock: 500 + 200 =
// 700, not 200 from the request and not at once at 500.
TEST_F(host, a_request_while_locked_is_queued_at_its_delay_from_the_unlock) {
  effect_element* self = effect("fountain");
  timeline.at(0.0f, [&] {
    set_up_fountain(self, "timer 0.2 0");
    tell(self, "lock");
    tell(self, "on");
  });
  timeline.at(500.0f, [&] { tell(self, "unlock"); });
  float born = -1.0f;
  run_until(1000.0f, [&] {
    if (born < 0.0f && !particles(self).empty()) born = particles(self)[0]->last_time - timeline.shifted;
  });
  EXPECT_EQ(born, 700.0f);
}

// Ended by another unit's event due at the same moment as its own, queued
// or held by the lock: the ended host's event never comes.
TEST_F(host, an_effect_ended_when_its_event_is_due_never_gets_it) {
  const struct {
    const char* name;
    bool locked;
  } cases[] = {{"queued", false}, {"held", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    effect_element* self = effect("fountain");
    const float start = ms;
    // The end falls on the very moment the fountain's event is due: start + 500 here, and "timer
    // 0.5" counted from start below.
    timeline.at(start + 500.0f, [&] {
      command end[2] = {command_word(std::int32_t{msg_disconnect}), command_word(&scene_device.first_element_point)};
      self->head.default_point.call(end);
      // The lambda captures by reference, so this clears the test's own pointer to the ended
      // element. The null check after the run therefore also proves that the end was carried out.
      self = nullptr;
    });
    timeline.at(start, [&] {
      set_up_fountain(self, "timer 0.5 0");
      tell(self, "on");
      // The held case is never unlocked, so the element ends while its host still keeps a pending
      // event outside the queue.
      if (c.locked) tell(self, "lock");
    });
    run_until(start + 2000.0f);
    EXPECT_EQ(self, nullptr);
    // Loaded again for the next case: the chunk's element was ended.
    held.back()->destroy();
    delete held.back();
    // Without this, held would keep a pointer to the object just deleted.
    held.pop_back();
  }
}

// The second request would be due sooner, at 50 instead of 300, yet it is dropped: a pending event
// is neither moved forward nor doubled.
TEST_F(host, two_requests_queue_one_event_at_the_first_delay) {
  effect_element* self = effect("fountain");
  game_effect_main& m = self->effect_main;
  set_up_fountain(self, "timer 0.3 0");
  m.schedule_effect_event(300.0f);
  m.schedule_effect_event(50.0f);
  ASSERT_NE(m.timer_user.first_event, nullptr);
  EXPECT_EQ(m.timer_user.first_event->next, nullptr);
  EXPECT_FLOAT_EQ(m.timer_user.first_event->time, event_control.event_time + 300.0f);
}

TEST_F(host, a_second_select_ends_every_unit_and_builds_the_kind_afresh) {
  effect_element* self = effect("fountain");
  timeline.at(0.0f, [&] {
    set_up_fountain(self, "timer 0.1 0");
    // A radius other than the default of 5, so that the check after the new select can tell a
    // reset from a value left over.
    tell(self, "sphere 2");
    tell(self, "on");
  });
  run_until(550.0f);
  // Births at 100, 200, 300, 400 and 500 make five particles by 550.
  ASSERT_EQ(particles(self).size(), 5u);
  self->effect_main.select("generator");
  EXPECT_FALSE(self->effect_main.effect_point.is_connected());
  const auto* s = self->effect_main.settings<generator_effect_settings>();
  EXPECT_EQ(s->sphere_radius, 5.0f) << "defaults again";
  EXPECT_EQ(s->on, 0u);
  EXPECT_FALSE(s->object_chunk.is_linked());
  // The event asked for before still comes and emits nothing.
  run_until(1000.0f);
  EXPECT_TRUE(particles(self).empty());
}

TEST_F(host, clock_shifts_reach_a_fountains_particles_and_never_a_flare) {
  effect_element* fountain = effect("fountain");
  timeline.at(0.0f, [&] {
    set_up_fountain(fountain, "timer 0.1 0");
    tell(fountain, "on");
  });
  run_until(150.0f);
  ASSERT_EQ(particles(fountain).size(), 1u);
  generator_effect* p = particles(fountain)[0];
  const float before = p->last_time;
  // The same command serves both halves of the test: a shift of -40 that a particle must add to
  // its last_time.
  command shifted[2] = {command_word(std::int32_t{msg_clock_shifted}), command_word(-40.0f)};
  fountain->effect_main.timer_user.call(shifted);
  EXPECT_EQ(p->last_time, before - 40.0f);
  // A flare refuses msg_clock_shifted: the host does not pass it on.
  effect_element* flare = effect("flare");
  tell(flare, "create mover");
  ASSERT_TRUE(flare->effect_main.effect_point.is_connected());
  EXPECT_EQ(flare->effect_main.forward_clock_shift, 0u);
  // No expectation is needed here: were the shift passed on, the flare's refusal would be a fatal
  // report and end the test.
  flare->effect_main.timer_user.call(shifted);
}

// The section names a room id that is not listed, so the element must be linked to
// second_element_point and not to first_element_point, and its kind must still be built.
TEST_F(host, an_effect_without_a_room_joins_the_list_that_lives_until_the_game_stops) {
  effect_element* self = effect("roomless");
  ASSERT_NE(self, nullptr);
  std::vector<connect_point*> linked = peers(&self->head.default_point);
  EXPECT_NE(std::find(linked.begin(), linked.end(), &scene_device.second_element_point), linked.end());
  EXPECT_EQ(std::find(linked.begin(), linked.end(), &scene_device.first_element_point), linked.end());
  EXPECT_STREQ(self->effect_main.kind_name, "generator");
}

// With no kind chosen, kind_name is an empty string and not null, and even "on" leaves no event
// pending. Unknown words are dropped here, whereas a lens flare refuses them.
TEST_F(host, without_a_kind_every_text_command_is_ignored) {
  effect_element* self = effect("bare");
  EXPECT_STREQ(self->effect_main.kind_name, "");
  tell(self, "on");
  tell(self, "anything at all");
  tell(self, "");
  EXPECT_EQ(self->effect_main.event_pending, 0u);
}

// Answers 0 to every command and never unlinks itself, so a point using it stays connected even
// when told to go.
std::int32_t keeps_its_link(connect_point*, command*) { return 0; }

TEST_F(host, refusals_of_the_host) {
  const std::string main_labels = "game effect:: main:: ";
  EXPECT_EFFECT_REPORT(main_labels, "E4050", "select: Nem létezö effect kiválasztás [select]: sparkles ! select:  ",
                       hold("level.vesk/unknown"));
  effect_element* self = effect("fountain");
  // The stubborn point survives the removal, which the host reports. The label still reads
  // "generator" although "lens flare" was asked for, because the old units are removed before the
  // new kind is taken.
  EXPECT_EFFECT_REPORT(main_labels, "E4049", "remove_effect: Nem terminálodott minden effect egység ! select: generator ", {
    connect_point stays;
    stays.init(&keeps_its_link);
    stays.connect(&self->effect_main.effect_point);
    self->effect_main.select("lens flare");
  });
  EXPECT_EFFECT_REPORT(main_labels, "E5087", "event_connect: Nem kiertekelheto command ! select: generator ", {
    command odd[1] = {command_word(std::int32_t{msg_sync})};
    self->effect_main.timer_user.call(odd);
  });
  // The refusal is delivered by hand, which spares the test from having to overfill the event
  // queue.
  EXPECT_EFFECT_REPORT(main_labels, "E1007", "event_connect: Tul sok egyideju esemeny erkezett ! select: generator ", {
    command refused[1] = {command_word(std::int32_t{msg_event_refused})};
    self->effect_main.timer_user.call(refused);
  });
  EXPECT_EFFECT_REPORT(main_labels, "E5088", "effect: Nem kiertekelheto command ! select: generator ", {
    command odd[1] = {command_word(std::int32_t{msg_sync})};
    self->effect_main.effect_point.call(odd);
  });
}

TEST_F(host, refusals_of_the_element) {
  const std::string labels = "game element:: effect:: ";
  effect_element* self = effect("fountain");
  EXPECT_EFFECT_REPORT(labels, "E5092", "chunk: Nem kiertekelheto command ! (select: generator) ", {
    place at{};
    command ask[5] = {command_word(std::int32_t{msg_chunk_position}), command_word(&at)};
    self->head.chunk_point.call(ask);
  });
  EXPECT_EFFECT_REPORT(labels, "E5093", "default_connect: Nem kiertekelheto command ! (select: generator) ", {
    connect_point rider;
    rider.init(&keeps_its_link);
    command join[2] = {command_word(std::int32_t{msg_connect_default}), command_word(&rider)};
    self->head.default_point.call(join);
  });
  EXPECT_EFFECT_REPORT(labels, "E5094", "effect: Nem kiertekelheto command ! (select: generator) ", {
    command odd[1] = {command_word(std::int32_t{msg_sync})};
    self->effect_main.owner.send(odd);
  });
  // The label already shows "generator": the first select line was accepted, and the report comes
  // from the second.
  EXPECT_EFFECT_REPORT(labels, "E5007", "chunk(load): Tul sok parameter sor van ! (select: generator) ",
                       hold("level.vesk/second_select"));
}

TEST_F(host, the_trail_of_a_particles_report_names_the_host_and_the_element) {
  effect_element* self = effect("fountain");
  timeline.at(0.0f, [&] {
    set_up_fountain(self, "timer 0.1 0");
    tell(self, "on");
  });
  run_until(150.0f);
  ASSERT_EQ(particles(self).size(), 1u);
  generator_effect* p = particles(self)[0];
  // The statement runs in a child process, so the replaced hook does not leak into other tests.
  // The hook prints the report to stderr, where the matchers look for the particle's, the host's
  // and the element's parts in any order.
  EXPECT_EXIT(
      {
        fatal_final_clean_hook = [](const char*, const char* text) { std::fprintf(stderr, "%s\n", text); };
        command odd[1] = {command_word(std::int32_t{msg_sync})};
        p->effect_point.call(odd);
      },
      ::testing::ExitedWithCode(1),
      ::testing::AllOf(::testing::HasSubstr("game effect:: generator:: effect_connect: Nem kiertekelheto command !"),
                       ::testing::HasSubstr("game effect:: mainselect: generator"),
                       ::testing::HasSubstr("game element:: effect(select: generator)")));
}

}  // namespace
