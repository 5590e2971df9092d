#include "render/scene/piece.h"

#include <cmath>
#include <cstring>

#include "render/scene/packed_color.h"
#include "render/scene/scene_frame.h"

namespace {
vector minus(const vector* a, const vector* b) { return vector{a->x - b->x, a->y - b->y, a->z - b->z}; }
float length_squared(const vector* v) { return vector::dot(v, v); }

// The edge k of a face: corner k to corner k + 1, the last back to corner 0.
void edge_of(const face* f, std::uint32_t k, std::uint32_t* a, std::uint32_t* b) {
  const std::uint32_t n = f->corner_count();
  *a = f->vertices[k];
  *b = f->vertices[k + 1 == n ? 0 : k + 1];
}

// Finds the neighbours of one group's faces; 1 when the group is closed.
// Corner offsets are already byte offsets.
std::int32_t find_neighbours(face* faces, std::uint32_t count) {
  std::int32_t closed = 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    face* f = &faces[i];
    const std::uint32_t edges = f->corner_count();
    for (std::uint32_t k = 0; k < 4; ++k) f->neighbours[k] = 0;
    for (std::uint32_t k = 0; k < edges; ++k) {
      std::uint32_t a, b;
      edge_of(f, k, &a, &b);
      std::int32_t found = 0;
      for (std::uint32_t j = 0; j < count && closed; ++j) {
        if (j == i) continue;
        const face* g = &faces[j];
        const std::uint32_t g_edges = g->corner_count();
        std::uint32_t reversed = 0;
        for (std::uint32_t m = 0; m < g_edges; ++m) {
          std::uint32_t c, d;
          edge_of(g, m, &c, &d);
          if (c == a && d == b) closed = 0;  // the same directed edge: inconsistent winding
          if (c == b && d == a) ++reversed;
        }
        if (reversed > 1) closed = 0;
        if (reversed == 1 && !found) {
          f->neighbours[k] = j;
          found = 1;
        }
      }
      if (!found && count > 1) closed = 0;
    }
    if (edges == 3) f->neighbours[3] = f->neighbours[2];
    if (count == 1)
      for (std::uint32_t k = 0; k < 4; ++k) f->neighbours[k] = 0;
  }
  return closed;
}

// A flat, convex face with one winding: every corner's product is non-zero
// and points the way of the first corner's.
std::int32_t face_is_convex(const vector* points, const face* f) {
  const std::uint32_t n = f->corner_count();
  vector first{};
  for (std::uint32_t k = 0; k < n; ++k) {
    const vector* prev = points + f->vertices[(k + n - 1) % n] / piece_point_stride;
    const vector* here = points + f->vertices[k] / piece_point_stride;
    const vector* next = points + f->vertices[(k + 1) % n] / piece_point_stride;
    const vector a = minus(here, prev);
    const vector b = minus(next, prev);
    vector product;
    if (!vector::cross(&product, &a, &b)) return 0;
    if (k == 0) {
      vector::normalise(&first, &product);
    } else if (vector::dot(&product, &first) < 0.0f) {
      return 0;
    }
  }
  return 1;
}
}  // namespace

void piece::init() {
  flags = piece_flag::constructed;
  transparency = 0.0f;
  view_points = nullptr;
  face_flags = nullptr;
  face_ids = nullptr;
  group_flags = nullptr;
}

