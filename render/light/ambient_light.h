// The global ambient light of the scene (set by the camera device), the
// ambient offset derived from it, and a face's base light: its packed ambient
// colour plus the global ambient. No per-light work here. Game thread only.
#pragma once

#include <cstdint>

#include "core/vector.h"

// Global ambient = rgb; ambient offset = (r + g + b) x -0.2. Both start at 0.
void set_ambient_light(const vector* rgb);
const vector& get_ambient_light();
float get_ambient_offset();
// The decoded packed word plus the global ambient, kept in one shared vector
// whose address is returned; the next call overwrites it.
const vector* get_face_base_light(std::uint32_t packed);
// value + ambient offset, clamped to [0, 1] (a NaN stays NaN).
void apply_ambient_offset(float* out, float value);
