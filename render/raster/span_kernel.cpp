#include "render/raster/span_kernel.h"

#include <immintrin.h>

namespace {

inline float channel_value(float factor, std::uint32_t five, float mask) {
  // Limiting before the conversion gives the same value as limiting the
  // rounded one (the mask is an integer) and cannot overflow.
  float value = factor * static_cast<float>(five);
  value = value < mask ? value : mask;
  value = value > 0.0f ? value : 0.0f;
  return value;
}

template <int bytes>
inline void reference_pixel(const span_kernel_args& a, std::int32_t x, std::uint8_t* destination) {
  const float dx = static_cast<float>(x) + a.p3;
  const float t = dx * a.p0 / (dx * a.p1 + a.p2);
  const std::int32_t u = draw__round32(a.u_left + a.du * t);
  const std::int32_t v = draw__round32(a.v_left + a.dv * t);
  float lr = a.light_base[0];
  float lg = a.light_base[1];
  float lb = a.light_base[2];
  if (a.sloped != 0) {
    float tl = t;
    if (a.light_q != nullptr) {
      const float dq = static_cast<float>(x) + a.light_q[3];
      const float denominator = dq * a.light_q[1] + a.light_q[2];
      tl = denominator == 0.0f ? 1.0f : dq * a.light_q[0] / denominator;
    }
    lr = a.light_base[0] + a.light_slope[0] * tl;
    lg = a.light_base[1] + a.light_slope[1] * tl;
    lb = a.light_base[2] + a.light_slope[2] * tl;
  }
  const std::uint32_t texel = a.texels[(u & a.u_mask) | (v & a.v_mask)];
  const std::uint32_t r5 = texel >> 10 & 31u;
  const std::uint32_t g5 = texel >> 5 & 31u;
  const std::uint32_t b5 = texel & 31u;
  const std::uint32_t r =
      static_cast<std::uint32_t>(draw__round32(channel_value(lr, r5, static_cast<float>(a.mask[0])))) & a.mask[0];
  const std::uint32_t g =
      static_cast<std::uint32_t>(draw__round32(channel_value(lg, g5, static_cast<float>(a.mask[1])))) & a.mask[1];
  const std::uint32_t b =
      static_cast<std::uint32_t>(draw__round32(channel_value(lb, b5, static_cast<float>(a.mask[2])))) & a.mask[2];
  const std::uint32_t pixel = r | g | b;
  if constexpr (bytes == 2) {
    const std::uint16_t p16 = static_cast<std::uint16_t>(pixel);
    __builtin_memcpy(destination, &p16, 2);
  } else {
    __builtin_memcpy(destination, &pixel, 4);
  }
}

template <int bytes>
void reference_span(const span_kernel_args& a, std::int32_t from) {
  std::uint8_t* destination = a.destination + static_cast<std::intptr_t>(from) * bytes;
  for (std::int32_t i = from; i < a.count; ++i) {
    reference_pixel<bytes>(a, a.x + i, destination);
    destination += bytes;
  }
}

// Four pixels: the reference's operations in its order, four lanes at once.
template <int bytes>
void sse2_span(const span_kernel_args& a) {
  const __m128 p0 = _mm_set1_ps(a.p0);
  const __m128 p1 = _mm_set1_ps(a.p1);
  const __m128 p2 = _mm_set1_ps(a.p2);
  const __m128 p3 = _mm_set1_ps(a.p3);
  const __m128 u_left = _mm_set1_ps(a.u_left);
  const __m128 du = _mm_set1_ps(a.du);
  const __m128 v_left = _mm_set1_ps(a.v_left);
  const __m128 dv = _mm_set1_ps(a.dv);
  const __m128i u_mask = _mm_set1_epi32(a.u_mask);
  const __m128i v_mask = _mm_set1_epi32(a.v_mask);
  const __m128i five = _mm_set1_epi32(31);
  const __m128 base_r = _mm_set1_ps(a.light_base[0]);
  const __m128 base_g = _mm_set1_ps(a.light_base[1]);
  const __m128 base_b = _mm_set1_ps(a.light_base[2]);
  const __m128 slope_r = _mm_set1_ps(a.light_slope[0]);
  const __m128 slope_g = _mm_set1_ps(a.light_slope[1]);
  const __m128 slope_b = _mm_set1_ps(a.light_slope[2]);
  const __m128i mask_r = _mm_set1_epi32(static_cast<std::int32_t>(a.mask[0]));
  const __m128i mask_g = _mm_set1_epi32(static_cast<std::int32_t>(a.mask[1]));
  const __m128i mask_b = _mm_set1_epi32(static_cast<std::int32_t>(a.mask[2]));
  const __m128 limit_r = _mm_set1_ps(static_cast<float>(a.mask[0]));
  const __m128 limit_g = _mm_set1_ps(static_cast<float>(a.mask[1]));
  const __m128 limit_b = _mm_set1_ps(static_cast<float>(a.mask[2]));
  const __m128 zero = _mm_setzero_ps();
  const bool sloped = a.sloped != 0;

  __m128i xs = _mm_add_epi32(_mm_set1_epi32(a.x), _mm_setr_epi32(0, 1, 2, 3));
  const __m128i four = _mm_set1_epi32(4);
  std::uint8_t* destination = a.destination;
  std::int32_t i = 0;
  for (; i + 4 <= a.count; i += 4) {
    const __m128 dx = _mm_add_ps(_mm_cvtepi32_ps(xs), p3);
    const __m128 t = _mm_div_ps(_mm_mul_ps(dx, p0), _mm_add_ps(_mm_mul_ps(dx, p1), p2));
    const __m128i u = _mm_cvtps_epi32(_mm_add_ps(u_left, _mm_mul_ps(du, t)));
    const __m128i v = _mm_cvtps_epi32(_mm_add_ps(v_left, _mm_mul_ps(dv, t)));
    alignas(16) std::int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index),
                    _mm_or_si128(_mm_and_si128(u, u_mask), _mm_and_si128(v, v_mask)));
    const __m128i texel = _mm_setr_epi32(a.texels[index[0]], a.texels[index[1]], a.texels[index[2]], a.texels[index[3]]);
    __m128 lr = base_r;
    __m128 lg = base_g;
    __m128 lb = base_b;
    if (sloped) {
      __m128 tl = t;
      if (a.light_q != nullptr) {
        const __m128 dq = _mm_add_ps(_mm_cvtepi32_ps(xs), _mm_set1_ps(a.light_q[3]));
        const __m128 denominator = _mm_add_ps(_mm_mul_ps(dq, _mm_set1_ps(a.light_q[1])), _mm_set1_ps(a.light_q[2]));
        const __m128 tq = _mm_div_ps(_mm_mul_ps(dq, _mm_set1_ps(a.light_q[0])), denominator);
        const __m128 zero_denominator = _mm_cmpeq_ps(denominator, zero);
        tl = _mm_or_ps(_mm_and_ps(zero_denominator, _mm_set1_ps(1.0f)), _mm_andnot_ps(zero_denominator, tq));
      }
      lr = _mm_add_ps(base_r, _mm_mul_ps(slope_r, tl));
      lg = _mm_add_ps(base_g, _mm_mul_ps(slope_g, tl));
      lb = _mm_add_ps(base_b, _mm_mul_ps(slope_b, tl));
    }
    const __m128 r5 = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(texel, 10), five));
    const __m128 g5 = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(texel, 5), five));
    const __m128 b5 = _mm_cvtepi32_ps(_mm_and_si128(texel, five));
    const __m128i r = _mm_and_si128(_mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(_mm_mul_ps(lr, r5), limit_r), zero)), mask_r);
    const __m128i g = _mm_and_si128(_mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(_mm_mul_ps(lg, g5), limit_g), zero)), mask_g);
    const __m128i b = _mm_and_si128(_mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(_mm_mul_ps(lb, b5), limit_b), zero)), mask_b);
    const __m128i pixel = _mm_or_si128(_mm_or_si128(r, g), b);
    if constexpr (bytes == 2) {
      // Sign-extending the low halves lets the signed pack keep them as they are.
      const __m128i low = _mm_srai_epi32(_mm_slli_epi32(pixel, 16), 16);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(destination), _mm_packs_epi32(low, low));
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), pixel);
    }
    destination += 4 * bytes;
    xs = _mm_add_epi32(xs, four);
  }
  reference_span<bytes>(a, i);
}

