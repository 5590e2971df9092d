#include "render/light/light_pass.h"

#include <cmath>
#include <cstring>

#include "core/chain_pool.h"
#include "core/memory_simple.h"
#include "core/messages.h"
#include "core/placement.h"
#include "render/engine.h"
#include "render/light/received_light.h"
#include "render/light/shadow_control.h"
#include "render/light/shadow_projection.h"
#include "render/scene/camera.h"
#include "render/scene/piece.h"
#include "render/scene/room.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "render/scene/scene_light.h"
#include "render/scene/window_walk.h"

namespace {

constexpr std::uint32_t in_front_bit = window_code_in_front;
// Window flags of one light walk.
constexpr std::uint32_t side_a = 1;
constexpr std::uint32_t side_b = 2;
constexpr std::uint32_t reached = 4;
constexpr std::uint32_t accepted = 8;

// One window as one light walk sees it. The camera's side planes and stamps
// stay as the traversal left them (the frame's later visibility tests use them).
struct light_window {
  light_window* next;
  const room_window_record* window;
  std::uintptr_t walk;
  std::uint32_t flags;
  vector* planes;  // through the light apex, camera space
  vector cone_centre;  // the window's view cone from the light
  float cone_radius;
};

// The walk whose window records the lit-through-windows test reads; 0 when
// the light's rooms come from a precalculated graph (no records).
std::uintptr_t tested_walk = 0;

void append(std::uintptr_t* chain, const void* p) {
  *scene_control.chains.append(chain) = reinterpret_cast<std::uintptr_t>(p);
}

// The window's camera-space geometry when the frame has not made it yet.
void prepare_for_frame(room_window_record* w) {
  if (w->view_geometry) return;
  const placement* view = &scene_frame.active_camera->view;
  w->view_geometry =
      static_cast<vector*>(scene_frame_allocate(scene_frame.frame_memory, std::int64_t(w->vertex_count) + 2, sizeof(vector)));
  placement::rotate(&w->view_geometry[0], &w->geometry[0], view);
  placement::array_to_world(w->view_geometry + 1, w->geometry + 1, std::int32_t(w->vertex_count + 1), view);
}

// This walk's window records (a light reaches few windows).
light_window* walk_records = nullptr;

light_window* walk_record(const room_window_record* w, std::uintptr_t walk) {
  for (light_window* lw = walk_records; lw; lw = lw->next)
    if (lw->window == w && lw->walk == walk) return lw;
  return nullptr;
}

light_window* new_walk_record(const room_window_record* w, std::uintptr_t walk) {
  auto* lw = static_cast<light_window*>(scene_frame_allocate(scene_frame.frame_memory, 1, sizeof(light_window)));
  lw->walk = walk;
  lw->flags = 0;
  lw->planes = static_cast<vector*>(scene_frame_allocate(scene_frame.frame_memory, w->vertex_count, sizeof(vector)));
  lw->window = w;
  lw->next = walk_records;
  walk_records = lw;
  return lw;
}

// The window seen from the light (view position lv) on the side own_side,
// d its distance from the window's plane towards the room being entered: the
// side planes (the window's normal repeated when the light lies within the
// tolerance of the plane, else the planes through each edge and the light
// moved back by the tolerance), the side and the view cone.
void see_window_from_light(const room_window_record* w, light_window* lw, const vector* lv, float d,
                           std::uint32_t own_side) {
  const float t = scene_frame.window_tolerance;
  const vector* n = &w->view_geometry[0];
  if (d >= -t) {
    for (std::uint32_t i = 0; i < w->vertex_count; ++i) lw->planes[i] = *n;
  } else {
    const vector apex{lv->x - t * n->x, lv->y - t * n->y, lv->z - t * n->z};
    const vector* v = w->view_geometry + 2;
    for (std::uint32_t i = 0; i < w->vertex_count; ++i) {
      const vector a{v[i].x - apex.x, v[i].y - apex.y, v[i].z - apex.z};
      const vector& nv = v[i + 1 == w->vertex_count ? 0 : i + 1];
      const vector b{nv.x - apex.x, nv.y - apex.y, nv.z - apex.z};
      vector::cross(&lw->planes[i], &a, &b);
    }
  }
  lw->flags = own_side;
  const vector to_centre{w->view_geometry[1].x - lv->x, w->view_geometry[1].y - lv->y, w->view_geometry[1].z - lv->z};
  float window_radius = w->radius;
  sphere_to_distance_100(&lw->cone_centre, &lw->cone_radius, &to_centre, &window_radius);
}

// The sign code of a point against the window seen from the light.
std::uint32_t light_code(const room_window_record* w, const light_window* lw, const vector* light, const vector* p) {
  const float s = (lw->flags & side_a) ? 1.0f : -1.0f;
  const vector q{s * (p->x - light->x), s * (p->y - light->y), s * (p->z - light->z)};
  std::uint32_t code = 0;
  if (vector::dot(&q, &w->view_geometry[0]) < scene_frame.window_tolerance) code |= in_front_bit;
  for (std::uint32_t i = 0; i < w->vertex_count; ++i)
    if (vector::dot(&q, &lw->planes[i]) < 0.0f) code |= 1u << i;
  return code;
}

// Whether window b is seen from the light through window a (both prepared).
std::int32_t light_overlaps(const room_window_record* a, const light_window* la, const room_window_record* b,
                            const light_window* lb, const vector* light) {
  return window_codes_overlap(
      a, b, [&](const vector* p) { return light_code(a, la, light, p); },
      [&](const vector* p) { return light_code(b, lb, light, p); });
}

}  // namespace

