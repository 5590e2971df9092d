// A box piece for the collision scenes of the tests and benchmarks: eight
// corners, six outward quads in one group, built in the scene pool and
// ready for the model builder.
#pragma once

#include <cstdint>

#include "core/placement.h"
#include "render/scene/piece.h"
#include "render/scene/scene_frame.h"

namespace physics_test {

// Spans lo..hi in its own coordinates; placed at `at`.
inline piece* box_piece(vector lo, vector hi, vector at = {0.0f, 0.0f, 0.0f}) {
  const std::uint32_t q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  auto* p = static_cast<piece*>(scene_pool_allocate(1, sizeof(piece)));
  *p = piece{};
  p->init();
  p->vertex_count = 8;
  p->points = static_cast<vector*>(scene_pool_allocate(piece_point_capacity(8, 6), sizeof(vector)));
  for (int i = 0; i < 8; ++i) p->points[i] = vector{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
  p->face_count = p->normal_count = 6;
  p->faces = static_cast<face*>(scene_pool_allocate(6, sizeof(face)));
  for (int i = 0; i < 6; ++i) {
    face f{};
    for (int k = 0; k < 4; ++k) f.vertices[k] = q[i][k];
    p->faces[i] = f;
  }
  p->group_count = 1;
  p->groups = static_cast<face_group*>(scene_pool_allocate(1, sizeof(face_group)));
  p->groups[0] = face_group{0, 0.0f, 6, 0, nullptr};
  placement::identity(&p->place);
  p->place.position = at;
  p->build_geometry();
  return p;
}

}  // namespace physics_test
