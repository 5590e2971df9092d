#include "render/raster/span_light.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "render/engine.h"
#include "render/engine_light.h"
#include "render/raster/clip.h"
#include "render/render_hooks.h"

namespace {

constexpr const char* memory_full = "memory__need_new_work_memory_pointer: polygon work memory is full";

// Room for `bytes` at p (aligned to `align`) within the frame memory, or the
// engine's report.
std::uint8_t* frame_room(std::uint8_t* p, std::size_t bytes, const std::uint8_t* end,
                         std::size_t align = alignof(light_record)) {
  auto address = reinterpret_cast<std::uintptr_t>(p);
  address = (address + align - 1) & ~(std::uintptr_t(align) - 1);
  auto* q = reinterpret_cast<std::uint8_t*>(address);
  if (__builtin_expect(q > end || static_cast<std::size_t>(end - q) < bytes, 0)) {
    engine_error_fatal(memory_full);
  }
  return q;
}

inline void point_of(const shadow_scanner* sc, std::int32_t i, float* x, float* y) {
  float xy[2];
  std::memcpy(xy, sc->points + 8 * i, sizeof xy);
  *x = xy[0];
  *y = xy[1];
}

void set_walker_edge(const shadow_scanner* sc, shadow_walker* w, std::int32_t current, std::int32_t next) {
  w->current = current;
  w->next = next;
  float qx, qy;
  point_of(sc, current, &w->px, &w->py);
  point_of(sc, next, &qx, &qy);
  w->next_row = clip__round(qy);
  w->slope = (qx - w->px) / (qy - w->py);
}

// Advances the walker while its next point's row is at or above y; at most
// once round the outline.
__attribute__((noinline)) void advance(const shadow_scanner* sc, shadow_walker* w, std::int32_t y,
                                       std::int32_t step) {
  for (std::int32_t k = 0; w->next_row <= y && k < sc->count; ++k) {
    std::int32_t next = w->next + step;
    if (next < 0) next = sc->count - 1;
    if (next >= sc->count) next = 0;
    set_walker_edge(sc, w, w->next, next);
  }
}

// centre_y: y + 0.5 of the row.
inline std::int32_t walker_x(const shadow_walker& w, float centre_y) {
  const float s = centre_y - w.py;
  return static_cast<std::int32_t>(clip__round(w.px + w.slope * s));
}

// A shadowed interval from the scratch stack (memory__scratch_take inline:
// checked against the frame end before it is written).
inline shadow_interval* take_interval(span_light_memory* m) {
  std::uint8_t* p = m->scratch_pointer;
  if (__builtin_expect(m->end - p < engine_scratch_record_size, 0)) engine_error_fatal(memory_full);
  m->scratch_pointer = p + engine_scratch_record_size;
  return reinterpret_cast<shadow_interval*>(p);
}

inline void merge_interval(light_record* r, std::int32_t left, std::int32_t right) {
  shadow_interval** link = &r->intervals;
  while (*link != nullptr) {
    shadow_interval* i = *link;
    if (i->end < left) {
      link = &i->next;
      continue;
    }
    if (i->start > right) break;
    if (i->end >= right) {
      if (left < i->start) i->start = left;
      return;
    }
    // Starts at or before right and ends before it: absorbed into the new one.
    if (i->start < left) left = i->start;
    *link = i->next;
  }
  shadow_interval* n = take_interval(r->memory);
  n->start = left;
  n->end = right;
  n->next = *link;
  *link = n;
}

// The scanners are chained by top row (the union of the intervals does not
// depend on their order): the walk stops at the first that has not begun.
// An outline wholly outside the columns that the light reaches and the row
// draws (from left_x on, before right_x) is passed over: its interval could
// shadow no pixel that is drawn (its walkers catch up on the row that needs
// them). The callers have emptied r's intervals.
inline __attribute__((always_inline)) void build_intervals(light_record* r, std::int32_t y, float centre_y,
                                                          std::int32_t left_x, std::int32_t right_x) {
  const std::int32_t first_column = r->first_column;
  const std::int32_t last_column = r->last_column;
  const std::int32_t from = first_column > left_x ? first_column : left_x;
  const std::int32_t reach = last_column < right_x ? last_column : right_x;
  if (from >= reach) return;
  shadow_scanner** link = &r->outlines;
  while (*link != nullptr) {
    shadow_scanner* sc = *link;
    if (sc->top_row > y) break;
    if (sc->bottom_row <= y) {
      *link = sc->next;
      continue;
    }
    link = &sc->next;
    if (sc->max_column <= from || sc->min_column >= reach) continue;
    if (sc->left.next_row <= y) advance(sc, &sc->left, y, -1);
    if (sc->right.next_row <= y) advance(sc, &sc->right, y, 1);
    const std::int32_t left = walker_x(sc->left, centre_y);
    const std::int32_t right = walker_x(sc->right, centre_y);
    if (right > first_column && left < last_column && left < right) merge_interval(r, left, right);
  }
  shadow_interval* first = r->intervals;
  if (first != nullptr && first->start <= first_column) {
    if (first->end > last_column) {
      r->active = 0;
    } else {
      first->start = first_column;
    }
  }
}

// The row's line and what every light on it shares.
struct row_line {
  const float* el;
  const float* er;
  float d[3];
  std::int32_t k;      // the dominant coordinate
  float four_a, two_a;  // 4 |D|^2, 2 |D|^2
  float sign;          // of D's dominant coordinate
  float span;          // |D| in the dominant coordinate
};

// The line from E_L to E_R; false where it has no extent in its dominant
// coordinate (it then meets no light). Each pass makes it from the edge
// points: kept across the passes, its values would be stored and reloaded
// around the projection calls on every row, for the rare second pass.
inline __attribute__((always_inline)) bool make_row_line(row_line* line, const float left[3], const float right[3]) {
  line->el = left;
  line->er = right;
  for (int i = 0; i < 3; ++i) line->d[i] = right[i] - left[i];
  line->k = std::fabs(line->d[2]) >= std::fabs(line->d[0]) ? 2 : 0;
  const float extent = line->k == 2 ? line->d[2] : line->d[0];
  const float a = line->d[0] * line->d[0] + line->d[1] * line->d[1] + line->d[2] * line->d[2];
  line->four_a = 4.0f * a;
  line->two_a = 2.0f * a;
  line->sign = extent > 0.0f ? 1.0f : -1.0f;
  line->span = std::fabs(extent);
  return extent != 0.0f;
}

// The row and the columns its shadowed intervals are built for.
struct row_place {
  std::int32_t y;
  float centre_y;  // y + 0.5
  std::int32_t left_x, right_x;
};

// A pass of the light rows: up to four lights, or up to eight where the
// processor has AVX and more than four follow. Its records lie right after it
// in the frame memory (the polygon's first record after its first group), and
// it keeps what the passes take that does not change along the polygon: in
// lanes the records' position, radius and radius squared (the lanes past the
// count those of the group's first record, of its fifth in the upper four;
// the upper four are filled only in a group of more than four, the only one
// whose pass reads them), and the near value, N - 0.5, the brightness
// resistance and the projections.
struct alignas(32) light_group {
  float x[8];
  float y[8];
  float z[8];
  float radius[8];
  float radius_squared[8];
  light_group* next;
  std::int32_t count;
  float near, target;
  float brightness_resistance;
  void (*project)(float out[2], const float point[3]);
  void (*project_x4)(float out[4], const float x[4], const float z[4]);
};

static_assert(sizeof(light_group) % alignof(light_record) == 0);

inline light_record* group_records(light_group* g) { return reinterpret_cast<light_record*>(g + 1); }
inline light_group* first_group(const span_light_state* s) { return reinterpret_cast<light_group*>(s->lights) - 1; }

// The light rows' lanes: four floats (__m128), or eight (lanes8) for the
// AVX form that takes up to eight lights at once. Both are written with the
// vector operators, which give the single-precision operation of each lane
// (the same as the scalar one); the few helpers below differ by width.
typedef float lanes8 __attribute__((vector_size(32)));

// The helpers of the eight lanes return 32-byte vectors (their arguments go
// by reference); they are always inlined into the AVX function, so no call
// passes one, and the warning on that calling convention is off (to the end
// of the file, where the templates are instantiated).
#pragma GCC diagnostic ignored "-Wpsabi"

template <class V>
constexpr std::int32_t lane_count = sizeof(V) / sizeof(float);

template <class V>
struct lane_array {
  alignas(sizeof(V)) float v[lane_count<V>];
};

template <class V>
inline __attribute__((always_inline)) void store_lanes(lane_array<V>* a, const V& x) {
  std::memcpy(a->v, &x, sizeof x);
}

template <class V>
inline __attribute__((always_inline)) V splat(float x) {
  if constexpr (lane_count<V> == 4) {
    return _mm_set1_ps(x);
  } else {
    // Both halves from the four-lane splat: built lane by lane, g++ takes
    // five instructions for it where AVX lacks a broadcast from a register.
    const __m128 half = _mm_set1_ps(x);
    return __builtin_shufflevector(half, half, 0, 1, 2, 3, 0, 1, 2, 3);
  }
}

// mask's lanes are all ones or all zeros (the AVX forms take one blend
// instruction for it).
template <class V, class M>
inline __attribute__((always_inline)) V blend(const M& mask, const V& if_set, const V& if_clear) {
  return mask < 0 ? if_set : if_clear;
}

// The eight-lane forms call the AVX builtins: they are inlined only into the
// AVX pass, which is where those are expanded. Clang checks a builtin's
// target against the function that holds it, so there (the fuzz build) they
// take the two halves' SSE forms (the same roots and bits).
inline __attribute__((always_inline)) __m128 lane_sqrt(__m128 v) { return _mm_sqrt_ps(v); }
#if defined(__clang__)
inline __attribute__((always_inline)) lanes8 lane_sqrt(const lanes8& v) {
  __m128 half[2];
  std::memcpy(half, &v, sizeof v);
  half[0] = _mm_sqrt_ps(half[0]);
  half[1] = _mm_sqrt_ps(half[1]);
  lanes8 out;
  std::memcpy(&out, half, sizeof out);
  return out;
}
#else
inline __attribute__((always_inline)) lanes8 lane_sqrt(const lanes8& v) { return __builtin_ia32_sqrtps256(v); }
#endif

// One bit a lane, as _mm_movemask_ps (_mm256_movemask_ps).
template <class M>
inline __attribute__((always_inline)) std::int32_t lane_bits(const M& mask) {
  if constexpr (sizeof(M) == 16) {
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask));
  } else {
#if defined(__clang__)
    __m128 half[2];
    std::memcpy(half, &mask, sizeof mask);
    return _mm_movemask_ps(half[0]) | (_mm_movemask_ps(half[1]) << 4);
#else
    return __builtin_ia32_movmskps256(reinterpret_cast<lanes8>(mask));
#endif
  }
}

