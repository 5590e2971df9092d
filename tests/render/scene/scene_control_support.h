// Shared fixture of the scene control tests: the memory system, the project
// file registry and the scene control with the scene chunk loaders; at the
// end every manager of the scene control is checked back at its start.
// Also a generator of box levels (rooms joined by windows in shared walls)
// built in the scene pool as the loaders build them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <queue>
#include <random>
#include <set>
#include <vector>

#include "core/memory.h"
#include "core/report.h"
#include "render/engine.h"
#include "core/project_file_test_support.h"
#include "render/scene/camera.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/piece.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "render/texture/texture.h"
#include "tests/render/headless_engine.h"

namespace scene_control_testing {

inline std::int64_t pieces_free(const memory_fix& m) {
  std::int64_t n = 0;
  for (void* p = m.handle.free_list; p; p = memory_fix::next_free(p)) ++n;
  return n;
}
inline std::int64_t pieces_total(const memory_fix& m) {
  std::int64_t n = 0;
  for (memory_fix_block* b = m.handle.blocks; b; b = b->next) {
    const auto start = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t first = memory_round_up(start + memory_fix_block_header_size, std::uintptr_t(m.handle.fit));
    const std::int64_t usable = std::int64_t(b->size) - std::int64_t(first - start);
    n += usable / m.handle.piece_size;
  }
  return n;
}
inline std::int64_t used_bytes(const memory_free& m) {
  std::int64_t used = 0;
  for (memory_piece* p = m.store.pieces; p; p = p->next)
    if (!(p->flags & memory_piece_free)) used += static_cast<std::int64_t>(p->size);
  return used;
}

// What every manager of the scene control holds beyond its start.
struct manager_totals {
  std::int64_t frame, scratch, light_a, light_b, pool, store, chain_slots;
  bool operator==(const manager_totals&) const = default;
};
inline manager_totals totals() {
  scene_control_class& s = scene_control;
  return manager_totals{s.frame_memory.position - s.frame_memory.base,
                        s.scratch_memory.position - s.scratch_memory.base,
                        s.static_light_a.position - s.static_light_a.base,
                        s.static_light_b.position - s.static_light_b.base,
                        used_bytes(s.scene_pool),
                        [] {
                          std::int64_t used = 0;
                          for (memory_piece* p = scene_control.texture_store.store.pieces; p; p = p->next)
                            if (!(p->flags & memory_piece_free)) used += std::int64_t(p->size);
                          return used;
                        }(),
                        pieces_total(s.chains.memory) - pieces_free(s.chains.memory)};
}
inline void PrintTo(const manager_totals& t, std::ostream* os) {
  *os << "{frame " << t.frame << ", scratch " << t.scratch << ", light A " << t.light_a << ", light B " << t.light_b
      << ", pool " << t.pool << ", store " << t.store << ", chain blocks " << t.chain_slots << "}";
}

class scene_control_test : public project_file_testing::project_file_test {
 protected:
  void SetUp() override {
    project_file_testing::project_file_test::SetUp();
    texture_hardware = {};
    scene_control.init();
    texture_chunk_register();
    scene_chunks_register();
  }
  void TearDown() override {
    project_file_control.destroy();
    project_file_control.init();
    // Textures live until the device lets them go.
    texture_device::release();
    EXPECT_EQ(scene_control.active_scene, nullptr);
    EXPECT_EQ(totals(), manager_totals{}) << "every manager of the scene control is back at its start";
    texture_device::init(&scene_control.scene_pool, &scene_control.texture_store);
    scene_control.release();
    scene_chunks_unregister();
    chunk_type_set_loader(0, unlinked_chunk_loader);
    project_file_testing::project_file_test::TearDown();
  }
};

// ---- Generated box levels ----------------------------------------------------

constexpr float room_size = 100.0f;
constexpr float room_height = 60.0f;

struct level_window {
  int a, b;           // room indexes; the normal points into room a
  vector corners[4];  // world
  bool open;
};

struct level {
  std::vector<std::array<int, 2>> cells;  // grid cell of each room
  std::vector<level_window> windows;
  // Built records.
  room* rooms = nullptr;
  room_window_record* records = nullptr;

