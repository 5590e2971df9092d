/*
 * Turns each face group of a piece, or a six-number box, into a part whose vertices and plane
 * points are measured from the part's own centre. The build works in piece coordinates and
 * subtracts the centre last, because a single-face part moves its centre on the way. All memory
 * comes from the caller's arena, so a list is valid only until that arena is rewound past it.
 * Afterwards orient recomputes the geometry from a copy taken on its first call and restore writes
 * that copy back, while rotate changes the working geometry directly.
 */
#include "render/scene/static_model_list.h"

#include <cmath>
#include <cstring>

#include "core/configuration.h"
#include "core/memory_simple.h"
#include "render/scene/piece.h"
#include "render/scene/scene_frame.h"

namespace {
vector minus(const vector* a, const vector* b) { return vector{a->x - b->x, a->y - b->y, a->z - b->z}; }
vector along(const vector* a, const vector* n, float k) { return vector{a->x + n->x * k, a->y + n->y * k, a->z + n->z * k}; }
float length_squared(const vector* v) { return vector::dot(v, v); }

// The memory is not initialised and no constructor runs, so the caller must set each field that is
// read later.
template <typename T>
T* take(memory_simple* arena, std::int64_t count) {
  return static_cast<T*>(scene_frame_allocate(arena, count, sizeof(T)));
}

// Gives a single face of n corners volume: side faces 1 to n down to an apex
// behind the face, and the part's centre moved behind it.
void make_pyramid(static_model_entry* entry, const piece* p, const face* f, const std::int32_t* local) {
  const std::uint32_t n = f->corner_count();
  entry->single_face = 1;
  const vector* normal = p->normal_of(p->face_index(f));
  vector mean{0.0f, 0.0f, 0.0f};
  float far = 0.0f;
  for (std::uint32_t k = 0; k < n; ++k) {
    const vector* c = p->point_at(f->vertices[k]);
    mean = vector{mean.x + c->x, mean.y + c->y, mean.z + c->z};
    // Lengths are taken from the piece's origin, not from the face's mean, so r below grows with
    // the face's distance from that origin as well as with its size.
    far = std::fmax(far, length_squared(c));
  }
  const float scale = 1.0f / float(n);
  mean = vector{mean.x * scale, mean.y * scale, mean.z * scale};
  const float r = std::sqrt(far);
  // The apex serves only to compute the side normals. It is never stored as a vertex, so it does
  // not count towards the part's vertex count or radius.
  const vector apex = along(&mean, normal, -r * configuration.static_model_offset_factor());
  entry->centre = along(&entry->centre, normal, -r * configuration.static_model_edge_factor());
  static_model_face* own = &entry->faces[0];
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint32_t next = k + 1 == n ? 0 : k + 1;
    static_model_face* side = &entry->faces[k + 1];
    side->no_texture = 1;
    // The shared edge runs opposite to its direction in the face, next before k, which matches the
    // order given to triangle_unit_normal. The -1 entries stand where the apex would be, so
    // readers must not index vertices with them.
    side->corners[0] = local[f->vertices[next] / piece_point_stride];
    side->corners[1] = local[f->vertices[k] / piece_point_stride];
    side->corners[2] = -1;
    side->corners[3] = -1;
    // Edge 0 borders the face itself, edge 1 the previous side and edge 2 the next one, wrapping
    // round; the fourth slot names the side itself. With n = 4 and k = 0 the four values are 0, 4,
    // 2, 1.
    side->neighbours[0] = 0;
    side->neighbours[1] = std::int32_t(k == 0 ? n : k);
    side->neighbours[2] = std::int32_t(next + 1);
    side->neighbours[3] = std::int32_t(k + 1);
    side->plane_point = *p->point_at(f->vertices[k]);
    vector::triangle_unit_normal(&side->normal, p->point_at(f->vertices[next]), p->point_at(f->vertices[k]), &apex);
    own->neighbours[k] = std::int32_t(k + 1);
  }
  // A triangle has no fourth edge of its own, so the spare slot repeats the third and holds 3.
  if (n == 3) own->neighbours[3] = own->neighbours[2];
}

