// Span drawing: every listed polygon's remaining spans, row by row, with
// perspective-correct texture coordinates, lit by the polygon's base colour
// (the dynamic lights add their segments to the same light factors).
#include "render/raster/draw_polygon.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "render/raster/clip.h"
#include "render/render_hooks.h"
#include "render/raster/span_buffer.h"
#include "render/raster/span_kernel.h"
#include "render/raster/span_light.h"

namespace {

struct draw_vertex {
  float screen_x, screen_y;
  float camera_x, camera_y, camera_z;
  float u, v;
};

// The two edge walkers of a polygon, the left one in lane 0 and the right
// one in lane 1, so that a row evaluates both with the same packed
// operations (the unused lanes stay finite). Per side: the edge's start
// point and its differences to the end point, taken once per edge.
struct edge_pair {
  alignas(16) float screen_y[4];
  alignas(16) float a[4];
  alignas(16) float b[4];
  alignas(16) float c[4];
  // screen x, camera z, u, v and their steps: x per row, the rest per t.
  alignas(16) float start[2][4];
  alignas(16) float delta[2][4];
  // camera x, y of the left side, then of the right, for the lighting.
  alignas(16) float camera_xy[4];
  alignas(16) float d_camera_xy[4];
  long end_row[2];
};

void init_edges(edge_pair& e) {
  e = edge_pair{};
  e.c[2] = 1.0f;
  e.c[3] = 1.0f;
}

void set_edge(edge_pair& e, std::int32_t side, const draw_vertex* p, const draw_vertex* q) {
  const float inverse = engine.inverse_perspective;
  e.end_row[side] = clip__round(q->screen_y);
  e.screen_y[side] = p->screen_y;
  e.a[side] = p->camera_z * inverse;
  e.b[side] = p->camera_z * inverse - q->camera_z * inverse;
  e.c[side] = q->camera_z * inverse * (q->screen_y - p->screen_y);
  float* start = e.start[side];
  float* delta = e.delta[side];
  start[0] = p->screen_x;
  start[1] = p->camera_z;
  start[2] = p->u;
  start[3] = p->v;
  delta[0] = (q->screen_x - p->screen_x) / (q->screen_y - p->screen_y);
  delta[1] = q->camera_z - p->camera_z;
  delta[2] = q->u - p->u;
  delta[3] = q->v - p->v;
  e.camera_xy[2 * side] = p->camera_x;
  e.camera_xy[2 * side + 1] = p->camera_y;
  e.d_camera_xy[2 * side] = q->camera_x - p->camera_x;
  e.d_camera_xy[2 * side + 1] = q->camera_y - p->camera_y;
}

// Both edges' values at row y: per side (x, camera z, u, v) and, for the
// lighting, (camera x, camera y) of both sides in one. Every lane takes the operations of the
// one-value form: s = y + 0.5 - screen y, t = s a / (s b + c), x = start +
// slope s, the rest start + difference t.
struct edge_rows {
  __m128 left, right;
  __m128 xy;
};

template <bool lit>
inline __attribute__((always_inline)) edge_rows evaluate(const edge_pair& e, std::int32_t y) {
  const __m128 s = _mm_sub_ps(_mm_set1_ps(static_cast<float>(y) + 0.5f), _mm_load_ps(e.screen_y));
  const __m128 t = _mm_div_ps(_mm_mul_ps(s, _mm_load_ps(e.a)),
                              _mm_add_ps(_mm_mul_ps(s, _mm_load_ps(e.b)), _mm_load_ps(e.c)));
  const __m128 st = _mm_unpacklo_ps(s, t);  // s left, t left, s right, t right
  const __m128 left_factor = _mm_shuffle_ps(st, st, _MM_SHUFFLE(1, 1, 1, 0));
  const __m128 right_factor = _mm_shuffle_ps(st, st, _MM_SHUFFLE(3, 3, 3, 2));
  edge_rows r;
  r.left = _mm_add_ps(_mm_load_ps(e.start[0]), _mm_mul_ps(_mm_load_ps(e.delta[0]), left_factor));
  r.right = _mm_add_ps(_mm_load_ps(e.start[1]), _mm_mul_ps(_mm_load_ps(e.delta[1]), right_factor));
  if (lit) {
    // t left, t left, t right, t right
    r.xy = _mm_add_ps(_mm_load_ps(e.camera_xy), _mm_mul_ps(_mm_load_ps(e.d_camera_xy), _mm_unpacklo_ps(t, t)));
  } else {
    r.xy = _mm_setzero_ps();
  }
  return r;
}

// The pixels of one lit span, light segment by light segment. With
// base_only (the polygon's brightness resistance is 0, so that its lights'
// factors are zeros unless a light's tent is degenerate) and zero_lanes
// (every light's factors of the last light row are zeros), a span whose
// light row parameter is finite is drawn in one call of `constant`, the span
// loop for the polygon's constant factors: every segment would have the base
// colour's factors with no slope, base + 0 x t = base at every pixel.
template <bool base_only>
void draw_lit_span(span_kernel_args& args, span_light_state* light, __m128 base_lanes, bool zero_lanes,
                   const engine_span* s, std::uint8_t* row_pixels, std::int32_t bytes, span_kernel constant,
                   const span_kernel_sloped& kernels) {
  std::int32_t x = s->left_x;
  const std::int32_t end = s->right_x + 1;
  // Without base_only every call is sloped (set once per polygon).
  if constexpr (base_only) args.sloped = 1;
  args.light_q = span_light__row_terms(light);
  const span_kernel kernel = args.light_q != nullptr ? kernels.from_light_row : kernels.own_t;
  if constexpr (base_only) {
    // Every light's factors zeros: every segment of the span has the base
    // colour's.
    if (zero_lanes && span_light__parameter_finite(args.light_q != nullptr ? args.light_q : &args.p0, x, end - 1)) {
      _mm_storeu_ps(args.light_base, base_lanes);
      args.sloped = 0;
      args.destination = row_pixels + static_cast<std::intptr_t>(x) * bytes;
      args.x = x;
      args.count = end - x;
      constant(args);
      return;
    }
  }
  std::uint8_t* destination = row_pixels + static_cast<std::intptr_t>(x) * bytes;
  while (x < end) {
    __m128 base;
    __m128 slope;
    std::int32_t next_break = span_light__segment_lanes(light, x, base_lanes, &base, &slope);
    // The base in one store: its fourth lane lands on the slope's first
    // channel, which the slope's store then writes.
    _mm_storeu_ps(args.light_base, base);
    span_light__store3(args.light_slope, slope);
    if (next_break <= x || next_break > end) next_break = end;
    const std::int32_t count = next_break - x;
    args.destination = destination;
    args.x = x;
    args.count = count;
    kernel(args);
    destination += static_cast<std::intptr_t>(count) * bytes;
    x = next_break;
  }
}
static_assert(offsetof(span_kernel_args, light_slope) == offsetof(span_kernel_args, light_base) + 3 * sizeof(float));

// A polygon as the drawing takes it: its vertices with the texture's
// coordinate transform applied, the texture and the base light. Made on the
// calling thread (the hooks are called in draw order), drawn on any.
struct prepared_polygon {
  const polygon_record* polygon;
  const std::uint16_t* texels;
  std::int32_t x_size;
  std::int32_t y_size;
  std::int32_t n;
  std::int32_t top;
  std::int32_t last_row;  // no span lies below it
  float base[3];
  draw_vertex v[clip_max_vertices];
};

bool prepare(prepared_polygon* pp, const polygon_record* polygon) {
  const std::int32_t n = static_cast<std::int32_t>(polygon->vertex_end - polygon->vertex_begin);
  if (n < 2 || n > clip_max_vertices) {
    return false;
  }
  const engine_hooks& hooks = engine__hooks();
  texture* t = polygon->face_texture;
  std::int32_t x_size = 1;
  std::int32_t y_size = 1;
  hooks.get_draw_size(t, &x_size, &y_size);
  pp->polygon = polygon;
  pp->texels = hooks.get_draw_pixels(t);
  pp->x_size = x_size;
  pp->y_size = y_size;
  pp->n = n;

  draw_vertex* v = pp->v;
  std::int32_t top = 0;
  float bottom_y = polygon->vertex_begin[0].screen_y;
  for (std::int32_t i = 0; i < n; ++i) {
    const polygon_vertex& source = polygon->vertex_begin[i];
    draw_vertex& d = v[i];
    d.screen_x = source.screen_x;
    d.screen_y = source.screen_y;
    d.camera_x = source.camera_x;
    d.camera_y = source.camera_y;
    d.camera_z = source.camera_z;
    d.u = source.u;
    d.v = source.v;
    hooks.transform_coordinates(&d.u, &d.v, t);
    d.v = d.v * static_cast<float>(x_size);
    if (d.screen_y < v[top].screen_y) {
      top = i;
    }
    if (d.screen_y > bottom_y) bottom_y = d.screen_y;
  }
  pp->top = top;
  // One row of margin beyond the rounded bottom (clamped: the span rows are
  // inside the screen anyway).
  pp->last_row = bottom_y < 0.0f ? 0 : bottom_y > 1.0e8f ? 100000000 : static_cast<std::int32_t>(bottom_y) + 2;
  hooks.get_face_base_light(pp->base, polygon->ambient);
  return true;
}

// Moves the edge walkers on to row y. A walker passes at most every edge once
// in a frame.
inline __attribute__((always_inline)) void walk_edges(edge_pair& edges, std::int32_t& left_index,
                                                      std::int32_t& right_index, const draw_vertex* v,
                                                      std::int32_t n, std::int32_t row) {
  for (std::int32_t k = 0; __builtin_expect(edges.end_row[0] <= row, 0) && k < n; ++k) {
    const std::int32_t next = left_index == 0 ? n - 1 : left_index - 1;
    set_edge(edges, 0, &v[left_index], &v[next]);
    left_index = next;
  }
  for (std::int32_t k = 0; __builtin_expect(edges.end_row[1] <= row, 0) && k < n; ++k) {
    const std::int32_t next = right_index + 1 == n ? 0 : right_index + 1;
    set_edge(edges, 1, &v[right_index], &v[next]);
    right_index = next;
  }
}

static_assert(offsetof(span_kernel_args, p3) - offsetof(span_kernel_args, p0) == 3 * sizeof(float));
static_assert(offsetof(span_kernel_args, dv) - offsetof(span_kernel_args, u_left) == 3 * sizeof(float));

// The row terms of the span loop from the edges evaluated at row y; with
// light, also the row's lighting:
//   u_left, du, v_left, dv = lu, ru - lu, lv, rv - lv;
//   p0 = lz i, p1 = lz i - rz i, p2 = (rx - lx) (rz i), p3 = 0.5 - lx
// (l, r the left and right edge, z the camera z, i the inverse perspective).
template <bool lit>
inline __attribute__((always_inline)) void set_row(span_kernel_args& args, span_light_state* light,
                                                   const edge_pair& edges, std::int32_t row) {
  const edge_rows e = evaluate<lit>(edges, row);
  const __m128 inverse = _mm_set1_ps(engine.inverse_perspective);
  const __m128 difference = _mm_sub_ps(e.right, e.left);
  _mm_storeu_ps(&args.u_left, _mm_unpackhi_ps(e.left, difference));
  const __m128 left_i = _mm_mul_ps(e.left, inverse);    // lane 1: lz i
  const __m128 right_i = _mm_mul_ps(e.right, inverse);  // lane 1: rz i
  const __m128 p1 = _mm_sub_ps(left_i, right_i);        // lane 1
  const __m128 p2 = _mm_mul_ss(difference, _mm_shuffle_ps(right_i, right_i, _MM_SHUFFLE(1, 1, 1, 1)));
  const __m128 p3 = _mm_sub_ss(_mm_set_ss(0.5f), e.left);
  const __m128 p01 = _mm_unpacklo_ps(left_i, p1);  // lanes 2, 3: p0, p1
  const __m128 p23 = _mm_unpacklo_ps(p2, p3);      // lanes 0, 1: p2, p3
  _mm_storeu_ps(&args.p0, _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(1, 0, 3, 2)));
  if (lit) {
    // The camera points only on a light row.
    const auto points = [&e](float el[4], float er[4]) {
      _mm_store_ps(el, e.xy);
      _mm_storeh_pi(reinterpret_cast<__m64*>(er), e.xy);
      el[2] = _mm_cvtss_f32(_mm_shuffle_ps(e.left, e.left, _MM_SHUFFLE(1, 1, 1, 1)));
      er[2] = _mm_cvtss_f32(_mm_shuffle_ps(e.right, e.right, _MM_SHUFFLE(1, 1, 1, 1)));
    };
    const float* p = &args.p0;
    span_light__lit_row_setup_by(light, row, points, p,
                                 static_cast<std::int32_t>(clip__round(_mm_cvtss_f32(e.right))));
  }
}

