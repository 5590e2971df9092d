/*
 * Draws a ball with four pieces and two pulsing lights around it, and hands out "add_rocket" 5
 * once. set_type loads the models and stores where each piece and light stands from the ball, and
 * the update methods add these offsets to the head's current place. After the pick-up the ball is
 * gone, the four pieces stay, and the lights hold a steady low level.
 */
#include <cmath>

#include "player/upgrades/upgrade_units.h"
#include "render/scene/piece.h"
#include "render/scene/scene_light.h"

namespace {

constexpr const char* piece_names[4] = {"upgrades.vesk/rocket_piece1", "upgrades.vesk/rocket_piece2",
                                        "upgrades.vesk/rocket_piece3", "upgrades.vesk/rocket_piece4"};
constexpr upgrade_load_codes piece_codes[4] = {
    {"E4477", "E4478"}, {"E4479", "E4480"}, {"E4477", "E4478"}, {"E4477", "E4478"}};
constexpr const char* light_names[2] = {"upgrades.vesk/rocket_light1", "upgrades.vesk/rocket_light2"};

// Degrees per millisecond: one pulse of the lights in 7200 ms.
constexpr float phase_rate = 0.05f;
constexpr float taken_brightness = 0.1f;

rocket_sphere_upgrade* of(upgrade_head* unit) { return reinterpret_cast<rocket_sphere_upgrade*>(unit); }

}  // namespace

const upgrade_kind rocket_sphere_kind = {
    "rocket sphere upgrade", "E5270", "E5272", "E5273", "E5274",
    &rocket_sphere_upgrade::update_lights, &rocket_sphere_upgrade::update_pieces,
    "add_rocket", {"5", nullptr, nullptr}, 1, 0,
};

void rocket_sphere_upgrade::construct() {
  head.construct(&rocket_sphere_kind, 24.0f);
  upgrade_piece_init(&ball);
  for (upgrade_piece& p : pieces) upgrade_piece_init(&p);
  for (upgrade_light& l : lights) upgrade_light_init(&l);
}

void rocket_sphere_upgrade::destruct() {
  head.release_timing();
  upgrade_piece_release(&ball);
  for (upgrade_piece& p : pieces) upgrade_piece_release(&p);
  for (upgrade_light& l : lights) upgrade_light_release(&l);
  head.release_rest();
}

void rocket_sphere_upgrade::set_type(std::uint32_t kind) {
  if (kind >= rocket_sphere_kind.kinds) upgrade_unknown_kind(&head);
  head.kind = kind;
  upgrade_load_piece(&head, &ball, "upgrades.vesk/rocket_ball", {"E4473", "E4474"});
  for (int i = 0; i < 4; ++i) upgrade_load_piece(&head, &pieces[i], piece_names[i], piece_codes[i]);
  for (int i = 0; i < 2; ++i)
    upgrade_load_light(&head, &lights[i], light_names[i], {"E4466", "E4467"},
                       "set_type: Nem tudtuk betolteni az egyik fenyforras chunk-ot: %s !");
  const vector foot = upgrade_foot_point(&head, "upgrades.vesk/rocket_offset", "E4482");
  const vector at = ball.copy->place.position;
  head.ball_offset = upgrade_difference(at, foot);
  for (upgrade_piece& p : pieces) p.offset = upgrade_difference(p.copy->place.position, at);
  // Like the pieces, the lights are measured before the first update moves them away from their
  // loaded positions.
  for (upgrade_light& l : lights) l.offset = upgrade_difference(l.copy->position, at);
  // The body is three times as large as the ball, since the outer pieces and lights hang on the
  // same body; a ball of radius 4 gives 12.
  head.body.set_radius(3.0f * ball.copy->radius);
  head.sense.set_active(1);
}

void rocket_sphere_upgrade::update_lights(upgrade_head* unit) {
  rocket_sphere_upgrade* self = of(unit);
  // The pulse goes from 0 to 1 of the loaded colour: 0.5 at phase 0, 1 at phase 90 after 1800 ms,
  // and 0 at phase 270 after 5400 ms. A taken sphere ignores the phase and keeps a tenth.
  const place at = unit->model_place();
  // The phase of the last step: the pieces' step follows.
  const float factor =
      unit->taken == 1 ? taken_brightness : (std::sin(unit->phase * 0.017453292f) + 1.0f) * 0.5f;
  for (upgrade_light& l : self->lights) {
    upgrade_place_light(&l, &at, &l.offset);
    upgrade_set_colour(&l, factor);
  }
  for (upgrade_light& l : self->lights) upgrade_add_light(&l);
}

void rocket_sphere_upgrade::update_pieces(upgrade_head* unit) {
  rocket_sphere_upgrade* self = of(unit);
  const place at = unit->model_place();
  upgrade_place_piece(self->ball.copy, &at, nullptr);
  for (upgrade_piece& p : self->pieces) upgrade_place_piece(p.copy, &at, &p.offset);
  // Runs for a taken sphere too, so its timing stays linked for as long as it is drawn.
  unit->advance(phase_rate);
  if (unit->taken == 0) upgrade_enter_piece(self->ball.copy);
  for (upgrade_piece& p : self->pieces) upgrade_enter_piece(p.copy);
}

void rocket_sphere_upgrade::create(connect_point* caller) { upgrade_create<rocket_sphere_upgrade>(caller, 0); }
