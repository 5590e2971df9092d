// Collision model lists: a piece turned into convex parts (one per face
// group, a single face given volume as a flat pyramid) or a box, with planes
// and edge neighbours, built in the scratch arena and turned by the owner's
// placement before use. The collision tests that read them are the physics'.
#pragma once

#include <cstdint>

#include "core/placement.h"
#include "core/vector.h"

struct memory_simple;
struct piece;

struct static_model_face {
  std::int32_t no_texture;
  std::int32_t corners[4];     // local vertex indexes; a triangle repeats its third; -1 none
  std::int32_t neighbours[4];  // per edge, the face within the part across it
  vector plane_point;          // relative to the part's centre
  vector normal;
};

struct static_model_entry {
  std::int32_t vertex_count;
  vector* vertices;  // relative to the centre
  std::int32_t face_count;
  static_model_face* faces;
  vector centre;  // in the piece's local coordinates
  float radius;
  std::int32_t single_face;
  std::int32_t material;
};

// The untransformed geometry of one entry, kept by orient.
struct static_model_saved_entry {
  vector* vertices;
  vector* planes;  // per face: plane point, normal
  vector centre;
};

struct static_model_list {
  std::int32_t entry_count;
  static_model_entry* entries;
  std::int32_t all_single;
  float radius;
  static_model_saved_entry* saved;

  static static_model_list* build(memory_simple* arena, const piece* p);
  // minimum x, y, z, maximum x, y, z.
  static static_model_list* build_box(memory_simple* arena, const float box[6]);
  // Turns centres, vertices, plane points and normals by the axes, in place.
  void rotate(const placement* p);
  // Sets them to the saved geometry turned by the axes (saving it first).
  void orient(memory_simple* arena, const placement* p);
  void restore();
};
