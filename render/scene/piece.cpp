/*
 * Turns the faces of a piece into checked, grouped geometry and then submits them to the raster
 * engine frame by frame. build_geometry comes first and fixes the layout the rest relies on: one
 * array with the vertices, then the group centres, then the face normals, addressed by byte
 * offsets. In a frame, project places the piece, transforms that array into frame memory and
 * submits the faces of visible groups; select_visible_faces and draw_transparent work from the
 * marks it leaves. end_frame drops these marks and pointers and must run before the next frame's
 * project.
 */
#include "render/raster/add_polygon.h"
#include "render/raster/span_buffer.h"
#include "render/scene/piece.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstring>

#include "core/chain_pool.h"
#include "core/memory_simple.h"
#include "core/report.h"
#include "render/engine.h"
#include "render/scene/camera.h"
#include "render/scene/packed_color.h"
#include "render/scene/room.h"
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

// One directed edge of a face of a group.
struct group_edge {
  std::uint32_t a, b;  // corner offsets
  std::uint32_t face;  // index within the group
  // Edges with the same two corners end up side by side, in face order; the range lookup and the
  // search for doubled edges rely on this.
  bool operator<(const group_edge& o) const {
    if (a != o.a) return a < o.a;
    if (b != o.b) return b < o.b;
    return face < o.face;
  }
};

// The edges from a to b, in face order.
std::pair<const group_edge*, const group_edge*> edges_between(const group_edge* begin, const group_edge* end,
                                                              std::uint32_t a, std::uint32_t b) {
  const group_edge low{a, b, 0}, high{a, b, UINT32_MAX};
  return {std::lower_bound(begin, end, low), std::upper_bound(begin, end, high)};
}

// Finds the neighbours of one group's faces; 1 when the group is closed.
// Corner offsets are already byte offsets. Edges are looked up in a sorted
// table, so a group of n faces costs n log n, not n^2: the neighbour of an
// edge is the first other face that holds it reversed; the group is open when
// another face holds an edge the same way, when another face holds a reversed
// edge twice, or (more than one face) when an edge has no neighbour.
std::int32_t find_neighbours(face* faces, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i)
    for (std::uint32_t k = 0; k < 4; ++k) faces[i].neighbours[k] = 0;
  // A lone face counts as closed although its edges have no neighbour.
  if (count == 1) return 1;
  std::uint32_t total = 0;
  for (std::uint32_t i = 0; i < count; ++i) total += faces[i].corner_count();
  auto* edges = static_cast<group_edge*>(scene_pool_allocate(total, sizeof(group_edge)));
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    for (std::uint32_t k = 0; k < faces[i].corner_count(); ++k) {
      std::uint32_t a, b;
      edge_of(&faces[i], k, &a, &b);
      edges[n++] = group_edge{a, b, i};
    }
  std::sort(edges, edges + n);
  std::int32_t closed = 1;
  for (std::uint32_t i = 0; i < count && closed; ++i) {
    face* f = &faces[i];
    const std::uint32_t corners = f->corner_count();
    for (std::uint32_t k = 0; k < corners && closed; ++k) {
      std::uint32_t a, b;
      edge_of(f, k, &a, &b);
      // In a surface with one winding a shared edge runs opposite ways in its two faces: triangles
      // 0,1,2 and 2,1,3 hold 1 to 2 and 2 to 1. Another face with the same direction means that
      // windings disagree or that more than two faces meet here.
      const auto same = edges_between(edges, edges + n, a, b);
      for (const group_edge* e = same.first; e != same.second; ++e)
        if (e->face != i) closed = 0;
      const auto reversed = edges_between(edges, edges + n, b, a);
      std::int32_t found = 0;
      for (const group_edge* e = reversed.first; e != reversed.second; ++e) {
        if (e->face == i) continue;
        if (e + 1 != reversed.second && e[1].face == e->face) closed = 0;
        if (!found) {
          // The index is within the group. If two other faces hold the reversed edge, the first is
          // stored, and the group is still found open when those two meet each other in the lookup
          // above.
          f->neighbours[k] = e->face;
          found = 1;
        }
      }
      if (!found) closed = 0;
    }
    // A triangle has no fourth edge; its last slot repeats the third.
    if (corners == 3) f->neighbours[3] = f->neighbours[2];
  }
  scene_pool_release(edges);
  return closed;
}

