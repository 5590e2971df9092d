/*
 * Works out when a sphere touches, overlaps or leaves another sphere or a model. Most tests first
 * build a sweep_window, the time both movement records share, and treat A as still while B travels
 * along relative_displacement. The sweeps then lower hit.fraction, the part of the window that
 * passes before the touch, and to_time and to_result turn it into a time and a plane. For a model,
 * each part is swept by vertices, then faces, then edges, all competing for one smallest fraction.
 * init has to come before prepare, and prepare before the sweeps, since each resets fields the
 * next one reads.
 */
#include "physics/collision/collision_tests.h"

#include <cmath>

#include "core/configuration.h"
#include "physics/collision/collision_math.h"

using namespace collision_math;

namespace {
// Stands for no touch. It lies above 1 so that a touch at the very end of the window, fraction 1,
// still counts as smaller and can replace it.
constexpr float no_fraction = 1.1f;

bool moving(const movement_record* m) { return m->kind == movement_record::moving; }
}  // namespace

// Gathers the tolerances anew at each call. The scratch memory is only pointed to, so it has to
// outlive the setup; clock is the earliest moment a window may start at.
collision_setup collision_setup::from_configuration(float clock, memory_simple* scratch) {
  collision_setup s;
  s.clock = clock;
  s.tolerance = configuration.collision_tolerance();
  s.overlap_skin = configuration.overlap_skin();
  s.step_in_overlap_skin = configuration.step_in_overlap_skin();
  s.step_in_sweep_skin = configuration.step_in_sweep_skin();
  s.step_out_overlap_skin = configuration.step_out_overlap_skin();
  s.step_out_sweep_skin = configuration.step_out_sweep_skin();
  s.scratch = scratch;
  return s;
}

// ---- window and hit

std::uint32_t sweep_window::init(const movement_record* a, const movement_record* b, float clock) {
  // With two timed records the window is the overlap of their times. A record of 0 to 4 and one of
  // 1 to 6 give 1 to 4: the first is evaluated at 1, the second at 4, and each supplies its own
  // stored place at its other end. Records that only meet at one instant share no time and give 0.
  if (a->kind != movement_record::fixed_place && b->kind != movement_record::fixed_place) {
    if (a->start_time >= b->start_time) {
      if (a->start_time >= b->end_time) return 0;
      start_time = a->start_time;
      a_start = a->start;
      b_start = b->position_at(a->start_time);
    } else {
      if (b->start_time >= a->end_time) return 0;
      start_time = b->start_time;
      b_start = b->start;
      a_start = a->position_at(b->start_time);
    }
    if (a->end_time > b->end_time) {
      end_time = b->end_time;
      a_end = a->position_at(b->end_time);
      b_end = b->end;
    } else {
      end_time = a->end_time;
      a_end = a->end;
      b_end = a->end_time < b->end_time ? b->position_at(a->end_time) : b->end;
    }
  } else if (a->kind == movement_record::fixed_place) {
    start_time = b->start_time;
    end_time = b->end_time;
    a_start = a_end = a->start;
    b_start = b->start;
    b_end = b->end;
  } else {
    start_time = a->start_time;
    end_time = a->end_time;
    a_start = a->start;
    a_end = a->end;
    b_start = b_end = b->start;
  }
  duration = end_time - start_time;
  // Written as a negated comparison so that a NaN duration is refused too; the division by
  // duration below depends on it.
  if (!(duration > 0.0f)) return 0;
  // Cuts off the part of the window that is already past and moves both starts along by the same
  // share. For a window of 2 to 6 and clock 3, f is 0.25, both shapes advance a quarter of their
  // way, and 3 units of duration remain. The ends stay as they are.
  if (start_time < clock) {
    if (end_time < clock) return 0;
    const float f = (clock - start_time) / duration;
    a_start = add(a_start, mul(sub(a_end, a_start), f));
    b_start = add(b_start, mul(sub(b_end, b_start), f));
    start_time = clock;
    duration = end_time - clock;
    if (!(duration > 0.0f)) return 0;
  }
  // Neutral values only: a window fresh from init has no tolerance, reach or scratch memory, so a
  // model sweep needs prepare and a reach first.
  tolerance = 0.0f;
  minus_tolerance = 0.0f;
  mode = with_plane;
  skin = 0.0f;
  status = 0;
  reach = 0.0f;
  part_a = part_b = nullptr;
  table_a = table_b = nullptr;
  edges_begin = edges_write = edges_end = nullptr;
  scratch = nullptr;
  hit.init();
  a_part_start = a_start;
  a_part_end = a_end;
  b_part_start = b_start;
  b_part_end = b_end;
  // From here on A is held still and B's centre runs from relative_start by relative_displacement,
  // so a single moving point describes both motions.
  relative_start = sub(b_start, a_start);
  relative_end = sub(b_end, a_end);
  relative_displacement = sub(relative_end, relative_start);
  return 1;
}

