// The camera device: its draw and pre-draw events per frame, what it needs
// before it draws, the game mode it belongs to, the projection from the zoom
// and the view it hands to the camera. The test's frame driver stands in for
// the scene control's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/report_capture.h"
#include "render/engine.h"
#include "render/light/ambient_light.h"
#include "render/scene/scene_frame.h"
#include "shell/devices/camera_device.h"
#include "shell_test_support.h"

using namespace shell_test;

namespace {

// What happened, with the event time: owner notices, drawings, ambient light.
struct happening {
  std::string what;
  float time;
  bool operator==(const happening&) const = default;
};
// Shared by the handlers and the drawing hook, so one list holds their order as well as their
// times. The fixture empties it before a test; a test with several phases clears it again itself.
std::vector<happening> happened;

std::int32_t owner_a(void*, command* cmd) {
  // The identify request is answered and left out of the list. The names given here, "game" and
  // "viewer", are what the fatal-report test expects at the end of its trail.
  if (command_int(cmd, 0) == msg_identify) {
    report_identify(command_ptr<char>(cmd, 1), "game", "viewer", "");
    return 0;
  }
  happened.push_back({"a" + std::to_string(command_int(cmd, 0)), event_control.event_time});
  return 0;
}
std::int32_t owner_b(void*, command* cmd) {
  happened.push_back({"b" + std::to_string(command_int(cmd, 0)), event_control.event_time});
  return 0;
}

camera* drawn_camera = nullptr;
vector seen_point;  // the test's world point in the drawn camera's coordinates
// A drawing, after the global ambient light in force when it began (none
// while it is black).
void record_frame(camera* c) {
  drawn_camera = c;
  // A fixed point, so a change in seen_point between two drawings comes from the camera's view
  // alone.
  const vector world{15.0f, 2.0f, 0.0f};
  placement::to_world(&seen_point, &world, &c->view);
  const vector& a = get_ambient_light();
  // Skipping black keeps the lists of tests without an ambient colour down to notices and
  // drawings. One nonzero component is enough for an entry.
  if (a.x != 0.0f || a.y != 0.0f || a.z != 0.0f)
    happened.push_back({"ambient " + std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(a.z),
                        event_control.event_time});
  happened.push_back({"draw", event_control.event_time});
}
const vector black{0.0f, 0.0f, 0.0f};

class camera_device_test : public game_fixture {
 protected:
  void SetUp() override {
    game_fixture::SetUp();
    happened.clear();
    scene_frame.init();
    scene_frame.hooks.project_by_camera = &record_frame;
    // The screen is a global that the zoom test changes for each row; the copy lets TearDown put
    // back what was there before 640 by 480.
    saved_screen = engine.screen;
    engine.screen.width = 640;
    engine.screen.height = 480;
    camera_device_hooks = {nullptr};
    set_ambient_light(&black);
  }
  void TearDown() override {
    camera_device_hooks = {nullptr};
    set_ambient_light(&black);
    engine.screen = saved_screen;
    scene_frame.init();
    game_fixture::TearDown();
  }
  // A device ready to draw: enabled, zoomed, placed and looking along +x.
  static void make_ready(camera_device* d, owner_handler owner) {
    d->owner = owner_callback{nullptr, owner};
    d->init();
    d->refresh_projection();
    d->enabled = 1;
    const place at{{10.0f, 0.0f, 0.0f}, nullptr};
    d->set_position(&at);
    const vector ahead{1.0f, 0.0f, 0.0f};
    d->set_axes(&ahead);
  }
  engine_screen saved_screen;
};

TEST_F(camera_device_test, draws_once_per_frame_at_the_target_time_after_the_pre_draw_notice) {
  camera_device d;
  make_ready(&d, &owner_a);
  d.pre_draw_wanted = 1;
  probe other;
  other.construct(1);
  other.on_message = [](probe*, command*) { happened.push_back({"other", event_control.event_time}); };
  // 18 lies between the pre-draw time 15 and the draw time 20, so its place in the list shows that
  // the scheduler runs other events between the two.
  other.at(18.0f, 1000);  // an event of the frame after the pre-draw time
  frame(20);
  frame(20);
  // The first frame ends at 20: the pre-draw notice comes 5 earlier at 15, then the owner's draw
  // notice and the drawing share 20. The second frame repeats this at 35 and 40.
  EXPECT_EQ(happened, (std::vector<happening>{{"a429", 15.0f},
                                              {"other", 18.0f},
                                              {"a428", 20.0f},
                                              {"draw", 20.0f},
                                              {"a429", 35.0f},
                                              {"a428", 40.0f},
                                              {"draw", 40.0f}}));
  // With an ambient colour the light is set right before each drawing; the
  // device without a pre-draw wish gets no 429.
  happened.clear();
  d.set_ambient(0.25f, 0.5f, 1.0f);
  d.pre_draw_wanted = 0;
  frame(20);
  // The third frame ends at 60. The owner hears 428 before the light is set, and the light is
  // already in force when the drawing hook reads it.
  EXPECT_EQ(happened, (std::vector<happening>{
                          {"a428", 60.0f}, {"ambient 0.250000 0.500000 1.000000", 60.0f}, {"draw", 60.0f}}));
  other.user.destroy();
  d.release();
}

TEST_F(camera_device_test, it_draws_only_when_enabled_placed_and_positioned_but_always_tells_its_owner) {
  struct row {
    const char* what;
    std::int32_t enabled, placement_valid, position_set;
    bool draws;
  };
  // Apart from the ready row, a row clears one condition and leaves the other two set, so a
  // missing drawing can be put down to that condition.
  const row rows[] = {
      {"ready", 1, 1, 1, true},          {"disabled", 0, 1, 1, false},
      {"never placed", 1, 0, 1, false},  {"never given a position", 1, 1, 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // SetUp clears the list once per test, not per row. Without this the notices of earlier rows
    // would be counted again.
    happened.clear();
    camera_device d;
    make_ready(&d, &owner_a);
    // The flags are overwritten after make_ready has set the device up, which undoes one step of
    // it without needing a second way to build a device.
    d.enabled = r.enabled;
    d.placement_valid = r.placement_valid;
    d.position_set = r.position_set;
    frame(20);
    frame(20);
    // Counts are compared and not times, because the game clock runs on from row to row. Two
    // frames give two notices in each row, and two drawings or none.
    std::size_t notices = 0, draws = 0;
    for (const happening& h : happened) {
      if (h.what == "a428") ++notices;
      if (h.what == "draw") ++draws;
    }
    EXPECT_EQ(notices, 2u);
    EXPECT_EQ(draws, r.draws ? 2u : 0u);
    d.release();
  }
}

TEST_F(camera_device_test, only_the_device_of_the_current_game_mode_draws) {
  camera_device in_play, in_menu;
  // This device is made in the mode the fixture leaves current, and the next one after the switch
  // to the option menu. That moment decides which frames reach them.
  make_ready(&in_play, &owner_a);
  game_mode::set(game_mode::option_menu);
  make_ready(&in_menu, &owner_b);
  game_mode::set(game_mode::play);
  frame(20);
  EXPECT_EQ(happened, (std::vector<happening>{{"a428", 20.0f}, {"draw", 20.0f}}));
  EXPECT_EQ(drawn_camera, &in_play.view);
  happened.clear();
  game_mode::set(game_mode::option_menu);
  frame(20);
  // The menu's first frame ends at 20, not 40: time runs separately for each mode. Back in play,
  // the next frame ends at 40, going on from play's own 20.
  EXPECT_EQ(happened, (std::vector<happening>{{"b428", 20.0f}, {"draw", 20.0f}}));
  EXPECT_EQ(drawn_camera, &in_menu.view);
  game_mode::set(game_mode::play);
  happened.clear();
  frame(20);
  EXPECT_EQ(happened, (std::vector<happening>{{"a428", 40.0f}, {"draw", 40.0f}}));
  // Each device is released with its own mode current, the same mode it was initialised in, and
  // play is left current at the end.
  game_mode::set(game_mode::option_menu);
  in_menu.release();
  game_mode::set(game_mode::play);
  in_play.release();
}

TEST_F(camera_device_test, a_second_tick_queues_nothing_while_the_events_are_pending) {
  camera_device d;
  make_ready(&d, &owner_a);
  d.pre_draw_wanted = 1;
  // The tick carries the frame's target time, 30, as its second word. Calling the loop point
  // directly queues the events without running them, so they can still be looked at.
  command tick[2] = {command_word(std::int32_t{msg_tick}), command_word(30.0f)};
  d.loop_point.call(tick);
  d.loop_point.call(tick);
  // The user's events form a linked list, walked here from the earliest. Two ticks must leave two
  // entries: the pre-draw at 30 - 5 = 25 and the draw at 30.
  std::vector<std::pair<float, std::int32_t>> queued;
  for (timed_event* e = d.timer_user.first_event; e != nullptr; e = e->next)
    queued.push_back({e->time, command_int(e->message, 0)});
  const std::vector<std::pair<float, std::int32_t>> expected = {{25.0f, msg_camera_pre_draw},
                                                                {30.0f, msg_camera_draw}};
  EXPECT_EQ(queued, expected);
  // The pre-draw message takes along the lead as a float, 5 for an event at 25 and a drawing at
  // 30.
  EXPECT_EQ(command_float(d.timer_user.first_event->message, 1), 5.0f);
  d.release();
}

TEST_F(camera_device_test, the_zoom_sets_the_clip_rectangle_over_the_screen_and_the_focus) {
  struct row {
    std::int32_t width, height;
    float zoom;
    float rectangle[4];
    float centre_x, centre_y, focus;
  };
  // The rectangle reaches half the screen size to either side of zero and the centre is that half.
  // The focus is zoom * width / 320: 150 * 640 / 320 = 300, 100 * 800 / 320 = 250, and at width
  // 320 the zoom itself.
  const row rows[] = {
      {640, 480, 150.0f, {-320, -240, 320, 240}, 320, 240, 300.0f},
      {800, 600, 100.0f, {-400, -300, 400, 300}, 400, 300, 250.0f},
      {320, 200, 300.0f, {-160, -100, 160, 100}, 160, 100, 300.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.width);
    // The size must be in place before set_zoom, which derives the rectangle, centre and focus
    // from it.
    engine.screen.width = r.width;
    engine.screen.height = r.height;
    camera_device d;
    d.owner = owner_callback{nullptr, &owner_a};
    d.init();
    // Init alone gives a zoom of 150; the row's value replaces it on the next line.
    EXPECT_EQ(d.zoom, 150.0f);
    d.set_zoom(r.zoom);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.view.rectangle[i], r.rectangle[i]) << i;
    EXPECT_EQ(d.view.centre_x, r.centre_x);
    EXPECT_EQ(d.view.centre_y, r.centre_y);
    EXPECT_EQ(d.view.focus, r.focus);
    clip_description clip;
    EXPECT_EQ(d.get_clip_description(&clip), 0);
    // The clip edges lie around zero, so the width is their difference: 320 - (-320) = 640 in the
    // first row.
    EXPECT_EQ(clip.right - clip.left, r.width);
    d.release();
  }
}

TEST_F(camera_device_test, the_camera_looks_from_the_position_along_the_axes_the_owner_gave) {
  camera_device d;
  make_ready(&d, &owner_a);
  frame(20);
  // From (10, 0, 0) along +x with y up, the world point (15, 2, 0) lies 5
  // ahead and 2 up; x points to the right of the view, which is -z.
  EXPECT_NEAR(seen_point.x, 0.0f, 1e-6f);
  EXPECT_NEAR(seen_point.y, 2.0f, 1e-6f);
  EXPECT_NEAR(seen_point.z, 5.0f, 1e-6f);
  // The device holds the camera's placement: the view point and the axes.
  EXPECT_EQ(d.where.position.x, 10.0f);
  EXPECT_NEAR(d.where.axis_z.x, 1.0f, 1e-6f);
  // A degenerate direction keeps the axes; a new one turns the view.
  const vector none{0.0f, 0.0f, 0.0f};
  // A zero vector has no direction to turn to. The frame after it must still see the point 5
  // ahead, as before the call.
  d.set_axes(&none);
  frame(20);
  EXPECT_NEAR(seen_point.z, 5.0f, 1e-6f);
  const vector back{-1.0f, 0.0f, 0.0f};
  d.set_axes(&back);
  frame(20);
  // Looking along -x from x = 10, the point at x = 15 is 5 behind, hence -5. Its height stays 2,
  // because turning round does not tip the view over.
  EXPECT_NEAR(seen_point.z, -5.0f, 1e-6f);
  EXPECT_NEAR(seen_point.y, 2.0f, 1e-6f);
  d.release();
}

TEST_F(camera_device_test, unknown_messages_and_a_refused_event_are_fatal) {
  const std::string labels = "game device:: camera:: ";
  const std::string trail = "\n\n <-  game:: viewer ";
  // Static, because the statements in the table are plain function pointers: their lambdas cannot
  // capture, but they can use a static local.
  static camera_device d;
  d.owner = owner_callback{nullptr, &owner_a};
  d.init();
  struct row {
    const char* code;
    const char* message;
    void (*statement)();
  };
  // The first row goes to the loop point and the other two to the timer user. A tick is valid for
  // the loop point yet fatal for the timer user, so each entry has its own set of messages.
  const row rows[] = {
      {"E5064", "event_loop_user: Nem kiertekelheto command !",
       [] {
         command cmd[1] = {command_word(std::int32_t{msg_sync})};
         d.loop_point.call(cmd);
       }},
      {"E5063", "event_connect: Nem kiertekelheto command !",
       [] {
         command cmd[1] = {command_word(std::int32_t{msg_tick})};
         d.timer_user.call(cmd);
       }},
      {"E1000", "event_connect: Tul sok egyideju esemeny erkezett !",
       [] {
         command cmd[1] = {command_word(std::int32_t{msg_event_refused})};
         d.timer_user.call(cmd);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_REPORT((labels + r.message + "  " + trail).c_str(), (labels + "Error code: " + r.code).c_str(),
                  r.statement());
  }
  d.release();
}

}  // namespace
