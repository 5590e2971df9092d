// Box pieces for the collision scenes of the tests and benchmarks: eight
// corners and six quads (outward in one group, or an inward shell of a
// group each), built in the scene pool and ready for the model builder.
#pragma once

#include <cstdint>

#include "core/placement.h"
#include "render/scene/piece.h"
#include "render/scene/scene_frame.h"

namespace physics_test {

// The eight corners of lo..hi and six quads of their corner numbers; one
// group of every face, or a group for each.
inline piece* box_faces_piece(vector lo, vector hi, vector at, const std::uint32_t (&q)[6][4], bool group_per_face) {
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
  p->group_count = group_per_face ? 6 : 1;
  p->groups = static_cast<face_group*>(scene_pool_allocate(p->group_count, sizeof(face_group)));
  if (group_per_face)
    for (std::uint32_t i = 0; i < 6; ++i) p->groups[i] = face_group{0, 0.0f, 1, i, nullptr};
  else
    p->groups[0] = face_group{0, 0.0f, 6, 0, nullptr};
  placement::identity(&p->place);
  p->place.position = at;
  p->build_geometry();
  return p;
}

// Spans lo..hi in its own coordinates; placed at `at`.
inline piece* box_piece(vector lo, vector hi, vector at = {0.0f, 0.0f, 0.0f}) {
  static constexpr std::uint32_t outward[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  return box_faces_piece(lo, hi, at, outward, false);
}

// The inward-facing shell of lo..hi, every face a group of its own (as the
// levels' rooms are built): six single faces, each a wall.
inline piece* shell_piece(vector lo, vector hi) {
  static constexpr std::uint32_t inward[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                                 {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  return box_faces_piece(lo, hi, {0.0f, 0.0f, 0.0f}, inward, true);
}

}  // namespace physics_test
