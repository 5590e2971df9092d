// The lanternhead's brain, which the longtail and the szunyog share: wander
// in short random turns, wait for the player's place, probe ahead when none
// comes; near the player face it, back off while still turning toward it,
// charge for two seconds with the hurt sphere on, recover with a random
// turn. The longtail and the szunyog add the motions of their model.
#include "creatures/enemies/enemy_brain.h"
#include "creatures/enemies/enemy_types.h"

using namespace enemy_brain;

namespace {

using creature = lantern_family;

bool model_motions(creature* c) { return c->setup->model_motions == 1; }

void probe_near(creature* c) {
  if (launch_probe(c, 3.0f, 0.2f * c->body.bottom_radius))
    set_state(c, 21);
  else
    set_state(c, 6);
}

void wander(creature* c) {
  const vector angles = centred3(0.0f, 120.0f, 0.0f);
  start_turn(c, angles, 200.0f, 14);
  frame(c);
  const float x = centred(0.1f);
  const float y = centred(0.1f);
  const float z = 0.2f * u() + 0.4f;
  steer(c, vector{x, y, z}, vector{0.01f, 0.01f, 0.01f});
}

// Stops and turns to face the player; the longtail shows its attack's
// first part meanwhile.
void face_player(creature* c) {
  frame(c);
  steer(c, vector{0.0f, 0.0f, 0.0f}, vector{0.1f, 0.1f, 0.01f});
  turn_toward(c, &c->brain.player_position, 300.0f, 16);
  if (model_motions(c)) {
    c->body.show.play_motion("tamadpp", 10.0f);
    c->body.show.set_frame(0);
    c->body.show.stop_at_frame(15);
  }
}

void approach(creature* c) {
  if (distance_to(c, &c->brain.player_position) >= 15.0f * c->body.bottom_radius) {
    set_state(c, 22);
    return;
  }
  face_player(c);
}

void back_off(creature* c) {
  frame(c);
  const float x = centred(0.1f);
  const float y = centred(0.1f);
  const float z = -0.2f * u() - 0.3f;
  steer(c, vector{x, y, z}, vector{0.01f, 0.01f, 0.001f});
  turn_toward(c, &c->brain.player_position, 400.0f, 18);
}

void charge(creature* c) {
  frame(c);
  const float z = 0.2f * u() + 0.7f;
  steer(c, vector{0.0f, 0.0f, z}, vector{0.01f, 0.01f, 0.01f});
  start_wait(c, 2000.0f, 19);
  if (model_motions(c)) {
    // The strike of "tamadpp": frames 15 to 22.
    c->body.show.stop_at_frame(22);
    c->body.show.set_frame(15);
    c->body.show.set_motion_speed(20.0f);
  }
  c->body.set_hurt_sphere_on(1);
}

void recover(creature* c) {
  frame(c);
  const float x = centred(0.2f);
  const float y = centred(0.2f);
  const float z = 0.2f * (u() + 1.0f);
  steer(c, vector{x, y, z}, vector{0.01f, 0.01f, 0.001f});
  const vector angles = centred3(30.0f, 90.0f, 0.0f);
  start_turn(c, angles, 300.0f, 14);
  if (model_motions(c)) c->body.show.play_motion("lebeg", 20.0f);
  c->body.set_hurt_sphere_on(0);
}

}  // namespace

void brain_init(creature* c) {
  c->brain = enemy_brain_record{};
  placement::identity(&c->brain.turn_from);
  c->brain.brain_clock = 0.0f;
  c->brain.propeller_angle = 360.0f * u();
  set_state(c, 1);
  face_world_z(c);
}

void think(creature* c, float dt) {
  enemy_brain_record& b = c->brain;
  b.brain_clock += dt;
  b.propeller_angle += 0.5f * dt;
  switch (b.brain_state) {
    case 1:
      start_wait(c, 50.0f, 6);
      break;
    case 2:
      turn_step(c);
      break;
    case 3:
      wait_step(c, dt);
      break;
    case 6:
      wander(c);
      break;
    case 7:
      if (++b.wait_count > 5) set_state(c, 22);
      break;
    case 9:
      face_player(c);
      break;
    case 14:
      await_player(c, 15);
      break;
    case 15:
      approach(c);
      break;
    case 16:
      await_player(c, 17);
      break;
    case 17:
      back_off(c);
      break;
    case 18:
      charge(c);
      break;
    case 19:
      recover(c);
      break;
    case 22:
      probe_near(c);
      break;
    default:  // 20 and 21 wait for a probe's answer; 23 is dead
      break;
  }
  frame(c);
}

void on_player_place(creature* c, const place* where) { take_player_place(c, where); }

void on_probe_hit(creature* c) {
  switch (c->brain.brain_state) {
    case 20: {
      const float a = centred(20.0f);
      const float b = 2.0f * centred(90.0f);
      const float z = centred(0.0f);
      start_turn(c, vector{a, b, z}, 300.0f, 9);
      break;
    }
    case 21: {
      const float a = centred(10.0f);
      const float b = centred(45.0f) + 120.0f;
      const float z = centred(0.0f);
      start_turn(c, vector{a, b, z}, 300.0f, 6);
      break;
    }
    default:
      break;
  }
}

void on_probe_clear(creature* c) {
  if (c->brain.brain_state == 20) set_state(c, 9);
  else if (c->brain.brain_state == 21) set_state(c, 6);
}

void die(creature* c) {
  die_begin(c, lantern_dead_state);
  // A flyer falls upright.
  c->body.keep_up = 1;
  c->body.gravity_factor = 1.0f;
  if (c->setup->model_motions == 1) {
    c->body.show.play_motion("leesik", 5.0f);
    c->body.show.stop_at_frame(8);
  }
  c->body.set_hurt_sphere_on(0);
}
