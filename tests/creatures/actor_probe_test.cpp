// The actor's probes in a closed room of box walls: flights that end at
// their target or at a wall, the reports and their order, the end of a probe
// (its pool block back) also when its receiver ends it inside a report, stop
// and restart, the collision groups, and an unknown message.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/active_control.h"
#include "core/memory_fix.h"
#include "core/report_capture.h"
#include "creatures/actor/actor_probe.h"
#include "physics/room_excluder.h"
#include "tests/physics/box_piece.h"
#include "tests/physics/excluder_support.h"

namespace {

using physics_test::physics_fixture;

// One report as the stand-in actor received it.
struct heard_report {
  std::int32_t code;
  float time;
  std::uint32_t kind;
  vector at;
  room* in_room;
  vector normal;  // 486 only
};

// What the actor is to its probes: the satellite point, and what it does
// when a report comes in.
struct stand_in_actor {
  connect_point satellite_point;
  std::vector<heard_report> heard;
  // Runs after a report has been recorded.
  void (*on_report)(stand_in_actor* self, command* cmd) = nullptr;
  actor_collide_satellite* restart_target = nullptr;

  void init() { satellite_point.init(&stand_in_actor::connect); }
  // What the actor does when it is placed anew, dropped or destroyed.
  void release_satellites() {
    command end[1] = {command_word(std::int32_t{msg_generate_at})};
    satellite_point.send(end);
  }
  void destroy() {
    release_satellites();
    satellite_point.disconnect_all();
    satellite_point.reset();
  }
  std::vector<std::int32_t> codes() const {
    std::vector<std::int32_t> out;
    for (const heard_report& h : heard) out.push_back(h.code);
    return out;
  }
  static std::int32_t connect(connect_point* point, command* cmd) {
    auto* a = unit_of<stand_in_actor>(point, offsetof(stand_in_actor, satellite_point));
    const std::int32_t code = command_int(cmd, 0);
    if (code == msg_identify) {
      report_identify(command_ptr<char>(cmd, 1), "test", "actor", "");
      return 0;
    }
    EXPECT_TRUE(code == msg_generator_gone || code == msg_generation_step) << code;
    const place* at = command_ptr<place>(cmd, probe_report_word::where);
    heard_report h{code, physics_test::now(), static_cast<std::uint32_t>(command_int(cmd, probe_report_word::kind)),
                   at->position, at->in_room, {}};
    if (code == msg_generator_gone) h.normal = *command_ptr<vector>(cmd, probe_report_word::normal);
    a->heard.push_back(h);
    if (a->on_report) a->on_report(a, cmd);
    return 0;
  }
};

// Free blocks in every size class of the typed pool.
int free_pool_blocks() {
  int n = 0;
  for (std::uint32_t i = 0; i < global_active_control.class_count; ++i)
    for (void* p = global_active_control.classes[i].memory.handle.free_list; p != nullptr; p = memory_fix::next_free(p))
      ++n;
  return n;
}

constexpr float room_width = 100.0f, half_height = 10.0f;

// One closed room: x 0..100, y -10..10, z 0..20, walls of box pieces.
class probe_room : public physics_fixture {
 protected:
  void SetUp() override {
    physics_fixture::SetUp();
    rooms.build(1, room_width, half_height);
    room& r = rooms.rooms[0];
    using physics_test::box_piece;
    const float w = room_width, h = half_height;
    r.add_piece(box_piece({0.0f, -h, -2.0f}, {w, h, 0.0f}));
    r.add_piece(box_piece({0.0f, -h, 2.0f * h}, {w, h, 2.0f * h + 2.0f}));
    r.add_piece(box_piece({0.0f, -h - 2.0f, -2.0f}, {w, -h, 2.0f * h + 2.0f}));
    r.add_piece(box_piece({0.0f, h, -2.0f}, {w, h + 2.0f, 2.0f * h + 2.0f}));
    r.add_piece(box_piece({-2.0f, -h - 2.0f, -2.0f}, {0.0f, h + 2.0f, 2.0f * h + 2.0f}));
    r.add_piece(box_piece({w, -h - 2.0f, -2.0f}, {w + 2.0f, h + 2.0f, 2.0f * h + 2.0f}));
    r.pieces_to_array();
    walls = room_excluder::create();
    walls->set_room(&r);
    walls->do_room_modell_list();
    actor.init();
    free_at_start = free_pool_blocks();
  }
  void TearDown() override {
    actor.destroy();
    EXPECT_EQ(free_pool_blocks(), free_at_start) << "every probe's block is back";
    global_active_control.destroy_element(walls);
    rooms.destroy();
    physics_fixture::TearDown();
  }