void build_entry(memory_simple* arena, static_model_list* list, static_model_entry* entry, const piece* p,
                 const face_group* group) {
  const std::uint32_t count = group->face_count;
  const std::int32_t single = count == 1 ? 1 : 0;
  // A single face needs room for its sides too: a quad takes 5 faces, a triangle 4.
  entry->face_count = single ? std::int32_t(group->faces[0].corner_count() + 1) : std::int32_t(count);
  entry->material = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    if (group->faces[i].has_texture()) {
      // The first textured face decides the material for the whole part; one without a texture
      // pointer gives 0, and later faces are not consulted.
      entry->material =
          group->faces[i].face_texture ? scene_frame.hooks.texture_material(group->faces[i].face_texture) : 0;
      break;
    }
  entry->faces = take<static_model_face>(arena, entry->face_count);
  vector* vertices = take<vector>(arena, p->vertex_count);
  std::int32_t* local = take<std::int32_t>(arena, p->vertex_count);
  // Maps piece points to part vertices, -2 meaning not used yet. Numbers are given in order of
  // first use: corners at points 7, 3, 9, 9 become 0, 1, 2, 2, and used ends at 3.
  for (std::uint32_t v = 0; v < p->vertex_count; ++v) local[v] = -2;
  entry->centre = *p->point_at(std::uint32_t(group->centre));
  std::int32_t used = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const face* f = &group->faces[i];
    static_model_face* out = &entry->faces[i];
    out->no_texture = f->has_texture() ? 0 : 1;
    for (std::uint32_t k = 0; k < 4; ++k) {
      const std::uint32_t v = f->vertices[k] / piece_point_stride;
      if (local[v] == -2) local[v] = used++;
      out->corners[k] = local[v];
      out->neighbours[k] = std::int32_t(f->neighbours[k]);
    }
    out->normal = *p->normal_of(p->face_index(f));
    out->plane_point = *p->point_at(f->vertices[0]);
  }
  if (single) {
    // This must run after the loop, since it reads the filled table and overwrites the face's
    // neighbours, and before the subtraction below, since it moves the centre. Its side plane
    // points are still in piece coordinates, like the others.
    make_pyramid(entry, p, &group->faces[0], local);
  } else {
    entry->single_face = 0;
    list->all_single = 0;
  }
  entry->vertex_count = used;
  for (std::uint32_t v = 0; v < p->vertex_count; ++v)
    if (local[v] >= 0) vertices[local[v]] = minus(&p->points[v], &entry->centre);
  entry->vertices = vertices;
  float far = 0.0f;
  for (std::int32_t v = 0; v < used; ++v) far = std::fmax(far, length_squared(&vertices[v]));
  entry->radius = std::sqrt(far);
  for (std::int32_t i = 0; i < entry->face_count; ++i)
    entry->faces[i].plane_point = minus(&entry->faces[i].plane_point, &entry->centre);
  // The unused part of the vertex array and the table go back at once; the
  // mark stays on the arena's alignment.
  const auto end = reinterpret_cast<std::uintptr_t>(vertices + used);
  // Rounding up keeps the last used vertex intact. The table lies after the vertices, so local
  // must not be read from here on.
  arena->free_to_mark(reinterpret_cast<char*>((end + memory_simple_alignment - 1) & ~(memory_simple_alignment - 1)));
}
}  // namespace

static_model_list* static_model_list::build(memory_simple* arena, const piece* p) {
  auto* list = take<static_model_list>(arena, 1);
  list->entry_count = std::int32_t(p->group_count);
  list->radius = p->radius;
  // Starts true and is cleared by build_entry for a group whose face count is not one; a piece
  // without groups keeps 1.
  list->all_single = 1;
  list->saved = nullptr;
  list->entries = take<static_model_entry>(arena, p->group_count);
  for (std::uint32_t g = 0; g < p->group_count; ++g) build_entry(arena, list, &list->entries[g], p, &p->groups[g]);
  return list;
}