// The spans of a polygon's rows [band_first, band_end) from its first span s,
// with its lighting (lit: light records) or its base colour alone.
template <bool lit, bool base_only = false>
void draw_rows(const prepared_polygon& pp, const engine_span* s, span_kernel kernel, span_kernel_args& args,
               span_light_state& light, std::int32_t band_first, std::int32_t band_end) {
  const draw_vertex* v = pp.v;
  const std::int32_t n = pp.n;
  const std::int32_t top = pp.top;
  const span_kernel_sloped lit_kernels = draw__span_kernel_sloped(lit ? kernel : nullptr);
  const __m128 base_lanes = span_light__base_lanes(&light);
  if (lit) args.sloped = 1;

  const std::int32_t bytes = engine.screen.bytes_per_pixel;
  std::int32_t left_index = top == 0 ? n - 1 : top - 1;
  std::int32_t right_index = top + 1 == n ? 0 : top + 1;
  edge_pair edges;
  init_edges(edges);
  set_edge(edges, 0, &v[top], &v[left_index]);
  set_edge(edges, 1, &v[top], &v[right_index]);

  bool first = true;
  std::int32_t row = 0;
  // Above the band.
  bool replay = false;
  edge_pair light_edges;  // set where replay is
  std::int32_t light_row = 0;
  std::int32_t light_counter = 0;
  std::int32_t light_forced = 0;
  // base_only: every light's factors of the last light row are zeros.
  bool zero_lanes = false;
  for (; s != nullptr && s->row < band_first; s = s->polygon_link) {
    if (!first && s->row == row) continue;
    if (lit && !first) span_light__row_step(&light, s->row - row);
    first = false;
    row = s->row;
    walk_edges(edges, left_index, right_index, v, n, row);
    if (lit && (light.forced != 0 || light.row_counter == 0)) {
      replay = true;
      light_edges = edges;
      light_row = row;
      light_counter = light.row_counter;
      light_forced = light.forced;
      light.forced = 0;  // as the light row leaves it
    }
  }

  // The band's first row, which takes the light row above the band again
  // when it is not one itself.
  if (s == nullptr) return;
  if (lit && !first) span_light__row_step(&light, s->row - row);
  row = s->row;
  if (row >= band_end) return;
  walk_edges(edges, left_index, right_index, v, n, row);
  if (lit && replay && light.forced == 0 && light.row_counter != 0) {
    const std::int32_t counter = light.row_counter;
    light.row_counter = light_counter;
    light.forced = light_forced;
    set_row<lit>(args, &light, light_edges, light_row);
    if (base_only && light.light_row != 0) zero_lanes = span_light__lanes_zero(&light);
    light.row_counter = counter;
    light.forced = 0;
  }
  set_row<lit>(args, &light, edges, row);
  if (base_only && light.light_row != 0) zero_lanes = span_light__lanes_zero(&light);
  for (;;) {
    if (lit) {
      draw_lit_span<base_only>(args, &light, base_lanes, zero_lanes, s,
                    engine.screen.pixels + static_cast<std::intptr_t>(row) * engine.screen.bytes_per_row, bytes,
                    kernel, lit_kernels);
    } else {
      args.destination = engine.screen.pixels + static_cast<std::intptr_t>(row) * engine.screen.bytes_per_row +
                         static_cast<std::intptr_t>(s->left_x) * bytes;
      args.x = s->left_x;
      args.count = s->right_x - s->left_x + 1;
      kernel(args);
    }
    s = s->polygon_link;
    if (s == nullptr) return;
    if (s->row != row) {
      if (lit) span_light__row_step(&light, s->row - row);
      row = s->row;
      if (__builtin_expect(row >= band_end, 0)) return;
      walk_edges(edges, left_index, right_index, v, n, row);
      set_row<lit>(args, &light, edges, row);
      if (base_only && light.light_row != 0) zero_lanes = span_light__lanes_zero(&light);
    }
  }
}