// Exact comparison with zero: two shapes moving side by side at the same velocity count as still.
// Callers must ask this before a sweep, which divides by the length of the displacement.
std::uint32_t sweep_window::is_still() const { return is_zero(relative_displacement) ? 1 : 0; }

// Runs the window backwards in time, so that the first touch found is the last one of the forward
// motion. The duration turns negative, which makes to_time unusable on a reversed window; only the
// fraction is meaningful then.
void sweep_window::reverse() {
  const float t = start_time;
  start_time = end_time;
  end_time = t;
  duration = -duration;
  vector v = a_start;
  a_start = a_end;
  a_end = v;
  v = b_start;
  b_start = b_end;
  b_end = v;
  // Comes last because the four ends have just changed places.
  set_parts(part_a, part_b);
}

void collision_hit::init() {
  fraction = no_fraction;
  limit = no_fraction;
  unit_normal = 0;
  normal = vector{0.0f, 0.0f, 0.0f};
  plane_value = 0.0f;
  material_a = 0;
  material_b = 0;
}

// With start 2, duration 4 and fraction 0.25 the time is 3. The window is half open: a touch
// exactly at end_time gives 0. The time is written even when it falls outside, but not when there
// was no hit, so a caller may read it only if fraction was below limit.
std::uint32_t collision_hit::to_time(const sweep_window* w, float* time) const {
  if (fraction >= limit) return 0;
  *time = w->start_time + w->duration * fraction;
  return w->start_time <= *time && *time < w->end_time ? 1 : 0;
}

std::uint32_t collision_hit::to_result(collision_result* r) const {
  // Sweeps that leave the normal unscaled clear unit_normal. Normal and plane value are divided by
  // the same length, which keeps the plane where it is: normal (0, 3, 4) with value 10 becomes (0,
  // 0.6, 0.8) with value 2. A zero normal, as after a time_only sweep, gives 0.
  if (unit_normal) {
    r->normal = normal;
    r->plane_value = plane_value;
  } else {
    const float length = std::sqrt(len2(normal));
    if (!(length > 0.0f)) return 0;
    r->normal = mul(normal, 1.0f / length);
    r->plane_value = plane_value / length;
  }
  r->material_a = material_a;
  r->material_b = material_b;
  return 1;
}

namespace {
// The hit's time and plane into the result, or 0.
std::uint32_t finish_detect(const sweep_window* w, collision_result* r) {
  float time;
  if (!w->hit.to_time(w, &time)) return 0;
  // Filled in a copy first, so a hit with no usable normal leaves the caller's record untouched.
  collision_result out = *r;
  out.time = time;
  if (!w->hit.to_result(&out)) return 0;
  *r = out;
  return 1;
}

std::uint32_t either_moving(const movement_record* a, const movement_record* b) {
  return moving(a) || moving(b) ? 1 : 0;
}
}  // namespace

// ---- two spheres

std::uint32_t detect_sphere_sphere(float radius_a, float radius_b, collision_result* r, const collision_setup* s) {
  if (!either_moving(r->movement_a, r->movement_b)) return 0;
  sweep_window w;
  if (!w.init(r->movement_a, r->movement_b, s->clock) || w.is_still()) return 0;
  const float reach = radius_a + radius_b;
  const float t = s->tolerance;
  const vector& p = w.relative_start;
  const vector& d = w.relative_displacement;
  const float pp = len2(p);
  // Spheres already deeper in each other than the tolerance have no first touch left to report.
  if (pp < (reach - t) * reach) return 0;
  const float k = -dot(p, d);
  const float dd = len2(d);
  // A negative k means the centres are moving apart from the start.
  if (k < 0.0f || dd == 0.0f) return 0;
  // The closest approach, at k / dd, lies at or beyond the end of the window, so a touch within it
  // needs the end itself to be in reach.
  if (k >= dd && len2(add(p, d)) > (reach + t) * reach) return 0;
  // The bracket is the squared distance at closest approach; a negative disc means the spheres
  // pass each other by.
  const float disc = (reach + t) * reach - (pp - k * k / dd);
  if (disc < 0.0f) return 0;
  float f = k / dd - std::sqrt(disc / dd);
  if (f > 1.0f) return 0;
  // The tolerance can put the root slightly before the start; such a touch counts as happening at
  // once.
  if (f < 0.0f) f = 0.0f;
  // The normal from A's centre to B's at the touch, and its length as the
  // plane value: made unit here at once (the plane value becomes 1).
  const vector between = add(p, mul(d, f));
  const float length = std::sqrt(len2(between));
  if (!(length > 0.0f)) return 0;
  w.hit.fraction = f;
  w.hit.unit_normal = 1;
  w.hit.normal = mul(between, 1.0f / length);
  w.hit.plane_value = length / length;
  return finish_detect(&w, r);
}

