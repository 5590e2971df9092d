/*
 * Draws the head-up display from camera-space pieces and puts the laser target's marker and light
 * into the world. `set_objects` loads the pieces into `global_panel`, derives the layout offsets
 * from their base points and clones the digits; `release_objects` undoes this, and `panel_loaded`
 * records which state holds. `draw_panel` poses the weapon view, lets `place_panel` fill the
 * `placed` list and projects that list in order. `place_panel` does not test `panel_loaded`
 * itself, so the objects must be loaded before it is called. `draw_laser_target` bypasses the list
 * and works from the laser mover's place.
 */
#include "player/hud/player_panel.h"

#include <cmath>
#include <cstdio>

#include "player/player.h"
#include "render/scene/camera.h"
#include "render/scene/packed_color.h"
#include "render/scene/piece.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "render/scene/scene_light.h"

player_panel global_panel;

const float energy_digit_width[10] = {23, 14, 23, 23, 21, 23, 23, 22, 23, 24};
const float rocket_digit_width[10] = {19, 11, 19, 19, 18, 19, 19, 19, 19, 19};

namespace {

constexpr const char* unit_label = "player camera";

// The order is binding, because the pieces are reached by index: 0 is the base of the whole
// layout, 1 marks the number's place and digit d is at 2 + d.
const char* const energy_names[12] = {"energy",   "number_place", "number_0", "number_1", "number_2", "number_3",
                                      "number_4", "number_5",     "number_6", "number_7", "number_8", "number_9"};
// Entries 1 and 4 serve as position markers for the layout and are never placed on the panel.
const char* const flame_names[5] = {"flame", "flame_place", "flame_glass", "flame_stuff", "flame_stuff_end"};
// Entry 3 marks the number's place and digit d is at 4 + d.
const char* const rocket_names[14] = {"rocket",          "rocket_place",    "rocket_charge",   "rocket_number_place",
                                      "rocket_number_0", "rocket_number_1", "rocket_number_2", "rocket_number_3",
                                      "rocket_number_4", "rocket_number_5", "rocket_number_6", "rocket_number_7",
                                      "rocket_number_8", "rocket_number_9"};

// The piece is returned while its chunk stays connected; release_objects gives it up by destroying
// the chunk, so the chunk must outlive the use of the piece.
void* load_one(chunk_connect* c, const char* name, const char* code) {
  c->init();
  c->set_project_file_by_name("panel.vesk");
  char names[64];
  std::snprintf(names, sizeof names, "%s", name);
  if (!c->load(names)) player_fatal_text(unit_label, code, "set_objects: Nincs ilyen chunk: %s", name);
  return c->get_object();
}

// A group of pieces fixed to the camera.
void load_group(chunk_connect* chunks, piece** pieces, const char* const* names, int count, const char* code) {
  for (int i = 0; i < count; ++i) {
    pieces[i] = static_cast<piece*>(load_one(&chunks[i], names[i], code));
    pieces[i]->flags |= piece_flag::camera_space;
  }
}

// The base point of `a` less that of `b`, x and y.
void offset_of(float out[2], const piece* a, const piece* b) {
  out[0] = a->place.position.x - b->place.position.x;
  out[1] = a->place.position.y - b->place.position.y;
}

// The panel's frame at one depth beyond the near plane.
struct panel_frame {
  // `k` is depth over focus, `s` the size of one panel unit at that depth, `x0` and `y0` the
  // rectangle's corner.
  float k, s, x0, y0, z;
};

panel_frame frame_at(const camera* c, float depth) {
  panel_frame f;
  f.z = c->near_distance + depth;
  f.k = f.z / c->focus;
  // 0.00125 is 1/800, so 800 panel units span the rectangle's width. A width of 1600 with k = 1
  // gives s = 2.
  f.s = (c->rectangle[2] - c->rectangle[0]) * f.k * 0.00125f;
  f.x0 = c->rectangle[0];
  f.y0 = c->rectangle[1];
  return f;
}

// Puts a piece's base point at panel point (px, py), scaled by the frame.
void put(piece* pc, const panel_frame& f, float px, float py) {
  // Position and size both grow with the depth, which cancels the perspective: a piece looks
  // equally large at any depth, and the depth merely decides what lies in front.
  pc->place.position = vector{f.k * f.x0 + f.s * px, f.k * f.y0 + f.s * py, f.z};
  pc->place.axis_x = vector{f.s, 0.0f, 0.0f};
  pc->place.axis_y = vector{0.0f, f.s, 0.0f};
  pc->place.axis_z = vector{0.0f, 0.0f, f.s};
  player_panel& g = global_panel;
  // The list holds 8 pieces and place_panel puts at most 7: the energy piece, three digits and
  // three for a gauge.
  if (g.placed_count < sizeof g.placed / sizeof g.placed[0]) g.placed[g.placed_count++] = pc;
}

}  // namespace

