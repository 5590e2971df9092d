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
    lr = a.light_base[0] + a.light_slope[0] * t;
    lg = a.light_base[1] + a.light_slope[1] * t;
    lb = a.light_base[2] + a.light_slope[2] * t;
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
      lr = _mm_add_ps(base_r, _mm_mul_ps(slope_r, t));
      lg = _mm_add_ps(base_g, _mm_mul_ps(slope_g, t));
      lb = _mm_add_ps(base_b, _mm_mul_ps(slope_b, t));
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
// texel of the texture is taken apart, so that no word reaches past it.
struct avx2_constants {
  __m256 p0, p1, p2, p3, u_left, du, v_left, dv;
  __m256i u_mask, v_mask, five, last_index, last_texel, low_half;
  __m256 base_r, base_g, base_b, slope_r, slope_g, slope_b;
  __m256i mask_r, mask_g, mask_b;
  __m256 limit_r, limit_g, limit_b;
  const std::uint16_t* texels;
  bool sloped;
};

__attribute__((target("avx2"))) inline avx2_constants avx2_setup(const span_kernel_args& a) {
  avx2_constants c;
  c.p0 = _mm256_set1_ps(a.p0);
  c.p1 = _mm256_set1_ps(a.p1);
  c.p2 = _mm256_set1_ps(a.p2);
  c.p3 = _mm256_set1_ps(a.p3);
  c.u_left = _mm256_set1_ps(a.u_left);
  c.du = _mm256_set1_ps(a.du);
  c.v_left = _mm256_set1_ps(a.v_left);
  c.dv = _mm256_set1_ps(a.dv);
  c.u_mask = _mm256_set1_epi32(a.u_mask);
  c.v_mask = _mm256_set1_epi32(a.v_mask);
  c.five = _mm256_set1_epi32(31);
  const std::int32_t last = a.u_mask | a.v_mask;
  c.last_index = _mm256_set1_epi32(last);
  c.last_texel = _mm256_set1_epi32(a.texels[last]);
  c.low_half = _mm256_set1_epi32(0xFFFF);
  c.base_r = _mm256_set1_ps(a.light_base[0]);
  c.base_g = _mm256_set1_ps(a.light_base[1]);
  c.base_b = _mm256_set1_ps(a.light_base[2]);
  c.slope_r = _mm256_set1_ps(a.light_slope[0]);
  c.slope_g = _mm256_set1_ps(a.light_slope[1]);
  c.slope_b = _mm256_set1_ps(a.light_slope[2]);
  c.mask_r = _mm256_set1_epi32(static_cast<std::int32_t>(a.mask[0]));
  c.mask_g = _mm256_set1_epi32(static_cast<std::int32_t>(a.mask[1]));
  c.mask_b = _mm256_set1_epi32(static_cast<std::int32_t>(a.mask[2]));
  c.limit_r = _mm256_set1_ps(static_cast<float>(a.mask[0]));
  c.limit_g = _mm256_set1_ps(static_cast<float>(a.mask[1]));
  c.limit_b = _mm256_set1_ps(static_cast<float>(a.mask[2]));
  c.texels = a.texels;
  c.sloped = a.sloped != 0;
  return c;
}

