// The collision tests on worked cases: the common window, the sphere
// bands, the skins of the step tests, edge against edge, the one-sided
// single face, the dispatchers' swaps and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "core/report_capture.h"
#include "render/scene/scene_support.h"
#include "tests/physics/collision_fixture.h"

namespace {

using namespace collision_test;

// Checks a swept collision library against times and normals worked out by hand, then against
// relations that must hold for seeded random paths. Most tests build models and movement records,
// put both in a result, run a detector with the fixture's setup and compare the time, normal and
// materials that come back. A shape is passed as a kind plus an untyped pointer, and the two must
// agree: a model list for a model, a float radius for a sphere. Results start with a placeholder
// time, usually -1, so the return code has to be checked before a time means anything.
constexpr std::uint32_t sphere_kind = collision_kind::sphere;

// The half size is used on all three axes, so cube(1.0) has its faces at -1 and 1 and is 2 wide.
// The material number serves to show which part a result came from.
std::unique_ptr<convex_model> cube(double half, std::int32_t material = 0) {
  return std::make_unique<convex_model>(
      std::vector<part_spec>{box_part({half, half, half}, identity_axes(), {0, 0, 0}, material)});
}

// A cube turned by 45 degrees about one axis (0 x, 1 y, 2 z): an edge
// along another axis on top.
std::unique_ptr<convex_model> turned_cube(int axis) {
  // Cosine and sine of 45 degrees are both the square root of 0.5, so the turned axes keep unit
  // length and the half sizes stay true.
  const double c = std::sqrt(0.5);
  std::array<dvec, 3> axes = identity_axes();
  // The two axes to be turned follow the fixed one cyclically. For axis 0 they are y and z: ui
  // becomes (0, c, c) and uj (0, -c, c), whose sum is (0, 0, 1.414). The cube therefore has an
  // edge parallel to x at height sqrt(2).
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  dvec ui, uj;
  (&ui.x)[i] = c, (&ui.x)[j] = c;
  (&uj.x)[i] = -c, (&uj.x)[j] = c;
  axes[i] = ui;
  axes[j] = uj;
  return std::make_unique<convex_model>(std::vector<part_spec>{box_part({1, 1, 1}, axes, {0, 0, 0})});
}

class CollisionCases : public collision_fixture {};

TEST_F(CollisionCases, CommonWindowOfTwoPaths) {
  // The fields after found keep their zero defaults in the rows without a window, where the loop
  // stops before reading them.
  struct row {
    const char* what;
    movement_record a, b;
    float clock;
    std::uint32_t found;
    float start = 0, end = 0;
    vector a_start{}, b_start{}, a_end{}, b_end{};
  };
  const vector o{0, 0, 0}, x10{10, 0, 0}, y10{0, 10, 0};
  // In the first row A covers 0 to 10 and B covers 5 to 15, so they share 5 to 10. A is half way
  // at 5, giving (5, 0, 0), and B is half way at 10, giving (0, 5, 0). A clock later than the
  // shared start moves the start up to it, as in the row with clock 4, where both bodies have gone
  // 4 units.
  const row rows[] = {
      {"B starts later: A is brought to B's start, A's end stays", moving_record(o, x10, 0, 10),
       moving_record(o, y10, 5, 15), 0, 1, 5, 10, {5, 0, 0}, {0, 0, 0}, {10, 0, 0}, {0, 5, 0}},
      {"A starts later and ends later", moving_record(o, x10, 5, 15), moving_record(o, y10, 0, 10), 0, 1, 5, 10,
       {0, 0, 0}, {0, 5, 0}, {5, 0, 0}, {0, 10, 0}},
      {"B ends before A starts", moving_record(o, x10, 10, 20), moving_record(o, y10, 0, 10), 0, 0},
      {"A static: B's window", static_record({1, 2, 3}, 7), moving_record(o, y10, 0, 10), 0, 1, 0, 10, {1, 2, 3},
       {0, 0, 0}, {1, 2, 3}, {0, 10, 0}},
      {"both static: no window", static_record(o, 0), static_record(x10, 0), 0, 0},
      {"cut to the clock", moving_record(o, x10, 0, 10), moving_record(o, y10, 0, 10), 4, 1, 4, 10, {4, 0, 0},
       {0, 4, 0}, {10, 0, 0}, {0, 10, 0}},
      {"wholly before the clock", moving_record(o, x10, 0, 10), moving_record(o, y10, 0, 10), 11, 0},
      {"ending at the clock leaves no length", moving_record(o, x10, 0, 10), moving_record(o, y10, 0, 10), 10, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    sweep_window w;
    ASSERT_EQ(w.init(&r.a, &r.b, r.clock), r.found);
    // Without a window there are no agreed contents to compare, so the times and positions are
    // looked at only after a successful init.
    if (!r.found) continue;
    EXPECT_FLOAT_EQ(w.start_time, r.start);
    EXPECT_FLOAT_EQ(w.end_time, r.end);
    EXPECT_FLOAT_EQ(w.duration, r.end - r.start);
    for (auto [got, want] : {std::pair{w.a_start, r.a_start}, std::pair{w.b_start, r.b_start},
                             std::pair{w.a_end, r.a_end}, std::pair{w.b_end, r.b_end}}) {
      EXPECT_NEAR(got.x, want.x, 1e-5);
      EXPECT_NEAR(got.y, want.y, 1e-5);
      EXPECT_NEAR(got.z, want.z, 1e-5);
    }
  }
}

TEST_F(CollisionCases, HitCountsInAHalfOpenWindowAndOnlyWhenStrictlyEarlier) {
  const movement_record a = moving_record({0, 0, 0}, {0, 0, 0}, 0, 10);
  const movement_record b = moving_record({0, 0, 0}, {1, 0, 0}, 0, 10);
  sweep_window w;
  ASSERT_EQ(w.init(&a, &b, 0), 1u);
  float time = -1;
  // The tuple holds the fraction, the expected answer and the expected time. Over a window of 0 to
  // 10, fraction 0.5 gives time 5. Fraction 1 is refused, yet the time 10 is still written, so
  // callers must go by the answer and not by the time. An expected time of -1 means that the time
  // is not checked.
  for (auto [fraction, counts, at] : {std::tuple{0.0f, 1u, 0.0f}, std::tuple{0.5f, 1u, 5.0f},
                                      std::tuple{1.0f, 0u, 10.0f}, std::tuple{1.1f, 0u, -1.0f}}) {
    w.hit.fraction = fraction;
    // Reset for every fraction, so that a time left from the round before cannot satisfy the
    // check.
    time = -1;
    EXPECT_EQ(w.hit.to_time(&w, &time), counts) << fraction;
    if (at >= 0) {
      EXPECT_FLOAT_EQ(time, at);
    }
  }
  // A sphere meeting a box's face head-on: the face's touch with its unit
  // normal and the box's material.
  auto box = cube(1.0, 9);
  const float radius = 0.5f;
  const movement_record still = resting_record({0, 0, 0}, 0, 10);
  // The centre covers 5 units in 10, that is 0.5 per unit of time. It touches when it is 1 + 0.5 =
  // 1.5 from the origin, after 3.5 units, hence at time 7.
  const movement_record sphere = moving_record({5, 0, 0}, {0, 0, 0}, 0, 10);
  collision_result r{&still, &sphere, 0, {}, 0, 0, 0};
  ASSERT_EQ(detect_modell_sphere(&box->list, radius, &r, &setup), 1u);
  EXPECT_NEAR(r.time, 7.0f, 1e-4);
  EXPECT_NEAR(r.normal.x, 1.0f, 1e-5);
  EXPECT_EQ(r.material_a, 9u);
  EXPECT_EQ(r.material_b, 0u);
  // A sphere of radius 0 is passed on as it is: a point meets the face.
  const float point = 0.0f;
  // The parties change places here, so the sphere is A and the normal must point along -x. With no
  // radius the centre itself has to reach x = 1: 4 units at 0.5 give time 8.
  r = {&sphere, &still, 0, {}, 0, 0, 0};
  ASSERT_EQ(collision_detect(collision_kind::sphere, &point, collision_kind::model, &box->list, &r, &setup), 1u);
  EXPECT_NEAR(r.time, 8.0f, 1e-4);
  EXPECT_NEAR(r.normal.x, -1.0f, 1e-5) << "from the point towards the box";
  // Two parts in one place, materials 1 and 2: the second part's touch at
  // the same fraction does not replace the first's.
  convex_model twice(std::vector<part_spec>{box_part({1, 1, 1}, identity_axes(), {0, 0, 0}, 1),
                                            box_part({1, 1, 1}, identity_axes(), {0, 0, 0}, 2)});
  // The equal fractions come from the two parts having the same faces. If the comparison let a tie
  // through, material 2 would be reported here, and the answer would depend on the last part
  // looked at.
  r = {&still, &sphere, 0, {}, 0, 0, 0};
  ASSERT_EQ(detect_modell_sphere(&twice.list, radius, &r, &setup), 1u);
  EXPECT_EQ(r.material_a, 1u);
  auto other = cube(0.5, 3);
  // The model pair must keep the same tie rule. The second cube reuses the sphere's path, and its
  // material 3 shows that the other party's material is carried along as well.
  r = {&still, &sphere, 0, {}, 0, 0, 0};
  ASSERT_EQ(detect_modell_modell(&twice.list, &other->list, &r, &setup), 1u);
  EXPECT_EQ(r.material_a, 1u);
  EXPECT_EQ(r.material_b, 3u);
}

TEST_F(CollisionCases, TwoSpheresAndTheirBands) {
  // Both radii are 1, so R, the sum of the radii, is 2 in all the rows.
  const float one = 1.0f;
  struct row {
    const char* what;
    vector b0, b1;
    std::uint32_t found;
    float time;  // of the window [0, 10]
  };
  // R = 2: the touch where the squared distance reaches (R + T) R = 4.2.
  const float touch = 10.0f * (3.0f - std::sqrt(4.2f));
  const row rows[] = {
      {"3 apart closing by 1: about 2.05 apart, not 2", {3, 0, 0}, {2, 0, 0}, 1, touch},
      {"the same closing by 2", {3, 0, 0}, {1, 0, 0}, 1, 10.0f * (3.0f - std::sqrt(4.2f)) / 2.0f},
      {"already deeper than the band: no contact", {1.5, 0, 0}, {0, 0, 0}, 0, 0},
      {"moving apart", {2.5, 0, 0}, {4, 0, 0}, 0, 0},
      {"passing by 2.3 apart", {-5, 2.3f, 0}, {5, 2.3f, 0}, 0, 0},
      {"within the band at the start: touch at once", {2.04f, 0, 0}, {1.5f, 0, 0}, 1, 0},
  };
  const movement_record a = resting_record({0, 0, 0}, 0, 10);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const movement_record b = moving_record(r.b0, r.b1, 0, 10);
    collision_result out{&a, &b, -1, {}, 0, 0, 0};
    ASSERT_EQ(collision_detect(sphere_kind, &one, sphere_kind, &one, &out, &setup), r.found);
    if (!r.found) continue;
    EXPECT_NEAR(out.time, r.time, 1e-4);
    // The normal points from A to B. A rests at the origin and B is on the positive x side in the
    // rows that find a touch, so x is 1.
    EXPECT_NEAR(out.normal.x, 1.0f, 1e-5);
    EXPECT_NEAR(out.plane_value, 1.0f, 1e-6) << "the length over itself";
  }
  // The step bands: a contact begins at 0.99 R - 0.01 = 1.97 and ends at
  // 1.01 R + 0.01 = 2.03, so a pair sliding past at exactly R does neither.
  const movement_record in = moving_record({3, 0, 0}, {1, 0, 0}, 0, 10);
  const movement_record out = moving_record({1, 0, 0}, {3, 0, 0}, 0, 10);
  const movement_record sliding = moving_record({2, -0.1f, 0}, {2, 0.1f, 0}, 0, 10);
  // Both paths change the distance by 0.2 per unit of time. Going in, 3 - 1.97 = 1.03 takes 5.15;
  // going out, 2.03 - 1 = 1.03 takes the same. The sliding pair stays between 2 and about 2.0025
  // apart, inside the dead zone, which keeps a pair at the touching distance from flickering
  // between the two states.
  step_result s{&a, &in, -1};
  ASSERT_EQ(step_in_sphere_sphere(1, 1, &s, &setup), 1u);
  EXPECT_NEAR(s.time, 5.15f, 1e-4);
  s = {&a, &out, -1};
  ASSERT_EQ(step_out_sphere_sphere(1, 1, &s, &setup), 1u);
  EXPECT_NEAR(s.time, 5.15f, 1e-4);
  s = {&a, &sliding, -1};
  EXPECT_EQ(step_in_sphere_sphere(1, 1, &s, &setup), 0u);
  EXPECT_EQ(step_out_sphere_sphere(1, 1, &s, &setup), 0u);
  // Neither moving, or moving together: the answer at the clock.
  setup.clock = 3;
  const movement_record near = resting_record({1.9f, 0, 0}, 0, 10), far = resting_record({2.1f, 0, 0}, 0, 10);
  for (auto [other, begins] : {std::pair{&near, 1u}, std::pair{&far, 0u}}) {
    s = {&a, other, -1};
    EXPECT_EQ(step_in_sphere_sphere(1, 1, &s, &setup), begins);
    if (begins) {
      EXPECT_EQ(s.time, 3.0f);
    }
    // The result is set up afresh, so the time that the step-in test may have written cannot pass
    // for the answer of the step-out test.
    s = {&a, other, -1};
    EXPECT_EQ(step_out_sphere_sphere(1, 1, &s, &setup), 1u - begins);
    if (!begins) {
      EXPECT_EQ(s.time, 3.0f);
    }
  }
  // Two static records: no first contact for any pair.
  const movement_record p = static_record({0, 0, 0}, 0), q = static_record({1, 0, 0}, 0);
  auto box = cube(1.0);
  collision_result none{&p, &q, -1, {}, 0, 0, 0};
  EXPECT_EQ(detect_sphere_sphere(1, 1, &none, &setup), 0u);
  EXPECT_EQ(detect_modell_sphere(&box->list, 1, &none, &setup), 0u);
  EXPECT_EQ(detect_modell_modell(&box->list, &box->list, &none, &setup), 0u);
}

TEST_F(CollisionCases, WindowStraddlingTheClockStartsAtIt) {
  const float one = 1.0f;
  const movement_record a = resting_record({0, 0, 0}, 0, 10);
  // The distance shrinks by 0.2 per unit of time and would reach the band's 2.049 at about 2.25.
  // Both clocks below lie after that moment, so the touch in the past must not be reported.
  const movement_record b = moving_record({2.5f, 0, 0}, {0.5f, 0, 0}, 0, 10);
  setup.clock = 4;  // by then 1.7 apart: deeper than the band
  collision_result r{&a, &b, -1, {}, 0, 0, 0};
  EXPECT_EQ(collision_detect(sphere_kind, &one, sphere_kind, &one, &r, &setup), 0u);
  setup.clock = 2.4f;  // 2.02 apart: within the band, a touch at the clock
  // The window now begins at 2.4, where the pair is already in the band, so the hit has fraction 0
  // and its time is the clock itself.
  ASSERT_EQ(collision_detect(sphere_kind, &one, sphere_kind, &one, &r, &setup), 1u);
  EXPECT_FLOAT_EQ(r.time, 2.4f);
}

// A unit cube (half size 1) and a sphere of radius 0.5 or a second cube,
// moving along x over [0, 10]: the skins 0.4 and 0.8 of the swept step
// tests, 0.5 and 0.9 of the tests of a pair that already overlaps.
TEST_F(CollisionCases, SkinsOfTheStepTests) {
  auto box = cube(1.0);
  const float r = 0.5f;
  const movement_record a = resting_record({0, 0, 0}, 0, 10);
  struct row {
    const char* what;
    bool model_b;
    bool in;  // step in, else step out
    vector b0, b1;
    std::uint32_t found;
    float time;
  };
  // A sphere going in stops at 1 + 0.5 + 0.4 = 1.9, and 3.1 units at speed 0.5 take 6.2. Going out
  // it must reach 2.3: 1.3 units at 0.4 take 3.25. For two cubes the band of 0.1 is added to the
  // skin, so the way out ends at 2 + 0.8 + 0.1 = 2.9, which is 0.9 at 0.4, or 2.25. The rows
  // ending 0.85 apart find nothing, since a pair still within 0.9 at the end has not separated,
  // even if it has passed 0.8.
  const row rows[] = {
      // The sphere's surface 0.4 from the face: centre at 1.9.
      {"sphere, step in, swept", false, true, {5, 0, 0}, {0, 0, 0}, 1, 6.2f},
      // 0.45 apart at the start: within 0.5.
      {"sphere, step in, overlapping at the start", false, true, {1.95f, 0, 0}, {5, 0, 0}, 1, 0},
      {"sphere, step in, 0.55 apart and leaving", false, true, {2.05f, 0, 0}, {5, 0, 0}, 0, 0},
      // Out once 0.8 apart: centre at 2.3.
      {"sphere, step out, swept", false, false, {1, 0, 0}, {5, 0, 0}, 1, 3.25f},
      {"sphere, step out, 0.95 apart at the start", false, false, {2.45f, 0, 0}, {5, 0, 0}, 1, 0},
      {"sphere, step out, still within 0.9 at the end", false, false, {1, 0, 0}, {2.35f, 0, 0}, 0, 0},
      // Two cubes: within the skin and the band, 0.4 + 0.1, at a gap of 0.5.
      {"cubes, step in, swept", true, true, {6, 0, 0}, {2, 0, 0}, 1, 8.75f},
      {"cubes, step in, 0.45 apart", true, true, {2.45f, 0, 0}, {6, 0, 0}, 1, 0},
      {"cubes, step out, swept", true, false, {2, 0, 0}, {6, 0, 0}, 1, 2.25f},
      {"cubes, step out, within 0.9 at the end", true, false, {2, 0, 0}, {2.85f, 0, 0}, 0, 0},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.what);
    const movement_record b = moving_record(w.b0, w.b1, 0, 10);
    step_result s{&a, &b, -1};
    // The datum's real type is lost in the cast, so it is chosen by the same flag as the kind
    // below. A mismatch would make the dispatcher read a radius as a model list.
    const void* datum = w.model_b ? static_cast<const void*>(&box->list) : static_cast<const void*>(&r);
    const std::uint32_t kind = w.model_b ? collision_kind::model : collision_kind::sphere;
    const std::uint32_t found = w.in ? step_in_detect(collision_kind::model, &box->list, kind, datum, &s, &setup)
                                     : step_out_detect(collision_kind::model, &box->list, kind, datum, &s, &setup);
    ASSERT_EQ(found, w.found);
    if (found) {
      // The tolerance is wider than for two spheres. At speed 0.4 an error of 0.002 in time is
      // under 0.001 in distance.
      EXPECT_NEAR(s.time, w.time, 2e-3);
    }
  }
}

