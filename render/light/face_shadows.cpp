#include "render/light/face_shadows.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "render/engine.h"
#include "render/light/received_light.h"
#include "render/raster/engine_hooks.h"
#include "render/scene/piece.h"
#include "render/scene/scene_frame.h"
#include "render/scene/scene_light.h"

namespace {

constexpr float plane_offset = 0.1f;
constexpr float light_plane_offset = 0.1f;
// A caster face has at most 4 corners; three clip planes add at most 3.
constexpr int max_points = 8;

struct point3 {
  float x, y, z;
};

// The casters of the current light; reused from light to light.
std::vector<piece*> casters;
// The shadow polygons of one face, laid out before the record is allocated.
std::vector<std::uint8_t> polygons;
std::vector<std::size_t> starts;

inline float dot(const point3& a, const vector& n) { return a.x * n.x + a.y * n.y + a.z * n.z; }

// Keeps the part of the polygon where f(point) >= 0 (f linear along edges).
template <typename F>
int clip(const point3* in, int n, point3* out, F f) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const point3& a = in[i];
    const point3& b = in[i + 1 == n ? 0 : i + 1];
    const float fa = f(a);
    const float fb = f(b);
    if (fa >= 0.0f) out[m++] = a;
    if ((fa >= 0.0f) != (fb >= 0.0f)) {
      const float t = fa / (fa - fb);
      out[m++] = point3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    if (m >= max_points) break;
  }
  return m;
}

void add_polygon(const point3* points, int n) {
  if (n < 3) return;
  float screen[max_points][2];
  for (int i = 0; i < n; ++i) {
    const float p[3] = {points[i].x, points[i].y, points[i].z};
    engine__hooks().project_point(screen[i], p);
  }
  // The span lighting walks the outline forwards down its right side:
  // clockwise on the screen (y down), a positive shoelace sum.
  float area = 0.0f;
  for (int i = 0; i < n; ++i) {
    const int j = i + 1 == n ? 0 : i + 1;
    area += screen[i][0] * screen[j][1] - screen[j][0] * screen[i][1];
  }
  if (!(std::fabs(area) > 1e-3f)) return;
  const std::size_t start = polygons.size();
  starts.push_back(start);
  polygons.resize(start + std::size_t(shadow_polygon_size(n)));
  std::uint8_t* p = polygons.data() + start + sizeof(std::uint8_t*);
  for (int k = 0; k < n; ++k) {
    const int i = area > 0.0f ? k : n - 1 - k;
    std::memcpy(p, screen[i], 8);
    p += 8;
  }
}

// The shadow of one caster face on the receiver plane h(X) = f0 (h the
// distance along n from the light; f0 < 0).
void cast_face(const point3* corners, int n, const point3& light, const vector& normal, float f0) {
  point3 a[max_points], b[max_points];
  auto h = [&](const point3& q) {
    return (q.x - light.x) * normal.x + (q.y - light.y) * normal.y + (q.z - light.z) * normal.z;
  };
  // In front of the receiver (h > f0) and behind the light's plane (h < 0).
  int m = clip(corners, n, a, [&](const point3& q) { return h(q) - f0 - plane_offset; });
  m = clip(a, m, b, [&](const point3& q) { return -light_plane_offset - h(q); });
  if (m < 3) return;
  for (int i = 0; i < m; ++i) {
    const float k = f0 / h(b[i]);
    a[i] = point3{light.x + (b[i].x - light.x) * k, light.y + (b[i].y - light.y) * k, light.z + (b[i].z - light.z) * k};
  }
  const float near = static_cast<float>(engine.clip.near_value);
  m = clip(a, m, b, [&](const point3& q) { return q.z - near; });
  add_polygon(b, m);
}

}  // namespace

void face_shadows_begin() { casters.clear(); }

void face_shadows_add_caster(piece* p) {
  if (!p->view_points || !(p->flags & piece_flag::casts_shadows) || (p->flags & piece_flag::casts_no_shadow)) return;
  // A static piece stands in every room it reaches: listed once.
  for (piece* c : casters)
    if (c == p) return;
  casters.push_back(p);
}

engine_light_entry* face_shadows_receive(scene_light* light, piece* p, std::uint32_t face_index, polygon_record* polygon) {
  polygons.clear();
  starts.clear();
  const vector* lv = &light->view_position;
  const point3 l{lv->x, lv->y, lv->z};
  const face& f = p->faces[face_index];
  const vector normal = p->view_points[f.normal_offset / piece_point_stride];
  const vector p0 = p->view_points[f.vertices[0] / piece_point_stride];
  const float f0 = (p0.x - l.x) * normal.x + (p0.y - l.y) * normal.y + (p0.z - l.z) * normal.z;
  const bool in_front = f0 + plane_offset < -light_plane_offset;
  const bool shadows = in_front && (p->flags & piece_flag::receives_shadows) &&
                       !(light->flags & (scene_light::no_shadows | scene_light::two_sided));
  if (shadows) {
    for (piece* c : casters) {
      if (c == p) continue;
      const float r = c->radius;
      const vector& cp = c->view_placement.position;
      // A caster wholly behind the receiver's plane or beyond the light throws nothing here.
      const float hc = (cp.x - l.x) * normal.x + (cp.y - l.y) * normal.y + (cp.z - l.z) * normal.z;
      if (hc + r <= f0 || hc - r >= 0.0f) continue;
      for (std::uint32_t i = 0; i < c->face_count; ++i) {
        const face& cf = c->faces[i];
        const vector& cn = c->view_points[cf.normal_offset / piece_point_stride];
        const vector& c0 = c->view_points[cf.vertices[0] / piece_point_stride];
        if (!((c0.x - l.x) * cn.x + (c0.y - l.y) * cn.y + (c0.z - l.z) * cn.z < 0.0f)) continue;
        point3 corners[4];
        const int n = int(cf.corner_count());
        for (int k = 0; k < n; ++k) {
          const vector& v = c->view_points[cf.vertices[k] / piece_point_stride];
          corners[k] = point3{v.x, v.y, v.z};
        }
        cast_face(corners, n, l, normal, f0);
      }
    }
  }
  const std::int64_t size = std::int64_t(sizeof(received_light)) + std::int64_t(polygons.size());
  auto* r = static_cast<received_light*>(scene_frame_allocate(scene_frame.frame_memory, 1, size));
  r->light = light;
  r->next = polygon->light_list;
  r->last_shadow = nullptr;
  std::uint8_t* write = received_light_first_shadow(r);
  if (!starts.empty()) {
    std::memcpy(write, polygons.data(), polygons.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : polygons.size();
      shadow_polygon_set_end(write + starts[i], write + end);
    }
    r->last_shadow = write + starts.back();
  }
  polygon->light_list = r;
  return r;
}