// A flat, convex face with one winding: every corner's product is non-zero
// and points the way of the first corner's.
std::int32_t face_is_convex(const vector* points, const face* f) {
  const std::uint32_t n = f->corner_count();
  vector first{};
  for (std::uint32_t k = 0; k < n; ++k) {
    // Corners are byte offsets by now, so the stride turns them back into indexes. Adding n before
    // taking 1 away keeps the unsigned value from wrapping: with n = 4, corner 0 gets 3 as the one
    // before it.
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

// Replaces the flags as a whole, so flags set earlier are lost. The geometry, its counts and the
// placement are not touched.
void piece::init() {
  flags = piece_flag::constructed;
  transparency = 0.0f;
  view_points = nullptr;
  face_flags = nullptr;
  face_ids = nullptr;
  group_flags = nullptr;
}

// Works in place and must run just once on freshly read data: it turns corner indexes into byte
// offsets, and a second run would take those for indexes. A result of 0 means no usable piece; the
// arrays may be half changed by then and stay for the caller to release.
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
      // Compared by subtraction so that no sum can overflow; the test before it keeps the
      // difference from going below 0. With 10 faces, a group from 8 with 3 faces fails, since 3 >
      // 2.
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
    // Until step 6 the centre field serves as a mark: 0 for closed, -1 for open.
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
    // One closed group and an open one with 4 of its 5 faces textured give 1 + 4 = 5. Untextured
    // faces of open groups stay in the face array without a group. A count of 0 leaves groups
    // null, and step 5 refuses the piece.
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
    // With 12 faces and a bad group of 3 from face 4, faces 7 to 11 move down to 4, a group that
    // began at 7 now begins at 4, and 9 faces remain. The index g is not advanced, since the next
    // group has moved into its place.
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
  // Measured from the piece's own origin, not from the middle of its vertices, because project
  // tests a sphere around the placement's position. Vertices that no face uses count too.
  float largest = 0.0f;
  for (std::uint32_t v = 0; v < vertex_count; ++v) largest = std::fmax(largest, length_squared(&points[v]));
  radius = std::sqrt(largest);
  for (std::uint32_t i = 0; i < face_count; ++i) {
    face* f = &faces[i];
    // Normals lie behind the group centres, so they can be placed only now that the number of
    // groups is final. With 8 vertices, 1 group and 6 faces the centre is point 8 and the normals
    // are 9 to 14.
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
    // The centre is the mean of the corners, four per face even for a triangle, so a vertex shared
    // by several faces weighs more. Two faces give a scale of 1/8.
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

// Makes a copy with points, faces and groups of its own; the textures are shared, since the faces
// copy just their pointers.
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
  // The copied pointers still lead into the old faces, so the same distance is applied to the new
  // array.
  for (std::uint32_t g = 0; g < group_count; ++g) copy->groups[g].faces = copy->faces + (groups[g].faces - faces);
  return copy;
}

// Releases the piece itself too, so it must be a pool block of its own, such as clone() makes, and
// not a slot in a scene's array.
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

// Each call unpacks and packs again, so it clamps and truncates: red 3.5 plus 1.0 is held at 1023
// / 256, about 3.996, and adding 0.003 to 0 leaves 0.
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

// Sets the faces' own value; the transparency of the piece is separate and stays.
void piece::set_transparency(float value) {
  for (std::uint32_t i = 0; i < face_count; ++i) faces[i].transparency = value;
}

// ---- Per frame ---------------------------------------------------------------

void piece::make_view_placement() {
  if (flags & piece_flag::view_placement_made) return;
  const camera* cam = scene_frame.active_camera;
  // Normally the placement is composed with the camera's view. A position_only piece keeps its own
  // axes and has just its position moved, so it keeps the same orientation towards the viewer. A
  // camera_space piece is taken as already placed in view space and moves into the camera's room.
  if (!(flags & (piece_flag::position_only | piece_flag::camera_space))) {
    placement::compose(&view_placement, &place, &cam->view);
  } else {
    view_placement = place;
    if (!(flags & piece_flag::camera_space))
      placement::to_world(&view_placement.position, &place.position, &cam->view);
    else
      in_room = scene_frame.camera_room;
  }
  flags |= piece_flag::view_placement_made;
}

// Uses the world placement as it is; with the flag set, make_view_placement leaves it alone until
// end_frame.
void piece::make_world_placement() {
  view_placement = place;
  flags |= piece_flag::view_placement_made;
}

void piece::make_view_points() {
  if (view_points) return;
  const std::int64_t placed = std::int64_t(vertex_count) + group_count;
  view_points = static_cast<vector*>(scene_frame_allocate(scene_frame.frame_memory, placed + face_count, sizeof(vector)));
  // Vertices and group centres are positions and take the whole placement, while normals are
  // directions and are just rotated. view_placement must have been made before.
  placement::array_to_world(view_points, points, std::int32_t(placed), &view_placement);
  placement::rotate(view_points + placed, points + placed, std::int32_t(face_count), &view_placement);
}

void piece::make_face_flags() {
  // One block holds a byte per face, then a byte per group, rounded up to a multiple of 4: 6 faces
  // and 1 group take 8 bytes.
  const std::int64_t bytes = (std::int64_t(face_count) + group_count + 3) & ~std::int64_t(3);
  face_flags = static_cast<std::uint8_t*>(scene_frame_allocate(scene_frame.frame_memory, bytes, 1));
  std::memset(face_flags, 0, std::size_t(bytes));
  group_flags = face_flags + face_count;
  face_ids = static_cast<polygon_record**>(scene_frame_allocate(scene_frame.frame_memory, face_count, sizeof(polygon_record*)));
  std::memset(face_ids, 0, sizeof(polygon_record*) * face_count);
}

// Can be called several times in a frame with different rooms. The first room that shows the piece
// does the setup, which also enters a transparent piece into the chain just once; later calls go
// straight to the groups.
void piece::project(room* r) {
  if (!(flags & piece_flag::projected)) {
    if ((flags & piece_flag::hardware_only) && !scene_frame.hooks.hardware_engine_on()) return;
    make_view_placement();
    vector cone;
    float cone_radius;
    sphere_to_distance_100(&cone, &cone_radius, &view_placement.position, &radius);
    if (!r->is_sphere_visible(&view_placement.position, radius, &cone, cone_radius)) return;
    flags |= piece_flag::projected;
    make_view_points();
    make_face_flags();
    if (is_transparent()) {
      *scene_frame.chains->append(&scene_frame.transparent_chain) = reinterpret_cast<std::uintptr_t>(this);
      ++scene_frame.transparent_count;
    }
  }
  scene_frame.current_piece = this;
  memory_simple* memory = scene_frame.frame_memory;
  char* mark;
  // Taken after the view points and face flags are allocated, so these outlast the call and just
  // the projected points are freed below.
  memory->get_mark(&mark);
  scene_frame.projected_points = static_cast<float*>(scene_frame_allocate(memory, vertex_count, 2 * sizeof(float)));
  project_points_by_active_camera(scene_frame.projected_points, view_points, std::int32_t(vertex_count));
  room_view_path path;
  r->find_view_path(&path);
  for (std::uint32_t g = 0; g < group_count; ++g) project_group(g, r, &path);
  memory->free_to_mark(mark);
  scene_frame.projected_points = nullptr;
}

void piece::project_group(std::uint32_t g, room* r, const room_view_path* path) {
  if (group_flags[g] & face_handled) return;
  const face_group& grp = groups[g];
  const vector* centre = view_points + grp.centre / piece_point_stride;
  vector cone;
  float cone_radius;
  sphere_to_distance_100(&cone, &cone_radius, centre, &grp.radius);
  if (!r->is_sphere_visible(centre, grp.radius, &cone, cone_radius, path)) return;
  // Set once the group is found visible, so a group rejected for this room can still be submitted
  // for another.
  group_flags[g] |= face_handled;
  for (std::uint32_t i = 0; i < grp.face_count; ++i) submit_face(grp.first_face + i);
}

void piece::submit_face(std::uint32_t i) {
  face* f = &faces[i];
  if (!f->has_texture() || (face_flags[i] & face_handled)) return;
  face_flags[i] |= face_handled;
  const vector* corner = view_points + f->vertices[0] / piece_point_stride;
  const vector* normal = view_points + f->normal_offset / piece_point_stride;
  // The eye is the origin of view space, so a face is turned towards it when the product is
  // negative: corner (0,0,10) with normal (0,0,-1) gives -10 and goes on. Edge-on faces and NaN
  // are dropped.
  if (!(vector::dot(corner, normal) < 0.0f)) return;
  const std::int32_t hardware = scene_frame.hooks.hardware_engine_on();
  // 0 just for transparent pieces with the hardware engine on; select_visible_faces skips these
  // under the same condition.
  const std::int32_t span = (is_transparent() && hardware) ? 0 : 1;
  polygon_record* polygon =
      engine__add_polygon(f, &view_points[0].x, scene_frame.projected_points, span);
  if (!polygon) return;
  face_ids[i] = polygon;
  face_flags[i] |= face_submitted;
  if (!is_transparent() && hardware) scene_frame.hooks.set_texture_draw_opaque(polygon);
}

// Runs after project and takes the submitted mark from faces whose polygon the engine reports as
// not visible, so later steps that test the mark pass over them.
void piece::select_visible_faces() {
  if (!(flags & piece_flag::projected)) return;
  if (is_transparent() && scene_frame.hooks.hardware_engine_on()) return;
  for (std::uint32_t g = 0; g < group_count; ++g) {
    if (!(group_flags[g] & face_handled)) continue;
    const face_group& grp = groups[g];
    for (std::uint32_t i = grp.first_face; i < grp.first_face + grp.face_count; ++i) {
      if (!(face_flags[i] & face_submitted)) continue;
      if (!face_ids[i]) fatal_report("system", "connect", "E3159", "face_select_visible: A face_id nulla lett !");
      if (!engine__polygon_is_visible(face_ids[i])) face_flags[i] &= std::uint8_t(~face_submitted);
    }
  }
}

void piece::draw_transparent() {
  if (!(flags & piece_flag::projected)) return;
  const float handed = scene_frame.hooks.apply_ambient_offset(transparency);
  // With this flag one point decides for the whole piece: if its position is hidden, nothing is
  // drawn.
  if (flags & piece_flag::point_visibility) {
    float at[2];
    scene_frame.active_camera->project_point_2d(at, &view_placement.position);
    if (!engine__is_point_visible(std::int32_t(at[0]), std::int32_t(at[1]), view_placement.position.z)) return;
  }
  if (!scene_frame.hooks.hardware_engine_on()) return;
  for (std::uint32_t g = 0; g < group_count; ++g) {
    if (!(group_flags[g] & face_handled)) continue;
    const face_group& grp = groups[g];
    for (std::uint32_t i = grp.first_face; i < grp.first_face + grp.face_count; ++i) {
      if (!(face_flags[i] & face_submitted)) continue;
      scene_frame.hooks.set_texture_draw(face_ids[i], (flags & piece_flag::additive) ? 1 : 0, handed,
                                         (flags & piece_flag::no_depth_test) ? 0 : 1,
                                         (flags & piece_flag::flat_light_pass) ? 1 : 0);
    }
  }
}

// Forgets the frame's pointers without releasing them, as they lie in frame memory. A null
// view_points is what makes make_view_points build anew, and the cleared projected flag makes
// project repeat its setup.
void piece::end_frame() {
  flags &= ~(piece_flag::view_placement_made | piece_flag::projected);
  view_points = nullptr;
  face_flags = nullptr;
  group_flags = nullptr;
  face_ids = nullptr;
}