template <class V>
inline __attribute__((always_inline)) V load_lanes(const float* from) {
  V v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

// |a - b| per lane, (dx dx + dy dy) + dz dz as the scalar sum.
template <class V>
inline __attribute__((always_inline)) V distance(const V& ax, const V& ay, const V& az, const V& bx, const V& by,
                                                   const V& bz) {
  const V dx = ax - bx;
  const V dy = ay - by;
  const V dz = az - bz;
  return lane_sqrt((dx * dx + dy * dy) + dz * dz);
}

// The lights of up to one record a lane on a light row (the operations of
// each lane are those of one light, in the same order): the chord of each
// sphere on the row's line, its columns and its tent; active (and active on
// the light row) 0 for a light that misses the row, and the shadowed
// intervals of the others.
// The projections go through the hook's four-point form where it has one
// (the lanes of lights that miss the row are projected too and not used),
// else through the hook one point at a time.
template <class V>
inline __attribute__((always_inline)) void light_lanes(light_group* g, const float left[3], const float right[3],
                                                      const row_place& place) {
  constexpr std::int32_t n = lane_count<V>;
  light_record* const records = group_records(g);
  const std::int32_t count = g->count;
  row_line line;
  if (!make_row_line(&line, left, right)) {
    for (std::int32_t j = 0; j < count; ++j) {
      records[j].active = 0;
      records[j].active_on_light_row = 0;
      records[j].intervals = nullptr;
    }
    return;
  }
  const V px = load_lanes<V>(g->x);
  const V py = load_lanes<V>(g->y);
  const V pz = load_lanes<V>(g->z);
  const V radius = load_lanes<V>(g->radius);
  const V zero = splat<V>(0.0f);
  const V elx = splat<V>(line.el[0]), ely = splat<V>(line.el[1]), elz = splat<V>(line.el[2]);
  const V dx = splat<V>(line.d[0]), dy = splat<V>(line.d[1]), dz = splat<V>(line.d[2]);
  // The line as P(s) = E_L + s x D.
  const V ex = elx - px;
  const V ey = ely - py;
  const V ez = elz - pz;
  const V b = splat<V>(2.0f) * ((dx * ex + dy * ey) + dz * ez);
  const V c = ((ex * ex + ey * ey) + ez * ez) - load_lanes<V>(g->radius_squared);
  const V disc = b * b - splat<V>(line.four_a) * c;
  const auto meets = (radius > zero) & (disc > zero);
  // max(disc, 0) as _mm_max_ps: 0 where disc is not greater (NaN included).
  const V root = lane_sqrt(blend(disc > zero, disc, zero));
  const V minus_b = -b;
  const V two_a = splat<V>(line.two_a);
  const V s1 = (minus_b - root) / two_a;
  const V s2 = (minus_b + root) / two_a;
  const V half = splat<V>(0.5f);
  const V p1x = elx + dx * s1;
  const V p1y = ely + dy * s1;
  const V p1z = elz + dz * s1;
  const V p2x = elx + dx * s2;
  const V p2y = ely + dy * s2;
  const V p2z = elz + dz * s2;
  const V mx = (p1x + p2x) * half;
  const V my = (p1y + p2y) * half;
  const V mz = (p1z + p2z) * half;
  const V near = splat<V>(g->near);
  const auto p1_near = p1z < near;
  const auto p2_near = p2z < near;
  // The live lanes as bits: a vector mask here costs the compiler a select.
  const std::int32_t p1_near_lanes = lane_bits(p1_near);
  const std::int32_t p2_near_lanes = lane_bits(p2_near);
  const std::int32_t alive_lanes = lane_bits(meets) & ~(p1_near_lanes & p2_near_lanes);
  // A chord end nearer than the near value moves along the chord to depth
  // N - 0.5; each end is moved only where a live lane needs it (a live lane
  // has at most one end nearer, and the lanes of dead ones are not used).
  lane_array<V> q1x, q1y, q1z, q2x, q2y, q2z, m_x, m_y, m_z;
  if ((p1_near_lanes & alive_lanes) == 0) {
    store_lanes(&q1x, p1x);
    store_lanes(&q1y, p1y);
    store_lanes(&q1z, p1z);
  } else {
    const V f1 = (splat<V>(g->target) - p2z) / (p1z - p2z);
    store_lanes(&q1x, blend(p1_near, p2x + (p1x - p2x) * f1, p1x));
    store_lanes(&q1y, blend(p1_near, p2y + (p1y - p2y) * f1, p1y));
    store_lanes(&q1z, blend(p1_near, p2z + (p1z - p2z) * f1, p1z));
  }
  if ((p2_near_lanes & alive_lanes) == 0) {
    store_lanes(&q2x, p2x);
    store_lanes(&q2y, p2y);
    store_lanes(&q2z, p2z);
  } else {
    const V f2 = (splat<V>(g->target) - p1z) / (p2z - p1z);
    store_lanes(&q2x, blend(p2_near, p1x + (p2x - p1x) * f2, p2x));
    store_lanes(&q2y, blend(p2_near, p1y + (p2y - p1y) * f2, p2y));
    store_lanes(&q2z, blend(p2_near, p1z + (p2z - p1z) * f2, p2z));
  }
  store_lanes(&m_x, mx);
  store_lanes(&m_y, my);
  store_lanes(&m_z, mz);

  // The tent: linear in the light row parameter on each side of M.
  const V h = distance(mx, my, mz, p1x, p1y, p1z);
  const V dl = distance(elx, ely, elz, mx, my, mz);
  const V dr = distance(splat<V>(line.er[0]), splat<V>(line.er[1]), splat<V>(line.er[2]), mx, my, mz);
  const V peak_factor = ((radius - distance(mx, my, mz, px, py, pz)) / radius) * splat<V>(g->brightness_resistance);
  // M's place along D in the dominant coordinate: before E_L, beyond E_R or between.
  const V along = ((line.k == 2 ? mz : mx) - (line.k == 2 ? elz : elx)) * splat<V>(line.sign);
  const auto before = along < zero;
  const auto beyond = ~before & (along > splat<V>(line.span));
  const V sa = h + dl, sb = h - dl, sc = h + dr, sd = h - dr;
  const V ca = sc - sa, db = sd - sb, cb = sc - sb, da = sd - sa;
  // Rising and falling base and slope as factors of the peak: each lane's
  // numerator chosen, then divided by h.
  lane_array<V> rb, rs, fb, fs, pf;
  store_lanes(&rb, blend(before, sa, sb) / h);
  store_lanes(&rs, blend(before, ca, blend(beyond, db, cb)) / h);
  store_lanes(&fb, blend(before, sb, sa) / h);
  store_lanes(&fs, blend(before, db, blend(beyond, ca, da)) / h);
  store_lanes(&pf, peak_factor);
  const std::int32_t before_lanes = lane_bits(before);
  // M projected for the middle where it is between the ends or not nearer
  // than the near value; else the middle is the end it lies beyond.
  const std::int32_t middle_lanes = lane_bits(~(before | beyond) | (mz >= near));

  lane_array<V> first_x, last_x, middle_x;
  if (alive_lanes != 0) {
    const auto project_x4 = g->project_x4;
    if (project_x4 != nullptr) {
      project_x4(first_x.v, q1x.v, q1z.v);
      project_x4(last_x.v, q2x.v, q2z.v);
      project_x4(middle_x.v, m_x.v, m_z.v);
      if (n == 8 && (alive_lanes >> 4) != 0) {
        project_x4(first_x.v + 4, q1x.v + 4, q1z.v + 4);
        project_x4(last_x.v + 4, q2x.v + 4, q2z.v + 4);
        project_x4(middle_x.v + 4, m_x.v + 4, m_z.v + 4);
      }
    } else {
      for (std::int32_t j = 0; j < count; ++j) {
        if ((alive_lanes >> j & 1) == 0) continue;
        float out[2];
        const float q1[3] = {q1x.v[j], q1y.v[j], q1z.v[j]};
        g->project(out, q1);
        first_x.v[j] = out[0];
        const float q2[3] = {q2x.v[j], q2y.v[j], q2z.v[j]};
        g->project(out, q2);
        last_x.v[j] = out[0];
        const float m[3] = {m_x.v[j], m_y.v[j], m_z.v[j]};
        g->project(out, m);
        middle_x.v[j] = out[0];
      }
    }
  }

  // Each record's values, and its shadowed intervals on the row where it is
  // lit and its outlines have begun.
  for (std::int32_t j = 0; j < count; ++j) {
    light_record* r = records + j;
    r->intervals = nullptr;
    std::int32_t on = 0;
    // Only the columns are kept: nothing reads the x they are rounded from.
    if ((alive_lanes >> j & 1) != 0) {
      r->first_column = static_cast<std::int32_t>(clip__round(first_x.v[j]));
      r->last_column = static_cast<std::int32_t>(clip__round(last_x.v[j]));
      if (r->first_column != r->last_column) {
        if ((middle_lanes >> j & 1) != 0) {
          r->middle_column = static_cast<std::int32_t>(clip__round(middle_x.v[j]));
        } else if ((before_lanes >> j & 1) != 0) {
          r->middle_column = r->first_column;
        } else {
          r->middle_column = r->last_column;
        }
        // Per channel in the lanes (the fourth is 0).
        const __m128 peak = _mm_mul_ps(_mm_set1_ps(pf.v[j]), _mm_load_ps(r->colour));
        _mm_store_ps(r->rising_base, _mm_mul_ps(_mm_set1_ps(rb.v[j]), peak));
        _mm_store_ps(r->rising_slope, _mm_mul_ps(_mm_set1_ps(rs.v[j]), peak));
        _mm_store_ps(r->falling_base, _mm_mul_ps(_mm_set1_ps(fb.v[j]), peak));
        _mm_store_ps(r->falling_slope, _mm_mul_ps(_mm_set1_ps(fs.v[j]), peak));
        on = 1;
      }
    }
    r->active = on;
    r->active_on_light_row = on;
    if (on != 0 && span_light__outline_begun(r, place.y)) {
      build_intervals(r, place.y, place.centre_y, place.left_x, place.right_x);
    }
  }
}

// The light row is built for SSE and for AVX encoding, with the four-lane
// pass inline. Under ThreadSanitizer one plain version: the clones' resolver
// runs while the program is relocated, before the sanitizer's runtime is up,
// and its instrumented code crashes there. Clang (the fuzz build) does not
// let a function that the header's inline row set-up already calls become
// multiversioned, so it gets the plain version too (the same pixels).
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define VESK_LIGHT_ROW_CLONES
#else
#define VESK_LIGHT_ROW_CLONES __attribute__((target_clones("avx", "default")))
#endif

// Five to eight lights a pass, where the processor has AVX (each lane gives
// the values of the four-lane form). The place goes by value (in two
// registers): by address the light row would keep it in memory on every row
// for this rare call.
__attribute__((target("avx"))) void lights_on_row8(light_group* g, const float left[3], const float right[3],
                                                    row_place place) {
  light_lanes<lanes8>(g, left, right, place);
}

// The passes of a polygon's groups after its first (more than four lights,
// or more than eight with AVX): rare, so out of line.
__attribute__((noinline)) void later_passes(light_group* g, const float left[3], const float right[3],
                                            row_place place) {
  for (; g != nullptr; g = g->next) {
    if (g->count > 4) {
      lights_on_row8(g, left, right, place);
    } else {
      light_lanes<__m128>(g, left, right, place);
    }
  }
}

bool has_avx() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") != 0;
}