static_model_list* static_model_list::build_box(memory_simple* arena, const float box[6]) {
  // A negative sign picks the minimum and a positive one the maximum, so vertex 0 of the box {-1,
  // -2, -3, 1, 2, 3} is (-1, 2, 3). The face table below depends on this order.
  static constexpr std::int8_t signs[8][3] = {{-1, 1, 1},  {1, 1, 1},  {1, 1, -1},  {-1, 1, -1},
                                              {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}};
  struct box_face {
    std::int32_t corners[4];
    std::int32_t neighbours[4];
    std::int8_t axis, sign;
  };
  static constexpr box_face faces[6] = {
      {{0, 1, 2, 3}, {2, 3, 4, 5}, 1, 1},  {{7, 6, 5, 4}, {4, 3, 2, 5}, 1, -1}, {{1, 0, 4, 5}, {0, 5, 1, 3}, 2, 1},
      {{2, 1, 5, 6}, {0, 2, 1, 4}, 0, 1},  {{3, 2, 6, 7}, {0, 3, 1, 5}, 2, -1}, {{0, 3, 7, 4}, {0, 4, 1, 2}, 0, -1}};
  auto* list = take<static_model_list>(arena, 1);
  list->entry_count = 1;
  list->all_single = 0;
  list->saved = nullptr;
  list->entries = take<static_model_entry>(arena, 1);
  static_model_entry* entry = list->entries;
  entry->vertex_count = 8;
  entry->vertices = take<vector>(arena, 8);
  entry->face_count = 6;
  entry->faces = take<static_model_face>(arena, 6);
  // The centre is the coordinate origin, not the middle of the box, so vertices keep the box's own
  // coordinates and the radius is the distance to the corner farthest from the origin.
  entry->centre = vector{0.0f, 0.0f, 0.0f};
  entry->single_face = 0;
  entry->material = 0;
  float far = 0.0f;
  for (int v = 0; v < 8; ++v) {
    float c[3];
    for (int a = 0; a < 3; ++a) c[a] = signs[v][a] < 0 ? box[a] : box[3 + a];
    entry->vertices[v] = vector{c[0], c[1], c[2]};
    far = std::fmax(far, length_squared(&entry->vertices[v]));
  }
  for (int i = 0; i < 6; ++i) {
    static_model_face* out = &entry->faces[i];
    out->no_texture = 0;
    std::memcpy(out->corners, faces[i].corners, sizeof(out->corners));
    std::memcpy(out->neighbours, faces[i].neighbours, sizeof(out->neighbours));
    float point[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};
    // One coordinate is enough to place the plane; the other two stay 0, so the point may lie
    // outside the face itself.
    point[faces[i].axis] = faces[i].sign < 0 ? box[faces[i].axis] : box[3 + faces[i].axis];
    normal[faces[i].axis] = float(faces[i].sign);
    out->plane_point = vector{point[0], point[1], point[2]};
    out->normal = vector{normal[0], normal[1], normal[2]};
  }
  entry->radius = std::sqrt(far);
  list->radius = entry->radius;
  return list;
}

// Repeated calls add up, and the saved copy is not touched, so a later orient or restore discards
// this turn if a copy already exists.
void static_model_list::rotate(const placement* p) {
  for (std::int32_t e = 0; e < entry_count; ++e) {
    static_model_entry* entry = &entries[e];
    placement::rotate(&entry->centre, p);
    for (std::int32_t v = 0; v < entry->vertex_count; ++v) placement::rotate(&entry->vertices[v], p);
    for (std::int32_t i = 0; i < entry->face_count; ++i) {
      placement::rotate(&entry->faces[i].plane_point, p);
      placement::rotate(&entry->faces[i].normal, p);
    }
  }
}

void static_model_list::orient(memory_simple* arena, const placement* p) {
  // The copy is taken once, from whatever the geometry is at that moment. Later calls start from
  // it, so turns do not accumulate and rounding errors do not build up. The arena must keep the
  // copy for as long as the list is used.
  if (!saved) {
    saved = take<static_model_saved_entry>(arena, entry_count);
    for (std::int32_t e = 0; e < entry_count; ++e) {
      const static_model_entry* entry = &entries[e];
      static_model_saved_entry* copy = &saved[e];
      copy->vertices = take<vector>(arena, entry->vertex_count);
      std::memcpy(copy->vertices, entry->vertices, sizeof(vector) * std::size_t(entry->vertex_count));
      copy->planes = take<vector>(arena, 2 * std::int64_t(entry->face_count));
      for (std::int32_t i = 0; i < entry->face_count; ++i) {
        // Pairs are interleaved: face 3 has its plane point at 6 and its normal at 7.
        copy->planes[2 * i] = entry->faces[i].plane_point;
        copy->planes[2 * i + 1] = entry->faces[i].normal;
      }
      copy->centre = entry->centre;
    }
  }
  for (std::int32_t e = 0; e < entry_count; ++e) {
    static_model_entry* entry = &entries[e];
    const static_model_saved_entry* copy = &saved[e];
    placement::rotate(&entry->centre, &copy->centre, p);
    for (std::int32_t v = 0; v < entry->vertex_count; ++v) placement::rotate(&entry->vertices[v], &copy->vertices[v], p);
    for (std::int32_t i = 0; i < entry->face_count; ++i) {
      placement::rotate(&entry->faces[i].plane_point, &copy->planes[2 * i], p);
      placement::rotate(&entry->faces[i].normal, &copy->planes[2 * i + 1], p);
    }
  }
}

void static_model_list::restore() {
  // Without an earlier orient there is nothing to undo. The copy is kept afterwards, so the next
  // orient allocates nothing.
  if (!saved) return;
  for (std::int32_t e = 0; e < entry_count; ++e) {
    static_model_entry* entry = &entries[e];
    const static_model_saved_entry* copy = &saved[e];
    entry->centre = copy->centre;
    std::memcpy(entry->vertices, copy->vertices, sizeof(vector) * std::size_t(entry->vertex_count));
    for (std::int32_t i = 0; i < entry->face_count; ++i) {
      entry->faces[i].plane_point = copy->planes[2 * i];
      entry->faces[i].normal = copy->planes[2 * i + 1];
    }
  }
}