std::uint32_t in_moment_sphere_sphere(float radius_a, const vector* place_a, float radius_b, const vector* place_b) {
  const float reach = radius_a + radius_b;
  // Spheres that just touch count as overlapping.
  return len2(sub(*place_b, *place_a)) <= reach * reach ? 1 : 0;
}

// Entering uses a slightly smaller distance than reach and leaving a slightly larger one, so that
// a contact does not flicker at the border: reach 2 gives 1.97 to enter and 2.03 to leave.
// Fraction 0 means the border is already passed at the start, no_fraction that it is not crossed
// in this window.
float sweep_sphere_sphere(const sweep_window* w, float reach, std::uint32_t leaving) {
  const vector& d = w->relative_displacement;
  const float q = leaving ? reach * 1.01f + 0.01f : reach * 0.99f - 0.01f;
  const float qq = q * q;
  const float pp = len2(w->relative_start);
  vector from, far;
  float k;
  if (leaving) {
    if (pp > qq) return 0.0f;
    // Leaving is solved as entering in reverse, from the end back to the start. From (0, 0, 0)
    // moving by (10, 0, 0) with q = 2.03, the backward fraction is 0.797, so the forward one is
    // 0.203.
    from = w->relative_end;
    far = w->relative_start;
    k = dot(w->relative_end, d);
  } else {
    if (pp < qq) return 0.0f;
    from = w->relative_start;
    far = w->relative_end;
    k = -dot(w->relative_start, d);
  }
  const float dd = len2(d);
  if (k < 0.0f || dd == 0.0f) return no_fraction;
  if (k >= dd && len2(far) > qq) return no_fraction;
  const float disc = qq - (len2(from) - k * k / dd);
  if (disc < 0.0f) return no_fraction;
  const float sw = k / dd - std::sqrt(disc / dd);
  float f = leaving ? 1.0f - sw : sw;
  // Also catches a leaving sphere that is still within q at the end: its backward fraction is
  // negative, which puts f above 1.
  if (f > 1.0f) return no_fraction;
  if (f < 0.0f) f = 0.0f;
  return f;
}

namespace {
// The fraction as the record's time: written whenever one was found; 1 when
// it lies within the window.
std::uint32_t fraction_to_step(const sweep_window* w, float f, step_result* r) {
  collision_hit h;
  h.init();
  h.fraction = f;
  float time;
  // Must be asked before to_time, which leaves time unset when there is no hit.
  if (f >= h.limit) return 0;
  const std::uint32_t inside = h.to_time(w, &time);
  r->time = time;
  return inside;
}

std::uint32_t step_sphere_sphere(float radius_a, float radius_b, step_result* r, const collision_setup* s,
                                 std::uint32_t leaving) {
  const float reach = radius_a + radius_b;
  if (!either_moving(r->movement_a, r->movement_b)) {
    const std::uint32_t overlap = in_moment_sphere_sphere(radius_a, &r->movement_a->start, radius_b,
                                                          &r->movement_b->start);
    // One test for both questions: stepping in needs an overlap, stepping out (leaving = 1) needs
    // none. Without motion the answer holds now, so the time is the clock.
    if (overlap == leaving) return 0;
    r->time = s->clock;
    return 1;
  }
  sweep_window w;
  if (!w.init(r->movement_a, r->movement_b, s->clock)) return 0;
  if (w.is_still()) {
    const std::uint32_t overlap = len2(w.relative_start) <= reach * reach ? 1 : 0;
    if (overlap == leaving) return 0;
    r->time = s->clock;
    return 1;
  }
  return fraction_to_step(&w, sweep_sphere_sphere(&w, reach, leaving), r);
}
}  // namespace

