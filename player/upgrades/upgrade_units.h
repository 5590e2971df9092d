// The four kinds of upgrade unit: the rocket sphere, the dark gallon, the
// flame gallon and the energy upgrade (green, yellow, red), each with its
// model parts from "upgrades.vesk", its drawing steps and its creators. The
// shared frame (points, body, sensor, pick-up) is upgrade_unit.h's.
#pragma once

#include <cstdint>

#include "player/upgrades/upgrade_unit.h"

// A ball on a stand of four pieces between two pulsing lights; gives
// "add_rocket 5" once and stays as the empty stand with dimmed lights.
struct rocket_sphere_upgrade {
  upgrade_head head;
  upgrade_piece ball;  // the carried part
  upgrade_piece pieces[4];
  upgrade_light lights[2];

  void construct();
  void destruct();
  void set_type(std::uint32_t kind);
  static void update_lights(upgrade_head* unit);
  static void update_pieces(upgrade_head* unit);
  static void create(connect_point* caller);
};

// A turning stuff in a gallon under a pulsing light; gives "add_dark 5"
// once and stays as the empty gallon, dark.
struct dark_gallon_upgrade {
  upgrade_head head;
  upgrade_piece stuff;  // the carried part
  upgrade_piece gallon;
  upgrade_light light;

  void construct();
  void destruct();
  void set_type(std::uint32_t kind);
  static void update_lights(upgrade_head* unit);
  static void update_pieces(upgrade_head* unit);
  static void create(connect_point* caller);
};

// Nafta in a glass on two pieces; still; gives "add_flame 20" once and
// stays as the empty glass.
struct flame_gallon_upgrade {
  upgrade_head head;
  upgrade_piece nafta;  // the carried part
  upgrade_piece glass;
  upgrade_piece pieces[2];

  void construct();
  void destruct();
  void set_type(std::uint32_t kind);
  static void update_pieces(upgrade_head* unit);
  static void create(connect_point* caller);
};

// A glowing ball in its light, with no ring (green, kind 0), one turning
// ring (yellow, 1) or two rings turning against each other (red, 2); gives
// "energy 2", "energy 10" or "energy 50" and is gone.
struct energy_upgrade {
  static constexpr std::uint32_t green = 0, yellow = 1, red = 2;

  upgrade_head head;
  upgrade_light light;
  upgrade_piece ball;
  upgrade_piece glow;
  upgrade_piece rotator;  // its copy is the first ring
  piece* second_ring;     // a second copy of the rotator chunk

  void construct();
  void destruct();
  void set_type(std::uint32_t kind);
  static void update_lights(upgrade_head* unit);
  static void update_pieces(upgrade_head* unit);
  static void create_green(connect_point* caller);
  static void create_yellow(connect_point* caller);
  static void create_red(connect_point* caller);
};

extern const upgrade_kind rocket_sphere_kind;
extern const upgrade_kind dark_gallon_kind;
extern const upgrade_kind flame_gallon_kind;
extern const upgrade_kind energy_kind;
