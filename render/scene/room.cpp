#include "render/scene/room.h"

#include <cmath>

#include "core/chain_pool.h"
#include "core/memory_simple.h"
#include "core/report.h"
#include "core/vector_lanes.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "render/scene/window_walk.h"

namespace {
vector minus(const vector* a, const vector* b) { return vector{a->x - b->x, a->y - b->y, a->z - b->z}; }
float length_squared(const vector* v) { return vector::dot(v, v); }

// Copies a loading chain of pointers into a new array from the scene pool.
template <typename T>
T** chain_to_array(std::uintptr_t* chain, std::uint32_t count) {
  auto** array = static_cast<T**>(scene_pool_allocate(count, sizeof(T*)));
  std::uint32_t i = 0;
  for (std::uintptr_t* slot = scene_frame.chains->first_slot(*chain); slot && i < count;
       slot = scene_frame.chains->next_slot(*chain, slot))
    array[i++] = reinterpret_cast<T*>(*slot);
  scene_frame.chains->clear(chain);
  return array;
}

void chain_append(std::uintptr_t* chain, const void* p) {
  *scene_frame.chains->append(chain) = reinterpret_cast<std::uintptr_t>(p);
}
}  // namespace

// ---- Windows ---------------------------------------------------------------

void room_window_record::check_vertex_count(std::int64_t count) {
  if (count < std::int64_t(room_window_minimum_vertices))
    fatal_report("system", "connect", "E3044", "load_room_window_chunk: Nulla a szoba ablak vertex szam !");
}

void room_window_record::init() {
  check_vertex_count(vertex_count);
  flags = 0;
  view_geometry = nullptr;
  view_edge_planes = nullptr;
  stamp = 0;
  view_link = nullptr;
  onward_link = nullptr;
  light_link = nullptr;
  view_cone_centre = vector{0.0f, 0.0f, 0.0f};
  view_cone_radius = 0.0f;
  build_plane();
}

void room_window_record::build_plane() {
  const std::uint32_t n = vertex_count;
  vector* v = geometry + 2;
  vector* nrm = &geometry[0];
  vector::triangle_unit_normal(nrm, &v[0], &v[1], &v[2]);
  if (edge_planes) {
    for (std::uint32_t i = 0; i < n; ++i) {
      const vector* a = &v[i];
      const vector* b = &v[i + 1 == n ? 0 : i + 1];
      const vector below = minus(a, nrm);
      vector::triangle_unit_normal(&edge_planes[i], &below, a, b);
    }
  }
  vector sum{0.0f, 0.0f, 0.0f};
  for (std::uint32_t i = 0; i < n; ++i) {
    sum.x += v[i].x;
    sum.y += v[i].y;
    sum.z += v[i].z;
  }
  const float k = 1.0f / float(n);
  geometry[1] = vector{sum.x * k, sum.y * k, sum.z * k};
  float largest = 0.0f;
  for (std::uint32_t i = 0; i < n; ++i) {
    const vector d = minus(&v[i], &geometry[1]);
    const float d2 = length_squared(&d);
    if (d2 > largest) largest = d2;
  }
  radius = std::sqrt(largest);
}

float room_window_record::plane_distance(std::int32_t use_view, const vector* point) const {
  const vector* g = use_view ? view_geometry : geometry;
  const vector d = minus(point, &g[2]);
  return vector::dot(&d, &g[0]);
}

std::int32_t room_window_record::contains_point(const vector* point) const {
  const vector* v = geometry + 2;
  for (std::uint32_t i = 0; i < vertex_count; ++i) {
    const vector d = minus(point, &v[i]);
    if (vector::dot(&d, &edge_planes[i]) < 0.0f) return 0;
  }
  return 1;
}

