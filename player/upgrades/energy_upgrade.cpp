/*
 * Draws an energy ball with its glow and light in three kinds, and adds one ring for yellow and
 * two for red. set_type picks the models by kind, and the same kind picks the amount handed out at
 * the pick-up. The unit ends when it is picked up, so the drawing code has no taken state to test.
 * The head calls update_lights before update_pieces, and the latter also moves the phase that
 * turns the rings.
 */
#include "player/upgrades/upgrade_units.h"
#include "render/scene/piece.h"
#include "render/scene/scene_light.h"

namespace {

// The model chunks of each kind, in loading order; the rotator is shared.
struct energy_chunks {
  const char* light;
  const char* ball;
  const char* glow;
  const char* foot;
};
// Indexed by kind, so the rows have to keep the order of the kind constants and of the amounts in
// energy_kind: green 2, yellow 10, red 50.
constexpr energy_chunks chunks_of[3] = {
    {"upgrades.vesk/energy_green_light", "upgrades.vesk/energy_green_ball", "upgrades.vesk/energy_green_glow",
     "upgrades.vesk/energy_green_offset"},
    {"upgrades.vesk/energy_yellow_light", "upgrades.vesk/energy_yellow_ball", "upgrades.vesk/energy_yellow_glow",
     "upgrades.vesk/energy_yellow_offset"},
    {"upgrades.vesk/energy_red_light", "upgrades.vesk/energy_red_ball", "upgrades.vesk/energy_red_glow",
     "upgrades.vesk/energy_red_offset"},
};
constexpr const char* rotator_name = "upgrades.vesk/energy_rotator";

constexpr float phase_rate = 0.2f;

energy_upgrade* of(upgrade_head* unit) { return reinterpret_cast<energy_upgrade*>(unit); }

}  // namespace

const upgrade_kind energy_kind = {
    "energy upgrade", "E5266", "E5267", "E5268", "E5269",
    &energy_upgrade::update_lights, &energy_upgrade::update_pieces,
    "energy", {"2", "10", "50"}, 3, 1,
};

void energy_upgrade::construct() {
  head.construct(&energy_kind, 16.0f);
  upgrade_light_init(&light);
  upgrade_piece_init(&ball);
  upgrade_piece_init(&glow);
  upgrade_piece_init(&rotator);
  second_ring = nullptr;
}

void energy_upgrade::destruct() {
  head.release_timing();
  upgrade_light_release(&light);
  upgrade_piece_release(&ball);
  upgrade_piece_release(&glow);
  // The second ring is a bare copy outside any upgrade_piece, so it is destroyed by hand; it is
  // still null if set_type never ran.
  if (second_ring != nullptr) second_ring->destroy();
  second_ring = nullptr;
  upgrade_piece_release(&rotator);
  head.release_rest();
}

void energy_upgrade::set_type(std::uint32_t kind) {
  if (kind >= energy_kind.kinds) upgrade_unknown_kind(&head);
  head.kind = kind;
  const energy_chunks& names = chunks_of[kind];
  upgrade_load_light(&head, &light, names.light, {"E4466", "E4467"},
                     "set_type: Nem tudtuk betolteni a fenyforras chunk-ot: %s !");
  upgrade_load_piece(&head, &ball, names.ball, {"E4468", "E4473"});
  upgrade_load_piece(&head, &glow, names.glow, {"E4469", "E4470"});
  upgrade_load_piece(&head, &rotator, rotator_name, {"E4471", "E4472"});
  // Copied from the rotator's chunk, so the rotator has to be loaded first. Both rings are made
  // for every kind, though green draws neither.
  second_ring = upgrade_copy_piece(&rotator);
  const vector foot = upgrade_foot_point(&head, names.foot, "E4481");
  head.ball_offset = upgrade_difference(ball.copy->place.position, foot);
  head.body.set_radius(glow.copy->radius);
  head.sense.set_active(1);
}

void energy_upgrade::update_lights(upgrade_head* unit) {
  // At the ball, its colour as loaded.
  energy_upgrade* self = of(unit);
  const place at = unit->model_place();
  upgrade_place_light(&self->light, &at, nullptr);
  upgrade_add_light(&self->light);
}

void energy_upgrade::update_pieces(upgrade_head* unit) {
  energy_upgrade* self = of(unit);
  const place at = unit->model_place();
  upgrade_place_piece(self->ball.copy, &at, nullptr);
  upgrade_place_piece(self->glow.copy, &at, nullptr);
  upgrade_enter_piece(self->ball.copy);
  upgrade_enter_piece(self->glow.copy);
  unit->advance(phase_rate);
  // The phase is in degrees and grows by 200 a second. Only the rings read it, but it advances for
  // green as well.
  const float phase = unit->phase;
  if (unit->kind == green) return;
  piece* ring = self->rotator.copy;
  upgrade_place_piece(ring, &at, nullptr);
  // After 1000 ms the phase is 200, which gives this ring 220 and 56 degrees and the second one
  // -220 and -60. The fixed 90 against 0 on the last axis keeps the two rings from starting in the
  // same attitude.
  upgrade_turn(ring, phase * 1.1f, phase * 0.28f, 90.0f);
  upgrade_enter_piece(ring);
  if (unit->kind != red) return;
  // The second ring turns against the first.
  upgrade_place_piece(self->second_ring, &at, nullptr);
  upgrade_turn(self->second_ring, phase * -1.1f, phase * -0.3f, 0.0f);
  upgrade_enter_piece(self->second_ring);
}

void energy_upgrade::create_green(connect_point* caller) { upgrade_create<energy_upgrade>(caller, green); }
void energy_upgrade::create_yellow(connect_point* caller) { upgrade_create<energy_upgrade>(caller, yellow); }
void energy_upgrade::create_red(connect_point* caller) { upgrade_create<energy_upgrade>(caller, red); }
