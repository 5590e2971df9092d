// The pair tests of two polygon collision models: each pair of convex parts
// on its own, the earliest touch over all pairs winning.
#include <cmath>

#include "physics/collision/collision_math.h"
#include "physics/collision/collision_tests.h"

using namespace collision_math;

namespace {

// When this gives 0 the step tests read both places from the records' start and answer with the
// clock itself, without building a window.
std::uint32_t either_moving(const movement_record* a, const movement_record* b) {
  return a->kind == movement_record::moving || b->kind == movement_record::moving ? 1 : 0;
}

// One entry per face of the part, for the other part's centre at point
// moving by displacement; the status is 1 when no real face is approached.
std::uint32_t face_table(collision_face_info* table, const static_model_entry* part, const vector& point,
                         const vector& displacement, float skin) {
  // The vertex and edge sweeps add a vertex's projection on the normal to distance to get that
  // vertex's height. Speed is the change of height over the whole window, so heights divided by
  // speeds are fractions of the window, not seconds. With distance 3, speed -6 and a vertex
  // projecting to -1, the height is 2 and the plane is reached at 2/6 of the window.
  std::uint32_t status = 1;
  for (std::int32_t i = 0; i < part->face_count; ++i) {
    const static_model_face& f = part->faces[i];
    collision_face_info& e = table[i];
    e.distance = plane_distance(point, f) - skin;
    e.speed = dot(displacement, f.normal);
    if (e.speed == 0.0f) {
      e.inverse = 0.0f;
    } else {
      e.inverse = 1.0f / e.speed;
      // A no_texture face still gets its entry, because it bounds the part in the later inside
      // checks, but it cannot by itself keep the pair in the test.
      if (e.speed < 0.0f && !f.no_texture) status = 0;
    }
  }
  return status;
}

// The vertices of one part against the approached faces of the other.
// vertices_of_a: the vertices are A's and the faces B's.
void vertex_face_sweep(sweep_window* w, const static_model_entry* vertex_part, const static_model_entry* face_part,
                       const collision_face_info* table, bool vertices_of_a) {
  // Finds the earliest moment at which a vertex reaches an approached face inside that face's
  // borders. The result stays in locals until all faces are done, so an early return leaves the
  // hit of earlier pairs as it was.
  const float t = w->tolerance;
  float best = w->hit.fraction;
  std::int32_t kept_face = -1, kept_vertex = -1;
  scratch_scope scope(w->scratch);
  auto* candidates = scope.take<std::int32_t>(vertex_part->vertex_count);
  auto* heights = scope.take<float>(vertex_part->vertex_count);
  for (std::int32_t fi = 0; fi < face_part->face_count; ++fi) {
    const static_model_face& f = face_part->faces[fi];
    const collision_face_info& info = table[fi];
    if (f.no_texture || !(info.speed < 0.0f)) continue;
    std::int32_t count = 0;
    float lowest = 0.0f, reference = 0.0f;
    bool below = false;
    for (std::int32_t v = 0; v < vertex_part->vertex_count; ++v) {
      const float x = dot(vertex_part->vertices[v], f.normal) + info.distance;
      // A vertex already more than the tolerance behind this plane means the part is not in front
      // of this face at the start, so the face cannot be the one first touched.
      if (x + t < 0.0f) {
        below = true;
        break;
      }
      // A height lower by more than the tolerance restarts the list; a nearly equal one joins it,
      // so a flat side landing on the face offers all its corners. With t = 0.01, heights 0.500
      // and 0.495 are both kept, and a later 0.300 drops them. The reference stays at the first
      // kept height while lowest may creep down.
      if (v == 0 || x < lowest - t) {
        count = 0;
        lowest = reference = x;
        candidates[count] = v;
        heights[count++] = x;
      } else if (x < reference + t) {
        candidates[count] = v;
        heights[count++] = x;
        if (x < lowest) lowest = x;
      }
    }
    if (below) continue;
    // Even the lowest vertex is still in front of the plane at the end of the window, so this
    // plane separates the parts throughout. The status tells the caller to skip the remaining
    // sub-tests of this pair.
    if (lowest + info.speed > 0.0f) {
      w->status = 1;
      return;
    }
    for (std::int32_t c = 0; c < count; ++c) {
      const vector& v = vertex_part->vertices[candidates[c]];
      const float x = heights[c];
      // tc is when the vertex enters the tolerance band, tz when it reaches the plane itself. With
      // x = 0.5, t = 0.01 and speed -2, tc is 0.245 and tz is 0.25. The touch may be placed
      // anywhere between the two.
      float tc = -(x - t) * info.inverse;
      if (tc < 0.0f) tc = 0.0f;
      if (best <= tc) continue;
      float tz = -(x * info.inverse);
      if (tz < 0.0f) tz = 0.0f;
      bool inside = true;
      // Starting after fi and wrapping round visits each other face once. The vertex has to be
      // within the band of all of them at some moment no later than tz, otherwise it passes beside
      // the face.
      for (std::int32_t step = 1; step < face_part->face_count && inside; ++step) {
        const std::int32_t gi = (fi + step) % face_part->face_count;
        const static_model_face& g = face_part->faces[gi];
        const collision_face_info& gin = table[gi];
        const float xg = dot(v, g.normal) + gin.distance;
        if (gin.speed < 0.0f) {
          // For a face that is also approached, the vertex must enter its band by tz. A later
          // entry than tc moves the touch to that entry, since before it the vertex is still
          // outside this border.
          const float tg = -(xg - t) * gin.inverse;
          if (tg > tz)
            inside = false;
          else if (tg >= tc)
            tc = tg;
        } else if (gin.speed == 0.0f) {
          // No movement along this normal: a vertex outside the band at the start stays outside.
          if (xg >= t) inside = false;
        } else if ((t - xg) * gin.inverse < tz) {
          inside = false;
        }
      }
      // Compared again because the borders may have raised tc since the first comparison. Equal
      // times keep the earlier find.
      if (!inside || best <= tc) continue;
      best = tc > 0.0f ? tc : 0.0f;
      kept_face = fi;
      kept_vertex = candidates[c];
    }
  }
  if (kept_face < 0) return;
  w->hit.fraction = best;
  w->hit.material_a = std::uint32_t(vertices_of_a ? vertex_part->material : face_part->material);
  w->hit.material_b = std::uint32_t(vertices_of_a ? face_part->material : vertex_part->material);
  // In time-only mode the normal and plane value are left unset, so such a hit must not be passed
  // to to_result.
  if (w->mode != sweep_window::with_plane) return;
  const static_model_face& f = face_part->faces[kept_face];
  w->hit.unit_normal = 1;
  // Face normals point out of their own part. B's face therefore has to be negated to point from A
  // towards B, and the plane value is taken from A's vertex; for A's face both come from the face
  // as it stands.
  if (vertices_of_a) {
    w->hit.normal = neg(f.normal);
    w->hit.plane_value = dot(vertex_part->vertices[kept_vertex], w->hit.normal);
  } else {
    w->hit.normal = f.normal;
    w->hit.plane_value = dot(f.plane_point, f.normal);
  }
}

// The edges between approached faces of a part, each once: by the face of
// the higher index when both of its faces are approached.
collision_edge* record_edges(collision_edge* out, const static_model_entry* part, const collision_face_info* table) {
  // Writes at most four edges per face without checking for room, so the output must hold 4 *
  // face_count entries.
  for (std::int32_t fi = 0; fi < part->face_count; ++fi) {
    const static_model_face& f = part->faces[fi];
    if (!(table[fi].speed < 0.0f)) continue;
    for (int k = 0; k < 4; ++k) {
      const std::int32_t gi = f.neighbours[k];
      if (gi < 0 || gi >= part->face_count) continue;
      const static_model_face& g = part->faces[gi];
      if (f.no_texture && g.no_texture) continue;
      // If faces 2 and 5 are both approached, their edge is left out at face 2 and recorded at
      // face 5. If just face 2 is approached, face 5 never gets here as the outer face, so the
      // edge is recorded at face 2.
      if (gi >= fi && table[gi].speed < 0.0f) continue;
      std::int32_t from, to;
      if (!edge_of(f, k, &from, &to)) continue;
      *out++ = collision_edge{fi, gi, from, to, sub(part->vertices[to], part->vertices[from])};
    }
  }
  return out;
}

// For a convex part, being in front of one plane is enough to be outside. The tolerance lets a
// point lying on the pushed-out surface still count as touching.
bool in_front_of_any(const static_model_entry* part, const vector& x, float skin, float t) {
  for (std::int32_t i = 0; i < part->face_count; ++i)
    if (plane_distance(x, part->faces[i]) - skin >= t) return true;
  return false;
}

// The moving edge e (of the part that moves by `motion` from `offset`)
// against the fixed edge E of `own`, whose faces' tables give the heights
// of e's points. Returns the fraction, or a negative value for none;
// *touch gets the touch point in own's frame.
// The edges of one part with the part and its face table.
struct edge_side {
  const static_model_entry* part;
  const collision_face_info* table;
};

// Looks for the fraction at which a point of the moving edge lies on both planes that meet in the
// fixed edge, then checks that this point is within both edges. Cheap rejections come first
// because this runs for each pair of recorded edges.
[[gnu::always_inline]] inline float edge_against_edge(const collision_edge& fixed, const edge_side& own,
                                                      const collision_edge& moving, const edge_side& other,
                                                      const vector& offset, const vector& motion, float skin, float t,
                                                      float best, vector* touch) {
  const vector& nf = own.part->faces[fixed.face].normal;
  const vector& ng = own.part->faces[fixed.neighbour].normal;
  const collision_face_info& face_info = own.table[fixed.face];
  const collision_face_info& neighbour_info = own.table[fixed.neighbour];
  const float cf = dot(moving.edge, nf), cg = dot(moving.edge, ng);
  // Two edges can touch crosswise only where the moving one rises over one face and falls over the
  // other. If it rises over both or falls over both, another feature of the parts touches first.
  // The check after it asks the same with the roles exchanged.
  if ((cf >= t && cg >= t) || (cf < -t && cg < -t)) return -1.0f;
  const float ch = dot(fixed.edge, other.part->faces[moving.face].normal);
  const float ci = dot(fixed.edge, other.part->faces[moving.neighbour].normal);
  if ((ch >= t && ci >= t) || (ch < -t && ci < -t)) return -1.0f;
  const vector& s0 = other.part->vertices[moving.start];
  // p and q are the heights of the moving edge's start above the two planes at the start of the
  // window.
  const float p = dot(s0, nf) + face_info.distance;
  const float q = dot(s0, ng) + neighbour_info.distance;
  // A point u along the edge is on both planes when p + u*cf + time*speed_f = 0 and q + u*cg +
  // time*speed_g = 0; removing u gives the time. With p = 2, q = 3, cf = 1, cg = -1 and both
  // speeds -5, den is 10, the time 5/10 = 0.5 and u = 0.5.
  float den = cg * face_info.speed - cf * neighbour_info.speed;
  // Keeps the divisions below defined when the two equations have no single solution.
  if (den == 0.0f) den = 1e-8f;
  // Solves again with both heights raised by the tolerance. A touch that lies slightly before the
  // window passes here and is set to 0 below; one that is over even with this allowance is
  // refused.
  if (((q + t) * cf - (p + t) * cg) / den < 0.0f) return -1.0f;
  float time = (q * cf - p * cg) / den;
  if (!(time >= 0.0f)) time = 0.0f;
  if (time >= best) return -1.0f;
  float u;
  // u is taken from a plane to which the edge is not nearly parallel, because dividing by a
  // coefficient within the tolerance would blow up the error. If both are that small, the edge is
  // refused.
  if (std::fabs(cf) <= t) {
    if (std::fabs(cg) <= t) return -1.0f;
    u = -(time * neighbour_info.speed + q) / cg;
  } else {
    u = -(time * face_info.speed + p) / cf;
  }
  if (!(u >= 0.0f && u <= 1.0f)) return -1.0f;
  // Brings the point from the moving part's frame into own's: its place on the edge, plus the
  // offset between the centres, plus the share of the motion done by then.
  const vector x = add(add(s0, mul(moving.edge, u)), add(offset, mul(motion, time)));
  if (in_front_of_any(own.part, x, skin, t)) return -1.0f;
  // The projection is not divided by the edge's length, so the far end lies at the squared length:
  // for an edge of length 2 the valid range is 0 to 4.
  const float along = dot(sub(x, own.part->vertices[fixed.start]), fixed.edge);
  if (!(along >= 0.0f && along <= len2(fixed.edge))) return -1.0f;
  *touch = x;
  return time;
}

// Needs both face tables filled and A's edges already recorded between edges_begin and
// recorded_end. Each accepted touch lowers the hit's fraction, which in turn cuts off later
// candidates early.
void edge_edge_sweep(sweep_window* w, collision_edge* recorded_end) {
  const static_model_entry* a = w->part_a;
  const static_model_entry* b = w->part_b;
  const float t = w->tolerance;
  scratch_scope scope(w->scratch);
  auto* tested = scope.take<collision_edge>(4 * b->face_count);
  collision_edge* tested_end = record_edges(tested, b, w->table_b);
  const edge_side side_a{a, w->table_a}, side_b{b, w->table_b};
  const vector back = neg(w->relative_start);
  const vector back_motion = neg(w->relative_displacement);
  for (collision_edge* e = tested; e != tested_end; ++e) {
    for (collision_edge* ea = w->edges_begin; ea != recorded_end; ++ea) {
      vector x;
      const float time = edge_against_edge(*ea, side_a, *e, side_b, w->relative_start, w->relative_displacement,
                                           w->skin, t, w->hit.fraction, &x);
      if (time >= 0.0f) {
        if (w->mode == sweep_window::time_only) {
          w->hit.fraction = time;
          w->hit.material_a = std::uint32_t(a->material);
          w->hit.material_b = std::uint32_t(b->material);
        } else {
          // The contact plane contains both edge directions. Parallel edges give no such plane and
          // are passed over.
          vector n = cross(ea->edge, e->edge);
          if (!is_zero(n)) {
            float xn = dot(x, n);
            // x is measured from A's centre, so a negative projection means the normal points back
            // into A and must be turned round.
            if (xn < 0.0f) {
              n = neg(n);
              xn = -xn;
            }
            const vector centre_b = add(w->relative_start, mul(w->relative_displacement, time));
            vector unit;
            // B's centre at the moment of touch has to lie on the far side of the plane, otherwise
            // the normal would not point from A to B.
            if (dot(sub(centre_b, x), n) >= 0.0f && vector::normalise(&unit, &n)) {
              const float level = dot(x, unit);
              bool separates = true;
              // The plane is accepted only if it really parts the bodies: no vertex of A more than
              // the tolerance beyond it, none of B more than the tolerance behind it. The fraction
              // is written after this, so a refused touch does not hide a later valid one.
              for (std::int32_t i = 0; i < a->vertex_count && separates; ++i)
                if (dot(a->vertices[i], unit) - level > t) separates = false;
              const float offset_b = dot(sub(centre_b, x), unit);
              for (std::int32_t i = 0; i < b->vertex_count && separates; ++i)
                if (dot(b->vertices[i], unit) + offset_b < -t) separates = false;
              if (separates) {
                w->hit.unit_normal = 1;
                w->hit.normal = unit;
                w->hit.plane_value = xn;
                w->hit.fraction = time;
                w->hit.material_a = std::uint32_t(a->material);
                w->hit.material_b = std::uint32_t(b->material);
              }
            }
          }
        }
      }
      if (w->mode == sweep_window::time_only) {
        // The mirror: A's edge moving against B's, in B's frame.
        const float mirror =
            edge_against_edge(*e, side_b, *ea, side_a, back, back_motion, w->skin, t, w->hit.fraction, &x);
        if (mirror >= 0.0f) {
          w->hit.fraction = mirror;
          w->hit.material_a = std::uint32_t(a->material);
          w->hit.material_b = std::uint32_t(b->material);
        }
      }
    }
  }
}

// The loop over the part pairs; stops when the best fraction reaches 0.
void sweep_parts_models(sweep_window* w, const static_model_list* ma, const static_model_list* mb) {
  // The best hit is shared by all pairs, so a later pair replaces it only with a smaller fraction.
  for (std::int32_t i = 0; i < ma->entry_count; ++i) {
    const static_model_entry* a = &ma->entries[i];
    for (std::int32_t j = 0; j < mb->entry_count; ++j) {
      const static_model_entry* b = &mb->entries[j];
      w->set_parts(a, b);
      // For a part of one face, B's bounding sphere against the plane settles many pairs without
      // tables. With radius 2 and d = 5, a v of -2 ends at height 3 and is skipped, while -4 ends
      // at 1 and is tested.
      if (a->single_face) {
        const static_model_face& f = a->faces[0];
        const float d = plane_distance(w->relative_start, f) - w->skin;
        const float v = dot(w->relative_displacement, f.normal);
        if (-d >= b->radius || d + v >= b->radius || v >= 0.0f) continue;
      }
      // Cleared for each pair; a verdict left from the previous pair would suppress this one's
      // remaining sub-tests. The scratch scope is per pair too, so memory use does not grow with
      // the number of parts.
      w->status = 0;
      scratch_scope scope(w->scratch);
      w->table_b = scope.take<collision_face_info>(b->face_count);
      // B's table sees A's centre, so offset and motion are negated. If one part approaches no
      // real face of the other, the pair cannot begin a contact and is skipped.
      if (face_table(w->table_b, b, neg(w->relative_start), neg(w->relative_displacement), w->skin)) continue;
      w->table_a = scope.take<collision_face_info>(a->face_count);
      if (face_table(w->table_a, a, w->relative_start, w->relative_displacement, w->skin)) continue;
      vertex_face_sweep(w, a, b, w->table_b, true);
      if (!w->status) vertex_face_sweep(w, b, a, w->table_a, false);
      // The edge test is the costliest, so it runs last, when no separating plane was found and an
      // earlier touch than the best is still possible.
      if (!w->status && w->hit.fraction > 0.0f) {
        w->edges_begin = scope.take<collision_edge>(4 * a->face_count);
        w->edges_end = w->edges_begin + 4 * a->face_count;
        w->edges_write = record_edges(w->edges_begin, a, w->table_a);
        if (w->edges_write != w->edges_begin) edge_edge_sweep(w, w->edges_write);
      }
      if (w->hit.fraction <= 0.0f) return;
    }
  }
}

// Leaves the window's times and positions alone: init must have filled them before the sweep. The
// hit is emptied here, so call this once per sweep and not between pairs.
void prepare(sweep_window* w, const collision_setup* s, std::uint32_t mode, float skin) {
  w->tolerance = s->tolerance;
  w->minus_tolerance = -s->tolerance;
  w->mode = mode;
  w->skin = skin;
  w->scratch = s->scratch;
  w->hit.init();
}

// Some vertex of x, at rel from y's centre, lies behind every plane of y
// pushed out by the skin.
bool vertex_inside_part(const static_model_entry* x, const static_model_entry* y, const vector& rel, float skin) {
  // rel is y's centre as seen from x's, so subtracting it moves x's vertices into y's frame. A
  // vertex exactly on a pushed-out plane does not count as inside.
  for (std::int32_t v = 0; v < x->vertex_count; ++v) {
    const vector p = sub(x->vertices[v], rel);
    bool inside = true;
    for (std::int32_t i = 0; i < y->face_count && inside; ++i)
      if (!(plane_distance(p, y->faces[i]) - skin < 0.0f)) inside = false;
    if (inside) return true;
  }
  return false;
}

// Some edge of x's real faces passes through y, its planes pushed out.
bool edge_through_part(const static_model_entry* x, const static_model_entry* y, const vector& rel, float skin) {
  for (std::int32_t fi = 0; fi < x->face_count; ++fi) {
    const static_model_face& f = x->faces[fi];
    if (f.no_texture) continue;
    for (int k = 0; k < 4; ++k) {
      const std::int32_t n = f.neighbours[k];
      if (n >= 0 && n <= fi && n < x->face_count && x->faces[n].no_texture) continue;
      std::int32_t from, to;
      if (!edge_of(f, k, &from, &to)) continue;
      const vector start = sub(x->vertices[from], rel);
      const vector edge = sub(x->vertices[to], x->vertices[from]);
      // Clips the edge against each plane in turn; entry and exit bound the stretch still inside.
      // This finds an edge that pierces y with both ends outside, which the vertex test cannot
      // see.
      float entry = 0.0f, exit = 1.0f;
      bool miss = false;
      for (std::int32_t i = 0; i < y->face_count && !miss; ++i) {
        const float d = plane_distance(start, y->faces[i]) - skin;
        const float s = dot(edge, y->faces[i].normal);
        // The start is outside this plane. With d = 1 and s = -4 the edge gets inside at 0.25; if
        // another plane has already set exit to 0.2, nothing is left and the edge misses. Since d
        // + s is negative here, s cannot be 0 in the division.
        if (d >= 0.0f) {
          if (d + s >= 0.0f || -d / s > exit)
            miss = true;
          else if (-d / s > entry)
            entry = -d / s;
        } else if (d + s >= 0.0f) {
          if (-d / s < entry)
            miss = true;
          else if (-d / s < exit)
            exit = -d / s;
        }
      }
      if (!miss) return true;
    }
  }
  return false;
}
}  // namespace