  int room_at(int x, int z) const {
    for (std::size_t i = 0; i < cells.size(); ++i)
      if (cells[i][0] == x && cells[i][1] == z) return int(i);
    return -1;
  }
  vector room_low(int i) const { return vector{cells[i][0] * room_size, 0.0f, cells[i][1] * room_size}; }
};

// The rooms reachable from `start` over open windows.
inline std::set<int> reachable(const level& lv, int start) {
  std::set<int> seen{start};
  std::queue<int> todo;
  todo.push(start);
  while (!todo.empty()) {
    const int r = todo.front();
    todo.pop();
    for (const level_window& w : lv.windows) {
      if (!w.open) continue;
      const int other = w.a == r ? w.b : (w.b == r ? w.a : -1);
      if (other >= 0 && seen.insert(other).second) todo.push(other);
    }
  }
  return seen;
}

// A ray from `eye` in room `start` walked through the level's boxes: at the
// wall that it leaves a room by, it passes into the neighbouring room only
// where a window of the two rooms holds the crossing point by a margin (1 +
// 4 % of the distance, for the tolerances of the walks under test) and
// pass(window, distance) holds; each room it enters goes into `reached`. It
// ends at a floor, a ceiling or a wall it does not pass.
template <class Pass>
void walk_level_ray(const level& lv, int start, vector eye, vector d, std::set<int>* reached, Pass pass) {
  int current = start;
  float t = 0.0f;
  for (int steps = 0; steps < 64; ++steps) {
    const vector lo = lv.room_low(current);
    const float hi[3] = {lo.x + room_size, room_height, lo.z + room_size};
    const float low[3] = {lo.x, 0.0f, lo.z};
    const float o[3] = {eye.x, eye.y, eye.z}, dir[3] = {d.x, d.y, d.z};
    float exit = 1e30f;
    int axis = -1, sign = 0;
    for (int k = 0; k < 3; ++k) {
      if (dir[k] == 0.0f) continue;
      const float wall = dir[k] > 0.0f ? hi[k] : low[k];
      const float tk = (wall - o[k]) / dir[k];
      if (tk > t && tk < exit) exit = tk, axis = k, sign = dir[k] > 0.0f ? 1 : -1;
    }
    if (axis != 0 && axis != 2) return;  // floor or ceiling
    const vector at{eye.x + exit * d.x, eye.y + exit * d.y, eye.z + exit * d.z};
    const int next = lv.room_at(lv.cells[current][0] + (axis == 0 ? sign : 0), lv.cells[current][1] + (axis == 2 ? sign : 0));
    if (next < 0) return;
    const float distance = exit * std::sqrt(vector::dot(&d, &d));
    const float margin = 1.0f + 0.04f * distance;
    bool passed = false;
    for (const level_window& w : lv.windows) {
      if (!((w.a == current && w.b == next) || (w.a == next && w.b == current))) continue;
      float u0 = 1e30f, u1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
      for (const vector& c : w.corners) {
        const float u = axis == 0 ? c.z : c.x;
        u0 = std::min(u0, u), u1 = std::max(u1, u), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
      }
      const float u = axis == 0 ? at.z : at.x;
      if (u > u0 + margin && u < u1 - margin && at.y > y0 + margin && at.y < y1 - margin) passed = pass(w, distance);
    }
    if (!passed) return;
    current = next;
    t = exit;
    reached->insert(current);
  }
}

// A connected set of `count` grid cells; a window in the shared wall of some
// neighbouring pairs (every pair of the spanning tree, some others), a part
// of them closed.
inline level make_level(int count, std::mt19937& rng) {
  level lv;
  lv.cells.push_back({0, 0});
  std::vector<std::array<int, 2>> tree;
  const int dx[4] = {1, -1, 0, 0}, dz[4] = {0, 0, 1, -1};
  while (int(lv.cells.size()) < count) {
    const int from = int(rng() % lv.cells.size());
    const int d = int(rng() % 4);
    const int x = lv.cells[from][0] + dx[d], z = lv.cells[from][1] + dz[d];
    if (lv.room_at(x, z) >= 0) continue;
    lv.cells.push_back({x, z});
    tree.push_back({from, int(lv.cells.size()) - 1});
  }
  std::vector<std::array<int, 2>> pairs = tree;
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j) {
      const int ddx = lv.cells[j][0] - lv.cells[i][0], ddz = lv.cells[j][1] - lv.cells[i][1];
      if (std::abs(ddx) + std::abs(ddz) != 1) continue;
      bool in_tree = false;
      for (auto& t : tree) in_tree |= (t[0] == i && t[1] == j) || (t[0] == j && t[1] == i);
      if (!in_tree && rng() % 3 == 0) pairs.push_back({i, j});
    }
  std::uniform_real_distribution<float> offset(5.0f, 40.0f), width(10.0f, 55.0f), low(0.0f, 25.0f),
      high(30.0f, 58.0f);
  for (auto& p : pairs) {
    level_window w;
    w.a = p[0];
    w.b = p[1];
    w.open = rng() % 4 != 0;
    const vector la = lv.room_low(w.a), lb = lv.room_low(w.b);
    const float u0 = offset(rng), u1 = u0 + width(rng), y0 = low(rng), y1 = high(rng);
    if (lv.cells[w.a][0] != lv.cells[w.b][0]) {
      const float x = std::max(la.x, lb.x);
      const float z = la.z;
      w.corners[0] = {x, y0, z + u0};
      w.corners[1] = {x, y1, z + u0};
      w.corners[2] = {x, y1, z + u1};
      w.corners[3] = {x, y0, z + u1};
    } else {
      const float z = std::max(la.z, lb.z);
      const float x = la.x;
      w.corners[0] = {x + u0, y0, z};
      w.corners[1] = {x + u0, y1, z};
      w.corners[2] = {x + u1, y1, z};
      w.corners[3] = {x + u1, y0, z};
    }
    // The normal (v1 - v0) x (v2 - v0) points into room a.
    vector n;
    vector::triangle_normal(&n, &w.corners[0], &w.corners[1], &w.corners[2]);
    const vector centre_a{la.x + room_size / 2, room_height / 2, la.z + room_size / 2};
    const vector to_a{centre_a.x - w.corners[0].x, centre_a.y - w.corners[0].y, centre_a.z - w.corners[0].z};
    if (vector::dot(&n, &to_a) < 0.0f) std::swap(w.corners[1], w.corners[3]);
    lv.windows.push_back(w);
  }
  return lv;
}