std::int32_t room_window_record::sphere_in_view(const vector* centre, float r) const {
  const float s = (flags & side_a) ? 1.0f : -1.0f;
  const vector q{s * centre->x, s * centre->y, s * centre->z};
  if (vector::dot(&q, &view_geometry[0]) - scene_frame.window_tolerance >= r) return 0;
  const float r2 = r * r;
  std::uint32_t i = 0;
#if defined(__SSE2__)
  // Four edge planes at a time, each lane the one-plane operations in their
  // order (so the same bits): rejected when d >= 0 and |plane|^2 r^2 <= d^2.
  const __m128 qx = _mm_set1_ps(q.x), qy = _mm_set1_ps(q.y), qz = _mm_set1_ps(q.z);
  const __m128 rr = _mm_set1_ps(r2), zero = _mm_setzero_ps();
  for (; i + 4 <= vertex_count; i += 4) {
    __m128 x, y, z;
    vectors_to_lanes(&view_edge_planes[i], &x, &y, &z);
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(qx, x), _mm_mul_ps(qy, y)), _mm_mul_ps(qz, z));
    const __m128 l = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    const __m128 out = _mm_and_ps(_mm_cmpge_ps(d, zero), _mm_cmple_ps(_mm_mul_ps(l, rr), _mm_mul_ps(d, d)));
    if (_mm_movemask_ps(out)) return 0;
  }
#endif
  for (; i < vertex_count; ++i) {
    const vector* plane = &view_edge_planes[i];
    const float d = vector::dot(&q, plane);
    if (d >= 0.0f && length_squared(plane) * r2 <= d * d) return 0;
  }
  return 1;
}

void room_window_record::build_view_edge_planes(const vector* apex) {
  const vector* v = view_geometry + 2;
  for (std::uint32_t i = 0; i < vertex_count; ++i) {
    const vector a = minus(&v[i], apex);
    const vector b = minus(&v[i + 1 == vertex_count ? 0 : i + 1], apex);
    vector::cross(&view_edge_planes[i], &a, &b);
  }
}

void room_window_record::build_view_cone() {
  sphere_to_distance_100(&view_cone_centre, &view_cone_radius, &view_geometry[1], &radius);
}

// ---- Rooms -----------------------------------------------------------------

void room::init() {
  connector.construct();
  piece_count = 0;
  pieces = nullptr;
  piece_chain = empty_chain;
  light_count = 0;
  lights = nullptr;
  window_count = 0;
  windows = nullptr;
  window_chain = empty_chain;
  dynamic_pieces = empty_chain;
  drawn = 0;
  visit = 0;
  searched = 0;
  view_windows = nullptr;
  onward_windows = nullptr;
  light_windows = nullptr;
}

void room::release() {
  connector.disconnect_all();
  if (piece_chain != empty_chain) scene_frame.chains->clear(&piece_chain);
  if (window_chain != empty_chain) scene_frame.chains->clear(&window_chain);
  if (dynamic_pieces != empty_chain) scene_frame.chains->clear(&dynamic_pieces);
  if (piece_count != 0 && pieces) scene_pool_release(pieces);
  if (window_count != 0 && windows) scene_pool_release(windows);
  pieces = nullptr;
  windows = nullptr;
  piece_count = 0;
  window_count = 0;
}

void room::add_piece(piece* p) {
  chain_append(&piece_chain, p);
  ++piece_count;
}

void room::add_window(room_window_record* w) {
  chain_append(&window_chain, w);
  ++window_count;
}

void room::pieces_to_array() {
  if (piece_count != 0) pieces = chain_to_array<piece>(&piece_chain, piece_count);
}

void room::windows_to_array() {
  if (window_count != 0) windows = chain_to_array<room_window_record>(&window_chain, window_count);
}

std::int32_t sphere_in_camera_view(const vector* centre, float radius, const vector* cone_centre, float cone_radius) {
  room_window_record* clip = scene_frame.camera_clip_window;
  if (!sphere_overlap(cone_centre, &cone_radius, &clip->view_cone_centre, &clip->view_cone_radius)) return 0;
  return clip->sphere_in_view(centre, radius);
}

