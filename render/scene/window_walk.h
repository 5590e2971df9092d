// Steps shared by the walks over room windows (the visible-room traversal and
// the light walks): the overlap test of two windows from their vertex codes,
// and the depth-first walk from a room through the windows a caller lets pass.
// Not here: how a point is coded, and what a walk marks in the rooms it meets.
#pragma once

#include <cstdint>

#include "core/memory_simple.h"
#include "render/scene/room.h"

// The bit of a vertex code set when the point is in front of the window's
// plane; the low bits are the edges the point lies inside of.
constexpr std::uint32_t window_code_in_front = 0x80000000u;

// Whether windows a and b (at most room_window_maximum_vertices vertices
// each, view geometry prepared) overlap: a vertex of one inside the other, or
// an edge of b crossing an edge of a. code_a(p) codes point p against a's
// edges, code_b(p) against b's.
template <typename CodeA, typename CodeB>
std::int32_t window_codes_overlap(const room_window_record* a, const room_window_record* b, CodeA code_a,
                                  CodeB code_b) {
  std::uint32_t codes_b[room_window_maximum_vertices];
  std::uint32_t codes_a[room_window_maximum_vertices];
  const std::uint32_t full_a = a->full_code();
  const std::uint32_t full_b = b->full_code();
  std::uint32_t any = 0;
  for (std::uint32_t j = 0; j < b->vertex_count; ++j) {
    codes_b[j] = code_a(&b->view_geometry[2 + j]);
    if (codes_b[j] == full_a) return 1;
    any |= codes_b[j];
  }
  if (any != full_a) return 0;
  any = 0;
  for (std::uint32_t k = 0; k < a->vertex_count; ++k) {
    codes_a[k] = code_b(&a->view_geometry[2 + k]);
    if (codes_a[k] == full_b) return 1;
    any |= codes_a[k];
  }
  if (any != full_b) return 0;
  for (std::uint32_t j = b->vertex_count; j-- > 0;) {
    const std::uint32_t c0 = codes_b[j];
    const std::uint32_t c1 = codes_b[j + 1 == b->vertex_count ? 0 : j + 1];
    if (!((c0 | c1) & window_code_in_front)) continue;
    const std::uint32_t differ = c0 ^ c1;
    for (std::uint32_t k = 0; k < a->vertex_count; ++k) {
      if (!(differ & (1u << k))) continue;
      const std::uint32_t d0 = codes_a[k];
      const std::uint32_t d1 = codes_a[k + 1 == a->vertex_count ? 0 : k + 1];
      if ((d0 ^ d1) & (1u << j)) return 1;
    }
  }
  return 0;
}

// Depth-first walk over a graph of windows: from `start` over the edges of
// each node (count(node) of them; edge(node, i, &next) gives the i-th window
// and sets the node behind it, null for none) and on into the nodes behind
// them. For each window w of the node `current`, entered through `entry`
// (null in `start`), with a node `next` behind it, enter(w, current, entry,
// next) says whether the walk goes on into `next` through w. The path back
// lives in `scratch`, rewound as the walk returns.
template <typename Node, typename Count, typename Edge, typename Enter>
void walk_windows(Node* start, memory_simple* scratch, Count count, Edge edge, Enter enter) {
  struct frame {
    frame* previous;
    Node* current;
    std::uint32_t position;
    std::uint32_t left;
    room_window_record* entry;
  };
  Node* current = start;
  room_window_record* entry = nullptr;
  std::uint32_t position = 0;
  std::uint32_t left = count(current);
  frame* top = nullptr;
  for (;;) {
    if (left == 0) {
      if (!top) break;
      frame* f = top;
      current = f->current;
      position = f->position;
      left = f->left;
      entry = f->entry;
      top = f->previous;
      scratch->free_to_mark(reinterpret_cast<char*>(f));
      continue;
    }
    Node* next = nullptr;
    room_window_record* w = edge(current, position++, &next);
    --left;
    if (!next) continue;
    if (!enter(w, current, entry, next)) continue;
    auto* f = static_cast<frame*>(scratch->create(sizeof(frame)));
    *f = frame{top, current, position, left, entry};
    top = f;
    current = next;
    entry = w;
    position = 0;
    left = count(next);
  }
}

// The walk over rooms and the windows between them.
template <typename Enter>
void walk_room_windows(room* start, memory_simple* scratch, Enter enter) {
  walk_windows(
      start, scratch, [](room* r) { return r->window_count; },
      [](room* r, std::uint32_t i, room** next) {
        room_window_record* w = r->windows[i];
        *next = w->other_room(r);
        return w;
      },
      enter);
}
