/*
 * Draws a still gallon of four pieces, without a light, and hands out "add_flame" 20 once.
 * set_type loads the pieces and measures them from the nafta piece, and update_pieces puts them
 * back around the head's current place. After the pick-up the nafta is no longer drawn, while the
 * glass and the two other pieces stay.
 */
#include "player/upgrades/upgrade_units.h"
#include "render/scene/piece.h"

namespace {

// Names and codes are paired by index, so both tables have to keep the same order and length.
constexpr const char* piece_names[2] = {"upgrades.vesk/flame_piece1", "upgrades.vesk/flame_piece2"};
constexpr upgrade_load_codes piece_codes[2] = {{"E4477", "E4478"}, {"E4479", "E4480"}};

flame_gallon_upgrade* of(upgrade_head* unit) { return reinterpret_cast<flame_gallon_upgrade*>(unit); }

}  // namespace

// The flame gallon reports with the rocket sphere's codes.
const upgrade_kind flame_gallon_kind = {
    "flame gallon upgrade", "E5270", "E5272", "E5273", "E5274",
    nullptr, &flame_gallon_upgrade::update_pieces,
    "add_flame", {"20", nullptr, nullptr}, 1, 0,
};

void flame_gallon_upgrade::construct() {
  head.construct(&flame_gallon_kind, 16.0f);
  upgrade_piece_init(&nafta);
  upgrade_piece_init(&glass);
  for (upgrade_piece& p : pieces) upgrade_piece_init(&p);
}

void flame_gallon_upgrade::destruct() {
  // With no timing link to drop, this only unlinks the timing point.
  head.release_timing();
  upgrade_piece_release(&nafta);
  upgrade_piece_release(&glass);
  for (upgrade_piece& p : pieces) upgrade_piece_release(&p);
  head.release_rest();
}

void flame_gallon_upgrade::set_type(std::uint32_t kind) {
  if (kind >= flame_gallon_kind.kinds) upgrade_unknown_kind(&head);
  head.kind = kind;
  upgrade_load_piece(&head, &nafta, "upgrades.vesk/flame_nafta", {"E4473", "E4474"});
  upgrade_load_piece(&head, &glass, "upgrades.vesk/flame_glass", {"E4475", "E4476"});
  for (int i = 0; i < 2; ++i) upgrade_load_piece(&head, &pieces[i], piece_names[i], piece_codes[i]);
  const vector foot = upgrade_foot_point(&head, "upgrades.vesk/flame_offset", "E4482");
  const vector at = nafta.copy->place.position;
  head.ball_offset = upgrade_difference(at, foot);
  // Taken from the loaded positions now, because upgrade_place_piece overwrites them at the first
  // drawing. The glass gets no offset and is drawn at the nafta's place.
  for (upgrade_piece& p : pieces) p.offset = upgrade_difference(p.copy->place.position, at);
  head.body.set_radius(glass.copy->radius);
  head.sense.set_active(1);
}

void flame_gallon_upgrade::update_pieces(upgrade_head* unit) {
  // Nothing turns or pulses: the flame gallon never links its timing.
  flame_gallon_upgrade* self = of(unit);
  const place at = unit->model_place();
  upgrade_place_piece(self->nafta.copy, &at, nullptr);
  upgrade_place_piece(self->glass.copy, &at, nullptr);
  for (upgrade_piece& p : self->pieces) upgrade_place_piece(p.copy, &at, &p.offset);
  // Leaving a piece out of the scene for a step is all it takes to hide it.
  if (unit->taken == 0) upgrade_enter_piece(self->nafta.copy);
  upgrade_enter_piece(self->glass.copy);
  for (upgrade_piece& p : self->pieces) upgrade_enter_piece(p.copy);
}

void flame_gallon_upgrade::create(connect_point* caller) { upgrade_create<flame_gallon_upgrade>(caller, 0); }
