// Span drawing: every listed polygon's remaining spans, row by row, with
// perspective-correct texture coordinates, lit by the polygon's base colour
// (the dynamic lights add their segments to the same light factors).
#include "render/raster/draw_polygon.h"

#include <pthread.h>

#include <atomic>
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

// An edge walker: the edge's start point and its differences to the end
// point (taken once per edge), and the values at the current row.
struct draw_edge {
  long end_row;
  float screen_x, screen_y;
  float x_slope;
  float a, b, c;
  float camera_x, camera_y, camera_z;
  float u, v;
  float d_camera_x, d_camera_y, d_camera_z;
  float du, dv;
};

// An edge's values at a row.
struct edge_row {
  float x;
  float camera_x, camera_y, camera_z;
  float u, v;
};

void set_edge(draw_edge& e, const draw_vertex* p, const draw_vertex* q) {
  const float inverse = engine.inverse_perspective;
  e.end_row = clip__round(q->screen_y);
  e.screen_x = p->screen_x;
  e.screen_y = p->screen_y;
  e.x_slope = (q->screen_x - p->screen_x) / (q->screen_y - p->screen_y);
  e.a = p->camera_z * inverse;
  e.b = p->camera_z * inverse - q->camera_z * inverse;
  e.c = q->camera_z * inverse * (q->screen_y - p->screen_y);
  e.camera_x = p->camera_x;
  e.camera_y = p->camera_y;
  e.camera_z = p->camera_z;
  e.u = p->u;
  e.v = p->v;
  e.d_camera_x = q->camera_x - p->camera_x;
  e.d_camera_y = q->camera_y - p->camera_y;
  e.d_camera_z = q->camera_z - p->camera_z;
  e.du = q->u - p->u;
  e.dv = q->v - p->v;
}

// The edge's values at row y; the camera x and y only for the lighting.
template <bool lit>
inline __attribute__((always_inline)) edge_row evaluate(const draw_edge& e, std::int32_t y) {
  const float s = static_cast<float>(y) + 0.5f - e.screen_y;
  const float t = s * e.a / (s * e.b + e.c);
  edge_row r;
  r.x = e.screen_x + e.x_slope * s;
  r.camera_z = e.camera_z + e.d_camera_z * t;
  if (lit) {
    r.camera_x = e.camera_x + e.d_camera_x * t;
    r.camera_y = e.camera_y + e.d_camera_y * t;
  } else {
    r.camera_x = 0.0f;
    r.camera_y = 0.0f;
  }
  r.u = e.u + e.du * t;
  r.v = e.v + e.dv * t;
  return r;
}

// The pixels of one lit span, light segment by light segment.
void draw_lit_span(span_kernel_args& args, span_light_state* light, const engine_span* s, std::uint8_t* row_pixels,
                   std::int32_t bytes, const span_kernel_sloped& kernels) {
  std::int32_t x = s->left_x;
  const std::int32_t end = s->right_x + 1;
  args.sloped = 1;
  args.light_q = span_light__row_terms(light);
  const span_kernel kernel = args.light_q != nullptr ? kernels.from_light_row : kernels.own_t;
  while (x < end) {
    std::int32_t next_break = end;
    span_light__segment(light, x, args.light_base, args.light_slope, &next_break);
    if (next_break <= x || next_break > end) next_break = end;
    args.destination = row_pixels + static_cast<std::intptr_t>(x) * bytes;
    args.x = x;
    args.count = next_break - x;
    kernel(args);
    x = next_break;
  }
}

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
inline __attribute__((always_inline)) void walk_edges(draw_edge& left, draw_edge& right, std::int32_t& left_index,
                                                      std::int32_t& right_index, const draw_vertex* v,
                                                      std::int32_t n, std::int32_t row) {
  for (std::int32_t k = 0; __builtin_expect(left.end_row <= row, 0) && k < n; ++k) {
    const std::int32_t next = left_index == 0 ? n - 1 : left_index - 1;
    set_edge(left, &v[left_index], &v[next]);
    left_index = next;
  }
  for (std::int32_t k = 0; __builtin_expect(right.end_row <= row, 0) && k < n; ++k) {
    const std::int32_t next = right_index + 1 == n ? 0 : right_index + 1;
    set_edge(right, &v[right_index], &v[next]);
    right_index = next;
  }
}