const bool avx_available = has_avx();
bool eight_lanes_on = avx_available;

// *r = light_record{} in 16-byte stores (the compiler's string store takes
// an instruction a word).
inline void zero_record(light_record* r) {
  static_assert(sizeof(light_record) % 16 == 0 && alignof(light_record) == 16);
  auto* bytes = reinterpret_cast<std::uint8_t*>(r);
  for (std::size_t k = 0; k < sizeof(light_record); k += 16) {
    _mm_store_ps(reinterpret_cast<float*>(bytes + k), _mm_setzero_ps());
  }
}

// Inserts the scanner into the chain by top row (after those of the same row).
void chain_by_top_row(shadow_scanner** head, shadow_scanner* sc) {
  shadow_scanner** link = head;
  while (*link != nullptr && (*link)->top_row <= sc->top_row) link = &(*link)->next;
  sc->next = *link;
  *link = sc;
}

}  // namespace

void span_light__polygon_setup(span_light_state* s, const polygon_record* polygon, const float base[3],
                               std::int32_t first_row, span_light_memory* memory) {
  for (int i = 0; i < 3; ++i) s->base[i] = base[i];
  s->brightness_resistance = polygon->brightness_resistance;
  const std::int32_t n1 = engine.light_interpolation_row_number + 1;
  s->row_counter = ((first_row % n1) + n1) % n1;
  s->forced = 1;
  s->light_row = 0;
  s->lights = nullptr;
  const engine_hooks& hooks = engine__hooks();
  s->project = hooks.project_point;
  s->project_x4 = hooks.project_x4;
  if (polygon->light_list == nullptr) return;
  if (memory == nullptr) {
    static span_light_memory frame_memory;
    frame_memory.top = memory__need_new_work_memory_pointer();
    frame_memory.end = engine.frame_end;
    memory = &frame_memory;
  }
  s->memory = memory;
  std::uint8_t* top = memory->top;
  const std::uint8_t* memory_end = memory->end;
  std::int32_t remaining = 0;
  for (const engine_light_entry* e = polygon->light_list; e != nullptr; e = e->next) ++remaining;
  light_record** tail = &s->lights;
  light_group** group_tail = nullptr;
  engine_light_entry* e = polygon->light_list;
  while (e != nullptr) {
    // Four lights a pass, or up to eight where more follow and the processor
    // has AVX; the group, then its records, then their outlines' scanners.
    const std::int32_t n = std::min(remaining, remaining > 4 && eight_lanes_on ? 8 : 4);
    remaining -= n;
    auto* g = reinterpret_cast<light_group*>(
        frame_room(top, sizeof(light_group) + n * sizeof(light_record), memory_end, alignof(light_group)));
    light_record* records = group_records(g);
    top = reinterpret_cast<std::uint8_t*>(records + n);
    g->next = nullptr;
    g->count = n;
    g->near = static_cast<float>(engine.clip.near_value);
    g->target = g->near - 0.5f;
    g->brightness_resistance = s->brightness_resistance;
    g->project = s->project;
    g->project_x4 = s->project_x4;
    if (group_tail != nullptr) *group_tail = g;
    group_tail = &g->next;
    for (std::int32_t j = 0; j < n; ++j, e = e->next) {
      light_record* r = records + j;
      zero_record(r);
      r->memory = memory;
      const vector position = e->light.view_position;
      const vector colour = e->light.color;
      r->radius = e->light.radius;
      r->inverse_radius = 1.0f / r->radius;
      r->position[0] = position.x;
      r->position[1] = position.y;
      r->position[2] = position.z;
      r->colour[0] = colour.x * engine.channel_multiplier[0];
      r->colour[1] = colour.y * engine.channel_multiplier[1];
      r->colour[2] = colour.z * engine.channel_multiplier[2];
      r->colour[3] = 0.0f;
      if (e->last_shadow != nullptr) {
        std::uint8_t* polygon_start = engine_light_first_shadow(e);
        for (;;) {
          std::uint8_t* end = shadow_polygon_end(polygon_start);
          const std::uint8_t* points = shadow_polygon_points(polygon_start);
          const std::int32_t count = static_cast<std::int32_t>((end - points) / 8);
          if (count >= 3) {
            auto* sc = reinterpret_cast<shadow_scanner*>(frame_room(top, sizeof(shadow_scanner), memory_end));
            top = reinterpret_cast<std::uint8_t*>(sc + 1);
            sc->points = points;
            sc->count = count;
            std::int32_t first = 0;
            float least_x, top_y;
            point_of(sc, 0, &least_x, &top_y);
            float bottom_y = top_y;
            float greatest_x = least_x;
            for (std::int32_t i = 1; i < count; ++i) {
              float x, y;
              point_of(sc, i, &x, &y);
              if (y < top_y) {
                top_y = y;
                first = i;
              }
              if (y > bottom_y) bottom_y = y;
              if (x < least_x) least_x = x;
              if (x > greatest_x) greatest_x = x;
            }
            sc->top_row = clip__round(top_y);
            sc->bottom_row = clip__round(bottom_y);
            // Clamped so that a runaway outline cannot overflow the columns.
            sc->min_column =
                static_cast<std::int32_t>(std::clamp<long>(clip__round(least_x), -0x40000000L, 0x40000000L)) - 1;
            sc->max_column =
                static_cast<std::int32_t>(std::clamp<long>(clip__round(greatest_x), -0x40000000L, 0x40000000L)) + 1;
            set_walker_edge(sc, &sc->left, first, first == 0 ? count - 1 : first - 1);
            set_walker_edge(sc, &sc->right, first, first + 1 == count ? 0 : first + 1);
            chain_by_top_row(&r->outlines, sc);
          }
          if (polygon_start == e->last_shadow) break;
          polygon_start = end;
        }
      }
      *tail = r;
      tail = &r->next;
    }
    const std::int32_t lanes = n > 4 ? 8 : 4;
    for (std::int32_t j = 0; j < lanes; ++j) {
      const light_record* r = records + (j < n ? j : j < 4 ? 0 : 4);
      g->x[j] = r->position[0];
      g->y[j] = r->position[1];
      g->z[j] = r->position[2];
      g->radius[j] = r->radius;
      g->radius_squared[j] = r->radius * r->radius;
    }
  }
  memory->scratch_pointer = top;
  memory->scratch_mark = top;
}