// Whether the walk standing in room r passes window w. In the world form
// (the static precalculation) windows use their world geometry.
std::int32_t light_pass_window(room_window_record* w, room* r, room_window_record* entry, const scene_light* light,
                               std::uintptr_t walk, std::int32_t world) {
  if (w->flags & room_window_record::closed) return 0;
  const vector* lv = &light->view_position;
  const float t = scene_frame.window_tolerance;
  const std::uint32_t own_side = r == w->room_a ? side_a : side_b;
  light_window* lw = walk_record(w, walk);
  bool side_known = false;
  float d = 0.0f;
  if (lw) {
    if (!(lw->flags & (reached | side_a | side_b)) || (lw->flags & accepted)) return 0;
    if (lw->flags & (side_a | side_b)) {
      if (!(lw->flags & own_side)) return 0;
      side_known = true;
    } else {
      d = w->plane_distance(1, lv);
    }
  } else {
    if (world) {
      if (!w->view_geometry) w->view_geometry = w->geometry;
    } else {
      prepare_for_frame(w);
    }
    lw = new_walk_record(w, walk);
    d = w->plane_distance(1, lv);
    if (!(light->radius * light->radius >= d * d)) return 0;
    const vector to_centre{lv->x - w->view_geometry[1].x, lv->y - w->view_geometry[1].y, lv->z - w->view_geometry[1].z};
    if (!(w->radius * w->radius + light->radius * light->radius >= vector::dot(&to_centre, &to_centre))) return 0;
    lw->flags |= reached;
  }
  if (!side_known) {
    if (r == w->room_a) d = -d;
    if (d >= t) return 0;
    if (d >= -t && !w->contains_point(&light->position)) return 0;
    see_window_from_light(w, lw, lv, d, own_side);
  }
  if (entry) {
    const light_window* le = walk_record(entry, walk);
    if (!le || !light_overlaps(entry, le, w, lw, lv)) return 0;
  }
  lw->flags |= accepted;
  return 1;
}

void light_walk_begin() { walk_records = nullptr; }

void light_walk_see_window(room_window_record* w, room* r, const scene_light* light, std::uintptr_t walk) {
  prepare_for_frame(w);
  light_window* lw = walk_record(w, walk);
  if (!lw) lw = new_walk_record(w, walk);
  const vector* lv = &light->view_position;
  float d = w->plane_distance(1, lv);
  if (r == w->room_a) d = -d;
  see_window_from_light(w, lw, lv, d, r == w->room_a ? side_a : side_b);
  lw->flags |= accepted;
}

void light_walk_set_tested(std::uintptr_t walk) { tested_walk = walk; }

namespace {

// The sphere (centre d relative to the light) seen from the light through
// window w of the walk: in front of the window's plane as seen from the light
// and not wholly outside one of its side planes.
std::int32_t sphere_through(const room_window_record* w, const light_window* lw, const vector* d, float radius) {
  const float s = (lw->flags & side_a) ? 1.0f : -1.0f;
  const vector q{s * d->x, s * d->y, s * d->z};
  if (vector::dot(&q, &w->view_geometry[0]) - scene_frame.window_tolerance >= radius) return 0;
  const float r2 = radius * radius;
  for (std::uint32_t i = 0; i < w->vertex_count; ++i) {
    const vector* plane = &lw->planes[i];
    const float v = vector::dot(&q, plane);
    if (v >= 0.0f && vector::dot(plane, plane) * r2 <= v * v) return 0;
  }
  return 1;
}

// Depth first over the light window lists; each room once per query (the
// answer from a room does not depend on the path to it).
std::int32_t lit_through(room* r, const vector* d, float radius, const vector* cone, float cone_radius,
                         const room* target, std::uintptr_t search) {
  if (r->searched == search) return 0;
  r->searched = search;
  for (room_window_record* w = r->light_windows; w; w = w->light_link) {
    const light_window* lw = walk_record(w, tested_walk);
    if (lw) {
      if (!sphere_overlap(&lw->cone_centre, &lw->cone_radius, cone, &cone_radius)) continue;
      if (!sphere_through(w, lw, d, radius)) continue;
    }
    room* next = w->other_room(r);
    if (next == target || (next && lit_through(next, d, radius, cone, cone_radius, target, search))) return 1;
  }
  return 0;
}

}  // namespace

