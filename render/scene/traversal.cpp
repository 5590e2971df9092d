// The visible-room traversal: a depth-first walk from the camera's room
// through open windows that face the eye and whose projected box meets the
// box of the chain of windows (from the camera's clip window on) that leads
// to them, so that a room seen through no pixel is not entered. Here too,
// unused by the walk: the sign codes of a point against a window's view
// planes and the overlap of two windows from them.
#include <algorithm>
#include <cstdint>

#include "core/memory_simple.h"
#include "core/placement.h"
#include "render/scene/camera.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "render/scene/window_walk.h"

namespace {

constexpr std::uint32_t in_front_bit = window_code_in_front;

// A box on the projection plane at the focus: pixels from the screen
// centre, y upwards.
struct screen_box {
  float x0, y0, x1, y1;
  bool empty() const { return x0 > x1 || y0 > y1; }
  bool inside(const screen_box& b) const { return x0 >= b.x0 && x1 <= b.x1 && y0 >= b.y0 && y1 <= b.y1; }
};

screen_box meet(const screen_box& a, const screen_box& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

screen_box join(const screen_box& a, const screen_box& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Pixels added on every side of a projected box, for the rasteriser's
// rounding and the projection's own.
constexpr float box_margin = 2.0f;
// Windows are cut at this depth before they are projected (a fraction of
// the eye tolerance): a window the eye stands farther than the tolerance
// from has no point nearer the eye than that, so what lies closer to the
// eye's plane projects hundreds of focus lengths off the screen.
constexpr float depth_floor_by_tolerance = 0.002f;

// What the traversal keeps of a window over the frame, after its view edge
// planes (the same frame allocation).
struct window_walk_record {
  screen_box own;     // the window's projected box, with the margin
  screen_box passed;  // the union of the chain boxes the walk passed it with
  std::uint32_t own_state;    // one of the three below
  std::uint32_t passed_side;  // the side (side_a or side_b) from which the walk passed it
};
constexpr std::uint32_t own_unknown = 0, own_known = 1, limits_nothing = 2;

constexpr std::int64_t record_vectors = (sizeof(window_walk_record) + sizeof(vector) - 1) / sizeof(vector);

window_walk_record* walk_record(room_window_record* w) {
  return reinterpret_cast<window_walk_record*>(w->view_edge_planes + w->vertex_count);
}

vector* allocate_planes(room_window_record* w) {
  return static_cast<vector*>(
      scene_frame_allocate(scene_frame.frame_memory, std::int64_t(w->vertex_count) + record_vectors, sizeof(vector)));
}

// The box of the window's part at depth `floor` or beyond, projected at the focus.
screen_box projected_box(const room_window_record* w, float focus, float floor) {
  screen_box b{0.0f, 0.0f, -1.0f, -1.0f};
  bool any = false;
  auto add = [&](float x, float y, float z) {
    const float k = focus / z;
    const float px = k * x, py = k * y;
    if (!any) {
      b = {px, py, px, py};
      any = true;
      return;
    }
    b.x0 = std::min(b.x0, px), b.x1 = std::max(b.x1, px);
    b.y0 = std::min(b.y0, py), b.y1 = std::max(b.y1, py);
  };
  const vector* v = w->view_geometry + 2;
  for (std::uint32_t i = 0; i < w->vertex_count; ++i) {
    const vector* p = &v[i];
    const vector* q = &v[i + 1 == w->vertex_count ? 0 : i + 1];
    const bool p_in = p->z >= floor, q_in = q->z >= floor;
    if (p_in) add(p->x, p->y, p->z);
    if (p_in != q_in) {
      const float t = (floor - p->z) / (q->z - p->z);
      add(p->x + t * (q->x - p->x), p->y + t * (q->y - p->y), floor);
    }
  }
  if (!any) return b;
  return {b.x0 - box_margin, b.y0 - box_margin, b.x1 + box_margin, b.y1 + box_margin};
}

void append(std::uintptr_t* chain, const void* p) {
  *scene_control.chains.append(chain) = reinterpret_cast<std::uintptr_t>(p);
}

void clear(std::uintptr_t* chain) {
  if (*chain != empty_chain) scene_control.chains.clear(chain);
}

// The window in camera coordinates: normal turned, centre and vertices carried.
void make_view_geometry(room_window_record* w, const placement* view) {
  memory_simple* frame = scene_frame.frame_memory;
  if (!w->view_edge_planes) w->view_edge_planes = allocate_planes(w);
  if (!w->view_geometry)
    w->view_geometry = static_cast<vector*>(scene_frame_allocate(frame, std::int64_t(w->vertex_count) + 2, sizeof(vector)));
  placement::rotate(&w->view_geometry[0], &w->geometry[0], view);
  placement::array_to_world(w->view_geometry + 1, w->geometry + 1, std::int32_t(w->vertex_count + 1), view);
  walk_record(w)->own_state = own_unknown;
  walk_record(w)->passed_side = 0;
}

// Whether the walk standing in room r may pass window w (entered through
// `clip`): 0 no, 1 for the first time, 2 again with a chain box that the
// boxes it was passed with before do not hold, so that what lies beyond
// is walked again.
std::int32_t accept(room_window_record* w, room* r, room_window_record* clip, const camera* cam) {
  const auto stamp = reinterpret_cast<std::uintptr_t>(cam);
  const std::uint32_t own_side = r == w->room_a ? room_window_record::side_a : room_window_record::side_b;
  const std::uint32_t sides = room_window_record::side_a | room_window_record::side_b;
  bool side_known = false;
  if (w->stamp == stamp) {
    if (w->flags & sides) {
      if (!(w->flags & own_side)) return 0;
      side_known = true;
    }
  } else {
    make_view_geometry(w, &cam->view);
    w->stamp = stamp;
    w->flags &= ~(sides | room_window_record::accepted);
  }
  window_walk_record* record = walk_record(w);
  if ((w->flags & room_window_record::accepted) && record->passed_side != own_side) return 0;
  if (!side_known) {
    const float tolerance = scene_frame.window_tolerance;
    const vector* n = &w->view_geometry[0];
    const vector* v0 = &w->view_geometry[2];
    const vector to_eye{-v0->x, -v0->y, -v0->z};
    float d = vector::dot(&to_eye, n);
    if (r == w->room_a) d = -d;
    if (d >= tolerance) return 0;
    if (d >= -tolerance) {
      // The eye stands in the window's plane: it passes only inside the
      // outline, and the window then limits nothing sideways.
      if (!w->contains_point(&cam->view_point)) return 0;
      for (std::uint32_t i = 0; i < w->vertex_count; ++i) w->view_edge_planes[i] = *n;
      record->own_state = limits_nothing;
    } else {
      const vector apex{-tolerance * n->x, -tolerance * n->y, -tolerance * n->z};
      w->build_view_edge_planes(&apex);
    }
    w->build_view_cone();
    w->flags |= own_side;
  }
  // The box of the chain of windows through w.
  screen_box chain = walk_record(clip)->passed;
  if (record->own_state != limits_nothing) {
    if (record->own_state == own_unknown) {
      record->own = projected_box(w, cam->focus, depth_floor_by_tolerance * scene_frame.window_tolerance);
      record->own_state = own_known;
    }
    chain = meet(chain, record->own);
    if (chain.empty()) return 0;
  }
  // The boxes alone decide: the sign-code overlap of w with `clip` misses
  // windows whose pictures overlap in a strip narrower than a pixel around
  // pixel centres, and a room seen through a column of pixels was left out.
  const bool again = w->flags & room_window_record::accepted;
  if (again && chain.inside(record->passed)) return 0;
  if (again) {
    record->passed = join(record->passed, chain);
    return 2;
  }
  record->passed = chain;
  record->passed_side = own_side;
  w->flags |= room_window_record::accepted;
  return 1;
}

}  // namespace

std::uint32_t room_window_record::point_code(const vector* p) const {
  const float s = (flags & side_a) ? 1.0f : -1.0f;
  const vector v{s * p->x, s * p->y, s * p->z};
  std::uint32_t code = 0;
  if (vector::dot(&v, &view_geometry[0]) < scene_frame.window_tolerance) code |= in_front_bit;
  for (std::uint32_t i = 0; i < vertex_count; ++i)
    if (vector::dot(&v, &view_edge_planes[i]) < 0.0f) code |= 1u << i;
  return code;
}

std::uint32_t room_window_record::full_code() const {
  return in_front_bit | (vertex_count >= 31 ? 0x7FFFFFFFu : (1u << vertex_count) - 1u);
}

std::int32_t room_window_record::overlaps(const room_window_record* b) const {
  const room_window_record* a = this;
  return window_codes_overlap(
      a, b, [a](const vector* p) { return a->point_code(p); }, [b](const vector* p) { return b->point_code(p); });
}

void scene_control_class::find_visible_rooms() {
  camera* cam = scene_frame.active_camera;
  const auto stamp = reinterpret_cast<std::uintptr_t>(cam);
  scene_frame.transparent_count = 0;
  clear(&scene_frame.transparent_chain);
  clear(&touched_rooms);
  clear(&visited_rooms);
  clear(&frame_lights);
  clear(&room_lights);

  room_window_record* camera_clip = cam->get_room_window();
  camera_clip->view_edge_planes = allocate_planes(camera_clip);
  {
    // The screen's own box: the clip rectangle.
    const float* c = cam->rectangle;
    walk_record(camera_clip)->passed = {c[0] - box_margin, c[1] - box_margin, c[2] + box_margin, c[3] + box_margin};
  }
  {
    // The clip window has flag 1: its apex lies behind the eye.
    const vector* n = &camera_clip->view_geometry[0];
    const float t = scene_frame.window_tolerance;
    const vector apex{t * n->x, t * n->y, t * n->z};
    camera_clip->build_view_edge_planes(&apex);
    camera_clip->build_view_cone();
  }
  scene_frame.camera_room = cam->in_room;
  scene_frame.camera_clip_window = camera_clip;

  // Each room entered lists the window it was seen through (its clip).
  auto enter = [&](room* r, room_window_record* clip) {
    if (r->visit != stamp) {
      if (r->visit == 0) append(&touched_rooms, r);
      append(&visited_rooms, r);
      r->visit = stamp;
      r->view_windows = nullptr;
      r->onward_windows = nullptr;
    }
    clip->view_link = r->view_windows;
    r->view_windows = clip;
  };
  enter(cam->in_room, camera_clip);
  walk_room_windows(cam->in_room, &scratch_memory,
                    [&](room_window_record* w, room* current, room_window_record* entry, room* next) {
                      if (w->flags & room_window_record::closed) return false;
                      const std::int32_t passed = accept(w, current, entry ? entry : camera_clip, cam);
                      if (passed != 1) return passed == 2;
                      w->onward_link = current->onward_windows;
                      current->onward_windows = w;
                      enter(next, w);
                      return true;
                    });
  scene_frame.camera_room = cam->in_room;
  scene_frame.camera_clip_window = camera_clip;
  for (std::uintptr_t* slot = chains.first_slot(visited_rooms); slot; slot = chains.next_slot(visited_rooms, slot))
    reinterpret_cast<room*>(*slot)->project();
}
