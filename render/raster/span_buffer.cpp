// Scan conversion into per-row spans and their insertion: cuts, splits and
// removals where the new span is nearer, cuts of the new span where it is
// farther, and one crossing column where the two depth lines cross.
#include "render/raster/span_buffer.h"

#include <algorithm>

#include "render/raster/clip.h"

namespace {

// The current polygon's chain end, to which committed spans are appended.
engine_span** chain_tail;

void commit(engine_span* s, engine_span** link) {
  if (s->left_x == s->right_x) {
    s->left_w = s->right_w;
  }
  s->row_link = *link;
  *link = s;
  s->polygon_link = nullptr;
  s->back_link = chain_tail;
  *chain_tail = s;
  chain_tail = &s->polygon_link;
}

void move_left(engine_span* s, std::int32_t x) {
  s->left_w = span__depth_at(s, x);
  s->left_x = x;
}

void move_right(engine_span* s, std::int32_t x) {
  s->right_w = span__depth_at(s, x);
  s->right_x = x;
}

engine_span* copy_of(const engine_span* s) {
  engine_span* c = memory__need_span();
  c->left_x = s->left_x;
  c->right_x = s->right_x;
  c->left_w = s->left_w;
  c->right_w = s->right_w;
  c->row = s->row;
  return c;
}

// A copy of S ending at x, committed at the link; returns the copy's link.
engine_span** commit_copy_of_new(const engine_span* s, std::int32_t right, engine_span** link) {
  engine_span* c = copy_of(s);
  move_right(c, right);
  commit(c, link);
  return &c->row_link;
}

// A copy of O ending at x, put before O in the row and in O's chain; returns
// the copy's link (which then points to O).
engine_span** split_before(engine_span* o, std::int32_t right, engine_span** link) {
  engine_span* c = copy_of(o);
  move_right(c, right);
  c->row_link = o;
  *link = c;
  c->polygon_link = o;
  c->back_link = o->back_link;
  *o->back_link = c;
  o->back_link = &c->polygon_link;
  return &c->row_link;
}

// Unlinks O from its chain and from the row (the link then points to O's
// successor) and gives it back.
void remove(engine_span* o, engine_span** link) {
  *o->back_link = o->polygon_link;
  if (o->polygon_link != nullptr) {
    o->polygon_link->back_link = o->back_link;
  }
  *link = o->row_link;
  memory__give_back_span(o);
}

// S lies within O.
void cut_around(engine_span* o, engine_span* s, engine_span** link) {
  const bool left = s->left_x == o->left_x;
  const bool right = s->right_x == o->right_x;
  if (left && right) {
    remove(o, link);
    commit(s, link);
  } else if (left) {
    move_left(o, s->right_x + 1);
    commit(s, link);
  } else if (right) {
    move_right(o, s->left_x - 1);
    commit(s, &o->row_link);
  } else {
    link = split_before(o, s->left_x - 1, link);
    move_left(o, s->right_x + 1);
    commit(s, link);
  }
}

enum class step { done, go_on };

// Table A: the same span nearer at both ends of the overlap.
step no_crossing(engine_span* o, engine_span* s, std::int32_t shape, bool o_nearer, engine_span**& link) {
  switch (shape) {
    case 0:
      if (o_nearer) {
        memory__give_back_new_span(s);
      } else {
        cut_around(o, s, link);
      }
      return step::done;
    case 1:
      if (o_nearer) {
        move_right(s, o->left_x - 1);
        commit(s, link);
      } else if (s->right_x == o->right_x) {
        remove(o, link);
        commit(s, link);
      } else {
        move_left(o, s->right_x + 1);
        commit(s, link);
      }
      return step::done;
    case 2:
      if (o_nearer) {
        move_left(s, o->right_x + 1);
        link = &o->row_link;
      } else if (s->left_x != o->left_x) {
        move_right(o, s->left_x - 1);
        link = &o->row_link;
      } else {
        remove(o, link);
      }
      return step::go_on;
    default:
      if (o_nearer) {
        commit_copy_of_new(s, o->left_x - 1, link);
        link = &o->row_link;
        move_left(s, o->right_x + 1);
      } else {
        remove(o, link);
      }
      return step::go_on;
  }
}

std::int32_t crossing_column(const engine_span* o, const engine_span* s) {
  const float* r = engine.reciprocal_table;
  const float ks = (s->right_w - s->left_w) * r[s->right_x - s->left_x];
  const float ko = r[o->right_x - o->left_x] * (o->right_w - o->left_w);
  const float d = ks - ko;
  long xc;
  if (d == 0.0f) {
    xc = s->left_x;
  } else {
    const float sl = static_cast<float>(s->left_x);
    const float ol = static_cast<float>(o->left_x);
    xc = clip__round((sl * ks - ol * ko + o->left_w - s->left_w) / d);
  }
  xc = std::clamp<long>(xc, o->left_x, o->right_x);
  xc = std::clamp<long>(xc, s->left_x, s->right_x);
  return static_cast<std::int32_t>(xc);
}

// Table B: the depth lines cross inside the overlap.
step crossing(engine_span* o, engine_span* s, std::int32_t shape, bool o_nearer_at_start, engine_span**& link) {
  const std::int32_t xc = crossing_column(o, s);
  if (o_nearer_at_start) {
    switch (shape) {
      case 0:
        if (xc > s->left_x) {
          move_left(s, xc);
        }
        cut_around(o, s, link);
        return step::done;
      case 1:
        if (xc - 1 >= o->left_x) {
          link = commit_copy_of_new(s, o->left_x - 1, link);
          if (s->right_x != o->right_x) {
            link = split_before(o, xc - 1, link);
            move_left(o, s->right_x + 1);
          } else {
            move_right(o, xc - 1);
            link = &o->row_link;
          }
          move_left(s, xc);
          commit(s, link);
          return step::done;
        }
        break;
      case 2:
        if (xc - 1 >= o->left_x) {
          move_right(o, xc - 1);
          move_left(s, xc);
          link = &o->row_link;
          return step::go_on;
        }
        break;
      default:
        if (xc - 1 >= o->left_x) {
          link = commit_copy_of_new(s, o->left_x - 1, link);
          move_right(o, xc - 1);
          link = &o->row_link;
          move_left(s, xc);
          return step::go_on;
        }
        break;
    }
  } else {
    switch (shape) {
      case 0:
        if (xc < s->right_x) {
          move_right(s, xc);
        }
        cut_around(o, s, link);
        return step::done;
      case 1:
        if (xc + 1 <= o->right_x) {
          move_left(o, xc + 1);
          move_right(s, xc);
          commit(s, link);
          return step::done;
        }
        break;
      case 2:
        if (xc + 1 <= o->right_x) {
          if (o->left_x < s->left_x) {
            link = split_before(o, s->left_x - 1, link);
          }
          link = commit_copy_of_new(s, xc, link);
          const std::int32_t former_right = o->right_x;
          move_left(o, xc + 1);
          link = &o->row_link;
          move_left(s, former_right + 1);
          return step::go_on;
        }
        break;
      default:
        if (xc + 1 <= o->right_x) {
          link = commit_copy_of_new(s, xc, link);
          const std::int32_t former_right = o->right_x;
          move_left(o, xc + 1);
          link = &o->row_link;
          move_left(s, former_right + 1);
          return step::go_on;
        }
        break;
    }
  }
  return no_crossing(o, s, shape, false, link);
}

void insert_span(engine_span* s) {
  engine_span** link = &engine.row_span_heads[s->row];
  while (*link != nullptr) {
    engine_span* o = *link;
    if (o->right_x < s->left_x) {
      link = &o->row_link;
      continue;
    }
    if (s->right_x < o->left_x) {
      break;
    }
    const std::int32_t start = std::max(o->left_x, s->left_x);
    const std::int32_t end = std::min(o->right_x, s->right_x);
    float o_start, s_start, o_end, s_end;
    if (s->left_x > o->left_x) {
      s_start = s->left_w;
      o_start = span__depth_at(o, start);
    } else {
      o_start = o->left_w;
      s_start = span__depth_at(s, start);
    }
    if (o->right_x < s->right_x) {
      o_end = o->right_w;
      s_end = span__depth_at(s, end);
    } else {
      s_end = s->right_w;
      o_end = span__depth_at(o, end);
    }
    const bool o_nearer_start = o_start > s_start;
    const bool o_nearer_end = o_end > s_end;
    const std::int32_t shape = (s->left_x < o->left_x ? 1 : 0) + (s->right_x > o->right_x ? 2 : 0);
    const step next = o_nearer_start == o_nearer_end ? no_crossing(o, s, shape, o_nearer_start, link)
                                                     : crossing(o, s, shape, o_nearer_start, link);
    if (next == step::done) {
      return;
    }
  }
  commit(s, link);
}

struct edge_walker {
  const polygon_vertex* p;
  const polygon_vertex* q;
  float x_slope;
  float p_w;
  float w_slope;
  long end_row;
};

void set_edge(edge_walker& e, const polygon_vertex* p, const polygon_vertex* q) {
  e.p = p;
  e.q = q;
  const float dy = q->screen_y - p->screen_y;
  e.x_slope = (q->screen_x - p->screen_x) / dy;
  e.p_w = engine.perspective / p->camera_z;
  e.w_slope = (engine.perspective / q->camera_z - e.p_w) / dy;
  e.end_row = clip__round(q->screen_y);
}

}  // namespace

