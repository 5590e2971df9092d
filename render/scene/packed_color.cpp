/*
 * Converts a colour between three floats and one 32-bit word; encoding truncates and clamps each
 * channel, so a round trip can lose a fraction or saturate.
 */
#include "render/scene/packed_color.h"

namespace {
// Truncates toward zero and clamps to a signed field of `bits` bits; NaN gives 0.
std::int32_t channel(float value, float scale, int bits) {
  const float limit = float(1 << (bits - 1));
  const float v = value * scale;
  if (!(v == v)) return 0;
  if (v >= limit) return (1 << (bits - 1)) - 1;
  if (v <= -limit) return -(1 << (bits - 1));
  return std::int32_t(v);
}
}  // namespace

std::uint32_t encode_packed_color(const vector* colour) {
  const std::uint32_t r = std::uint32_t(channel(colour->x, 256.0f, 11));
  const std::uint32_t g = std::uint32_t(channel(colour->y, 256.0f, 11));
  const std::uint32_t b = std::uint32_t(channel(colour->z, 128.0f, 10));
  return (r << 21) | ((g & 0x7FF) << 10) | (b & 0x3FF);
}

void decode_packed_color(vector* out, std::uint32_t word) {
  const auto w = std::int32_t(word);
  out->x = float(w >> 21) / 256.0f;
  // The left shift puts the field's sign bit at bit 31 and the right shift spreads it: 0x700 in
  // green becomes -256, thus -1.0.
  out->y = float(std::int32_t(word << 11) >> 21) / 256.0f;
  out->z = float(std::int32_t(word << 22) >> 22) / 128.0f;
}
