#include "render/raster/span_light.h"

#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "render/engine.h"
#include "render/face.h"
#include "render/light/ambient_light.h"
#include "render/light/received_light.h"
#include "render/raster/clip.h"
#include "render/raster/engine_hooks.h"
#include "render/scene/scene_light.h"

namespace {

constexpr const char* memory_full = "memory__need_new_work_memory_pointer: polygon work memory is full";

// Room for `bytes` at p within the frame memory, or the engine's report.
std::uint8_t* frame_room(std::uint8_t* p, std::size_t bytes) {
  const std::size_t align = alignof(light_record);
  auto address = reinterpret_cast<std::uintptr_t>(p);
  address = (address + align - 1) & ~(std::uintptr_t(align) - 1);
  auto* q = reinterpret_cast<std::uint8_t*>(address);
  if (q > engine.frame_end || static_cast<std::size_t>(engine.frame_end - q) < bytes) engine_error_fatal(memory_full);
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
inline shadow_interval* take_interval() {
  std::uint8_t* p = engine.scratch_pointer;
  if (engine.frame_end - p < engine_scratch_record_size) engine_error_fatal(memory_full);
  engine.scratch_pointer = p + engine_scratch_record_size;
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
  shadow_interval* n = take_interval();
  n->start = left;
  n->end = right;
  n->next = *link;
  *link = n;
}

// The scanners are chained by top row (the union of the intervals does not
// depend on their order): the walk stops at the first that has not begun.
void build_intervals(light_record* r, std::int32_t y, float centre_y) {
  r->intervals = nullptr;
  const std::int32_t first_column = r->first_column;
  const std::int32_t last_column = r->last_column;
  shadow_scanner** link = &r->outlines;
  while (*link != nullptr) {
    shadow_scanner* sc = *link;
    if (sc->top_row > y) break;
    if (sc->bottom_row <= y) {
      *link = sc->next;
      continue;
    }
    link = &sc->next;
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

inline float length(const float a[3], const float b[3]) {
  const float dx = a[0] - b[0];
  const float dy = a[1] - b[1];
  const float dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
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
  float near, target;  // the near value and N - 0.5
  void (*project)(float out[2], const float point[3]);
  float brightness_resistance;
};

inline float screen_x(const row_line& line, const float p[3]) {
  float out[2];
  line.project(out, p);
  return out[0];
}

// The light on a light row: the chord of its sphere on the row's line, its
// columns and its tent. 0 when it misses the row.
std::int32_t light_on_row(light_record* r, const row_line& line) {
  if (!(r->radius > 0.0f)) return 0;
  const float* el = line.el;
  const float* er = line.er;
  const float* d = line.d;
  // The line as P(s) = E_L + s x D.
  const float ex = el[0] - r->position[0];
  const float ey = el[1] - r->position[1];
  const float ez = el[2] - r->position[2];
  const float b = 2.0f * (d[0] * ex + d[1] * ey + d[2] * ez);
  const float c = ex * ex + ey * ey + ez * ez - r->radius * r->radius;
  const float disc = b * b - line.four_a * c;
  if (!(disc > 0.0f)) return 0;
  const float root = std::sqrt(disc);
  const float s1 = (-b - root) / line.two_a;
  const float s2 = (-b + root) / line.two_a;
  float p1[3], p2[3], m[3];
  for (int i = 0; i < 3; ++i) {
    p1[i] = el[i] + d[i] * s1;
    p2[i] = el[i] + d[i] * s2;
    m[i] = (p1[i] + p2[i]) * 0.5f;
  }
  const float near = line.near;
  const bool p1_near = p1[2] < near;
  const bool p2_near = p2[2] < near;
  if (p1_near && p2_near) return 0;
  // A chord end nearer than the near value moves along the chord to depth N - 0.5.
  float q1[3] = {p1[0], p1[1], p1[2]};
  float q2[3] = {p2[0], p2[1], p2[2]};
  if (p1_near) {
    const float f = (line.target - p2[2]) / (p1[2] - p2[2]);
    for (int i = 0; i < 3; ++i) q1[i] = p2[i] + (p1[i] - p2[i]) * f;
  }
  if (p2_near) {
    const float f = (line.target - p1[2]) / (p2[2] - p1[2]);
    for (int i = 0; i < 3; ++i) q2[i] = p1[i] + (p2[i] - p1[i]) * f;
  }
  r->first_x = screen_x(line, q1);
  r->last_x = screen_x(line, q2);
  r->first_column = static_cast<std::int32_t>(clip__round(r->first_x));
  r->last_column = static_cast<std::int32_t>(clip__round(r->last_x));
  if (r->first_column == r->last_column) return 0;

  // The tent: linear in the light row parameter on each side of M.
  const float h = length(m, p1);
  const float dl = length(el, m);
  const float dr = length(er, m);
  const float peak_factor = (r->radius - length(m, r->position)) / r->radius * line.brightness_resistance;
  // M's place along D in the dominant coordinate.
  const float along = (m[line.k] - el[line.k]) * line.sign;
  float rb, rs, fb, fs;  // rising and falling base and slope, as factors of the peak
  if (along < 0.0f) {
    r->middle_x = m[2] >= near ? screen_x(line, m) : r->first_x;
    r->middle_column = m[2] >= near ? static_cast<std::int32_t>(clip__round(r->middle_x)) : r->first_column;
    rb = (h + dl) / h;
    rs = ((h + dr) - (h + dl)) / h;
    fb = (h - dl) / h;
    fs = ((h - dr) - (h - dl)) / h;
  } else if (along > line.span) {
    r->middle_x = m[2] >= near ? screen_x(line, m) : r->last_x;
    r->middle_column = m[2] >= near ? static_cast<std::int32_t>(clip__round(r->middle_x)) : r->last_column;
    rb = (h - dl) / h;
    rs = ((h - dr) - (h - dl)) / h;
    fb = (h + dl) / h;
    fs = ((h + dr) - (h + dl)) / h;
  } else {
    r->middle_x = screen_x(line, m);
    r->middle_column = static_cast<std::int32_t>(clip__round(r->middle_x));
    rb = (h - dl) / h;
    rs = ((h + dr) - (h - dl)) / h;
    fb = (h + dl) / h;
    fs = ((h - dr) - (h + dl)) / h;
  }
  // Per channel in the lanes (the fourth is 0).
  const __m128 peak = _mm_mul_ps(_mm_set1_ps(peak_factor), _mm_load_ps(r->colour));
  _mm_store_ps(r->rising_base, _mm_mul_ps(_mm_set1_ps(rb), peak));
  _mm_store_ps(r->rising_slope, _mm_mul_ps(_mm_set1_ps(rs), peak));
  _mm_store_ps(r->falling_base, _mm_mul_ps(_mm_set1_ps(fb), peak));
  _mm_store_ps(r->falling_slope, _mm_mul_ps(_mm_set1_ps(fs), peak));
  return 1;
}

inline void min_to(std::int32_t* a, std::int32_t b) {
  if (b < *a) *a = b;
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
                               std::int32_t first_row) {
  for (int i = 0; i < 3; ++i) s->base[i] = base[i];
  s->brightness_resistance = polygon->source_face->brightness_resistance;
  const std::int32_t n1 = engine.light_interpolation_row_number + 1;
  s->row_counter = ((first_row % n1) + n1) % n1;
  s->forced = 1;
  s->light_row = 0;
  s->lights = nullptr;
  if (polygon->light_list == nullptr) return;
  std::uint8_t* top = memory__need_new_work_memory_pointer();
  light_record** tail = &s->lights;
  for (engine_light_entry* e = polygon->light_list; e != nullptr; e = e->next) {
    auto* r = reinterpret_cast<light_record*>(frame_room(top, sizeof(light_record)));
    top = reinterpret_cast<std::uint8_t*>(r + 1);
    *r = light_record{};
    const scene_light* light = e->light;
    vector position;
    vector colour;
    scene_light::get_view_position(&position, light);
    scene_light::get_raw_color(&colour, light);
    r->radius = scene_light::get_radius(light);
    r->inverse_radius = 1.0f / r->radius;
    r->position[0] = position.x;
    r->position[1] = position.y;
    r->position[2] = position.z;
    r->colour[0] = colour.x * engine.channel_multiplier[0];
    r->colour[1] = colour.y * engine.channel_multiplier[1];
    r->colour[2] = colour.z * engine.channel_multiplier[2];
    r->colour[3] = 0.0f;
    if (e->last_shadow != nullptr) {
      std::uint8_t* polygon_start = received_light_first_shadow(e);
      for (;;) {
        std::uint8_t* end = shadow_polygon_end(polygon_start);
        const std::uint8_t* points = shadow_polygon_points(polygon_start);
        const std::int32_t count = static_cast<std::int32_t>((end - points) / 8);
        if (count >= 3) {
          auto* sc = reinterpret_cast<shadow_scanner*>(frame_room(top, sizeof(shadow_scanner)));
          top = reinterpret_cast<std::uint8_t*>(sc + 1);
          sc->points = points;
          sc->count = count;
          std::int32_t first = 0;
          float top_y = 0.0f;
          float bottom_y = 0.0f;
          for (std::int32_t i = 0; i < count; ++i) {
            float x, y;
            point_of(sc, i, &x, &y);
            if (i == 0 || y < top_y) {
              top_y = y;
              first = i;
            }
            if (i == 0 || y > bottom_y) bottom_y = y;
          }
          sc->top_row = clip__round(top_y);
          sc->bottom_row = clip__round(bottom_y);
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
  memory__scratch_begin(top);
}

void span_light__row_step(span_light_state* s, std::int32_t d) {
  const std::int32_t n = engine.light_interpolation_row_number;
  s->row_counter += d;
  if (s->row_counter > n) {
    s->row_counter %= n + 1;
    if (d > n) s->forced = 1;
  }
}

void span_light__row_setup(span_light_state* s, std::int32_t y, const float left[3], const float right[3],
                           const float p[4], std::int32_t right_x) {
  s->right_x = right_x;
  if (s->lights == nullptr) return;
  s->light_row = (s->forced != 0 || s->row_counter == 0) ? 1 : 0;
  memory__scratch_rewind();
  const float centre_y = static_cast<float>(y) + 0.5f;
  if (s->light_row != 0) {
    for (int i = 0; i < 4; ++i) s->q[i] = p[i];
    s->forced = 0;
    row_line line;
    line.el = left;
    line.er = right;
    for (int i = 0; i < 3; ++i) line.d[i] = right[i] - left[i];
    line.k = std::fabs(line.d[2]) >= std::fabs(line.d[0]) ? 2 : 0;
    // A row whose line has no extent in its dominant coordinate meets no light.
    const bool degenerate = line.d[line.k] == 0.0f;
    const float a = line.d[0] * line.d[0] + line.d[1] * line.d[1] + line.d[2] * line.d[2];
    line.four_a = 4.0f * a;
    line.two_a = 2.0f * a;
    line.sign = line.d[line.k] > 0.0f ? 1.0f : -1.0f;
    line.span = std::fabs(line.d[line.k]);
    line.near = static_cast<float>(engine.clip.near_value);
    line.target = line.near - 0.5f;
    line.project = engine__hooks().project_point;
    line.brightness_resistance = s->brightness_resistance;
    for (light_record* r = s->lights; r != nullptr; r = r->next) {
      r->active = degenerate ? 0 : light_on_row(r, line);
      r->active_on_light_row = r->active;
      r->intervals = nullptr;
      if (r->active != 0 && r->outlines != nullptr) build_intervals(r, y, centre_y);
    }
    return;
  }
  for (light_record* r = s->lights; r != nullptr; r = r->next) {
    r->active = r->active_on_light_row;
    r->intervals = nullptr;
    if (r->active != 0 && r->outlines != nullptr) build_intervals(r, y, centre_y);
  }
}

void span_light__segment(span_light_state* s, std::int32_t x, float base[3], float slope[3],
                         std::int32_t* next_break) {
  __m128 b = _mm_setr_ps(s->base[0], s->base[1], s->base[2], 0.0f);
  __m128 k = _mm_setzero_ps();
  std::int32_t nb = s->right_x;
  for (light_record* r = s->lights; r != nullptr; r = r->next) {
    if (r->active == 0) continue;
    if (x >= r->last_column) {
      r->active = 0;
      continue;
    }
    const std::int32_t first_column = r->first_column;
    if (x < first_column) {
      const shadow_interval* i = r->intervals;
      if (i != nullptr && i->start <= first_column && first_column < i->end) {
        min_to(&nb, i->end);
      } else {
        min_to(&nb, first_column);
      }
      continue;
    }
    shadow_interval* i = r->intervals;
    while (i != nullptr && i->end <= x) i = i->next;
    r->intervals = i;
    const bool shadowed = i != nullptr && i->start <= x;
    if (i != nullptr) min_to(&nb, shadowed ? i->end : i->start);
    const std::int32_t middle_column = r->middle_column;
    if (x >= middle_column) {
      min_to(&nb, r->last_column);
      if (!shadowed) {
        b = _mm_add_ps(b, _mm_load_ps(r->falling_base));
        k = _mm_add_ps(k, _mm_load_ps(r->falling_slope));
      }
    } else {
      if (i != nullptr && i->start <= middle_column && middle_column < i->end) {
        min_to(&nb, i->end);
      } else {
        min_to(&nb, middle_column);
      }
      if (!shadowed) {
        b = _mm_add_ps(b, _mm_load_ps(r->rising_base));
        k = _mm_add_ps(k, _mm_load_ps(r->rising_slope));
      }
    }
  }
  alignas(16) float lanes[2][4];
  _mm_store_ps(lanes[0], b);
  _mm_store_ps(lanes[1], k);
  for (int c = 0; c < 3; ++c) {
    base[c] = lanes[0][c];
    slope[c] = lanes[1][c];
  }
  *next_break = nb;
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
  const face* f = polygon->source_face;
  float base[3];
  engine__hooks().get_face_base_light(base, f->ambient);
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
    const float radius = scene_light::get_radius(e->light);
    if (radius == 0.0f) continue;
    vector p;
    vector colour;
    scene_light::get_view_position(&p, e->light);
    scene_light::get_raw_color(&colour, e->light);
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
      k = 1.0f - e4 * f->transparency;
      if (k < 0.0f) k = 0.0f;
    }
    out[0] += colour.x * k * f->brightness_resistance;
    out[1] += colour.y * k * f->brightness_resistance;
    out[2] += colour.z * k * f->brightness_resistance;
  }
  return 1;
}
