// The first-contact tests against an oracle of their own: random spheres,
// boxes, tetrahedra, slanted boxes and two-part models on straight paths,
// the oracle's distance found by listing features in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "tests/physics/collision_fixture.h"

namespace {

using namespace collision_test;

constexpr float tolerance = 0.1f;  // the default collision_tolerance
constexpr double slack = 2e-3;     // float rounding of positions of size 10

enum class kind { sphere, box, tetra, slanted, two_parts };
const char* name_of(kind k) {
  switch (k) {
    case kind::sphere: return "sphere";
    case kind::box: return "box";
    case kind::tetra: return "tetrahedron";
    case kind::slanted: return "slanted box";
    case kind::two_parts: return "two parts";
  }
  return "";
}

struct shape {
  kind k;
  float radius = 0;
  std::unique_ptr<convex_model> model;
  oracle_shape oracle() const {
    oracle_shape s;
    s.sphere = k == kind::sphere;
    s.radius = radius;
    s.model = model.get();
    return s;
  }
  std::uint32_t dispatch_kind() const { return k == kind::sphere ? collision_kind::sphere : collision_kind::model; }
  const void* datum() const {
    return k == kind::sphere ? static_cast<const void*>(&radius) : static_cast<const void*>(&model->list);
  }
};

// A regular tetrahedron stretched by up to 30 % along its axes and turned:
// no sliver and no sharp edge.
std::array<dvec, 4> random_tetra(std::mt19937& rng, double size, dvec offset) {
  std::uniform_real_distribution<double> stretch(0.7, 1.3);
  const dvec k{stretch(rng), stretch(rng), stretch(rng)};
  const auto axes = random_axes(rng);
  const dvec corners[4] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  std::array<dvec, 4> p;
  for (int i = 0; i < 4; ++i) {
    const dvec c{corners[i].x * k.x * size * 0.6, corners[i].y * k.y * size * 0.6, corners[i].z * k.z * size * 0.6};
    p[i] = offset + axes[0] * c.x + axes[1] * c.y + axes[2] * c.z;
  }
  return p;
}

shape random_shape(std::mt19937& rng, kind k) {
  std::uniform_real_distribution<double> size(0.4, 1.5);
  shape s;
  s.k = k;
  switch (k) {
    case kind::sphere: s.radius = float(size(rng)); break;
    case kind::box:
      s.model = std::make_unique<convex_model>(std::vector<part_spec>{
          box_part({size(rng), size(rng), size(rng)}, random_axes(rng), {0, 0, 0}, 3)});
      break;
    case kind::tetra:
      s.model = std::make_unique<convex_model>(std::vector<part_spec>{tetra_part(random_tetra(rng, size(rng), {}), 4)});
      break;
    case kind::slanted: {
      // A box under a random shear: parallelogram faces, still planar.
      part_spec p = box_part({size(rng), size(rng), size(rng)}, identity_axes(), {0, 0, 0}, 5);
      std::uniform_real_distribution<double> shear(-0.6, 0.6);
      const double a = shear(rng), b = shear(rng), c = shear(rng);
      const auto axes = random_axes(rng);
      for (dvec& v : p.points) {
        const dvec w{v.x + a * v.y + b * v.z, v.y + c * v.z, v.z};
        v = axes[0] * w.x + axes[1] * w.y + axes[2] * w.z;
      }
      s.model = std::make_unique<convex_model>(std::vector<part_spec>{p});
      break;
    }
    case kind::two_parts: {
      const double h = size(rng) * 0.7;
      s.model = std::make_unique<convex_model>(std::vector<part_spec>{
          box_part({h, h * 0.5, h}, random_axes(rng), {-h, 0, 0}, 6),
          tetra_part(random_tetra(rng, h, {h * 1.2, 0.2, 0}), 7)});
      break;
    }
  }
  return s;
}

// How far beyond a model its planes pushed out by T reach: the tests are
// tolerant by T per plane, so a touch may be reported while a vertex of one
// model is still that far from the other (at a box's corner sqrt(3) T).
double plane_band(const convex_model& m) {
  double band = tolerance;
  for (const part_spec& p : m.parts) {
    const world_part w = placed(p, {});
    for (std::size_t v = 0; v < w.points.size(); ++v) {
      std::vector<dvec> n;
      for (std::size_t i = 0; i < w.faces.size(); ++i)
        for (int c : w.faces[i])
          if (std::size_t(c) == v) n.push_back(w.normals[i]);
      if (n.size() < 3) continue;
      // x . n_i = T for the first three planes at the corner (Cramer).
      const double det = dot(n[0], cross(n[1], n[2]));
      if (std::fabs(det) < 1e-9) continue;
      const dvec x = (cross(n[1], n[2]) + cross(n[2], n[0]) + cross(n[0], n[1])) * (tolerance / det);
      band = std::max(band, norm(x));
    }
  }
  return band;
}

// How much farther than its reach a pair may be when a touch is reported:
// the band of the planes above, and for a sphere against a model's edge
// the squared band of that test (the swept plane may lie sqrt(R² + T) from
// the sphere's centre).
double early_band(const oracle_shape& a, const oracle_shape& b) {
  if (a.sphere && b.sphere) return tolerance;
  if (!a.sphere && !b.sphere) return std::max(plane_band(*a.model), plane_band(*b.model));
  const double r = a.sphere ? a.radius : b.radius;
  return std::max(plane_band(a.sphere ? *b.model : *a.model), std::sqrt(r * r + 2.0 * tolerance) - r);
}

dvec random_unit(std::mt19937& rng) {
  std::normal_distribution<double> g(0.0, 1.0);
  return unit({g(rng), g(rng), g(rng)});
}

class CollisionOracle : public collision_fixture {
 protected:
  // Runs `cases` random pairs of the two kinds through the dispatcher and
  // holds every answer against the oracle.
  void run_pairs(kind ka, kind kb, int cases, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int hits = 0, misses = 0, normals = 0;
    for (int n = 0; n < cases; ++n) {
      const shape a = random_shape(rng, ka);
      const shape b = random_shape(rng, kb);
      const oracle_shape oa = a.oracle(), ob = b.oracle();
      const double reach = reach_of(oa, ob);
      // A near the origin and drifting; B from 3 to 7 units away, aimed at
      // a point near A so that about half of the pairs meet.
      oracle_motion m;
      m.a0 = dvec{u(rng), u(rng), u(rng)};
      m.a1 = m.a0 + dvec{u(rng), u(rng), u(rng)} * 0.8;
      m.b0 = m.a0 + random_unit(rng) * (3.0 + 2.0 * (u(rng) + 1.0));
      const dvec aim = m.a1 + dvec{u(rng), u(rng), u(rng)} * 2.0;
      m.b1 = m.b0 + (aim - m.b0) * (0.6 + 0.6 * (u(rng) + 1.0));
      // Positions as the floats the records hold.
      m.a0 = from(to_float(m.a0));
      m.a1 = from(to_float(m.a1));
      m.b0 = from(to_float(m.b0));
      m.b1 = from(to_float(m.b1));
      if (distance_at(oa, m.a0, ob, m.b0, 0).distance <= reach + 3 * tolerance) {
        --n;
        continue;
      }
      const float t0 = float(std::uniform_int_distribution<int>(0, 50)(rng));
      const float t1 = t0 + float(std::uniform_int_distribution<int>(5, 40)(rng));
      const movement_record ra = moving_record(to_float(m.a0), to_float(m.a1), t0, t1);
      const movement_record rb = moving_record(to_float(m.b0), to_float(m.b1), t0, t1);
      setup.clock = t0;
      collision_result r{&ra, &rb, -1.0f, {}, 0.0f, 0, 0};
      const std::uint32_t found = collision_detect(a.dispatch_kind(), a.datum(), b.dispatch_kind(), b.datum(), &r, &setup);

      const std::string what = std::string(name_of(ka)) + " against " + name_of(kb) + ", case " + std::to_string(n);
      SCOPED_TRACE(what);
      const double speed = norm((m.b1 - m.b0) - (m.a1 - m.a0));
      const double s_touch = first_fraction_at(oa, ob, m, reach, 64);
      // Must the test see a contact? When the pair comes more than T inside
      // its reach before the window ends (two models: when they touch with
      // at least T of motion left).
      bool must = false;
      if (reach > 0) {
        const double s_deep = first_fraction_at(oa, ob, m, reach - tolerance, 64);
        must = s_deep >= 0 && s_deep < 1.0 - 1e-3;
      } else {
        must = s_touch >= 0 && (1.0 - s_touch) * speed > tolerance;
      }
      const double least = least_distance(oa, ob, m, 64);
      const bool must_not = least > reach + early_band(oa, ob) + slack;
      if (must) {
        ASSERT_EQ(found, 1u) << "the oracle touches at " << s_touch;
      }
      if (must_not) {
        ASSERT_EQ(found, 0u) << "the oracle stays " << least - reach << " beyond the reach";
      }
      if (!found) {
        ++misses;
        continue;
      }
      ++hits;
      ASSERT_GE(r.time, t0);
      ASSERT_LT(r.time, t1);
      const double s = (double(r.time) - t0) / (double(t1) - t0);
      const contact_feature at = distance_at(oa, m.a_at(s), ob, m.b_at(s), 0.35);
      EXPECT_LE(at.distance, reach + early_band(oa, ob) + slack) << "touch reported too early at " << s;
      EXPECT_GE(at.distance, reach - tolerance - slack) << "touch reported too late at " << s;
      if (s_touch >= 0) {
        EXPECT_LE(s, s_touch + slack / std::max(speed, 1e-3)) << "later than the oracle's touch";
      }
      EXPECT_NEAR(norm(from(r.normal)), 1.0, 1e-4);
      if (at.clean && at.distance > 1e-3) {
        const double cosine = dot(unit(from(r.normal)), at.normal);
        EXPECT_GT(cosine, std::cos(3.0 * M_PI / 180.0)) << "normal off by " << std::acos(std::min(1.0, cosine)) * 180 / M_PI
                                                         << " degrees";
        ++normals;
      }
      if (HasFailure()) return;
    }
    // The draw gives both answers often enough to mean something.
    EXPECT_GT(hits, cases / 5) << name_of(ka) << "/" << name_of(kb);
    EXPECT_GT(misses, cases / 10);
    EXPECT_GE(normals, 5) << "normals checked well inside a face";
  }
};

TEST_F(CollisionOracle, TwoSpheres) { run_pairs(kind::sphere, kind::sphere, 600, 11); }
TEST_F(CollisionOracle, BoxAndSphere) { run_pairs(kind::box, kind::sphere, 600, 12); }
TEST_F(CollisionOracle, SphereAndTetrahedron) { run_pairs(kind::sphere, kind::tetra, 400, 13); }
TEST_F(CollisionOracle, SlantedBoxAndSphere) { run_pairs(kind::slanted, kind::sphere, 300, 14); }
TEST_F(CollisionOracle, TwoPartModelAndSphere) { run_pairs(kind::two_parts, kind::sphere, 300, 15); }
TEST_F(CollisionOracle, TwoBoxes) { run_pairs(kind::box, kind::box, 400, 16); }
TEST_F(CollisionOracle, BoxAndTetrahedron) { run_pairs(kind::box, kind::tetra, 400, 17); }
TEST_F(CollisionOracle, TwoTetrahedra) { run_pairs(kind::tetra, kind::tetra, 400, 18); }
TEST_F(CollisionOracle, SlantedBoxes) { run_pairs(kind::slanted, kind::slanted, 250, 19); }
TEST_F(CollisionOracle, TwoPartModels) { run_pairs(kind::two_parts, kind::box, 300, 20); }

}  // namespace