// The lit rows of a polygon at brightness resistance 0, out of line: the
// drawing of the other polygons keeps its own register use.
__attribute__((noinline)) void draw_rows_base_only(const prepared_polygon& pp, const engine_span* s,
                                                   span_kernel kernel, span_kernel_args& args,
                                                   span_light_state& light, std::int32_t band_first,
                                                   std::int32_t band_end) {
  draw_rows<true, true>(pp, s, kernel, args, light, band_first, band_end);
}

// The spans of rows [band_first, band_end). The rows above the band move the
// edge walkers and the light row counter on as drawing them would; the last
// light row above the band is worked out again when the band's first row is
// not one, so that every band draws what the whole polygon would.
void draw_prepared(const prepared_polygon& pp, span_kernel kernel, span_light_memory* memory,
                   std::int32_t band_first, std::int32_t band_end) {
  const polygon_record* polygon = pp.polygon;
  const engine_span* s = polygon->span_chain;
  if (s == nullptr || s->row >= band_end || pp.last_row < band_first) return;

  span_kernel_args args{};
  args.texels = pp.texels;
  args.u_mask = pp.x_size - 1;
  args.v_mask = (pp.y_size - 1) * pp.x_size;
  args.mask[0] = engine.screen.red_mask;
  args.mask[1] = engine.screen.green_mask;
  args.mask[2] = engine.screen.blue_mask;
  for (std::int32_t c = 0; c < 3; ++c) {
    args.light_base[c] = pp.base[c] * engine.channel_multiplier[c];
    args.light_slope[c] = 0.0f;
  }
  args.sloped = 0;
  span_lanes lanes;
  draw__prepare_lanes(args, &lanes);
  args.lanes = &lanes;
  span_light_state light;
  span_light__polygon_setup(&light, polygon, args.light_base, s->row, memory);
  if (light.lights != nullptr) {
    if (light.brightness_resistance == 0.0f) {
      draw_rows_base_only(pp, s, kernel, args, light, band_first, band_end);
    } else {
      draw_rows<true>(pp, s, kernel, args, light, band_first, band_end);
    }
  } else {
    draw_rows<false>(pp, s, kernel, args, light, band_first, band_end);
  }
}