// Two turned cubes whose top and bottom edges cross at right angles: the
// touch is edge against edge, its normal along the motion.
TEST_F(CollisionCases, EdgeAgainstEdge) {
  auto below = turned_cube(0);  // top edge along x at height sqrt(2)
  auto above = turned_cube(1);  // bottom edge along y at -sqrt(2)
  const movement_record a = resting_record({0, 0, 0}, 0, 10);
  // The sideways offset is smaller than the half size of 1, so the edges cross well inside their
  // lengths and away from any vertex. The crossing can then be found only by the edge test.
  const movement_record b = moving_record({0.3f, -0.2f, 5}, {0.3f, -0.2f, 0}, 0, 10);
  collision_result r{&a, &b, -1, {}, 0, 0, 0};
  ASSERT_EQ(collision_detect(collision_kind::model, &below->list, collision_kind::model, &above->list, &r, &setup), 1u);
  const float touch = 10.0f * (5.0f - 2.0f * std::sqrt(2.0f)) / 5.0f;
  // The edges meet exactly after 5 - 2.828 units at speed 0.5, at about 4.34. The test may answer
  // as soon as the gap is 0.1, which at this speed is up to 0.2 earlier, so the time is held
  // between about 4.14 and 4.34.
  EXPECT_NEAR(r.time, touch, 0.1f * 2.0f + 1e-3);
  EXPECT_LE(r.time, touch + 1e-3);
  EXPECT_NEAR(r.normal.z, 1.0f, 1e-4);
  // Parallel edges (two upright cubes head-on): every edge pair divides by
  // the stand-in 1e-8 and is left to the vertex-face test; no NaN.
  auto one = cube(1.0), two = cube(1.0);
  const movement_record c = moving_record({6, 0, 0}, {2, 0, 0}, 0, 10);
  r = {&a, &c, -1, {}, 0, 0, 0};
  ASSERT_EQ(detect_modell_modell(&one->list, &two->list, &r, &setup), 1u);
  // The cubes need centres 2.1 apart, so the second one travels 3.9 of its 4 units: time 9.75. The
  // normal is compared exactly because it must be the face's own axis, and a NaN would fail these
  // comparisons too.
  EXPECT_NEAR(r.time, 10.0f * 3.9f / 4.0f, 1e-3) << "a gap of T: 2.1 apart";
  EXPECT_EQ(r.normal.x, 1.0f);
  EXPECT_EQ(r.normal.y, 0.0f);
}

