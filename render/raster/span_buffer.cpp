// Scan conversion into per-row spans and their insertion: cuts, splits and
// removals where the new span is nearer, cuts of the new span where it is
// farther, and one crossing column where the two depth lines cross.
#include "render/raster/span_buffer.h"

#include <algorithm>

#include "render/raster/clip.h"

namespace {

// Span records in frame memory: taken from the free spans or at the
// allocation top of the polygon being added, never past the frame end.
inline __attribute__((always_inline)) engine_span* take_span() {
  if (engine.free_spans != nullptr) {
    engine_span* span = engine.free_spans;
    engine.free_spans = span->row_link;
    return span;
  }
  // The record's end against the frame end, as addresses (no pointer is
  // formed past the frame end).
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(engine.allocation_top) + sizeof(engine_span);
  if (__builtin_expect(end > reinterpret_cast<std::uintptr_t>(engine.frame_end), 0)) {
    engine_error_fatal("memory__need_new_work_memory_pointer: polygon work memory is full");
  }
  engine_span* span = reinterpret_cast<engine_span*>(engine.allocation_top);
  engine.allocation_top += sizeof(engine_span);
  return span;
}

inline __attribute__((always_inline)) void give_back(engine_span* span) {
  span->row_link = engine.free_spans;
  engine.free_spans = span;
}

// A span that ends at the allocation top gives its bytes back; any other
// goes to the free spans.
inline __attribute__((always_inline)) void give_back_new(engine_span* span) {
  if (reinterpret_cast<std::uint8_t*>(span + 1) == engine.allocation_top) {
    engine.allocation_top -= sizeof(engine_span);
    return;
  }
  give_back(span);
}

inline __attribute__((always_inline)) float depth(const engine_span* s, std::int32_t x) {
  return s->left_w + s->depth_step * static_cast<float>(x - s->left_x);
}

// Indexed by the column difference as an unsigned 32-bit value (a span's
// right x is never left of its left x): no sign extension.
inline __attribute__((always_inline)) void refresh_step(engine_span* s) {
  const std::uint32_t columns = static_cast<std::uint32_t>(s->right_x - s->left_x);
  s->depth_step = (s->right_w - s->left_w) * engine.reciprocal_table[columns];
}

// Puts S into the row at the link and at the end of the polygon's chain (the
// tail, kept in a register over the polygon). The chain's last link is
// written once, when the polygon ends: no span of the polygon being inserted
// is met again while it is inserted.
inline __attribute__((always_inline)) void commit(engine_span* s, engine_span** link, engine_span**& tail) {
  if (s->left_x == s->right_x) {
    s->left_w = s->right_w;
    refresh_step(s);
  }
  s->row_link = *link;
  *link = s;
  s->back_link = tail;
  *tail = s;
  tail = &s->polygon_link;
}

inline __attribute__((always_inline)) void move_left(engine_span* s, std::int32_t x) {
  s->left_w = depth(s, x);
  s->left_x = x;
  refresh_step(s);
}

inline __attribute__((always_inline)) void move_right(engine_span* s, std::int32_t x) {
  s->right_w = depth(s, x);
  s->right_x = x;
  refresh_step(s);
}

inline __attribute__((always_inline)) engine_span* copy_of(const engine_span* s) {
  engine_span* c = take_span();
  c->left_x = s->left_x;
  c->right_x = s->right_x;
  c->left_w = s->left_w;
  c->right_w = s->right_w;
  c->row = s->row;
  c->depth_step = s->depth_step;
  return c;
}

// A copy of S ending at x, committed at the link; returns the copy's link.
inline __attribute__((always_inline)) engine_span** commit_copy_of_new(const engine_span* s, std::int32_t right,
                                                                     engine_span** link, engine_span**& tail) {
  engine_span* c = copy_of(s);
  move_right(c, right);
  commit(c, link, tail);
  return &c->row_link;
}

// A copy of O ending at x, put before O in the row and in O's chain; returns
// the copy's link (which then points to O).
inline __attribute__((always_inline)) engine_span** split_before(engine_span* o, std::int32_t right, engine_span** link) {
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
inline __attribute__((always_inline)) void remove(engine_span* o, engine_span** link) {
  *o->back_link = o->polygon_link;
  if (o->polygon_link != nullptr) {
    o->polygon_link->back_link = o->back_link;
  }
  *link = o->row_link;
  give_back(o);
}

// S lies within O.
inline __attribute__((always_inline)) void cut_around(engine_span* o, engine_span* s, engine_span** link,
                                                      engine_span**& tail) {
  const bool left = s->left_x == o->left_x;
  const bool right = s->right_x == o->right_x;
  if (left && right) {
    remove(o, link);
    commit(s, link, tail);
  } else if (left) {
    move_left(o, s->right_x + 1);
    commit(s, link, tail);
  } else if (right) {
    move_right(o, s->left_x - 1);
    commit(s, &o->row_link, tail);
  } else {
    link = split_before(o, s->left_x - 1, link);
    move_left(o, s->right_x + 1);
    commit(s, link, tail);
  }
}

enum class step { done, go_on };

// Table A: the same span nearer at both ends of the overlap.
inline __attribute__((always_inline)) step no_crossing(engine_span* o, engine_span* s, std::int32_t shape,
                                                       bool o_nearer, engine_span**& link, engine_span**& tail) {
  switch (shape) {
    case 0:
      if (o_nearer) {
        give_back_new(s);
      } else {
        cut_around(o, s, link, tail);
      }
      return step::done;
    case 1:
      if (o_nearer) {
        move_right(s, o->left_x - 1);
        commit(s, link, tail);
      } else if (s->right_x == o->right_x) {
        remove(o, link);
        commit(s, link, tail);
      } else {
        move_left(o, s->right_x + 1);
        commit(s, link, tail);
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
        commit_copy_of_new(s, o->left_x - 1, link, tail);
        link = &o->row_link;
        move_left(s, o->right_x + 1);
      } else {
        remove(o, link);
      }
      return step::go_on;
  }
}

inline __attribute__((always_inline)) std::int32_t crossing_column(const engine_span* o, const engine_span* s) {
  // kS = (S.right w - S.left w) x R[..] and kO = R[..] x (O.right w - O.left w):
  // the kept steps (the product does not depend on the order).
  const float ks = s->depth_step;
  const float ko = o->depth_step;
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
inline __attribute__((always_inline)) step crossing(engine_span* o, engine_span* s, std::int32_t shape,
                                                    bool o_nearer_at_start, engine_span**& link, engine_span**& tail) {
  const std::int32_t xc = crossing_column(o, s);
  if (o_nearer_at_start) {
    switch (shape) {
      case 0:
        if (xc > s->left_x) {
          move_left(s, xc);
        }
        cut_around(o, s, link, tail);
        return step::done;
      case 1:
        if (xc - 1 >= o->left_x) {
          link = commit_copy_of_new(s, o->left_x - 1, link, tail);
          if (s->right_x != o->right_x) {
            link = split_before(o, xc - 1, link);
            move_left(o, s->right_x + 1);
          } else {
            move_right(o, xc - 1);
            link = &o->row_link;
          }
          move_left(s, xc);
          commit(s, link, tail);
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
          link = commit_copy_of_new(s, o->left_x - 1, link, tail);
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
        cut_around(o, s, link, tail);
        return step::done;
      case 1:
        if (xc + 1 <= o->right_x) {
          move_left(o, xc + 1);
          move_right(s, xc);
          commit(s, link, tail);
          return step::done;
        }
        break;
      case 2:
        if (xc + 1 <= o->right_x) {
          if (o->left_x < s->left_x) {
            link = split_before(o, s->left_x - 1, link);
          }
          link = commit_copy_of_new(s, xc, link, tail);
          const std::int32_t former_right = o->right_x;
          move_left(o, xc + 1);
          link = &o->row_link;
          move_left(s, former_right + 1);
          return step::go_on;
        }
        break;
      default:
        if (xc + 1 <= o->right_x) {
          link = commit_copy_of_new(s, xc, link, tail);
          const std::int32_t former_right = o->right_x;
          move_left(o, xc + 1);
          link = &o->row_link;
          move_left(s, former_right + 1);
          return step::go_on;
        }
        break;
    }
  }
  return no_crossing(o, s, shape, false, link, tail);
}

// Inserts S into its row from O, the first span of the row that does not end
// left of S, at its link. With NEARER_AT_START, O overlaps S's left end and
// S is known not to be farther there: the first step's start depths are not
// taken again.
inline __attribute__((always_inline)) void insert_span(engine_span* s, engine_span* o, engine_span** link,
                                                       engine_span**& tail, bool nearer_at_start) {
  bool o_nearer_start = false;
  if (nearer_at_start) {
    goto have_start;
  }
  // After a step that goes on, the span at the link never ends left of S
  // either: S then starts just past the span it met or inside the one after.
  while (o != nullptr) {
    if (s->right_x < o->left_x) {
      break;
    }
    {
      const std::int32_t start = std::max(o->left_x, s->left_x);
      float o_start, s_start;
      if (s->left_x > o->left_x) {
        s_start = s->left_w;
        o_start = depth(o, start);
      } else {
        o_start = o->left_w;
        s_start = depth(s, start);
      }
      o_nearer_start = o_start > s_start;
    }
  have_start:
    const std::int32_t end = std::min(o->right_x, s->right_x);
    float o_end, s_end;
    if (o->right_x < s->right_x) {
      o_end = o->right_w;
      s_end = depth(s, end);
    } else {
      s_end = s->right_w;
      o_end = depth(o, end);
    }
    const bool o_nearer_end = o_end > s_end;
    const std::int32_t shape = (s->left_x < o->left_x ? 1 : 0) + (s->right_x > o->right_x ? 2 : 0);
    const step next = o_nearer_start == o_nearer_end ? no_crossing(o, s, shape, o_nearer_start, link, tail)
                                                     : crossing(o, s, shape, o_nearer_start, link, tail);
    if (next == step::done) {
      return;
    }
    o = *link;
  }
  commit(s, link, tail);
}

// A row's new span before it takes a record: its columns, its depth ends and
// its depth step, as the span record would hold them.
struct new_span {
  std::int32_t left_x;
  std::int32_t right_x;
  float left_w;
  float right_w;
  float depth_step;
};

// Passes the spans from O on that hide the left part of N (nearer at both
// ends of the overlap) with the same depth tests and the same cuts of N's
// left end as the general walk (no_crossing, shapes 0 and 2), which would
// only move N on there; O and its link are then where that walk would be.
enum class passed {
  // They hide N to its right end: N needs no record.
  hidden,
  // O overlaps N's left end and is not nearer there.
  nearer_at_start,
  // Anything else: the walk tests O from its start.
  other
};

inline __attribute__((always_inline)) passed pass_hiding_spans(new_span& n, engine_span*& o, engine_span**& link) {
  // o does not end left of N.
  while (o != nullptr && o->left_x <= n.left_x) {
    // Where both start together the walk takes N's depth there from its
    // line, left w + step x 0: the step is finite (both ends' w are), so
    // that is left w give or take the sign of a zero, which no comparison
    // sees.
    const float o_start = n.left_x > o->left_x ? depth(o, n.left_x) : o->left_w;
    if (!(o_start > n.left_w)) {
      return passed::nearer_at_start;
    }
    if (n.right_x <= o->right_x) {
      return depth(o, n.right_x) > n.right_w ? passed::hidden : passed::other;
    }
    if (!(o->right_w > n.left_w + n.depth_step * static_cast<float>(o->right_x - n.left_x))) {
      return passed::other;
    }
    const std::int32_t x = o->right_x + 1;
    n.left_w = n.left_w + n.depth_step * static_cast<float>(x - n.left_x);
    n.left_x = x;
    n.depth_step = (n.right_w - n.left_w) * engine.reciprocal_table[static_cast<std::uint32_t>(n.right_x - n.left_x)];
    link = &o->row_link;
    o = o->row_link;
  }
  return passed::other;
}

// N's record.
inline __attribute__((always_inline)) engine_span* record_of(const new_span& n, long y) {
  engine_span* s = take_span();
  s->left_x = n.left_x;
  s->right_x = n.right_x;
  s->left_w = n.left_w;
  s->right_w = n.right_w;
  s->row = static_cast<std::int32_t>(y);
  s->depth_step = n.depth_step;
  return s;
}

// Both edge walkers side by side, lane 0 the left one and lane 1 the right
// one (lanes 2 and 3 unused): each lane does the one-value operations of its
// walker. An edge change sets its walker's lane only.
struct walker_lanes {
  __m128 start_y = _mm_setzero_ps();
  __m128 start_x = _mm_setzero_ps();
  __m128 x_slope = _mm_setzero_ps();
  __m128 start_w = _mm_setzero_ps();
  __m128 w_slope = _mm_setzero_ps();
};

// Lane 0 takes the value; the others stay.
inline __attribute__((always_inline)) __m128 with_lane_0(__m128 lanes, float value) {
  return _mm_move_ss(lanes, _mm_set_ss(value));
}

// Lane 1 takes the value and lane 0 stays (lanes 2 and 3 do not).
inline __attribute__((always_inline)) __m128 with_lane_1(__m128 lanes, float value) {
  return _mm_unpacklo_ps(lanes, _mm_set_ss(value));
}

// Starts the walker of LANE on the edge P -> Q; returns the row at which the
// edge ends.
template <int lane>
inline __attribute__((always_inline)) long set_edge(walker_lanes& w, const polygon_vertex* p,
                                                    const polygon_vertex* q) {
  const float dy = q->screen_y - p->screen_y;
  const float x_slope = (q->screen_x - p->screen_x) / dy;
  const float p_w = engine.perspective / p->camera_z;
  const float w_slope = (engine.perspective / q->camera_z - p_w) / dy;
  if constexpr (lane == 0) {
    w.start_y = with_lane_0(w.start_y, p->screen_y);
    w.start_x = with_lane_0(w.start_x, p->screen_x);
    w.x_slope = with_lane_0(w.x_slope, x_slope);
    w.start_w = with_lane_0(w.start_w, p_w);
    w.w_slope = with_lane_0(w.w_slope, w_slope);
  } else {
    w.start_y = with_lane_1(w.start_y, p->screen_y);
    w.start_x = with_lane_1(w.start_x, p->screen_x);
    w.x_slope = with_lane_1(w.x_slope, x_slope);
    w.start_w = with_lane_1(w.start_w, p_w);
    w.w_slope = with_lane_1(w.w_slope, w_slope);
  }
  return clip__round(q->screen_y);
}

}  // namespace

engine_span* memory__need_span() { return take_span(); }

void memory__give_back_span(engine_span* span) { give_back(span); }

void memory__give_back_new_span(engine_span* span) { give_back_new(span); }

float span__depth_at(const engine_span* span, std::int32_t x) { return depth(span, x); }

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
  // The polygon's chain end, to which committed spans are appended.
  engine_span** tail = &polygon->span_chain;

  // Rows outside the screen cannot hold spans, whatever the clip bounds.
  const long first_row = std::max<long>(0, engine.clip.top);
  const long end_row = std::min<long>(engine.screen.height, engine.clip.bottom);
  // Both ends' x limited to [0, screen width] in the lanes before rounding:
  // rounding is monotonic, so the left column is max(round(x), 0) wherever
  // the row has a span and the right one min(max(round(x), 0), width) - 1
  // (a NaN x gives 0, as max(round(NaN), 0) does); limited, both round in
  // 32 bits.
  const __m128 zero = _mm_setzero_ps();
  const __m128 width = _mm_set1_ps(static_cast<float>(engine.screen.width));

  std::int32_t left_index = top == 0 ? n - 1 : top - 1;
  std::int32_t right_index = top + 1 == n ? 0 : top + 1;
  walker_lanes walkers;
  long left_end = set_edge<0>(walkers, &v[top], &v[left_index]);
  long right_end = set_edge<1>(walkers, &v[top], &v[right_index]);
  std::int32_t taken = 2;
  // The last span wholly left of the row above's new span, if any.
  engine_span* cursor = nullptr;

  // Edges that end above the first row are passed by the walkers. The rows
  // up to the next row at which an edge ends run without those tests.
  long y = std::max(clip__round(v[top].screen_y), first_row);
  while (y < end_row) {
    while (left_end <= y) {
      if (taken >= n) {
        *tail = nullptr;
        return;
      }
      const std::int32_t next = left_index == 0 ? n - 1 : left_index - 1;
      left_end = set_edge<0>(walkers, &v[left_index], &v[next]);
      left_index = next;
      ++taken;
    }
    while (right_end <= y) {
      if (taken >= n) {
        *tail = nullptr;
        return;
      }
      const std::int32_t next = right_index + 1 == n ? 0 : right_index + 1;
      right_end = set_edge<1>(walkers, &v[right_index], &v[next]);
      right_index = next;
      ++taken;
    }
    const long stop = std::min(std::min(left_end, right_end), end_row);
    const __m128 start_y = walkers.start_y;
    const __m128 start_x = walkers.start_x;
    const __m128 x_slope = walkers.x_slope;
    const __m128 start_w = walkers.start_w;
    const __m128 w_slope = walkers.w_slope;
    // The row's centre y + 0.5 in every lane, stepped on by 1 (exact at
    // screen sizes).
    __m128 centre = _mm_set1_ps(static_cast<float>(y) + 0.5f);
    for (; y < stop; ++y, centre = _mm_add_ps(centre, _mm_set1_ps(1.0f))) {
      const __m128 from_start = _mm_sub_ps(centre, start_y);
      const __m128 x = _mm_add_ps(start_x, _mm_mul_ps(x_slope, from_start));
      const __m128 w = _mm_add_ps(start_w, _mm_mul_ps(w_slope, from_start));
      const __m128 limited = _mm_min_ps(_mm_max_ps(x, zero), width);
      const std::int32_t lx = _mm_cvtss_si32(limited);
      const std::int32_t rx = _mm_cvtss_si32(_mm_shuffle_ps(limited, limited, 1)) - 1;
      if (rx < lx) {
        continue;
      }
      const float wl = _mm_cvtss_f32(w);
      const float wr = _mm_cvtss_f32(_mm_shuffle_ps(w, w, 1));
      new_span n{lx, rx, wl, wr, 0.0f};
      if (lx == rx) {
        n.left_w = (wl + wr) * 0.5f;
        n.right_w = n.left_w;
      }
      const std::uint32_t columns = static_cast<std::uint32_t>(rx) - static_cast<std::uint32_t>(lx);
      n.depth_step = (n.right_w - n.left_w) * engine.reciprocal_table[columns];

      // The spans wholly left of the new one, passed in a loop of their own.
      // The walk starts past the chain successor of the cursor (the row
      // above's last span left of its new span) where that successor lies on
      // this row wholly left of the new span: every span before it in the row
      // then lies left of it too.
      engine_span** link = &engine.row_span_heads[y];
      if (cursor != nullptr) {
        engine_span* const c = cursor->polygon_link;
        if (__builtin_expect(c != nullptr && c->row == static_cast<std::int32_t>(y) && c->right_x < n.left_x, 1)) {
          link = &c->row_link;
          cursor = c;
        } else {
          cursor = nullptr;
        }
      }
      engine_span* o = *link;
      while (o != nullptr && o->right_x < n.left_x) {
        cursor = o;
        link = &o->row_link;
        o = o->row_link;
      }
      const passed hiding = pass_hiding_spans(n, o, link);
      if (hiding == passed::hidden) {
        continue;
      }
      // Each outcome takes the record on a path of its own, so that the walk
      // is entered from where the passing stopped, the outcome not kept.
      engine_span* s;
      bool nearer_at_start = false;
      if (hiding == passed::nearer_at_start) {
        s = record_of(n, y);
        nearer_at_start = true;
      } else {
        s = record_of(n, y);
        // A span that meets no other span goes in without the walk's set-up.
        if (o == nullptr || n.right_x < o->left_x) {
          commit(s, link, tail);
          continue;
        }
      }
      insert_span(s, o, link, tail, nearer_at_start);
    }
  }
  *tail = nullptr;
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
      const float w = depth(s, x);
      return w != 0.0f && engine.perspective / w >= behind ? 1 : 0;
    }
  }
  return 1;
}
