// The packed ambient colour of a face: red in 11 signed bits from bit 21
// (x 256), green in 11 signed bits from bit 10 (x 256), blue in 10 signed bits
// (x 128). Channels are clamped to their field before packing, so a large or
// summed colour saturates instead of wrapping into its neighbour.
#pragma once

#include <cstdint>

#include "core/vector.h"

std::uint32_t encode_packed_color(const vector* colour);
void decode_packed_color(vector* out, std::uint32_t word);