std::uint32_t step_in_sphere_sphere(float radius_a, float radius_b, step_result* r, const collision_setup* s) {
  return step_sphere_sphere(radius_a, radius_b, r, s, 0);
}

std::uint32_t step_out_sphere_sphere(float radius_a, float radius_b, step_result* r, const collision_setup* s) {
  return step_sphere_sphere(radius_a, radius_b, r, s, 1);
}

// ---- a model and a sphere

namespace {
// Seen from the sphere, each vertex travels along u, against the sphere's motion, and the test
// finds where that line enters the sphere. A centre at height 10 falling by 10 with reach 1
// towards a vertex at 0 gives the entry at height 9 and s = 0.9.
void sphere_vertex_sweep(sweep_window* w) {
  const static_model_entry* part = w->part_a;
  const vector& d = w->relative_displacement;
  const float length = std::sqrt(len2(d));
  if (!(length > 0.0f)) return;
  const vector u = mul(d, -1.0f / length);
  const float rr = w->reach * w->reach;
  for (std::int32_t i = 0; i < part->vertex_count; ++i) {
    const vector& v = part->vertices[i];
    const vector to_end = sub(v, w->relative_end);
    const float along = dot(to_end, u);
    // The vertex lies beyond the sphere's last place, so it can be met only if it is within reach
    // of that place.
    if (along < 0.0f) {
      // A vertex behind the starting centre is being left and cannot be a first touch.
      if (len2(to_end) > rr) continue;
    } else if (along - length > 0.0f) {
      continue;
    }
    const vector f = foot(w->relative_start, u, v);
    const float disc = rr - len2(sub(f, w->relative_start));
    if (disc < 0.0f) continue;
    const vector entry = sub(f, mul(u, std::sqrt(disc)));
    const float s = dot(sub(entry, v), u) / length;
    // On equal fractions the earlier finding stays, so vertices win over faces and faces over
    // edges.
    if (s >= w->hit.fraction) continue;
    w->hit.fraction = s > 0.0f ? s : 0.0f;
    if (w->mode == sweep_window::with_plane) {
      w->hit.unit_normal = 0;
      // Points from the touched spot to the sphere's centre and is as long as reach; to_result
      // scales it.
      w->hit.normal = sub(w->relative_start, entry);
      w->hit.plane_value = dot(entry, w->hit.normal);
    }
    w->hit.material_a = std::uint32_t(part->material);
  }
}

void sphere_face_sweep(sweep_window* w) {
  const static_model_entry* part = w->part_a;
  const vector& d = w->relative_displacement;
  for (std::int32_t i = 0; i < part->face_count; ++i) {
    const static_model_face& f = part->faces[i];
    if (f.no_texture) continue;
    const float v = dot(d, f.normal);
    // Only a face whose front the sphere moves against can be hit.
    if (v >= 0.0f) continue;
    // The gap between the sphere's nearest point and the plane. With h = 3 and v = -6 the plane is
    // reached at s = 0.5; a gap below the negative tolerance means the sphere has already passed
    // through the plane.
    const float h = plane_distance(w->relative_start, f) - w->reach;
    if (h < w->minus_tolerance) continue;
    // Even at the end the sphere has not reached this plane. A convex part lies wholly behind it,
    // so status tells the caller that the edge sweep can be left out.
    if (h + v > 0.0f) {
      w->status = 1;
      return;
    }
    float s = -(h / v);
    if (s < 0.0f) s = 0.0f;
    if (s >= w->hit.fraction) continue;
    // The point of the sphere that meets the plane, at the moment it does.
    const vector p = add(sub(w->relative_start, mul(f.normal, w->reach)), mul(d, s));
    bool inside = true;
    for (int k = 3; k >= 0 && inside; --k) {
      std::int32_t from, to;
      if (!edge_of(f, k, &from, &to)) continue;
      const vector c = cross(sub(part->vertices[from], p), sub(part->vertices[to], p));
      // The point is inside when it lies on the inner side of each edge, going round the corners
      // about the normal. A zero cross product puts it on the edge's line and does not exclude it.
      if (!is_zero(c) && dot(c, f.normal) < w->minus_tolerance) inside = false;
    }
    if (!inside) continue;
    w->hit.fraction = s;
    if (w->mode == sweep_window::with_plane) {
      w->hit.unit_normal = 1;
      w->hit.normal = f.normal;
      w->hit.plane_value = dot(f.plane_point, f.normal);
    }
    w->hit.material_a = std::uint32_t(part->material);
  }
}

// Sweeps each edge along the model's motion as seen from the sphere. The edge covers a plane,
// which cuts the sphere in a circle, and the touch is where the edge first meets that circle.
void sphere_edge_sweep(sweep_window* w) {
  const static_model_entry* part = w->part_a;
  const vector motion = neg(w->relative_displacement);
  const float rr = w->reach * w->reach;
  const float t = w->tolerance;
  scratch_scope scope(w->scratch);
  auto* swept = scope.take<std::uint8_t>(part->face_count);
  for (std::int32_t i = 0; i < part->face_count; ++i) {
    const static_model_face& f = part->faces[i];
    swept[i] = 0;
    if (f.no_texture || dot(motion, f.normal) <= 0.0f) continue;
    swept[i] = 1;
    for (int k = 3; k >= 0; --k) {
      const std::int32_t n = f.neighbours[k];
      // An edge shared with an earlier swept face has been tested there. n < i is also what
      // guarantees that swept[n] has been written.
      if (n >= 0 && n < i && swept[n]) continue;
      std::int32_t from, to;
      if (!edge_of(f, k, &from, &to)) continue;
      const vector& a = part->vertices[from];
      const vector& b = part->vertices[to];
      const vector e = sub(a, b);
      const vector c = cross(e, motion);
      // An edge parallel to the motion covers no plane; its end vertices have been swept already.
      if (is_zero(c)) continue;
      // The sphere's centre dropped onto the covered plane, which is the centre of the circle; q
      // below is its radius.
      const vector fp = foot(a, c, w->relative_start);
      const float disc = rr - len2(sub(fp, w->relative_start));
      // A graze within the tolerance is kept and treated as a circle of radius 0.
      if (disc < -t) continue;
      const float q = disc > 0.0f ? std::sqrt(disc) : 0.0f;
      const vector ce = cross(c, e);
      const float ce_length = std::sqrt(len2(ce));
      if (!(ce_length > 0.0f)) continue;
      const vector m = mul(ce, 1.0f / ce_length);
      // m is the direction in the plane at right angles to the edge, so g is the circle's point
      // that the edge reaches first. The edge has y to go and covers rate in the whole window: y =
      // 2 and rate = 5 give s = 0.4.
      const vector g = sub(fp, mul(m, q));
      const float rate = dot(motion, m);
      const float y = dot(sub(g, a), m);
      if (!(rate > 0.0f) || y < -t || y > rate + t) continue;
      float s = y / rate;
      if (s < 0.0f) s = 0.0f;
      if (s > 1.0f) s = 1.0f;
      if (s >= w->hit.fraction) continue;
      // Carries the touch back to the model's own place, to check that it lies between the edge's
      // two corners and not on the line beyond them.
      const vector touch = sub(g, mul(motion, s));
      const float z = dot(sub(touch, b), e);
      if (z < -t || z > len2(e) + t) continue;
      w->hit.fraction = s;
      if (w->mode == sweep_window::with_plane) {
        w->hit.unit_normal = 0;
        w->hit.normal = sub(w->relative_start, g);
        w->hit.plane_value = std::sqrt(len2(touch));
      }
      w->hit.material_a = std::uint32_t(part->material);
    }
  }
}

// The loop over the model's parts against the sphere of reach w->reach.
void sweep_parts_sphere(sweep_window* w, const static_model_list* m) {
  for (std::int32_t i = 0; i < m->entry_count; ++i) {
    const static_model_entry* part = &m->entries[i];
    w->set_parts(part, nullptr);
    // A single face is passed over when the sphere starts at least reach behind it, ends at least
    // reach in front of it, or does not move against its front.
    if (part->single_face) {
      const static_model_face& f = part->faces[0];
      const float d = plane_distance(w->relative_start, f);
      const float v = dot(w->relative_displacement, f.normal);
      if (-d >= w->reach || d + v >= w->reach || v >= 0.0f) continue;
    }
    // Status belongs to one part and is cleared for each, while the hit is kept across parts so
    // that the earliest touch of the whole model remains.
    w->status = 0;
    sphere_vertex_sweep(w);
    sphere_face_sweep(w);
    if (!w->status) sphere_edge_sweep(w);
    // Nothing can come before fraction 0.
    if (w->hit.fraction <= 0.0f) break;
  }
}

// Sets what init cleared and discards any earlier hit. The reach is left to the caller, who adds
// the skin to the radius if the test wants one.
void prepare(sweep_window* w, const collision_setup* s, std::uint32_t mode, float skin) {
  w->tolerance = s->tolerance;
  w->minus_tolerance = -s->tolerance;
  w->mode = mode;
  w->skin = skin;
  w->scratch = s->scratch;
  w->hit.init();
}

bool sphere_holds_vertex(const static_model_entry* part, const vector& c, float rr) {
  for (std::int32_t i = 0; i < part->vertex_count; ++i)
    if (len2(sub(c, part->vertices[i])) < rr) return true;
  return false;
}

bool sphere_touches_edge(const static_model_entry* part, const vector& c, float rr) {
  for (std::int32_t i = 0; i < part->face_count; ++i) {
    const static_model_face& f = part->faces[i];
    if (f.no_texture) continue;
    for (int k = 0; k < 4; ++k) {
      const std::int32_t n = f.neighbours[k];
      if (n >= 0 && n <= i && part->faces[n].no_texture) continue;
      std::int32_t from, to;
      if (!edge_of(f, k, &from, &to)) continue;
      const vector w = sub(c, part->vertices[from]);
      const vector e = sub(part->vertices[to], part->vertices[from]);
      const float we = dot(w, e);
      const float ee = len2(e);
      // Counts only when the foot of the perpendicular falls on the edge itself. For an edge from
      // (0, 0, 0) to (4, 0, 0) and centre (1, 2, 0), we is 4, ee is 16 and the squared distance is
      // 5 - 1 = 4.
      if (ee > 0.0f && we >= 0.0f && we <= ee && len2(w) - we * we / ee < rr) return true;
    }
  }
  return false;
}

// The first face with the centre at least skin in front of it decides: too far away means apart,
// otherwise the centre's foot on that plane must lie within the planes of its neighbours. If there
// is no such face, the centre is inside the part and the answer is yes.
bool sphere_touches_face(const static_model_entry* part, const vector& c, float reach, float skin) {
  for (std::int32_t i = 0; i < part->face_count; ++i) {
    const static_model_face& f = part->faces[i];
    const float d = plane_distance(c, f);
    if (d < skin) continue;
    if (d >= reach) return false;
    const vector on_plane = sub(c, mul(f.normal, d));
    const int count = neighbour_count(f);
    for (int k = 0; k < count; ++k) {
      const std::int32_t n = f.neighbours[k];
      if (n < 0 || n >= part->face_count) continue;
      if (plane_distance(on_plane, part->faces[n]) >= skin) return false;
    }
    return true;
  }
  return true;
}
}  // namespace