namespace {

// The row's first drawn column is round(XL) with XL = 0.5 - P3 (one column
// less for the rounding of P3).
inline std::int32_t row_left_column(const float p[4]) {
  return static_cast<std::int32_t>(std::clamp<long>(clip__round(0.5f - p[3]), -0x40000000L, 0x40000000L)) - 1;
}

}  // namespace

bool span_light__eight_lanes() { return eight_lanes_on; }

void span_light__allow_eight_lanes(bool allowed) { eight_lanes_on = allowed && avx_available; }

void span_light__shadow_rows(light_record* r, std::int32_t y, const float p[4], std::int32_t right_x) {
  const float centre_y = static_cast<float>(y) + 0.5f;
  const std::int32_t left_x = row_left_column(p);
  r->intervals = nullptr;
  build_intervals(r, y, centre_y, left_x, right_x);
  for (r = r->next; r != nullptr; r = r->next) {
    r->active = r->active_on_light_row;
    r->intervals = nullptr;
    if (r->active != 0 && span_light__outline_begun(r, y)) build_intervals(r, y, centre_y, left_x, right_x);
  }
}

VESK_LIGHT_ROW_CLONES void span_light__light_row(span_light_state* s, std::int32_t y, const float left[3],
                                                 const float right[3], const float p[4]) {
  const std::int32_t right_x = s->right_x;
  const float centre_y = static_cast<float>(y) + 0.5f;
  const std::int32_t left_x = row_left_column(p);
  std::memcpy(s->q, p, sizeof s->q);
  s->forced = 0;
  const row_place place{y, centre_y, left_x, right_x};
  // The passes after the first go before it (each lights its own records):
  // the first pass, made last, then keeps nothing live for another.
  light_group* const first = first_group(s);
  if (first->next != nullptr) later_passes(first->next, left, right, place);
  if (first->count > 4) {
    lights_on_row8(first, left, right, place);
  } else {
    light_lanes<__m128>(first, left, right, place);
  }
}

