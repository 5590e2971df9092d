/*
 * Checks the vector arithmetic, the sphere overlap and swept sphere tests, and the scaling of a
 * sphere to a tangent length of 100. Small worked cases use values whose results can be compared
 * exactly, including zero vectors and outputs that are also inputs. The swept test is compared
 * with a slow independent reference that samples the path in double precision, first over a table
 * of boundary cases and then over random paths. Touching counts as contact throughout, so many
 * cases come in pairs on either side of that boundary.
 */
#include "core/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Compares without tolerance, so it suits only results that are exact in float. A negative zero
// passes as zero.
void expect_vector(const vector& v, float x, float y, float z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

TEST(Vector, NormaliseWritesUnitVectorOrXWhenZero) {
  // The old contents differ from every expected result, so an output left unwritten is noticed.
  vector out{9, 9, 9};
  const vector zero{0, 0, 0};
  EXPECT_EQ(vector::normalise(&out, &zero), 0);
  expect_vector(out, 1, 0, 0);

  const vector up{0, 0, 2};
  EXPECT_EQ(vector::normalise(&out, &up), 1);
  expect_vector(out, 0, 0, 1);

  // In place.
  vector v{3, 0, 4};
  // The length must be taken before the first component is overwritten: 3/5 and 4/5 come out only
  // if both divide by the original 5.
  EXPECT_EQ(vector::normalise(&v, &v), 1);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  EXPECT_EQ(v.y, 0.0f);
}

TEST(Vector, TriangleNormals) {
  const vector a{1, 1, 1}, b{3, 1, 1}, c{1, 4, 1};
  vector n;
  vector::triangle_normal(&n, &a, &b, &c);
  // The edges from a are (2, 0, 0) and (0, 3, 0). Their cross product has length 6, twice the area
  // of the triangle, and points along +z for this order of corners.
  expect_vector(n, 0, 0, 6);
  vector::triangle_unit_normal(&n, &a, &b, &c);
  expect_vector(n, 0, 0, 1);

  // Degenerate triangles: three equal points, three points on one line.
  const vector on_line{5, 1, 1};
  // The cross product of the edges is zero here, so the unit normal falls back to the x axis, as
  // normalise does for a zero vector.
  vector::triangle_unit_normal(&n, &a, &a, &a);
  expect_vector(n, 1, 0, 0);
  vector::triangle_unit_normal(&n, &a, &b, &on_line);
  expect_vector(n, 1, 0, 0);
}

TEST(Vector, CrossGivesWhetherTheProductIsNonZero) {
  const vector x{1, 0, 0}, y{0, 1, 0}, twice_x{2, 0, 0};
  vector out;
  EXPECT_EQ(vector::cross(&out, &x, &y), 1);
  expect_vector(out, 0, 0, 1);
  EXPECT_EQ(vector::cross(&out, &x, &twice_x), 0);
  expect_vector(out, 0, 0, 0);

  // The output may be an input.
  vector a{1, 2, 3};
  const vector b{4, 5, 6};
  // Storing x early would spoil the other components: with a.x already -3, y would become 3 * 4 +
  // 3 * 6 = 30 instead of 6.
  EXPECT_EQ(vector::cross(&a, &a, &b), 1);
  expect_vector(a, 2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4);
}

TEST(Vector, DotLengthPlaneDistanceSplit) {
  const vector a{1, 2, 3}, b{-2, 0.5f, 4};
  EXPECT_EQ(vector::dot(&a, &b), -2.0f + 1.0f + 12.0f);
  const vector v345{3, 4, 0};
  EXPECT_EQ(vector::length(&v345), 5.0f);

  const vector p{1, 2, 7}, q{5, 5, 3}, n{0, 0, 2};
  // The normal is not normalised by the function: (7 - 3) * 2 = 8. Callers who want a true
  // distance must pass a unit normal.
  EXPECT_EQ(vector::plane_distance(&p, &q, &n), 8.0f);  // 4 above, in units of |n| = 2

  const vector d{0, 1, 0};
  vector along, rest;
  // The part along d is dot(a, d) * d = 2 * (0, 1, 0), and the rest is a minus that part. The
  // direction here has length 1.
  vector::split(&along, &rest, &a, &d);
  expect_vector(along, 0, 2, 0);
  expect_vector(rest, 1, 0, 3);
}

TEST(Vector, ProjectToLine) {
  const vector p{3, 7, -2}, d{0, 2, 0}, q{1, 1, 1};
  vector out;
  // The direction need not have unit length: dot(p - q, d) / dot(d, d) = 12 / 4 = 3, and q + 3 * d
  // gives y = 7.
  vector::project_to_line(&out, &p, &d, &q);
  expect_vector(out, 1, 7, 1);

  // A zero direction gives q.
  const vector none{0, 0, 0};
  // dot(d, d) is zero here, so the quotient must not be formed.
  vector::project_to_line(&out, &p, &none, &q);
  expect_vector(out, 1, 1, 1);

  // The output may be q.
  vector in_place = q;
  vector::project_to_line(&in_place, &p, &d, &in_place);
  expect_vector(in_place, 1, 7, 1);
}

TEST(Vector, SnapSmallIsInclusiveBelowExclusiveAbove) {
  const float limit = 0.001f;
  // Values from -limit up to, but not including, +limit become zero. The two ends are therefore
  // treated differently, which the first two cases pin down.
  struct {
    float in, out;
  } const cases[] = {{-0.001f, 0.0f},  {0.001f, 0.001f},     {0.0005f, 0.0f}, {-0.0011f, -0.0011f},
                     {-0.0f, 0.0f},    {0.0009999f, 0.0f},   {5.0f, 5.0f},    {-5.0f, -5.0f}};
  for (const auto& c : cases) {
    float f = c.in;
    vector::snap_small(&f, limit);
    EXPECT_EQ(f, c.out) << c.in;
  }
  vector v{-0.001f, 0.001f, 0.0002f};
  vector::snap_small(&v, limit);
  expect_vector(v, 0, 0.001f, 0);
}

TEST(Vector, SphereOverlapCountsTouching) {
  const float one = 1.0f;
  const vector apart{2, 0, 0}, further{2.0001f, 0, 0};
  EXPECT_EQ(sphere_overlap(&one, &apart, &one), 1);
  EXPECT_EQ(sphere_overlap(&one, &further, &one), 0);

  const vector c1{1, 1, 1}, c2{1, 3, 1}, c3{1, 3.0001f, 1};
  // The centres are 2 apart, equal to the sum of the radii. The next check moves one centre by
  // 0.0001 and loses the contact.
  EXPECT_EQ(sphere_overlap(&c1, &one, &c2, &one), 1);
  EXPECT_EQ(sphere_overlap(&c1, &one, &c3, &one), 0);
}

// The closest approach along the path d + u m, u in [0, 1], by dense sampling
// in double precision: the smallest squared distance of a sample.
double sampled_min_distance2(const vector& d, const vector& m, int samples) {
  double best = 1e300;
  // Both ends are included, so a path that touches only at its start or its end is still found.
  // The count must be positive.
  for (int k = 0; k <= samples; ++k) {
    const double u = static_cast<double>(k) / samples;
    const double x = d.x + u * m.x, y = d.y + u * m.y, z = d.z + u * m.z;
    best = std::min(best, x * x + y * y + z * z);
  }
  return best;
}

// One start position and movement: d is the offset of the second centre from the first, m the
// whole relative movement of the second sphere, and r1 and r2 the radii.
struct swept_case {
  const char* name;
  vector d, m;
  float r1, r2;
};

// Every value here is exact in float, and every touching point lies on a
// sample (u = k / 1024), so sampling decides each case exactly.
const swept_case swept_cases[] = {
    {"passes through the centre", {-10, 0, 0}, {20, 0, 0}, 0.5f, 0.5f},
    {"grazes at mid path", {-10, 1, 0}, {20, 0, 0}, 0.5f, 0.5f},
    {"misses mid path by a hair", {-10, 1.0001f, 0}, {20, 0, 0}, 0.5f, 0.5f},
    {"parallel motion outside", {-5, 2, 0}, {10, 0, 0}, 0.75f, 0.25f},
    {"parallel motion inside", {-5, 0.5f, 0}, {10, 0, 0}, 0.75f, 0.25f},
    {"perpendicular start beside", {0, 2, 0}, {5, 0, 0}, 1.0f, 0.5f},
    {"starts inside moving away", {0.5f, 0, 0}, {10, 0, 0}, 0.5f, 0.5f},
    {"starts inside moving in", {0.5f, 0, 0}, {-10, 0, 0}, 0.5f, 0.5f},
    {"starts touching moving away", {1, 0, 0}, {0, 0, 3}, 0.5f, 0.5f},
    {"moving away from outside", {5, 0, 0}, {3, 0, 0}, 1.0f, 1.0f},
    {"stops short", {-10, 0, 0}, {8, 0, 0}, 0.5f, 0.5f},
    {"stops touching", {-10, 0, 0}, {9, 0, 0}, 0.5f, 0.5f},
    {"stops just after touching", {-10, 0, 0}, {9.5f, 0, 0}, 0.5f, 0.5f},
    {"not moving, outside", {3, 0, 0}, {0, 0, 0}, 1.0f, 1.0f},
    {"not moving, touching", {2, 0, 0}, {0, 0, 0}, 1.0f, 1.0f},
    {"oblique through the centre", {3, 4, 12}, {-6, -8, -24}, 1.0f, 0.0f},
    {"oblique near miss", {-4, 3, 0}, {8, 0, 0}, 1.5f, 1.25f},
    {"oblique graze", {-4, 3, 0}, {8, 0, 0}, 1.5f, 1.5f},
    {"nearest point at the end", {-4, 3, 0}, {4, 0, 0}, 2.0f, 1.0f},
    {"zero radii, path through", {-1, -1, -1}, {2, 2, 2}, 0.0f, 0.0f},
};

TEST(SweptSphere, AgreesWithDenseSamplingOverTable) {
  for (const swept_case& c : swept_cases) {
    const double reach = static_cast<double>(c.r1) + c.r2;
    // Inclusive, since touching is a hit: "stops touching" ends at -10 + 9 = -1, and 1 <= 1 holds,
    // while "stops short" ends at -2 and 4 <= 1 fails.
    const int expected = sampled_min_distance2(c.d, c.m, 1024) <= reach * reach ? 1 : 0;
    EXPECT_EQ(swept_sphere_test(&c.r1, &c.d, &c.m, &c.r2), expected) << c.name;
    // The two-centre form sees the same offset.
    const vector c1{100, -50, 25};
    // The base position is small enough to keep the near misses apart: adding 1.0001 to -50 rounds
    // by about 0.000002 at most, far less than the 0.0001 margin.
    const vector c2{c1.x + c.d.x, c1.y + c.d.y, c1.z + c.d.z};
    EXPECT_EQ(swept_sphere_test(&c1, &c.r1, &c2, &c.m, &c.r2), expected) << c.name;
  }
}

TEST(SweptSphere, GrazingAndMissAreTheTwoSidesOfTheBoundary) {
  // Guards the table: sampling agrees by itself for these two.
  const float half = 0.5f;
  const vector m{20, 0, 0};
  // The closest point is at u = 0.5, where x is 0 and only the y offset counts against the reach
  // of 1.
  const vector graze{-10, 1, 0}, miss{-10, 1.0001f, 0};
  EXPECT_EQ(swept_sphere_test(&half, &graze, &m, &half), 1);
  EXPECT_EQ(swept_sphere_test(&half, &miss, &m, &half), 0);
  // Both end points are far away, the path passes through.
  const float one = 1.0f, zero = 0.0f;
  const vector d{-10, 0, 0};
  EXPECT_EQ(swept_sphere_test(&one, &d, &m, &zero), 1);
}

TEST(SweptSphere, WithoutMotionEqualsOverlap) {
  // The closest point of a moving path lies at u = -dot(d, m) / dot(m, m), which has no value for
  // a zero m. The answer must then come from the start position alone.
  const vector none{0, 0, 0};
  const float radii[] = {0.0f, 0.5f, 1.0f, 2.5f};
  // Several offsets touch exactly for some pair of radii, such as (0, 3, 4) with 2.5 + 2.5. The
  // last one stays just outside even the largest pair.
  const vector offsets[] = {{0, 0, 0}, {2, 0, 0}, {1.5f, 1.5f, 0}, {0, 3, 4}, {-2.5f, 0, 0}, {0, 0, 5.0001f}};
  for (float r1 : radii)
    for (float r2 : radii)
      for (const vector& d : offsets)
        EXPECT_EQ(swept_sphere_test(&r1, &d, &none, &r2), sphere_overlap(&r1, &d, &r2))
            << r1 << " " << r2 << " " << d.x << "," << d.y << "," << d.z;
}

TEST(SweptSphere, AgreesWithDenseSamplingOnRandomPaths) {
  // The fixed seed makes the generator repeat its sequence on each run, so a failure can be
  // reproduced.
  std::mt19937 rng(20240601u);
  std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
  std::uniform_real_distribution<float> radius(0.05f, 3.0f);
  int decided = 0, met = 0;
  for (int n = 0; n < 20000; ++n) {
    // Halving keeps the start offsets within 5 per axis while movements reach 10, so that many
    // paths lead past or through the other sphere.
    const vector d{0.5f * coordinate(rng), 0.5f * coordinate(rng), 0.5f * coordinate(rng)};
    const vector m{coordinate(rng), coordinate(rng), coordinate(rng)};
    const float r1 = radius(rng), r2 = radius(rng);
    const double reach2 = (static_cast<double>(r1) + r2) * (static_cast<double>(r1) + r2);
    const double sampled = sampled_min_distance2(d, m, 4096);
    // Samples lie at most 0.009 apart, so the sampled minimum exceeds the true
    // one by less than 3e-5; leave out paths that pass within 2 % of touching,
    // where single precision may decide either way.
    if (std::fabs(sampled - reach2) < 0.02 * reach2) continue;
    // Equality cannot reach this line: the radii sum to at least about 0.1, so the skipped band
    // around reach2 has a width above zero.
    const int expected = sampled < reach2 ? 1 : 0;
    // Stops at the first mismatch, which prints its inputs, instead of reporting thousands of
    // paths.
    ASSERT_EQ(swept_sphere_test(&r1, &d, &m, &r2), expected)
        << "d=" << d.x << "," << d.y << "," << d.z << " m=" << m.x << "," << m.y << "," << m.z << " r=" << r1
        << "+" << r2;
    ++decided;
    met += expected;
  }
  // Both answers occur often enough for the comparison to mean something.
  EXPECT_GT(decided, 19000);
  EXPECT_GT(met, 2000) << decided;
  EXPECT_GT(decided - met, 2000);
}

TEST(SphereToDistance100, WorkedValues) {
  vector c{0, 0, 5};
  vector out_c{9, 9, 9};
  float out_r = 0, out_d2 = 0;

  // The squared tangent length is 25 - 25 = 0, so no finite scale can bring it to 100. The call
  // returns 1 and gives a sphere of radius 100 around the origin instead.
  const float inside = 5.0f;  // the origin lies on the sphere
  EXPECT_EQ(sphere_to_distance_100(&out_c, &out_r, &out_d2, &c, &inside), 1);
  expect_vector(out_c, 0, 0, 0);
  EXPECT_EQ(out_r, 100.0f);
  EXPECT_EQ(out_d2, 25.0f);

  const float three = 3.0f;  // tangent length 4, k = 25
  // k is 100 divided by the tangent length sqrt(25 - 9) = 4. Centre and radius are both multiplied
  // by it, while out_d2 keeps the squared distance of the unscaled centre.
  EXPECT_EQ(sphere_to_distance_100(&out_c, &out_r, &out_d2, &c, &three), 0);
  expect_vector(out_c, 0, 0, 125);
  EXPECT_EQ(out_r, 75.0f);
  EXPECT_EQ(out_d2, 25.0f);

  // The short form gives the same.
  out_c = vector{9, 9, 9};
  // Cleared because the previous call left the very values expected next.
  out_r = 0;
  EXPECT_EQ(sphere_to_distance_100(&out_c, &out_r, &c, &three), 0);
  expect_vector(out_c, 0, 0, 125);
  EXPECT_EQ(out_r, 75.0f);
  const float big = 7.0f;
  EXPECT_EQ(sphere_to_distance_100(&out_c, &out_r, &c, &big), 1);
  EXPECT_EQ(out_r, 100.0f);
}

TEST(SphereToDistance100, KeepsTheApparentSize) {
  // The scaled sphere is seen under the same angle and has tangent length 100.
  const vector centres[] = {{10, 0, 0}, {3, -4, 12}, {-100, 50, 20}};
  // The largest radius, 9, is below the smallest centre distance, 10, so the origin is outside in
  // each combination and the call returns 0.
  const float radii[] = {0.5f, 2.0f, 9.0f};
  for (const vector& c : centres)
    for (float r : radii) {
      vector out_c;
      float out_r;
      ASSERT_EQ(sphere_to_distance_100(&out_c, &out_r, &c, &r), 0);
      const float sine_before = r / vector::length(&c);
      const float sine_after = out_r / vector::length(&out_c);
      EXPECT_NEAR(sine_after, sine_before, 1e-6f);
      const float tangent2 = vector::dot(&out_c, &out_c) - out_r * out_r;
      // The tolerance is relative because two larger squares are subtracted: centre (10, 0, 0)
      // with radius 9 gives about 52632 - 42632, and their rounding errors remain in the
      // difference.
      EXPECT_NEAR(tangent2, 10000.0f, 10000.0f * 1e-5f);
    }
}

}  // namespace
