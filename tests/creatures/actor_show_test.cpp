// The actor's show on a stand-in actor in the walker's level: frames per
// millisecond, frame marks and wraps (a table), the default pose and the
// bone queries with their failures, the bone bends through the head, and
// the room notices that place the model at the show point.
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "creature_scene_support.h"
#include "creatures/actor/actor_show.h"
#include "physics/simple_mover.h"
#include "render/scene/piece.h"
#include "schedule/event_control.h"

using namespace creature_test;

namespace {

// What the actor is to its show: the mover, the body and head axes, the on
// word, and a recorder of the notices (code and word 1).
struct show_actor {
  simple_mover mover;
  placement body;
  placement head_local;
  std::uint32_t on = 1;
  actor_show show;
  std::vector<std::pair<std::int32_t, std::int32_t>> heard;
  // Runs after a notice has been recorded.
  void (*on_notice)(show_actor* self, command* cmd) = nullptr;

  void build() {
    mover.owner = owner_callback{this, &show_actor::mover_owner};
    mover.init();
    mover.set_refresh_time(50.0f);
    placement::identity(&body);
    placement::identity(&head_local);
    show.owner = owner_callback{this, &show_actor::notice};
    show.construct(&mover, &body, &head_local, &on);
  }
  void tear_down() {
    show.destruct();
    mover.release();
  }
  std::vector<std::int32_t> marks() const {
    std::vector<std::int32_t> out;
    for (const auto& [code, word] : heard)
      if (code == msg_frame_mark) out.push_back(word);
    return out;
  }
  int notices(std::int32_t word) const {
    int n = 0;
    for (const auto& [code, w] : heard) n += code == msg_show_484 && w == word;
    return n;
  }
  static std::int32_t mover_owner(void*, command* cmd) {
    if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "test", "actor", "");
    return 0;
  }
  static std::int32_t notice(void* self, command* cmd) {
    auto* a = static_cast<show_actor*>(self);
    if (command_int(cmd, 0) == msg_identify) {
      report_identify(command_ptr<char>(cmd, 1), "test", "actor", "");
      return 0;
    }
    a->heard.emplace_back(command_int(cmd, 0), command_int(cmd, 1));
    if (a->on_notice) a->on_notice(a, cmd);
    return 0;
  }
};

class actor_show_test : public creature_fixture {
 protected:
  std::unique_ptr<show_actor> actor;

  void SetUp() override {
    creature_fixture::SetUp();
    load_level(walker_level());
    actor = std::make_unique<show_actor>();
    actor->build();
    actor->show.set_animation("level.vesk/walker_anim");
  }
  void TearDown() override {
    actor->tear_down();
    actor.reset();
    creature_fixture::TearDown();
  }
  actor_show& show() { return actor->show; }
  // `ms` of game time pass; then the owner animates.
  void step(float ms) {
    event_control.event_time += ms;
    show().animate();
  }
};

TEST_F(actor_show_test, a_motion_plays_at_its_frames_per_millisecond_and_shows_the_whole_frame) {
  show().play_motion("walk", 10.0f);
  EXPECT_FLOAT_EQ(show().frame_speed, 0.01f);
  step(250.0f);
  EXPECT_FLOAT_EQ(show().frame, 2.5f);
  EXPECT_EQ(show().animation().frame, 2);
  show().set_motion_speed(-4.0f);
  step(500.0f);
  EXPECT_FLOAT_EQ(show().frame, 0.5f) << "backwards; whole part 0";
  EXPECT_EQ(show().animation().frame, 0);
  EXPECT_TRUE(actor->marks().empty());

  // A new motion stands on its first frame; selecting one leaves the frame.
  show().set_frame(5);
  show().set_motion("idle");
  step(300.0f);
  EXPECT_EQ(show().frame, 0.0f);
  show().set_frame(3);
  show().play_motion("walk", 10.0f);
  step(100.0f);
  show().select_motion("idle");
  EXPECT_EQ(show().animation().frame, 0) << "the instance's own frame";
  EXPECT_FLOAT_EQ(show().frame, 1.0f);
  EXPECT_FLOAT_EQ(show().frame_speed, 0.01f);
}

