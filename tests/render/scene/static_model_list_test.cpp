/*
 * Builds model lists from pieces or a box in a scratch arena and compares their planes, vertices,
 * neighbours and radii with values worked out independently. A piece goes through make_piece and
 * then build_geometry before the list builder reads it, and expect_convex_part checks the
 * resulting entries. The fixture marks the arena before a test and frees back to that mark
 * afterwards, so lists are never released one by one, while pieces live in the scene pool and are
 * destroyed by the test. The last test changes a list in place and compares flat copies of its
 * numbers taken between the steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/configuration.h"
#include "core/memory_simple.h"
#include "render/scene/piece.h"
#include "render/scene/static_model_list.h"
#include "scene_support.h"

namespace {

// Just the address matters: it serves as a recognisable texture pointer that material_of compares
// and never reads through.
int fake_texture;
texture* const textured = reinterpret_cast<texture*>(&fake_texture);
std::int32_t material_of(const texture* t) { return t == textured ? 7 : 0; }

class StaticModelListTest : public scene_test {
 protected:
  // The base set-up has to come first, because it starts the memory system and initialises
  // scene_frame, into which the material hook is then written. The mark is taken while the arena
  // is still unused, so freeing to it drops whatever a test built.
  void SetUp() override {
    scene_test::SetUp();
    scene_frame.hooks.texture_material = material_of;
    global_scratch_arena.build();
    arena = &global_scratch_arena.memory;
    arena->get_mark(&mark);
  }
  // Undoes SetUp in reverse: the arena is emptied and released before the base class shuts the
  // memory system down and expects zero allocated bytes.
  void TearDown() override {
    arena->free_to_mark(mark);
    char* now;
    arena->get_mark(&now);
    EXPECT_EQ(now, mark);
    EXPECT_EQ(arena->current->previous, nullptr) << "every further piece went back";
    global_scratch_arena.release();
    scene_test::TearDown();
  }
  memory_simple* arena = nullptr;
  char* mark = nullptr;
};

// Signed distance to the face's plane: positive on the side the normal points to, negative behind
// it. It is a true length only for a unit normal. With plane point (1, 0, 0) and normal (1, 0, 0),
// the vertex (-1, 0, 0) gives -2.
float plane_distance(const static_model_face& f, const vector* v) {
  const vector d{v->x - f.plane_point.x, v->y - f.plane_point.y, v->z - f.plane_point.z};
  return vector::dot(&d, &f.normal);
}

// Each face's plane holds its corners, every vertex of the part lies on or
// behind every plane and the centre strictly behind.
void expect_convex_part(const static_model_entry& e) {
  // Vertices and plane points are taken relative to the part's centre, so the centre itself is the
  // origin here. A part stored in other coordinates must be shifted before this check.
  const vector centre{0.0f, 0.0f, 0.0f};
  for (std::int32_t i = 0; i < e.face_count; ++i) {
    const static_model_face& f = e.faces[i];
    EXPECT_NEAR(vector::length(&f.normal), 1.0f, 1e-5f);
    // A negative corner marks an unused slot, as in triangles and pyramid sides. The index is
    // asserted before it is used, and a failed assertion leaves this helper but not the calling
    // test.
    for (std::int32_t c : f.corners)
      if (c >= 0) {
        ASSERT_LT(c, e.vertex_count);
        EXPECT_NEAR(plane_distance(f, &e.vertices[c]), 0.0f, 1e-4f) << "face " << i;
      }
    for (std::int32_t v = 0; v < e.vertex_count; ++v) EXPECT_LE(plane_distance(f, &e.vertices[v]), 1e-4f) << "face " << i;
    EXPECT_LT(plane_distance(f, &centre), 0.0f) << "face " << i << " faces outwards";
  }
  float far = 0.0f;
  for (std::int32_t v = 0; v < e.vertex_count; ++v) far = std::fmax(far, vector::length(&e.vertices[v]));
  EXPECT_FLOAT_EQ(e.radius, far);
}

// The position of what the arena would hand out next.
char* arena_position(memory_simple* m) {
  char* p;
  m->get_mark(&p);
  return p;
}

TEST_F(StaticModelListTest, ClosedCubeGivesOneConvexPart) {
  piece* p = make_piece(cube_vertices(2.0f, {1, 1, 1}), cube_faces(), {{0, 6}});
  ASSERT_EQ(p->build_geometry(), 1);
  static_model_list* list = static_model_list::build(arena, p);
  ASSERT_EQ(list->entry_count, 1);
  EXPECT_EQ(list->all_single, 0);
  EXPECT_EQ(list->radius, p->radius);
  EXPECT_EQ(list->saved, nullptr);
  const static_model_entry& e = list->entries[0];
  EXPECT_EQ(e.vertex_count, 8);
  EXPECT_EQ(e.face_count, 6);
  EXPECT_EQ(e.single_face, 0);
  EXPECT_EQ(e.material, 0);
  EXPECT_FLOAT_EQ(e.centre.x, 2.0f);
  expect_convex_part(e);
  // The single group starts at face 0, so face numbers within the part and within the piece
  // coincide and the neighbours can be compared directly.
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(e.faces[i].neighbours[k], std::int32_t(p->faces[i].neighbours[k]));
  // The temporary vertex table went back: the arena ends at the part's vertices.
  const auto end = reinterpret_cast<std::uintptr_t>(e.vertices + e.vertex_count);
  // The expected position is the end of the vertices rounded up to a multiple of 8: an address
  // ending at 100 becomes 104, while 96 stays 96.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(arena_position(arena)), (end + 7) & ~std::uintptr_t(7));
  p->destroy();
}

TEST_F(StaticModelListTest, SeveralGroupsGiveOnePartEachAndSingleFacesBecomePyramids) {
  // Vertices 0 to 7 and 8 to 15 are the two cubes, 16 to 18 the triangle and 19 to 22 the quad.
  // Vertex 23 at (9, 9, 9) belongs to no face, so it must not appear in a part.
  std::vector<vector> v = cube_vertices();
  for (const vector& c : cube_vertices(1.0f, {3, 0, 0})) v.push_back(c);
  const std::vector<vector> extra = {{0, 5, 0}, {2, 5, 0}, {0, 7, 0}, {4, 5, 0}, {6, 5, 0}, {6, 7, 0}, {4, 7, 0}, {9, 9, 9}};
  v.insert(v.end(), extra.begin(), extra.end());
  std::vector<face_spec> faces = cube_faces();
  for (const face_spec& f : cube_faces(8)) faces.push_back(f);
  faces[6].texture = -1;  // the second cube's material comes from its second face
  faces.push_back({{16, 17, 18}, -1});
  faces.push_back({{19, 20, 21, 22}, 0});
  piece* p = make_piece(v, faces, {{0, 6}, {6, 6}, {12, 1}, {13, 1}});
  ASSERT_EQ(p->build_geometry(), 1);
  // A group of one face is never open: the untextured triangle keeps its group.
  ASSERT_EQ(p->group_count, 4u);
  p->faces[7].face_texture = textured;
  static_model_list* list = static_model_list::build(arena, p);
  ASSERT_EQ(list->entry_count, 4);
  EXPECT_EQ(list->all_single, 0);
  EXPECT_EQ(list->entries[1].material, 7);
  // A single face with n corners keeps n vertices but gets n + 1 faces, itself and one side per
  // edge: 3 and 4 for the triangle, 4 and 5 for the quad. The apex is not stored as a vertex.
  const std::int32_t vertex_counts[4] = {8, 8, 3, 4}, face_counts[4] = {6, 6, 4, 5};
  const float depth = configuration.static_model_offset_factor(), offset = configuration.static_model_edge_factor();
  for (int g = 0; g < 4; ++g) {
    const static_model_entry& e = list->entries[g];
    SCOPED_TRACE(g);
    EXPECT_EQ(e.vertex_count, vertex_counts[g]) << "only the vertices the group uses";
    EXPECT_EQ(e.face_count, face_counts[g]);
    expect_convex_part(e);
    if (g < 2) continue;
    // The pyramid: sides that meet at an apex (word 74) x r behind the face's
    // mean, and the centre moved (word 75) x r behind the group's centre.
    EXPECT_EQ(e.single_face, 1);
    const face& f = p->faces[p->groups[g].first_face];
    const std::uint32_t n = f.corner_count();
    const vector* normal = p->normal_of(p->groups[g].first_face);
    vector mean{0, 0, 0};
    float r = 0.0f;
    for (std::uint32_t k = 0; k < n; ++k) {
      const vector* c = p->point_at(f.vertices[k]);
      mean = vector{mean.x + c->x / float(n), mean.y + c->y / float(n), mean.z + c->z / float(n)};
      // The length is measured from the origin, not from the face's mean, so a face farther out
      // gets a deeper pyramid. Corners (0, 5, 0), (2, 5, 0) and (0, 7, 0) give 7.
      r = std::fmax(r, vector::length(c));
    }
    const vector* group_centre = p->centre_of(std::uint32_t(g));
    EXPECT_NEAR(e.centre.x, group_centre->x - normal->x * r * offset, 1e-5f);
    EXPECT_NEAR(e.centre.y, group_centre->y - normal->y * r * offset, 1e-5f);
    EXPECT_NEAR(e.centre.z, group_centre->z - normal->z * r * offset, 1e-5f);
    // The entry's centre is subtracted because the planes are stored relative to it.
    const vector apex{mean.x - normal->x * r * depth - e.centre.x, mean.y - normal->y * r * depth - e.centre.y,
                      mean.z - normal->z * r * depth - e.centre.z};
    for (std::uint32_t k = 1; k <= n; ++k) {
      const static_model_face& side = e.faces[k];
      EXPECT_EQ(side.no_texture, 1);
      EXPECT_EQ(side.corners[2], -1);
      // A side runs along its edge in the opposite direction to the face, as adjoining outward
      // faces do. For n = 3, side 3 goes from corner 0 to corner 2, the modulo closing the loop.
      EXPECT_EQ(side.corners[0], e.faces[0].corners[k % n]);
      EXPECT_EQ(side.corners[1], e.faces[0].corners[k - 1]);
      EXPECT_NEAR(plane_distance(side, &apex), 0.0f, 1e-4f) << "side " << k << " runs to the apex";
      // Slot 0 is the original face, slots 1 and 2 the previous and next side around the apex, and
      // slot 3 the side itself. For a triangle, side 1 has 0, 3, 2, 1 and side 3 has 0, 2, 1, 3.
      EXPECT_EQ(side.neighbours[0], 0);
      EXPECT_EQ(side.neighbours[1], std::int32_t(k == 1 ? n : k - 1));
      EXPECT_EQ(side.neighbours[2], std::int32_t(k == n ? 1 : k + 1));
      EXPECT_EQ(side.neighbours[3], std::int32_t(k));
      EXPECT_EQ(e.faces[0].neighbours[k - 1], std::int32_t(k));
    }
  }
  EXPECT_EQ(list->entries[2].faces[0].no_texture, 1);
  EXPECT_EQ(list->entries[3].faces[0].no_texture, 0);
  p->destroy();
}

TEST_F(StaticModelListTest, OnlySingleFacesMakeAnAllSingleList) {
  // The two triangles are wound in opposite directions, so the pyramids are checked for normals
  // along both -z and +z.
  piece* p = make_piece({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 3}, {0, 1, 3}, {1, 0, 3}}, {{{0, 1, 2}}, {{3, 4, 5}}},
                        {{0, 1}, {1, 1}});
  ASSERT_EQ(p->build_geometry(), 1);
  static_model_list* list = static_model_list::build(arena, p);
  EXPECT_EQ(list->all_single, 1);
  for (int g = 0; g < 2; ++g) {
    EXPECT_EQ(list->entries[g].face_count, 4);
    expect_convex_part(list->entries[g]);
  }
  p->destroy();
}

TEST_F(StaticModelListTest, BoxHasTheTablesFacesAndPlanes) {
  const float box[6] = {-1, -2, -3, 4, 5, 6};
  static_model_list* list = static_model_list::build_box(arena, box);
  ASSERT_EQ(list->entry_count, 1);
  const static_model_entry& e = list->entries[0];
  EXPECT_EQ(e.vertex_count, 8);
  EXPECT_EQ(e.face_count, 6);
  EXPECT_EQ(e.vertices[0].x, -1.0f);
  EXPECT_EQ(e.vertices[0].y, 5.0f);
  EXPECT_EQ(e.vertices[0].z, 6.0f);
  EXPECT_EQ(e.vertices[6].x, 4.0f);
  EXPECT_EQ(e.vertices[6].y, -2.0f);
  EXPECT_EQ(e.vertices[6].z, -3.0f);
  // The box keeps its given coordinates, so the radius reaches from the origin to the farthest
  // corner (4, 5, 6), about 8.77.
  EXPECT_FLOAT_EQ(list->radius, std::sqrt(16.0f + 25.0f + 36.0f));
  EXPECT_EQ(e.radius, list->radius);
  // Box vertices around its own centre: move them to test convexity about it.
  static_model_entry shifted = e;
  // The struct copy still points at the arena's arrays, so the moved vertices and planes go into
  // local vectors and leave the list unchanged. Normals need no change under a shift. The radius
  // is recomputed about the midpoint, where the half sizes 2.5, 3.5 and 4.5 give about 6.22.
  std::vector<vector> around(8);
  std::vector<static_model_face> planes(e.faces, e.faces + 6);
  const vector mid{1.5f, 1.5f, 1.5f};
  for (int i = 0; i < 8; ++i) around[i] = vector{e.vertices[i].x - mid.x, e.vertices[i].y - mid.y, e.vertices[i].z - mid.z};
  for (auto& f : planes) f.plane_point = vector{f.plane_point.x - mid.x, f.plane_point.y - mid.y, f.plane_point.z - mid.z};
  shifted.vertices = around.data();
  shifted.faces = planes.data();
  shifted.radius = 0.0f;
  for (const vector& a : around) shifted.radius = std::fmax(shifted.radius, vector::length(&a));
  expect_convex_part(shifted);
  // Neighbours share an edge.
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 4; ++k) {
      const static_model_face& other = e.faces[e.faces[i].neighbours[k]];
      // Edge k joins corner k to the next one, edge 3 wrapping round to corner 0. The neighbour
      // across it must contain both ends, which makes the count 2.
      const std::int32_t a = e.faces[i].corners[k], b = e.faces[i].corners[(k + 1) % 4];
      int shared = 0;
      for (std::int32_t c : other.corners) shared += (c == a) + (c == b);
      EXPECT_EQ(shared, 2) << "face " << i << " edge " << k;
    }
}

// Owns its numbers, so it survives later changes to the list: 3 for a centre, 3 per vertex and 6
// per face. A cube and a triangle pyramid give 63 + 36 = 99.
struct geometry_copy {
  std::vector<float> values;
};
geometry_copy copy_of(const static_model_list* list) {
  geometry_copy g;
  for (std::int32_t e = 0; e < list->entry_count; ++e) {
    const static_model_entry& entry = list->entries[e];
    g.values.insert(g.values.end(), {entry.centre.x, entry.centre.y, entry.centre.z});
    for (std::int32_t v = 0; v < entry.vertex_count; ++v)
      g.values.insert(g.values.end(), {entry.vertices[v].x, entry.vertices[v].y, entry.vertices[v].z});
    for (std::int32_t i = 0; i < entry.face_count; ++i) {
      const static_model_face& f = entry.faces[i];
      g.values.insert(g.values.end(),
                      {f.plane_point.x, f.plane_point.y, f.plane_point.z, f.normal.x, f.normal.y, f.normal.z});
    }
  }
  return g;
}
// The sizes must match before the elements are indexed together. A tolerance of 0 demands equal
// values.
void expect_near(const geometry_copy& a, const geometry_copy& b, float within) {
  ASSERT_EQ(a.values.size(), b.values.size());
  for (std::size_t i = 0; i < a.values.size(); ++i) EXPECT_NEAR(a.values[i], b.values[i], within) << i;
}

TEST_F(StaticModelListTest, RotateOrientAndRestoreGiveBackThePlanes) {
  std::vector<vector> v = cube_vertices(2.0f, {1, -1, 3});
  v.push_back({5, 0, 0});
  v.push_back({6, 0, 0});
  v.push_back({5, 1, 0});
  std::vector<face_spec> faces = cube_faces();
  faces.push_back({{8, 9, 10}});
  piece* p = make_piece(v, faces, {{0, 6}, {6, 1}});
  ASSERT_EQ(p->build_geometry(), 1);
  static_model_list* list = static_model_list::build(arena, p);
  const geometry_copy original = copy_of(list);

  list->restore();  // without a saved copy: nothing
  expect_near(copy_of(list), original, 0.0f);

  placement turn, back;
  const vector angles{30.0f, 50.0f, 70.0f}, where{4, 5, 6};
  placement::set(&turn, &where, &angles);
  placement::invert(&back, &turn);
  list->rotate(&turn);
  const geometry_copy turned = copy_of(list);
  // Guards against a rotation that does nothing, which would pass the round trip below. Value 0 is
  // the first part's centre x.
  EXPECT_GT(std::fabs(turned.values[0] - original.values[0]), 0.1f);
  for (std::int32_t e = 0; e < list->entry_count; ++e) expect_convex_part(list->entries[e]);
  list->rotate(&back);
  expect_near(copy_of(list), original, 1e-5f);

  list->orient(arena, &turn);
  const geometry_copy once = copy_of(list);
  expect_near(once, turned, 1e-5f);
  // Orienting twice by the same placement must equal orienting once, exactly, so the turn starts
  // from the saved geometry and does not build up as repeated rotate calls would.
  list->orient(arena, &turn);
  expect_near(copy_of(list), once, 0.0f);
  list->restore();
  expect_near(copy_of(list), original, 1e-5f);
  p->destroy();
}

}  // namespace