// The row terms of the span loop from the edges evaluated at row y; with
// light, also the row's lighting.
template <bool lit>
inline __attribute__((always_inline)) void set_row(span_kernel_args& args, span_light_state* light,
                                                   const draw_edge& left_edge, const draw_edge& right_edge,
                                                   std::int32_t row) {
  const float inverse = engine.inverse_perspective;
  const edge_row l = evaluate<lit>(left_edge, row);
  const edge_row r = evaluate<lit>(right_edge, row);
  args.du = r.u - l.u;
  args.dv = r.v - l.v;
  args.u_left = l.u;
  args.v_left = l.v;
  args.p0 = l.camera_z * inverse;
  args.p1 = l.camera_z * inverse - r.camera_z * inverse;
  args.p2 = (r.x - l.x) * (r.camera_z * inverse);
  args.p3 = 0.5f - l.x;
  if (lit) {
    const float el[3] = {l.camera_x, l.camera_y, l.camera_z};
    const float er[3] = {r.camera_x, r.camera_y, r.camera_z};
    const float p[4] = {args.p0, args.p1, args.p2, args.p3};
    span_light__row_setup(light, row, el, er, p, static_cast<std::int32_t>(clip__round(r.x)));
  }
}

// The spans of a polygon's rows [band_first, band_end) from its first span s,
// with its lighting (lit: light records) or its base colour alone.
template <bool lit>
void draw_rows(const prepared_polygon& pp, const engine_span* s, span_kernel kernel, span_kernel_args& args,
               span_light_state& light, std::int32_t band_first, std::int32_t band_end) {
  const draw_vertex* v = pp.v;
  const std::int32_t n = pp.n;
  const std::int32_t top = pp.top;
  const span_kernel_sloped lit_kernels = draw__span_kernel_sloped(lit ? kernel : nullptr);

  const std::int32_t bytes = engine.screen.bytes_per_pixel;
  std::int32_t left_index = top == 0 ? n - 1 : top - 1;
  std::int32_t right_index = top + 1 == n ? 0 : top + 1;
  draw_edge left;
  draw_edge right;
  set_edge(left, &v[top], &v[left_index]);
  set_edge(right, &v[top], &v[right_index]);

  bool first = true;
  std::int32_t row = 0;
  // Above the band.
  bool replay = false;
  draw_edge light_left{};
  draw_edge light_right{};
  std::int32_t light_row = 0;
  std::int32_t light_counter = 0;
  std::int32_t light_forced = 0;
  for (; s != nullptr && s->row < band_first; s = s->polygon_link) {
    if (!first && s->row == row) continue;
    if (lit && !first) span_light__row_step(&light, s->row - row);
    first = false;
    row = s->row;
    walk_edges(left, right, left_index, right_index, v, n, row);
    if (lit && (light.forced != 0 || light.row_counter == 0)) {
      replay = true;
      light_left = left;
      light_right = right;
      light_row = row;
      light_counter = light.row_counter;
      light_forced = light.forced;
      light.forced = 0;  // as the light row leaves it
    }
  }

  for (; s != nullptr; s = s->polygon_link) {
    if (first || s->row != row) {
      if (lit && !first) span_light__row_step(&light, s->row - row);
      first = false;
      row = s->row;
      if (__builtin_expect(row >= band_end, 0)) break;
      walk_edges(left, right, left_index, right_index, v, n, row);
      if (__builtin_expect(replay, 0)) {
        replay = false;
        if (light.forced == 0 && light.row_counter != 0) {
          // The band's first row takes the light row above it.
          const std::int32_t counter = light.row_counter;
          light.row_counter = light_counter;
          light.forced = light_forced;
          set_row<lit>(args, &light, light_left, light_right, light_row);
          light.row_counter = counter;
          light.forced = 0;
        }
      }
      set_row<lit>(args, &light, left, right, row);
    }
    if (lit) {
      draw_lit_span(args, &light, s,
                    engine.screen.pixels + static_cast<std::intptr_t>(row) * engine.screen.bytes_per_row, bytes,
                    lit_kernels);
      continue;
    }
    args.destination = engine.screen.pixels + static_cast<std::intptr_t>(row) * engine.screen.bytes_per_row +
                       static_cast<std::intptr_t>(s->left_x) * bytes;
    args.x = s->left_x;
    args.count = s->right_x - s->left_x + 1;
    kernel(args);
  }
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
    draw_rows<true>(pp, s, kernel, args, light, band_first, band_end);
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
