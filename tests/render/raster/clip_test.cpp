/*
 * Cuts 3D faces against a near plane and four screen bounds and checks what is left. Each test
 * sets the engine up with define(), then sets clip bounds or hooks if it needs them, and passes a
 * world face to add(), which gives null when nothing of the face remains. The result is read
 * either as clipped vertices through vertices_of() or as spans along the polygon's chain. Expected
 * positions and texture coordinates are computed here from the 3D face, so they do not lean on the
 * engine's own clipping.
 */
#include <algorithm>
#include <cmath>

#include "raster_random.h"
#include "raster_scene.h"

namespace raster_test {
namespace {

class ClipTest : public RasterTest {};

// Solves X = origin + alpha a + beta b in the least-squares sense.
bool plane_parameters(const planar_face& f, const polygon_vertex& v, double& alpha, double& beta, double& residual) {
  // Offsets are taken from the face's origin, so alpha and beta count steps along a and b; the
  // five dot products below form the 2 x 2 normal equations.
  const double x[3] = {v.camera_x - f.origin.x, v.camera_y - f.origin.y, v.camera_z - f.origin.z};
  const double a[3] = {f.a.x, f.a.y, f.a.z};
  const double b[3] = {f.b.x, f.b.y, f.b.z};
  double aa = 0, ab = 0, bb = 0, ax = 0, bx = 0;
  for (int i = 0; i < 3; ++i) {
    aa += a[i] * a[i];
    ab += a[i] * b[i];
    bb += b[i] * b[i];
    ax += a[i] * x[i];
    bx += b[i] * x[i];
  }
  const double det = aa * bb - ab * ab;
  // det is aa * bb times the squared sine of the angle between a and b, so this relative limit
  // turns away nearly parallel axes at any face size. The three outputs are then left unset and
  // the caller must not read them.
  if (std::fabs(det) < 1e-9 * aa * bb) return false;
  alpha = (ax * bb - bx * ab) / det;
  beta = (bx * aa - ax * ab) / det;
  residual = 0;
  for (int i = 0; i < 3; ++i) {
    const double d = x[i] - alpha * a[i] - beta * b[i];
    residual += d * d;
  }
  // The residual is the distance from the vertex to the face's plane, in camera units.
  residual = std::sqrt(residual);
  return true;
}

// Every output vertex lies inside the bounds after rounding, on the face's
// plane, projects to its own screen point, and carries the texture
// coordinates of that 3D point: cuts are perspective-correct.
TEST_F(ClipTest, RandomFacesStayInsideTheBoundsWithAttributesOfThe3DPoint) {
  define(320, 200, 2, 160.0f, 8);
  const clip_description clip{8, 16, 304, 12, 188};
  engine__set_clip_description(&clip);
  test_texture t = solid_texture(0x1234);
  // The fixed seed gives the same faces on each run, so a face number in a failure trace can be
  // found again.
  std::mt19937 random(7);
  const random_face_spec spec{2.0f, 200.0f, 1.5f, 200.0f, 2.0f};
  std::int32_t clipped = 0, near_cut = 0;
  for (int n = 0; n < 3000; ++n) {
    const planar_face pf = random_planar_face(random, spec);
    face& f = world.add_face(pf.corners, pf.uv, &t);
    polygon_record* p = add(f, 0);
    if (p == nullptr) continue;
    ++clipped;
    const vertex_run run = vertices_of(p);
    ASSERT_GE(run.size(), 3u);
    ASSERT_LE(run.size(), static_cast<std::size_t>(clip_max_vertices));
    for (const polygon_vertex& v : run) {
      SCOPED_TRACE("face " + std::to_string(n));
      ASSERT_GE(clip__round(v.screen_x), clip.left);
      ASSERT_LE(clip__round(v.screen_x), clip.right);
      ASSERT_GE(clip__round(v.screen_y), clip.top);
      ASSERT_LE(clip__round(v.screen_y), clip.bottom);
      // The near value is 8 and cuts fall at 7.5; the extra 0.01 leaves room for float error.
      ASSERT_GE(v.camera_z, 7.49f);
      if (std::fabs(v.camera_z - 7.5f) < 1e-3f) ++near_cut;
      double alpha, beta, residual;
      if (!plane_parameters(pf, v, alpha, beta, residual)) continue;
      // Float error grows with the size of the coordinates, so the allowed distance from the plane
      // grows with them.
      const double scale = std::fabs(v.camera_z) + std::fabs(v.camera_x) + std::fabs(v.camera_y);
      EXPECT_LT(residual, 1e-3 * scale);
      // The projection for focus 160 and centre (160, 100): a point at (10, 10, 100) lands on x =
      // 1.6 * 10 + 160 = 176 and y = 100 - 16 = 84.
      const double sx = 160.0 / v.camera_z * v.camera_x + 160.0;
      const double sy = 100.0 - 160.0 / v.camera_z * v.camera_y;
      EXPECT_NEAR(sx, v.screen_x, 0.1 + 1e-4 * std::fabs(sx));
      EXPECT_NEAR(sy, v.screen_y, 0.1 + 1e-4 * std::fabs(sy));
      // Texture coordinates are linear over the 3D face, not over the screen, so the alpha and
      // beta found for the vertex give the exact value a cut must carry.
      const double u = pf.uv0[0] + alpha * pf.uva[0] + beta * pf.uvb[0];
      const double w = pf.uv0[1] + alpha * pf.uva[1] + beta * pf.uvb[1];
      EXPECT_NEAR(u, v.u, 2e-3 * (1.0 + std::fabs(u)));
      EXPECT_NEAR(w, v.v, 2e-3 * (1.0 + std::fabs(w)));
    }
  }
  // The set reaches every stage.
  EXPECT_GT(clipped, 1000);
  // This counts vertices, not faces. Without these two minimums the test could pass with its
  // checks hardly run, since null results are skipped.
  EXPECT_GT(near_cut, 100);
}

struct near_case {
  const char* name;
  std::vector<vec3> corners;
  std::size_t vertices;
  std::size_t cut_vertices;
};

// The near stage's cases, from every starting corner: the same polygon
// (as a set of points) with the cut vertices at N - 0.5.
TEST_F(ClipTest, NearStageCasesDoNotDependOnTheFirstCorner) {
  define(640, 480, 2, 256.0f, 8);
  test_texture t = solid_texture(0x1234);
  // Corners nearer than 7.5 are dropped and the two edges crossing that depth add one vertex each:
  // four corners with one behind give 3 + 2 = 5. The triangle comes out with four vertices because
  // one corner is repeated.
  const near_case cases[] = {
      {"one corner behind", {{-2, 2, 4}, {60, 60, 100}, {60, -60, 100}, {-60, -60, 100}}, 5, 2},
      {"two neighbours behind", {{-2, 2, 4}, {2, 2, 4}, {60, -60, 100}, {-60, -60, 100}}, 4, 2},
      {"three behind", {{-2, 2, 4}, {2, 2, 4}, {2, -2, 4}, {-60, -60, 100}}, 3, 2},
      {"triangle in front", {{-50, 50, 100}, {50, 50, 100}, {0, -50, 100}}, 4, 0},
      {"all behind", {{-2, 2, 4}, {2, 2, 4}, {2, -2, 7.4f}, {-2, -2, 4}}, 0, 0},
  };
  for (const near_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::array<float, 2>> uv;
    // With u = x and v = y, a correct cut must still have them equal. The edge from (-2, 2, 4) to
    // (60, 60, 100) is cut 3.5 / 96 of the way along, near (0.26, 4.11), and its u and v must be
    // the same.
    for (const vec3& p : c.corners) uv.push_back({p.x, p.y});
    std::vector<std::vector<std::array<float, 3>>> results;
    for (std::size_t first = 0; first < c.corners.size(); ++first) {
      std::vector<vec3> corners;
      std::vector<std::array<float, 2>> uvs;
      for (std::size_t k = 0; k < c.corners.size(); ++k) {
        // Rotates the corners without changing the winding: first = 1 gives the order 1, 2, 3, 0.
        corners.push_back(c.corners[(first + k) % c.corners.size()]);
        uvs.push_back(uv[(first + k) % c.corners.size()]);
      }
      std::uint8_t* top = engine.frame_top;
      polygon_record* p = add(world.add_face(corners, uvs, &t), 0);
      if (c.vertices == 0) {
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(engine.frame_top, top);
        continue;
      }
      ASSERT_NE(p, nullptr);
      const vertex_run run = vertices_of(p);
      EXPECT_EQ(run.size(), c.vertices);
      std::size_t cuts = 0;
      std::vector<std::array<float, 3>> points;
      for (const polygon_vertex& v : run) {
        if (std::fabs(v.camera_z - 7.5f) < 1e-4f) ++cuts;
        // Texture coordinates were the camera x and y: the cut keeps them.
        EXPECT_NEAR(v.u, v.camera_x, 1e-3f);
        EXPECT_NEAR(v.v, v.camera_y, 1e-3f);
        points.push_back({v.camera_x, v.camera_y, v.camera_z});
      }
      EXPECT_EQ(cuts, c.cut_vertices);
      // The vertex order depends on the starting corner. Sorting makes the runs comparable and
      // brings repeated points together, which std::unique needs as it only compares neighbours.
      std::sort(points.begin(), points.end());
      // A repeated corner (the triangle's) is one point.
      points.erase(std::unique(points.begin(), points.end(),
                               [](const auto& a, const auto& b) {
                                 return std::fabs(a[0] - b[0]) < 1e-3f && std::fabs(a[1] - b[1]) < 1e-3f &&
                                        std::fabs(a[2] - b[2]) < 1e-3f;
                               }),
                   points.end());
      results.push_back(points);
    }
    // A case that gives null adds no results, so this loop has nothing to compare for it.
    for (std::size_t k = 1; k < results.size(); ++k) {
      ASSERT_EQ(results[k].size(), results[0].size());
      for (std::size_t i = 0; i < results[0].size(); ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(results[k][i][j], results[0][i][j], 1e-3f) << "start " << k;
    }
  }
}

// A face over all four bounds covers exactly the columns L .. R - 1 and the
// rows T .. U - 1: the cuts at bound - 0.5 round onto the even bounds. Bounds
// beyond the screen give the screen's own columns and rows.
TEST_F(ClipTest, FirstCoveredColumnAndRowAreTheBounds) {
  struct bounds_case {
    clip_description clip;
  };
  const bounds_case cases[] = {
      {{8, 0, 320, 0, 200}}, {{8, 16, 304, 12, 188}}, {{8, 100, 102, 50, 52}}, {{8, -40, 360, -30, 230}}};
  for (const bounds_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clip.left) + " " + std::to_string(c.clip.right));
    // Bounds past the screen are expected to act as the screen edge: -40 becomes 0 and 360 becomes
    // 320.
    const std::int32_t left = std::max<std::int32_t>(c.clip.left, 0);
    const std::int32_t right = std::min<std::int32_t>(c.clip.right, 320);
    const std::int32_t top = std::max<std::int32_t>(c.clip.top, 0);
    const std::int32_t bottom = std::min<std::int32_t>(c.clip.bottom, 200);
    define(320, 200, 2, 160.0f, 8);
    engine__set_clip_description(&c.clip);
    test_texture t = solid_texture(0x1234);
    // Oblique, far larger than the screen, tilted in depth.
    polygon_record* p = add(world.add_face({{-900, 700, 80}, {1000, 650, 140}, {950, -800, 120}, {-850, -700, 60}},
                                           {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, &t));
    ASSERT_NE(p, nullptr);
    std::int32_t min_x = 1 << 30, max_x = -1, min_y = 1 << 30, max_y = -1;
    std::int32_t rows = 0;
    // Each covered row must be one span of full width. Bounds 100 to 102 and 50 to 52 give two
    // spans, on rows 50 and 51, each from column 100 to 101.
    for (const engine_span* s = p->span_chain; s != nullptr; s = s->polygon_link) {
      min_x = std::min(min_x, s->left_x);
      max_x = std::max(max_x, s->right_x);
      min_y = std::min(min_y, s->row);
      max_y = std::max(max_y, s->row);
      EXPECT_EQ(s->left_x, left);
      EXPECT_EQ(s->right_x, right - 1);
      ++rows;
    }
    EXPECT_EQ(min_x, left);
    EXPECT_EQ(max_x, right - 1);
    EXPECT_EQ(min_y, top);
    EXPECT_EQ(max_y, bottom - 1);
    EXPECT_EQ(rows, bottom - top);
  }
}

// A face wholly outside the bounds gives null and costs no frame memory.
TEST_F(ClipTest, FacesOutsideTheBoundsGiveNull) {
  define(320, 200, 2, 160.0f, 8);
  test_texture t = solid_texture(0x1234);
  // The first face projects to x = -1120 or less, the second to y = -1180 or less, and the third
  // lies behind the camera.
  const std::vector<std::vector<vec3>> outside = {
      {{-900, 10, 100}, {-800, 10, 100}, {-800, -10, 100}, {-900, -10, 100}},
      {{-10, 900, 100}, {10, 900, 100}, {10, 800, 100}, {-10, 800, 100}},
      {{-10, 10, -100}, {10, 10, -100}, {10, -10, -100}},
  };
  for (const auto& corners : outside) {
    std::uint8_t* top = engine.frame_top;
    EXPECT_EQ(add(world.add_face(corners, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, &t)), nullptr);
    EXPECT_EQ(engine.frame_top, top);
  }
  // Rejected faces still count as submitted.
  EXPECT_EQ(engine.polygons_submitted, 3u);
  EXPECT_EQ(engine.polygons_accepted, 0u);
}

}  // namespace
}  // namespace raster_test