std::int32_t piece::build_geometry() {
  // Data from the file: every group within the face array, groups disjoint,
  // every corner a vertex.
  if (face_count == 0 || group_count == 0 || group_count > face_count) return 0;
  {
    auto* owner = static_cast<std::uint8_t*>(scene_pool_allocate(face_count, 1));
    std::memset(owner, 0, face_count);
    std::int32_t ok = 1;
    for (std::uint32_t g = 0; g < group_count && ok; ++g) {
      const face_group& grp = groups[g];
      if (grp.face_count == 0 || grp.first_face >= face_count || grp.face_count > face_count - grp.first_face) {
        ok = 0;
        break;
      }
      for (std::uint32_t i = grp.first_face; i < grp.first_face + grp.face_count; ++i) {
        if (owner[i]) ok = 0;
        owner[i] = 1;
      }
    }
    for (std::uint32_t i = 0; i < face_count && ok; ++i)
      for (std::uint32_t k = 0; k < 4; ++k)
        if (faces[i].vertices[k] >= vertex_count) ok = 0;
    scene_pool_release(owner);
    if (!ok) return 0;
  }

  // 1. Corner indexes become byte offsets.
  for (std::uint32_t i = 0; i < face_count; ++i)
    for (std::uint32_t k = 0; k < 4; ++k) faces[i].vertices[k] *= piece_point_stride;

  // 2. Neighbours; open groups.
  std::uint32_t open_faces = 0;
  std::int32_t any_open = 0;
  for (std::uint32_t g = 0; g < group_count; ++g) {
    face_group& grp = groups[g];
    grp.faces = faces + grp.first_face;
    grp.centre = find_neighbours(grp.faces, grp.face_count) ? 0 : -1;
    if (grp.centre == -1) {
      any_open = 1;
      for (std::uint32_t i = 0; i < grp.face_count; ++i)
        if (grp.faces[i].has_texture()) ++open_faces;
    }
  }

  // 3. Each open group becomes one group per textured face.
  if (any_open) {
    std::uint32_t count = 0;
    for (std::uint32_t g = 0; g < group_count; ++g)
      if (groups[g].centre == 0) ++count;
    count += open_faces;
    face_group* fresh = nullptr;
    if (count != 0) {
      fresh = static_cast<face_group*>(scene_pool_allocate(count, sizeof(face_group)));
      std::uint32_t n = 0;
      for (std::uint32_t g = 0; g < group_count; ++g) {
        const face_group& grp = groups[g];
        if (grp.centre == 0) {
          fresh[n++] = grp;
          continue;
        }
        for (std::uint32_t i = 0; i < grp.face_count; ++i) {
          face* f = &grp.faces[i];
          if (!f->has_texture()) continue;
          for (std::uint32_t k = 0; k < 4; ++k) f->neighbours[k] = 0;
          fresh[n++] = face_group{0, 0.0f, 1, grp.first_face + i, f};
        }
      }
    }
    scene_pool_release(groups);
    groups = fresh;
    group_count = count;
  }

  // 4. Groups holding a face that is not flat and convex go with their faces.
  for (std::uint32_t g = 0; g < group_count;) {
    face_group grp = groups[g];
    std::int32_t good = 1;
    for (std::uint32_t i = 0; i < grp.face_count && good; ++i) good = face_is_convex(points, &grp.faces[i]);
    if (good) {
      ++g;
      continue;
    }
    const std::uint32_t removed = grp.face_count;
    const std::uint32_t after = grp.first_face + removed;
    std::memmove(faces + grp.first_face, faces + after, (face_count - after) * sizeof(face));
    face_count -= removed;
    normal_count -= removed;
    std::memmove(groups + g, groups + g + 1, (group_count - g - 1) * sizeof(face_group));
    --group_count;
    for (std::uint32_t h = 0; h < group_count; ++h) {
      if (groups[h].first_face >= after) groups[h].first_face -= removed;
      groups[h].faces = faces + groups[h].first_face;
    }
  }

  // 5.
  if (group_count == 0 || face_count == 0) return 0;

  // 6. Flags, radius, normals, centres.
  init();
  float largest = 0.0f;
  for (std::uint32_t v = 0; v < vertex_count; ++v) largest = std::fmax(largest, length_squared(&points[v]));
  radius = std::sqrt(largest);
  for (std::uint32_t i = 0; i < face_count; ++i) {
    face* f = &faces[i];
    const std::uint32_t index = vertex_count + group_count + i;
    f->normal_offset = index * piece_point_stride;
    vector::triangle_unit_normal(&points[index], point_at(f->vertices[0]), point_at(f->vertices[1]),
                                 point_at(f->vertices[2]));
    f->transparency = 0.0f;
  }
  for (std::uint32_t g = 0; g < group_count; ++g) {
    face_group& grp = groups[g];
    const std::uint32_t index = vertex_count + g;
    vector sum{0.0f, 0.0f, 0.0f};
    for (std::uint32_t i = 0; i < grp.face_count; ++i)
      for (std::uint32_t k = 0; k < 4; ++k) {
        const vector* c = point_at(grp.faces[i].vertices[k]);
        sum = vector{sum.x + c->x, sum.y + c->y, sum.z + c->z};
      }
    const float scale = 1.0f / float(4 * grp.face_count);
    points[index] = vector{sum.x * scale, sum.y * scale, sum.z * scale};
    grp.centre = std::int32_t(index * piece_point_stride);
    float far = 0.0f;
    for (std::uint32_t i = 0; i < grp.face_count; ++i)
      for (std::uint32_t k = 0; k < 4; ++k) {
        const vector d = minus(point_at(grp.faces[i].vertices[k]), &points[index]);
        far = std::fmax(far, length_squared(&d));
      }
    grp.radius = std::sqrt(far);
  }
  return 1;
}

piece* piece::clone() const {
  auto* copy = static_cast<piece*>(scene_pool_allocate(1, sizeof(piece)));
  *copy = *this;
  const std::int64_t point_count = std::int64_t(vertex_count) + normal_count + group_count;
  copy->points = static_cast<vector*>(scene_pool_allocate(point_count, sizeof(vector)));
  std::memcpy(copy->points, points, std::size_t(point_count) * sizeof(vector));
  copy->faces = static_cast<face*>(scene_pool_allocate(face_count, sizeof(face)));
  std::memcpy(copy->faces, faces, std::size_t(face_count) * sizeof(face));
  copy->groups = static_cast<face_group*>(scene_pool_allocate(group_count, sizeof(face_group)));
  std::memcpy(copy->groups, groups, std::size_t(group_count) * sizeof(face_group));
  for (std::uint32_t g = 0; g < group_count; ++g) copy->groups[g].faces = copy->faces + (groups[g].faces - faces);
  return copy;
}

void piece::destroy() {
  if (group_count != 0) scene_pool_release(groups);
  if (face_count != 0) scene_pool_release(faces);
  if (vertex_count != 0) scene_pool_release(points);
  scene_pool_release(this);
}

void piece::set_ambient(const vector* colour) {
  const std::uint32_t word = encode_packed_color(colour);
  for (std::uint32_t i = 0; i < face_count; ++i) faces[i].ambient = word;
}

void piece::add_ambient(const vector* colour) {
  for (std::uint32_t i = 0; i < face_count; ++i) {
    vector c;
    decode_packed_color(&c, faces[i].ambient);
    c = vector{c.x + colour->x, c.y + colour->y, c.z + colour->z};
    faces[i].ambient = encode_packed_color(&c);
  }
}

void piece::set_brightness_resistance(float value) {
  for (std::uint32_t i = 0; i < face_count; ++i) faces[i].brightness_resistance = value;
}

void piece::set_transparency(float value) {
  for (std::uint32_t i = 0; i < face_count; ++i) faces[i].transparency = value;
}