std::uint32_t parts_overlap_at(const static_model_list* ma, const static_model_list* mb, const vector* rel_bodies,
                               float skin) {
  for (std::int32_t i = 0; i < ma->entry_count; ++i) {
    const static_model_entry* a = &ma->entries[i];
    for (std::int32_t j = 0; j < mb->entry_count; ++j) {
      const static_model_entry* b = &mb->entries[j];
      // Turns the offset between the bodies into the offset between the two part centres, B's seen
      // from A's.
      const vector rel = add(sub(*rel_bodies, a->centre), b->centre);
      if (a->single_face && -plane_distance(rel, a->faces[0]) >= b->radius) continue;
      // Both directions are needed: a small part wholly within a large one has its vertices
      // inside, while the large one's vertices and edges may all be outside.
      if (vertex_inside_part(a, b, rel, skin) || edge_through_part(a, b, rel, skin)) return 1;
      const vector back = neg(rel);
      if (vertex_inside_part(b, a, back, skin) || edge_through_part(b, a, back, skin)) return 1;
    }
  }
  return 0;
}

std::uint32_t detect_modell_modell(const static_model_list* a, const static_model_list* b, collision_result* r,
                                   const collision_setup* s) {
  if (!either_moving(r->movement_a, r->movement_b)) return 0;
  sweep_window w;
  // Bodies that keep their distance cannot come into first contact, even when both move.
  if (!w.init(r->movement_a, r->movement_b, s->clock) || w.is_still()) return 0;
  if (!swept_sphere_test(&a->radius, &w.relative_start, &w.relative_displacement, &b->radius)) return 0;
  prepare(&w, s, sweep_window::with_plane, 0.0f);
  sweep_parts_models(&w, a, b);
  float time;
  if (!w.hit.to_time(&w, &time)) return 0;
  // Filled as a copy so that the caller's result stays unchanged when no unit normal can be made.
  collision_result out = *r;
  out.time = time;
  if (!w.hit.to_result(&out)) return 0;
  *r = out;
  return 1;
}

