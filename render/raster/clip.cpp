/*
 * Clips a four-cornered face against the near plane in camera space, then against the top and
 * bottom of the screen, and finally left and right. The first two stages run edge by edge and
 * collect vertices in a fixed run; the last needs the whole run and writes straight to frame
 * memory. The caller must have set vertex_begin to engine.allocation_top, and reads the end of the
 * vertices from there afterwards. Sides are decided on rounded coordinates, while cuts fall half a
 * unit below each bound.
 */
#include "render/raster/clip.h"

#include "render/face.h"
#include "render/render_hooks.h"

namespace {

struct clip_context {
  polygon_vertex run[clip_intermediate_vertices];
  std::int32_t run_count;
  polygon_vertex* out;
  std::int32_t out_count;
};

// The five attributes of a towards b by t; the screen point is set apart.
void interpolate(polygon_vertex& a, const polygon_vertex& b, float t) {
  a.camera_x = a.camera_x + (b.camera_x - a.camera_x) * t;
  a.camera_y = a.camera_y + (b.camera_y - a.camera_y) * t;
  a.camera_z = a.camera_z + (b.camera_z - a.camera_z) * t;
  a.u = a.u + (b.u - a.u) * t;
  a.v = a.v + (b.v - a.v) * t;
}

// Cuts a towards b at the screen line where the coordinate (screen y for the
// vertical stage, screen x for the horizontal) equals c; the other screen
// coordinate follows linearly.
template <bool vertical>
void cut(polygon_vertex& a, const polygon_vertex& b, float c) {
  float& a_main = vertical ? a.screen_y : a.screen_x;
  float& a_other = vertical ? a.screen_x : a.screen_y;
  const float b_main = vertical ? b.screen_y : b.screen_x;
  const float b_other = vertical ? b.screen_x : b.screen_y;
  const float inverse = engine.inverse_perspective;
  const float s = c - a_main;
  const float d = b_main - a_main;
  const float near_term = a.camera_z * s * inverse;
  // Screen distance is not linear in camera space, so depth weights the fraction. With a at depth
  // 1, b at depth 3 and the cut halfway on screen, t = 0.5 / (1.5 + 0.5) = 0.25, giving depth 1.5.
  const float t = near_term / (b.camera_z * (d - s) * inverse + near_term);
  interpolate(a, b, t);
  a_main = c;
  a_other = a_other + (b_other - a_other) * s / d;
}

void append_run(clip_context& c, const polygon_vertex& v) {
  if (c.run_count < clip_intermediate_vertices) {
    c.run[c.run_count++] = v;
  }
}

void append_out(clip_context& c, const polygon_vertex& v) {
  if (c.out_count >= clip_max_vertices ||
      engine.frame_end - engine.allocation_top < static_cast<std::ptrdiff_t>(sizeof(polygon_vertex))) {
    engine_error_fatal("memory__need_new_work_memory_pointer: polygon work memory is full");
  }
  // The slot written is the old allocation top, so the count and the top must advance together.
  c.out[c.out_count++] = v;
  engine.allocation_top += sizeof(polygon_vertex);
}

// One edge a -> b against the bounds [low, high) of one screen coordinate;
// appends a (cut when outside) and, when b lies outside, b cut towards a.
template <bool vertical, typename Append>
void clip_edge(clip_context& c, const polygon_vertex& a, const polygon_vertex& b, std::int32_t low, std::int32_t high,
               Append append) {
  const long ra = clip__round(vertical ? a.screen_y : a.screen_x);
  const long rb = clip__round(vertical ? b.screen_y : b.screen_x);
  // An edge wholly beyond one bound adds nothing; the cut points of its neighbours close the ring
  // along that bound. Past this test an outside end differs from the other end in this coordinate,
  // so cut never divides by a zero d.
  if ((low > ra && low > rb) || (high <= ra && high <= rb)) {
    return;
  }
  const float low_line = static_cast<float>(low) - 0.5f;
  const float high_line = static_cast<float>(high) - 0.5f;
  polygon_vertex first = a;
  if (low > ra) {
    cut<vertical>(first, b, low_line);
  } else if (high <= ra) {
    cut<vertical>(first, b, high_line);
  }
  append(c, first);
  // An inside b is left to the next edge, which adds it as its own a.
  if (low <= rb && rb < high) {
    return;
  }
  polygon_vertex second = b;
  // Cut towards the original a, since first may already have moved to the opposite bound.
  cut<vertical>(second, a, high <= rb ? high_line : low_line);
  append(c, second);
}

void vertical_stage(clip_context& c, const polygon_vertex& a, const polygon_vertex& b) {
  clip_edge<true>(c, a, b, engine.clip.top, engine.clip.bottom, append_run);
}

void project(polygon_vertex& v) {
  const float point[3] = {v.camera_x, v.camera_y, v.camera_z};
  float out[2];
  engine__hooks().project_point(out, point);
  v.screen_x = out[0];
  v.screen_y = out[1];
}

}  // namespace

