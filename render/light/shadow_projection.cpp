#include "render/light/shadow_projection.h"

#include <cstring>

#include "core/chain_pool.h"
#include "core/memory_simple.h"
#include "core/placement.h"
#include "core/report.h"
#include "render/light/shadow_control.h"
#include "render/scene/camera.h"
#include "render/scene/piece.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "render/scene/scene_light.h"

namespace {

constexpr std::size_t word = sizeof(std::uint8_t*);

[[noreturn]] void shadow_fatal(const char* code, const char* text) { fatal_report("system", "connect", code, text); }

inline vector add(const vector& a, const vector& b) { return vector{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vector sub(const vector& a, const vector& b) { return vector{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vector scale(const vector& a, float k) { return vector{a.x * k, a.y * k, a.z * k}; }
inline vector lerp(const vector& a, const vector& b, float t) { return add(a, scale(sub(b, a), t)); }

// The projection state of one face.
struct face_state {
  vector light;
  vector normal;
  vector shifted_light;  // L' = L - plane offset x n
  float f;               // (P0 - L) . n + plane offset
  std::int32_t in_front;
  std::int32_t corner_count;
  vector corners[4];
  vector sides[4];
};

// 0 when the face is skipped (light behind a face lit one-sided). The
// corners and the sides of the pyramid from the light through the face are
// made only `with_sides` (the sides reject the casters' outlines; a face
// without casters at run time needs neither).
std::int32_t face_setup(face_state* s, const piece* p, std::uint32_t face_index, bool with_sides) {
  const face& f = p->faces[face_index];
  const scene_light* light = shadow_control.light;
  s->light = *shadow_control.light_position;
  s->normal = p->view_points[f.normal_offset / piece_point_stride];
  s->corner_count = std::int32_t(f.corner_count());
  const vector to_face = sub(p->view_points[f.vertices[0] / piece_point_stride], s->light);
  s->f = vector::dot(&to_face, &s->normal) + shadow_control.plane_offset;
  s->shifted_light = sub(s->light, scale(s->normal, shadow_control.plane_offset));
  s->in_front = s->f < -shadow_control.light_plane_offset ? 1 : 0;
  const bool two_sided = (p->flags & piece_flag::lit_both_sides) || (light->flags & scene_light::two_sided);
  if (!s->in_front && !two_sided) return 0;
  if (!with_sides) return 1;
  for (std::int32_t k = 0; k < s->corner_count; ++k) s->corners[k] = p->view_points[f.vertices[k] / piece_point_stride];
  vector e[4];
  for (std::int32_t k = 0; k < s->corner_count; ++k) e[k] = sub(s->corners[k], s->light);
  for (std::int32_t k = 0; k < s->corner_count; ++k) vector::cross(&s->sides[k], &e[k], &e[(k + 1) % s->corner_count]);
  return 1;
}

// Writes shadow polygons into one reservation. The reservation holds the
// points a convex caster can need; a non-convex outline that crosses the
// face's or the near plane many times can need more. Each polygon may use
// the reservation up to `limit`, which keeps the shares of the casters still
// to come; a polygon whose word or point does not fit below it is dropped
// whole (that caster throws no shadow on this face in this frame) and
// nothing is written beyond the reservation.
struct shadow_writer {
  std::uint8_t* at;
  std::uint8_t* end;
  std::uint8_t* polygon;
  std::uint8_t* last;
  std::int32_t count;
  bool overflow;
  std::uint8_t* limit;

  bool room_for(std::size_t bytes) const { return at <= limit && std::size_t(limit - at) >= bytes; }
  // The polygons from here on may use all but `kept` bytes of what is left.
  void keep(std::int64_t kept) {
    limit = end - at < kept ? at : end - kept;
  }
  void begin() {
    polygon = at;
    count = 0;
    overflow = !room_for(word);
    if (!overflow) at += word;
  }
  void put(const float* values, std::size_t bytes) {
    if (overflow) return;
    if (!room_for(bytes)) {
      overflow = true;
      return;
    }
    std::memcpy(at, values, bytes);
    at += bytes;
    ++count;
  }
  // 1 when the polygon is kept (3 points or more, all of them written).
  std::int32_t finish() {
    if (count >= 3 && !overflow) {
      shadow_polygon_set_end(polygon, at);
      last = polygon;
      return 1;
    }
    at = polygon;
    overflow = false;
    return 0;
  }
};

// The near-plane clip of a closed polygon given point by point (camera
// space), each kept point projected to the screen.
struct near_clipper {
  const camera* cam;
  float near;
  shadow_writer* out;
  std::int32_t started = 0;
  vector first{}, previous{};

  void emit(const vector& v) {
    float xy[2];
    cam->project_point_2d(xy, &v);
    out->put(xy, sizeof xy);
  }
  void edge(const vector& a, const vector& b) {
    const bool keep_a = !(a.z < near);
    const bool keep_b = !(b.z < near);
    if (keep_a) emit(a);
    if (keep_a != keep_b) {
      vector q = lerp(a, b, (near - a.z) / (b.z - a.z));
      q.z = near;
      emit(q);
    }
  }
  void push(const vector& v) {
    if (started)
      edge(previous, v);
    else
      first = v;
    started = 1;
    previous = v;
  }
  void close() {
    if (started) edge(previous, first);
  }
};

// The outline (points relative to the light) clipped to the slab F < s < N
// between the face and the light, each point placed on the face's plane.
template <typename Sink>
void clip_to_slab(const vector* outline, std::uint32_t n, const face_state& s, Sink sink) {
  const float f = s.f;
  const float top = -shadow_control.light_plane_offset;
  auto region = [&](float v) { return v <= f ? -1 : (v >= top ? 1 : 0); };
  auto cross_face = [&](const vector& a, const vector& b, float sa, float sb) {
    sink(add(s.shifted_light, lerp(a, b, (f - sa) / (sb - sa))));
  };
  auto cross_light = [&](const vector& a, const vector& b, float sa, float sb) {
    sink(add(s.shifted_light, scale(lerp(a, b, (top - sa) / (sb - sa)), f / top)));
  };
  for (std::uint32_t i = 0; i < n; ++i) {
    const vector& a = outline[i];
    const vector& b = outline[i + 1 == n ? 0 : i + 1];
    const float sa = vector::dot(&a, &s.normal);
    const float sb = vector::dot(&b, &s.normal);
    const int ra = region(sa);
    const int rb = region(sb);
    if (ra == 0) sink(add(s.shifted_light, scale(a, f / sa)));
    if (ra == rb) continue;
    if (ra < 0 || rb < 0) {
      if (ra < 0) {
        cross_face(a, b, sa, sb);
        if (rb > 0) cross_light(a, b, sa, sb);
      } else {
        if (ra > 0) cross_light(a, b, sa, sb);
        cross_face(a, b, sa, sb);
      }
    } else {
      cross_light(a, b, sa, sb);
    }
  }
}

// Whether the outline lies wholly outside one side of the pyramid from the
// light through the face.
bool outside_a_side(const vector* outline, std::uint32_t n, const face_state& s) {
  for (std::int32_t k = 0; k < s.corner_count; ++k) {
    std::uint32_t i = 0;
    while (i < n && !(vector::dot(&outline[i], &s.sides[k]) < 0.0f)) ++i;
    if (i == n) return true;
  }
  return false;
}

void project_caster_to_screen(const piece_shadow_info* c, const face_state& s, shadow_writer* w) {
  if (!c->outline_count || outside_a_side(c->outline, c->outline_count, s)) return;
  const camera* cam = scene_frame.active_camera;
  w->begin();
  near_clipper near{cam, cam->near_distance, w};
  clip_to_slab(c->outline, c->outline_count, s, [&](const vector& v) { near.push(v); });
  near.close();
  w->finish();
}

void cut_back(memory_simple* memory, std::uint8_t* end) {
  const auto a = reinterpret_cast<std::uintptr_t>(end);
  const std::uintptr_t aligned = (a + memory_simple_alignment - 1) & ~(memory_simple_alignment - 1);
  memory->free_to_mark(reinterpret_cast<char*>(aligned));
}

// A received_light at the head of the polygon's list in a reservation of
// `size` bytes; the writer starts behind it.
received_light* lay_received(polygon_record* polygon, std::int64_t size, shadow_writer* w) {
  if (!polygon) shadow_fatal("E3113", "project_shadow_to_faces (calculate): A face_id nulla lett !");
  auto* base = static_cast<std::uint8_t*>(scene_frame_allocate(scene_frame.frame_memory, 1, size));
  if (size < std::int64_t(sizeof(received_light)))
    shadow_fatal("E3115",
                 "project_shadow_to_faces (calculate): A lefoglalt received meret meg a received_light-nak is keves !");
  auto* r = reinterpret_cast<received_light*>(base);
  const scene_light* light = shadow_control.light;
  r->light = engine_light{light->view_position, light->radius, light->color};
  r->next = polygon->light_list;
  r->last_shadow = nullptr;
  polygon->light_list = r;
  *w = shadow_writer{received_light_first_shadow(r), base + size, nullptr, nullptr, 0, false, base + size};
  return r;
}

void close_received(received_light* r, const shadow_writer& w) {
  std::uint8_t* end = received_light_first_shadow(r);
  if (w.last) {
    if (w.at > w.end)
      shadow_fatal("E3119", "project_shadow_to_faces: Tulleptuk a received arnyek lista maximalis meretet !");
    r->last_shadow = w.last;
    end = w.at;
  }
  cut_back(scene_frame.frame_memory, end);
}

template <typename F>
void each_caster(piece_shadow_info* r, F f) {
  chain_pool& chains = scene_control.chains;
  for (std::uintptr_t* slot = chains.first_slot(r->casters); slot; slot = chains.next_slot(r->casters, slot))
    f(reinterpret_cast<piece_shadow_info*>(*slot));
}

// The casters of R in chain order, each projected by project(c) with the
// shares (share(n) for n outline points) of the casters after it kept free,
// so that a caster that needs more than its share never takes the room of a
// later one.
template <typename Share, typename Project>
void each_caster_in_its_share(piece_shadow_info* r, shadow_writer* w, Share share, Project project) {
  std::int64_t kept = 0;
  each_caster(r, [&](piece_shadow_info* c) { kept += c->outline_count ? share(c->outline_count) : 0; });
  each_caster(r, [&](piece_shadow_info* c) {
    kept -= c->outline_count ? share(c->outline_count) : 0;
    w->keep(kept);
    project(c);
  });
}

template <typename Share>
std::int64_t casters_share(piece_shadow_info* r, Share share) {
  std::int64_t total = 0;
  each_caster(r, [&](piece_shadow_info* c) { total += c->outline_count ? share(c->outline_count) : 0; });
  return total;
}

void empty_casters(piece_shadow_info* r) {
  if (r->casters != empty_chain) scene_control.chains.clear(&r->casters);
}

// Per frame: every lit face of R with a polygon.
void project_calculate(piece_shadow_info* r) {
  if (!(r->flags & (shadow_flag::receiver | shadow_flag::lit_not_receiver))) {
    empty_casters(r);
    return;
  }
  piece* p = r->owner;
  const face_group& grp = *r->group;
  for (std::uint32_t i = grp.first_face; i < grp.first_face + grp.face_count; ++i) {
    if (!(p->face_flags[i] & face_lit_with_polygon)) continue;
    face_state s;
    if (!face_setup(&s, p, i, r->casters != empty_chain)) continue;
    shadow_writer w;
    received_light* rl = lay_received(p->face_ids[i], shadow_control.received_size, &w);
    if (s.in_front)
      each_caster_in_its_share(r, &w, caster_reservation, [&](piece_shadow_info* c) { project_caster_to_screen(c, s, &w); });
    close_received(rl, w);
  }
  empty_casters(r);
}

// Per frame for a static light: the stored polygons of each face info, then
// the casters of this frame.
void project_calculate_static(piece_shadow_info* r) {
  if (!(r->flags & (shadow_flag::receiver | shadow_flag::lit_not_receiver))) {
    empty_casters(r);
    return;
  }
  piece* p = r->owner;
  const face_group& grp = *r->group;
  const camera* cam = scene_frame.active_camera;
  for (face_static_shadow_info* info = r->face_infos; info; info = info->next) {
    const std::uint32_t i = grp.first_face + info->face;
    if (!(p->face_flags[i] & face_submitted)) continue;
    face_state s;
    if (!face_setup(&s, p, i, r->casters != empty_chain)) continue;
    shadow_writer w;
    received_light* rl = lay_received(p->face_ids[i], shadow_control.received_size + info->size, &w);
    if (s.in_front) {
      w.keep(casters_share(r, caster_reservation));
      if (info->last_shadow) {
        std::uint8_t* polygon = reinterpret_cast<std::uint8_t*>(info + 1);
        for (;;) {
          std::uint8_t* end = shadow_polygon_end(polygon);
          w.begin();
          near_clipper near{cam, cam->near_distance, &w};
          for (const std::uint8_t* q = polygon + word; q < end; q += sizeof(vector)) {
            vector v;
            std::memcpy(&v, q, sizeof v);
            placement::to_world(&v, &v, &cam->view);
            near.push(v);
          }
          near.close();
          w.finish();
          if (polygon == info->last_shadow) break;
          polygon = end;
        }
      }
      each_caster_in_its_share(r, &w, caster_reservation, [&](piece_shadow_info* c) { project_caster_to_screen(c, s, &w); });
    }
    close_received(rl, w);
  }
  empty_casters(r);
}

// The precalculation: stored polygons of the static casters on each lit face.
void project_precalculate(piece_shadow_info* r) {
  if (!(r->flags & (shadow_flag::receiver | shadow_flag::lit_not_receiver))) {
    empty_casters(r);
    return;
  }
  piece* p = r->owner;
  const face_group& grp = *r->group;
  memory_simple* memory = scene_control.static_light_memory;
  for (std::uint32_t i = grp.first_face; i < grp.first_face + grp.face_count; ++i) {
    if (!(p->face_flags[i] & face_lit) || p->faces[i].texture_index < 0) continue;
    face_state s;
    if (!face_setup(&s, p, i, true)) continue;
    std::int32_t full = 0;
    const std::int64_t size = shadow_control.received_size;
    auto* base = static_cast<std::uint8_t*>(scene_frame_allocate(memory, 1, size));
    if (size < std::int64_t(sizeof(face_static_shadow_info)))
      shadow_fatal("E3112",
                   "project_shadow_to_faces (precalculate static): A lefoglalt received meret meg a "
                   "face_static_shadow_info-nak is keves !");
    auto* info = reinterpret_cast<face_static_shadow_info*>(base);
    info->next = r->face_infos;
    info->face = i - grp.first_face;
    info->size = 0;
    info->last_shadow = nullptr;
    r->face_infos = info;
    shadow_writer w{reinterpret_cast<std::uint8_t*>(info + 1), base + size, nullptr, nullptr, 0, false, base + size};
    std::int64_t screen_size = 0;
    if (s.in_front) {
      each_caster_in_its_share(r, &w, static_caster_reservation, [&](piece_shadow_info* c) {
        if (!c->outline_count) return;
        w.begin();
        std::uint8_t* points = w.at;
        clip_to_slab(c->outline, c->outline_count, s, [&](const vector& v) { w.put(&v.x, sizeof v); });
        const std::int32_t count = w.count;
        std::int32_t covers = 0;
        if (w.overflow) {
          w.finish();
          return;
        }
        if (count >= 3 && !shadow_polygon_meets_face(points, count, s.corners, s.corner_count, &s.light, &covers))
          w.count = 0;
        if (w.finish()) {
          screen_size += stored_screen_size(count);
          if (covers) full = 1;
        }
      });
    }
    if (full) {
      r->face_infos = info->next;
      memory->free_to_mark(reinterpret_cast<char*>(base));
      continue;
    }
    std::uint8_t* end = reinterpret_cast<std::uint8_t*>(info + 1);
    if (w.last) {
      if (w.at > w.end) shadow_fatal("E3117", "project_shadow_to_faces: Tulleptuk a statikus arnyek lista maximalis meretet !");
      info->last_shadow = w.last;
      end = w.at;
    }
    if (screen_size > INT32_MAX)
      shadow_fatal("E3117", "project_shadow_to_faces: Tulleptuk a statikus arnyek lista maximalis meretet !");
    info->size = std::int32_t(screen_size);
    cut_back(memory, end);
  }
  empty_casters(r);
}

bool matching_on() {
  return !(shadow_control.light->flags & (scene_light::no_shadows | scene_light::two_sided));
}

template <typename Project>
void project_lists(shadow_list* lists, Project project) {
  const bool match = matching_on();
  for (int list = 0; list < 4; ++list)
    for (piece_shadow_info* r = lists[list].first; r; r = r->next) {
      if (match && list == 2) {
        match_shadow_casters(r, lists[1].first, 1);
        match_shadow_casters(r, lists[3].first, 1);
      } else if (match && list == 3) {
        match_shadow_casters(r, lists[1].first, 1);
        match_shadow_casters(r, r->next, 2);
      }
      project(r);
    }
}

}  // namespace

std::int32_t shadow_polygon_meets_face(const std::uint8_t* points, std::int32_t count, const vector* corners,
                                       std::int32_t corner_count, const vector* light, std::int32_t* full) {
  *full = 0;
  vector e[4], sides[4];
  for (std::int32_t k = 0; k < corner_count; ++k) e[k] = sub(corners[k], *light);
  for (std::int32_t k = 0; k < corner_count; ++k) vector::cross(&sides[k], &e[k], &e[(k + 1) % corner_count]);
  const std::uint32_t all = (1u << corner_count) - 1;
  auto point = [&](std::int32_t i) {
    vector v;
    std::memcpy(&v, points + std::size_t(i) * sizeof(vector), sizeof v);
    return v;
  };
  auto code_of = [&](const vector& v) {
    const vector d = sub(v, *light);
    std::uint32_t c = 0;
    for (std::int32_t k = 0; k < corner_count; ++k)
      if (vector::dot(&d, &sides[k]) < 0.0f) c |= 1u << k;
    return c;
  };
  std::uint32_t any = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t c = code_of(point(i));
    if (c == all) return 1;
    any |= c;
  }
  if (any != all) return 0;
  bool inside_every_edge = true;
  for (std::int32_t i = count - 1; i >= 0; --i) {
    const vector a = point(i);
    const vector b = point(i + 1 == count ? 0 : i + 1);
    if (a.x == b.x && a.y == b.y && a.z == b.z) continue;
    vector m;
    vector::triangle_normal(&m, light, &a, &b);
    bool negative[4];
    bool any_non_negative = false;
    for (std::int32_t k = 0; k < corner_count; ++k) {
      negative[k] = vector::dot(&e[k], &m) < 0.0f;
      if (!negative[k]) any_non_negative = true;
    }
    const std::uint32_t differ = code_of(a) ^ code_of(b);
    for (std::int32_t k = 0; k < corner_count; ++k) {
      const std::int32_t k1 = (k + 1) % corner_count;
      if (negative[k] != negative[k1] && (differ & (1u << k))) return 1;
    }
    bool all_non_negative = true;
    for (std::int32_t k = 0; k < corner_count; ++k) all_non_negative = all_non_negative && !negative[k];
    if (all_non_negative) return 0;
    if (any_non_negative) inside_every_edge = false;
  }
  if (inside_every_edge) {
    *full = 1;
    return 1;
  }
  return 0;
}

void project_dynamic_shadows() { project_lists(shadow_control.lists, project_calculate); }

void project_static_shadows() { project_lists(shadow_control.static_lists, project_precalculate); }

void project_static_light_shadows() {
  // The static records against the moving ones only (the static shadows on
  // static receivers are stored); a static record is placed in camera space
  // only when there is a moving record to match it with.
  const bool match = matching_on();
  shadow_list* d = shadow_control.lists;
  const bool moving[4] = {false, d[1].first != nullptr, d[2].first != nullptr, d[3].first != nullptr};
  for (int list = 0; list < 4; ++list)
    for (piece_shadow_info* r = shadow_control.static_lists[list].first; r; r = r->next) {
      if (match && list == 1 && (moving[2] || moving[3])) {
        static_record_to_camera(r);
        match_shadow_casters(r, d[2].first, 0);
        match_shadow_casters(r, d[3].first, 0);
      } else if (match && list == 2 && (moving[1] || moving[3])) {
        static_record_to_camera(r);
        match_shadow_casters(r, d[1].first, 1);
        match_shadow_casters(r, d[3].first, 1);
      } else if (match && list == 3 && (moving[1] || moving[2] || moving[3])) {
        static_record_to_camera(r);
        match_shadow_casters(r, d[1].first, 1);
        match_shadow_casters(r, d[2].first, 0);
        match_shadow_casters(r, d[3].first, 2);
      }
      project_calculate_static(r);
    }
  project_dynamic_shadows();
}
