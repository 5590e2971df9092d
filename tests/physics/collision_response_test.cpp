// The bounce and slide responses and the resting test.
#include <gtest/gtest.h>

#include "core/configuration.h"
#include "core/messages.h"
#include "physics/collision_response.h"

namespace {

// A positive mass moves freely. In the rows below, -2 marks a body that ends with zero speed
// whatever it had, and -1 one that loses its speed along the normal but keeps the rest. A loss of
// 1 reflects fully and 0 not at all; friction is a speed taken off the tangential part.
mass_record mass_of(float m, float loss = 1.0f, float friction = 0.0f) { return mass_record{m, loss, friction, 0}; }

class response : public ::testing::Test {
 protected:
  // Reloaded before each test, so a test may change the response tolerance without restoring it.
  void SetUp() override { configuration.set_defaults(); }
  // Must equal the default response tolerance, since the expected speeds below are built from it.
  float t = 0.001f;
};

// The margin is a thousandth of t, so a missing or doubled push-off fails.
void expect_vector(const vector& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-6f);
  EXPECT_NEAR(v.y, y, 1e-6f);
  EXPECT_NEAR(v.z, z, 1e-6f);
}

TEST_F(response, BounceCases) {
  // The normal points from A to B: A is pushed off along -n and B along +n.
  const vector n{1.0f, 0.0f, 0.0f};
  struct row {
    const char* what;
    vector va, vb;
    mass_record ma, mb;
    vector a, b;
  };
  // Friction is subtracted and stops at zero: 0.5 - 0.25 leaves 0.25, while 0.5 - 2 gives 0 and
  // not a reversed speed.
  const row rows[] = {
      {"head-on, equal masses, full reflection", {1, 0, 0}, {-1, 0, 0}, mass_of(1), mass_of(1), {-1 - t, 0, 0}, {1 + t, 0, 0}},
      {"no reflection: only the push-off parts them", {1, 0, 0}, {-1, 0, 0}, mass_of(1, 0), mass_of(1), {-t, 0, 0}, {t, 0, 0}},
      {"against a fixed body: absolute speed", {2, 0, 0}, {5, 0, 0}, mass_of(1), mass_of(-2.0f), {-2 - t, 0, 0}, {0, 0, 0}},
      {"fixed A", {5, 5, 5}, {-2, 1, 0}, mass_of(-2.0f), mass_of(1), {0, 0, 0}, {2 + t, 1, 0}},
      {"against a resting body moving along the plane", {1, 0, 0}, {0, 0, 1}, mass_of(1), mass_of(-1.0f), {-1 - t, 0, 0}, {0, 0, 1}},
      {"two resting bodies", {1, 0, 0}, {-1, 0, 0}, mass_of(-1.0f), mass_of(-1.0f), {0, 0, 0}, {0, 0, 0}},
      {"friction larger than the tangential speed stops it", {1, 0.5f, 0}, {0, 0, 0}, mass_of(1, 1, 2), mass_of(-2.0f), {-1 - t, 0, 0}, {0, 0, 0}},
      {"friction shortens the tangential speed", {1, 0.5f, 0}, {0, 0, 0}, mass_of(1, 1, 0.25f), mass_of(-2.0f), {-1 - t, 0.25f, 0}, {0, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    vector a{}, b{};
    // With null connect points both sides get the built-in response.
    bounce_response(&a, &b, &r.va, &r.vb, &r.ma, &r.mb, &n, nullptr, nullptr);
    expect_vector(a, r.a.x, r.a.y, r.a.z);
    expect_vector(b, r.b.x, r.b.y, r.b.z);
  }
}

// The push-off and the resting threshold follow the configuration's
// response tolerance (word 64).
TEST_F(response, ThePushOffIsTheConfigurationsResponseTolerance) {
  const vector n{1.0f, 0.0f, 0.0f};
  for (const float tolerance : {0.001f, 0.01f, 0.0f}) {
    SCOPED_TRACE(tolerance);
    configuration.set_float(64, tolerance);
    const vector va{1, 0, 0}, vb{-1, 0, 0};
    // With no reflection the equal masses end at their common speed of 0 along n, leaving the
    // push-off alone to be measured.
    const mass_record m = mass_of(1, 0);
    vector a{}, b{};
    bounce_response(&a, &b, &va, &vb, &m, &m, &n, nullptr, nullptr);
    expect_vector(a, -tolerance, 0, 0);
    expect_vector(b, tolerance, 0, 0);
    slide_response(&a, &b, &va, &vb, &m, &m, &n, nullptr, nullptr);
    expect_vector(a, -tolerance, 0, 0);
    // The limit is a sixteenth of the tolerance and is itself not resting: for 0.01 it is
    // 0.000625, and 0.01 / 17 = 0.000588 lies below. At tolerance 0 no speed is below the limit,
    // so even a still pair does not rest.
    const vector still{0, 0, 0}, parting{tolerance / 16.0f, 0, 0}, slower{tolerance / 17.0f, 0, 0};
    EXPECT_EQ(is_resting_contact(&still, &parting, &n), 0);
    EXPECT_EQ(is_resting_contact(&still, &slower, &n), tolerance > 0.0f ? 1 : 0);
  }
}

TEST_F(response, SlideDropsTheNormalPartAndPushesOff) {
  const vector n{0.0f, 0.0f, 1.0f};
  const vector va{0, 0, 0}, vb{0.3f, 0.0f, -0.1f};
  // The loss of 0.5 must not matter to a slide: a bounce would leave 0.05 + t along z. Friction
  // takes the 0.3 along x to 0.2.
  const mass_record floor = mass_of(-2.0f), box = mass_of(1, 0.5f, 0.1f);
  vector a{}, b{};
  slide_response(&a, &b, &va, &vb, &floor, &box, &n, nullptr, nullptr);
  expect_vector(a, 0, 0, 0);
  expect_vector(b, 0.2f, 0, t);
}

TEST_F(response, MomentumOfTwoMassesChangesOnlyByThePushOff) {
  const vector n{0.6f, 0.8f, 0.0f};
  const vector va{0.3f, -0.2f, 0.1f}, vb{-0.4f, 0.1f, 0.05f};
  // Unequal masses keep the two push-offs from cancelling in the total.
  const mass_record ma = mass_of(2.0f), mb = mass_of(3.0f);
  vector a{}, b{};
  bounce_response(&a, &b, &va, &vb, &ma, &mb, &n, nullptr, nullptr);
  // Each side is pushed off by t along its own direction: the total changes
  // by t (mb - ma) N.
  const float px = 2.0f * (a.x - va.x) + 3.0f * (b.x - vb.x);
  const float py = 2.0f * (a.y - va.y) + 3.0f * (b.y - vb.y);
  const float pz = 2.0f * (a.z - va.z) + 3.0f * (b.z - vb.z);
  EXPECT_NEAR(px, t * (3.0f - 2.0f) * n.x, 1e-6f);
  EXPECT_NEAR(py, t * (3.0f - 2.0f) * n.y, 1e-6f);
  EXPECT_NEAR(pz, 0.0f, 1e-6f);
  // The approach along N is reversed in the common frame.
  const vector rel_before{vb.x - va.x, vb.y - va.y, vb.z - va.z}, rel_after{b.x - a.x, b.y - a.y, b.z - a.z};
  // Along n the relative speed is -0.18 before and 0.18 + 0.002 after, as both sides add t to the
  // parting.
  EXPECT_NEAR(vector::dot(&rel_after, &n), -vector::dot(&rel_before, &n) + 2.0f * t, 1e-6f);
}

TEST_F(response, ZeroTangentialSpeedStaysZeroWhateverTheFriction) {
  const vector v{0, 0, 0};
  // Starts nonzero to show that the result is written even when the speed has no direction to
  // shorten.
  vector out{1, 1, 1};
  reduce_speed(&out, &v, 5.0f);
  expect_vector(out, 0, 0, 0);
}

TEST_F(response, RestingTestThreshold) {
  const vector n{1.0f, 0.0f, 0.0f}, pa{0, 0, 0};
  const vector at{t / 16.0f, 0, 0}, below{t / 16.0f * 0.99f, 0, 0};
  EXPECT_EQ(is_resting_contact(&pa, &at, &n), 0u);
  EXPECT_EQ(is_resting_contact(&pa, &below, &n), 1u);
}

// A side with a callback answers for itself; the push-off is still added.
std::int32_t own_bounce(connect_point*, command* cmd) {
  // Word 0 carries the message and word 1 points to where the answer goes.
  EXPECT_EQ(command_int(cmd, 0), msg_collision_callback_406);
  *command_ptr<vector>(cmd, 1) = vector{7.0f, 0.0f, 0.0f};
  return 0;
}

TEST_F(response, CallbackSideWritesItsOwnSpeed) {
  connect_point link{}, side{};
  link.init(&null_handler);
  side.init(&own_bounce);
  link.connect(&side);
  const vector n{1, 0, 0}, va{1, 0, 0}, vb{0, 0, 0};
  const mass_record ma = mass_of(1), mb = mass_of(-2.0f);
  vector a{}, b{};
  bounce_response(&a, &b, &va, &vb, &ma, &mb, &n, &link, nullptr);
  // The built-in answer would be -1 - t, so the 7 can only come from the callback.
  expect_vector(a, 7.0f - t, 0, 0);
  // Both points are locals, so they are parted before either goes out of scope.
  link.disconnect_all();
}

}  // namespace
