// The frame statistics: the length of each frame and of its phases (scene
// projection, software drawing, present, hardware drawing), the frame rate,
// the averages over a measuring period, and the panel that shows them with
// the text font in the rooms near the camera. It measures; it decides
// nothing about the frame. Game thread only.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "shell/display/text_font.h"

// The figures on the panel, in the order of the shown words.
namespace shown_figure {
constexpr int frame = 0;
constexpr int rest = 1;
constexpr int projection = 2;
constexpr int drawing = 3;
constexpr int present = 4;
constexpr int hardware = 5;
constexpr int count = 6;
}  // namespace shown_figure

// The font of the panel.
constexpr const char* statistics_font_prefix = "menu.vesk/";
constexpr float statistics_font_design_height = 88.0f;
constexpr float statistics_font_design_baseline = 66.0f;
constexpr float statistics_font_projected_height = 24.0f;
// The rooms around the camera that hear when they are drawn.
constexpr float statistics_panel_radius = 1000.0f;
// The x of each number of the frame row.
constexpr int statistics_row_numbers = 7;
extern const float statistics_row_x[statistics_row_numbers];

struct statistics_record {
  std::int32_t panel_shown;  // 1 after init; the main loop hides it
  std::int32_t frame_row;    // the frame figures' row on
  // Phases: a timer's start reading and this frame's milliseconds (the
  // hardware phase in counts), with their sums over the measuring period.
  std::uint32_t projection_start;
  std::int32_t projection_ms;
  float projection_sum;
  std::uint32_t drawing_start;
  std::int32_t drawing_ms;
  float drawing_sum;
  std::int32_t frames;  // frames begun since init
  std::uint32_t frame_start;
  std::int32_t frame_ms;
  float frame_sum;
  std::int32_t rate_frames;  // frames since the last frame-rate reading
  std::uint32_t rate_start;
  float frame_rate;
  std::uint32_t present_start;
  std::int32_t present_ms;
  float present_sum;
  std::int32_t rest_ms;  // frame - projection - present, at least 0
  float rest_sum;
  std::uint32_t hardware_start;
  std::int32_t hardware_counts;
  float hardware_sum;
  std::int32_t measuring;
  std::int32_t measure_start_frame;  // frames when the period began
  std::int32_t summing;              // the period's first frame has begun
  std::int32_t shown[shown_figure::count];
  std::int32_t engine_memory;  // the third figure of engine__get_memory_use

  void init();
  void release();
  void frame_begin();
  void frame_end();
  void set_measuring(std::int32_t value);

  void projection_timer_start();
  void projection_timer_stop();
  void drawing_timer_start();
  void drawing_timer_stop();
  void present_timer_start();
  void present_timer_stop();
  void hardware_timer_start();
  void hardware_timer_stop();
};

extern statistics_record statistics;

// The panel: two room points sharing one peer list, a connector slot and
// the font it writes with.
struct statistics_panel_class {
  connect_point room_points[2];
  connect_point peer_list;  // the rooms' list protocol: the shared peer chain
  std::int32_t slot;        // -1: nothing linked
  text_font font;

  // Scene projection, every frame: while the panel is shown, links it into
  // the camera's room and the rooms around it.
  void project_panel();
  // On a room's drawing: the frame row placed on the screen and projected.
  void draw();
  // The texts of the frame row, as draw() places them.
  void row_texts(char texts[statistics_row_numbers][16]) const;
  void unlink_rooms();

  static std::int32_t room_point(connect_point* point, command* cmd);
};

extern statistics_panel_class statistics_panel;
