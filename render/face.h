// One face of a piece: the record that the piece code loads and builds and
// that the software engine reads when it clips, projects and draws the face.
// It holds no per-frame state; the piece keeps the face bytes and ids.
#pragma once

#include <cstdint>

struct texture;

struct face {
  // The texture record; null when the face has none. The index into the
  // object's texture list is kept beside it for the loader (-1 = none).
  texture* face_texture;
  std::int32_t texture_index;
  // Packed ambient colour (encode_packed_color).
  std::uint32_t ambient;
  float brightness_resistance;
  // Byte offset of the face's normal point in the points and view points.
  std::uint32_t normal_offset;
  float transparency;
  // Per edge, the index within the face group of the face sharing the edge.
  std::uint8_t neighbours[4];
  // Byte offsets of the corners (vertex index x 12); a triangle repeats its
  // third corner as the fourth.
  std::uint32_t vertices[4];
  // Texel coordinates (u, v) of the corners, in texel units.
  float texel[4][2];
};