// From a frame with a speed (frames per ms) over steps of 1 ms on the
// 8 keyframes of "walk": the frame afterwards, the speed, and every 485.
TEST_F(actor_show_test, frame_marks_and_wraps_are_reported_once_per_pass) {
  constexpr int none = -100;
  struct row {
    const char* what;
    float from;
    float speed;
    std::vector<float> steps;
    int stop_mark, signal_mark;
    float frame_after;
    float speed_after;
    std::vector<std::int32_t> reported;
  };
  const row rows[] = {
      {"forward over the end", 7.5f, 1.0f, {1.0f}, none, none, 0.5f, 1.0f, {7}},
      {"backwards to -0.5 does not wrap", 0.5f, -1.0f, {1.0f}, none, none, -0.5f, -1.0f, {}},
      {"backwards to -1.5 wraps", 0.5f, -1.0f, {1.0f, 1.0f}, none, none, 6.5f, -1.0f, {0}},
      {"a stopping mark", 3.2f, 1.0f, {3.2f}, 5, none, 5.0f, 0.0f, {5}},
      {"a signalling mark", 3.2f, 1.0f, {3.2f}, none, 5, 6.4f, 1.0f, {5}},
      {"a mark behind the wrap is found after it", 6.5f, 1.0f, {3.0f}, none, 1, 1.5f, 1.0f, {1, 7}},
      {"a stopping mark behind the wrap", 6.5f, 1.0f, {3.0f}, 1, none, 1.0f, 0.0f, {1, 7}},
      {"a mark backwards", 4.5f, -1.0f, {2.0f}, 3, none, 3.0f, 0.0f, {3}},
      {"two wraps in one step", 1.0f, 1.0f, {17.0f}, none, none, 2.0f, 1.0f, {7, 7}},
      {"two wraps and a mark after the first", 1.0f, 1.0f, {17.0f}, none, 1, 2.0f, 1.0f, {1, 7, 7}},
      {"a stop after the first of two wraps", 1.0f, 1.0f, {17.0f}, 1, none, 1.0f, 0.0f, {1, 7}},
      {"the mark it stands on waits for the next pass", 3.25f, 1.0f, {0.5f, 4.0f, 4.0f}, none, 3, 3.75f, 1.0f,
       {3, 7}},
      {"once: a fired mark is gone", 2.5f, 1.0f, {1.0f, 8.0f, 8.0f}, none, 3, 3.5f, 1.0f, {3, 7, 7}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    actor->heard.clear();
    show().set_motion("walk");
    show().frame = r.from;
    show().frame_speed = r.speed;
    if (r.stop_mark != none) show().stop_at_frame(r.stop_mark);
    if (r.signal_mark != none) show().signal_at_frame(r.signal_mark);
    for (float ms : r.steps) step(ms);
    // The game clock's ms are large floats: a step is exact to about 1e-6.
    EXPECT_NEAR(show().frame, r.frame_after, 1e-4f);
    EXPECT_FLOAT_EQ(show().frame_speed, r.speed_after);
    EXPECT_EQ(actor->marks(), r.reported);
    EXPECT_EQ(show().mark_on, 0u + (r.reported.empty() && (r.stop_mark != none || r.signal_mark != none)));
  }
}

// The owner turns the motion round from inside a wrap notice: the wrap
// loop reads the frame anew and stops.
TEST_F(actor_show_test, an_owner_that_changes_the_frame_inside_a_notice_is_followed) {
  show().set_motion("walk");
  show().frame = 7.5f;
  show().frame_speed = 1.0f;
  actor->on_notice = [](show_actor* self, command* cmd) {
    if (command_int(cmd, 0) == msg_frame_mark) self->show.frame = 2.25f;
  };
  step(1.0f);
  EXPECT_FLOAT_EQ(show().frame, 2.25f);
  EXPECT_EQ(show().animation().frame, 2);
  EXPECT_EQ(actor->marks(), std::vector<std::int32_t>{7});
}

TEST_F(actor_show_test, the_default_pose_answers_the_bone_queries_whatever_motion_plays) {
  show().play_motion("walk", 10.0f);
  step(500.0f);
  ASSERT_EQ(show().animation().frame, 5);
  placement got, expected;
  show().get_default_bone_matrix(&got, "head");
  ASSERT_EQ(show().animation().get_bone_matrix(&expected, "head"), 1);
  EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "without a default pose: the current frame";
  show().get_default_bone_local_matrix(&got, "leg_l");
  ASSERT_EQ(show().animation().get_bone_position(&expected, "leg_l"), 1);
  EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);

  show().set_default_pose("idle", 3);
  step(200.0f);
  for (const char* bone : {"head", "foot_l"}) {
    SCOPED_TRACE(bone);
    show().get_default_bone_matrix(&got, bone);
    ASSERT_EQ(show().animation().get_bone_matrix_at(&expected, "idle", 3, bone), 1);
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
    show().get_default_bone_local_matrix(&got, bone);
    ASSERT_EQ(show().animation().get_bone_position_at(&expected, "idle", 3, bone), 1);
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
  }
  piece* head = show().get_bone_object("head");
  EXPECT_EQ(head, show().animation().bone_table[2].shape);
}

