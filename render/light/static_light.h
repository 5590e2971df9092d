// The static light precalculation: for each static light, the rooms that it
// reaches through open windows (in world coordinates), the pieces of those
// rooms that it touches, and the graph of room static light effects joined
// by the windows through which it shines; the rooms' light arrays. Each frame
// a static light walks its graph instead of searching (project_static_light).
// The static pieces' shadow records are kept with the effect of each room.
#pragma once

#include <cstdint>

struct piece;
struct room;
struct room_window_record;
struct scene_light;
struct piece_shadow_info;

struct room_static_light_effect;

struct static_window_pair {
  room_window_record* window;
  room_static_light_effect* effect;  // the room beyond the window
};

// One light and one room it reaches (static light memory).
struct room_static_light_effect {
  room* in_room;
  std::uint32_t piece_count;
  piece** pieces;
  std::uint32_t shadow_info_count;
  piece_shadow_info** shadow_infos;
  std::uint32_t window_count;
  static_window_pair* pairs;
};

// One room reached by any static light while the precalculation runs (frame
// memory); the room's light array field holds it meanwhile.
struct static_light_generation {
  std::uintptr_t light_chain;
  std::uint32_t light_count;
  std::uint32_t window_count;
  std::uintptr_t window_chain;
  room_static_light_effect* effect;
};

void traverse_rooms_for_static_light(scene_light* light, std::uintptr_t* room_chain);
void room_build_static_light_structure(room* r, scene_light* light);
void room_set_static_light_effect(room* r);
// Per frame: the static records of one room's effect, listed for the frame.
void room_static_effect_add_shadow_infos(room_static_light_effect* e);

// A static light's pass of the frame over its precalculated rooms; its
// static light effect made; a room's static lights made an array from the
// precalculation's list.
void project_static_light(scene_light* light);
void light_set_static_light_effect(scene_light* light);
void room_make_static_light_list(room* r);
