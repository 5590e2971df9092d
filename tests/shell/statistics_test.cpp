// The frame statistics on an injected counter: frame rate, phase times,
// measuring averages, and the texts of the panel's frame row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/timestamp.h"
#include "core/messages.h"
#include "render/scene/camera.h"
#include "render/scene/piece.h"
#include "render/scene/room.h"
#include "render/scene/scene_frame.h"
#include "shell/display/statistics.h"
#include "text_font_support.h"

namespace {

// The counter in ticks of 1/1024000 s: a reading (ticks >> 10) is one
// millisecond.
std::uint64_t fake_ticks = 0;
std::uint64_t fake_counter() { return fake_ticks; }
void advance_ms(std::uint64_t ms) { fake_ticks += ms * 1024; }

// Swaps the process-wide timestamp for one driven by fake_ticks, so time moves only when a test
// calls advance_ms. The whole object is copied first, which also undoes a test's own changes to
// it, such as a counter rate of 0.
class statistics_test : public font_test::font_fixture {
 protected:
  timestamp_class saved;
  void SetUp() override {
    font_fixture::SetUp();
    saved = global_timestamp;
    global_timestamp.counts_per_second = 1024000;
    global_timestamp.counter = fake_counter;
    fake_ticks = 0;
    // Comes after the counter is replaced and zeroed, so that a reading taken during init already
    // belongs to the fake time.
    statistics.init();
  }
  void TearDown() override {
    statistics.release();
    global_timestamp = saved;
    font_fixture::TearDown();
  }
  // One frame: projection p ms (drawing d of them), present s ms, rest r ms.
  void frame(std::uint64_t p, std::uint64_t d, std::uint64_t s, std::uint64_t r) {
    // The drawing span lies inside the projection span, so a frame lasts p + s + r and d adds
    // nothing. d must not exceed p, because the unsigned p - d would wrap.
    statistics.frame_begin();
    statistics.projection_timer_start();
    statistics.drawing_timer_start();
    advance_ms(d);
    statistics.drawing_timer_stop();
    advance_ms(p - d);
    statistics.projection_timer_stop();
    advance_ms(r);
    statistics.present_timer_start();
    advance_ms(s);
    statistics.present_timer_stop();
    statistics.frame_end();
  }
};

TEST_F(statistics_test, the_frame_rate_changes_once_a_second_has_passed) {
  EXPECT_EQ(statistics.panel_shown, 1);
  for (int i = 0; i < 29; ++i) frame(10, 5, 10, 14);  // 34 ms a frame: 986 ms
  EXPECT_FLOAT_EQ(statistics.frame_rate, 0.0f);
  frame(10, 5, 10, 14);  // 1020 ms
  // The rate is the number of frames counted, not scaled by the actual span: 30 frames in 1020 ms
  // give 30, not 29.4.
  EXPECT_FLOAT_EQ(statistics.frame_rate, 30.0f);
  for (int i = 0; i < 20; ++i) frame(20, 5, 20, 10);  // 50 ms: 1000 ms more
  EXPECT_FLOAT_EQ(statistics.frame_rate, 20.0f);
  // The total runs on across rate changes: 30 + 20.
  EXPECT_EQ(statistics.frames, 50);
}

TEST_F(statistics_test, each_frame_shows_its_own_figures_and_the_rest_is_never_negative) {
  frame(12, 7, 5, 3);
  EXPECT_EQ(statistics.frame_ms, 20);
  // Order: frame, rest, projection, drawing, present, hardware. Rest is what projection and
  // present leave of the frame: 20 - 12 - 5 = 3; drawing is already part of projection.
  const std::int32_t own[shown_figure::count] = {20, 3, 12, 7, 5, 0};
  for (int i = 0; i < shown_figure::count; ++i) EXPECT_EQ(statistics.shown[i], own[i]) << i;
  // Phases that overlap the frame's end: projection and present beyond the frame.
  statistics.frame_begin();
  // Written straight into the fields in place of timer calls. The rest would come to 10 - 30 - 40
  // = -60 and is held at 0.
  statistics.projection_ms = 30;
  statistics.present_ms = 40;
  advance_ms(10);
  statistics.frame_end();
  EXPECT_EQ(statistics.rest_ms, 0);
  // Hardware drawing adds raw counts, one reading per ms here.
  statistics.frame_begin();
  // Two spans in one frame show that hardware time adds up: 3 + 3 = 6 readings.
  for (int i = 0; i < 2; ++i) {
    statistics.hardware_timer_start();
    advance_ms(3);
    statistics.hardware_timer_stop();
  }
  statistics.frame_end();
  EXPECT_EQ(statistics.shown[shown_figure::hardware], 6);
}

TEST_F(statistics_test, measuring_averages_the_frames_begun_after_it_was_switched_on) {
  struct row {
    bool between_frames;  // switched on between two frames, else inside one
  } rows[] = {{true}, {false}};
  for (const row& r : rows) {
    frame(100, 50, 100, 100);  // outside the period
    if (r.between_frames) {
      statistics.set_measuring(1);
    } else {
      // This frame begins before measuring is on, so it shows its own 90 ms and stays out of the
      // averages that follow.
      statistics.frame_begin();
      statistics.set_measuring(1);
      advance_ms(90);
      statistics.frame_end();
      EXPECT_EQ(statistics.shown[shown_figure::frame], 90) << "the switching frame shows itself";
    }
    // k frames of known phases.
    const std::uint64_t lengths[][4] = {{10, 4, 6, 4}, {20, 8, 2, 8}, {30, 12, 4, 2}};
    std::int64_t sums[shown_figure::count] = {};
    int k = 0;
    for (const auto& l : lengths) {
      frame(l[0], l[1], l[2], l[3]);
      ++k;
      const std::int64_t values[shown_figure::count] = {std::int64_t(l[0] + l[2] + l[3]), std::int64_t(l[3]),
                                                        std::int64_t(l[0]), std::int64_t(l[1]),
                                                        std::int64_t(l[2]), 0};
      for (int i = 0; i < shown_figure::count; ++i) {
        sums[i] += values[i];
        // The average is the truncated quotient of the whole sum, not an average of earlier
        // averages. The frame figure goes 20, then 50 / 2 = 25, then 86 / 3 = 28.
        EXPECT_EQ(statistics.shown[i], std::int32_t(sums[i] / k)) << "figure " << i << " after " << k;
      }
    }
    statistics.set_measuring(0);
    frame(1, 1, 1, 1);
    // With measuring off the figure is the frame's own 1 + 1 + 1 again, with nothing left of the
    // earlier sums.
    EXPECT_EQ(statistics.shown[shown_figure::frame], 3);
  }
}

TEST_F(statistics_test, the_frame_row_holds_the_rate_and_the_shown_figures) {
  statistics.frame_rate = 61.0f;
  const std::int32_t shown[shown_figure::count] = {16, 3, 9, 4, 2, 5};
  for (int i = 0; i < shown_figure::count; ++i) statistics.shown[i] = shown[i];
  char texts[statistics_row_numbers][16];
  statistics_panel.row_texts(texts);
  // The rate comes first, then the figures in order, except that the fourth text is projection
  // without drawing: 9 - 4 = 5.
  const std::vector<std::string> expected = {"61", "16", "3", "5", "4", "2", "5"};
  for (int i = 0; i < statistics_row_numbers; ++i) EXPECT_EQ(texts[i], expected[i]) << i;
  // Without a counter every reading and figure is 0.
  global_timestamp.counts_per_second = 0;
  // A hardware figure other than 0, so that the text "0" can only come from the missing counter
  // rate.
  statistics.shown[shown_figure::hardware] = 5120;
  statistics_panel.row_texts(texts);
  EXPECT_STREQ(texts[6], "0");
  frame(5, 2, 5, 5);
  for (int i = 0; i < shown_figure::count; ++i) EXPECT_EQ(statistics.shown[i], 0) << i;
}

TEST_F(statistics_test, the_panel_font_is_the_menu_font_at_24_units) {
  EXPECT_EQ(statistics_panel.font.loaded, 1u);
  EXPECT_STREQ(statistics_panel.font.prefix, "menu.vesk/");
  EXPECT_FLOAT_EQ(statistics_panel.font.line_height, 24.0f);
  // The slot stays -1 until a panel is projected; project_panel makes it 0 in the next test.
  EXPECT_EQ(statistics_panel.slot, -1);
}

TEST_F(statistics_test, a_drawn_room_places_the_frame_row_over_the_view_once) {
  camera c;
  c.init();
  c.set_focus(320.0f);
  c.set_rectangle_clip(-320, -240, 320, 240, 320, 240);
  room r{};
  r.init();
  c.in_room = &r;
  scene_frame.active_camera = &c;
  scene_frame.current_room = &r;
  statistics.frame_row = 1;  // the main loop's start-up switches it on
  statistics.frame_rate = 30.0f;
  statistics.shown[shown_figure::frame] = 1234;

  statistics_panel.project_panel();
  EXPECT_EQ(statistics_panel.slot, 0);
  EXPECT_EQ(statistics_panel.room_points[0].is_connected(), 1);
  // A list message whose record is the room's drawing notice: listed, then drawn.
  command notice = command_word(std::int32_t{msg_room_visible});
  // The second word carries the address of the notice, so notice has to outlive both the add and
  // the remove call.
  command add[2] = {command_word(std::int32_t{msg_list_add}), command_word(&notice)};
  statistics_panel.room_points[1].call(add);
  EXPECT_EQ(statistics_panel.room_points[0].is_connected(), 0) << "drawn once until linked again";
  EXPECT_EQ(statistics_panel.peer_list.is_connected(), 1);
  command remove[2] = {command_word(std::int32_t{msg_list_remove}), command_word(&notice)};
  statistics_panel.room_points[1].call(remove);
  EXPECT_EQ(statistics_panel.peer_list.is_connected(), 0);

  EXPECT_EQ(statistics_panel.font.placement_mode, text_placement::screen);
  std::vector<placed_string*> row;
  // The font's list starts with the string placed last; inserting each one at the front brings the
  // row back to left-to-right order.
  for (placed_string* s = statistics_panel.font.strings; s; s = s->next) row.insert(row.begin(), s);
  ASSERT_EQ(row.size(), std::size_t(statistics_row_numbers));
  const int lengths[statistics_row_numbers] = {2, 4, 1, 1, 1, 1, 1};  // "30", "1234", then "0"s
  for (int i = 0; i < statistics_row_numbers; ++i) {
    EXPECT_FLOAT_EQ(row[i]->position.x, statistics_row_x[i]) << i;
    EXPECT_FLOAT_EQ(row[i]->transparency, 0.2f);
    EXPECT_EQ(row[i]->glyph_count, lengths[i]) << i;
    EXPECT_EQ(row[i]->glyphs()[0].glyph->in_room, &r);
  }
  // Hidden: a drawing notice changes nothing.
  statistics.panel_shown = 0;
  statistics_panel.room_points[0].call(&notice);
  // row.back() was the head of the list before the call, so an unchanged head means no string was
  // added.
  EXPECT_EQ(statistics_panel.font.strings, row.back());
  r.end_frame();
  // The glyphs of these strings point at r, a local of this test, so they are dropped before it
  // goes out of scope.
  statistics_panel.font.remove_all_strings();
  // scene_frame outlives the test, and its pointers to the local camera and room would otherwise
  // dangle.
  scene_frame.active_camera = nullptr;
  scene_frame.current_room = nullptr;
}

}  // namespace