template <bool sloped>
__attribute__((target("avx2"))) inline __m256i avx2_pixels(const avx2_constants& c, __m256i xs) {
  const __m256 dx = _mm256_add_ps(_mm256_cvtepi32_ps(xs), c.p3);
  const __m256 t = _mm256_div_ps(_mm256_mul_ps(dx, c.p0), _mm256_add_ps(_mm256_mul_ps(dx, c.p1), c.p2));
  const __m256i u = _mm256_cvtps_epi32(_mm256_add_ps(c.u_left, _mm256_mul_ps(c.du, t)));
  const __m256i v = _mm256_cvtps_epi32(_mm256_add_ps(c.v_left, _mm256_mul_ps(c.dv, t)));
  const __m256i index = _mm256_or_si256(_mm256_and_si256(u, c.u_mask), _mm256_and_si256(v, c.v_mask));
  const __m256i not_last = _mm256_xor_si256(_mm256_cmpeq_epi32(index, c.last_index), _mm256_set1_epi32(-1));
  const __m256i words =
      _mm256_mask_i32gather_epi32(c.last_texel, reinterpret_cast<const int*>(c.texels), index, not_last, 2);
  const __m256i texel = _mm256_and_si256(words, c.low_half);
  __m256 lr = c.base_r;
  __m256 lg = c.base_g;
  __m256 lb = c.base_b;
  if constexpr (sloped) {
    lr = _mm256_add_ps(c.base_r, _mm256_mul_ps(c.slope_r, t));
    lg = _mm256_add_ps(c.base_g, _mm256_mul_ps(c.slope_g, t));
    lb = _mm256_add_ps(c.base_b, _mm256_mul_ps(c.slope_b, t));
  }
  const __m256 zero = _mm256_setzero_ps();
  const __m256 r5 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(texel, 10), c.five));
  const __m256 g5 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(texel, 5), c.five));
  const __m256 b5 = _mm256_cvtepi32_ps(_mm256_and_si256(texel, c.five));
  const __m256i r = _mm256_and_si256(
      _mm256_cvtps_epi32(_mm256_max_ps(_mm256_min_ps(_mm256_mul_ps(lr, r5), c.limit_r), zero)), c.mask_r);
  const __m256i g = _mm256_and_si256(
      _mm256_cvtps_epi32(_mm256_max_ps(_mm256_min_ps(_mm256_mul_ps(lg, g5), c.limit_g), zero)), c.mask_g);
  const __m256i b = _mm256_and_si256(
      _mm256_cvtps_epi32(_mm256_max_ps(_mm256_min_ps(_mm256_mul_ps(lb, b5), c.limit_b), zero)), c.mask_b);
  return _mm256_or_si256(_mm256_or_si256(r, g), b);
}

// Every value fits 16 bits, so the unsigned pack keeps it; then the low
// quarter of each lane side by side.
__attribute__((target("avx2"))) inline __m128i avx2_pack16(__m256i pixel) {
  const __m256i packed = _mm256_packus_epi32(pixel, pixel);
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
}

template <int bytes, bool sloped>
__attribute__((target("avx2"))) void avx2_span_lit(const span_kernel_args& a) {
  const avx2_constants c = avx2_setup(a);
  __m256i xs = _mm256_add_epi32(_mm256_set1_epi32(a.x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i eight = _mm256_set1_epi32(8);
  std::uint8_t* destination = a.destination;
  std::int32_t i = 0;
  for (; i + 8 <= a.count; i += 8) {
    const __m256i pixel = avx2_pixels<sloped>(c, xs);
    if constexpr (bytes == 2) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), avx2_pack16(pixel));
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination), pixel);
    }
    destination += 8 * bytes;
    xs = _mm256_add_epi32(xs, eight);
  }
  const std::int32_t left = a.count - i;
  if (left > 0) {
    // The last pixels: all eight lanes computed, only the span's stored.
    const __m256i pixel = avx2_pixels<sloped>(c, xs);
    if constexpr (bytes == 2) {
      alignas(16) std::uint8_t lanes[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), avx2_pack16(pixel));
      __builtin_memcpy(destination, lanes, static_cast<std::size_t>(left) * 2);
    } else {
      const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      _mm256_maskstore_epi32(reinterpret_cast<int*>(destination), keep, pixel);
    }
  }
}

template <int bytes>
__attribute__((target("avx2"))) void avx2_span(const span_kernel_args& a) {
  if (a.sloped != 0) {
    avx2_span_lit<bytes, true>(a);
  } else {
    avx2_span_lit<bytes, false>(a);
  }
}

}  // namespace

std::int32_t draw__round32(float value) { return _mm_cvtss_si32(_mm_set_ss(value)); }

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

span_kernel draw__span_kernel(std::int32_t bytes_per_pixel) {
  static const span_kernel avx2_2 = draw__span_avx2(2);
  static const span_kernel avx2_4 = draw__span_avx2(4);
  if (bytes_per_pixel == 2) {
    return avx2_2 != nullptr ? avx2_2 : draw__span_sse2_2;
  }
  return avx2_4 != nullptr ? avx2_4 : draw__span_sse2_4;
}
