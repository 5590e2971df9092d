// Whether a frame's cost follows what is seen rather than the size of the
// level: square grids of rooms (make_vesk_scene.py --grid, a door in every
// shared wall) from 6 x 6 to 32 x 32, unlit or with a static light in every
// room, each face whole or cut into 3 x 3 or 9 x 9 pieces, all drawn from
// the same view (from the first room along the diagonal, towards the far
// corner of the 6 x 6 grid), so that every
// size of one kind draws the same polygons and the same image. Reports the
// median and 90th-percentile ms per frame, the polygons drawn and the image
// hash (label); a level is made and loaded (static light worked out) once,
// when its first benchmark runs. The lit grids' faces have brightness
// resistance 0, so that their lights are worked out on every light row but
// add nothing to a pixel; the shaded grids (6 x 6 and 32 x 32, whole and cut
// 3 x 3) are the lit ones with faces that take the light.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/render/bench_systems.h"
#include "bench/render/frame_figures.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/report.h"
#include "render/engine.h"
#include "render/scene/camera.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/scene_control.h"
#include "render/texture/texture.h"
#include "tests/render/headless_engine.h"

namespace {

const std::filesystem::path generator =
    std::filesystem::path(VESK_SOURCE_FOLDER) / "tests" / "render" / "scene" / "data" / "make_vesk_scene.py";
constexpr std::int32_t width = 640, height = 480;

struct level_kind {
  int side;
  bool lit;
  int pieces;
  bool shaded = false;  // lit, with faces that take the light
};

std::string file_name(const level_kind& k) {
  return "grid_" + std::to_string(k.side) + (k.shaded ? "_shaded" : k.lit ? "_lit" : "") + "_cut" +
         std::to_string(k.pieces) + ".vesk";
}

// A folder for the generated levels, the shared systems with the registry
// on it, the software engine, and the one level kept loaded.
struct scale_world {
  std::string folder;
  std::vector<std::uint8_t> work;
  const char* paths[2] = {nullptr, nullptr};
  std::string loaded_name;
  project_file* file = nullptr;
  std::int32_t scene_id = -1;
  connect_point holder;
  camera cam;

  scale_world() {
    char pattern[] = "/tmp/vesk_scale_bench_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder = std::string(pattern) + "/";
    paths[0] = folder.c_str();
  }
  // The level goes back with the shared systems (let_go), or here when the
  // systems outlive the world.
  ~scale_world() {
    bench_systems::leave(this);
    std::filesystem::remove_all(folder);
  }

  void use();

  void unload() {
    std::int32_t id = -1;
    file->find_chunk(&id, "view");
    command teardown[2] = {command_word(static_cast<std::int32_t>(msg_chunk_teardown)), command_word(nullptr)};
    get_chunk(file, id)->loader_point.call(teardown);
    scene_control.delete_static_light_effect();
    command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&holder)};
    get_chunk(file, scene_id)->parent_point.call(cmd);
    project_file_control.remove_project_file(file);
    texture_device::release();
    texture_device::init(&scene_control.scene_pool, &scene_control.texture_store);
    std::filesystem::remove(folder + loaded_name);
    file = nullptr;
    loaded_name.clear();
  }

  // The level made, loaded with its static light worked out, and its stored
  // view set up as the camera; the last level loaded goes first.
  void load(const level_kind& k) {
    use();
    const std::string name = file_name(k);
    if (name == loaded_name) return;
    if (file) unload();
    std::string command = "python3 " + generator.string() + " --grid " + std::to_string(k.side) + " " +
                          std::to_string(k.side) + " " + folder + name + " --cut " + std::to_string(k.pieces) + " --look-at 1260 1260";
    if (k.lit) command += " --lights";
    if (k.shaded) command += " --lit-faces";
    if (std::system(command.c_str()) != 0) std::abort();
    holder.init(&empty_connect_handler);
    file = project_file_control.add_project_file();
    file->set_name(name.c_str(), paths);
    file->read_directory();
    if (!file->find_chunk(&scene_id, "Vesk_scene")) std::abort();
    file->connect_chunk(scene_id, &holder);
    scene_control.precalculate_static_light_effect();
    loaded_name = name;
    std::int32_t id = -1;
    if (!file->find_chunk(&id, "view")) std::abort();
    file->build_chunk(id);
    auto* stored = static_cast<camera_chunk_record*>(file->get_chunk_object(id));
    cam.init();
    cam.set_focus(stored->focus);
    cam.set_rectangle_clip(-width / 2, -height / 2, width / 2, height / 2, width / 2, height / 2);
    placement pose;
    const vector ahead{stored->end.x - stored->centre.x, stored->end.y - stored->centre.y,
                       stored->end.z - stored->centre.z};
    const vector up{0.0f, 1.0f, 0.0f};
    placement::set_axes_zy(&pose, &ahead, &up);
    pose.position = stored->centre;
    placement::invert(&cam.view, &pose);
    const place at{stored->centre, stored->in_room};
    cam.set_position(&at);
  }
};

}  // namespace

// One frame; callgrind can count the instructions inside it.
extern "C" __attribute__((noinline)) void vesk_bench_grid_frame(camera* cam) { cam->render(); }

namespace {

scale_world& world() {
  static scale_world w;
  return w;
}

void scale_world::use() {
  bench_systems::use(
      this,
      [this] {
        bench_systems::restart_scene_control();
        project_file_control.set_search_paths(paths);
        start_headless_engine(work, width, height, 2, fatalerror);
      },
      [] {
        if (world().file) world().unload();
      });
}

void BM_GridFrame(benchmark::State& state, level_kind k) {
  scale_world& w = world();
  w.load(k);
  frame_figures::frame_times times;
  for (auto _ : state) times.time([&] { vesk_bench_grid_frame(&w.cam); });
  times.report(state);
  state.counters["polygons_drawn"] = double(engine.polygons_drawn);
  frame_figures::label_hash(
      state, frame_figures::hash_pixels(engine.screen.pixels, std::size_t(engine.screen.bytes_per_row) * height));
}

// Ten frames, for bench/render_callgrind.sh grid.
void BM_GridFixed(benchmark::State& state, level_kind k) {
  scale_world& w = world();
  w.load(k);
  for (auto _ : state) vesk_bench_grid_frame(&w.cam);
  state.counters["polygons_drawn"] = double(engine.polygons_drawn);
  frame_figures::label_hash(
      state, frame_figures::hash_pixels(engine.screen.pixels, std::size_t(engine.screen.bytes_per_row) * height));
}

void register_kind(const level_kind& k) {
  const std::string name = std::to_string(k.side) + "x" + std::to_string(k.side) +
                           (k.shaded ? "/shaded" : k.lit ? "/lit" : "/unlit") + "/cut" + std::to_string(k.pieces);
  benchmark::RegisterBenchmark(("BM_GridFrame/" + name).c_str(), BM_GridFrame, k)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.3);
  benchmark::RegisterBenchmark(("BM_GridFixed/" + name).c_str(), BM_GridFixed, k)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(10);
}

// Every size of one kind after the other, so that each level is made once.
void register_all() {
  for (int pieces : {1, 3, 9})
    for (bool lit : {false, true})
      for (int side : {6, 12, 16, 24, 32}) {
        // A 9 x 9 cut of the largest grids is a text file of hundreds of MB.
        if (pieces == 9 && side > 16) continue;
        register_kind({side, lit, pieces});
      }
  for (int pieces : {1, 3})
    for (int side : {6, 32}) register_kind({side, true, pieces, true});
}

const int registered = (register_all(), 0);

}  // namespace