// Eight pixels of the span from column x on, as the reference computes them.
// The texels come by one gather of 32-bit words at 2-byte steps; the last
// texel of the texture is taken apart, so that no word reaches past it. The
// polygon's terms are read from their lanes inside the loop (memory operands,
// nothing to lay out per span); the row terms and the sloped light factors
// are broadcast per call. With sloped factors there are more terms than
// registers: green's and blue's factors and the light row's terms are
// broadcast into the lanes' scratch (span_lanes::kept) and read from there
// as memory operands, the pixel stores keeping the compiler from holding
// them in registers. Its own spills would take an aligned stack frame, five
// instructions a call more.
struct avx2_row {
  __m256 p0, p1, p2, p3, u_left, du, v_left, dv;
  __m256 base_red, slope_red;
};

// The rows of span_lanes::kept.
enum avx2_kept {
  kept_base_green,
  kept_slope_green,
  kept_base_blue,
  kept_slope_blue,
  kept_q0,
  kept_q1,
  kept_q2,
  kept_q3,
  kept_base_red,
};

// Red's base too in the lanes' scratch: the loop of 4-byte pixels from the
// light row's terms has one register fewer to spare.
template <int bytes, bool from_light_row>
constexpr bool avx2_red_base_kept = from_light_row && bytes == 4;