const float* span_light__parameters(span_light_state* s, std::int32_t x, std::int32_t end) {
  // tl = dx x Q0 / (dx x Q1 + Q2) with dx = x + Q3: on a light row the
  // pixel's own t (Q = P there), which the span loop computes itself; on the
  // rows after it the same terms, computed here four columns at a time (the
  // lanes give the values of the scalar operations) into the light
  // interpolation row, with 1.0 where the denominator is zero.
  if (s->light_row != 0) return nullptr;
  float* row = reinterpret_cast<float*>(engine.light_interpolation_row);
  const float q0 = s->q[0];
  const float q1 = s->q[1];
  const float q2 = s->q[2];
  const float q3 = s->q[3];
  const __m128 p0 = _mm_set1_ps(q0);
  const __m128 p1 = _mm_set1_ps(q1);
  const __m128 p2 = _mm_set1_ps(q2);
  const __m128 p3 = _mm_set1_ps(q3);
  const __m128 one = _mm_set1_ps(1.0f);
  std::int32_t c = x;
  for (; c + 4 <= end; c += 4) {
    const __m128 dx = _mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(c), _mm_setr_epi32(0, 1, 2, 3))), p3);
    const __m128 denominator = _mm_add_ps(_mm_mul_ps(dx, p1), p2);
    const __m128 t = _mm_div_ps(_mm_mul_ps(dx, p0), denominator);
    const __m128 zero = _mm_cmpeq_ps(denominator, _mm_setzero_ps());
    _mm_storeu_ps(row + c, _mm_or_ps(_mm_and_ps(zero, one), _mm_andnot_ps(zero, t)));
  }
  for (; c < end; ++c) {
    const float dx = static_cast<float>(c) + q3;
    const float denominator = dx * q1 + q2;
    row[c] = denominator == 0.0f ? 1.0f : dx * q0 / denominator;
  }
  return row + x;
}

