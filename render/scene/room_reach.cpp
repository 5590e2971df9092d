// Walks over rooms and windows outside the drawing of a frame: the window
// through which a moving point leaves its room, the rooms that a static
// piece reaches, and the rooms that a moving sphere passes. World coordinates.
#include <cstdint>

#include "core/memory_simple.h"
#include "core/report.h"
#include "render/scene/piece.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "render/scene/window_walk.h"

namespace {

vector minus(const vector* a, const vector* b) { return vector{a->x - b->x, a->y - b->y, a->z - b->z}; }


// The walk shared by the room reach of pieces and of sweeps: from the start
// room through every window that `pass` lets through into a room without a
// visit word; `reached` is called for each room entered. Every room gets
// visit word 0 again at the end.
template <typename Pass, typename Reached>
void reach_walk(room* start, Pass pass, Reached reached, std::uintptr_t* marked) {
  start->visit = 1;
  walk_room_windows(start, scene_frame.scratch_memory, [&](room_window_record* w, room*, room_window_record*, room* next) {
    if (w->flags & room_window_record::closed) return false;
    if (next->visit != 0) return false;
    if (!pass(w)) return false;
    next->visit = 1;
    *scene_frame.chains->append(marked) = reinterpret_cast<std::uintptr_t>(next);
    reached(next);
    return true;
  });
}

void unmark(room* start, std::uintptr_t* marked) {
  start->visit = 0;
  chain_pool* pool = scene_frame.chains;
  for (std::uintptr_t* slot = pool->first_slot(*marked); slot; slot = pool->next_slot(*marked, slot))
    reinterpret_cast<room*>(*slot)->visit = 0;
  if (*marked != empty_chain) pool->clear(marked);
}

// The window's prism over its outline widened by `margin` on every side.
bool near_outline(const room_window_record* w, const vector* p, float margin) {
  const vector* v = w->vertices();
  for (std::uint32_t i = 0; i < w->vertex_count; ++i) {
    const vector d = minus(p, &v[i]);
    if (vector::dot(&d, &w->edge_planes[i]) < -margin) return false;
  }
  return true;
}

// A crossing whose point lo beyond the plane lies outside the window
// although the path went through it: at the corner of two windows that
// point lies outside both.
struct near_crossing {
  room* next;
  float time;
  vector at;
  bool met_inside;  // the path meets the plane inside the outline, not only within lo of it
};

}  // namespace

void scene_control_class::moving_out_from_room(room** out_room, float* out_time, const place* p0, float t0,
                                               vector* p1, float t1) {
  if (!p0->in_room) fatal_report("system", "connect", "E3267", "scene_control::moving_out_from_room: A szoba pointere nulla !");
  if (!p1)
    fatal_report("system", "connect", "E3263", "select moving out/build_select_rooms_local: A celpozicio pointere nulla !");
  const float lo = moving_out_threshold;
  const float hi = scene_frame.window_tolerance;
  room* r = p0->in_room;
  const vector start = p0->position;
  *out_room = nullptr;
  near_crossing nearest{nullptr, 0.0f, {}, false};
  for (std::uint32_t i = 0; i < r->window_count; ++i) {
    room_window_record* w = r->windows[i];
    if (w->flags & room_window_record::closed) continue;
    const float sign = r == w->room_a ? -1.0f : 1.0f;
    const float d0 = sign * w->plane_distance(0, &start);
    if (d0 >= lo) {
      if (d0 >= hi) continue;
      if (!w->contains_point(&start)) continue;
      t1 = t0;
      *p1 = start;
      *out_room = w->other_room(r);
      *out_time = t0;
      continue;
    }
    const float d1 = sign * w->plane_distance(0, p1);
    if (!(d1 >= lo)) continue;
    const float s = (lo - d0) / (d1 - d0);
    const vector x{start.x + s * (p1->x - start.x), start.y + s * (p1->y - start.y), start.z + s * (p1->z - start.z)};
    const float t = t0 + s * (t1 - t0);
    if (!w->contains_point(&x)) {
      // The point where the path meets the plane (the start when it is past
      // the plane already) decides, within lo of the outline.
      vector c = start;
      if (d0 < 0.0f) {
        const float q = -d0 / (d1 - d0);
        c = vector{start.x + q * (p1->x - start.x), start.y + q * (p1->y - start.y), start.z + q * (p1->z - start.z)};
      }
      const bool met_inside = w->contains_point(&c) != 0;
      if (!met_inside && !near_outline(w, &c, lo)) continue;
      if (nearest.next == nullptr || t < nearest.time || (t == nearest.time && met_inside && !nearest.met_inside))
        nearest = near_crossing{w->other_room(r), t, x, met_inside};
      continue;
    }
    t1 = t;
    *p1 = x;
    *out_room = w->other_room(r);
    *out_time = t;
  }
  // A near crossing counts only before every crossing inside a window (two
  // windows side by side in one plane: the one crossed inside wins).
  if (nearest.next != nullptr && (*out_room == nullptr || nearest.time < *out_time)) {
    *p1 = nearest.at;
    *out_room = nearest.next;
    *out_time = nearest.time;
  }
}

void room_reach_sphere(piece* p) {
  p->make_world_placement();
  p->make_view_points();
  const float r = p->radius;
  const vector centre = p->view_placement.position;
  const vector* points = p->view_points;
  const std::uint32_t vertex_count = p->vertex_count;
  const float tolerance = 0.5f;
  std::uintptr_t marked = empty_chain;
  room* start = p->in_room;
  reach_walk(
      start,
      [&](room_window_record* w) {
        const float d = w->plane_distance(0, &centre);
        if (!(r * r >= d * d)) return false;
        const vector to_centre = minus(&centre, w->centre());
        if (!(w->radius * w->radius + r * r >= vector::dot(&to_centre, &to_centre))) return false;
        for (std::uint32_t v = 0; v < vertex_count; ++v) {
          float dv = w->plane_distance(0, &points[v]);
          if (d < 0.0f) dv = -dv;
          if (dv < tolerance) return true;
        }
        return false;
      },
      [](room*) {}, &marked);
  p->end_frame();
  scene_frame.frame_memory->free_to_mark(scene_frame.frame_memory->base);
  scene_frame.scratch_memory->free_to_mark(scene_frame.scratch_memory->base);
  start->add_piece(p);
  chain_pool* pool = scene_frame.chains;
  for (std::uintptr_t* slot = pool->first_slot(marked); slot; slot = pool->next_slot(marked, slot))
    reinterpret_cast<room*>(*slot)->add_piece(p);
  unmark(start, &marked);
}

void room_reach_sweep(std::int32_t n, connect_point* point, const place* p0, float r, const vector* p1) {
  const vector a = p0->position;
  const vector motion = minus(p1, &a);
  const float r2 = r * r;
  std::uintptr_t marked = empty_chain;
  reach_walk(
      p0->in_room,
      [&](room_window_record* w) {
        const float d0 = w->plane_distance(0, &a);
        if (!(r2 >= d0 * d0)) {
          const float d1 = w->plane_distance(0, p1);
          if (!(r2 >= d1 * d1) && ((d0 < 0.0f) == (d1 < 0.0f))) return false;
        }
        return swept_sphere_test(w->centre(), &w->radius, &a, &motion, &r) != 0;
      },
      [&](room* next) {
        if (n >= 0 && n < connector8::point_count) next->connector.connect(n, point);
      },
      &marked);
  unmark(p0->in_room, &marked);
}
