/*
 * Draws a pick-up made of a still gallon, a piece of stuff that turns and a light that pulses, and
 * hands out "add_dark" 5 when it is sensed. The shared upgrade_head keeps place, phase and pick-up
 * state and calls back through dark_gallon_kind. construct has to run before set_type, which loads
 * the models and only then switches the sensor on. Once taken, the gallon alone is still drawn.
 */
#include <cmath>

#include "player/upgrades/upgrade_units.h"
#include "render/scene/piece.h"
#include "render/scene/scene_light.h"

namespace {

// Degrees per millisecond; the stuff turns at half of it (100 degrees a
// second), one turn and one pulse of the light in 3600 ms.
constexpr float phase_rate = 0.2f;

// The cast holds only while head is the first member of the unit.
dark_gallon_upgrade* of(upgrade_head* unit) { return reinterpret_cast<dark_gallon_upgrade*>(unit); }

}  // namespace

const upgrade_kind dark_gallon_kind = {
    "dark gallon upgrade", "E5282", "E5284", "E5285", "E5286",
    &dark_gallon_upgrade::update_lights, &dark_gallon_upgrade::update_pieces,
    "add_dark", {"5", nullptr, nullptr}, 1, 0,
};

void dark_gallon_upgrade::construct() {
  head.construct(&dark_gallon_kind, 16.0f);
  upgrade_piece_init(&stuff);
  upgrade_piece_init(&gallon);
  upgrade_light_init(&light);
}

void dark_gallon_upgrade::destruct() {
  head.release_timing();
  upgrade_piece_release(&stuff);
  upgrade_piece_release(&gallon);
  upgrade_light_release(&light);
  head.release_rest();
}

void dark_gallon_upgrade::set_type(std::uint32_t kind) {
  if (kind >= dark_gallon_kind.kinds) upgrade_unknown_kind(&head);
  head.kind = kind;
  upgrade_load_piece(&head, &stuff, "upgrades.vesk/dark_stuff", {"E4504", "E4505"});
  upgrade_load_piece(&head, &gallon, "upgrades.vesk/dark_piece", {"E4506", "E4507"});
  upgrade_load_light(&head, &light, "upgrades.vesk/dark_light", {"E4508", "E4509"},
                     "set_type: Nem tudtuk betolteni az egyik fenyforras chunk-ot: %s !");
  const vector foot = upgrade_foot_point(&head, "upgrades.vesk/dark_offset", "E4510");
  const vector at = stuff.copy->place.position;
  head.ball_offset = upgrade_difference(at, foot);
  light.offset = upgrade_difference(light.copy->position, at);
  head.body.set_radius(gallon.copy->radius);
  head.sense.set_active(1);
}

void dark_gallon_upgrade::update_lights(upgrade_head* unit) {
  // A taken gallon's light is no longer added: it goes dark.
  if (unit->taken == 1) return;
  dark_gallon_upgrade* self = of(unit);
  const place at = unit->model_place();
  upgrade_place_light(&self->light, &at, &self->light.offset);
  // The sine plus 2 lies between 1 and 3, so the factor runs from 1/3 to 1. At phase 0 it is 2/3;
  // after 900 ms the phase is 180, its half 90 degrees, and the factor 1.
  upgrade_set_colour(&self->light, (std::sin(unit->phase * 0.5f * 0.017453292f) + 2.0f) * 0.33333334f);
  upgrade_add_light(&self->light);
}

void dark_gallon_upgrade::update_pieces(upgrade_head* unit) {
  dark_gallon_upgrade* self = of(unit);
  const place at = unit->model_place();
  upgrade_place_piece(self->stuff.copy, &at, nullptr);
  upgrade_place_piece(self->gallon.copy, &at, nullptr);
  upgrade_enter_piece(self->gallon.copy);
  // Past this point a taken gallon would advance its phase; by returning it lets the head drop the
  // timing link.
  if (unit->taken == 1) return;
  unit->advance(phase_rate);
  upgrade_turn(self->stuff.copy, 0.0f, unit->phase * 0.5f, 0.0f);
  upgrade_enter_piece(self->stuff.copy);
}

void dark_gallon_upgrade::create(connect_point* caller) { upgrade_create<dark_gallon_upgrade>(caller, 0); }