TEST_F(CollisionCases, SwappedDispatchTurnsTheNormalAndTheParties) {
  auto box = cube(1.0, 4);
  const float r = 0.5f;
  // The fixed seed gives the same stream of raw numbers on each run, so a failing round can be
  // reproduced.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-3.0f, 3.0f);
  int found = 0;
  for (int n = 0; n < 200; ++n) {
    // The sphere crosses the box's height from 4 to -4 while the box drifts a little sideways.
    // Both bodies move, so the swap is tried on relative motion, and the wide spread in x and y
    // yields both hits and misses.
    const movement_record a = moving_record({u(rng), u(rng), 4}, {u(rng), u(rng), -4}, 0, 10);
    const movement_record b = moving_record({0, 0, 0}, {u(rng) * 0.3f, u(rng) * 0.3f, 0}, 0, 10);
    collision_result straight{&b, &a, -1, {}, 0, 0, 0}, swapped{&a, &b, -1, {}, 0, 0, 0};
    const std::uint32_t s1 = collision_detect(collision_kind::model, &box->list, sphere_kind, &r, &straight, &setup);
    const std::uint32_t s2 = collision_detect(sphere_kind, &r, collision_kind::model, &box->list, &swapped, &setup);
    ASSERT_EQ(s1, s2);
    step_result in1{&b, &a, -1}, in2{&a, &b, -1}, out1{&b, &a, -1}, out2{&a, &b, -1};
    EXPECT_EQ(step_in_detect(collision_kind::model, &box->list, sphere_kind, &r, &in1, &setup),
              step_in_detect(sphere_kind, &r, collision_kind::model, &box->list, &in2, &setup));
    // Compared exactly and also for misses, where both results began at -1. Both orders therefore
    // have to run through the same arithmetic, not merely agree within rounding.
    EXPECT_EQ(in1.time, in2.time);
    EXPECT_EQ(step_out_detect(collision_kind::model, &box->list, sphere_kind, &r, &out1, &setup),
              step_out_detect(sphere_kind, &r, collision_kind::model, &box->list, &out2, &setup));
    EXPECT_EQ(out1.time, out2.time);
    const vector pa{u(rng), u(rng), u(rng)}, pb{0, 0, 0};
    // Each position has to change places together with its shape. If a dispatcher swapped the
    // kinds and data but not the positions, the random offset would be applied to the wrong body.
    EXPECT_EQ(collision_detect_in_moment(collision_kind::model, &box->list, &pb, sphere_kind, &r, &pa, &setup),
              collision_detect_in_moment(sphere_kind, &r, &pa, collision_kind::model, &box->list, &pb, &setup));
    if (!s1) continue;
    ++found;
    EXPECT_EQ(swapped.time, straight.time);
    EXPECT_EQ(swapped.normal.x, -straight.normal.x);
    EXPECT_EQ(swapped.normal.y, -straight.normal.y);
    EXPECT_EQ(swapped.normal.z, -straight.normal.z);
    EXPECT_EQ(swapped.plane_value, straight.plane_value);
    EXPECT_EQ(swapped.material_a, 0u);
    EXPECT_EQ(swapped.material_b, 4u);
    // The dispatcher may exchange the records while it works, but it has to put them back. A
    // caller reading the result afterwards would otherwise take one body for the other.
    EXPECT_EQ(swapped.movement_a, &a) << "the caller's records stay";
  }
  // A guard against a hollow pass: the checks on normals and materials run only for hits, so
  // enough of the 200 rounds must produce one.
  EXPECT_GT(found, 20);
  // Two spheres swapped: the same sums in the other order.
  const movement_record a = moving_record({3, 1, 0}, {-3, 0.5f, 0}, 0, 10), b = resting_record({0, 0, 0}, 0, 10);
  collision_result ab{&a, &b, -1, {}, 0, 0, 0}, ba{&b, &a, -1, {}, 0, 0, 0};
  // Each radius belongs to its party, so 1 goes with the moving sphere in both calls. The times
  // must match exactly, while the normal is allowed the last few bits.
  ASSERT_EQ(detect_sphere_sphere(1, 0.5f, &ab, &setup), 1u);
  ASSERT_EQ(detect_sphere_sphere(0.5f, 1, &ba, &setup), 1u);
  EXPECT_EQ(ab.time, ba.time);
  EXPECT_FLOAT_EQ(ab.normal.x, -ba.normal.x);
}