std::uint32_t in_moment_modell_modell(const static_model_list* a, const vector* place_a, const static_model_list* b,
                                      const vector* place_b, const collision_setup* s) {
  const vector rel = sub(*place_b, *place_a);
  if (!sphere_overlap(&a->radius, &rel, &b->radius)) return 0;
  return parts_overlap_at(a, b, &rel, s->overlap_skin);
}

std::uint32_t step_in_modell_modell(const static_model_list* a, const static_model_list* b, step_result* r,
                                    const collision_setup* s) {
  const float skin = s->step_in_overlap_skin;
  if (!either_moving(r->movement_a, r->movement_b)) {
    const vector rel = sub(r->movement_b->start, r->movement_a->start);
    if (!sphere_overlap(&a->radius, &rel, &b->radius) || !parts_overlap_at(a, b, &rel, skin)) return 0;
    r->time = s->clock;
    return 1;
  }
  sweep_window w;
  if (!w.init(r->movement_a, r->movement_b, s->clock)) return 0;
  // Both bodies move alike, so the overlap at the window's start holds throughout and the answer
  // is given for the clock.
  if (w.is_still()) {
    if (!sphere_overlap(&a->radius, &w.relative_start, &b->radius) ||
        !parts_overlap_at(a, b, &w.relative_start, skin))
      return 0;
    r->time = s->clock;
    return 1;
  }
  if (!swept_sphere_test(&a->radius, &w.relative_start, &w.relative_displacement, &b->radius)) return 0;
  // A pair already overlapping begins its contact at the window's start. This must come before the
  // sweep, which ignores faces that have been passed already.
  if (parts_overlap_at(a, b, &w.relative_start, skin)) {
    r->time = w.start_time;
    return 1;
  }
  prepare(&w, s, sweep_window::time_only, s->step_in_sweep_skin);
  sweep_parts_models(&w, a, b);
  float time;
  if (!w.hit.to_time(&w, &time)) return 0;
  r->time = time;
  return 1;
}

