// The actor in a one-room scene: falling onto the floor and standing, hurts
// by a touching hurt sphere, energy rules, the speed servo and the push
// ramp, owners that end the actor inside its reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "core/configuration.h"
#include "tests/creatures/actor_support.h"
#include "tests/physics/excluder_support.h"

namespace actor_test {
namespace {

using body_scene = actor_scene;

// Dropped from 10 above the floor: it falls, lands once (one 478), stands
// with its bottom sphere's centre one radius above the floor within the
// collision tolerance, and stays there with the floor contact renewed.
TEST_F(body_scene, ADroppedActorLandsOnceAndStandsAtItsBottomSphere) {
  const float t = configuration.collision_tolerance();
  actor_owner o;
  o.start();
  o.body.notify_floor = 1;
  const vector limit{1.0f, 1.0f, 1.0f};
  o.body.set_speed_maximum(&limit);
  put(&o, vector{0.0f, 10.0f, 0.0f}, 1.0f);
  float lowest = 10.0f;
  bool fell = false;
  for (int ms = 0; ms < 3000 && o.body.on_floor == 0; ms += 10) {
    advance(10);
    lowest = std::fmin(lowest, o.position().y);
    fell = fell || o.position().y < 9.0f;
  }
  ASSERT_TRUE(fell) << "gravity reached it through its gravity sensor";
  ASSERT_EQ(o.body.on_floor, 1u);
  for (int ms = 0; ms < 2000; ms += 10) {
    advance(10);
    lowest = std::fmin(lowest, o.position().y);
    ASSERT_EQ(o.body.on_floor, 1u) << "the floor contact is renewed at " << ms << " ms";
  }
  EXPECT_EQ(o.count(msg_first_contact), 1);
  EXPECT_EQ(o.count(msg_actor_479), 0);
  EXPECT_NEAR(o.position().y, 1.0f, t + 0.06f) << "one tick's fall at most above the floor";
  EXPECT_GE(lowest, 1.0f - t);
  EXPECT_LT(o.body.floor_normal.y, -0.99f) << "the floor's normal points down, away from the actor";
  EXPECT_EQ(o.body.grip_factor, 1.0f) << "a floor of no slide";
  o.stop();
}

// Taken off the floor (the spheres off), the contact lapses after four
// ticks: one 479 and the grip back at 1.
TEST_F(body_scene, TheFloorContactLapsesAfterFourTicksWithout) {
  actor_owner o;
  o.start();
  o.body.notify_floor = 1;
  const vector limit{1.0f, 1.0f, 1.0f};
  o.body.set_speed_maximum(&limit);
  put(&o, vector{0.0f, 1.5f, 0.0f}, 1.0f);
  for (int ms = 0; ms < 2000 && o.body.on_floor == 0; ms += 10) advance(10);
  ASSERT_EQ(o.body.on_floor, 1u);
  o.body.grip_factor = 0.25f;
  o.body.spheres_off();
  for (int tick = 0; tick < 3; ++tick) {
    advance(50);
    EXPECT_EQ(o.body.on_floor, 1u) << "tick " << tick;
  }
  advance(60);
  EXPECT_EQ(o.body.on_floor, 0u);
  EXPECT_EQ(o.count(msg_actor_479), 1);
  EXPECT_EQ(o.body.grip_factor, 1.0f);
  o.stop();
}

// An attacker's hurt sphere ("enemy_weapon") touching a victim that senses
// it: the victim's bottom sensor runs the command. One row per hurt kind.
TEST_F(body_scene, AHurtSphereTouchingAnActorRunsItsHurt) {
  struct row {
    const char* command;
    std::uint32_t vulnerable;
    float energy;        // afterwards
    int hurts, exhausted;  // 480 and 481
    float hurt_amount;
    float speed_y;  // the victim's speed afterwards (no gravity, no braking)
    float factor;   // speed_factor right after
  };
  const row rows[] = {
      {"hurt simple 30", 1, 70.0f, 1, 0, 30.0f, 0.0f, 1.0f},
      {"hurt simple 30", 0, 100.0f, 0, 0, 0.0f, 0.0f, 1.0f},
      {"hurt hot 100", 0, 0.0f, 0, 1, 0.0f, 0.0f, 1.0f},
      {"hurt die", 0, 0.0f, 0, 1, 0.0f, 0.0f, 1.0f},
      {"hurt crush 5", 0, 95.0f, 1, 0, 5.0f, 0.0f, 1.0f},
      {"hurt push 0 0 500 0", 1, 100.0f, 1, 0, 0.0f, 0.5f, 0.0f},
      {"hurt push 20 0 500 0", 0, 100.0f, 0, 0, 0.0f, 0.5f, 0.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.command) + (r.vulnerable ? " (vulnerable)" : " (invulnerable)"));
    actor_owner attacker, victim;
    attacker.start();
    victim.start();
    victim.body.notify_energy = 1;
    victim.body.set_vulnerable(r.vulnerable);
    victim.body.gravity_factor = 0.0f;
    const vector limit{10.0f, 10.0f, 10.0f};
    victim.body.set_speed_maximum(&limit);
    victim.body.add_sensed_selector(9);  // "enemy_weapon"
    attacker.body.set_hurt_command(r.command);
    attacker.body.hurt_sphere_is_enemy_weapon();
    attacker.body.set_hurt_sphere_on(1);
    put(&attacker, vector{0.0f, 50.0f, 0.0f}, 1.0f);
    attacker.body.set_hurt_sphere_radius(5.0f);
    put(&victim, vector{30.0f, 50.0f, 0.0f}, 1.0f);
    // The victim walks into the hurt sphere.
    const vector walk{-0.1f, 0.0f, 0.0f};
    victim.body.mover.set_speed(&walk);
    for (int ms = 0; ms < 400 && victim.body.energy == 100.0f && victim.body.speed_factor == 1.0f; ms += 2)
      advance(2);
    const float factor = victim.body.speed_factor;
    advance(2);
    EXPECT_EQ(victim.body.energy, r.energy);
    EXPECT_EQ(victim.count(msg_hurt), r.hurts);
    EXPECT_EQ(victim.count(msg_energy_exhausted), r.exhausted);
    if (r.hurts == 1) {
      for (const told& t : victim.heard) {
        if (t.code == msg_hurt) {
          EXPECT_EQ(t.amount, r.hurt_amount);
        }
      }
    }
    EXPECT_NEAR(victim.body.mover.speed.y, r.speed_y, 1e-6f);
    EXPECT_EQ(factor, r.factor);
    if (r.factor == 0.0f) {
      EXPECT_EQ(victim.body.ramping, 1u);
      EXPECT_FLOAT_EQ(victim.body.ramp_rate, 0.002f);
    }
    victim.stop();
    attacker.stop();
  }
}

// The energy rules without a scene's contacts.
TEST_F(body_scene, EnergyIsTakenAndGivenAsTheRulesSay) {
  actor_owner o;
  o.start();
  o.body.notify_energy = 1;
  EXPECT_EQ(o.body.hurt(0, 30.0f), 1u);
  EXPECT_EQ(o.body.energy, 70.0f);
  EXPECT_EQ(o.body.hurt(0, 100.0f), 1u);
  EXPECT_EQ(o.body.energy, 0.0f);
  EXPECT_EQ(o.count(msg_energy_exhausted), 1);
  EXPECT_EQ(o.count(msg_hurt), 1);
  EXPECT_EQ(o.body.hurt(1, 5.0f), 0u) << "nothing is taken at 0, forced or not";
  EXPECT_EQ(o.count(msg_energy_exhausted), 1);
  o.body.add_energy(-5.0f);
  EXPECT_EQ(o.count(msg_energy_exhausted), 2) << "every call that leaves it at 0";
  o.body.set_energy(50.0f);
  o.body.add_energy(-200.0f);
  EXPECT_EQ(o.body.energy, 0.0f);
  EXPECT_EQ(o.count(msg_energy_exhausted), 3);
  o.tell("set_energy 500");
  EXPECT_EQ(o.body.energy, 100.0f);
  o.tell("set_energy -5");
  EXPECT_EQ(o.body.energy, -5.0f);
  EXPECT_EQ(o.count(msg_energy_exhausted), 3) << "set_energy sends nothing";
  o.tell("set_energy 90");
  o.tell("energy 30");
  EXPECT_EQ(o.body.energy, 100.0f);
  o.body.set_max_energy(20.0f);
  EXPECT_EQ(o.body.energy, 20.0f);
  o.body.set_vulnerable(0);
  EXPECT_EQ(o.body.hurt(0, 5.0f), 0u);
  EXPECT_EQ(o.body.hurt(1, 5.0f), 1u);
  EXPECT_EQ(o.body.energy, 15.0f);
  EXPECT_EQ(o.body.hurt(0, -10.0f), 0u);
  o.body.set_vulnerable(1);
  EXPECT_EQ(o.body.hurt(0, -10.0f), 1u);
  EXPECT_EQ(o.body.energy, 25.0f) << "a negative hurt is not capped";
  o.tell("hurt");  // no kind: nothing
  o.body.notify_energy = 0;
  const auto heard = o.heard.size();
  o.tell("hurt simple 99.9");
  EXPECT_EQ(o.body.energy, 0.0f);
  EXPECT_EQ(o.heard.size(), heard) << "the owner hears nothing with notify_energy 0";
  o.stop();
}

// The servo: a component grows by k x acceleration per tick and stops at
// the wanted speed (0.5 per tick of 50 ms, 2.0 after the fourth); with no
// speed limit the actor does not move at all, gravity included.
TEST_F(body_scene, TheServoReachesTheWantedSpeedInWholeSteps) {
  actor_owner o;
  o.start();
  o.body.notify_step = 1;
  o.body.gravity_factor = 0.0f;
  const vector limit{10.0f, 10.0f, 10.0f}, accel{0.0f, 0.0f, 0.01f}, wanted{0.0f, 0.0f, 2.0f};
  o.body.set_speed_maximum(&limit);
  o.body.set_acceleration(&accel);
  o.body.set_speed_target(&wanted);
  put(&o, vector{0.0f, 50.0f, 0.0f}, 1.0f);
  advance(50 * 6);
  ASSERT_GE(o.step_speeds.size(), 6u);
  const float expected[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.0f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(o.step_speeds[i].z, expected[i]) << "tick " << i;
  EXPECT_EQ(o.body.mover.speed.z, 2.0f);
  // Above the wanted speed it falls at the same rate.
  const vector slower{0.0f, 0.0f, 1.0f};
  o.body.set_speed_target(&slower);
  advance(50);
  EXPECT_EQ(o.body.mover.speed.z, 1.5f);
  o.stop();

  actor_owner still;
  still.start();
  put(&still, vector{0.0f, 50.0f, 0.0f}, 1.0f);
  advance(500);
  EXPECT_EQ(still.position().y, 50.0f) << "a zero speed limit holds every axis";
  still.stop();
}

// After a push the actor's own steering comes back over 500 ms: 0.5 after
// five ticks, 1.0 after ten, where the ramp stops; a ramp by time 0 sets
// the factor at once, a falling ramp stops at its target.
TEST_F(body_scene, ThePushRampBringsTheSteeringBack) {
  actor_owner o;
  o.start();
  o.body.gravity_factor = 0.0f;
  put(&o, vector{0.0f, 50.0f, 0.0f}, 1.0f);
  advance(60);
  o.tell("hurt push 0 0 0 0");
  EXPECT_EQ(o.body.speed_factor, 0.0f);
  advance(250);
  EXPECT_NEAR(o.body.speed_factor, 0.5f, 1e-5f);
  advance(250);
  EXPECT_EQ(o.body.speed_factor, 1.0f);
  EXPECT_EQ(o.body.ramping, 0u);
  o.body.ramp_speed_factor(0.2f, 0.0f);
  EXPECT_EQ(o.body.speed_factor, 0.2f);
  o.body.set_speed_factor(1.0f);
  o.body.ramp_speed_factor(0.2f, 1.0f);
  EXPECT_FLOAT_EQ(o.body.ramp_rate, -0.0008f);
  advance(1200);
  EXPECT_EQ(o.body.speed_factor, 0.2f);
  EXPECT_EQ(o.body.ramping, 0u);
  o.stop();
}

// Owners that end the actor's unit when told 481, by every way that 481
// comes: a hurt sphere's "hurt die", a push that empties it (the push must
// not go on), an "energy" that empties it, a hard landing. The unit's
// block goes back to the pool (poisoned under the sanitizers) and nothing
// reads it afterwards.
TEST_F(body_scene, AnOwnerEndsItsActorInsideTheExhaustedReport) {
  enum class way { hurt_sphere, push, energy, landing };
  for (way w : {way::hurt_sphere, way::push, way::energy, way::landing}) {
    SCOPED_TRACE(static_cast<int>(w));
    live_units = 0;
    actor_owner* victim = create_unit();
    ASSERT_EQ(live_units, 1);
    victim->body.notify_energy = 1;
    victim->on_message = &end_on_exhausted;
    victim->body.add_sensed_selector(9);
    const vector limit{10.0f, 10.0f, 10.0f};
    victim->body.set_speed_maximum(&limit);
    actor_owner attacker;
    attacker.start();
    switch (w) {
      case way::hurt_sphere: {
        victim->body.gravity_factor = 0.0f;
        attacker.body.set_hurt_command("hurt die");
        attacker.body.hurt_sphere_is_enemy_weapon();
        attacker.body.set_hurt_sphere_on(1);
        put(&attacker, vector{0.0f, 50.0f, 0.0f}, 1.0f);
        attacker.body.set_hurt_sphere_radius(5.0f);
        put(victim, vector{20.0f, 50.0f, 0.0f}, 1.0f);
        const vector walk{-0.1f, 0.0f, 0.0f};
        victim->body.mover.set_speed(&walk);
        break;
      }
      case way::push:
        put(victim, vector{20.0f, 50.0f, 0.0f}, 1.0f);
        victim->tell("hurt push 100 0 500 0");
        break;
      case way::energy:
        put(victim, vector{20.0f, 50.0f, 0.0f}, 1.0f);
        victim->tell("energy -200");
        break;
      case way::landing:
        victim->body.impact_threshold = 0.01f;
        victim->body.impact_hurt_base = 200.0f;
        put(victim, vector{20.0f, 20.0f, 0.0f}, 1.0f);
        break;
    }
    for (int ms = 0; ms < 4000 && live_units == 1; ms += 10) advance(10);
    EXPECT_EQ(live_units, 0) << "the owner ended itself";
    advance(500);  // the attacker's and the floor's events go on without the victim
    attacker.stop();
  }
}

// A force field attached through the force sensor (356) is scaled by
// force_factor, and not asked at all at 0; gravity_factor scales gravity.
struct counting_force {
  connect_point point;
  int asked = 0;
  static std::int32_t handler(connect_point* p, command* cmd) {
    auto* self = unit_of<counting_force>(p, offsetof(counting_force, point));
    if (command_int(cmd, 0) != msg_force_record) return 0;
    ++self->asked;
    const vector push{0.0f, 0.0f, 0.001f};
    force_record_add(force_record::of(cmd), &push);
    return 0;
  }
};

TEST_F(body_scene, RelaysAreScaledByTheirFactors) {
  struct row {
    float gravity_factor, force_factor;
    float vy, vz;  // after one tick of 50 ms
    int asked;
  };
  const float g = configuration.gravity_acceleration() * 50.0f;
  const row rows[] = {{1.0f, 1.0f, g, 0.05f, 1}, {0.5f, 0.5f, 0.5f * g, 0.025f, 1}, {0.0f, 0.0f, 0.0f, 0.0f, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.force_factor);
    actor_owner o;
    o.start();
    const vector limit{10.0f, 10.0f, 10.0f};
    o.body.set_speed_maximum(&limit);
    o.body.gravity_factor = r.gravity_factor;
    o.body.force_factor = r.force_factor;
    counting_force field;
    field.point.init(&counting_force::handler);
    command attach[2] = {command_word(std::int32_t{msg_force_attach}), command_word(&field.point)};
    actor::force_sensor_handler(&o.body, attach);
    put(&o, vector{0.0f, 100.0f, 0.0f});
    advance(51);
    EXPECT_EQ(field.asked, r.asked);
    EXPECT_NEAR(o.body.mover.speed.y, r.vy, 1e-7f);
    EXPECT_NEAR(o.body.mover.speed.z, r.vz, 1e-7f);
    command detach[2] = {command_word(std::int32_t{msg_force_detach}), command_word(&field.point)};
    actor::force_sensor_handler(&o.body, detach);
    EXPECT_FALSE(o.body.force_relay.is_connected());
    o.stop();
  }
}

// A body tilted off the vertical rights itself under gravity (keep_up 1).
TEST_F(body_scene, TheUpAxisFollowsGravity) {
  actor_owner o;
  o.start();
  const vector forward{0.0f, 0.0f, 1.0f}, leaning{1.0f, 1.0f, 0.0f};
  o.body.set_body_axes(&forward, &leaning);
  EXPECT_LT(o.body.body.axis_y.y, 0.8f);
  put(&o, vector{0.0f, 100.0f, 0.0f});
  advance(2000);
  EXPECT_GT(o.body.body.axis_y.y, 0.9999f) << "a sixth of the lean taken out each tick";
  EXPECT_NEAR(o.body.body.axis_z.z, 1.0f, 1e-3f) << "the forward axis kept as the hint";
  o.stop();
}

// Heights set in the moment of placing, before the mover has told its
// points their place, are applied at the next tick: the top sphere and the
// head stand at their heights above the feet.
TEST_F(body_scene, HeightsSetWhilePlacingAreAppliedAtTheNextTick) {
  actor_owner o;
  o.start();
  put(&o, vector{0.0f, 100.0f, 0.0f}, 1.0f);
  o.body.set_top_sphere_radius(1.0f);
  o.body.set_top_sphere_height(30.0f);
  o.body.set_head_height(35.0f);
  o.body.set_show_offset(0.0f);
  EXPECT_EQ(o.body.replace_pending, 1u);
  advance(200);
  vector top{}, head{};
  o.body.top_point.get_actual_place(&top);
  o.body.head_point.get_actual_place(&head);
  EXPECT_NEAR(top.y - o.position().y, 29.0f, 1e-4f) << "top height less the bottom radius";
  EXPECT_NEAR(head.y - top.y, 5.0f, 1e-4f);
  o.stop();
}

// On a moving platform that holds it, the actor keeps the platform's speed
// besides its own; its owner sees only the speed relative to the platform.
TEST_F(body_scene, AnActorOnAMovingPlatformKeepsThePlatformsSpeed) {
  piece* deck = physics_test::box_piece({-20.0f, -0.5f, -20.0f}, {20.0f, 0.5f, 20.0f});
  physics_test::body platform;
  platform.gravity = vector{0.0f, 0.0f, 0.0f};
  platform.start(the_room(), {0.0f, 20.0f, 0.0f}, 0.0f, 1.0f, deck);
  platform.mover.set_mass_minus_one();
  const vector slow{0.01f, 0.0f, 0.0f};
  platform.mover.set_speed(&slow);
  actor_owner o;
  o.start();
  o.body.notify_step = 1;
  const vector limit{1.0f, 1.0f, 1.0f}, accel{0.001f, 0.0f, 0.001f};
  o.body.set_speed_maximum(&limit);
  o.body.set_acceleration(&accel);  // it stands still on the deck: wanted speed 0
  put(&o, vector{0.0f, 23.0f, 0.0f}, 1.0f);
  for (int ms = 0; ms < 3000 && !o.body.bottom_excluder.hold.grasped_by_point.is_connected(); ms += 5) advance(5);
  ASSERT_TRUE(o.body.bottom_excluder.hold.grasped_by_point.is_connected()) << "the platform took hold of the actor";
  o.step_speeds.clear();
  advance(500);
  ASSERT_FALSE(o.step_speeds.empty());
  EXPECT_NEAR(o.step_speeds.back().x, 0.0f, 1e-6f) << "the owner sees the relative speed";
  EXPECT_NEAR(o.body.mover.speed.x, 0.01f, 1e-6f) << "the actor moves with the platform";
  // A change of the platform's speed reaches the actor at once.
  const vector fast{0.03f, 0.0f, 0.0f};
  platform.mover.set_speed(&fast);
  advance(1);
  EXPECT_NEAR(o.body.mover.speed.x, 0.03f, 1e-6f);
  o.stop();
  platform.stop();
}

// A fresh actor with no radii collides with nothing and senses nothing.
TEST_F(body_scene, AFreshActorSensesAndCollidesWithNothing) {
  actor_owner o;
  o.start();
  o.body.add_sensed_selector(9);
  o.body.add_own_selector(7);
  EXPECT_EQ(o.body.bottom_excluder.active, 0u);
  EXPECT_EQ(o.body.top_excluder.active, 0u);
  EXPECT_EQ(o.body.bottom_sensor.active, 0u);
  EXPECT_EQ(o.body.gravity_sensor.active, 0u);
  EXPECT_EQ(o.body.hurt_sensor.active, 0u);
  EXPECT_FALSE(o.body.gravity_relay.is_connected()) << "no gravity attached to a sensor that is off";
  o.body.set_bottom_sphere_radius(1.0f);
  EXPECT_TRUE(o.body.gravity_relay.is_connected()) << "the gravity attached itself";
  EXPECT_EQ(o.body.hurt_sensor.active, 0u) << "the hurt sphere is wanted off";
  o.body.set_top_sphere_radius(1.0f);
  o.body.set_top_sphere_radius(0.0f);
  EXPECT_EQ(o.body.top_excluder.active, 1u) << "a radius of 0 does not switch it off";
  o.body.set_hurt_sphere_radius(40.0f);
  o.body.set_bottom_sphere_radius(2.0f);
  EXPECT_FLOAT_EQ(o.body.hurt_sensor.radius, 40.0f + configuration.sensor_widening());
  o.body.switch_off();
  EXPECT_FALSE(o.body.gravity_relay.is_connected()) << "the gravity let go";
  EXPECT_EQ(o.body.bottom_excluder.active, 0u);
  o.stop();
}

}  // namespace
}  // namespace actor_test
