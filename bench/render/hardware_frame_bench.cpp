// Frames of the two-room fixture (the scene tests' "Vesk_scene" from its
// stored camera) at 640 x 480 in the running platform: drawn by the
// software engine and shown, by the OpenGL engine on the machine's OpenGL
// (Mesa's llvmpipe under Xvfb) and, when our Glide library is on the
// library path, by the Glide engine, one after the other in the same run.
// The times are ms per frame: the game loop's frame begin, the camera's
// render and the frame end (for software, the show). The benchmark's
// thread is the program's window thread and draws too (no game thread), so
// that the window requests of switching on are direct calls. It needs an X
// server; without one each case is skipped with a message. Run it from
// the source folder, on one line:
//   bash tests/x11/on_xvfb.sh -s "-screen 0 1024x768x24" env SDL_VIDEODRIVER=x11
//     LD_LIBRARY_PATH=build/glide build/render/vesk_render_bench
//     --benchmark_filter=HardwareFrame
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/console.h"
#include "platform/host/window.h"
#include "tests/render/hardware_scene_support.h"

namespace {

using namespace hardware_scene;

void quiet(const char*) {}

// The program's start-up on this thread, the scene loaded and its camera
// placed; kept until the process ends.
struct bench_program {
  two_rooms scene;
  camera cam;
  bench_program() {
    console_write_hook = quiet;
    console_write_line_hook = quiet;
    configuration.set_defaults();
    memory_system_init();
    render_register_services();
    render_register_hardware_engines();
    system_environment_install_hooks();
    system_environment.init();
    scene_control.init();
    hardengine_control.start_up();
    project_file_control.init();
    char pattern[] = "/tmp/vesk_hardware_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    scene.load(pattern);
    scene.view(&cam);
    // Everything of the file is built by now.
    std::filesystem::remove_all(pattern);
    cam.render();  // the active camera of the hardware frames
  }
};

bench_program* program() {
  static bench_program* p = new bench_program;  // lives with the process
  return p;
}

// chosen 0: software; 1 Glide; 2 OpenGL.
void BM_HardwareFrame(benchmark::State& state, std::uint32_t chosen) {
  if (!host_display_present()) {
    state.SkipWithError("no X display: run under tests/x11/on_xvfb.sh (see the file's head)");
    return;
  }
  bench_program* p = program();
  if (chosen != 0) {
    hardengine_control.player_choose(chosen);
    if (!hardengine_control.is_on()) {
      state.SkipWithError(chosen == 1 ? "the Glide library is not on the library path" : "no OpenGL");
      return;
    }
  }
  draw_frame(&p->cam);  // the textures made for the engine
  for (auto _ : state) {
    if (chosen == 1) {
      hardengine_control.glide.frame_begin();
      p->cam.render();
      hardengine_control.glide.frame_end();
    } else if (chosen == 2) {
      hardengine_control.opengl.frame_begin();
      p->cam.render();
      hardengine_control.opengl.frame_end();
    } else {
      p->cam.render();
      screen.show_frame();
    }
  }
  state.counters["polygons_drawn"] = double(engine.polygons_drawn);
  if (chosen != 0) hardengine_control.player_choose(chosen);  // back to software
}

BENCHMARK_CAPTURE(BM_HardwareFrame, software, 0u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HardwareFrame, opengl, 2u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HardwareFrame, glide, 1u)->Unit(benchmark::kMillisecond);

}  // namespace