std::uint32_t step_out_modell_modell(const static_model_list* a, const static_model_list* b, step_result* r,
                                     const collision_setup* s) {
  const float skin = s->step_out_overlap_skin;
  if (!either_moving(r->movement_a, r->movement_b)) {
    const vector rel = sub(r->movement_b->start, r->movement_a->start);
    if (sphere_overlap(&a->radius, &rel, &b->radius) && parts_overlap_at(a, b, &rel, skin)) return 0;
    r->time = s->clock;
    return 1;
  }
  sweep_window w;
  if (!w.init(r->movement_a, r->movement_b, s->clock)) return 0;
  if (w.is_still()) {
    if (sphere_overlap(&a->radius, &w.relative_start, &b->radius) && parts_overlap_at(a, b, &w.relative_start, skin))
      return 0;
    r->time = s->clock;
    return 1;
  }
  // A pair whose spheres never meet in the window, or whose parts do not overlap at its start, has
  // already ended its contact.
  if (!swept_sphere_test(&a->radius, &w.relative_start, &w.relative_displacement, &b->radius) ||
      !parts_overlap_at(a, b, &w.relative_start, skin)) {
    r->time = w.start_time;
    return 1;
  }
  // Still overlapping at the end: no end of contact is reported for this window.
  if (parts_overlap_at(a, b, &w.relative_end, skin)) return 0;
  // The contact's end is found as a first touch with time running backwards, from the separated
  // end position. The copy keeps w itself running forwards for the conversion to game time.
  sweep_window back = w;
  back.reverse();
  prepare(&back, s, sweep_window::time_only, s->step_out_sweep_skin);
  sweep_parts_models(&back, a, b);
  if (back.hit.fraction >= back.hit.limit) return 0;
  collision_hit forward;
  forward.init();
  // A touch at 0.3 of the backward path is the end of contact at 0.7 of the forward one. The
  // forward window must be used for the time, since the reversed copy has its times exchanged.
  forward.fraction = 1.0f - back.hit.fraction;
  float time;
  if (!forward.to_time(&w, &time)) return 0;
  r->time = time;
  return 1;
}