// Both bodies moved by the same offset on a grid of exact floats: every
// answer stays the same bit for bit.
TEST_F(CollisionCases, AnOffsetOfBothBodiesChangesNothing) {
  auto box = cube(1.0, 2);
  auto other = turned_cube(2);
  const float r = 0.75f;
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> grid(-1024, 1024);
  // Coordinates are multiples of 1/256 between -4 and 4. With the offsets they stay under 133 in
  // size, or under about 34,000 steps of the grid, far fewer than the 2^24 a float can count
  // exactly. The additions lose nothing, so any difference in the answers comes from a test that
  // uses absolute positions.
  auto at = [&] { return vector{grid(rng) / 256.0f, grid(rng) / 256.0f, grid(rng) / 256.0f}; };
  const vector offsets[] = {{16, -8, 4}, {-128, 0, 0.5f}};
  for (int n = 0; n < 200; ++n) {
    const vector a0 = at(), a1 = at(), b0 = at(), b1 = at();
    for (const vector& o : offsets) {
      auto moved = [&](vector v) { return vector{v.x + o.x, v.y + o.y, v.z + o.z}; };
      const movement_record a = moving_record(a0, a1, 0, 8), b = moving_record(b0, b1, 0, 8);
      const movement_record ma = moving_record(moved(a0), moved(a1), 0, 8), mb = moving_record(moved(b0), moved(b1), 0, 8);
      // Round 0 pits the cube against the sphere and round 1 against the turned cube, so both
      // kinds of narrow test are held to the rule.
      for (int pair = 0; pair < 2; ++pair) {
        const void* datum = pair ? static_cast<const void*>(&other->list) : static_cast<const void*>(&r);
        const std::uint32_t kind = pair ? collision_kind::model : collision_kind::sphere;
        collision_result r1{&a, &b, -1, {}, 0, 0, 0}, r2{&ma, &mb, -1, {}, 0, 0, 0};
        const std::uint32_t f1 = collision_detect(collision_kind::model, &box->list, kind, datum, &r1, &setup);
        ASSERT_EQ(f1, collision_detect(collision_kind::model, &box->list, kind, datum, &r2, &setup));
        if (f1) {
          EXPECT_EQ(r1.time, r2.time);
          EXPECT_EQ(r1.normal.x, r2.normal.x);
          EXPECT_EQ(r1.normal.y, r2.normal.y);
          EXPECT_EQ(r1.normal.z, r2.normal.z);
        }
        step_result s1{&a, &b, -1}, s2{&ma, &mb, -1};
        ASSERT_EQ(step_in_detect(collision_kind::model, &box->list, kind, datum, &s1, &setup),
                  step_in_detect(collision_kind::model, &box->list, kind, datum, &s2, &setup));
        // Both times start at -1, so this holds for misses as well and also shows that a refusal
        // treats the two results alike.
        EXPECT_EQ(s1.time, s2.time);
      }
    }
  }
}