std::int32_t light_sphere_lit_through_windows(room* r, const vector* d, float radius, const vector* cone,
                                              float cone_radius) {
  const room* target = scene_frame.current_light_room;
  if (!tested_walk || r == target) return 1;
  return lit_through(r, d, radius, cone, cone_radius, target, room_new_search());
}

void traverse_rooms_for_light(scene_light* light, std::uintptr_t* room_chain, std::uintptr_t stamp) {
  room* start = light->in_room;
  if (!start) return;
  light_walk_begin();
  if (start->visit == 0) append(&scene_control.touched_rooms, start);
  start->light_windows = nullptr;
  start->visit = stamp;
  walk_room_windows(start, scene_frame.scratch_memory,
                    [&](room_window_record* w, room* current, room_window_record* entry, room* next) {
                      if (!light_pass_window(w, current, entry, light, stamp, 0)) return false;
                      if (next->visit != stamp) {
                        if (next->visit == 0) append(&scene_control.touched_rooms, next);
                        next->light_windows = nullptr;
                        next->visit = stamp;
                        append(room_chain, next);
                      }
                      w->light_link = next->light_windows;
                      next->light_windows = w;
                      return true;
                    });
}

void room_add_lit_own_pieces(room* r) {
  for (std::uint32_t i = 0; i < r->piece_count; ++i)
    if (!(r->pieces[i]->flags & piece_flag::hidden)) piece_add_shadow_infos(r->pieces[i], r);
}

void room_add_lit_pieces(room* r) {
  room_add_lit_own_pieces(r);
  room_add_lit_dynamic_pieces(r);
}

void room_send_reached(room* r) {
  if (r->drawn) return;
  scene_frame.current_room = r;
  r->connector.send_code(0, msg_room_reached);
  r->drawn = 1;
}

void room_add_lit_dynamic_pieces(room* r) {
  room_send_reached(r);
  chain_pool& chains = scene_control.chains;
  for (std::uintptr_t* slot = chains.first_slot(r->dynamic_pieces); slot; slot = chains.next_slot(r->dynamic_pieces, slot))
    piece_add_shadow_infos(reinterpret_cast<piece*>(*slot), r);
}

void project_dynamic_light(scene_light* light) {
  // The room chain's handle lives in the frame memory: its address is a stamp
  // that no other walk of the frame uses (the frame memory is rewound only at
  // the frame's end, when the rooms' visit words go back to 0).
  auto* room_chain =
      static_cast<std::uintptr_t*>(scene_frame_allocate(scene_frame.frame_memory, 1, sizeof(std::uintptr_t)));
  std::uintptr_t& rooms = *room_chain;
  rooms = empty_chain;
  const auto stamp = reinterpret_cast<std::uintptr_t>(room_chain);
  traverse_rooms_for_light(light, &rooms, stamp);
  light_walk_set_tested(stamp);
  scene_control.current_light = light;
  scene_control.light_position = &light->view_position;
  scene_control.light_radius = light->radius;
  scene_frame.current_light_room = light->in_room;
  shadow_control.begin(light);
  light->flags &= ~scene_light::shadows_due;
  shadow_control.clear_lists();
  chain_pool& chains = scene_control.chains;
  if (light->in_room) room_add_lit_pieces(light->in_room);
  for (std::uintptr_t* slot = chains.first_slot(rooms); slot; slot = chains.next_slot(rooms, slot))
    room_add_lit_pieces(reinterpret_cast<room*>(*slot));
  shadow_control.close_lists();
  if (light->flags & scene_light::shadows_due) {
    shadow_control.received_size = received_start();
    create_outlines();
    project_dynamic_shadows();
  }
  shadow_control.clear_marks();
  shadow_control.end();
  light_walk_set_tested(0);
  if (rooms != empty_chain) chains.clear(&rooms);
  scene_control.current_light = nullptr;
}
