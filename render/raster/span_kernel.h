// The per-pixel span loop: perspective-correct texel coordinates with one
// division per pixel, the texel fetch through the size masks, the light
// factors, clamping and packing at 2 or 4 bytes a pixel. The scalar loop is
// the reference; the SIMD loops give bit-identical pixels.
#pragma once

#include <cstdint>

struct span_kernel_args {
  std::uint8_t* destination;
  std::int32_t x;
  std::int32_t count;
  // Row terms: t = (x + p3) * p0 / ((x + p3) * p1 + p2).
  float p0, p1, p2, p3;
  float u_left, du, v_left, dv;
  const std::uint16_t* texels;
  std::int32_t u_mask, v_mask;
  // Light factors per channel (channel multipliers included): the base, or,
  // when sloped, base + slope * tl, tl being the pixel's own t.
  float light_base[3];
  float light_slope[3];
  std::int32_t sloped;
  // When sloped and set: the row terms q0..q3 of the last light row, from
  // which tl is taken in place of the pixel's own t: with dx = x + q3,
  // tl = dx * q0 / (dx * q1 + q2), or 1 where that denominator is 0.
  const float* light_q;
  std::uint32_t mask[3];
  // The polygon's terms in lanes, laid out once per polygon; null makes the
  // SIMD loops lay them out per span.
  const struct span_lanes* lanes;
};

// The per-polygon terms of span_kernel_args in eight lanes each.
struct span_lanes {
  alignas(32) std::int32_t u_mask[8];
  alignas(32) std::int32_t v_mask[8];
  alignas(32) std::int32_t last_index[8];
  alignas(32) std::int32_t last_texel[8];
  alignas(32) std::int32_t mask[3][8];
  alignas(32) float base[3][8];
  alignas(32) float limit[3][8];
  // The colour masks in 16 bits for 2-byte pixels: per 128-bit half four
  // times red's, then four times green's; blue's in all.
  alignas(32) std::uint16_t mask16_red_green[16];
  alignas(32) std::uint16_t mask16_blue[16];
  // Constants, read as memory operands like the terms above (in registers
  // they would be made again per call or per block).
  alignas(32) std::int32_t five_bits[8];  // 31
  alignas(32) float one[8];
  alignas(32) float zero[8];
  // Scratch of the sloped AVX2 loops, written by every call: terms broadcast
  // to lanes and read as memory operands where the loop has more terms than
  // registers (the compiler's own spills would need an aligned stack frame,
  // more instructions a call). So a set of lanes serves one drawing thread
  // at a time.
  alignas(32) mutable float kept[9][8];
  // 1 when the constant light factors keep every channel value within
  // [0, mask] (the limits can be skipped). Sloped light factors are taken
  // from the arguments of each call.
  std::int32_t within_limits;
};

// Lays out the texture, constant light and colour mask terms of the arguments.
void draw__prepare_lanes(const span_kernel_args& a, span_lanes* lanes);

using span_kernel = void (*)(const span_kernel_args& a);

// Half-to-even rounding into 32 bits as the processor converts: values past
// the 32-bit range give 0x80000000 (they only occur for runaway texture
// coordinates, which the masks then wrap like any other value).
std::int32_t draw__round32(float value);

void draw__span_reference_2(const span_kernel_args& a);
void draw__span_reference_4(const span_kernel_args& a);
void draw__span_sse2_2(const span_kernel_args& a);
void draw__span_sse2_4(const span_kernel_args& a);
// Null when the processor has no AVX2.
span_kernel draw__span_avx2(std::int32_t bytes_per_pixel);

// The loops that a kernel goes to for sloped light factors: with the pixels'
// own t (light_q null) and with the last light row's terms (light_q set).
// For the AVX2 loop these are its sloped loops, entered without its dispatch:
// they take only arguments of their kind (sloped set, light_q as named, the
// lanes laid out). Any other kernel is its own for both.
struct span_kernel_sloped {
  span_kernel own_t;
  span_kernel from_light_row;
};
span_kernel_sloped draw__span_kernel_sloped(span_kernel kernel);

// The fastest loop for this processor.
span_kernel draw__span_kernel(std::int32_t bytes_per_pixel);
