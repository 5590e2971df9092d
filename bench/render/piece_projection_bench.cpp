// The per-frame projection of one piece of about 1000 faces: view placement,
// view points, face bytes, the 2D projection, the group and face tests and
// the submission of the front faces to the software engine; per vertex.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "bench/render/bench_systems.h"
#include "core/chain_pool.h"
#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_free.h"
#include "core/memory_simple.h"
#include "core/report.h"
#include "render/engine.h"
#include "render/render_hooks.h"
#include "render/scene/camera.h"
#include "render/scene/piece.h"
#include "render/scene/room.h"
#include "render/scene/scene_frame.h"

namespace {

// A cube of side n x step made of n x n quads a side: for n = 13, 1014 faces
// and 1016 vertices, one closed group.
piece* subdivided_cube(int n, float step) {
  std::map<std::array<int, 3>, std::uint32_t> index;
  std::vector<vector> vertices;
  std::vector<std::array<std::uint32_t, 4>> quads;
  auto at = [&](std::array<int, 3> c) {
    auto [it, fresh] = index.emplace(c, std::uint32_t(vertices.size()));
    if (fresh) vertices.push_back(vector{c[0] * step, c[1] * step, c[2] * step});
    return it->second;
  };
  for (int a = 0; a < 3; ++a) {
    const int u = (a + 1) % 3, v = (a + 2) % 3;
    for (int side = 0; side < 2; ++side)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
          std::array<std::uint32_t, 4> q{};
          for (int k = 0; k < 4; ++k) {
            std::array<int, 3> c{};
            c[a] = side * n;
            c[u] = i + du[k];
            c[v] = j + dv[k];
            q[side ? k : 3 - k] = at(c);
          }
          quads.push_back(q);
        }
  }
  auto* p = static_cast<piece*>(scene_pool_allocate(1, sizeof(piece)));
  *p = piece{};
  p->init();
  p->vertex_count = std::uint32_t(vertices.size());
  p->points = static_cast<vector*>(scene_pool_allocate(piece_point_capacity(p->vertex_count, std::int64_t(quads.size())), sizeof(vector)));
  for (std::size_t i = 0; i < vertices.size(); ++i) p->points[i] = vertices[i];
  p->face_count = p->normal_count = std::uint32_t(quads.size());
  p->faces = static_cast<face*>(scene_pool_allocate(std::int64_t(quads.size()), sizeof(face)));
  for (std::size_t i = 0; i < quads.size(); ++i) {
    face f{};
    for (int k = 0; k < 4; ++k) f.vertices[k] = quads[i][k];
    f.ambient = 0x10040100;
    p->faces[i] = f;
  }
  p->group_count = 1;
  p->groups = static_cast<face_group*>(scene_pool_allocate(1, sizeof(face_group)));
  p->groups[0] = face_group{0, 0.0f, p->face_count, 0, nullptr};
  placement::identity(&p->place);
  p->build_geometry();
  return p;
}

// The memory managers, the engine on a 640 x 480 screen, a room and a camera
// looking at the piece from a corner (about half its faces in front).
struct bench_scene {
  memory_simple frame, scratch;
  memory_free pool;
  chain_pool chains;
  std::vector<std::uint8_t> work;
  room r{};
  camera cam;
  piece* p = nullptr;
  char* mark = nullptr;