__attribute__((target("avx2"))) inline __m256 kept_lanes(const span_lanes* l, avx2_kept row) {
  return _mm256_load_ps(l->kept[row]);
}

__attribute__((target("avx2"))) inline __m256i lane_i(const std::int32_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// Every value fits 16 bits, so the unsigned pack keeps it; then the low
// quarter of each lane side by side.
__attribute__((target("avx2"))) inline __m128i avx2_pack16(__m256i pixel) {
  const __m256i packed = _mm256_packus_epi32(pixel, pixel);
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
}

// sloped: base + slope x tl per channel, tl the pixel's own t or, with
// from_light_row, taken from the last light row's terms q. limited: the channel
// values may leave [0, mask] and are limited; a polygon whose constant
// factors keep 31 x factor within [0, mask] skips the limits, which then
// change nothing.
// The block comes as eight 32-bit pixels, or with 2 bytes a pixel as eight
// 16-bit ones in the lower half.
template <int bytes, bool sloped, bool limited, bool from_light_row = false>
__attribute__((target("avx2"))) inline __m256i avx2_pixels(const avx2_row& r, const span_lanes* l,
                                                           const std::uint16_t* texels, __m256 column) {
  const __m256 dx = _mm256_add_ps(column, r.p3);
  const __m256 t = _mm256_div_ps(_mm256_mul_ps(dx, r.p0), _mm256_add_ps(_mm256_mul_ps(dx, r.p1), r.p2));
  const __m256i u = _mm256_cvtps_epi32(_mm256_add_ps(r.u_left, _mm256_mul_ps(r.du, t)));
  const __m256i v = _mm256_cvtps_epi32(_mm256_add_ps(r.v_left, _mm256_mul_ps(r.dv, t)));
  const __m256i index = _mm256_or_si256(_mm256_and_si256(u, lane_i(l->u_mask)), _mm256_and_si256(v, lane_i(l->v_mask)));
  // The gather takes the lanes whose mask has its sign bit set: index <
  // last index (an index is never above it, as its bits are the masks').
  const __m256i not_last = _mm256_sub_epi32(index, lane_i(l->last_index));
  // The upper half of each word is the next texel; the channel masks below
  // read bits 0 to 14 only.
  const __m256i texel =
      _mm256_mask_i32gather_epi32(lane_i(l->last_texel), reinterpret_cast<const int*>(texels), index, not_last, 2);
  __m256 lr, lg, lb;
  if constexpr (sloped) {
    __m256 tl = t;
    if constexpr (from_light_row) {
      const __m256 dq = _mm256_add_ps(column, kept_lanes(l, kept_q3));
      const __m256 denominator = _mm256_add_ps(_mm256_mul_ps(dq, kept_lanes(l, kept_q1)), kept_lanes(l, kept_q2));
      const __m256 tq = _mm256_div_ps(_mm256_mul_ps(dq, kept_lanes(l, kept_q0)), denominator);
      tl = _mm256_blendv_ps(tq, _mm256_load_ps(l->one), _mm256_cmp_ps(denominator, _mm256_load_ps(l->zero), _CMP_EQ_OQ));
    }
    const __m256 base_red = avx2_red_base_kept<bytes, from_light_row> ? kept_lanes(l, kept_base_red) : r.base_red;
    lr = _mm256_add_ps(base_red, _mm256_mul_ps(r.slope_red, tl));
    lg = _mm256_add_ps(kept_lanes(l, kept_base_green), _mm256_mul_ps(kept_lanes(l, kept_slope_green), tl));
    lb = _mm256_add_ps(kept_lanes(l, kept_base_blue), _mm256_mul_ps(kept_lanes(l, kept_slope_blue), tl));
  } else {
    lr = _mm256_load_ps(l->base[0]);
    lg = _mm256_load_ps(l->base[1]);
    lb = _mm256_load_ps(l->base[2]);
  }
  const __m256i five = lane_i(l->five_bits);
  const __m256 zero = _mm256_load_ps(l->zero);
  // Red and green by a shift up and down, which needs no mask.
  const __m256 r5 = _mm256_cvtepi32_ps(_mm256_srli_epi32(_mm256_slli_epi32(texel, 17), 27));
  const __m256 g5 = _mm256_cvtepi32_ps(_mm256_srli_epi32(_mm256_slli_epi32(texel, 22), 27));
  const __m256 b5 = _mm256_cvtepi32_ps(_mm256_and_si256(texel, five));
  __m256 rv = _mm256_mul_ps(lr, r5);
  __m256 gv = _mm256_mul_ps(lg, g5);
  __m256 bv = _mm256_mul_ps(lb, b5);
  if constexpr (limited && bytes == 2) {
    // Only the upper limit before the conversion: the lower one comes from
    // the unsigned saturation of the packs to 16 bits, where a negative
    // value (or one past the 32-bit range, converted to 0x80000000) gives 0
    // as limiting it at 0 would. The masks fit 16 bits.
    rv = _mm256_min_ps(rv, _mm256_load_ps(l->limit[0]));
    gv = _mm256_min_ps(gv, _mm256_load_ps(l->limit[1]));
    bv = _mm256_min_ps(bv, _mm256_load_ps(l->limit[2]));
    const __m256i b16 = _mm256_cvtps_epi32(bv);
    // Each 128-bit half: red of its four pixels, then green; blue twice.
    const __m256i red_green = _mm256_and_si256(_mm256_packus_epi32(_mm256_cvtps_epi32(rv), _mm256_cvtps_epi32(gv)),
                                               _mm256_load_si256(reinterpret_cast<const __m256i*>(l->mask16_red_green)));
    const __m256i blue = _mm256_and_si256(_mm256_packus_epi32(b16, b16),
                                          _mm256_load_si256(reinterpret_cast<const __m256i*>(l->mask16_blue)));
    const __m256i halves = _mm256_or_si256(red_green, blue);
    const __m256i pixel = _mm256_or_si256(halves, _mm256_shuffle_epi32(halves, 0x4E));
    return _mm256_permute4x64_epi64(pixel, 0x08);
  }
  if constexpr (limited) {
    rv = _mm256_max_ps(_mm256_min_ps(rv, _mm256_load_ps(l->limit[0])), zero);
    gv = _mm256_max_ps(_mm256_min_ps(gv, _mm256_load_ps(l->limit[1])), zero);
    bv = _mm256_max_ps(_mm256_min_ps(bv, _mm256_load_ps(l->limit[2])), zero);
  }
  const __m256i red = _mm256_and_si256(_mm256_cvtps_epi32(rv), lane_i(l->mask[0]));
  const __m256i green = _mm256_and_si256(_mm256_cvtps_epi32(gv), lane_i(l->mask[1]));
  const __m256i blue = _mm256_and_si256(_mm256_cvtps_epi32(bv), lane_i(l->mask[2]));
  const __m256i pixel = _mm256_or_si256(_mm256_or_si256(red, green), blue);
  if constexpr (bytes == 2) {
    return _mm256_castsi128_si256(avx2_pack16(pixel));
  } else {
    return pixel;
  }
}

// Eight whole pixels.
template <int bytes>
__attribute__((target("avx2"), always_inline)) inline void avx2_store(std::uint8_t* destination, __m256i pixel) {
  if constexpr (bytes == 2) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), _mm256_castsi256_si128(pixel));
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination), pixel);
  }
}