// rel is the sphere's centre seen from the model; taking off the part's centre brings it into the
// frame of the part's vertices. The skin widens the reach, and any one part is enough for an
// overlap.
std::uint32_t sphere_overlaps_parts_at(const static_model_list* m, const vector* rel, float radius, float skin) {
  const float reach = radius + skin;
  const float rr = reach * reach;
  for (std::int32_t i = 0; i < m->entry_count; ++i) {
    const static_model_entry* part = &m->entries[i];
    const vector c = sub(*rel, part->centre);
    if (part->single_face && -plane_distance(c, part->faces[0]) >= reach) continue;
    if (sphere_holds_vertex(part, c, rr) || sphere_touches_edge(part, c, rr) ||
        sphere_touches_face(part, c, reach, skin))
      return 1;
  }
  return 0;
}

std::uint32_t detect_modell_sphere(const static_model_list* a, float radius_b, collision_result* r,
                                   const collision_setup* s) {
  if (!either_moving(r->movement_a, r->movement_b)) return 0;
  sweep_window w;
  if (!w.init(r->movement_a, r->movement_b, s->clock) || w.is_still()) return 0;
  // A cheap test of the model's bounding radius against the whole path, before its parts are
  // walked.
  if (!swept_sphere_test(&a->radius, &w.relative_start, &w.relative_displacement, &radius_b)) return 0;
  prepare(&w, s, sweep_window::with_plane, 0.0f);
  w.reach = radius_b;
  sweep_parts_sphere(&w, a);
  return finish_detect(&w, r);
}