namespace {

std::uintptr_t last_search = 0;

// Depth first; a room already searched by this query is not searched again:
// whether the target is reached from a room does not depend on the path by
// which the walk came to it.
std::int32_t reaches(room* r, const vector* centre, float radius, const vector* cone_centre, float cone_radius,
                     std::int32_t light_lists, const room* target, std::uintptr_t search) {
  if (r->searched == search) return 0;
  r->searched = search;
  for (room_window_record* w = light_lists ? r->light_windows : r->view_windows; w;
       w = light_lists ? w->light_link : w->view_link) {
    if (!sphere_overlap(&w->view_cone_centre, &w->view_cone_radius, cone_centre, &cone_radius)) continue;
    if (!w->sphere_in_view(centre, radius)) continue;
    room* next = w->other_room(r);
    if (next == target ||
        (next && reaches(next, centre, radius, cone_centre, cone_radius, light_lists, target, search)))
      return 1;
  }
  return 0;
}

// From room r out along this frame's onward lists (the windows by which the
// traversal left each room) until `sought` is entered: a window w left from r
// stands in the view list of the room beyond it, whose way back through w
// leads to r, so this finds a path of the view lists from `sought` to the
// camera's room whenever one exists.
std::int32_t reaches_onward(room* r, const vector* centre, float radius, const vector* cone_centre,
                            float cone_radius, const room* sought, std::uintptr_t search) {
  if (r->searched == search) return 0;
  r->searched = search;
  for (room_window_record* w = r->onward_windows; w; w = w->onward_link) {
    if (!sphere_overlap(&w->view_cone_centre, &w->view_cone_radius, cone_centre, &cone_radius)) continue;
    if (!w->sphere_in_view(centre, radius)) continue;
    room* next = w->other_room(r);
    if (next == sought || (next && reaches_onward(next, centre, radius, cone_centre, cone_radius, sought, search)))
      return 1;
  }
  return 0;
}

// Whether the sphere passes one window's view cone and planes.
std::int32_t shows(const room_window_record* w, const vector* centre, float radius, const vector* cone_centre,
                   float cone_radius) {
  return sphere_overlap(&w->view_cone_centre, &w->view_cone_radius, cone_centre, &cone_radius) &&
         w->sphere_in_view(centre, radius);
}

// The rest of a search along a view path: the room where the path begins
// reached from the camera's room, and the path's windows from windows[first]
// on shown, those nearer the camera first.
inline __attribute__((always_inline)) std::int32_t reaches_along(const room_view_path* path, std::uint32_t first,
                                                                 const vector* centre, float radius,
                                                                 const vector* cone_centre, float cone_radius) {
  room* const camera_room = scene_frame.camera_room;
  if (path->start != camera_room &&
      !reaches_onward(camera_room, centre, radius, cone_centre, cone_radius, path->start, room_new_search()))
    return 0;
  for (std::uint32_t i = path->count; i-- > first;)
    if (!shows(path->windows[i], centre, radius, cone_centre, cone_radius)) return 0;
  return 1;
}

}  // namespace

// The traversal puts each window it passes in the onward list of the room it
// leaves and in the view list of the room it enters, at once, and passes a
// window once a frame: a room's view list holds exactly the windows by which
// onward paths enter it. So every onward path into a room with one view
// window ends with that window, coming from the room behind it, and into a
// room with none there is no path. Walking back over such rooms gives the
// windows with which every path from the camera's room to this room ends: the
// sphere is reached exactly when each of them shows it and the room where the
// walk stopped is reached (the camera's room always is).
void room::find_view_path(room_view_path* path) {
  room* const camera_room = scene_frame.camera_room;
  std::uint32_t n = 0;
  room* r = this;
  while (r != camera_room) {
    room_window_record* v = r->view_windows;
    if (!v) {
      r = nullptr;  // entered by no window
      break;
    }
    if (v->view_link) break;
    room* from = v->other_room(r);
    if (!from) {
      r = nullptr;  // a window that is in no onward list
      break;
    }
    if (n == room_view_path::longest) {
      // Longer than the record (or view lists made in a cycle): the search
      // from the camera's room to this room.
      n = 0;
      r = this;
      break;
    }
    path->windows[n++] = v;
    r = from;
  }
  path->count = n;
  path->start = r;
}

// The window into the room first: most groups of a piece in view that are
// not seen lie outside it.
std::int32_t room::is_sphere_visible(const vector* centre, float radius, const vector* cone_centre, float cone_radius,
                                     const room_view_path* path) {
  if (!path->start) return 0;
  if (path->count != 0 && !shows(path->windows[0], centre, radius, cone_centre, cone_radius)) return 0;
  if (!reaches_along(path, 1, centre, radius, cone_centre, cone_radius)) return 0;
  return sphere_in_camera_view(centre, radius, cone_centre, cone_radius);
}

