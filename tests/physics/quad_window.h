// A four-cornered window between two rooms, from the scene pool, for the
// physics tests' and benchmarks' hand-made levels; and its release. No
// GoogleTest: the benchmarks use it too.
#pragma once

#include "core/vector.h"
#include "render/scene/room.h"
#include "render/scene/scene_frame.h"

namespace physics_test {

// Corners v0..v3 in order; linked into both rooms (windows_to_array later).
inline room_window_record* quad_window(room* a, room* b, vector v0, vector v1, vector v2, vector v3) {
  auto* w = static_cast<room_window_record*>(scene_pool_allocate(1, sizeof(room_window_record)));
  *w = room_window_record{};
  w->room_a = a;
  w->room_b = b;
  w->vertex_count = 4;
  w->geometry = static_cast<vector*>(scene_pool_allocate(6, sizeof(vector)));
  w->edge_planes = static_cast<vector*>(scene_pool_allocate(4, sizeof(vector)));
  w->geometry[2] = v0;
  w->geometry[3] = v1;
  w->geometry[4] = v2;
  w->geometry[5] = v3;
  w->init();
  a->add_window(w);
  b->add_window(w);
  return w;
}

inline void release_quad_window(room_window_record* w) {
  scene_pool_release(w->geometry);
  scene_pool_release(w->edge_planes);
  scene_pool_release(w);
}

}  // namespace physics_test