std::uint32_t in_moment_modell_sphere(const static_model_list* a, const vector* place_a, float radius_b,
                                      const vector* place_b, const collision_setup* s) {
  const vector rel = sub(*place_b, *place_a);
  if (!sphere_overlap(&a->radius, &rel, &radius_b)) return 0;
  return sphere_overlaps_parts_at(a, &rel, radius_b, s->overlap_skin);
}

std::uint32_t step_in_modell_sphere(const static_model_list* a, float radius_b, step_result* r,
                                    const collision_setup* s) {
  const float skin = s->step_in_overlap_skin;
  if (!either_moving(r->movement_a, r->movement_b)) {
    const vector rel = sub(r->movement_b->start, r->movement_a->start);
    if (!sphere_overlap(&a->radius, &rel, &radius_b)) return 0;
    if (!sphere_overlaps_parts_at(a, &rel, radius_b, skin)) return 0;
    r->time = s->clock;
    return 1;
  }
  sweep_window w;
  if (!w.init(r->movement_a, r->movement_b, s->clock)) return 0;
  const bool bounds_overlap = sphere_overlap(&a->radius, &w.relative_start, &radius_b) != 0;
  if (w.is_still()) {
    if (!bounds_overlap || !sphere_overlaps_parts_at(a, &w.relative_start, radius_b, skin)) return 0;
    r->time = s->clock;
    return 1;
  }
  if (!swept_sphere_test(&a->radius, &w.relative_start, &w.relative_displacement, &radius_b)) return 0;
  // Already in contact when the window opens, so the contact begins there and no sweep is needed.
  if (sphere_overlaps_parts_at(a, &w.relative_start, radius_b, skin)) {
    r->time = w.start_time;
    return 1;
  }
  // time_only leaves the normal at zero, so this hit can give a time but no plane.
  prepare(&w, s, sweep_window::time_only, s->step_in_sweep_skin);
  w.reach = radius_b + w.skin;
  sweep_parts_sphere(&w, a);
  float time;
  if (!w.hit.to_time(&w, &time)) return 0;
  r->time = time;
  return 1;
}

