// The actor's probes as its owner sees them: reports passed on unchanged
// whatever the notice words, probes ended by a new placing and by the
// actor's destruction, and the show's notices filtered by the notice words.
#include <gtest/gtest.h>

#include "tests/creatures/actor_support.h"

namespace actor_test {
namespace {

using satellite_scene = actor_scene;

// A probe thrown at the floor: 486 with the floor's side, then 487 from the
// same place, and it is gone; the floor and the probe exchange nothing.
TEST_F(satellite_scene, AProbeAtTheFloorReportsTheContactThenItsEndAndGoes) {
  actor_owner o;
  o.start();
  put(&o, vector{0.0f, 30.0f, 0.0f});
  vector normal{};
  place touched{}, ended{};
  std::uint32_t kinds[2] = {9, 9};
  struct capture {
    vector* normal;
    place* touched;
    place* ended;
    std::uint32_t* kinds;
  };
  static capture c;
  c = capture{&normal, &touched, &ended, kinds};
  o.on_message = [](actor_owner*, command* cmd) {
    if (command_int(cmd, 0) == msg_generator_gone) {
      *c.normal = *command_ptr<vector>(cmd, 3);
      *c.touched = *command_ptr<place>(cmd, 2);
      c.kinds[0] = static_cast<std::uint32_t>(command_int(cmd, 1));
    }
    if (command_int(cmd, 0) == msg_generation_step) {
      *c.ended = *command_ptr<place>(cmd, 2);
      c.kinds[1] = static_cast<std::uint32_t>(command_int(cmd, 1));
    }
  };
  const place from{vector{0.0f, 10.0f, 0.0f}, the_room()}, to{vector{0.0f, -10.0f, 0.0f}, the_room()};
  EXPECT_EQ(o.body.create_satellite(1, &from, &to, 0.5f, 200.0f), 1u);
  EXPECT_TRUE(o.body.satellite_point.is_connected());
  advance(300);
  EXPECT_EQ(o.count(msg_generator_gone), 1);
  EXPECT_EQ(o.count(msg_generation_step), 1);
  ASSERT_GE(o.heard.size(), 2u);
  EXPECT_EQ(kinds[0], 1u);
  EXPECT_EQ(kinds[1], 1u);
  EXPECT_NEAR(normal.y, -1.0f, 1e-5f) << "towards the floor";
  EXPECT_NEAR(touched.position.y, 0.5f, 0.1f);
  EXPECT_EQ(ended.position.y, touched.position.y);
  EXPECT_FALSE(o.body.satellite_point.is_connected()) << "the probe is gone";
  o.stop();
}

// A new placing and the actor's end destroy its probes without a report.
TEST_F(satellite_scene, PlacingOrEndingTheActorEndsItsProbesSilently) {
  for (bool end_actor : {false, true}) {
    SCOPED_TRACE(end_actor ? "ended" : "placed anew");
    actor_owner o;
    o.start();
    put(&o, vector{0.0f, 30.0f, 0.0f});
    const place from{vector{0.0f, 50.0f, 0.0f}, the_room()}, to{vector{0.0f, 150.0f, 0.0f}, the_room()};
    o.body.create_satellite(0, &from, &to, 0.5f, 1000.0f);
    o.body.create_satellite(1, &from, &to, 0.5f, 1000.0f);
    advance(20);
    if (end_actor) {
      o.stop();
      advance(2000);
      EXPECT_EQ(o.count(msg_generation_step), 0);
      continue;
    }
    const place again{vector{10.0f, 30.0f, 0.0f}, the_room()};
    o.body.set_position(&again);
    advance(2000);
    EXPECT_FALSE(o.body.satellite_point.is_connected());
    EXPECT_EQ(o.count(msg_generation_step), 0);
    EXPECT_EQ(o.count(msg_generator_gone), 0);
    o.stop();
  }
}

// The show's notices reach the owner only while their notice words are 1.
TEST_F(satellite_scene, ShowNoticesFollowTheNoticeWords) {
  actor_owner o;
  o.start();
  o.body.on = 0;  // the notice alone: no model is placed
  command visible[2] = {command_word(std::int32_t{msg_room_visible}), 0};
  actor_show::object(&o.body.show, visible);
  EXPECT_EQ(o.count(msg_show_484), 0);
  o.body.notify_show = 1;
  actor_show::object(&o.body.show, visible);
  EXPECT_EQ(o.count(msg_show_484), 1);
  command mark[2] = {command_word(std::int32_t{msg_frame_mark}), command_word(std::int32_t{3})};
  actor::show_handler(&o.body, mark);
  EXPECT_EQ(o.count(msg_frame_mark), 0);
  o.body.notify_frame_mark = 1;
  actor::show_handler(&o.body, mark);
  EXPECT_EQ(o.count(msg_frame_mark), 1);
  o.stop();
}

}  // namespace
}  // namespace actor_test