std::uintptr_t room_new_search() {
  if (++last_search == 0) {
    if (const scene_record* s = scene_control.active_scene) room_clear_searches(s->rooms, s->room_count);
    last_search = 1;
  }
  return last_search;
}

void room_clear_searches(room* rooms, std::uint32_t count) {
  for (std::uint32_t i = 0; rooms && i < count; ++i) rooms[i].searched = 0;
}

void room_set_last_search(std::uintptr_t stamp) { last_search = stamp; }

std::int32_t room::sphere_reaches(const vector* centre, float radius, const vector* cone_centre, float cone_radius,
                                  std::int32_t light_lists, const room* target) {
  if (!light_lists && target == scene_frame.camera_room && target)
    return reaches_onward(scene_frame.camera_room, centre, radius, cone_centre, cone_radius, this, room_new_search());
  return reaches(this, centre, radius, cone_centre, cone_radius, light_lists, target, room_new_search());
}

// Seen: inside the camera clip window's view and, outside the camera's room,
// reached by the search; neither test changes what the other finds. The
// search goes first: it gives up most spheres that the clip window shows (the
// groups of a piece in view that lie outside the windows) in the rooms next
// to the camera, where the clip test would have passed them at full cost.
// Every onward path begins with a window of the camera's room: a sphere that
// none of them shows is not reached, one shown into this room is. The rest
// go by the view path, from the camera's side first (most far lights that
// pass the first windows are given up near the camera, not near the room).
std::int32_t room::is_sphere_visible(const vector* centre, float radius, const vector* cone_centre, float cone_radius) {
  room* const camera_room = scene_frame.camera_room;
  if (this != camera_room) {
    std::int32_t shown = 0;
    for (room_window_record* w = camera_room->onward_windows; w; w = w->onward_link) {
      if (!shows(w, centre, radius, cone_centre, cone_radius)) continue;
      if (w->other_room(camera_room) == this) return sphere_in_camera_view(centre, radius, cone_centre, cone_radius);
      shown = 1;
    }
    if (!shown) return 0;
    room_view_path path;
    find_view_path(&path);
    if (!path.start || !reaches_along(&path, 0, centre, radius, cone_centre, cone_radius)) return 0;
  }
  return sphere_in_camera_view(centre, radius, cone_centre, cone_radius);
}

std::int32_t room::is_sphere_visible_through_windows(const vector* centre, float radius, const vector* cone_centre,
                                                     float cone_radius) {
  return sphere_reaches(centre, radius, cone_centre, cone_radius, 0, scene_frame.camera_room);
}

std::int32_t room::is_sphere_lit_through_windows(const vector* centre, float radius, const vector* cone_centre,
                                                 float cone_radius) {
  return sphere_reaches(centre, radius, cone_centre, cone_radius, 1, scene_frame.current_light_room);
}

// ---- The sphere search -----------------------------------------------------

namespace {
}  // namespace

void connect_to_rooms_in_sphere(std::int32_t n, connect_point* point, const place* where, float radius) {
  const vector p = where->position;
  const float r2 = radius * radius;
  room* start = where->in_room;
  std::uintptr_t reached = empty_chain;
  memory_simple* scratch = scene_frame.scratch_memory;
  start->visit = 1;
  walk_room_windows(start, scratch, [&](room_window_record* w, room*, room_window_record*, room* next) {
    if (w->flags & room_window_record::closed) return false;
    if (next->visit != 0) return false;
    const float d = w->plane_distance(0, &p);
    if (!(r2 >= d * d)) return false;
    const vector to_centre = minus(&p, w->centre());
    if (!(w->radius * w->radius + r2 >= length_squared(&to_centre))) return false;
    next->visit = 1;
    if (n >= 0 && n < connector8::point_count) next->connector.connect(n, point);
    chain_append(&reached, next);
    return true;
  });
  start->visit = 0;
  for (std::uintptr_t* slot = scene_frame.chains->first_slot(reached); slot;
       slot = scene_frame.chains->next_slot(reached, slot))
    reinterpret_cast<room*>(*slot)->visit = 0;
  if (reached != empty_chain) scene_frame.chains->clear(&reached);
}
