// A second opinion on overlap at one moment: libccd's GJK against the
// in-moment tests on random convex pairs. Without libccd the test is
// skipped (the programs never need it).
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "tests/physics/collision_fixture.h"

#if VESK_WITH_LIBCCD
#include <ccd/ccd.h>
#endif

namespace {

using namespace collision_test;

#if VESK_WITH_LIBCCD
// Draws 3000 random pairs of convex shapes and compares the in-moment collision test with libccd
// on the pairs that are clearly apart or clearly overlapping. Each shape exists twice: as a model
// or radius for the test, and as a ccd_shape in world coordinates that libccd explores through the
// support callback. A separate distance oracle decides first which pairs are apart and must agree
// with libccd there. Pairs too close to call are dropped.
struct ccd_shape {
  bool sphere = false;
  dvec centre;
  double radius = 0;
  std::vector<dvec> points;  // the world points of a one-part model
};

// The callback libccd uses to learn a shape: it returns the point farthest along the given
// direction. For a convex body that describes the shape completely, so no faces are needed.
void support(const void* object, const ccd_vec3_t* dir, ccd_vec3_t* out) {
  const auto* s = static_cast<const ccd_shape*>(object);
  const dvec d{dir->v[0], dir->v[1], dir->v[2]};
  dvec best;
  if (s->sphere) {
    // The direction is brought to unit length first. Otherwise its length would scale the radius.
    best = s->centre + unit(d) * s->radius;
  } else {
    // Starts below any possible product, so the first point is taken even if all the products are
    // negative.
    double far = -1e300;
    for (const dvec& p : s->points)
      if (dot(p, d) > far) far = dot(p, d), best = p;
  }
  out->v[0] = best.x;
  out->v[1] = best.y;
  out->v[2] = best.z;
}
#endif

class CollisionLibccd : public collision_fixture {};

TEST_F(CollisionLibccd, AgreesOnOverlapInTheMoment) {
#if !VESK_WITH_LIBCCD
  GTEST_SKIP() << "libccd was not found when configuring";
#else
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> u(-1.0, 1.0), size(0.4, 1.4);
  std::normal_distribution<double> g(0.0, 1.0);
  ccd_t ccd;
  // Fills in the library's defaults, so it has to come before the callbacks and the iteration
  // limit are set.
  CCD_INIT(&ccd);
  ccd.support1 = support;
  ccd.support2 = support;
  ccd.max_iterations = 200;
  int overlaps = 0, apart = 0;
  for (int n = 0; n < 3000; ++n) {
    // Kinds: 0 sphere, 1 box, 2 tetrahedron, 3 slanted box; at least one model.
    const int ka = 1 + int(rng() % 3), kb = int(rng() % 4);
    // Fills the library's side and returns the tested model, or null for a sphere, whose radius is
    // the whole datum.
    auto make = [&](int k, ccd_shape* cs, float* radius) -> std::unique_ptr<convex_model> {
      if (k == 0) {
        *radius = float(size(rng));
        cs->sphere = true;
        // Taken from the rounded float, so both sides use the same radius.
        cs->radius = *radius;
        return nullptr;
      }
      part_spec p = k == 2 ? tetra_part({dvec{u(rng), u(rng), u(rng)} * 1.2, dvec{u(rng), u(rng), u(rng)} * 1.2,
                                         dvec{u(rng), u(rng), u(rng)} * 1.2, dvec{u(rng), u(rng), u(rng)} * 1.2})
                           : box_part({size(rng), size(rng), size(rng)}, random_axes(rng), {0, 0, 0});
      // The triple product is six times the volume. Tetrahedra that are nearly flat are replaced
      // by a box.
      if (k == 2 && std::fabs(dot(cross(p.points[1] - p.points[0], p.points[2] - p.points[0]), p.points[3] - p.points[0])) <
                        0.2)
        p = box_part({0.5, 0.5, 0.5}, random_axes(rng), {0, 0, 0});
      // A shear keeps the box convex but removes its right angles.
      if (k == 3)
        for (dvec& v : p.points) v = dvec{v.x + 0.4 * v.y, v.y - 0.3 * v.z, v.z};
      return std::make_unique<convex_model>(std::vector<part_spec>{p});
    };
    ccd_shape sa, sb;
    float ra = 0, rb = 0;
    auto ma = make(ka, &sa, &ra);
    auto mb = make(kb, &sb, &rb);
    const vector pa = to_float({u(rng), u(rng), u(rng)});
    // Normal deviates give an even spread of directions, and the distance runs from 0 to 6. The
    // position is rounded to float first and converted back later, so all three judges see the
    // same place.
    const vector pb = to_float(from(pa) + unit({g(rng), g(rng), g(rng)}) * (3.0 * (u(rng) + 1.0)));
    for (const dvec& v : ma->parts[0].points) sa.points.push_back(v + from(pa));
    sb.centre = from(pb);
    if (mb)
      for (const dvec& v : mb->parts[0].points) sb.points.push_back(v + from(pb));
    oracle_shape oa{false, 0, ma.get()}, ob{kb == 0, rb, mb.get()};
    const double gap = distance_at(oa, from(pa), ob, from(pb), 0).distance - reach_of(oa, ob);
    const bool library = ccdGJKIntersect(&sa, &sb, &ccd) != 0;
    // Only gaps over 0.01 or depths of at least 0.01 are judged, so rounding at the surface cannot
    // decide a case.
    if (gap > 1e-2) {
      // The library agrees with the oracle before it judges the tests.
      ASSERT_FALSE(library) << n;
    } else {
      if (!library) continue;  // too close to call
      ccd_real_t depth;
      ccd_vec3_t dir, pos;
      if (ccdGJKPenetration(&sa, &sb, &ccd, &depth, &dir, &pos) != 0 || depth < 1e-2) continue;
    }
    const std::uint32_t kind_b = kb == 0 ? collision_kind::sphere : collision_kind::model;
    const void* datum_b = kb == 0 ? static_cast<const void*>(&rb) : static_cast<const void*>(&mb->list);
    const std::uint32_t code = collision_detect_in_moment(collision_kind::model, &ma->list, &pa, kind_b, datum_b, &pb, &setup);
    ASSERT_EQ(code, library ? 1u : 0u) << "case " << n << " kinds " << ka << " " << kb << " gap " << gap;
    (library ? overlaps : apart)++;
  }
  // Both outcomes must be well represented, or constant answers could pass.
  EXPECT_GT(overlaps, 300);
  EXPECT_GT(apart, 300);
#endif
}

}  // namespace