std::int32_t clip__face(polygon_record* polygon, const face* source, const float* points, const float* projected) {
  clip_context c;
  c.run_count = 0;
  c.out = polygon->vertex_begin;
  c.out_count = 0;

  const std::int32_t near_value = engine.clip.near_value;
  const float near_line = static_cast<float>(near_value) - 0.5f;
  polygon_vertex entry{};
  polygon_vertex exit{};
  bool entry_pending = false;
  bool exit_pending = false;

  for (std::int32_t i = 0; i < 4; ++i) {
    const std::int32_t j = (i + 1) & 3;
    const std::size_t ia = source->vertices[i] / 12;
    const std::size_t ib = source->vertices[j] / 12;
    const float* pa = points + 3 * ia;
    const float* pb = points + 3 * ib;
    const long za = clip__round(pa[2]);
    const long zb = clip__round(pb[2]);
    if (za < near_value && zb < near_value) {
      continue;
    }
    polygon_vertex a{0.0f, 0.0f, pa[0], pa[1], pa[2], source->texel[i][0], source->texel[i][1]};
    polygon_vertex b{0.0f, 0.0f, pb[0], pb[1], pb[2], source->texel[j][0], source->texel[j][1]};
    if (za >= near_value) {
      a.screen_x = projected[2 * ia];
      a.screen_y = projected[2 * ia + 1];
    }
    if (zb >= near_value) {
      b.screen_x = projected[2 * ib];
      b.screen_y = projected[2 * ib + 1];
    }
    if (za < near_value) {
      interpolate(a, b, (near_line - a.camera_z) / (b.camera_z - a.camera_z));
      project(a);
      // With an exit pending, the edge along the near plane must precede a -> b to keep the ring
      // in order. Otherwise the outline began behind the plane and this entry waits for the end.
      if (exit_pending) {
        vertical_stage(c, exit, a);
        exit_pending = false;
        entry_pending = false;
      } else {
        entry = a;
        entry_pending = true;
      }
    }
    if (zb < near_value) {
      interpolate(b, a, (near_line - b.camera_z) / (a.camera_z - b.camera_z));
      project(b);
      exit = b;
      exit_pending = true;
    }
    vertical_stage(c, a, b);
  }
  // When only corner 0 is behind, edge 0 -> 1 stores the entry and 3 -> 0 the exit, so the closing
  // edge comes last.
  if (exit_pending && entry_pending) {
    vertical_stage(c, exit, entry);
  }

  // An empty run gives 0, which the caller takes as nothing visible.
  for (std::int32_t i = 0; i < c.run_count; ++i) {
    const polygon_vertex& a = c.run[i];
    const polygon_vertex& b = c.run[i + 1 < c.run_count ? i + 1 : 0];
    clip_edge<false>(c, a, b, engine.clip.left, engine.clip.right, append_out);
  }
  return c.out_count;
}
