/*
 * Times each frame and its phases with timestamp readings and writes the results as a row of
 * numbers on the screen. frame_begin clears the phase totals, the timer pairs fill them, and
 * frame_end derives the rest, the rate and either single-frame or averaged figures. The scene
 * control drives the projection and drawing timers and the panel through hooks that init installs
 * and release puts back. The panel links itself into rooms during projection and draws when one of
 * them reports back. Record and panel are two globals that use each other directly.
 */
#include "shell/display/statistics.h"

#include <cstdio>

#include "core/connector8.h"
#include "core/messages.h"
#include "core/timestamp.h"
#include "render/engine.h"
#include "render/scene/camera.h"
#include "render/scene/room.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"

statistics_record statistics;
statistics_panel_class statistics_panel;

// In the order of the values in row_texts. Screen placement divides the view's width into 800
// units, so 24 lies 3 percent in from the left edge.
const float statistics_row_x[statistics_row_numbers] = {24.0f, 72.0f, 144.0f, 216.0f, 288.0f, 360.0f, 408.0f};

namespace {

constexpr float panel_transparency = 0.2f;
// The rooms' list protocol: 66 to 68 carry a point, 64, 65 and 69 are ignored.
constexpr std::int32_t msg_list_first = 64;
constexpr std::int32_t msg_list_last = 69;

// The scene control's hooks as they were before the statistics filled them.
scene_control_hooks hooks_before;

// The difference is taken modulo 2^32, so a counter that wraps in between does no harm: from
// 0xFFFFFFF0 to 0x10 is 32 counts. The interval itself has to fit a signed 32-bit count.
std::int32_t milliseconds_since(std::uint32_t reading) {
  return global_timestamp.to_milliseconds(std::int32_t(global_timestamp.read() - reading));
}

void hook_projection_start() { statistics.projection_timer_start(); }
void hook_projection_stop() { statistics.projection_timer_stop(); }
void hook_drawing_start() { statistics.drawing_timer_start(); }
void hook_drawing_stop() { statistics.drawing_timer_stop(); }
void hook_project_panel() { statistics_panel.project_panel(); }

// Whether the peer list holds the point.
std::int32_t list_holds(const connect_point* list, const connect_point* peer) {
  // Bit value 2 in the link marks a single peer kept in the word itself, as its address plus 2.
  // Otherwise the link leads to a chain of slots, each holding a plain address.
  const std::uintptr_t link = list->link;
  if (link & 2) return link == reinterpret_cast<std::uintptr_t>(peer) + 2 ? 1 : 0;
  for (std::uintptr_t* slot = connect_chain::first_peer(link); slot; slot = connect_chain::next_peer(link, slot))
    if (*slot == reinterpret_cast<std::uintptr_t>(peer)) return 1;
  return 0;
}

}  // namespace

// ---- The record --------------------------------------------------------------

void statistics_record::init() {
  *this = statistics_record{};
  panel_shown = 1;
  rate_start = global_timestamp.read();
  statistics_panel_class& panel = statistics_panel;
  // Both points share one handler and therefore one peer list.
  for (connect_point& p : panel.room_points) p.init(&statistics_panel_class::room_point);
  panel.peer_list.init(&null_handler);
  panel.slot = -1;
  // Has to precede set_font, which first unloads and for that reads the font's loaded flag.
  panel.font.init();
  panel.font.set_font(statistics_font_prefix, statistics_font_design_height, statistics_font_design_baseline,
                      statistics_font_projected_height);
  // Saved before the five hooks are replaced, since release restores from this copy. init and
  // release therefore have to come in pairs.
  hooks_before = scene_control.hooks;
  scene_control.hooks.projection_timer_start = hook_projection_start;
  scene_control.hooks.projection_timer_stop = hook_projection_stop;
  scene_control.hooks.drawing_timer_start = hook_drawing_start;
  scene_control.hooks.drawing_timer_stop = hook_drawing_stop;
  scene_control.hooks.project_panel = hook_project_panel;
}