// The drawing threads: the frame's rows are cut into bands (bands_per_thread
// for every thread), which the threads (the calling thread among them) take
// in turn, each band drawn for every polygon; each thread has its own part of
// the frame memory above the frame top for its span lighting. The spans of a
// frame never share a pixel, so the image is the same for every count.
constexpr std::int32_t bands_per_thread = 3;

struct draw_pool {
  std::vector<std::thread> workers;
  std::atomic<std::int32_t> generation{0};
  std::atomic<std::int32_t> running{0};
  std::atomic<std::int32_t> next_band{0};
  std::atomic<bool> stop{false};
  // The frame's work, written before the generation moves on.
  const prepared_polygon* polygons = nullptr;
  std::size_t count = 0;
  span_kernel kernel = nullptr;
  std::int32_t bands = 1;
  std::uint8_t* memory_top = nullptr;
  std::size_t memory_part = 0;
};

std::int32_t requested_threads = 0;
// The least frame memory of a thread's span lighting.
constexpr std::size_t draw_thread_memory = 256 * 1024;
// Never destroyed: a fatal end calls exit while the workers wait.
draw_pool* pool = nullptr;
// A forked child (a death test) has none of the parent's workers: it leaves
// the parent's pool alone (kept reachable here) and draws on its one thread
// (ThreadSanitizer does not start threads after a fork of several).
draw_pool* parent_pool = nullptr;
bool forked_child = false;
std::vector<prepared_polygon>* prepared = nullptr;