float span__depth_at(const engine_span* span, std::int32_t x) {
  return span->left_w + (span->right_w - span->left_w) * engine.reciprocal_table[span->right_x - span->left_x] *
                            static_cast<float>(x - span->left_x);
}

void span__insert_polygon(polygon_record* polygon) {
  const polygon_vertex* v = polygon->vertex_begin;
  const std::int32_t n = static_cast<std::int32_t>(polygon->vertex_end - polygon->vertex_begin);
  if (n < 2) {
    return;
  }
  std::int32_t top = 0;
  for (std::int32_t i = 1; i < n; ++i) {
    if (v[i].screen_y < v[top].screen_y) {
      top = i;
    }
  }
  chain_tail = &polygon->span_chain;

  // Rows outside the screen cannot hold spans, whatever the clip bounds.
  const long first_row = std::max<long>(0, engine.clip.top);
  const long end_row = std::min<long>(engine.screen.height, engine.clip.bottom);
  const std::int32_t last_column = engine.screen.width - 1;

  std::int32_t left_index = top == 0 ? n - 1 : top - 1;
  std::int32_t right_index = top + 1 == n ? 0 : top + 1;
  edge_walker left;
  edge_walker right;
  set_edge(left, &v[top], &v[left_index]);
  set_edge(right, &v[top], &v[right_index]);
  std::int32_t taken = 2;

  // Edges that end above the first row are passed by the walkers.
  for (long y = std::max(clip__round(v[top].screen_y), first_row); y < end_row; ++y) {
    while (left.end_row <= y) {
      if (taken >= n) {
        return;
      }
      const std::int32_t next = left_index == 0 ? n - 1 : left_index - 1;
      set_edge(left, &v[left_index], &v[next]);
      left_index = next;
      ++taken;
    }
    while (right.end_row <= y) {
      if (taken >= n) {
        return;
      }
      const std::int32_t next = right_index + 1 == n ? 0 : right_index + 1;
      set_edge(right, &v[right_index], &v[next]);
      right_index = next;
      ++taken;
    }
    const float row_centre = static_cast<float>(y) + 0.5f;
    const float sl = row_centre - left.p->screen_y;
    const float sr = row_centre - right.p->screen_y;
    const float xl = left.p->screen_x + left.x_slope * sl;
    const float xr = right.p->screen_x + right.x_slope * sr;
    const float wl = left.p_w + left.w_slope * sl;
    const float wr = right.p_w + right.w_slope * sr;
    const long lx = std::max<long>(clip__round(xl), 0);
    const long rx = std::min<long>(std::max<long>(clip__round(xr), 0) - 1, last_column);
    if (rx < lx) {
      continue;
    }
    engine_span* s = memory__need_span();
    s->left_x = static_cast<std::int32_t>(lx);
    s->right_x = static_cast<std::int32_t>(rx);
    if (lx == rx) {
      s->left_w = (wl + wr) * 0.5f;
      s->right_w = s->left_w;
    } else {
      s->left_w = wl;
      s->right_w = wr;
    }
    s->row = static_cast<std::int32_t>(y);
    insert_span(s);
  }
}

std::int32_t engine__is_point_visible(std::int32_t x, std::int32_t y, float z) {
  if (x < 0 || x > engine.screen.width - 1 || y < 0 || y > engine.screen.height - 1) {
    return 0;
  }
  const float behind = z - 32.0f;
  if (!(static_cast<float>(engine.clip.near_value) <= behind)) {
    return 0;
  }
  for (const engine_span* s = engine.row_span_heads[y]; s != nullptr; s = s->row_link) {
    if (s->left_x > x) {
      return 1;
    }
    if (x <= s->right_x) {
      const float w = span__depth_at(s, x);
      return w != 0.0f && engine.perspective / w >= behind ? 1 : 0;
    }
  }
  return 1;
}