namespace player_hud {

void release_objects(player* p) {
  player_functions& f = p->functions;
  // Makes a second release, or one before the first load, do nothing.
  if (f.panel_loaded != 1) return;
  player_panel& g = global_panel;
  // The clones go before the chunks that hold the pieces they were cloned from.
  for (auto& place_set : g.energy_digits)
    for (piece*& d : place_set) {
      d->destroy();
      d = nullptr;
    }
  for (auto& place_set : g.rocket_digits)
    for (piece*& d : place_set) {
      d->destroy();
      d = nullptr;
    }
  for (chunk_connect& c : g.energy_chunks) c.destroy();
  g.laser_target_chunk.destroy();
  g.laser_light_chunk.destroy();
  for (chunk_connect& c : g.flame_chunks) c.destroy();
  for (chunk_connect& c : g.rocket_chunks) c.destroy();
  // The list still points to destroyed pieces, so it is emptied.
  g.placed_count = 0;
  f.panel_loaded = 0;
}

void set_objects(player* p) {
  release_objects(p);
  player_panel& g = global_panel;
  load_group(g.energy_chunks, g.energy_pieces, energy_names, 12, "E1063");
  // Offsets are taken straight after loading, because `put` later overwrites the base points they
  // are measured from.
  offset_of(g.number_offset, g.energy_pieces[1], g.energy_pieces[0]);
  // A piece has one position, so every place of the number needs its own set of ten: 111 shows the
  // digit 1 three times at once.
  for (auto& place_set : g.energy_digits)
    for (int d = 0; d < 10; ++d) place_set[d] = g.energy_pieces[2 + d]->clone();
  g.laser_target = static_cast<piece*>(load_one(&g.laser_target_chunk, "laser_target", "E1083"));
  g.laser_light = static_cast<scene_light*>(load_one(&g.laser_light_chunk, "laser_target_light", "E1084"));
  load_group(g.flame_chunks, g.flame_pieces, flame_names, 5, "E1073");
  offset_of(g.flame_offset, g.flame_pieces[1], g.energy_pieces[0]);
  float glass[2];
  // Measured against the flame piece and then added to the flame's offset, so that the glass keeps
  // its place within the gauge.
  offset_of(glass, g.flame_pieces[2], g.flame_pieces[0]);
  g.glass_offset[0] = g.flame_offset[0] + glass[0];
  g.glass_offset[1] = g.flame_offset[1] + glass[1];
  // The y distance the filling travels between a full and an empty tank.
  g.stuff_rise = g.flame_pieces[4]->place.position.y - g.flame_pieces[2]->place.position.y;
  load_group(g.rocket_chunks, g.rocket_pieces, rocket_names, 14, "E1072");
  offset_of(g.rocket_offset, g.rocket_pieces[1], g.energy_pieces[0]);
  offset_of(g.rocket_number_offset, g.rocket_pieces[3], g.energy_pieces[0]);
  for (auto& place_set : g.rocket_digits)
    for (int d = 0; d < 10; ++d) place_set[d] = g.rocket_pieces[4 + d]->clone();
  // Set last, when every piece, offset and clone is in place.
  p->functions.panel_loaded = 1;
}

void place_panel(player* p, const camera* c) {
  player_panel& g = global_panel;
  const player_functions& f = p->functions;
  g.placed_count = 0;

  put(g.energy_pieces[0], frame_at(c, 6.0f), 0.0f, 0.0f);

  // The energy number from its units place leftwards, no leading zeros.
  const panel_frame number = frame_at(c, 4.0f);
  const float e = f.energy_pulse;
  // The pulse shifts the number from white at 0, which gives (1, 1, 1), towards red; at 1 the sums
  // are (3.8, 0.8, -1.5).
  const vector colour{1.0f + 2.8f * e, 1.0f - 0.2f * e, 1.0f - 2.5f * e};
  const std::uint32_t packed = encode_packed_color(&colour);
  // The fraction is cut off, so 99.9 shows as 99. The clamp to 0 to 999 keeps the number within
  // three places and the digit index within 0 to 9.
  std::int32_t v = static_cast<std::int32_t>(f.shown_energy);
  if (v < 0) v = 0;
  if (v > 999) v = 999;
  float x = g.number_offset[0];
  for (int place_index = 0; place_index < 3; ++place_index) {
    const std::int32_t d = v % 10;
    v /= 10;
    // The units digit stands at the offset itself, and every further digit moves left by its own
    // width. For 105 the 5 is at x, the 0 at x - 23 and the 1 at x - 37.
    if (place_index > 0) x -= energy_digit_width[d];
    piece* digit = g.energy_digits[place_index][d];
    if (digit->face_count != 0) digit->faces[0].ambient = packed;
    put(digit, number, x, g.number_offset[1]);
    // Tested after the digit is placed, so an energy of 0 still shows one 0.
    if (v == 0) break;
  }

  // The gauges belong to the thrower. Its mode 2 has no branch below and shows the energy alone.
  if (f.nail_side != 0) return;
  if (f.thrower_mode == 0) {
    const panel_frame front = frame_at(c, 8.0f);
    const panel_frame back = frame_at(c, 10.0f);
    const float fraction = f.flame_fraction;
    // A full tank leaves the filling level with the glass, a quarter tank moves it by 0.75 of
    // `stuff_rise`. It lies at the deeper frame, behind the glass.
    put(g.flame_pieces[3], back, g.glass_offset[0], g.glass_offset[1] + (1.0f - fraction) * g.stuff_rise);
    put(g.flame_pieces[2], front, g.glass_offset[0], g.glass_offset[1]);
    put(g.flame_pieces[0], front, g.flame_offset[0], g.flame_offset[1]);
  } else if (f.thrower_mode == 1) {
    put(g.rocket_pieces[0], frame_at(c, 8.0f), g.rocket_offset[0], g.rocket_offset[1]);
    const panel_frame count = frame_at(c, 6.0f);
    std::int32_t n = f.shown_rockets;
    if (n < 0) n = 0;
    if (n > 99) n = 99;
    const std::int32_t u = n % 10, t = n / 10;
    const float cx = g.rocket_number_offset[0], cy = g.rocket_number_offset[1];
    if (t == 0) {
      // The number is centred on cx, so a single 7 starts at cx - 9.5. For 12 the widths 11 and 19
      // put the 1 at cx - 15 and the 2 at cx - 4.
      put(g.rocket_digits[0][u], count, cx - rocket_digit_width[u] / 2.0f, cy);
    } else {
      const float left = cx - (rocket_digit_width[t] + rocket_digit_width[u]) / 2.0f;
      put(g.rocket_digits[1][t], count, left, cy);
      put(g.rocket_digits[0][u], count, left + rocket_digit_width[t], cy);
    }
  }
}

void draw_panel(player* p) {
  if (p->functions.panel_loaded != 1) return;
  const camera* c = scene_frame.active_camera;
  if (c == nullptr) return;
  pose_weapon_view(p);
  place_panel(p, c);
  player_panel& g = global_panel;
  for (std::uint32_t i = 0; i < g.placed_count; ++i) scene_control.project_dynamic_object(g.placed[i]);
}

void draw_laser_target(player* p, std::uint32_t with_light) {
  player_functions& f = p->functions;
  if (f.panel_loaded != 1 || f.laser_visible != 1) return;
  const camera* c = scene_frame.active_camera;
  if (c == nullptr) return;
  place target;
  f.laser_mover.get_place(&target);
  vector muzzle;
  if (f.nail_side == 1)
    player_functions::nail_muzzle_place(p, &muzzle);
  else
    player_functions::thrower_muzzle_place(p, &muzzle);
  const vector gap{target.position.x - muzzle.x, target.position.y - muzzle.y, target.position.z - muzzle.z};
  // With the target within 4 units of the muzzle neither marker nor light is drawn.
  if (vector::length(&gap) <= 4.0f) return;
  player_panel& g = global_panel;
  if (f.laser_piece_on == 1) {
    piece* marker = g.laser_target;
    marker->in_room = target.in_room;
    marker->place.position = target.position;
    vector in_view;
    placement::to_world(&in_view, &target.position, &c->view);
    // Up to q = 1 the marker keeps its size on the screen. From there to q = 8 its world size
    // stays near 0.125, so it shrinks with distance; beyond that it holds an eighth of its near
    // screen size. With focus 400, depth 400 gives 0.125 and depth 1632 gives q = 4 and 0.1275.
    float q = (in_view.z - 32.0f) / c->focus;
    q = std::fmin(std::fmax(q, 1.0f), 8.0f);
    const float size = (in_view.z / c->focus) * 0.125f / q;
    marker->place.axis_x = vector{size, 0.0f, 0.0f};
    marker->place.axis_y = vector{0.0f, size, 0.0f};
    marker->place.axis_z = vector{0.0f, 0.0f, size};
    scene_control.project_dynamic_object(marker);
  }
  // The light has its own switch, so it can be added with the marker turned off.
  if (with_light == 1 && f.laser_light_on == 1) {
    g.laser_light->position = target.position;
    g.laser_light->in_room = target.in_room;
    scene_control.add_frame_light(g.laser_light);
  }
}

}  // namespace player_hud