std::int32_t machine_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores > 64 ? 64 : static_cast<std::int32_t>(cores);
}

// Thread `index` takes bands until none is left.
void draw_bands(draw_pool& p, std::int32_t index) {
  span_light_memory memory{};
  memory.top = p.memory_top + p.memory_part * static_cast<std::size_t>(index);
  memory.end = memory.top + p.memory_part;
  const std::int64_t h = engine.screen.height;
  for (;;) {
    const std::int32_t band = p.next_band.fetch_add(1, std::memory_order_relaxed);
    if (band >= p.bands) return;
    const std::int32_t first = static_cast<std::int32_t>(h * band / p.bands);
    const std::int32_t end = static_cast<std::int32_t>(h * (band + 1) / p.bands);
    for (std::size_t i = 0; i < p.count; ++i) draw_prepared(p.polygons[i], p.kernel, &memory, first, end);
  }
}

void draw_worker(draw_pool* p, std::int32_t index) {
  std::int32_t seen = 0;
  for (;;) {
    p->generation.wait(seen, std::memory_order_acquire);
    if (p->stop.load(std::memory_order_acquire)) return;
    seen = p->generation.load(std::memory_order_acquire);
    draw_bands(*p, index);
    if (p->running.fetch_sub(1, std::memory_order_acq_rel) == 1) p->running.notify_one();
  }
}