// The masked stores of a span of fewer than eight pixels, by its count: with
// 2 bytes a pixel the 32-bit words of the pairs from its first pixel (lanes
// below count >> 1), then of those from its second (below (count - 1) >> 1);
// with 4 bytes the pixels (lanes below the count).
template <int bytes>
constexpr std::int8_t avx2_short_masks[8][8] = {};
template <>
constexpr std::int8_t avx2_short_masks<2>[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},       {0, 0, 0, 0, 0, 0, 0, 0},         {-1, 0, 0, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, -1, 0, 0, 0},     {-1, -1, 0, 0, -1, 0, 0, 0},      {-1, -1, 0, 0, -1, -1, 0, 0},
    {-1, -1, -1, 0, -1, -1, 0, 0},  {-1, -1, -1, 0, -1, -1, -1, 0},
};
template <>
constexpr std::int8_t avx2_short_masks<4>[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},         {-1, 0, 0, 0, 0, 0, 0, 0},        {-1, -1, 0, 0, 0, 0, 0, 0},
    {-1, -1, -1, 0, 0, 0, 0, 0},      {-1, -1, -1, -1, 0, 0, 0, 0},     {-1, -1, -1, -1, -1, 0, 0, 0},
    {-1, -1, -1, -1, -1, -1, 0, 0},   {-1, -1, -1, -1, -1, -1, -1, 0},
};