TEST_F(actor_show_test, a_bone_the_model_lacks_and_a_long_pose_name_are_fatal) {
  struct row {
    const char* what;
    void (*query)(actor_show* s);
    const char* pattern;
  };
  const row rows[] = {
      {"piece", [](actor_show* s) { s->get_bone_object("tail"); },
       "get_bone_object: Nem találtuk a megadott bone-t: tail !.*test:: actor.*actor \\(show\\):: Error code: E4499"},
      {"current frame", [](actor_show* s) { placement p; s->get_default_bone_matrix(&p, "tail"); }, "E4512"},
      {"current local", [](actor_show* s) { placement p; s->get_default_bone_local_matrix(&p, "tail"); }, "E4514"},
      {"default pose",
       [](actor_show* s) {
         placement p;
         s->set_default_pose("walk", 1);
         s->get_default_bone_matrix(&p, "tail");
       },
       "get_default_bone_matrix: Nem találtuk a megadott bone-t: tail !.*E4513"},
      {"default local",
       [](actor_show* s) {
         placement p;
         s->set_default_pose("walk", 1);
         s->get_default_bone_local_matrix(&p, "tail");
       },
       "get_default_bone_local_matrix: Nem találtuk a megadott bone-t: tail !.*E4520"},
      {"a pose name of 64 characters",
       [](actor_show* s) { s->set_default_pose(std::string(64, 'w').c_str(), 1); }, "E4519"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_FATAL_MATCH(r.pattern, r.query(&show()));
  }
  show().set_default_pose(std::string(63, 'w').c_str(), 1);
  EXPECT_EQ(std::string(show().default_motion), std::string(63, 'w'));
}

// The bends go to the store's operation lists, unscaled by the instance.
TEST_F(actor_show_test, bones_bend_from_the_default_pose_through_the_head) {
  show().set_default_pose("idle", 1);
  show().set_motion("walk");
  step(1.0f);
  placement pose, local;
  show().get_default_bone_matrix(&pose, "head");
  show().get_default_bone_local_matrix(&local, "head");
  // The head turned a quarter about the body's y.
  const vector quarter{0.0f, 90.0f, 0.0f};
  placement::set_angles(&actor->head_local, &quarter);
  placement turned = pose;
  placement::rotate_axes(&turned, &actor->head_local);

  show().bone_turn_world_with_head("head");
  const animation_matrix_operation_class* op = animation_units.matrix_lists[matrix_list::set_world];
  ASSERT_NE(op, nullptr);
  EXPECT_NEAR(op->position.axis_x.x, turned.axis_x.x, 1e-5f);
  EXPECT_NEAR(op->position.axis_x.z, turned.axis_x.z, 1e-5f);
  EXPECT_NEAR(op->position.position.y, pose.position.y, 1e-5f) << "the position is the pose's";
  show().bone_turn_world_axis_with_head("head");
  ASSERT_NE(animation_units.matrix_lists[matrix_list::set_world_axis], nullptr);

  placement p;
  placement::identity(&p);
  p.position = vector{10.0f, 20.0f, 30.0f};
  show().bone_set_world_default("head", &p);
  op = animation_units.matrix_lists[matrix_list::set_world];
  EXPECT_NEAR(op->position.position.x, 10.0f + pose.position.x, 1e-4f) << "taken into p's frame";
  EXPECT_NEAR(op->position.position.y, 20.0f + pose.position.y, 1e-4f);

  show().bone_reset_default("head");
  op = animation_units.matrix_lists[matrix_list::set];
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(std::memcmp(&op->position, &local, sizeof local), 0) << "back to its default local placement";

  placement m;
  placement::set_angles(&m, &quarter);
  placement expected = m;
  placement::rotate_axes(&expected, &local);
  show().bone_set_axis_default("head", &m);
  EXPECT_EQ(std::memcmp(&m, &expected, sizeof m), 0) << "the caller's turn is changed in place";
  ASSERT_NE(animation_units.matrix_lists[matrix_list::set_axis], nullptr);
}

// In room A: the show point follows the mover at its offset; a drawn frame
// tells the owner 484 with 1 and places the model at the show point (at
// the feet with the offset switch); with the actor off it only tells.
TEST_F(actor_show_test, a_drawn_room_tells_the_owner_and_places_the_model_at_the_show_point) {
  const vector offset{0.0f, 20.0f, 0.0f};
  EXPECT_EQ(show().replace(&offset), 0u) << "the mover does not run yet";
  const place feet{vector{100.0f, -15.0f, 80.0f}, room_a()};
  actor->mover.set_position(&feet);
  EXPECT_EQ(show().replace(&offset), 0u) << "the point learns its place at the mover's first notice";
  run_for(10);
  show().set_show_radius(80.0f);
  show().show_offset = 20.0f;
  EXPECT_EQ(show().replace(&offset), 1u);
  run_for(200);
  show().set_motion("walk");
  step(0.0f);
  place at{};
  show().show_point.get_place(&at);
  EXPECT_NEAR(at.position.y, 5.0f, 1e-3f) << "the point rose to its offset within a tick";
  EXPECT_EQ(at.in_room, room_a());

  placement hips_local;
  ASSERT_EQ(show().animation().get_bone_matrix(&hips_local, "hips"), 1);
  piece* hips = show().get_bone_object("hips");
  struct row {
    const char* what;
    std::uint32_t on, offset_on;
    float hips_y;  // where the hips piece is drawn
  };
  const float moved_away = -500.0f;
  for (const row& r : {row{"at the show point", 1, 0, 5.0f + hips_local.position.y},
                       row{"at the feet", 1, 1, -15.0f + hips_local.position.y},
                       row{"switched off: not placed", 0, 0, moved_away}}) {
    SCOPED_TRACE(r.what);
    actor->heard.clear();
    actor->on = r.on;
    show().show_offset_on = r.offset_on;
    hips->place.position.y = moved_away;
    draw();
    EXPECT_GT(actor->notices(1), 0) << "told while on or off";
    EXPECT_NEAR(hips->place.position.y, r.hips_y, 1e-3f);
  }
  // Placed by the owner without a notice.
  actor->heard.clear();
  actor->on = 1;
  show().show_offset_on = 0;
  hips->place.position.y = moved_away;
  show().show_now();
  EXPECT_NEAR(hips->place.position.y, 5.0f + hips_local.position.y, 1e-3f);
  EXPECT_TRUE(actor->heard.empty());
}

// The owner ends with its actor inside a frame notice (a mark, a wrap
// forwards or backwards): the show and its mover are released and their
// memory freed there, and animate touches nothing of them afterwards
// (AddressSanitizer sees any read).
TEST_F(actor_show_test, an_owner_that_ends_inside_a_frame_notice_is_not_touched_again) {
  struct row {
    const char* what;
    float from, speed, step;
    int stop_mark;  // -1: none
  };
  static std::unique_ptr<show_actor>* holder;
  holder = &actor;
  for (const row& r : {row{"at a stopping mark", 3.2f, 1.0f, 3.2f, 5}, row{"at a forward wrap", 7.5f, 1.0f, 1.0f, -1},
                       row{"at a backward wrap", 0.5f, -1.0f, 2.0f, -1},
                       row{"at a mark after a wrap", 6.5f, 1.0f, 3.0f, 1}}) {
    SCOPED_TRACE(r.what);
    if (!actor) {
      actor = std::make_unique<show_actor>();
      actor->build();
      actor->show.set_animation("level.vesk/walker_anim");
    }
    show().set_motion("walk");
    show().frame = r.from;
    show().frame_speed = r.speed;
    if (r.stop_mark >= 0) show().stop_at_frame(r.stop_mark);
    actor->on_notice = [](show_actor* self, command* cmd) {
      if (command_int(cmd, 0) != msg_frame_mark) return;
      self->tear_down();
      holder->reset();
    };
    event_control.event_time += r.step;
    actor_show& s = show();
    s.animate();
    EXPECT_EQ(actor, nullptr) << "the owner ended inside the notice";
  }
  actor = std::make_unique<show_actor>();
  actor->build();
}

TEST_F(actor_show_test, unknown_messages_at_the_show_are_fatal) {
  command odd[1] = {command_word(std::int32_t{msg_switch_on})};
  EXPECT_FATAL_MATCH("object: Nem kiertekelheto command !.*test:: actor.*actor \\(show\\):: Error code: E5200",
                     actor_show::object(&show(), odd));
  EXPECT_FATAL_MATCH("show::point: Nem kiertekelheto command !.*E5165", actor_show::point_handler(&show(), odd));
}

}  // namespace
