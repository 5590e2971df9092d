// Span drawing: every listed polygon's remaining spans, row by row, with
// perspective-correct texture coordinates, lit by the polygon's base colour
// (the dynamic lights add their segments to the same light factors).
#include "render/raster/draw_polygon.h"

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

struct draw_edge {
  const draw_vertex* p;
  const draw_vertex* q;
  long end_row;
  float x_slope;
  float a, b, c;
  // At the current row.
  float x;
  float camera_x, camera_y, camera_z;
  float u, v;
};

void set_edge(draw_edge& e, const draw_vertex* p, const draw_vertex* q) {
  const float inverse = engine.inverse_perspective;
  e.p = p;
  e.q = q;
  e.end_row = clip__round(q->screen_y);
  e.x_slope = (q->screen_x - p->screen_x) / (q->screen_y - p->screen_y);
  e.a = p->camera_z * inverse;
  e.b = p->camera_z * inverse - q->camera_z * inverse;
  e.c = q->camera_z * inverse * (q->screen_y - p->screen_y);
}

inline __attribute__((always_inline)) void evaluate(draw_edge& e, std::int32_t y) {
  const draw_vertex& p = *e.p;
  const draw_vertex& q = *e.q;
  const float s = static_cast<float>(y) + 0.5f - p.screen_y;
  const float t = s * e.a / (s * e.b + e.c);
  e.x = p.screen_x + e.x_slope * s;
  e.camera_z = p.camera_z + (q.camera_z - p.camera_z) * t;
  e.camera_x = p.camera_x + (q.camera_x - p.camera_x) * t;
  e.camera_y = p.camera_y + (q.camera_y - p.camera_y) * t;
  e.u = p.u + (q.u - p.u) * t;
  e.v = p.v + (q.v - p.v) * t;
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

}  // namespace

void draw__polygon(const polygon_record* polygon, span_kernel kernel) {
  const std::int32_t n = static_cast<std::int32_t>(polygon->vertex_end - polygon->vertex_begin);
  if (n < 2 || n > clip_max_vertices) {
    return;
  }
  const engine_hooks& hooks = engine__hooks();
  texture* t = polygon->face_texture;
  std::int32_t x_size = 1;
  std::int32_t y_size = 1;
  hooks.get_draw_size(t, &x_size, &y_size);
  const std::uint16_t* texels = hooks.get_draw_pixels(t);

  draw_vertex v[clip_max_vertices];
  std::int32_t top = 0;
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
  }

  span_kernel_args args{};
  args.texels = texels;
  args.u_mask = x_size - 1;
  args.v_mask = (y_size - 1) * x_size;
  args.mask[0] = engine.screen.red_mask;
  args.mask[1] = engine.screen.green_mask;
  args.mask[2] = engine.screen.blue_mask;
  float base[3];
  hooks.get_face_base_light(base, polygon->ambient);
  for (std::int32_t c = 0; c < 3; ++c) {
    args.light_base[c] = base[c] * engine.channel_multiplier[c];
    args.light_slope[c] = 0.0f;
  }
  args.sloped = 0;
  span_lanes lanes;
  draw__prepare_lanes(args, &lanes);
  args.lanes = &lanes;
  span_light_state light;
  span_light__polygon_setup(&light, polygon, args.light_base,
                            polygon->span_chain != nullptr ? polygon->span_chain->row : 0);
  const bool lit = light.lights != nullptr;
  const span_kernel_sloped lit_kernels = draw__span_kernel_sloped(lit ? kernel : nullptr);

  const std::int32_t bytes = engine.screen.bytes_per_pixel;
  const float inverse = engine.inverse_perspective;
  std::int32_t left_index = top == 0 ? n - 1 : top - 1;
  std::int32_t right_index = top + 1 == n ? 0 : top + 1;
  draw_edge left;
  draw_edge right;
  set_edge(left, &v[top], &v[left_index]);
  set_edge(right, &v[top], &v[right_index]);

  bool first = true;
  std::int32_t row = 0;
  for (const engine_span* s = polygon->span_chain; s != nullptr; s = s->polygon_link) {
    if (first || s->row != row) {
      if (lit && !first) span_light__row_step(&light, s->row - row);
      first = false;
      row = s->row;
      // A walker passes at most every edge once in a frame.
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
      evaluate(left, row);
      evaluate(right, row);
      args.du = right.u - left.u;
      args.dv = right.v - left.v;
      args.u_left = left.u;
      args.v_left = left.v;
      args.p0 = left.camera_z * inverse;
      args.p1 = left.camera_z * inverse - right.camera_z * inverse;
      args.p2 = (right.x - left.x) * (right.camera_z * inverse);
      args.p3 = 0.5f - left.x;
      if (lit) {
        const float el[3] = {left.camera_x, left.camera_y, left.camera_z};
        const float er[3] = {right.camera_x, right.camera_y, right.camera_z};
        const float p[4] = {args.p0, args.p1, args.p2, args.p3};
        span_light__row_setup(&light, row, el, er, p, static_cast<std::int32_t>(clip__round(right.x)));
      }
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

void draw__polygon_list() {
  const span_kernel kernel = draw__span_kernel(engine.screen.bytes_per_pixel);
  for (polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next) {
    if (p->span_chain != nullptr) {
      draw__polygon(p, kernel);
      ++engine.polygons_drawn;
    }
  }
}