__attribute__((target("avx2"))) inline __m128i avx2_load32(const std::int8_t* p) {
  std::int32_t word;
  __builtin_memcpy(&word, p, 4);
  return _mm_cvtsi32_si128(word);
}

__attribute__((target("avx2"))) inline __m128i avx2_load64(const std::int8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

template <int bytes, bool sloped, bool limited, bool from_light_row = false>
__attribute__((target("avx2"), always_inline)) inline void avx2_span_lit(const span_kernel_args& a,
                                                                         const span_lanes* l) {
  avx2_row r;
  r.p0 = _mm256_set1_ps(a.p0);
  r.p1 = _mm256_set1_ps(a.p1);
  r.p2 = _mm256_set1_ps(a.p2);
  r.p3 = _mm256_set1_ps(a.p3);
  r.u_left = _mm256_set1_ps(a.u_left);
  r.du = _mm256_set1_ps(a.du);
  r.v_left = _mm256_set1_ps(a.v_left);
  r.dv = _mm256_set1_ps(a.dv);
  if constexpr (sloped) {
    if constexpr (avx2_red_base_kept<bytes, from_light_row>) {
      _mm256_store_ps(l->kept[kept_base_red], _mm256_set1_ps(a.light_base[0]));
    } else {
      r.base_red = _mm256_set1_ps(a.light_base[0]);
    }
    r.slope_red = _mm256_set1_ps(a.light_slope[0]);
    _mm256_store_ps(l->kept[kept_base_green], _mm256_set1_ps(a.light_base[1]));
    _mm256_store_ps(l->kept[kept_slope_green], _mm256_set1_ps(a.light_slope[1]));
    _mm256_store_ps(l->kept[kept_base_blue], _mm256_set1_ps(a.light_base[2]));
    _mm256_store_ps(l->kept[kept_slope_blue], _mm256_set1_ps(a.light_slope[2]));
  }
  if constexpr (from_light_row) {
    // The pointer read once: the lane stores may alias it.
    const float* q = a.light_q;
    for (int k = 0; k < 4; ++k) _mm256_store_ps(l->kept[kept_q0 + k], _mm256_set1_ps(q[k]));
  }
  const std::uint16_t* texels = a.texels;
  // The columns as floats, stepped by 8: exact for any screen column (the
  // integer sums convert to the same floats as x + lane in floats).
  __m256 column = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(a.x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  const __m256 eight = _mm256_set1_ps(8.0f);
  std::uint8_t* destination = a.destination;
  const std::intptr_t count = a.count;
  if (count >= 8) {
    // Whole blocks, the last one ending at the span's end: where the count
    // is not a multiple of 8 it overlaps the block before it, whose pixels
    // it writes again with the same values.
    std::uint8_t* const last = destination + (count - 8) * bytes;
    // The blocks before the last, by their offset from it (counted up to 0).
    std::intptr_t offset = (8 - count) * bytes;
    for (; offset < 0; offset += 8 * bytes) {
      avx2_store<bytes>(last + offset, avx2_pixels<bytes, sloped, limited, from_light_row>(r, l, texels, column));
      column = _mm256_add_ps(column, eight);
      // Hides the offset's steps, so that the offset after the loop is the
      // loop's own, not worked out again from the count.
      __asm__("" : "+r"(offset));
    }
    // The offset past the blocks is (-count) & 7 pixels: the columns go back
    // by as many (integers, so exact: the same floats as x + count - 8 + lane).
    static const float steps_back[8] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    column = _mm256_sub_ps(column, _mm256_broadcast_ss(reinterpret_cast<const float*>(
                                       reinterpret_cast<const char*>(steps_back) + offset * (sizeof(float) / bytes))));
    avx2_store<bytes>(last, avx2_pixels<bytes, sloped, limited, from_light_row>(r, l, texels, column));
    return;
  }
  if (count > 0) {
    // Fewer than eight pixels: all eight lanes computed, only the span's
    // stored.
    const __m256i pixel = avx2_pixels<bytes, sloped, limited, from_light_row>(r, l, texels, column);
    // The store masks of a count, as bytes (-1 or 0) the loads widen to
    // 32-bit lanes.
    const std::int8_t* masks = avx2_short_masks<bytes>[count];
    if constexpr (bytes == 2) {
      // The first pixel by itself, then pairs of pixels by masked stores of
      // 32-bit words, count >> 1 pairs from the first pixel and (count - 1)
      // >> 1 from the second (the lanes moved down by one pixel): with an
      // odd count these end at the last pixel. No branch on the count.
      const __m128i packed = _mm256_castsi256_si128(pixel);
      const std::uint16_t first = static_cast<std::uint16_t>(_mm_cvtsi128_si32(packed));
      __builtin_memcpy(destination, &first, 2);
      _mm_maskstore_epi32(reinterpret_cast<int*>(destination), _mm_cvtepi8_epi32(avx2_load32(masks)), packed);
      _mm_maskstore_epi32(reinterpret_cast<int*>(destination + 2), _mm_cvtepi8_epi32(avx2_load32(masks + 4)),
                          _mm_srli_si128(packed, 2));
    } else {
      _mm256_maskstore_epi32(reinterpret_cast<int*>(destination), _mm256_cvtepi8_epi32(avx2_load64(masks)), pixel);
    }
  }
}

template <int bytes>
__attribute__((target("avx2"))) void avx2_span(const span_kernel_args& a);

// A caller without lanes (a single span) gets them laid out here.
template <int bytes>
__attribute__((target("avx2"), noinline)) void avx2_span_own_lanes(const span_kernel_args& a) {
  span_lanes own;
  draw__prepare_lanes(a, &own);
  span_kernel_args b = a;
  b.lanes = &own;
  avx2_span<bytes>(b);
}

template <int bytes>
__attribute__((target("avx2"))) void avx2_span(const span_kernel_args& a) {
  const span_lanes* l = a.lanes;
  if (l == nullptr) {
    avx2_span_own_lanes<bytes>(a);
    return;
  }
  if (a.sloped != 0 && a.light_q != nullptr) {
    avx2_span_lit<bytes, true, true, true>(a, l);
  } else if (a.sloped != 0) {
    avx2_span_lit<bytes, true, true>(a, l);
  } else if (l->within_limits != 0) {
    avx2_span_lit<bytes, false, false>(a, l);
  } else {
    avx2_span_lit<bytes, false, true>(a, l);
  }
}

// The AVX2 loop for sloped light factors, entered straight from the span
// drawing (no dispatch per light segment): from_light_row for arguments with
// light_q, else the pixels' own t.
template <int bytes, bool from_light_row>
__attribute__((target("avx2"))) void avx2_span_sloped(const span_kernel_args& a) {
  avx2_span_lit<bytes, true, true, from_light_row>(a, a.lanes);
}

}  // namespace

std::int32_t draw__round32(float value) { return _mm_cvtss_si32(_mm_set_ss(value)); }

namespace {

void fill_lanes(std::int32_t* p, std::int32_t value) {
  const __m128i v = _mm_set1_epi32(value);
  _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
  _mm_store_si128(reinterpret_cast<__m128i*>(p + 4), v);
}

void fill_lanes(float* p, float value) {
  const __m128 v = _mm_set1_ps(value);
  _mm_store_ps(p, v);
  _mm_store_ps(p + 4, v);
}

}  // namespace

void draw__prepare_lanes(const span_kernel_args& a, span_lanes* l) {
  const std::int32_t last = a.u_mask | a.v_mask;
  // 31 x factor within [0, mask] for every channel: the product is monotonic
  // in the five-bit value, so no channel value can leave its limits.
  l->within_limits = 1;
  for (int c = 0; c < 3; ++c) {
    const float f = a.light_base[c];
    if (!(f >= 0.0f && f * 31.0f <= static_cast<float>(a.mask[c]))) l->within_limits = 0;
  }
  fill_lanes(l->u_mask, a.u_mask);
  fill_lanes(l->v_mask, a.v_mask);
  fill_lanes(l->last_index, last);
  fill_lanes(l->last_texel, a.texels[last]);
  fill_lanes(l->five_bits, 31);
  fill_lanes(l->one, 1.0f);
  fill_lanes(l->zero, 0.0f);
  for (int i = 0; i < 16; ++i) {
    l->mask16_red_green[i] = static_cast<std::uint16_t>(a.mask[(i & 4) == 0 ? 0 : 1]);
    l->mask16_blue[i] = static_cast<std::uint16_t>(a.mask[2]);
  }
  for (int c = 0; c < 3; ++c) {
    fill_lanes(l->mask[c], static_cast<std::int32_t>(a.mask[c]));
    fill_lanes(l->base[c], a.light_base[c]);
    fill_lanes(l->limit[c], static_cast<float>(a.mask[c]));
  }
}

void draw__span_reference_2(const span_kernel_args& a) { reference_span<2>(a, 0); }
void draw__span_reference_4(const span_kernel_args& a) { reference_span<4>(a, 0); }
void draw__span_sse2_2(const span_kernel_args& a) { sse2_span<2>(a); }
void draw__span_sse2_4(const span_kernel_args& a) { sse2_span<4>(a); }

span_kernel draw__span_avx2(std::int32_t bytes_per_pixel) {
  if (!__builtin_cpu_supports("avx2")) {
    return nullptr;
  }
  return bytes_per_pixel == 2 ? avx2_span<2> : avx2_span<4>;
}

span_kernel_sloped draw__span_kernel_sloped(span_kernel kernel) {
  if (kernel != nullptr && kernel == draw__span_avx2(2)) {
    return {avx2_span_sloped<2, false>, avx2_span_sloped<2, true>};
  }
  if (kernel != nullptr && kernel == draw__span_avx2(4)) {
    return {avx2_span_sloped<4, false>, avx2_span_sloped<4, true>};
  }
  return {kernel, kernel};
}

span_kernel draw__span_kernel(std::int32_t bytes_per_pixel) {
  static const span_kernel avx2_2 = draw__span_avx2(2);
  static const span_kernel avx2_4 = draw__span_avx2(4);
  if (bytes_per_pixel == 2) {
    return avx2_2 != nullptr ? avx2_2 : draw__span_sse2_2;
  }
  return avx2_4 != nullptr ? avx2_4 : draw__span_sse2_4;
}
