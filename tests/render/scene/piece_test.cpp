/*
 * Checks how build_geometry turns vertices, faces and face groups into a usable piece: neighbour
 * links across edges, centres, radii, normals, and the splitting or dropping of groups. The tests
 * make a piece from plain lists, build it, inspect its arrays and destroy it, so that the pool
 * they share gets its memory back. Neighbour links are judged both by a direct property check and
 * against a slow reference search on randomly altered meshes. Further tests cover cloning, the
 * packing of colours into 32 bits with saturation, and allocation sizes that do not fit a 32-bit
 * request.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "core/report_capture.h"
#include "render/scene/packed_color.h"
#include "render/scene/piece.h"
#include "scene_support.h"

namespace {

using PieceTest = scene_test;

// A unit cube and a separate triangle.
std::vector<vector> with_cube_and_triangle_vertices() {
  // The cube fills indices 0 to 7, so the three added vertices are 8, 9 and 10, the ones the extra
  // face below refers to.
  std::vector<vector> v = cube_vertices();
  v.push_back({5, 0, 0});
  v.push_back({6, 0, 0});
  v.push_back({5, 1, 0});
  return v;
}
// The triangle becomes face 6 and shares no vertex with the cube, so callers give it a group of
// its own, {6, 1}.
std::vector<face_spec> with_cube_and_triangle_faces() {
  std::vector<face_spec> f = cube_faces();
  f.push_back({{8, 9, 10}});
  return f;
}

vector corner(const piece* p, const face& f, std::uint32_t k) { return *p->point_at(f.vertices[k]); }

// Every edge of every face of the group has the neighbour that holds the
// reversed edge; returns the largest neighbour index seen.
std::uint32_t check_neighbours(const piece* p, const face_group& g) {
  // Starts at 0, so a caller that expects a large index also fails when no edge was visited.
  std::uint32_t largest = 0;
  for (std::uint32_t i = 0; i < g.face_count; ++i) {
    const face& f = g.faces[i];
    const std::uint32_t n = f.corner_count();
    for (std::uint32_t k = 0; k < n; ++k) {
      // The modulo closes the loop: in a quad, edge 3 runs from corner 3 back to corner 0.
      const std::uint32_t a = f.vertices[k], b = f.vertices[(k + 1) % n];
      // Slot k belongs to the edge that leaves corner k, and the stored index counts from the
      // start of the group's faces, not from the start of the piece's faces.
      const std::uint32_t j = f.neighbours[k];
      EXPECT_LT(j, g.face_count);
      EXPECT_NE(j, i);
      const face& other = g.faces[j];
      bool reversed = false;
      // Two faces wound the same way cross their common edge in opposite directions, so the
      // neighbour must contain b followed by a. Finding a followed by b would mean that one of
      // them is flipped.
      for (std::uint32_t m = 0; m < other.corner_count(); ++m)
        reversed = reversed || (other.vertices[m] == b && other.vertices[(m + 1) % other.corner_count()] == a);
      EXPECT_TRUE(reversed) << "face " << i << " edge " << k << " neighbour " << j;
      largest = std::max(largest, j);
    }
  }
  (void)p;
  return largest;
}

TEST_F(PieceTest, ClosedCubeIsOneGroupWithANeighbourAcrossEveryEdge) {
  piece* p = make_piece(cube_vertices(2.0f), cube_faces(), {{0, 6}});
  ASSERT_EQ(p->build_geometry(), 1);
  EXPECT_EQ(p->flags, 0xC0u);
  ASSERT_EQ(p->group_count, 1u);
  EXPECT_EQ(p->groups[0].faces, p->faces);
  check_neighbours(p, p->groups[0]);
  const vector* centre = p->centre_of(0);
  // Centres are byte offsets into the point array, which holds the vertices first, then one centre
  // per group, then one normal per face. With 8 vertices and one group, the centre is point 8 and
  // the normals start at point 9.
  EXPECT_EQ(p->groups[0].centre, std::int32_t(8 * piece_point_stride));
  EXPECT_FLOAT_EQ(centre->x, 1.0f);
  EXPECT_FLOAT_EQ(centre->y, 1.0f);
  EXPECT_FLOAT_EQ(centre->z, 1.0f);
  // Half the diagonal of a cube of side 2, measured from the group's centre. The piece's own
  // radius is twice that, sqrt(4 + 4 + 4), which is also the distance from the origin to corner
  // (2, 2, 2).
  EXPECT_FLOAT_EQ(p->groups[0].radius, std::sqrt(3.0f));
  EXPECT_FLOAT_EQ(p->radius, std::sqrt(12.0f));
  for (std::uint32_t i = 0; i < 6; ++i) {
    const face& f = p->faces[i];
    EXPECT_EQ(f.normal_offset, (8 + 1 + i) * piece_point_stride);
    // The unit normal points out of the cube.
    const vector* n = p->normal_of(i);
    // Any corner of the face will do: in a convex solid, the vector from the centre to a point on
    // a face has a positive component along that face's outward normal.
    const vector c0 = corner(p, f, 0);
    const vector out{c0.x - centre->x, c0.y - centre->y, c0.z - centre->z};
    EXPECT_FLOAT_EQ(vector::length(n), 1.0f);
    EXPECT_GT(vector::dot(n, &out), 0.0f);
  }
  p->destroy();
}

TEST_F(PieceTest, BuildSplitsOpenGroupsAndDropsGroupsWithBadFaces) {
  // The two counts at the end are compared only when result is 1; a refused piece is checked for
  // its return value alone.
  struct row {
    const char* what;
    std::vector<vector> vertices;
    std::vector<face_spec> faces;
    std::vector<group_spec> groups;
    std::int32_t result;
    std::uint32_t groups_after, faces_after;
  };
  std::vector<face_spec> one_reversed = cube_faces();
  // Reversing one face makes it run along its edges in the same direction as the faces next to it.
  // The group no longer counts as closed, and all six faces become groups of their own.
  std::reverse(one_reversed[2].corners.begin(), one_reversed[2].corners.end());
  std::vector<face_spec> open_untextured = cube_faces();
  open_untextured.pop_back();
  // The box is open, so it is split into single faces, but the untextured one gets no group. Four
  // groups remain while all five faces and their normals stay in the arrays.
  open_untextured[0].texture = -1;
  std::vector<vector> with_triangle = cube_vertices();
  with_triangle.push_back({5, 0, 0});
  with_triangle.push_back({6, 0, 0});
  with_triangle.push_back({5, 1, 0});
  with_triangle.push_back({7, 0, 0});  // collinear with 8 and 9
  std::vector<face_spec> cube_and_triangle = cube_faces();
  cube_and_triangle.push_back({{8, 9, 10}});
  std::vector<face_spec> cube_and_line = cube_faces();
  // Vertices 8, 9 and 11 lie on one line, so this face has no area and no normal. Its group is
  // removed together with the face, leaving the cube's 6 faces.
  cube_and_line.push_back({{8, 9, 11}});
  // Corner 2 at (1, 1) lies inside the triangle of the other three, since 1 + 1 < 4, so the quad
  // 0, 1, 2, 3 is concave there. Listing corner 3 twice instead describes a triangle, which is
  // accepted.
  const std::vector<vector> dart = {{0, 0, 0}, {4, 0, 0}, {1, 1, 0}, {0, 4, 0}};
  // Two kinds of failure are told apart. A flat or concave face costs only its own group, and the
  // result is 0 just when no group is left. An index out of range, a face claimed by two groups or
  // an empty group refuses the whole piece, even if another group in it is sound.
  const row rows[] = {
      {"closed cube", cube_vertices(), cube_faces(), {{0, 6}}, 1, 1, 6},
      {"one face wound the other way: six groups of one", cube_vertices(), one_reversed, {{0, 6}}, 1, 6, 6},
      {"a box without its lid, one face untextured", cube_vertices(), open_untextured, {{0, 5}}, 1, 4, 5},
      {"cube and a triangle of its own", with_triangle, cube_and_triangle, {{0, 6}, {6, 1}}, 1, 2, 7},
      {"collinear triangle removes its group", with_triangle, cube_and_line, {{0, 6}, {6, 1}}, 1, 1, 6},
      {"collinear triangle alone", with_triangle, {{{8, 9, 11}}}, {{0, 1}}, 0, 0, 0},
      {"a concave quad", dart, {{{0, 1, 2, 3}}}, {{0, 1}}, 0, 0, 0},
      {"the convex triangle of the same corners", dart, {{{0, 1, 3, 3}}}, {{0, 1}}, 1, 1, 1},
      {"a corner beyond the vertices", cube_vertices(), {{{0, 1, 8}}}, {{0, 1}}, 0, 0, 0},
      {"a group beyond the faces", cube_vertices(), cube_faces(), {{0, 7}}, 0, 0, 0},
      {"two groups on one face", cube_vertices(), cube_faces(), {{0, 6}, {5, 1}}, 0, 0, 0},
      {"an empty group", cube_vertices(), cube_faces(), {{0, 6}, {6, 0}}, 0, 0, 0},
  };
  for (const row& r : rows) {
    piece* p = make_piece(r.vertices, r.faces, r.groups);
    EXPECT_EQ(p->build_geometry(), r.result) << r.what;
    if (r.result == 1) {
      EXPECT_EQ(p->group_count, r.groups_after) << r.what;
      EXPECT_EQ(p->face_count, r.faces_after) << r.what;
      // Normals follow the faces that remain, not the groups, so a face without a group still has
      // one.
      EXPECT_EQ(p->normal_count, r.faces_after) << r.what;
      for (std::uint32_t g = 0; g < p->group_count; ++g) {
        const face_group& grp = p->groups[g];
        // Dropping and splitting groups moves things about, so the face pointer and the centre
        // offset must agree with the final positions.
        EXPECT_EQ(grp.faces, p->faces + grp.first_face) << r.what;
        EXPECT_EQ(grp.centre, std::int32_t((p->vertex_count + g) * piece_point_stride)) << r.what;
        // A group of one face has nothing across its edges and keeps 0 in each neighbour slot. It
        // cannot go through check_neighbours, which demands a neighbour other than the face
        // itself.
        if (grp.face_count == 1) {
          for (std::uint32_t n : grp.faces[0].neighbours) EXPECT_EQ(n, 0u) << r.what;
          EXPECT_TRUE(grp.faces[0].has_texture()) << r.what;
        } else {
          check_neighbours(p, grp);
        }
      }
    }
    // Runs for refused pieces too, so destroy must cope with a piece whose build returned 0.
    p->destroy();
  }
}

// A cube of side n made of n x n quads per side: one closed group of 6 n^2 faces.
piece* subdivided_cube(int n) {
  // Maps grid positions to vertex indices so that adjoining quads share vertices. Edges are
  // matched by index, and duplicates at the same position would leave the cube open.
  std::map<std::array<int, 3>, std::uint32_t> index;
  std::vector<vector> vertices;
  auto at = [&](std::array<int, 3> c) {
    // The size taken before the push is the index the new vertex will get. For a known position
    // emplace changes nothing and the earlier index is returned.
    auto [it, fresh] = index.emplace(c, std::uint32_t(vertices.size()));
    if (fresh) vertices.push_back(vector{float(c[0]), float(c[1]), float(c[2])});
    return it->second;
  };
  std::vector<face_spec> faces;
  for (int a = 0; a < 3; ++a) {
    const int u = (a + 1) % 3, v = (a + 2) % 3;  // u x v = a
    for (int side = 0; side < 2; ++side)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          std::array<std::array<int, 3>, 4> c{};
          // The corners go (0,0), (1,0), (1,1), (0,1) in u and v, which is counter-clockwise seen
          // from the positive end of axis a.
          const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
          for (int k = 0; k < 4; ++k) {
            c[k][a] = side * n;
            c[k][u] = i + du[k];
            c[k][v] = j + dv[k];
          }
          face_spec f{{at(c[0]), at(c[1]), at(c[2]), at(c[3])}, 0};
          // That order faces outward on the far side only; on the side at 0 it is turned round so
          // that the normal points away from the cube there as well.
          if (side == 0) std::reverse(f.corners.begin(), f.corners.end());
          faces.push_back(f);
        }
  }
  return make_piece(vertices, faces, {{0, std::uint32_t(faces.size())}});
}

TEST_F(PieceTest, ClosedGroupsOfMoreThan256FacesKeepTheirNeighbours) {
  // 3 axes x 2 sides x 8 x 8 quads gives 384 faces in a single group.
  piece* p = subdivided_cube(8);
  ASSERT_EQ(p->face_count, 384u);
  ASSERT_EQ(p->build_geometry(), 1);
  ASSERT_EQ(p->group_count, 1u) << "the group stays closed";
  // An index above 255 must turn up among the links, which would be impossible if they were cut to
  // eight bits.
  EXPECT_GT(check_neighbours(p, p->groups[0]), 255u);
  p->destroy();
}

// The edge search as a face-by-face scan: for each edge, the other faces in
// order; the same directed edge opens the group, the first face holding the
// reversed edge is the neighbour, a face holding it twice opens the group.
bool reference_neighbours(const std::vector<std::array<std::uint32_t, 3>>& tris,
                          std::vector<std::array<std::uint32_t, 3>>* out) {
  bool closed = true;
  out->assign(tris.size(), {0, 0, 0});
  for (std::size_t i = 0; i < tris.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = tris[i][k], b = tris[i][(k + 1) % 3];
      bool found = false;
      for (std::size_t j = 0; j < tris.size(); ++j) {
        if (j == i) continue;
        int reversed = 0;
        for (int m = 0; m < 3; ++m) {
          const std::uint32_t c = tris[j][m], d = tris[j][(m + 1) % 3];
          // This check also makes the neighbour unique in a closed mesh: if two faces both held
          // the reversed edge, each would meet the other's copy as the same directed edge and open
          // the group.
          if (c == a && d == b) closed = false;
          if (c == b && d == a) ++reversed;
        }
        if (reversed > 1) closed = false;
        if (reversed == 1 && !found) {
          (*out)[i][k] = std::uint32_t(j);
          found = true;
        }
      }
      // An edge nobody shares is a border. Its slot keeps the 0 from the assign, so the links mean
      // something only when the function returns true.
      if (!found) closed = false;
    }
  return closed;
}

TEST_F(PieceTest, NeighboursMatchAFaceByFaceSearchOnClosedAndBrokenMeshes) {
  // An octahedron: six vertices in general position, eight outward triangles.
  const std::vector<vector> v = {{1.1f, 0.1f, 0.05f}, {-1.0f, -0.05f, 0.1f}, {0.05f, 1.2f, -0.1f},
                                 {0.1f, -0.9f, 0.05f}, {-0.05f, 0.1f, 1.05f}, {0.1f, 0.05f, -1.15f}};
  const std::vector<std::array<std::uint32_t, 3>> octahedron = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                                                 {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  // The fixed seed makes a failing trial number repeatable.
  std::mt19937 random(5);
  int closed_seen = 0, open_seen = 0;
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<std::array<std::uint32_t, 3>> tris = octahedron;
    std::shuffle(tris.begin(), tris.end(), random);
    // Rotating changes which corner comes first but not the winding, so the mesh stays closed
    // while edge slots and face order vary.
    for (auto& t : tris) std::rotate(t.begin(), t.begin() + random() % 3, t.end());
    switch (trial % 4) {
      // If the random pick is triangle 0 itself, two of its corners change places and its winding
      // flips. Otherwise two triangles exchange a vertex, which may leave one with a repeated
      // corner.
      case 1: std::swap(tris[random() % tris.size()][0], tris[0][1]); break;  // a face wound the other way, or broken
      case 2: tris.pop_back(); break;                                           // a hole
      case 3: tris.push_back(tris[random() % tris.size()]); break;              // a face twice
      default: break;
    }
    bool degenerate = false;
    for (const auto& t : tris) degenerate = degenerate || t[0] == t[1] || t[1] == t[2] || t[0] == t[2];
    // A triangle with a repeated corner has no area, which is a different case from an open mesh,
    // so such trials are left out.
    if (degenerate) continue;
    std::vector<face_spec> faces;
    for (const auto& t : tris) faces.push_back({{t[0], t[1], t[2]}, 0});
    piece* p = make_piece(v, faces, {{0, std::uint32_t(faces.size())}});
    // Being open is not an error: the build succeeds either way and only the grouping differs.
    ASSERT_EQ(p->build_geometry(), 1);
    std::vector<std::array<std::uint32_t, 3>> expected;
    const bool closed = reference_neighbours(tris, &expected);
    if (closed) {
      ++closed_seen;
      ASSERT_EQ(p->group_count, 1u) << trial;
      // The single group starts at face 0, so indices within the group and positions in tris are
      // the same numbers.
      for (std::size_t i = 0; i < tris.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p->faces[i].neighbours[k], expected[i][k]) << trial << " " << i;
    } else {
      ++open_seen;
      EXPECT_EQ(p->group_count, tris.size()) << trial;
    }
    p->destroy();
  }
  // Guards against a loop that tests one outcome only. The 50 unaltered trials are closed, and the
  // 100 with a hole or a doubled face are open.
  EXPECT_GT(closed_seen, 20);
  EXPECT_GT(open_seen, 20);
}

TEST_F(PieceTest, CloneIsIndependentAndDestroyGivesThePoolBack) {
  piece* p = make_piece(with_cube_and_triangle_vertices(), with_cube_and_triangle_faces(), {{0, 6}, {6, 1}});
  ASSERT_EQ(p->build_geometry(), 1);
  const std::int64_t after_build = pool.get_free_size();
  piece* copy = p->clone();
  EXPECT_NE(copy->points, p->points);
  EXPECT_NE(copy->faces, p->faces);
  // The group pointers must lead into the copy's own faces; pointers carried over unchanged would
  // still refer to the original.
  for (std::uint32_t g = 0; g < copy->group_count; ++g) EXPECT_EQ(copy->groups[g].faces, copy->faces + copy->groups[g].first_face);
  // The bound covers the whole point array: 11 vertices, 2 centres and 7 normals, 20 points in
  // all.
  for (std::uint32_t i = 0; i < p->vertex_count + p->group_count + p->face_count; ++i) {
    EXPECT_EQ(copy->points[i].x, p->points[i].x);
    EXPECT_EQ(copy->points[i].z, p->points[i].z);
  }
  const vector red{0.5f, 0.0f, 0.0f};
  copy->set_ambient(&red);
  copy->set_brightness_resistance(0.25f);
  copy->set_transparency(0.75f);
  for (std::uint32_t i = 0; i < copy->face_count; ++i) {
    // Red sits in the top 11 bits in steps of 1/256, so 0.5 becomes 128 shifted up by 21. The
    // original's faces must still read 0.
    EXPECT_EQ(copy->faces[i].ambient, 128u << 21);
    EXPECT_EQ(copy->faces[i].brightness_resistance, 0.25f);
    EXPECT_EQ(copy->faces[i].transparency, 0.75f);
    EXPECT_EQ(p->faces[i].ambient, 0u);
    EXPECT_EQ(p->faces[i].transparency, 0.0f);
  }
  copy->destroy();
  EXPECT_EQ(pool.get_free_size(), after_build);
  p->destroy();
  EXPECT_EQ(pool.get_free_size(), pool_free_at_start);
}

TEST(PackedColour, ChannelsSaturateInsteadOfWrapping) {
  struct row {
    vector in;
    std::uint32_t word;
    vector back;
  };
  // The largest values the signed fields can hold: 11 bits with 8 fractional bits for x and y, 10
  // bits with 7 for z. The negative limit is exactly -4 in all three.
  const float r_max = 1023.0f / 256.0f, b_max = 511.0f / 128.0f;
  // In the first row 1.0 is 256 << 21, -1.0 is 0x700 << 10 in two's complement and 0.5 is 64,
  // which add up to 0x201C0040. A red of 4.0 would need 1024, the sign bit, and read back as -4,
  // so it stops at 1023. NaN is stored as 0.
  const row rows[] = {
      {{1.0f, -1.0f, 0.5f}, 0x201C0040u, {1.0f, -1.0f, 0.5f}},
      {{0.001f, 0.0f, 0.0f}, 0u, {0.0f, 0.0f, 0.0f}},
      {{4.0f, 0.0f, 0.0f}, 1023u << 21, {r_max, 0.0f, 0.0f}},
      {{100.0f, 100.0f, 100.0f}, (1023u << 21) | (1023u << 10) | 511u, {r_max, r_max, b_max}},
      {{-100.0f, -100.0f, -100.0f}, (1024u << 21) | (1024u << 10) | 512u, {-4.0f, -4.0f, -4.0f}},
      {{std::nanf(""), 0.0f, 1.0f}, 128u, {0.0f, 0.0f, 1.0f}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(encode_packed_color(&r.in), r.word) << r.in.x;
    vector out;
    decode_packed_color(&out, r.word);
    EXPECT_EQ(out.x, r.back.x);
    EXPECT_EQ(out.y, r.back.y);
    EXPECT_EQ(out.z, r.back.z);
  }
}

TEST_F(PieceTest, AddingAmbientSaturatesEachChannel) {
  piece* p = make_piece(cube_vertices(), cube_faces(), {{0, 6}});
  ASSERT_EQ(p->build_geometry(), 1);
  const vector start{3.0f, -3.0f, 1.0f};
  p->set_ambient(&start);
  const vector more{3.0f, -3.0f, 0.5f};
  // Red would reach 6 on the first addition and stays at its limit, green likewise stops at -4,
  // while blue goes 1.5, 2.0, 2.5 without touching a limit. One saturated channel must not disturb
  // the others.
  for (int i = 0; i < 3; ++i) p->add_ambient(&more);
  for (std::uint32_t i = 0; i < p->face_count; ++i) {
    vector c;
    decode_packed_color(&c, p->faces[i].ambient);
    EXPECT_EQ(c.x, 1023.0f / 256.0f);
    EXPECT_EQ(c.y, -4.0f);
    EXPECT_EQ(c.z, 2.5f);
  }
  p->destroy();
}

}  // namespace

namespace {

using SceneAllocationTest = scene_test;

// Counts from data are multiplied in 64 bits: a product past the 32-bit
// request ends in the manager's own report instead of a wrapped small request.
TEST_F(SceneAllocationTest, RequestsPastThirtyTwoBitsEndInTheManagersReport) {
  // 2^30 x 12 is exactly 3 x 2^32, so its low 32 bits are 0 and a wrapped request would ask for
  // nothing.
  EXPECT_REPORT(scene_report("memory_simple::create: A masodik darabnal nagyobbat akart foglalni !").c_str(),
                scene_code("E3397").c_str(), scene_frame_allocate(&frame, std::int64_t(1) << 30, 12));
  // A negative count gives -12 bytes and must end in the same report.
  EXPECT_REPORT(scene_report("memory_simple::create: A masodik darabnal nagyobbat akart foglalni !").c_str(),
                scene_code("E3397").c_str(), scene_frame_allocate(&frame, -1, 12));
  // The product is 0x80000002, which still fits 32 unsigned bits but lies above the signed 32-bit
  // maximum.
  EXPECT_REPORT(
      scene_report("memory_free::create: Nem tudtunk foglalni memoriat (vagy nem foglalhato ilyen nagy darab) !").c_str(),
      scene_code("E3393").c_str(), scene_pool_allocate(std::int64_t(0x40000000) + 1, 2));
  // 0x40000001 x 4 wraps to 4 in 32 bits.
  EXPECT_REPORT(
      scene_report("memory_free::create: Nem tudtunk foglalni memoriat (vagy nem foglalhato ilyen nagy darab) !").c_str(),
      scene_code("E3393").c_str(), scene_pool_allocate(std::int64_t(0x40000001), 4));
  // An ordinary request of 120 bytes must still return memory, which shows that the reports above
  // depend on the size asked for.
  void* small = scene_frame_allocate(&frame, 10, 12);
  EXPECT_NE(small, nullptr);
  frame.free_to_mark(frame_start);
}

}  // namespace
