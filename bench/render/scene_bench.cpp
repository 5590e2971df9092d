// Scenes from text project files: the load of the two-room fixture and of a
// generated level of 30 rooms (6 x 5, a door in every shared wall), and one
// frame of each drawn from its stored camera at 640 x 480 (the label is a
// hash of its pixels). The times are ms per load and ms per frame. Frames
// of larger grids are bench/render/scale_bench.cpp's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/configuration.h"
#include "core/console.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/report.h"
#include "render/engine.h"
#include "render/scene/camera.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/scene_control.h"
#include "render/texture/texture.h"
#include "bench/render/bench_systems.h"
#include "bench/render/frame_figures.h"
#include "tests/render/headless_engine.h"

namespace {

const std::filesystem::path source_data =
    std::filesystem::path(VESK_SOURCE_FOLDER) / "tests" / "render" / "scene" / "data";
constexpr std::int32_t width = 640, height = 480;

// A folder holding the two files, the shared systems (bench_systems.h)
// with the registry on that folder, and the software engine.
struct bench_world {
  // Ends in a slash, so file names are appended to it directly. paths[0] points at its characters,
  // so the string must not change once the constructor is done.
  std::string folder;
  std::vector<std::uint8_t> work;
  const char* paths[2] = {nullptr, nullptr};

  bench_world() {
    char pattern[] = "/tmp/vesk_scene_bench_XXXXXX";
    // mkdtemp writes the final name over the X's in place, which is why pattern is a writable
    // array.
    if (!mkdtemp(pattern)) std::abort();
    folder = std::string(pattern) + "/";
    std::filesystem::copy_file(source_data / "Vesk_scene", folder + "two_rooms.vesk");
    auto make = [&](int nx, int nz, const std::string& name) {
      const std::string command = "python3 " + (source_data / "make_vesk_scene.py").string() + " --grid " +
                                  std::to_string(nx) + " " + std::to_string(nz) + " " + folder + name;
      // A failed generator run stops the program here, before a benchmark tries to load a file
      // that was not made.
      if (std::system(command.c_str()) != 0) std::abort();
    };
    make(6, 5, "thirty_rooms.vesk");
    paths[0] = folder.c_str();
  }
  ~bench_world() { std::filesystem::remove_all(folder); }

  void use() {
    bench_systems::use(this, [this] {
      bench_systems::restart_scene_control();
      project_file_control.set_search_paths(paths);
      start_headless_engine(work, width, height, 4, fatalerror);
    });
  }
};

// The first call makes the folder and its files and later calls reuse them, however often the
// library reruns a benchmark function. The folder is removed when the program exits.
bench_world& world() {
  static bench_world w;
  w.use();
  return w;
}

// The scene is linked to holder by address from load to unload, so a loaded must stay in place and
// in scope between the two.
struct loaded {
  project_file* file;
  std::int32_t scene_id;
  connect_point holder;
};

void load(loaded* l, const char* name) {
  l->holder.init(&empty_connect_handler);
  l->file = project_file_control.add_project_file();
  l->file->set_name(name, world().paths);
  l->file->read_directory();
  if (!l->file->find_chunk(&l->scene_id, "Vesk_scene")) std::abort();
  l->file->connect_chunk(l->scene_id, &l->holder);
}

// Undoes load in reverse: the scene is unlinked from holder while the file can still look up its
// chunk, and only then is the file removed.
void unload(loaded* l) {
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&l->holder)};
  get_chunk(l->file, l->scene_id)->parent_point.call(cmd);
  project_file_control.remove_project_file(l->file);
  // The textures of the file go with the device.
  texture_device::release();
  // Started again at once, so that the next load finds a working texture device.
  texture_device::init(&scene_control.scene_pool, &scene_control.texture_store);
}

// Needs a loaded scene. The view chunk is built here on its own, so the caller has to tear it down
// before unload.
void view(loaded* l, camera* cam) {
  std::int32_t id = -1;
  if (!l->file->find_chunk(&id, "view")) std::abort();
  l->file->build_chunk(id);
  auto* stored = static_cast<camera_chunk_record*>(l->file->get_chunk_object(id));
  cam->init();
  cam->set_focus(stored->focus);
  cam->set_rectangle_clip(-width / 2, -height / 2, width / 2, height / 2, width / 2, height / 2);
  placement pose;
  // The direction runs from the stored centre to the stored end: centre (1, 2, 3) and end (1, 2,
  // 13) give (0, 0, 10).
  const vector ahead{stored->end.x - stored->centre.x, stored->end.y - stored->centre.y, stored->end.z - stored->centre.z};
  const vector up{0.0f, 1.0f, 0.0f};
  placement::set_axes_zy(&pose, &ahead, &up);
  pose.position = stored->centre;
  // pose places the camera in the world and the view is its inverse, so the position has to be set
  // before this.
  placement::invert(&cam->view, &pose);
  const place at{stored->centre, stored->in_room};
  cam->set_position(&at);
}

void BM_SceneLoad(benchmark::State& state, const char* name) {
  // Makes the files and starts the systems before the loop, so that the generator's run is not
  // timed. Each pass then loads from nothing, with the unload outside the timing.
  world();
  for (auto _ : state) {
    loaded l;
    load(&l, name);
    state.PauseTiming();
    unload(&l);
    state.ResumeTiming();
  }
}

void BM_SceneFrame(benchmark::State& state, const char* name) {
  world();
  loaded l;
  load(&l, name);
  camera cam;
  view(&l, &cam);
  for (auto _ : state) cam.render();
  // The camera stands still, so the figures the last frame left behind describe the view that
  // every pass drew.
  state.counters["polygons_drawn"] = double(engine.polygons_drawn);
  frame_figures::label_hash(
      state, frame_figures::hash_pixels(engine.screen.pixels, std::size_t(engine.screen.bytes_per_row) * height));
  std::int32_t id = -1;
  l.file->find_chunk(&id, "view");
  // The stored view refers to a room of the scene, so it is torn down while the scene and its file
  // still exist.
  command teardown[2] = {command_word(static_cast<std::int32_t>(msg_chunk_teardown)), command_word(nullptr)};
  get_chunk(l.file, id)->loader_point.call(teardown);
  unload(&l);
}

BENCHMARK_CAPTURE(BM_SceneLoad, two_rooms, "two_rooms.vesk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, thirty_rooms, "thirty_rooms.vesk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneFrame, two_rooms, "two_rooms.vesk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneFrame, thirty_rooms, "thirty_rooms.vesk")->Unit(benchmark::kMillisecond);

}  // namespace
