// The demo game's first level drawn by the software engine headless at
// 640 x 480, 2 bytes a pixel, along the fixed walk of level1_walk.h: each
// frame places the camera, lets the scene control project the scene through
// it, clears and draws, and copies the screen into a second buffer as the
// present does. Reports the median and 90th-percentile ms per frame and the
// frames per second of the walk, and the load time of the level's scene.
// bench/render_callgrind.sh level1 counts the instructions per screen pixel
// of vesk_bench_level1_frame under callgrind.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/render/frame_figures.h"
#include "bench/render/bench_systems.h"
#include "bench/render/level1_walk.h"
#include "bench/render/view_frame.h"
#include "core/active_type.h"
#include "core/configuration.h"
#include "core/console.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/report.h"
#include "platform/screen.h"
#include "render/engine.h"
#include "render/scene/camera.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/scene_control.h"
#include "render/texture/texture.h"
#include "tests/render/headless_engine.h"

namespace {

constexpr std::int32_t width = 640, height = 480;
constexpr int walk_frames = 360;
constexpr float focus = 320.0f;  // 90 degrees across the screen
const char* const demo_paths[] = {VESK_DEMO_FOLDER "/", nullptr};

// The level's game elements stand in as units that only hold their chunk
// point: the frame draws the scene, not the elements.
struct stand_in_element {
  connect_point point;
};
std::vector<std::unique_ptr<stand_in_element>> stand_ins;

std::int32_t stand_in_chunk(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_chunk_create:
      stand_ins.push_back(std::make_unique<stand_in_element>());
      stand_ins.back()->point.init(&stand_in_chunk);
      command_set_ptr(cmd, 1, &stand_ins.back()->point);
      return 0;
    case msg_chunk_release:
    case msg_chunk_destroy:
      point->disconnect_all();
      return 0;
    default:
      return 0;
  }
}

// The shared systems (bench_systems.h) with the registry on the demo
// folder and the level's element types as stand-ins, the software engine on
// a 16-bit screen, and the present's second buffer.
struct bench_world {
  std::vector<std::uint8_t> work;
  std::vector<std::uint32_t> present_pixels;
  engine_screen present{};

  void use() {
    bench_systems::use(this, [this] {
      bench_systems::restart_scene_control();
      project_file_control.set_search_paths(demo_paths);
      project_file_control.set_active_describe("active description.vesk");
      for (connect_handler& h : active_type_chunk_handler) h = &stand_in_chunk;
      const engine_screen s = start_headless_engine(work, width, height, 2, fatalerror);
      present = s;
      present_pixels.assign(std::size_t(width) * height / 2, 0);
      present.pixels = reinterpret_cast<std::uint8_t*>(present_pixels.data());
    });
  }
};

bench_world& world() {
  static bench_world w;
  w.use();
  return w;
}

struct loaded_level {
  project_file* file = nullptr;
  std::int32_t scene_id = -1;
  connect_point holder;
};

// What the game does before its first frame: the scene chunk with all it
// names built, and the static light effect worked out.
void load(loaded_level* l) {
  l->holder.init(&empty_connect_handler);
  l->file = project_file_control.add_project_file();
  l->file->set_name("level1.vesk", demo_paths);
  l->file->read_directory();
  if (!l->file->find_chunk(&l->scene_id, "Vesk_scene")) std::abort();
  l->file->connect_chunk(l->scene_id, &l->holder);
  scene_control.precalculate_static_light_effect();
}

void unload(loaded_level* l) {
  scene_control.delete_static_light_effect();
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&l->holder)};
  get_chunk(l->file, l->scene_id)->parent_point.call(cmd);
  project_file_control.remove_project_file(l->file);
  stand_ins.clear();
  // The textures of the file go with the device.
  texture_device::release();
  texture_device::init(&scene_control.scene_pool, &scene_control.texture_store);
}

// The walk's frames with their rooms found in the loaded level.
struct walk_frame {
  vector eye, ahead;
  room* in;
};

std::vector<walk_frame> walk(const loaded_level& l) {
  std::vector<walk_frame> out;
  for (int i = 0; i < walk_frames; ++i) {
    const level1_walk::frame_view v = level1_walk::view(i, walk_frames);
    std::int32_t id = -1;
    if (v.room == nullptr || !l.file->find_chunk(&id, v.room)) std::abort();
    out.push_back({v.eye, v.ahead, static_cast<room*>(l.file->get_chunk_object(id))});
  }
  return out;
}

}  // namespace

// One whole frame; callgrind counts the instructions inside it.
extern "C" __attribute__((noinline)) void vesk_bench_level1_frame(const walk_frame* f, const engine_screen* present) {
  bench_view::render_view(f->eye, f->ahead, f->in, width, height, focus, present);
}

namespace {

void BM_Level1Load(benchmark::State& state) {
  world();
  for (auto _ : state) {
    loaded_level l;
    load(&l);
    state.PauseTiming();
    unload(&l);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Level1Load)->Unit(benchmark::kMillisecond);

// One iteration is the whole walk; every frame is timed on its own.
void BM_Level1Walk(benchmark::State& state) {
  bench_world& w = world();
  loaded_level l;
  load(&l);
  const std::vector<walk_frame> frames = walk(l);
  frame_figures::frame_times times;
  times.ms.reserve(std::size_t(walk_frames) * 16);
  for (auto _ : state) {
    for (const walk_frame& f : frames) times.time([&] { vesk_bench_level1_frame(&f, &w.present); });
    benchmark::DoNotOptimize(w.present_pixels[0]);
  }
  state.counters["frames"] = double(walk_frames);
  times.report(state);
  unload(&l);
}
BENCHMARK(BM_Level1Walk)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The walk once, for the callgrind script.
void BM_Level1Walk_Fixed(benchmark::State& state) {
  bench_world& w = world();
  loaded_level l;
  load(&l);
  const std::vector<walk_frame> frames = walk(l);
  std::uint64_t hash = 1469598103934665603u;
  for (auto _ : state)
    for (const walk_frame& f : frames) {
      vesk_bench_level1_frame(&f, &w.present);
      hash = frame_figures::hash_pixels(w.present.pixels, std::size_t(w.present.bytes_per_row) * height, hash);
    }
  state.counters["frames"] = double(walk_frames);
  frame_figures::label_hash(state, hash);
  unload(&l);
}
BENCHMARK(BM_Level1Walk_Fixed)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
