// The player's camera in a one-room level: nothing is seen or heard before
// the body is placed or while the menu is in front; the pre-step moves the
// camera point above the head point before the frame, and the view step
// draws from it along the head; the outside views use the probe's place.
#include <cmath>

#include "player_fixture.h"

using namespace player_test;

namespace {

class PlayerCamera : public PlayerFixture {
 protected:
  room* level = nullptr;
  void SetUp() override {
    PlayerFixture::SetUp();
    level = build_room();
  }
  void place_body() {
    const place at{vector{0.0f, 60.0f, 0.0f}, level};
    p().body.set_position(&at);
    run_for(200);
  }
  static float distance(const vector& a, const vector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
};

TEST_F(PlayerCamera, NothingIsSeenOrHeardBeforeTheBodyIsPlaced) {
  run_for(100);
  place where;
  placement axes;
  EXPECT_EQ(player_camera::get_view(&p(), &where, &axes), 0);
  EXPECT_EQ(p().camera.device.enabled, 0) << "the view step drew nothing";
  placement heard;
  EXPECT_EQ(player_get_view(&heard), 0) << "the sound emitters' hook";
}

TEST_F(PlayerCamera, EachFrameIsDrawnFromTheCameraPointAlongTheHead) {
  place_body();
  ASSERT_EQ(p().body.mover.active, 1u);
  ASSERT_NE(p().body.head_point.state, point_mover::no_place);
  EXPECT_EQ(p().camera.device.enabled, 1);
  place head, eye;
  p().body.head_point.get_place(&head);
  p().camera.point.get_place(&eye);
  EXPECT_NEAR(distance(eye.position, head.position), player_camera_lift, 1e-3f) << "lifted along the head's up";
  EXPECT_GT(eye.position.y, head.position.y);
  EXPECT_EQ(eye.in_room, level);
  // The device's view: at the camera point, along the head's forward axis.
  EXPECT_NEAR(distance(p().camera.device.where.position, eye.position), 0.0f, 1e-3f);
  EXPECT_NEAR(vector::dot(&p().camera.device.where.axis_z, &p().body.head_world.axis_z), 1.0f, 1e-5f);

  // The sound listener hears from the same place with the head's axes.
  placement heard;
  ASSERT_EQ(player_get_view(&heard), 1);
  EXPECT_NEAR(distance(heard.position, eye.position), 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(heard.axis_z.z, p().body.head_world.axis_z.z);

  // A turn of the body turns the next frame's view.
  tell("set mouse_look_speed 10");  // one degree per count
  axis(player_action::move_x, 90.0f);
  run_for(40);
  EXPECT_NEAR(p().camera.device.where.axis_z.x, 1.0f, 1e-3f);

  // With the menu in front nothing is drawn and nothing heard.
  player::set_playing(0);
  run_for(40);
  EXPECT_EQ(p().camera.device.enabled, 0);
  EXPECT_EQ(player_get_view(&heard), 0);
  player::set_playing(1);
  run_for(40);
  EXPECT_EQ(p().camera.device.enabled, 1);
}

TEST_F(PlayerCamera, OutsideViewsLookAtTheHeadFromTheProbesPlace) {
  place_body();
  const place probe{vector{0.0f, 200.0f, -300.0f}, level};
  // First person: a late probe report changes nothing.
  player_camera::set_position(&p(), &probe);
  EXPECT_EQ(p().camera.probe_position_valid, 0u);

  key(msg_control_down, player_action::person);
  ASSERT_EQ(p().camera.person, 1u);
  run_for(40);
  // Probes were launched; until one reports the view stays first person.
  player_camera::set_position(&p(), &probe);
  ASSERT_EQ(p().camera.probe_position_valid, 1u);
  player_camera::view_step(&p());
  EXPECT_NEAR(distance(p().camera.device.where.position, probe.position), 0.0f, 1e-3f);
  place head;
  p().body.head_point.get_place(&head);
  vector to_head{head.position.x - probe.position.x, head.position.y - probe.position.y,
                 head.position.z - probe.position.z};
  vector::normalise(&to_head, &to_head);
  EXPECT_NEAR(vector::dot(&p().camera.device.where.axis_z, &to_head), 1.0f, 1e-4f);
  placement heard;
  ASSERT_EQ(player_get_view(&heard), 1);
  EXPECT_NEAR(distance(heard.position, probe.position), 0.0f, 1e-3f);

  // Back to first person at once.
  key(msg_control_down, player_action::person);
  player_camera::view_step(&p());
  place eye;
  p().camera.point.get_place(&eye);
  EXPECT_NEAR(distance(p().camera.device.where.position, eye.position), 0.0f, 1e-3f);
}

TEST_F(PlayerCamera, UnknownMessagesAreFatal) {
  command odd[1] = {command_word(std::int32_t{msg_switch_on})};
  EXPECT_FATAL("E5188", "player camera:: camera: Nem kiertekelheto command !",
               player_camera::camera(&p(), odd));
  EXPECT_FATAL("E5189", "camera::point: Nem kiertekelheto command !", player_camera::point_handler(&p(), odd));
  EXPECT_FATAL("E5187", "player:: actor: Nem kiertekelheto command !", player::actor(&p(), odd));
  EXPECT_FATAL("E5186", "default_connect: Nem kiertekelheto command !",
               player::default_connect(&p().default_point, odd));
  EXPECT_FATAL("E5185", "chunk: Nem kiertekelheto command !", player::chunk(&p().chunk_point, odd));
}

}  // namespace