  room* inside() { return &rooms.rooms[0]; }
  actor_collide_satellite* send_probe(vector from, vector to, float time, std::uint32_t kind = 0,
                                      float radius = 1.0f) {
    const place start{from, inside()};
    return actor_collide_satellite::create(&actor.satellite_point, kind, &start, &to, radius, group_value, time);
  }
  // Steps of 5 ms until the actor heard `count` reports or `ms` have passed.
  void run_until_heard(std::size_t count, std::uint32_t ms) {
    for (std::uint32_t t = 0; t < ms && actor.heard.size() < count; t += 5) advance(5);
  }

  physics_test::corridor rooms;
  room_excluder* walls = nullptr;
  stand_in_actor actor;
  std::uintptr_t group_value = reinterpret_cast<std::uintptr_t>(&actor);
  int free_at_start = 0;
};

TEST_F(probe_room, a_probe_towards_a_wall_reports_the_contact_then_the_end_from_the_same_place_and_is_gone) {
  const float start = physics_test::now();
  send_probe({50.0f, 0.0f, 10.0f}, {150.0f, 0.0f, 10.0f}, 1000.0f, 4);
  EXPECT_EQ(free_pool_blocks(), free_at_start - 1);
  run_until_heard(2, 2000);
  ASSERT_EQ(actor.codes(), (std::vector<std::int32_t>{msg_generator_gone, msg_generation_step}));
  const heard_report& hit = actor.heard[0];
  const heard_report& end = actor.heard[1];
  EXPECT_EQ(hit.kind, 4u);
  EXPECT_EQ(end.kind, 4u);
  EXPECT_NEAR(hit.at.x, room_width - 1.0f, 0.5f) << "its sphere touches the wall";
  EXPECT_EQ(hit.in_room, inside());
  EXPECT_NEAR(hit.normal.x, 1.0f, 1e-4f) << "n points from the probe towards the wall";
  EXPECT_NEAR(hit.normal.y, 0.0f, 1e-4f);
  EXPECT_NEAR(hit.time - start, 490.0f, 10.0f) << "met at 0.1 units per ms";
  EXPECT_FLOAT_EQ(end.at.x, hit.at.x) << "stopped where it touched";
  EXPECT_EQ(end.time, hit.time) << "its stop brings its tick at once";
  EXPECT_EQ(free_pool_blocks(), free_at_start) << "gone once the step is over";
  advance(1000);
  EXPECT_EQ(actor.heard.size(), 2u);
}

TEST_F(probe_room, a_probe_that_meets_nothing_reports_its_end_once_at_the_target) {
  struct flight {
    const char* name;
    float time;
    float reported_after;  // ms
  };
  for (const flight& f : {flight{"200 ms", 200.0f, 200.0f}, flight{"1 ms is flown in 2", 1.0f, 2.0f}}) {
    SCOPED_TRACE(f.name);
    actor.heard.clear();
    const float start = physics_test::now();
    actor_collide_satellite* p = send_probe({20.0f, 0.0f, 10.0f}, {60.0f, 5.0f, 10.0f}, f.time, 1);
    EXPECT_FLOAT_EQ(p->mover.speed.x, 40.0f / f.reported_after);
    run_until_heard(1, 1000);
    ASSERT_EQ(actor.codes(), std::vector<std::int32_t>{msg_generation_step});
    EXPECT_FLOAT_EQ(actor.heard[0].time - start, f.reported_after);
    EXPECT_NEAR(actor.heard[0].at.x, 60.0f, 1e-3f);
    EXPECT_NEAR(actor.heard[0].at.y, 5.0f, 1e-3f);
    EXPECT_EQ(actor.heard[0].kind, 1u);
    advance(500);
    EXPECT_EQ(actor.heard.size(), 1u);
    EXPECT_EQ(free_pool_blocks(), free_at_start);
  }
}

TEST_F(probe_room, the_actor_placed_anew_ends_its_flying_probes_without_a_report) {
  send_probe({20.0f, 0.0f, 10.0f}, {80.0f, 0.0f, 10.0f}, 500.0f, 0);
  send_probe({20.0f, 5.0f, 10.0f}, {80.0f, 5.0f, 10.0f}, 500.0f, 1);
  advance(100);
  EXPECT_EQ(free_pool_blocks(), free_at_start - 2);
  actor.release_satellites();
  EXPECT_EQ(free_pool_blocks(), free_at_start) << "destroyed at once";
  EXPECT_FALSE(actor.satellite_point.is_connected());
  advance(1000);
  EXPECT_TRUE(actor.heard.empty());
}

// The receiver ends the probe inside a report (as an owner that places its
// actor anew from there would): nothing of the probe is touched after its
// block went back (the pools are poisoned under AddressSanitizer), and no
// later report comes.
TEST_F(probe_room, a_probe_ended_inside_its_own_report_is_gone_after_the_step_and_says_no_more) {
  struct case_row {
    const char* name;
    std::int32_t ended_at;
    vector to;
  };
  for (const case_row& c : {case_row{"inside its contact", msg_generator_gone, {150.0f, 0.0f, 10.0f}},
                            case_row{"inside the end of its flight", msg_generation_step, {60.0f, 0.0f, 10.0f}}}) {
    SCOPED_TRACE(c.name);
    actor.heard.clear();
    static std::int32_t end_on;
    end_on = c.ended_at;
    actor.on_report = [](stand_in_actor* self, command* cmd) {
      if (command_int(cmd, 0) == end_on) self->release_satellites();
    };
    send_probe({50.0f, 0.0f, 10.0f}, c.to, 1000.0f);
    run_until_heard(1, 2000);
    ASSERT_EQ(actor.heard.size(), 1u);
    EXPECT_EQ(actor.heard[0].code, c.ended_at);
    EXPECT_FALSE(actor.satellite_point.is_connected()) << "unlinked at once";
    settle();
    EXPECT_EQ(free_pool_blocks(), free_at_start) << "its end event came at the same game time";
    advance(1000);
    EXPECT_EQ(actor.heard.size(), 1u);
    actor.on_report = nullptr;
  }
}

TEST_F(probe_room, a_probe_ended_directly_inside_its_contact_report) {
  static actor_collide_satellite* probe;
  probe = send_probe({50.0f, 0.0f, 10.0f}, {150.0f, 0.0f, 10.0f}, 1000.0f);
  actor.on_report = [](stand_in_actor*, command*) { probe->end(); };
  run_until_heard(1, 2000);
  ASSERT_EQ(actor.codes(), std::vector<std::int32_t>{msg_generator_gone});
  advance(100);
  EXPECT_EQ(free_pool_blocks(), free_at_start);
  EXPECT_EQ(actor.heard.size(), 1u);
}

TEST_F(probe_room, a_stopped_probe_reports_where_it_stopped_unless_it_had_not_ticked) {
  actor_collide_satellite* p = send_probe({20.0f, 0.0f, 10.0f}, {80.0f, 0.0f, 10.0f}, 600.0f, 2);
  advance(300);
  p->stop();
  settle();
  ASSERT_EQ(actor.codes(), std::vector<std::int32_t>{msg_generation_step});
  EXPECT_NEAR(actor.heard[0].at.x, 50.0f, 1e-3f);
  EXPECT_EQ(free_pool_blocks(), free_at_start);

  actor.heard.clear();
  p = send_probe({20.0f, 0.0f, 10.0f}, {80.0f, 0.0f, 10.0f}, 600.0f, 2);
  p->stop();
  settle();
  EXPECT_TRUE(actor.heard.empty()) << "its first tick arms it and ends it";
  EXPECT_EQ(free_pool_blocks(), free_at_start);
}

TEST_F(probe_room, a_restarted_probe_flies_its_new_flight_with_its_new_kind) {
  actor_collide_satellite* p = send_probe({20.0f, 0.0f, 10.0f}, {80.0f, 0.0f, 10.0f}, 600.0f, 2);
  advance(300);
  const float restarted = physics_test::now();
  const place from{{30.0f, 5.0f, 10.0f}, inside()};
  const vector to{30.0f, -5.0f, 10.0f};
  p->restart(3, &from, &to, 1.0f, group_value, 200.0f);
  run_until_heard(1, 1000);
  ASSERT_EQ(actor.codes(), std::vector<std::int32_t>{msg_generation_step});
  EXPECT_EQ(actor.heard[0].kind, 3u);
  EXPECT_FLOAT_EQ(actor.heard[0].time - restarted, 200.0f) << "not at its start: it arms again";
  EXPECT_NEAR(actor.heard[0].at.y, -5.0f, 1e-3f);

  // Sent off again from inside its own end report: it is not ended.
  actor.heard.clear();
  static actor_collide_satellite* again;
  static const place* again_from;
  static const vector* again_to;
  again = send_probe({20.0f, 0.0f, 10.0f}, {40.0f, 0.0f, 10.0f}, 100.0f, 5);
  again_from = &from;
  again_to = &to;
  actor.on_report = [](stand_in_actor* self, command*) {
    if (self->heard.size() == 1) again->restart(6, again_from, again_to, 1.0f, reinterpret_cast<std::uintptr_t>(self), 100.0f);
  };
  run_until_heard(2, 1000);
  ASSERT_EQ(actor.codes(), (std::vector<std::int32_t>{msg_generation_step, msg_generation_step}));
  EXPECT_EQ(actor.heard[0].kind, 5u);
  EXPECT_EQ(actor.heard[1].kind, 6u);
  EXPECT_NEAR(actor.heard[1].at.y, -5.0f, 1e-3f);
  settle();
  EXPECT_EQ(free_pool_blocks(), free_at_start);
  actor.on_report = nullptr;
}

// A probe released while it flies (by a holder outside it, or by the
// receiver of its contact report, inside its own contact step): it is out
// of the actor's links at once, flies, touches and reports nothing more,
// takes no restart or stop, and its block comes back when it is destroyed.
TEST_F(probe_room, a_probe_released_in_flight_goes_quiet_until_it_is_destroyed) {
  struct case_row {
    const char* name;
    std::int32_t released_at;  // 0: from outside, after 100 ms
    vector to;
  };
  static actor_collide_satellite* probe;
  static std::int32_t release_on;
  for (const case_row& c : {case_row{"from outside", 0, {150.0f, 0.0f, 10.0f}},
                            case_row{"inside its contact report", msg_generator_gone, {150.0f, 0.0f, 10.0f}}}) {
    SCOPED_TRACE(c.name);
    actor.heard.clear();
    release_on = c.released_at;
    probe = send_probe({50.0f, 0.0f, 10.0f}, c.to, 1000.0f);
    actor.on_report = [](stand_in_actor*, command* cmd) {
      if (command_int(cmd, 0) == release_on) probe->release();
    };
    if (c.released_at == 0) {
      advance(100);
      probe->release();
    } else {
      run_until_heard(1, 2000);
      ASSERT_EQ(actor.codes(), std::vector<std::int32_t>{msg_generator_gone});
    }
    const std::size_t heard = actor.heard.size();
    EXPECT_FALSE(actor.satellite_point.is_connected()) << "out of the actor's links";
    EXPECT_FALSE(probe->point.is_connected());
    const place from{{20.0f, 0.0f, 10.0f}, inside()};
    const vector to{80.0f, 0.0f, 10.0f};
    probe->restart(7, &from, &to, 1.0f, group_value, 50.0f);
    probe->stop();
    advance(2000);
    EXPECT_EQ(actor.heard.size(), heard) << "no tick, contact or end report after the release";
    EXPECT_EQ(free_pool_blocks(), free_at_start - 1) << "the block stays taken until the probe is destroyed";
    global_active_control.destroy_element(probe);
    EXPECT_EQ(free_pool_blocks(), free_at_start);
    actor.on_report = nullptr;
  }
}

// Probes of one owner cross each other; a sphere of the owner's group
// (its actor's own) lets them through; a body of no group is touched but
// not pushed.
TEST_F(probe_room, probes_pass_their_owners_bodies_and_push_nothing_they_touch) {
  physics_test::body own, stranger;
  own.gravity = stranger.gravity = vector{0.0f, 0.0f, 0.0f};
  own.start(inside(), {40.0f, -5.0f, 10.0f}, 2.0f, 1.0f);
  own.ex.set_group(3, group_value);
  stranger.start(inside(), {60.0f, 5.0f, 10.0f}, 2.0f, 1.0f);
  advance(50);
  send_probe({20.0f, -5.0f, 10.0f}, {80.0f, -5.0f, 10.0f}, 300.0f, 0);
  send_probe({80.0f, -5.0f, 10.0f}, {20.0f, -5.0f, 10.0f}, 300.0f, 1);
  send_probe({20.0f, 5.0f, 10.0f}, {80.0f, 5.0f, 10.0f}, 300.0f, 2);
  run_until_heard(4, 1000);
  advance(100);
  std::vector<heard_report> by_kind[3];
  for (const heard_report& h : actor.heard) by_kind[h.kind].push_back(h);
  for (std::uint32_t k : {0u, 1u}) {
    ASSERT_EQ(by_kind[k].size(), 1u) << k;
    EXPECT_EQ(by_kind[k][0].code, msg_generation_step) << k;
  }
  EXPECT_NEAR(by_kind[0][0].at.x, 80.0f, 1e-3f);
  EXPECT_NEAR(by_kind[1][0].at.x, 20.0f, 1e-3f);
  ASSERT_EQ(by_kind[2].size(), 2u);
  EXPECT_EQ(by_kind[2][0].code, msg_generator_gone);
  EXPECT_NEAR(by_kind[2][0].at.x, 57.0f, 0.5f) << "the spheres touch: radii 1 and 2";
  vector v{};
  stranger.mover.get_speed(&v);
  EXPECT_EQ(v.x, 0.0f) << "the probe pushes nothing";
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 0.0f);
  own.stop();
  stranger.stop();
}

TEST_F(probe_room, an_unknown_message_at_the_probe_point_is_fatal) {
  actor_collide_satellite* p = send_probe({20.0f, 0.0f, 10.0f}, {80.0f, 0.0f, 10.0f}, 600.0f);
  // The report names the probe and its trail reaches the actor.
  EXPECT_EXIT_1("actor collide satellite:: Error code: E5288.*satellite::connect: Nem kiertekelheto command !.*<-  test:: actor", {
    fatal_final_clean_hook = [](const char*, const char* text) {
      std::fprintf(stderr, "%s\n%s\n", report_code_line, text);
    };
    command odd[1] = {command_word(std::int32_t{msg_switch_on})};
    p->point.call(odd);
  });
}

}  // namespace
