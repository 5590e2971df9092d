// The head-up display: the energy number, the flame gauge and the rocket
// count drawn as pieces of "panel.vesk" fixed in front of the camera, and the
// laser target's marker and light placed in the world. No font and no 2D
// drawing of its own: the renderer draws the pieces like any moving piece.
// Game thread only; one set of panel objects for the whole program.
#pragma once

#include <cstdint>

#include "core/chunk_connect.h"
#include "core/vector.h"

struct piece;
struct camera;
struct scene_light;
struct player;

// Digit widths in panel units, by digit.
extern const float energy_digit_width[10];
extern const float rocket_digit_width[10];

struct player_panel {
  // The chunks in load order: "energy", "number_place", "number_0" ... "number_9".
  chunk_connect energy_chunks[12];
  chunk_connect laser_target_chunk;
  chunk_connect laser_light_chunk;
  // "flame", "flame_place", "flame_glass", "flame_stuff", "flame_stuff_end".
  chunk_connect flame_chunks[5];
  // "rocket", "rocket_place", "rocket_charge", "rocket_number_place",
  // "rocket_number_0" ... "rocket_number_9".
  chunk_connect rocket_chunks[14];
  piece* energy_pieces[12];
  piece* laser_target;
  scene_light* laser_light;
  piece* flame_pieces[5];
  piece* rocket_pieces[14];

  // Offsets from the "energy" piece's base point, in panel units.
  float number_offset[2];
  float flame_offset[2];
  float glass_offset[2];
  float rocket_offset[2];
  float rocket_number_offset[2];
  float stuff_rise;
  // Copies of the digits: energy [place][digit] (units, tens, hundreds),
  // rocket [place][digit] (units, tens).
  piece* energy_digits[3][10];
  piece* rocket_digits[2][10];

  // The pieces placed by the last `place_panel`, in projection order.
  piece* placed[8];
  std::uint32_t placed_count;
};

extern player_panel global_panel;

namespace player_hud {
// Loads the panel's pieces (releasing the earlier ones first); a chunk that
// "panel.vesk" lacks is fatal.
void set_objects(player* p);
void release_objects(player* p);
// Places the display's pieces in front of the camera into
// `global_panel.placed` (the energy, then the gauge of the thrower's mode).
void place_panel(player* p, const camera* c);
// The display's pieces of this frame handed to the scene control.
void draw_panel(player* p);
// With the hero's model loaded: brings it to now, leaves the head bone's
// displacement and place in the player functions and poses the weapon view;
// false (nothing done) without a model.
bool follow_head(player* p);
// The first-person pose: head and right arm in their default pose around the
// animated head, the weapon bones turned by the drum and the barrel's spin.
void pose_weapon_view(player* p);
// The marker at the laser target with its light (with_light 1).
void draw_laser_target(player* p, std::uint32_t with_light);
}  // namespace player_hud
