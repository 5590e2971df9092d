#include "core/placement.h"

#include "core/configuration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

// The snap and zero limits come from the configuration record.
class Placement : public ::testing::Test {
 protected:
  void SetUp() override { configuration.set_defaults(); }
  void TearDown() override { configuration.set_defaults(); }
};

constexpr float tight = 2e-6f;  // a few float steps of a unit component

::testing::AssertionResult near_vector(const vector& v, const vector& w, float tolerance) {
  if (std::fabs(v.x - w.x) <= tolerance && std::fabs(v.y - w.y) <= tolerance && std::fabs(v.z - w.z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") vs (" << w.x << ", " << w.y
                                       << ", " << w.z << ") tolerance " << tolerance;
}

::testing::AssertionResult orthonormal_right_handed(const placement& p, float tolerance) {
  const vector* axes[] = {&p.axis_x, &p.axis_y, &p.axis_z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const float expected = i == j ? 1.0f : 0.0f;
      const float got = vector::dot(axes[i], axes[j]);
      if (std::fabs(got - expected) > tolerance)
        return ::testing::AssertionFailure() << "axis " << i << " . axis " << j << " = " << got;
    }
  vector z;
  vector::cross(&z, &p.axis_x, &p.axis_y);
  if (!near_vector(z, p.axis_z, tolerance)) return ::testing::AssertionFailure() << "x * y is not z";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_axes(const placement& p, const placement& q, float tolerance) {
  if (near_vector(p.axis_x, q.axis_x, tolerance) && near_vector(p.axis_y, q.axis_y, tolerance) &&
      near_vector(p.axis_z, q.axis_z, tolerance))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "axes differ: x " << near_vector(p.axis_x, q.axis_x, tolerance).message()
                                       << " y " << near_vector(p.axis_y, q.axis_y, tolerance).message() << " z "
                                       << near_vector(p.axis_z, q.axis_z, tolerance).message();
}

placement from_angles(float a, float b, float c, const vector& position = vector{0, 0, 0}) {
  placement p;
  const vector angles{a, b, c};
  placement::set(&p, &position, &angles);
  return p;
}

// Angle triples in degrees: axis-aligned quarter turns, general ones, negative
// ones, beyond 360, and close to the gimbal-locked turns about y.
const vector angle_table[] = {
    {0, 0, 0},        {90, 0, 0},        {0, 90, 0},     {0, 0, 90},       {30, 40, 50},
    {-30, 0, 0},      {10, -20, 30},     {170, 80, -60}, {359, 1, 181},    {45, 45, 45},
    {-120, 60, 300},  {200, -45, 10},    {0.5f, 0.25f, 0.125f}, {720, -400, 33}, {12, 89, 77},
    {-75, -89.5f, 5}, {260, 135, 300},   {1, 179, 2},    {89, 0, 271},     {33.3f, 266.6f, 99.9f},
};

TEST_F(Placement, SetAnglesQuarterTurns) {
  placement p = from_angles(0, 0, 0);
  EXPECT_TRUE(near_vector(p.axis_x, {1, 0, 0}, 0));
  EXPECT_TRUE(near_vector(p.axis_y, {0, 1, 0}, 0));
  EXPECT_TRUE(near_vector(p.axis_z, {0, 0, 1}, 0));

  p = from_angles(90, 0, 0);  // about x: y goes towards z
  EXPECT_TRUE(near_vector(p.axis_y, {0, 0, 1}, tight));
  EXPECT_TRUE(near_vector(p.axis_z, {0, -1, 0}, tight));
  p = from_angles(0, 0, 90);  // about z: x goes towards y
  EXPECT_TRUE(near_vector(p.axis_x, {0, 1, 0}, tight));
  EXPECT_TRUE(near_vector(p.axis_y, {-1, 0, 0}, tight));
  p = from_angles(0, 90, 0);  // about y: z goes towards x
  EXPECT_TRUE(near_vector(p.axis_x, {0, 0, -1}, tight));
  EXPECT_TRUE(near_vector(p.axis_z, {1, 0, 0}, tight));
}

TEST_F(Placement, SetAnglesIsRzRyRxAboutFixedAxes) {
  // Turning first about x, then y, then z equals composing the three single turns.
  for (const vector& a : angle_table) {
    const placement rx = from_angles(a.x, 0, 0), ry = from_angles(0, a.y, 0), rz = from_angles(0, 0, a.z);
    placement chained = rx;
    placement::compose(&chained, &ry);
    placement::compose(&chained, &rz);
    EXPECT_TRUE(same_axes(chained, from_angles(a.x, a.y, a.z), 4 * tight)) << a.x << " " << a.y << " " << a.z;
  }
}

TEST_F(Placement, AxesStayOrthonormalAndRightHanded) {
  for (const vector& a : angle_table) {
    const placement p = from_angles(a.x, a.y, a.z, {1, -2, 3});
    EXPECT_TRUE(orthonormal_right_handed(p, tight)) << a.x << " " << a.y << " " << a.z;
    for (const vector& b : angle_table) {
      const placement q = from_angles(b.x, b.y, b.z, {-4, 5, 0.5f});
      placement composed;
      placement::compose(&composed, &q, &p);
      EXPECT_TRUE(orthonormal_right_handed(composed, 4 * tight));
    }
    placement inverse;
    placement::invert(&inverse, &p);
    EXPECT_TRUE(orthonormal_right_handed(inverse, 4 * tight)) << a.x << " " << a.y << " " << a.z;
  }
}

TEST_F(Placement, ToLocalUndoesToWorldAndRotate) {
  const vector points[] = {{0, 0, 0}, {1, 0, 0}, {-3, 7, 2.5f}, {100, -50, 20}, {0.001f, 0.002f, -0.003f}};
  for (const vector& a : angle_table) {
    const placement p = from_angles(a.x, a.y, a.z, {10, -20, 30});
    for (const vector& local : points) {
      vector world, back;
      placement::to_world(&world, &local, &p);
      placement::to_local(&back, &world, &p, placement::point_mode);
      const float scale = 1 + std::fabs(local.x) + std::fabs(local.y) + std::fabs(local.z) + 60;
      EXPECT_TRUE(near_vector(back, local, 4e-7f * scale * 4)) << a.x << " " << a.y << " " << a.z;

      placement::rotate(&world, &local, &p);
      placement::rotate_to_local(&back, &world, &p);
      EXPECT_TRUE(near_vector(back, local, 4e-7f * scale)) << a.x << " " << a.y << " " << a.z;
    }
  }
}

TEST_F(Placement, ToLocalMatchesDotProducts) {
  for (const vector& a : angle_table) {
    const placement p = from_angles(a.x, a.y, a.z, {3, 1, -2});
    const vector v{4, -6, 9};
    const vector rel{v.x - 3, v.y - 1, v.z + 2};
    vector local;
    placement::to_local(&local, &v, &p, placement::point_mode);
    EXPECT_TRUE(near_vector(local,
                            {vector::dot(&rel, &p.axis_x), vector::dot(&rel, &p.axis_y), vector::dot(&rel, &p.axis_z)},
                            2e-5f));
    // Out may be the input.
    vector in_place = v;
    placement::to_local(&in_place, &in_place, &p, placement::point_mode);
    EXPECT_TRUE(near_vector(in_place, local, 0));
  }
}

TEST_F(Placement, ComposeWithInverseIsIdentity) {
  placement identity;
  placement::identity(&identity);
  for (const vector& a : angle_table) {
    const placement p = from_angles(a.x, a.y, a.z, {7, -8, 9});
    placement inverse;
    placement::invert(&inverse, &p);
    placement both_ways[2];
    placement::compose(&both_ways[0], &p, &inverse);
    placement::compose(&both_ways[1], &inverse, &p);
    for (const placement& r : both_ways) {
      EXPECT_TRUE(same_axes(r, identity, 4 * tight)) << a.x << " " << a.y << " " << a.z;
      EXPECT_TRUE(near_vector(r.position, {0, 0, 0}, 1e-5f)) << a.x << " " << a.y << " " << a.z;
    }
  }
}

TEST_F(Placement, InvertOfTranslation) {
  placement p, inverse;
  const vector position{1, 2, 3};
  placement::from_position(&p, &position);
  placement::invert(&inverse, &p);
  EXPECT_TRUE(near_vector(inverse.position, {-1, -2, -3}, 0));
  EXPECT_TRUE(near_vector(inverse.axis_x, {1, 0, 0}, 0));
  EXPECT_TRUE(near_vector(inverse.axis_y, {0, 1, 0}, 0));
  EXPECT_TRUE(near_vector(inverse.axis_z, {0, 0, 1}, 0));
}

TEST_F(Placement, ComposeCarriesPositionAndAxes) {
  const placement p = from_angles(0, 0, 90, {10, 0, 0});
  const placement q = from_angles(90, 0, 0, {1, 2, 3});
  placement out;
  placement::compose(&out, &q, &p);
  // q's position (1, 2, 3) in p's frame: p turns x to y and y to -x.
  EXPECT_TRUE(near_vector(out.position, {10 - 2, 1, 3}, 4 * tight));
  // q's axis y (0, 0, 1) stays; its axis z (0, -1, 0) becomes (1, 0, 0).
  EXPECT_TRUE(near_vector(out.axis_y, {0, 0, 1}, tight));
  EXPECT_TRUE(near_vector(out.axis_z, {1, 0, 0}, tight));

  // In place and with out = q give the same.
  placement in_place = q;
  placement::compose(&in_place, &p);
  EXPECT_TRUE(same_axes(in_place, out, 0));
  EXPECT_TRUE(near_vector(in_place.position, out.position, 0));

  // rotate_axes leaves the position alone.
  placement turned = q;
  placement::rotate_axes(&turned, &p);
  EXPECT_TRUE(same_axes(turned, out, 0));
  EXPECT_TRUE(near_vector(turned.position, q.position, 0));
  placement other;
  other.position = vector{5, 5, 5};
  placement::rotate_axes(&other, &q, &p);
  EXPECT_TRUE(near_vector(other.position, {5, 5, 5}, 0));
  EXPECT_TRUE(same_axes(other, out, 0));
}

TEST_F(Placement, GetAnglesRebuildsTheAxes) {
  for (const vector& a : angle_table) {
    const placement p = from_angles(a.x, a.y, a.z);
    vector angles;
    placement::get_angles(&angles, &p, 0);
    for (float v : {angles.x, angles.y, angles.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
    // acos loses precision next to (not at) 0 and 180 degrees; the table's
    // angles lie on them or a tenth of a degree or more away, where the axes
    // come back within 1e-5 (a degree factor of 57.3 shows up as 2e-4 to 5e-4).
    EXPECT_TRUE(same_axes(from_angles(angles.x, angles.y, angles.z), p, 3e-5f))
        << a.x << " " << a.y << " " << a.z << " -> " << angles.x << " " << angles.y << " " << angles.z;
  }
}

float wrap360(float a) {
  float r = std::fmod(a, 360.0f);
  return r < 0 ? r + 360.0f : r;
}

TEST_F(Placement, GetAnglesGivesTheAnglesBackWhenTheTurnAboutYIsBelowAQuarter) {
  // With |b| < 90 the angles are unique up to whole turns.
  const vector table[] = {{30, 40, 50}, {-30, 0, 0}, {10, -20, 30}, {170, 80, -60}, {45, 45, 45},
                          {200, -45, 10}, {720, -400, 33}, {12, 60, 77}, {300, 5, 355}, {91, -70, 179}};
  for (const vector& a : table) {
    vector angles;
    const placement p = from_angles(a.x, a.y, a.z);
    placement::get_angles(&angles, &p, 0);
    EXPECT_NEAR(angles.x, wrap360(a.x), 0.01f) << a.x << " " << a.y << " " << a.z;
    EXPECT_NEAR(angles.y, wrap360(a.y), 0.01f) << a.x << " " << a.y << " " << a.z;
    EXPECT_NEAR(angles.z, wrap360(a.z), 0.01f) << a.x << " " << a.y << " " << a.z;
  }
}

TEST_F(Placement, GetAnglesEdgeCases) {
  vector angles{9, 9, 9};
  placement p;
  placement::identity(&p);
  placement::get_angles(&angles, &p, 0);
  EXPECT_TRUE(near_vector(angles, {0, 0, 0}, 0));

  p = from_angles(-30, 0, 0);
  placement::get_angles(&angles, &p, 0);
  EXPECT_NEAR(angles.x, 330.0f, 1e-3f);
  EXPECT_EQ(angles.y, 0.0f);
  EXPECT_EQ(angles.z, 0.0f);

  // Mode 4 neither measures nor removes the turn about z; what is left of
  // axis x lies along y, where neither remaining test can measure it.
  // (The axes are written exactly: the float cosine of 90 degrees is 4e-8,
  // not below the 1e-8 under which an angle is not measured.)
  p.axis_x = vector{0, 1, 0};
  p.axis_y = vector{-1, 0, 0};
  p.axis_z = vector{0, 0, 1};
  placement::get_angles(&angles, &p, placement::skip_z);
  EXPECT_TRUE(near_vector(angles, {0, 0, 0}, 0));

  // Skipped angles are 0; the xz form skips y.
  p = from_angles(20, 0, 40);
  placement::get_angles_xz(&angles, &p);
  EXPECT_NEAR(angles.x, 20.0f, 0.01f);
  EXPECT_EQ(angles.y, 0.0f);
  EXPECT_NEAR(angles.z, 40.0f, 0.01f);
  placement::get_angles(&angles, &p, placement::skip_x | placement::skip_z);
  EXPECT_TRUE(near_vector(angles, {0, 0, 0}, 0));

  // Axis x along z: the angle about z is 0.
  p = from_angles(0, -90, 0);
  p.axis_x = vector{0, 0, 1};
  placement::get_angles(&angles, &p, 0);
  EXPECT_EQ(angles.z, 0.0f);
  EXPECT_NEAR(angles.y, 270.0f, 0.01f);
}

TEST_F(Placement, GetAnglesOfATinyNegativeTurnIsZeroNot360) {
  // 360 - (a tiny angle) rounds to 360 in float; that is the angle 0.
  for (float tiny : {-1e-6f, -1e-4f, -1e-3f}) {
    const placement p = from_angles(tiny, tiny, tiny);
    vector angles;
    placement::get_angles(&angles, &p, 0);
    for (float v : {angles.x, angles.y, angles.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
    EXPECT_TRUE(same_axes(from_angles(angles.x, angles.y, angles.z), p, 6e-4f));
  }
}

TEST_F(Placement, LimitsComeFromTheConfigurationRecord) {
  // Word 10 snaps read angles: 0.3 degrees stays with the default and goes
  // with a limit of 0.5.
  const placement p = from_angles(0.3f, 0, 0);
  vector angles;
  placement::get_angles(&angles, &p, 0);
  EXPECT_NEAR(angles.x, 0.3f, 0.01f);
  configuration.set_float(10, 0.5f);
  placement::get_angles(&angles, &p, 0);
  EXPECT_EQ(angles.x, 0.0f);

  // Word 12 decides when a direction counts as straight up: then x, not y,
  // is the hint and axis x comes out as near x as a right angle allows.
  const vector steep{0.5f, 1, 0};
  placement q;
  ASSERT_EQ(placement::set_axes_from_direction_2(&q, &steep), 1);
  EXPECT_NEAR(q.axis_x.y, 0.0f, tight);  // level: y was the hint
  configuration.set_float(12, 0.5f);
  ASSERT_EQ(placement::set_axes_from_direction_2(&q, &steep), 1);
  EXPECT_NEAR(q.axis_y.x, 0.0f, tight);  // x was the hint: axis y is at right angles to it
  EXPECT_GT(q.axis_x.x, 0.0f);
  EXPECT_TRUE(orthonormal_right_handed(q, tight));
}

TEST_F(Placement, AxisCoordinateReadsAComponentThatIsNotSmall) {
  struct {
    vector axis;
    float expected;  // v below has x = 1, y = 2, z = 4 times the axis' own
  } const cases[] = {
      {{0.1f, 0.5f, 0.86f}, 2},   // y
      {{0.2f, 0, 0.98f}, 1},      // x: 0.2 counts as large
      {{-0.2f, 0.1f, 0.97f}, 1},  // x: so does -0.2
      {{0.19f, 0.19f, 0.96f}, 4}, // z
      {{0, -0.2f, 0.98f}, 2},     // y
  };
  for (const auto& c : cases) {
    const vector v{c.axis.x * 1, c.axis.y * 2, c.axis.z * 4};
    EXPECT_EQ(placement::axis_coordinate(&c.axis, &v), c.expected) << c.axis.x << " " << c.axis.y << " " << c.axis.z;
  }
}

TEST_F(Placement, SetAxesFromDirection2) {
  placement p;
  const vector forward{0, 0, 1};
  ASSERT_EQ(placement::set_axes_from_direction_2(&p, &forward), 1);
  EXPECT_TRUE(near_vector(p.axis_x, {1, 0, 0}, 0));
  EXPECT_TRUE(near_vector(p.axis_y, {0, 1, 0}, 0));
  EXPECT_TRUE(near_vector(p.axis_z, {0, 0, 1}, 0));

  const vector up{0, 5, 0};
  ASSERT_EQ(placement::set_axes_from_direction_2(&p, &up), 1);
  EXPECT_TRUE(near_vector(p.axis_z, {0, 1, 0}, 0));
  EXPECT_TRUE(near_vector(p.axis_y, {0, 0, -1}, 0));
  EXPECT_TRUE(near_vector(p.axis_x, {1, 0, 0}, 0));

  const vector none{0, 0, 0};
  EXPECT_EQ(placement::set_axes_from_direction_2(&p, &none), 0);

  // Any direction: z along it, x level (world y is up), a right-handed set.
  const vector directions[] = {{1, 0, 0}, {-3, 2, 1}, {0.5f, -7, 0.25f}, {0, -1, 0}, {1e-9f, 1, 0}, {2, 2, -2}};
  for (const vector& d : directions) {
    ASSERT_EQ(placement::set_axes_from_direction_2(&p, &d), 1);
    EXPECT_TRUE(orthonormal_right_handed(p, tight));
    vector unit;
    vector::normalise(&unit, &d);
    EXPECT_TRUE(near_vector(p.axis_z, unit, tight));
    if (d.x * d.x + d.z * d.z >= 1e-16f) {
      EXPECT_NEAR(p.axis_x.y, 0.0f, tight);
      EXPECT_GE(p.axis_y.y, 0.0f);
    }
  }

  // The direction may be the placement's own axis z.
  placement self = from_angles(10, 20, 30);
  const vector before = self.axis_z;
  ASSERT_EQ(placement::set_axes_from_direction_2(&self, &self.axis_z), 1);
  EXPECT_TRUE(near_vector(self.axis_z, before, tight));
  EXPECT_TRUE(orthonormal_right_handed(self, tight));
}

TEST_F(Placement, SetAxesZyAndYz) {
  placement p;
  const vector z{0, 0, 1}, y{0, 1, 0};
  ASSERT_EQ(placement::set_axes_zy(&p, &z, &y), 1);
  EXPECT_TRUE(near_vector(p.axis_x, {1, 0, 0}, 0));
  EXPECT_TRUE(near_vector(p.axis_y, {0, 1, 0}, 0));
  EXPECT_TRUE(near_vector(p.axis_z, {0, 0, 1}, 0));
  ASSERT_EQ(placement::set_axes_yz(&p, &y, &z), 1);
  EXPECT_TRUE(near_vector(p.axis_x, {1, 0, 0}, 0));
  EXPECT_TRUE(near_vector(p.axis_y, {0, 1, 0}, 0));
  EXPECT_TRUE(near_vector(p.axis_z, {0, 0, 1}, 0));

  // Degenerate: a zero direction, or a hint parallel to it.
  const vector none{0, 0, 0}, twice_z{0, 0, 2}, minus_y{0, -3, 0};
  EXPECT_EQ(placement::set_axes_zy(&p, &none, &y), 0);
  EXPECT_EQ(placement::set_axes_zy(&p, &z, &twice_z), 0);
  EXPECT_EQ(placement::set_axes_yz(&p, &none, &z), 0);
  EXPECT_EQ(placement::set_axes_yz(&p, &y, &minus_y), 0);

  // The hinted axis lies in the plane of the hint and the direction, on the hint's side.
  const vector directions[] = {{1, 2, 3}, {-4, 0.5f, 1}, {0, 0, -1}, {7, -7, 0.1f}};
  const vector hints[] = {{0, 1, 0}, {1, 1, 1}, {-2, 0, 5}};
  for (const vector& d : directions)
    for (const vector& h : hints) {
      vector unit_d;
      vector::normalise(&unit_d, &d);
      ASSERT_EQ(placement::set_axes_zy(&p, &d, &h), 1);
      EXPECT_TRUE(orthonormal_right_handed(p, tight));
      EXPECT_TRUE(near_vector(p.axis_z, unit_d, tight));
      EXPECT_NEAR(vector::dot(&p.axis_x, &h), 0.0f, 4 * tight);
      EXPECT_GT(vector::dot(&p.axis_y, &h), 0.0f);

      ASSERT_EQ(placement::set_axes_yz(&p, &d, &h), 1);
      EXPECT_TRUE(orthonormal_right_handed(p, tight));
      EXPECT_TRUE(near_vector(p.axis_y, unit_d, tight));
      EXPECT_NEAR(vector::dot(&p.axis_x, &h), 0.0f, 4 * tight);
      EXPECT_GT(vector::dot(&p.axis_z, &h), 0.0f);
    }
}

TEST_F(Placement, ArrayFormsCarryEachPoint) {
  const placement p = from_angles(10, 20, 30, {1, 2, 3});
  const vector in[3] = {{1, 0, 0}, {0, -2, 5}, {3, 3, 3}};
  vector out[4];
  const vector sentinel{-99, -99, -99};
  for (vector& v : out) v = sentinel;

  placement::array_to_world(out, in, 0, &p);
  placement::array_to_world(out, in, -1, &p);
  for (const vector& v : out) EXPECT_TRUE(near_vector(v, sentinel, 0));

  placement::array_to_world(out, in, 3, &p);
  for (int i = 0; i < 3; ++i) {
    vector one;
    placement::to_world(&one, &in[i], &p);
    EXPECT_TRUE(near_vector(out[i], one, 0));
  }
  EXPECT_TRUE(near_vector(out[3], sentinel, 0));

  placement::rotate(out, in, 3, &p);
  for (int i = 0; i < 3; ++i) {
    vector one = in[i];
    placement::rotate(&one, &p);
    EXPECT_TRUE(near_vector(out[i], one, 0));
  }

  // In place.
  vector same[3] = {in[0], in[1], in[2]};
  placement::array_to_world(same, same, 3, &p);
  for (int i = 0; i < 3; ++i) {
    vector one = in[i];
    placement::to_world(&one, &p);
    EXPECT_TRUE(near_vector(same[i], one, 0));
  }

  // Blocks of four and the points after the last block, apart and in place:
  // every component has the bits of the one-point forms, the point after
  // the last is not written.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
  const placement q = from_angles(any(random), any(random), any(random), {any(random), any(random), any(random)});
  for (std::int32_t count = 1; count <= 9; ++count)
    for (bool in_place : {false, true})
      for (bool with_position : {true, false}) {
        vector points[10], carried[10];
        for (vector& v : points) v = vector{any(random), any(random), any(random)};
        for (vector& v : carried) v = in_place ? vector{} : sentinel;
        if (in_place) std::copy(points, points + count, carried);
        carried[count] = sentinel;
        const vector* from = in_place ? carried : points;
        if (with_position)
          placement::array_to_world(carried, from, count, &q);
        else
          placement::rotate(carried, from, count, &q);
        for (std::int32_t i = 0; i < count; ++i) {
          vector one;
          if (with_position)
            placement::to_world(&one, &points[i], &q);
          else
            placement::rotate(&one, &points[i], &q);
          EXPECT_EQ(std::memcmp(&carried[i], &one, sizeof one), 0)
              << "point " << i << " of " << count << (in_place ? ", in place" : "") << (with_position ? "" : ", rotate");
        }
        EXPECT_TRUE(near_vector(carried[count], sentinel, 0)) << count;
      }
}

TEST_F(Placement, IdentityAndFromPosition) {
  placement p = from_angles(10, 20, 30, {4, 5, 6});
  placement::identity_axes(&p);
  EXPECT_TRUE(near_vector(p.position, {4, 5, 6}, 0));
  EXPECT_TRUE(near_vector(p.axis_x, {1, 0, 0}, 0));
  placement::identity(&p);
  EXPECT_TRUE(near_vector(p.position, {0, 0, 0}, 0));
  EXPECT_TRUE(near_vector(p.axis_y, {0, 1, 0}, 0));
  EXPECT_TRUE(near_vector(p.axis_z, {0, 0, 1}, 0));

  // set_angles leaves the position alone.
  const vector angles{1, 2, 3};
  p.position = vector{7, 8, 9};
  placement::set_angles(&p, &angles);
  EXPECT_TRUE(near_vector(p.position, {7, 8, 9}, 0));
}

TEST_F(Placement, RandomPlacementsKeepTheRoundTrips) {
  std::mt19937 rng(7u);
  std::uniform_real_distribution<float> angle(-360.0f, 720.0f);
  std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
  for (int n = 0; n < 2000; ++n) {
    const placement p = from_angles(angle(rng), angle(rng), angle(rng), {coordinate(rng), coordinate(rng), coordinate(rng)});
    ASSERT_TRUE(orthonormal_right_handed(p, tight));
    vector angles;
    placement::get_angles(&angles, &p, 0);
    // Random angles may fall next to 0 or 180 degrees, where acos gives the
    // angle only to a few 1e-4 of a unit.
    ASSERT_TRUE(same_axes(from_angles(angles.x, angles.y, angles.z), p, 6e-4f));
    const vector local{coordinate(rng), coordinate(rng), coordinate(rng)};
    vector world, back;
    placement::to_world(&world, &local, &p);
    placement::to_local(&back, &world, &p, placement::point_mode);
    ASSERT_TRUE(near_vector(back, local, 1e-3f));
  }
}

}  // namespace