namespace raster_test {
namespace {

// Focus 100 and centre (1000, 50) differ from the 160 and (160, 100) behind the corners' own
// points, so a vertex shows which projection made it.
void project_shifted(float out[2], const float p[3]) {
  out[0] = 100.0f / p[2] * p[0] + 1000.0f;
  out[1] = 50.0f - 100.0f / p[2] * p[1];
}

// Cut vertices at the near value are projected by the registered camera
// projection; the others keep the projected points they were given.
TEST_F(ClipTest, NearCutsUseTheRegisteredProjection) {
  define(320, 200, 2, 160.0f, 8);
  // Bounds this wide keep points near x = 1000 inside, so only the near plane cuts the face.
  const clip_description wide{8, -100000, 100000, -100000, 100000};
  engine__set_clip_description(&wide);
  engine_hooks h{};
  h.project_point = project_shifted;
  engine__set_hooks(&h);
  test_texture t = solid_texture(0x1234);
  polygon_record* p = add(world.add_face({{-2, 2, 4}, {60, 60, 100}, {60, -60, 100}, {-60, -60, 100}},
                                         {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, &t), 0);
  ASSERT_NE(p, nullptr);
  std::int32_t cuts = 0;
  const vertex_run run = vertices_of(p);
  for (const polygon_vertex& v : run) {
    // The corners that survive are at depth 100, so depth alone tells cut vertices from kept ones.
    // The cut near x = 0.26 must land at about 1003.5, where the default projection would give
    // about 165.6.
    if (std::fabs(v.camera_z - 7.5f) < 1e-4f) {
      ++cuts;
      EXPECT_FLOAT_EQ(v.screen_x, 100.0f / v.camera_z * v.camera_x + 1000.0f);
      EXPECT_FLOAT_EQ(v.screen_y, 50.0f - 100.0f / v.camera_z * v.camera_y);
    } else {
      EXPECT_FLOAT_EQ(v.screen_x, 160.0f / v.camera_z * v.camera_x + 160.0f);
    }
  }
  EXPECT_EQ(cuts, 2);
}

}  // namespace
}  // namespace raster_test
