// Shapes for the collision tests and an oracle of their own: convex models
// built from points and faces (neighbours found by shared edges), and, in
// double precision, the distance between spheres and convex parts by
// listing their features, overlap by separating axes, and the first time a
// linear motion brings two shapes to a given reach. Needs no GoogleTest
// (the fuzz target and the benchmarks use it too).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <utility>
#include <vector>

#include "core/vector.h"
#include "physics/movement_record.h"
#include "render/scene/static_model_list.h"

namespace collision_test {

struct dvec {
  double x = 0, y = 0, z = 0;
};
inline dvec operator+(dvec a, dvec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline dvec operator-(dvec a, dvec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline dvec operator*(dvec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(dvec a, dvec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline dvec cross(dvec a, dvec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double norm(dvec a) { return std::sqrt(dot(a, a)); }
inline dvec unit(dvec a) {
  const double n = norm(a);
  return n > 0 ? a * (1.0 / n) : dvec{1, 0, 0};
}
inline dvec from(const vector& v) { return {v.x, v.y, v.z}; }
inline vector to_float(dvec v) { return vector{float(v.x), float(v.y), float(v.z)}; }

// One convex part: points from the body's position, faces as corner lists
// (any winding: each is turned to face away from the part's mean point).
struct part_spec {
  std::vector<dvec> points;
  std::vector<std::vector<int>> faces;
  std::int32_t material = 0;
};

struct world_part {
  std::vector<dvec> points;
  std::vector<std::vector<int>> faces;  // outward winding
  std::vector<dvec> normals;
  std::vector<std::pair<int, int>> edges;  // each once
  std::vector<dvec> directions;            // of the edges, parallel ones once
};

inline world_part placed(const part_spec& s, dvec position) {
  world_part w;
  for (const dvec& v : s.points) w.points.push_back(v + position);
  w.faces = s.faces;
  for (const auto& f : w.faces) {
    w.normals.push_back(unit(cross(w.points[f[1]] - w.points[f[0]], w.points[f[2]] - w.points[f[0]])));
    for (std::size_t k = 0; k < f.size(); ++k) {
      const int a = std::min(f[k], f[(k + 1) % f.size()]), b = std::max(f[k], f[(k + 1) % f.size()]);
      if (std::find(w.edges.begin(), w.edges.end(), std::pair{a, b}) != w.edges.end()) continue;
      w.edges.emplace_back(a, b);
      const dvec d = unit(w.points[b] - w.points[a]);
      bool known = false;
      for (const dvec& e : w.directions) known = known || norm(cross(d, e)) < 1e-9;
      if (!known) w.directions.push_back(d);
    }
  }
  return w;
}

// A model owning its arrays, laid out as the model lists are.
class convex_model {
 public:
  static_model_list list{};
  std::vector<part_spec> parts;  // the faces turned outward
  std::vector<world_part> world;  // the parts for the oracle, the body at the origin

  explicit convex_model(std::vector<part_spec> specs) : parts(std::move(specs)) {
    entries_.resize(parts.size());
    float far = 0.0f;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      part_spec& s = parts[p];
      dvec mean;
      for (const dvec& v : s.points) mean = mean + v;
      mean = mean * (1.0 / double(s.points.size()));
      for (auto& f : s.faces) {
        const dvec n = cross(s.points[f[1]] - s.points[f[0]], s.points[f[2]] - s.points[f[0]]);
        if (dot(n, mean - s.points[f[0]]) > 0) std::reverse(f.begin(), f.end());
      }
      auto& vs = vertices_.emplace_back();
      for (const dvec& v : s.points) vs.push_back(to_float(v - mean));
      auto& fs = faces_.emplace_back();
      for (std::size_t i = 0; i < s.faces.size(); ++i) {
        const auto& f = s.faces[i];
        static_model_face out{};
        out.no_texture = 0;
        const int n = int(f.size());
        for (int k = 0; k < 4; ++k) out.corners[k] = f[std::min(k, n - 1)];
        for (int k = 0; k < 4; ++k) {
          const int a = out.corners[k], b = out.corners[(k + 1) & 3];
          out.neighbours[k] = -1;
          if (a == b) continue;
          for (std::size_t j = 0; j < s.faces.size(); ++j) {
            const auto& g = s.faces[j];
            for (std::size_t m = 0; m < g.size() && j != i; ++m)
              if (g[m] == b && g[(m + 1) % g.size()] == a) out.neighbours[k] = int(j);
          }
        }
        if (n == 3) out.neighbours[2] = out.neighbours[3];  // the edge back to the first corner
        const dvec nn = unit(cross(s.points[f[1]] - s.points[f[0]], s.points[f[2]] - s.points[f[0]]));
        out.normal = to_float(nn);
        out.plane_point = to_float(s.points[f[0]] - mean);
        fs.push_back(out);
      }
      static_model_entry& e = entries_[p];
      e.vertex_count = std::int32_t(vs.size());
      e.vertices = vs.data();
      e.face_count = std::int32_t(fs.size());
      e.faces = fs.data();
      e.centre = to_float(mean);
      float r = 0.0f;
      for (const vector& v : vs) r = std::max(r, float(norm(from(v))));
      e.radius = r;
      e.single_face = 0;
      e.material = s.material;
      for (const dvec& v : s.points) far = std::max(far, float(norm(v)));
    }
    for (const part_spec& s : parts) world.push_back(placed(s, {}));
    list.entry_count = std::int32_t(parts.size());
    list.entries = entries_.data();
    list.all_single = 0;
    list.radius = far * 1.0001f;
    list.saved = nullptr;
  }
  convex_model(const convex_model&) = delete;
  convex_model& operator=(const convex_model&) = delete;

 private:
  std::deque<std::vector<vector>> vertices_;
  std::deque<std::vector<static_model_face>> faces_;
  std::vector<static_model_entry> entries_;
};

// Box of half sizes h, turned by the rows of axes, centred at offset.
inline part_spec box_part(dvec h, const std::array<dvec, 3>& axes, dvec offset, std::int32_t material = 0) {
  part_spec s;
  for (int i = 0; i < 8; ++i) {
    const double sx = (i & 1) ? 1 : -1, sy = (i & 2) ? 1 : -1, sz = (i & 4) ? 1 : -1;
    s.points.push_back(offset + axes[0] * (sx * h.x) + axes[1] * (sy * h.y) + axes[2] * (sz * h.z));
  }
  s.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  s.material = material;
  return s;
}

inline part_spec tetra_part(const std::array<dvec, 4>& p, std::int32_t material = 0) {
  part_spec s;
  s.points.assign(p.begin(), p.end());
  s.faces = {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {0, 2, 3}};
  s.material = material;
  return s;
}

inline std::array<dvec, 3> identity_axes() { return {dvec{1, 0, 0}, dvec{0, 1, 0}, dvec{0, 0, 1}}; }

inline std::array<dvec, 3> random_axes(std::mt19937& rng) {
  std::normal_distribution<double> g(0.0, 1.0);
  const dvec x = unit({g(rng), g(rng), g(rng)});
  dvec y = unit(cross(x, unit({g(rng), g(rng), g(rng)})));
  return {x, y, cross(x, y)};
}

// ---- the oracle, in the world frame

inline dvec closest_on_segment(dvec p, dvec a, dvec b) {
  const dvec e = b - a;
  const double ee = dot(e, e);
  double t = ee > 0 ? dot(p - a, e) / ee : 0;
  t = std::clamp(t, 0.0, 1.0);
  return a + e * t;
}

// Closest points of two segments (clamped), by the usual parameter search.
inline void closest_segments(dvec p1, dvec q1, dvec p2, dvec q2, dvec* c1, dvec* c2) {
  const dvec d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
  double s = 0, t = 0;
  if (a <= 1e-18 && e <= 1e-18) {
  } else if (a <= 1e-18) {
    t = std::clamp(f / e, 0.0, 1.0);
  } else {
    const double c = dot(d1, r);
    if (e <= 1e-18) {
      s = std::clamp(-c / a, 0.0, 1.0);
    } else {
      const double b = dot(d1, d2), den = a * e - b * b;
      s = den > 1e-18 ? std::clamp((b * f - c * e) / den, 0.0, 1.0) : 0.0;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0, 1.0);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0, 1.0);
      }
    }
  }
  *c1 = p1 + d1 * s;
  *c2 = p2 + d2 * t;
}

// The point of face i nearest to p; *inside gets how far the foot lies
// inside the face's edges (negative when outside).
inline dvec closest_on_face(const world_part& w, int i, dvec p, double* inside) {
  const auto& f = w.faces[i];
  const dvec n = w.normals[i];
  const dvec foot = p - n * dot(p - w.points[f[0]], n);
  double margin = 1e300;
  for (std::size_t k = 0; k < f.size(); ++k) {
    const dvec a = w.points[f[k]], b = w.points[f[(k + 1) % f.size()]];
    const dvec inward = unit(cross(n, b - a));
    margin = std::min(margin, dot(foot - a, inward));
  }
  *inside = margin;
  if (margin >= 0) return foot;
  dvec best = w.points[f[0]];
  double bd = 1e300;
  for (std::size_t k = 0; k < f.size(); ++k) {
    const dvec c = closest_on_segment(p, w.points[f[k]], w.points[f[(k + 1) % f.size()]]);
    if (norm(p - c) < bd) {
      bd = norm(p - c);
      best = c;
    }
  }
  return best;
}

inline bool point_inside(const world_part& w, dvec p) {
  for (std::size_t i = 0; i < w.faces.size(); ++i)
    if (dot(p - w.points[w.faces[i][0]], w.normals[i]) > 0) return false;
  return true;
}

// What the closest features were: a face of the first shape (the direction
// is its normal), of the second (minus its normal), or neither.
struct contact_feature {
  double distance = 1e300;
  dvec normal;      // unit, from the first shape towards the second
  bool clean = false;  // the closest point lies well inside a face
};

inline contact_feature sphere_sphere(dvec a, double ra, dvec b, double rb) {
  contact_feature c;
  c.distance = std::max(0.0, norm(b - a) - ra - rb);
  c.normal = unit(b - a);
  c.clean = true;
  return c;
}

// A part against a point (the sphere's centre): distance to the part.
inline contact_feature part_point(const world_part& w, dvec p, double margin) {
  contact_feature c;
  if (point_inside(w, p)) {
    c.distance = 0;
    return c;
  }
  for (std::size_t i = 0; i < w.faces.size(); ++i) {
    double inside;
    const dvec q = closest_on_face(w, int(i), p, &inside);
    const double d = norm(p - q);
    if (d < c.distance) {
      c.distance = d;
      c.normal = unit(p - q);
      c.clean = inside > margin;
    }
  }
  return c;
}

// Separating axes: faces of both, crosses of their edges.
// b's points are taken moved by off.
inline bool parts_overlap(const world_part& a, const world_part& b, dvec off = {}) {
  auto separated_on = [&](dvec axis) {
    if (dot(axis, axis) < 1e-20) return false;
    double amin = 1e300, amax = -1e300, bmin = 1e300, bmax = -1e300;
    for (const dvec& v : a.points) amin = std::min(amin, dot(v, axis)), amax = std::max(amax, dot(v, axis));
    for (const dvec& v : b.points) bmin = std::min(bmin, dot(v, axis)), bmax = std::max(bmax, dot(v, axis));
    const double shift = dot(off, axis);
    bmin += shift;
    bmax += shift;
    return amax < bmin || bmax < amin;
  };
  for (const dvec& n : a.normals)
    if (separated_on(n)) return false;
  for (const dvec& n : b.normals)
    if (separated_on(n)) return false;
  for (const dvec& ea : a.directions)
    for (const dvec& eb : b.directions)
      if (separated_on(cross(ea, eb))) return false;
  return true;
}

// The distance of part a and part b moved by off, by their features.
inline contact_feature part_part(const world_part& a, const world_part& b, dvec off, double margin) {
  contact_feature c;
  if (parts_overlap(a, b, off)) {
    c.distance = 0;
    return c;
  }
  for (const dvec& v : a.points)
    for (std::size_t i = 0; i < b.faces.size(); ++i) {
      double inside;
      const dvec p = v - off;
      const dvec q = closest_on_face(b, int(i), p, &inside);
      if (norm(p - q) < c.distance) {
        c.distance = norm(p - q);
        c.normal = unit(q - p);
        c.clean = inside > margin;
      }
    }
  for (const dvec& v : b.points)
    for (std::size_t i = 0; i < a.faces.size(); ++i) {
      double inside;
      const dvec p = v + off;
      const dvec q = closest_on_face(a, int(i), p, &inside);
      if (norm(p - q) < c.distance) {
        c.distance = norm(p - q);
        c.normal = unit(p - q);
        c.clean = inside > margin;
      }
    }
  for (const auto& [a0, a1] : a.edges)
    for (const auto& [b0, b1] : b.edges) {
      dvec ca, cb;
      closest_segments(a.points[a0], a.points[a1], b.points[b0] + off, b.points[b1] + off, &ca, &cb);
      const double d = norm(cb - ca);
      if (d < c.distance - 1e-12) {
        c.distance = d;
        c.normal = unit(cb - ca);
        c.clean = false;
      }
    }
  return c;
}

// A shape for the oracle: a sphere or a model's parts.
struct oracle_shape {
  bool sphere = false;
  double radius = 0;
  const convex_model* model = nullptr;
};

// The distance of the two shapes with A at pa and B at pb; a sphere's
// radius counts as reach, not as distance (see reach_of).
inline contact_feature distance_at(const oracle_shape& a, dvec pa, const oracle_shape& b, dvec pb, double margin) {
  if (a.sphere && b.sphere) {
    contact_feature c;
    c.distance = norm(pb - pa);
    c.normal = unit(pb - pa);
    c.clean = true;
    return c;
  }
  contact_feature best;
  if (a.sphere || b.sphere) {
    const oracle_shape& m = a.sphere ? b : a;
    const dvec pm = a.sphere ? pb : pa, ps = a.sphere ? pa : pb;
    for (const world_part& w : m.model->world) {
      contact_feature c = part_point(w, ps - pm, margin);
      if (a.sphere) c.normal = c.normal * -1.0;
      if (c.distance < best.distance) best = c;
    }
    return best;
  }
  for (const world_part& p : a.model->world)
    for (const world_part& q : b.model->world) {
      const contact_feature c = part_part(p, q, pb - pa, margin);
      if (c.distance < best.distance) best = c;
    }
  return best;
}

// The level that distance_at reaches at a touch.
inline double reach_of(const oracle_shape& a, const oracle_shape& b) {
  return (a.sphere ? a.radius : 0.0) + (b.sphere ? b.radius : 0.0);
}

// A straight move over [0, 1] of the window.
struct oracle_motion {
  dvec a0, a1, b0, b1;
  dvec a_at(double s) const { return a0 + (a1 - a0) * s; }
  dvec b_at(double s) const { return b0 + (b1 - b0) * s; }
};

// The first fraction in [0, 1] at which the distance comes down to level,
// or -1: samples, then bisection between the last sample above and the
// first at or below.
inline double first_fraction_at(const oracle_shape& a, const oracle_shape& b, const oracle_motion& m, double level,
                                int samples = 256) {
  auto d = [&](double s) { return distance_at(a, m.a_at(s), b, m.b_at(s), 0.0).distance; };
  double previous = 0;
  if (d(0) <= level) return 0;
  for (int i = 1; i <= samples; ++i) {
    const double s = double(i) / samples;
    if (d(s) <= level) {
      double lo = previous, hi = s;
      for (int k = 0; k < 50; ++k) {
        const double mid = 0.5 * (lo + hi);
        (d(mid) <= level ? hi : lo) = mid;
      }
      return hi;
    }
    previous = s;
  }
  return -1;
}

inline double least_distance(const oracle_shape& a, const oracle_shape& b, const oracle_motion& m, int samples = 256) {
  double best = 1e300;
  for (int i = 0; i <= samples; ++i) {
    const double s = double(i) / samples;
    best = std::min(best, distance_at(a, m.a_at(s), b, m.b_at(s), 0.0).distance);
  }
  return best;
}

// A record moving from p0 to p1 over [t0, t1], as a mover announces it.
inline movement_record moving_record(vector p0, vector p1, float t0, float t1) {
  movement_record r;
  r.kind = movement_record::moving;
  r.stale = 0;
  r.start = p0;
  r.end = p1;
  r.start_time = t0;
  r.end_time = t1;
  const float d = t1 - t0;
  r.speed = vector{(p1.x - p0.x) / d, (p1.y - p0.y) / d, (p1.z - p0.z) / d};
  r.inverse_duration = 1.0f / d;
  return r;
}

inline movement_record resting_record(vector p, float t0, float t1) {
  movement_record r = moving_record(p, p, t0, t1);
  r.kind = movement_record::resting;
  return r;
}

inline movement_record static_record(vector p, float t) {
  movement_record r = moving_record(p, p, t, t + 1.0f);
  r.kind = movement_record::fixed_place;
  r.end_time = t;
  return r;
}

}  // namespace collision_test
