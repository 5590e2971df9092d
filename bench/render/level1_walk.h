// The fixed camera walk through the demo game's first level: a smooth,
// constant-speed curve at eye height through seven rooms (entry, hall, court,
// vault, machine, pool, pool_deep), crossing each shared wall at the centre of
// its window, looking along the way it goes. The same walk serves the frame
// benchmark and the demo scene test; it does not load or draw anything.
// The points come from the room boxes and windows of tools/demo/levels.py
// (grid rooms of side 320, doors centred in the shared wall).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/vector.h"

namespace level1_walk {

constexpr float eye_height = 100.0f;

// The rooms that the walk passes, with their boxes (x0, z0, x1, z1).
struct walk_room {
  const char* name;
  float x0, z0, x1, z1;
};
inline constexpr walk_room rooms[] = {
    {"entry", 0, 0, 320, 320},      {"hall", 320, 0, 640, 320},        {"court", 320, 320, 640, 640},
    {"vault", 640, 320, 960, 640},  {"machine", 960, 320, 1280, 640},  {"pool", 960, 0, 1280, 320},
    {"pool_deep", 960, -160, 1280, 0},
};

// (x, z) the curve passes: inside the rooms clear of their pieces, and the
// window centres (marked) between them.
inline constexpr float waypoints[][2] = {
    {100, 240},                // entry, past the crates
    {200, 190},  {320, 160},   // window entry-hall
    {480, 160},                // hall, between the pillars
    {480, 320},                // window hall-court
    {560, 410},                // court, beside the well
    {640, 480},                // window court-vault
    {800, 470},                // vault, between the blocks
    {960, 480},                // window vault-machine
    {1120, 500},               // machine, south of the blocks
    {1120, 320},               // window machine-pool
    {1120, 160},               // pool
    {1120, 0},                 // the open wall to pool_deep
    {1110, -110},              // pool_deep, over the island
};
constexpr int waypoint_count = int(sizeof waypoints / sizeof waypoints[0]);

struct frame_view {
  vector eye;
  vector ahead;  // unit, horizontal
  const char* room;
};

// Catmull-Rom point of segment `s` (waypoint s to s + 1) at t in [0, 1].
inline std::array<float, 2> curve_point(int s, float t) {
  auto p = [](int i) {
    if (i < 0) i = 0;
    if (i >= waypoint_count) i = waypoint_count - 1;
    return waypoints[i];
  };
  const float* p0 = p(s - 1);
  const float* p1 = p(s);
  const float* p2 = p(s + 1);
  const float* p3 = p(s + 2);
  const float t2 = t * t, t3 = t2 * t;
  std::array<float, 2> out{};
  for (int k = 0; k < 2; ++k)
    out[k] = 0.5f * (2.0f * p1[k] + (p2[k] - p0[k]) * t + (2.0f * p0[k] - 5.0f * p1[k] + 4.0f * p2[k] - p3[k]) * t2 +
                     (3.0f * p1[k] - p0[k] - 3.0f * p2[k] + p3[k]) * t3);
  return out;
}

// The curve sampled densely with its length up to each sample, so that
// frames can be spaced evenly along it.
struct sampled_curve {
  static constexpr int per_segment = 64;
  std::vector<std::array<float, 2>> points;
  std::vector<float> length;
  sampled_curve() {
    for (int s = 0; s + 1 < waypoint_count; ++s)
      for (int i = 0; i < per_segment; ++i) points.push_back(curve_point(s, float(i) / per_segment));
    const float* last = waypoints[waypoint_count - 1];
    points.push_back({last[0], last[1]});
    length.push_back(0.0f);
    for (std::size_t i = 1; i < points.size(); ++i)
      length.push_back(length.back() + std::hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]));
  }
  std::array<float, 2> at(float d) const {
    if (d <= 0.0f) return points.front();
    if (d >= length.back()) return points.back();
    std::size_t i = 1;
    while (length[i] < d) ++i;
    const float f = (d - length[i - 1]) / (length[i] - length[i - 1]);
    return {points[i - 1][0] + f * (points[i][0] - points[i - 1][0]),
            points[i - 1][1] + f * (points[i][1] - points[i - 1][1])};
  }
};

inline const sampled_curve& curve() {
  static const sampled_curve c;
  return c;
}

// The room whose box holds (x, z); on a shared wall the first of the list.
inline const char* room_at(float x, float z) {
  for (const walk_room& r : rooms)
    if (x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1) return r.name;
  return nullptr;
}

// Frame `i` of `count`: frames are evenly spaced along the curve, the first
// and the last half a step in from its ends; the eye looks at the point 48
// units further on.
inline frame_view view(int i, int count) {
  const sampled_curve& c = curve();
  const float total = c.length.back();
  const float d = total * (float(i) + 0.5f) / float(count);
  const std::array<float, 2> at = c.at(d);
  std::array<float, 2> next = c.at(d + 48.0f);
  if (d + 48.0f > total) {
    // Past the end: keep the last heading.
    const std::array<float, 2> before = c.at(total - 48.0f);
    const std::array<float, 2> end = c.at(total);
    next = {at[0] + end[0] - before[0], at[1] + end[1] - before[1]};
  }
  const float dx = next[0] - at[0], dz = next[1] - at[1];
  const float n = std::hypot(dx, dz);
  return frame_view{{at[0], eye_height, at[1]}, {dx / n, 0.0f, dz / n}, room_at(at[0], at[1])};
}

}  // namespace level1_walk