void statistics_record::release() {
  statistics_panel_class& panel = statistics_panel;
  // The hooks go back first, so the scene control can no longer call a panel whose font is gone.
  scene_control.hooks.projection_timer_start = hooks_before.projection_timer_start;
  scene_control.hooks.projection_timer_stop = hooks_before.projection_timer_stop;
  scene_control.hooks.drawing_timer_start = hooks_before.drawing_timer_start;
  scene_control.hooks.drawing_timer_stop = hooks_before.drawing_timer_stop;
  scene_control.hooks.project_panel = hooks_before.project_panel;
  panel.font.release();
  panel.unlink_rooms();
  panel.peer_list.reset();
}

void statistics_record::frame_begin() {
  frames += 1;
  frame_start = global_timestamp.read();
  // present_ms is not cleared: its timer overwrites the value instead of adding to it, so
  // frame_end uses the latest present that was measured.
  projection_ms = drawing_ms = hardware_counts = 0;
  // The period's sums start with the first frame begun after the switch.
  if (measuring == 1) summing = 1;
}

void statistics_record::frame_end() {
  frame_ms = milliseconds_since(frame_start);
  rate_frames += 1;
  // The rate is the number of frames ended in a window that closes with the first frame end at
  // 1000 ms or later; it is not divided by the window's exact length.
  if (milliseconds_since(rate_start) >= 1000) {
    frame_rate = float(rate_frames);
    rate_frames = 0;
    rate_start = global_timestamp.read();
  }
  // Drawing is not subtracted, because row_texts counts it as a part of projection. The present
  // time may stem from an earlier frame and push the rest below zero: 16 - 10 - 8 gives -2, shown
  // as 0.
  rest_ms = frame_ms - projection_ms - present_ms;
  if (rest_ms < 0) rest_ms = 0;
  const std::int32_t values[shown_figure::count] = {frame_ms, rest_ms, projection_ms,
                                                    drawing_ms, present_ms, hardware_counts};
  if (measuring == 1 && summing) {
    frame_sum += float(frame_ms);
    projection_sum += float(projection_ms);
    drawing_sum += float(drawing_ms);
    present_sum += float(present_ms);
    rest_sum += float(rest_ms);
    hardware_sum += float(hardware_counts);
  }
  // The frame test keeps the divisor above zero. With a start at frame 100 and 165 ms summed by
  // frame 110, the mean 16.5 is cut to 16.
  if (measuring == 1 && summing && frames > measure_start_frame) {
    const float per_frame = 1.0f / float(frames - measure_start_frame);
    const float sums[shown_figure::count] = {frame_sum, rest_sum, projection_sum,
                                             drawing_sum, present_sum, hardware_sum};
    for (int i = 0; i < shown_figure::count; ++i) shown[i] = std::int32_t(sums[i] * per_frame);
  } else {
    for (int i = 0; i < shown_figure::count; ++i) shown[i] = values[i];
  }
  std::int32_t use[6];
  engine__get_memory_use(use);
  engine_memory = use[2];
}

// A frame already under way is left out: summing stays 0 until the next frame_begin, and that
// frame is also the first one the divisor counts. Any value but 1 brings back the single-frame
// figures.
void statistics_record::set_measuring(std::int32_t value) {
  measuring = value;
  if (value != 1) return;
  measure_start_frame = frames;
  summing = 0;
  frame_sum = projection_sum = drawing_sum = present_sum = rest_sum = hardware_sum = 0.0f;
}