  bench_scene() {
    // The shared memory system; the engine and the scene frame are this
    // benchmark's own until a scene world lays out its own again.
    bench_systems::start();
    bench_systems::taken_over();
    scene_frame.init();
    memory_spec frame_spec{&global_memory.child_point, configuration.scene_memory_first(), configuration.scene_memory_more(), 32, 4};
    frame.build(&frame_spec);
    memory_spec scratch_spec{&global_memory.child_point, configuration.frame_scratch_first(), configuration.frame_scratch_more(), 32, 4};
    scratch.build(&scratch_spec);
    memory_spec pool_spec{&global_memory.child_point, configuration.scene_pool_first(), configuration.scene_pool_more(), 32, 4};
    pool.build(&pool_spec);
    const std::int32_t block = configuration.scene_chain_block_size();
    memory_spec chain_spec{&global_memory.chain_child_point, block * 100, block * 100, block, block};
    chains.build(&chain_spec);
    scene_frame.frame_memory = &frame;
    scene_frame.scratch_memory = &scratch;
    scene_frame.scene_pool = &pool;
    scene_frame.chains = &chains;

    engine__set_defaults();
    engine__set_error_handler(fatalerror);
    work.resize(engine_work_memory_size);
    engine__set_work_memory(work.data(), work.data() + work.size());
    engine_screen s{};
    s.width = 640;
    s.height = 480;
    s.bytes_per_pixel = 4;
    s.bits_per_pixel = 32;
    s.bytes_per_row = 640 * 4;
    s.red_mask = 0xFF0000;
    s.green_mask = 0xFF00;
    s.blue_mask = 0xFF;
    engine__set_defined_screen_and_alloc_static_members(&s, 1);
    engine_hooks hooks{};
    hooks.project_point = engine_projection_by_active_camera;
    engine__set_hooks(&hooks);

    r.init();
    p = subdivided_cube(13, 20.0f);
    cam.init();
    cam.set_rectangle_clip(-320, -240, 320, 240, 320, 240);
    placement pose;
    const vector eye{600.0f, 500.0f, 700.0f}, centre{130.0f, 130.0f, 130.0f}, up{0.0f, 1.0f, 0.0f};
    const vector ahead{centre.x - eye.x, centre.y - eye.y, centre.z - eye.z};
    placement::set_axes_zy(&pose, &ahead, &up);
    pose.position = eye;
    placement::invert(&cam.view, &pose);
    const place where{eye, &r};
    cam.set_position(&where);
    cam.insert_to_room();
    room_window_record* clip = cam.get_room_window();
    clip->view_edge_planes = static_cast<vector*>(frame.create(4 * sizeof(vector)));
    const vector behind{0.0f, 0.0f, -0.5f};
    clip->build_view_edge_planes(&behind);
    clip->build_view_cone();
    scene_frame.active_camera = &cam;
    scene_frame.camera_room = &r;
    scene_frame.camera_clip_window = clip;
    engine__set_perspective(cam.focus);
    clip_description d;
    cam.get_clip_description(&d);
    engine__set_clip_description(&d);
    frame.get_mark(&mark);
  }
  ~bench_scene() {
    engine_hooks none{};
    engine__set_hooks(&none);
    p->destroy();
    r.release();
    chains.destroy();
    pool.destroy();
    scratch.destroy();
    frame.destroy();
  }
};

void per_vertex(benchmark::State& state, const piece* p) {
  state.counters["ns_per_vertex"] = benchmark::Counter(double(state.iterations()) * p->vertex_count,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["faces"] = p->face_count;
}

// The whole projection of one frame, the front faces entering the span buffer.
void BM_PieceProjection(benchmark::State& state) {
  bench_scene scene;
  for (auto _ : state) {
    engine__frame_init();
    scene.p->project(&scene.r);
    benchmark::DoNotOptimize(scene.p->face_ids);
    scene.p->end_frame();
    scene.frame.free_to_mark(scene.mark);
  }
  per_vertex(state, scene.p);
  state.counters["submitted"] = engine.polygons_submitted;
}
BENCHMARK(BM_PieceProjection);

// Only the view placement, the view points and their 2D projection.
void BM_PieceViewPoints(benchmark::State& state) {
  bench_scene scene;
  piece* p = scene.p;
  for (auto _ : state) {
    p->make_view_placement();
    p->make_view_points();
    auto* points = static_cast<float*>(scene.frame.create(std::int32_t(p->vertex_count * 2 * sizeof(float))));
    project_points_by_active_camera(points, p->view_points, std::int32_t(p->vertex_count));
    benchmark::DoNotOptimize(points);
    p->end_frame();
    scene.frame.free_to_mark(scene.mark);
  }
  per_vertex(state, p);
}
BENCHMARK(BM_PieceViewPoints);


}  // namespace