// A body passing through a cube: the contact begins no later than the
// first touch, and, from the window that starts at the touch, ends later.
TEST_F(CollisionCases, StepInThenTouchThenStepOut) {
  auto box = cube(1.0);
  // Four alternate corners of a cube of half size 0.8 make a regular tetrahedron, which brings
  // slanted faces and edges that are not parallel to the box's.
  auto tetra = std::make_unique<convex_model>(std::vector<part_spec>{
      tetra_part({dvec{0.8, 0.8, 0.8}, dvec{0.8, -0.8, -0.8}, dvec{-0.8, 0.8, -0.8}, dvec{-0.8, -0.8, 0.8}})});
  const float r = 0.6f;
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> u(-1.2f, 1.2f);
  int checked = 0;
  for (int n = 0; n < 300; ++n) {
    // Even rounds send the sphere and odd rounds the tetrahedron.
    const bool model = n % 2;
    const void* datum = model ? static_cast<const void*>(&tetra->list) : static_cast<const void*>(&r);
    const std::uint32_t kind = model ? collision_kind::model : collision_kind::sphere;
    // The path runs from 6 above to 6 below within 12 units of time. Both ends are far outside the
    // 0.9 skin, so a body that touches on the way is certain to have left by the end.
    const vector from{u(rng), u(rng), 6}, to{u(rng), u(rng), -6};
    const movement_record a = resting_record({0, 0, 0}, 0, 12);
    const movement_record b = moving_record(from, to, 0, 12);
    collision_result hit{&a, &b, -1, {}, 0, 0, 0};
    if (!collision_detect(collision_kind::model, &box->list, kind, datum, &hit, &setup)) continue;
    step_result in{&a, &b, -1};
    // The step-in skin reaches further than the touch, so a path with a touch must also have a
    // step in, and no later.
    ASSERT_EQ(step_in_detect(collision_kind::model, &box->list, kind, datum, &in, &setup), 1u);
    EXPECT_LE(in.time, hit.time);
    // From the touch on, the path goes on through and out.
    const float s = hit.time / 12.0f;
    const vector at{from.x + (to.x - from.x) * s, from.y + (to.y - from.y) * s, from.z + (to.z - from.z) * s};
    const movement_record rest = moving_record(at, to, hit.time, 12);
    step_result out{&a, &rest, -1};
    // On the full path the body starts far away and would count as separated at once. Only the
    // shortened path makes step out look for the end of this contact.
    ASSERT_EQ(step_out_detect(collision_kind::model, &box->list, kind, datum, &out, &setup), 1u);
    EXPECT_GE(out.time, hit.time);
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

// Kinds that are neither model nor sphere: each dispatcher's own report,
// the first kind looked at first.
TEST_F(CollisionCases, UnknownKindsAreFatal) {
  // A plain float stands in for every datum, also where kind 0 promises a model list. The kinds
  // must therefore be refused before the data are read.
  const float one = 1.0f;
  const vector o{0, 0, 0};
  const movement_record a = resting_record(o, 0, 1);
  collision_result r{&a, &a, 0, {}, 0, 0, 0};
  step_result s{&a, &a, 0};
  const std::string group = "game system:: command line (inline):: ";
  struct row {
    const char* code;
    const char* text;
    // The call is stored and made later inside the report check. Made while the table is being
    // built, the fatal report would come before anything was waiting for it.
    std::function<void()> call;
  };
  // Kind 0 is the model and 1 the sphere. The first row passes two bad kinds, 2 and 7, and expects
  // the complaint about A, which fixes the order of the checks. The other rows give one bad kind
  // each, and the texts are compared as they stand, so a change of wording breaks this test.
  const row rows[] = {
      {"E5206", "collision_detect(generaly): Nem kiertekelheto az A excluder kezelo tipusa !",
       [&] { collision_detect(2, &one, 7, &one, &r, &setup); }},
      {"E5207", "collision_detect(modell): Nem kiertekelheto a B excluder kezelo tipusa !",
       [&] { collision_detect(0, &one, 2, &one, &r, &setup); }},
      {"E5208", "collision_detect(sphere): Nem kiertekelheto a B excluder kezelo tipusa !",
       [&] { collision_detect(1, &one, 2, &one, &r, &setup); }},
      {"E5209", "collision_detect_in_moment(generaly): Nem kiertekelheto az A excluder kezelo tipusa !",
       [&] { collision_detect_in_moment(2, &one, &o, 0, &one, &o, &setup); }},
      {"E5210", "collision_detect_in_moment(modell): Nem kiertekelheto a B excluder kezelo tipusa !",
       [&] { collision_detect_in_moment(0, &one, &o, 3, &one, &o, &setup); }},
      {"E5211", "collision_detect_in_moment(sphere): Nem kiertekelheto a B excluder kezelo tipusa !",
       [&] { collision_detect_in_moment(1, &one, &o, 3, &one, &o, &setup); }},
      {"E5212", "step_in_detect(generaly): Nem kiertekelheto az A test tipusa !",
       [&] { step_in_detect(2, &one, 0, &one, &s, &setup); }},
      {"E5213", "step_in_detect(sphere): Nem kiertekelheto a B test tipusa !",
       [&] { step_in_detect(1, &one, 2, &one, &s, &setup); }},
      {"E5214", "step_in_detect(modell): Nem kiertekelheto a B test tipusa !",
       [&] { step_in_detect(0, &one, 2, &one, &s, &setup); }},
      {"E5215", "step_out_detect(generaly): Nem kiertekelheto az A test tipusa !",
       [&] { step_out_detect(2, &one, 0, &one, &s, &setup); }},
      {"E5216", "step_out_detect(sphere): Nem kiertekelheto a B test tipusa !",
       [&] { step_out_detect(1, &one, 2, &one, &s, &setup); }},
      {"E5217", "step_out_detect(modell): Nem kiertekelheto a B test tipusa !",
       [&] { step_out_detect(0, &one, 2, &one, &s, &setup); }},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.code);
    // The reported text ends with a space after the message, which the comparison needs.
    const std::string text = group + w.text + " ";
    const std::string code = group + "Error code: " + w.code;
    EXPECT_REPORT(text.c_str(), code.c_str(), w.call());
  }
}

// A single polygon given volume by the model builder: touched only from
// the side its normal points to.
class SingleFace : public scene_test {
 protected:
  // The order matters: the arena must exist before a mark can be taken, and the mark comes before
  // the setup receives the arena's memory. What is allocated from then on lies above the mark.
  void SetUp() override {
    scene_test::SetUp();
    arena.build();
    arena.memory.get_mark(&mark);
    setup = collision_setup::from_configuration(0.0f, &arena.memory);
  }
  // Undoes SetUp in reverse. The arena is brought back to its mark while its memory still exists,
  // then released, and the base class goes last.
  void TearDown() override {
    arena.memory.free_to_mark(mark);
    arena.release();
    scene_test::TearDown();
  }
  scratch_arena arena{};
  char* mark = nullptr;
  collision_setup setup{};
};

TEST_F(SingleFace, SeenFromItsBackItIsNotThere) {
  // A square of 6 by 6 in the plane z = 0 with a single face. It is large enough that the paths
  // below, near its middle, stay clear of its borders.
  piece* p = make_piece({{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}}, {face_spec{{0, 1, 2, 3}, 0}}, {{0, 1}});
  ASSERT_EQ(p->build_geometry(), 1);
  static_model_list* wall = static_model_list::build(&arena.memory, p);
  // Makes sure that the builder has marked the entry as a single face. Without the mark the
  // one-sided rule would not be what the rows exercise.
  ASSERT_EQ(wall->entries[0].single_face, 1);
  const vector n = wall->entries[0].faces[0].normal;
  ASSERT_NEAR(std::fabs(n.z), 1.0f, 1e-6);
  // The heights below are multiplied by this value of about 1 or -1, so the rows hold whichever
  // way the builder turned the normal.
  const float side = n.z;  // the front is where the normal points
  auto box = cube(0.5);
  const float r = 0.5f;
  const movement_record a = resting_record({0, 0, 0}, 0, 10);
  struct row {
    const char* what;
    float z0, z1;
    std::uint32_t found;
    float time;
  };
  // Falling from 4 to -4 is 0.8 per unit of time. The sphere touches with its centre at 0.5, after
  // 3.5 units, at 4.375.
  const row rows[] = {
      {"from the front, falling through", 4, -4, 1, 10.0f * 3.5f / 8.0f},
      {"from the back, rising through", -4, 4, 0, 0},
      {"in front, moving away", 1, 4, 0, 0},
      {"behind, moving further", -1, -4, 0, 0},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.what);
    const movement_record b = moving_record({0.5f, 0.25f, w.z0 * side}, {0.5f, 0.25f, w.z1 * side}, 0, 10);
    collision_result sphere_hit{&a, &b, -1, {}, 0, 0, 0}, box_hit{&a, &b, -1, {}, 0, 0, 0};
    ASSERT_EQ(collision_detect(collision_kind::model, wall, collision_kind::sphere, &r, &sphere_hit, &setup), w.found);
    ASSERT_EQ(collision_detect(collision_kind::model, wall, collision_kind::model, &box->list, &box_hit, &setup),
              w.found);
    if (!w.found) continue;
    EXPECT_NEAR(sphere_hit.time, w.time, 1e-3);
    EXPECT_NEAR(sphere_hit.normal.z, side, 1e-5);
    // The box reaches 0.5 below its centre and is stopped 0.1 earlier than the sphere, at height
    // 0.6: 3.4 units at 0.8 give 4.25, which is 0.125 before the sphere's time.
    EXPECT_NEAR(box_hit.time, w.time - 10.0f * 0.1f / 8.0f, 1e-3) << "a gap of T";
    EXPECT_NEAR(box_hit.normal.z, side, 1e-5);
  }
  // Overlap at one moment, in front of and behind the polygon.
  const vector o{0, 0, 0}, front{0, 0, 0.4f * side}, back{0, 0, -0.6f * side};
  EXPECT_EQ(collision_detect_in_moment(collision_kind::model, wall, &o, collision_kind::sphere, &r, &front, &setup), 1u);
  EXPECT_EQ(collision_detect_in_moment(collision_kind::model, wall, &o, collision_kind::sphere, &r, &back, &setup), 0u);
}

}  // namespace

