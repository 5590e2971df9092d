// The visible-room traversal: a depth-first walk from the camera's room
// through open windows that face the eye and, seen from it, overlap both the
// window through which the current room was entered and the camera's clip
// window. Only sign codes of dot products are used (no polygon clipping).
#include <cstdint>

#include "core/memory_simple.h"
#include "core/placement.h"
#include "render/scene/camera.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "render/scene/window_walk.h"

namespace {

constexpr std::uint32_t in_front_bit = window_code_in_front;

void append(std::uintptr_t* chain, const void* p) {
  *scene_control.chains.append(chain) = reinterpret_cast<std::uintptr_t>(p);
}

void clear(std::uintptr_t* chain) {
  if (*chain != empty_chain) scene_control.chains.clear(chain);
}

// The window in camera coordinates: normal turned, centre and vertices carried.
void make_view_geometry(room_window_record* w, const placement* view) {
  memory_simple* frame = scene_frame.frame_memory;
  if (!w->view_edge_planes)
    w->view_edge_planes = static_cast<vector*>(scene_frame_allocate(frame, w->vertex_count, sizeof(vector)));
  if (!w->view_geometry)
    w->view_geometry = static_cast<vector*>(scene_frame_allocate(frame, std::int64_t(w->vertex_count) + 2, sizeof(vector)));
  placement::rotate(&w->view_geometry[0], &w->geometry[0], view);
  placement::array_to_world(w->view_geometry + 1, w->geometry + 1, std::int32_t(w->vertex_count + 1), view);
}

// Whether the walk standing in room r may pass window w.
std::int32_t accept(room_window_record* w, room* r, room_window_record* clip, room_window_record* camera_clip,
                    const camera* cam) {
  const auto stamp = reinterpret_cast<std::uintptr_t>(cam);
  const std::uint32_t own_side = r == w->room_a ? room_window_record::side_a : room_window_record::side_b;
  const std::uint32_t sides = room_window_record::side_a | room_window_record::side_b;
  bool side_known = false;
  if (w->stamp == stamp) {
    if (w->flags & room_window_record::accepted) return 0;
    if (w->flags & sides) {
      if (!(w->flags & own_side)) return 0;
      side_known = true;
    }
  } else {
    make_view_geometry(w, &cam->view);
    w->stamp = stamp;
    w->flags &= ~(sides | room_window_record::accepted);
  }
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
    } else {
      const vector apex{-tolerance * n->x, -tolerance * n->y, -tolerance * n->z};
      w->build_view_edge_planes(&apex);
    }
    w->build_view_cone();
    w->flags |= own_side;
  }
  if (!clip->overlaps(w)) return 0;
  if (camera_clip != clip && !camera_clip->overlaps(w)) return 0;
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
  camera_clip->view_edge_planes =
      static_cast<vector*>(scene_frame_allocate(&frame_memory, camera_clip->vertex_count, sizeof(vector)));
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
                      if (!accept(w, current, entry ? entry : camera_clip, camera_clip, cam)) return false;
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