void statistics_record::projection_timer_start() { projection_start = global_timestamp.read(); }
void statistics_record::projection_timer_stop() { projection_ms += milliseconds_since(projection_start); }
void statistics_record::drawing_timer_start() { drawing_start = global_timestamp.read(); }
void statistics_record::drawing_timer_stop() { drawing_ms += milliseconds_since(drawing_start); }
void statistics_record::present_timer_start() { present_start = global_timestamp.read(); }
void statistics_record::present_timer_stop() { present_ms = milliseconds_since(present_start); }
void statistics_record::hardware_timer_start() { hardware_start = global_timestamp.read(); }
// Stays in counts; row_texts converts the total once, so short intervals do not each lose their
// fraction of a millisecond.
void statistics_record::hardware_timer_stop() {
  hardware_counts += std::int32_t(global_timestamp.read() - hardware_start);
}

// ---- The panel ---------------------------------------------------------------

void statistics_panel_class::unlink_rooms() {
  for (connect_point& p : room_points) {
    p.disconnect_all();
    p.reset();
  }
}

// Old links are cut first, so they do not pile up from frame to frame. Point 0 goes into the
// camera's room and point 1 into the rooms within the radius; a camera outside any room links
// nothing.
void statistics_panel_class::project_panel() {
  if (statistics.panel_shown != 1) return;
  camera* c = scene_frame.active_camera;
  unlink_rooms();
  slot = 0;
  if (c->in_room) c->in_room->connector.connect(slot, &room_points[0]);
  const place where{c->view_point, c->in_room};
  if (where.in_room) connect_to_rooms_in_sphere(slot, &room_points[1], &where, statistics_panel_radius);
}

// The projection number is shown without the drawing time inside it. Every value fits the 16
// characters with its sign and terminator.
void statistics_panel_class::row_texts(char texts[statistics_row_numbers][16]) const {
  const std::int32_t* s = statistics.shown;
  const long values[statistics_row_numbers] = {
      long(std::int32_t(statistics.frame_rate)),
      long(s[shown_figure::frame]),
      long(s[shown_figure::rest]),
      long(s[shown_figure::projection]) - long(s[shown_figure::drawing]),
      long(s[shown_figure::drawing]),
      long(s[shown_figure::present]),
      long(global_timestamp.to_milliseconds(s[shown_figure::hardware]))};
  for (int i = 0; i < statistics_row_numbers; ++i) std::snprintf(texts[i], 16, "%ld", values[i]);
}

void statistics_panel_class::draw() {
  // Once per linking: project_panel links the panel again next frame.
  unlink_rooms();
  if (statistics.panel_shown != 1) return;
  // The strings are built anew for each drawing, because projecting them on the screen changes the
  // axes of their glyphs.
  font.remove_all_strings();
  const vector origin{0.0f, 0.0f, 0.0f};
  font.set_offset(&origin, text_placement::screen);
  if (statistics.frame_row == 1) {
    char texts[statistics_row_numbers][16];
    row_texts(texts);
    for (int i = 0; i < statistics_row_numbers; ++i) {
      const vector at{statistics_row_x[i], 0.0f, 0.0f};
      font.add_string(texts[i], &at)->set_transparency(panel_transparency);
    }
  }
  font.project_strings();
}

std::int32_t statistics_panel_class::room_point(connect_point*, command* cmd) {
  statistics_panel_class& panel = statistics_panel;
  std::int32_t code = command_int(cmd, 0);
  if (code >= msg_list_first && code <= msg_list_last) {
    auto* peer = command_ptr<connect_point>(cmd, 1);
    switch (code) {
      case msg_list_add:
        panel.peer_list.add_peer(peer);
        break;
      case msg_list_add_if_absent:
        // A peer that is already listed ends the message here, so it does not set off another
        // drawing.
        if (list_holds(&panel.peer_list, peer)) return 0;
        panel.peer_list.add_peer(peer);
        break;
      case msg_list_remove:
        panel.peer_list.remove_peer(peer);
        return 0;
      default:
        return 0;
    }
    // The record the word points to is a message of its own.
    code = command_int(reinterpret_cast<command*>(peer), 0);
  }
  if (code == msg_room_visible || code == msg_room_reached) panel.draw();
  return 0;
}