std::int32_t engine__polygon_light(float out[3], const polygon_record* polygon) {
  float base[3];
  engine__hooks().get_face_base_light(base, polygon->ambient);
  out[0] = base[0];
  out[1] = base[1];
  out[2] = base[2];
  float centre[3] = {0.0f, 0.0f, 0.0f};
  const std::int32_t n = static_cast<std::int32_t>(polygon->vertex_end - polygon->vertex_begin);
  for (const polygon_vertex* v = polygon->vertex_begin; v != polygon->vertex_end; ++v) {
    centre[0] += v->camera_x;
    centre[1] += v->camera_y;
    centre[2] += v->camera_z;
  }
  if (n > 0) {
    const float k = 1.0f / static_cast<float>(n);
    for (float& c : centre) c *= k;
  }
  for (const engine_light_entry* e = polygon->light_list; e != nullptr; e = e->next) {
    const float radius = e->light.radius;
    if (radius == 0.0f) continue;
    const vector p = e->light.view_position;
    const vector colour = e->light.color;
    const float to[3] = {p.x - centre[0], p.y - centre[1], p.z - centre[2]};
    const float d = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
    if (!(d < radius)) continue;
    float k = 1.0f;
    if (radius > 30.0f && d != 0.0f) {
      float e1 = 0.0f;
      for (int i = 0; i < 3; ++i) {
        const float diff = to[i] / d - polygon->normal[i];
        e1 += diff * diff;
      }
      if (e1 < 1e-10f) e1 = 0.0f;
      float e2 = e1 * e1;
      if (e2 < 1e-10f) e2 = 0.0f;
      float e4 = e2 * e2;
      if (e4 < 1e-10f) e4 = 0.0f;
      k = 1.0f - e4 * polygon->transparency;
      if (k < 0.0f) k = 0.0f;
    }
    out[0] += colour.x * k * polygon->brightness_resistance;
    out[1] += colour.y * k * polygon->brightness_resistance;
    out[2] += colour.z * k * polygon->brightness_resistance;
  }
  return 1;
}