std::uint32_t step_out_modell_sphere(const static_model_list* a, float radius_b, step_result* r,
                                     const collision_setup* s) {
  const float skin = s->step_out_overlap_skin;
  if (!either_moving(r->movement_a, r->movement_b)) {
    const vector rel = sub(r->movement_b->start, r->movement_a->start);
    if (sphere_overlap(&a->radius, &rel, &radius_b) && sphere_overlaps_parts_at(a, &rel, radius_b, skin)) return 0;
    r->time = s->clock;
    return 1;
  }
  sweep_window w;
  if (!w.init(r->movement_a, r->movement_b, s->clock)) return 0;
  if (w.is_still()) {
    if (sphere_overlap(&a->radius, &w.relative_start, &radius_b) &&
        sphere_overlaps_parts_at(a, &w.relative_start, radius_b, skin))
      return 0;
    r->time = s->clock;
    return 1;
  }
  // No contact at the start of the window means it is over from that moment on.
  if (!swept_sphere_test(&a->radius, &w.relative_start, &w.relative_displacement, &radius_b) ||
      !sphere_overlaps_parts_at(a, &w.relative_start, radius_b, skin)) {
    r->time = w.start_time;
    return 1;
  }
  // Still in contact at the end: the contact does not end within this window.
  if (sphere_overlaps_parts_at(a, &w.relative_end, radius_b, skin)) return 0;
  // Apart at the end but touching at the start, so the last touch is sought by sweeping back from
  // the end. The work is done on a copy because w is still needed for the forward times.
  sweep_window back = w;
  back.reverse();
  prepare(&back, s, sweep_window::time_only, s->step_out_sweep_skin);
  back.reach = radius_b + back.skin;
  sweep_parts_sphere(&back, a);
  if (back.hit.fraction >= back.hit.limit) return 0;
  collision_hit forward;
  forward.init();
  // For a window of 2 to 6, a backward fraction of 0.25 becomes 0.75 forward, which is time 5. A
  // fresh hit is enough, since to_time reads only fraction and limit.
  forward.fraction = 1.0f - back.hit.fraction;
  float time;
  if (!forward.to_time(&w, &time)) return 0;
  r->time = time;
  return 1;
}