namespace {

// A prism of 150 sides (446 faces): its face tables, flags and edge lists
// no longer fit on the stack and come from the scratch arena, which the
// fixture finds back at its mark.
TEST_F(CollisionCases, LargePartUsesTheScratchArena) {
  part_spec prism;
  const int n = 150;
  // Points are stored in pairs, with the bottom one of corner i at 2i and the top one at 2i + 1.
  // The face indices below rely on this layout.
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    prism.points.push_back({1.5 * std::cos(a), 1.5 * std::sin(a), -1.0});
    prism.points.push_back({1.5 * std::cos(a), 1.5 * std::sin(a), 1.0});
  }
  for (int i = 0; i < n; ++i) {
    // Wraps round, so that the last side joins corner 149 to corner 0 and the prism is closed.
    const int j = (i + 1) % n;
    prism.faces.push_back({2 * i, 2 * j, 2 * j + 1, 2 * i + 1});
  }
  // Both caps are cut into fans from corner 0, 148 triangles each. The bottom triangles run in the
  // opposite sense to the top ones, so that both normals point out of the prism. With the 150
  // sides this makes 150 + 296 = 446 faces.
  for (int i = 1; i + 1 < n; ++i) {
    prism.faces.push_back({0, 2 * (i + 1), 2 * i});
    prism.faces.push_back({1, 2 * i + 1, 2 * (i + 1) + 1});
  }
  convex_model big(std::vector<part_spec>{prism});
  // Keeps the case honest: if the builder merged the coplanar cap triangles, the part might become
  // small enough to fit on the stack.
  ASSERT_EQ(big.list.entries[0].face_count, 446);
  auto box = cube(0.5);
  const float r = 0.5f;
  const movement_record a = resting_record({0, 0, 0}, 0, 10);
  const movement_record down = moving_record({0.2f, 0.1f, 4}, {0.2f, 0.1f, 0}, 0, 10);
  const movement_record side = moving_record({5, 0, 0}, {0, 0, 0}, 0, 10);
  collision_result hit{&a, &down, -1, {}, 0, 0, 0};
  ASSERT_EQ(collision_detect(collision_kind::model, &big.list, collision_kind::sphere, &r, &hit, &setup), 1u);
  // The centre stops at 1 + 0.5 = 1.5, which is 2.5 units down at 0.4 per unit of time: 6.25.
  EXPECT_NEAR(hit.time, 10.0f * 2.5f / 4.0f, 1e-3) << "the sphere on the top cap";
  EXPECT_NEAR(hit.normal.z, 1.0f, 1e-4);
  hit = {&a, &side, -1, {}, 0, 0, 0};
  ASSERT_EQ(collision_detect(collision_kind::model, &big.list, collision_kind::model, &box->list, &hit, &setup), 1u);
  // The box's face meets the prism's upright edge at x = 1.5: edge against
  // edge, from a gap of T down to none.
  EXPECT_GE(hit.time, 10.0f * (5.0f - 2.1f) / 5.0f - 1e-3);
  EXPECT_LE(hit.time, 10.0f * (5.0f - 2.0f) / 5.0f + 1e-3);
  EXPECT_NEAR(hit.normal.x, 1.0f, 1e-3);
  step_result s{&a, &side, -1};
  ASSERT_EQ(step_in_detect(collision_kind::model, &big.list, collision_kind::model, &box->list, &s, &setup), 1u);
  // With the skin alone the centre is at 2.4, at time 5.2; with the band added it is at 2.5, at
  // time 5. The step in must lie between these two.
  EXPECT_GE(s.time, 10.0f * (5.0f - 2.5f) / 5.0f - 1e-3) << "the skin 0.4 and the band T";
  EXPECT_LE(s.time, 10.0f * (5.0f - 2.4f) / 5.0f + 1e-3);
  // Gaps of 0.4 and 0.6 both give no overlap, though the first is as small as the step-in skin.
  // The test of a single moment does not widen the shapes by that skin.
  const vector o{0, 0, 0}, near{2.4f, 0, 0}, far{2.6f, 0, 0};
  EXPECT_EQ(collision_detect_in_moment(collision_kind::model, &big.list, &o, collision_kind::model, &box->list, &near, &setup), 0u);
  EXPECT_EQ(collision_detect_in_moment(collision_kind::model, &big.list, &o, collision_kind::model, &box->list, &far, &setup), 0u);
  // Here the box reaches 0.1 into the prism, so the overlap is real.
  const vector inside{1.9f, 0, 0};
  EXPECT_EQ(collision_detect_in_moment(collision_kind::model, &big.list, &o, collision_kind::model, &box->list, &inside, &setup), 1u);
}

}  // namespace
