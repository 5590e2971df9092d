// The longtailson's brain: walk, wait briefly for the player's place,
// strike when the player is within three body radii, and otherwise feel the
// way with probes, turning aside in sweeps that keep one side for two to
// six turns. States 14 to 19 are the older charge cycle, which the main
// cycle never enters.
#include "creatures/enemies/enemy_brain.h"
#include "creatures/enemies/enemy_types.h"

using namespace enemy_brain;

namespace {

using creature = longtailson_family;

// The side of this turn; the side is drawn again when its turns run out.
std::int32_t next_turn_side(creature* c) {
  longtailson_brain_record& b = c->brain;
  const std::int32_t side = b.turn_side;
  if (--b.turns_left <= 0) {
    b.turns_left = 2 + global_random.integer(5);
    b.turn_side = global_random.integer(1000) & 1;
  }
  return side;
}

void sweep(creature* c, float yaw_span, float yaw_base, float duration) {
  const float forward = 0.05f * u() + 0.1f;
  steer(c, vector{0.0f, 0.0f, forward}, vector{0.01f, 0.0f, 0.01f});
  float yaw = yaw_span * u() + yaw_base;
  if (next_turn_side(c) == 1) yaw = -yaw;
  start_turn(c, vector{0.0f, yaw, 0.0f}, duration, 27);
}

void turn_after_hit(creature* c) { sweep(c, 20.0f, 50.0f, 1500.0f); }
void walk_on(creature* c) { sweep(c, 20.0f, 10.0f, 1000.0f); }

void probe(creature* c) {
  if (launch_probe(c, 5.0f, c->body.bottom_radius * third))
    set_state(c, 24);
  else
    turn_after_hit(c);
}

void stop_and_probe(creature* c) {
  frame(c);
  steer(c, vector{0.0f, 0.0f, 0.0f}, vector{0.01f, 0.0f, 0.001f});
  probe(c);
}

// Stands, strikes with the hurt sphere on and turns to face the player; the
// hurt sphere goes off when the walk begins again.
void strike_without_frame(creature* c) {
  steer(c, vector{0.0f, 0.0f, 0.0f}, vector{0.001f, 0.001f, 0.01f});
  c->body.show.play_motion("tamad", 10.0f);
  c->body.set_hurt_sphere_on(1);
  turn_toward(c, &c->brain.player_position, 800.0f, 1);
}

void strike(creature* c) {
  frame(c);
  strike_without_frame(c);
}

void attack_or_probe(creature* c) {
  const float d = distance_to(c, &c->brain.player_position);
  frame(c);
  if (d < 3.0f * c->body.bottom_radius) {
    strike_without_frame(c);
    return;
  }
  steer(c, vector{0.0f, 0.0f, 0.0f}, vector{0.01f, 0.0f, 0.001f});
  probe(c);
}

void begin_walk(creature* c) {
  c->body.set_hurt_sphere_on(0);
  c->body.show.play_motion("jaras01", 10.0f);
  start_wait(c, 50.0f, 27);
}

void wander(creature* c) {
  const vector angles = centred3(0.0f, 90.0f, 0.0f);
  start_turn(c, angles, 200.0f, 22);
  frame(c);
  const float x = centred(0.2f);
  const float y = centred(0.2f);
  const float z = 0.7f * u();
  steer(c, vector{x, y, z}, vector{0.01f, 0.01f, 0.01f});
}

void back_off(creature* c) {
  frame(c);
  const float x = centred(0.2f);
  const float y = centred(0.2f);
  const float z = -0.5f * u() - 0.2f;
  steer(c, vector{x, y, z}, vector{0.01f, 0.01f, 0.1f});
  turn_toward(c, &c->brain.player_position, 300.0f, 18);
}

void charge(creature* c) {
  frame(c);
  steer(c, vector{0.0f, 0.0f, 1.0f}, vector{0.01f, 0.01f, 0.001f});
  start_wait(c, 2000.0f, 19);
}

void probe_near(creature* c) {
  if (launch_probe(c, 5.0f, c->body.bottom_radius * third))
    set_state(c, 21);
  else
    set_state(c, 6);
}

}  // namespace

void brain_init(creature* c) {
  c->brain = longtailson_brain_record{};
  placement::identity(&c->brain.turn_from);
  c->brain.brain_clock = 0.0f;
  c->brain.turns_left = 0;
  c->brain.turn_side = 0;
  set_state(c, 1);
  face_world_z(c);
}

void think(creature* c, float dt) {
  longtailson_brain_record& b = c->brain;
  b.brain_clock += dt;
  switch (b.brain_state) {
    case 1:
      begin_walk(c);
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
      if (++b.wait_count >= 6) stop_and_probe(c);
      break;
    case 9:
      strike(c);
      break;
    case 14:
      await_player(c, 15);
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
      set_state(c, 14);
      break;
    case 23:
      probe_near(c);
      break;
    case 26:
      attack_or_probe(c);
      break;
    case 27:
      await_player(c, 26);
      break;
    default:  // 15 and 20 to 22 have no step, 24 waits for a probe, 25 is dead
      break;
  }
  frame(c);
}

void on_player_place(creature* c, const place* where) { take_player_place(c, where); }

void on_probe_hit(creature* c) {
  if (c->brain.brain_state == 24) turn_after_hit(c);
}

void on_probe_clear(creature* c) {
  if (c->brain.brain_state == 24) walk_on(c);
}

void die(creature* c) {
  die_begin(c, longtailson_dead_state);
  c->body.show.play_motion("elesik", 5.0f);
  c->body.show.stop_at_frame(9);
  c->body.set_hurt_sphere_on(0);
}