// The rooms and windows in the scene pool, as the scene loader makes them.
inline void build_level(level& lv) {
  lv.rooms = static_cast<room*>(scene_pool_allocate(std::int64_t(lv.cells.size()), sizeof(room)));
  for (std::size_t i = 0; i < lv.cells.size(); ++i) lv.rooms[i].init();
  lv.records = static_cast<room_window_record*>(scene_pool_allocate(std::int64_t(lv.windows.size()), sizeof(room_window_record)));
  for (std::size_t i = 0; i < lv.windows.size(); ++i) {
    room_window_record* w = &lv.records[i];
    *w = room_window_record{};
    w->room_a = &lv.rooms[lv.windows[i].a];
    w->room_b = &lv.rooms[lv.windows[i].b];
    w->vertex_count = 4;
    w->geometry = static_cast<vector*>(scene_pool_allocate(6, sizeof(vector)));
    w->edge_planes = static_cast<vector*>(scene_pool_allocate(4, sizeof(vector)));
    for (int k = 0; k < 4; ++k) w->geometry[2 + k] = lv.windows[i].corners[k];
    w->init();
    w->set_open(lv.windows[i].open ? 1 : 0);
    w->room_a->add_window(w);
    w->room_b->add_window(w);
  }
  for (std::size_t i = 0; i < lv.cells.size(); ++i) lv.rooms[i].windows_to_array();
}

inline void destroy_level(level& lv) {
  for (std::size_t i = 0; i < lv.windows.size(); ++i) {
    scene_pool_release(lv.records[i].geometry);
    scene_pool_release(lv.records[i].edge_planes);
  }
  for (std::size_t i = 0; i < lv.cells.size(); ++i) lv.rooms[i].release();
  if (lv.records) scene_pool_release(lv.records);
  scene_pool_release(lv.rooms);
}

// A camera at `eye` in room `in` looking along `ahead`, clipping to a screen
// of width x height.
inline void place_camera(camera* cam, vector eye, vector ahead, room* in, std::int32_t width, std::int32_t height,
                         float focus) {
  cam->init();
  cam->set_focus(focus);
  cam->set_rectangle_clip(-width / 2, -height / 2, width / 2, height / 2, width / 2, height / 2);
  placement pose;
  const vector up{0.0f, 1.0f, 0.0f};
  placement::set_axes_zy(&pose, &ahead, &up);
  pose.position = eye;
  placement::invert(&cam->view, &pose);
  const place at{eye, in};
  cam->set_position(&at);
}

// The software engine on a screen of 4-byte pixels (the test owns the work
// memory).
struct test_engine {
  std::vector<std::uint8_t> work;
  void start(std::int32_t width, std::int32_t height) {
    start_headless_engine(work, width, height, 4, fatalerror);
  }
  std::uint32_t pixel(std::int32_t x, std::int32_t y) const {
    return reinterpret_cast<const std::uint32_t*>(engine.screen.pixels + y * engine.screen.bytes_per_row)[x];
  }
};

}  // namespace scene_control_testing