void stop_pool() {
  if (pool == nullptr) return;
  pool->stop.store(true, std::memory_order_release);
  pool->generation.fetch_add(1, std::memory_order_release);
  pool->generation.notify_all();
  for (std::thread& t : pool->workers) t.join();
  delete pool;
  pool = nullptr;
}

draw_pool& pool_of(std::int32_t threads) {
  if (pool != nullptr && static_cast<std::int32_t>(pool->workers.size()) + 1 != threads) stop_pool();
  if (pool == nullptr) {
    static const int forgotten_in_child = pthread_atfork(nullptr, nullptr, [] {
      if (pool != nullptr) parent_pool = pool;
      pool = nullptr;
      forked_child = true;
    });
    (void)forgotten_in_child;
    pool = new draw_pool;
    for (std::int32_t index = 1; index < threads; ++index) pool->workers.emplace_back(draw_worker, pool, index);
  }
  return *pool;
}

}  // namespace

void engine__set_draw_threads(std::int32_t count) { requested_threads = count > 0 ? count : 0; }

std::int32_t engine__draw_threads() {
  if (forked_child) return 1;
  std::int32_t threads = requested_threads > 0 ? requested_threads : machine_threads();
  // At least 8 rows a band.
  const std::int32_t most = engine.screen.height / 8;
  if (threads > most) threads = most > 1 ? most : 1;
  return threads;
}

void draw__polygon(const polygon_record* polygon, span_kernel kernel) {
  prepared_polygon pp;
  if (!prepare(&pp, polygon)) return;
  draw_prepared(pp, kernel, nullptr, 0, engine.screen.height);
}

void draw__polygon_list() {
  const span_kernel kernel = draw__span_kernel(engine.screen.bytes_per_pixel);
  const std::int32_t threads = engine__draw_threads();
  if (threads <= 1) {
    for (polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next) {
      if (p->span_chain != nullptr) {
        draw__polygon(p, kernel);
        ++engine.polygons_drawn;
      }
    }
    return;
  }
  if (prepared == nullptr) prepared = new std::vector<prepared_polygon>;
  std::vector<prepared_polygon>& list = *prepared;
  list.clear();
  for (polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next) {
    if (p->span_chain != nullptr) {
      list.emplace_back();
      if (!prepare(&list.back(), p)) list.pop_back();
      ++engine.polygons_drawn;
    }
  }
  if (list.empty()) return;
  // Each thread's span lighting takes its part of the frame memory above the
  // frame top: none gets less than draw_thread_memory (fewer threads when the
  // frame has not that much left; one thread takes the whole).
  std::uint8_t* top = memory__need_new_work_memory_pointer();
  const std::size_t free = static_cast<std::size_t>(engine.frame_end - top);
  std::int32_t used = threads;
  if (free / static_cast<std::size_t>(used) < draw_thread_memory) {
    used = static_cast<std::int32_t>(free / draw_thread_memory);
    if (used < 1) used = 1;
  }
  const std::size_t align = 64;
  std::size_t part = free / static_cast<std::size_t>(used);
  part &= ~(align - 1);
  if (used == 1) part = free;
  draw_pool& p = pool_of(used);
  p.polygons = list.data();
  p.count = list.size();
  p.kernel = kernel;
  p.memory_top = top;
  p.memory_part = part;
  std::int32_t bands = used * bands_per_thread;
  if (bands > engine.screen.height / 8) bands = used;
  p.bands = bands;
  p.next_band.store(0, std::memory_order_relaxed);
  p.running.store(used - 1, std::memory_order_relaxed);
  p.generation.fetch_add(1, std::memory_order_release);
  p.generation.notify_all();
  draw_bands(p, 0);
  for (std::int32_t r = p.running.load(std::memory_order_acquire); r != 0;
       r = p.running.load(std::memory_order_acquire)) {
    p.running.wait(r, std::memory_order_acquire);
  }
}
