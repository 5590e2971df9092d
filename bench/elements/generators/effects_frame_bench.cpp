// A frame of the demo game's first level drawn by the software engine
// headless at 640 x 480, 2 bytes a pixel, with three particle fountains of
// 200 living particles each and a lens flare in view, beside the same frame
// without them. The game clock runs the fountains for 2.1 s of game time
// before the frames are drawn; the frames themselves do not advance it.
// bench/effects_callgrind.sh counts the instructions per screen pixel of
// vesk_bench_effects_frame under callgrind for both.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/render/bench_systems.h"
#include "bench/render/frame_figures.h"
#include "bench/render/level1_walk.h"
#include "bench/render/view_frame.h"
#include "core/active_type.h"
#include "core/command_line.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/report.h"
#include "core/stopwatch.h"
#include "elements/generators/effects/game_effect_main.h"
#include "elements/generators/effects/lens_flare.h"
#include "platform/screen.h"
#include "render/engine.h"
#include "render/raster/draw_polygon.h"
#include "render/scene/camera.h"
#include "render/scene/scene_control.h"
#include "shell/devices/scene_device.h"
#include "shell/game_system.h"
#include "tests/render/headless_engine.h"

namespace {

// VESK_DRAW_THREADS=N: the software engine's drawing threads (unset: the
// machine's cores); bench/effects_callgrind.sh draws on one, so that the
// count holds every band of the frame whatever the machine's load.
const int draw_threads_from_environment = [] {
  if (const char* text = std::getenv("VESK_DRAW_THREADS")) engine__set_draw_threads(std::atoi(text));
  return 0;
}();

constexpr std::int32_t width = 640, height = 480;
constexpr float focus = 320.0f;
constexpr int view_index = 20;  // the walk's frame that looks across the entry
constexpr int fixed_frames = 10;

std::uint32_t fake_ms = 0;
std::uint32_t fake_tick() { return fake_ms; }

// A project file of the benchmark's own: one texture and the particle and
// flare object, a square 3 wide facing -z, drawn additively and casting no
// shadow (flags 2 and 32), as a spark is made.
std::string effects_file_text() {
  std::string s = "text\r\n\r\n[chunk]\r\nid=0\r\ntype=texture\r\nname=glow\r\nsizex=8\r\nsizey=8\r\n";
  for (int row = 0; row < 8; ++row) s += "data=f0e0a0,f0e0a0,ffffff,ffffff,ffffff,ffffff,f0e0a0,f0e0a0\r\n";
  s += "\r\n[chunk]\r\nid=1\r\ntype=object2\r\nname=spark\r\nhide=false\r\nroomchunkid=-1\r\nbasepoint=0,0,0\r\n"
       "axisx=1,0,0\r\naxisy=0,1,0\r\naxisz=0,0,1\r\npiecenumber=1\r\nfaceindex=0\r\nfacenumber=1\r\nfacenumber=1\r\n"
       "textureindexinobject=0\r\nbrightnessresistance=1.0\r\nambient=1.0,1.0,1.0\r\ncolor=0\r\n"
       "vertexindex=0\r\nvertexindex=1\r\nvertexindex=2\r\nvertexindex=3\r\n"
       "x=0\r\ny=0\r\nx=8\r\ny=0\r\nx=8\r\ny=8\r\nx=0\r\ny=8\r\nflags=0\r\nvertexnumber=4\r\n"
       "position=-1.5,1.5,0\r\nposition=1.5,1.5,0\r\nposition=1.5,-1.5,0\r\nposition=-1.5,-1.5,0\r\n"
       "texturechunkidnumber=1\r\ntexturechunkidlist=0\r\ntype=0\r\ntransparency=0.0\r\nflags=34\r\n";
  return s;
}

// The level's elements stand in as units that only hold their chunk point;
// asked for their place they give the flare's.
place flare_place{};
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
    case msg_chunk_position:
      command_set_float(cmd, 1, flare_place.position.x);
      command_set_float(cmd, 2, flare_place.position.y);
      command_set_float(cmd, 3, flare_place.position.z);
      command_set_ptr(cmd, 4, flare_place.in_room);
      return 0;
    case msg_chunk_release:
    case msg_chunk_destroy:
      point->disconnect_all();
      return 0;
    default:
      return 0;
  }
}

std::int32_t host_owner(void*, command* cmd) {
  if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "bench", "effects", "");
  return 0;
}

void tell(game_effect_main* host, const char* text) {
  command_line line;
  line.construct();
  line.add(text);
  host->process(&line);
}

struct effects_world {
  std::vector<std::uint8_t> work;
  std::vector<std::uint32_t> present_pixels;
  engine_screen present{};
  std::string folder;
  std::vector<std::string> paths;
  std::vector<const char*> path_list;
  project_file* level = nullptr;
  std::int32_t scene_id = -1;
  connect_point holder;
  vector eye{}, ahead{};
  room* in = nullptr;
  game_effect_main fountains[3];
  game_effect_main flare;
  bool effects_on = false;

  // The benchmark's project file and folder go at exit.
  ~effects_world() {
    if (folder.empty()) return;
    std::remove((folder + "/bench_effects.vesk").c_str());
    rmdir(folder.c_str());
  }

  void start() {
    bench_systems::use(this, [this] {
      bench_systems::restart_scene_control();
      const char* temp = std::getenv("TMPDIR");
      std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/vesk_effects_bench_XXXXXX";
      if (!mkdtemp(pattern.data())) std::abort();
      folder = pattern;
      std::ofstream(folder + "/bench_effects.vesk", std::ios::binary) << effects_file_text();
      paths = {std::string(VESK_DEMO_FOLDER) + "/", folder + "/"};
      path_list = {paths[0].c_str(), paths[1].c_str(), nullptr};
      project_file_control.set_search_paths(path_list.data());
      project_file_control.set_active_describe("active description.vesk");
      for (connect_handler& h : active_type_chunk_handler) h = &stand_in_chunk;
      present = start_headless_engine(work, width, height, 2, fatalerror);
      present_pixels.assign(std::size_t(width) * height / 2, 0);
      present.pixels = reinterpret_cast<std::uint8_t*>(present_pixels.data());
      global_stopwatch.tick = &fake_tick;
      global_stopwatch.start();
      game_system.init();
      // No scene in force: chunk names carry their project file.
      scene::init();
      load_level();
    });
  }

  void load_level() {
    holder.init(&empty_connect_handler);
    level = project_file_control.add_project_file();
    level->set_name("level1.vesk", path_list.data());
    level->read_directory();
    if (!level->find_chunk(&scene_id, "Vesk_scene")) std::abort();
    level->connect_chunk(scene_id, &holder);
    scene_control.precalculate_static_light_effect();
    const level1_walk::frame_view v = level1_walk::view(view_index, 360);
    std::int32_t id = -1;
    if (v.room == nullptr || !level->find_chunk(&id, v.room)) std::abort();
    eye = v.eye;
    ahead = v.ahead;
    in = static_cast<room*>(level->get_chunk_object(id));
  }

  // A point `d` ahead of the eye, `side` to its right and `up` above it.
  place ahead_of_eye(float d, float side, float up) const {
    const vector right{ahead.z, 0.0f, -ahead.x};
    return place{vector{eye.x + d * ahead.x + side * right.x, eye.y + up, eye.z + d * ahead.z + side * right.z}, in};
  }

  // Three fountains of 200 living particles (one every 10 ms, living 2 s)
  // in a sphere of 40 around three points ahead, and a flare above them.
  void start_effects() {
    const float sides[3] = {-70.0f, 0.0f, 70.0f};
    for (int i = 0; i < 3; ++i) {
      game_effect_main& f = fountains[i];
      f.owner = owner_callback{this, &host_owner};
      f.construct();
      f.select("generator");
      auto* s = f.settings<generator_effect_settings>();
      const place at = ahead_of_eye(110.0f, sides[i], -30.0f);
      s->position_body.set_static_place(&at);
      for (const char* c : {"object bench_effects.vesk/spark", "sphere 40", "timer 0.01 0", "process timer 2 0",
                            "process zoom 1", "on"})
        tell(&f, c);
    }
    flare.owner = owner_callback{this, &host_owner};
    flare.construct();
    flare.select("lens flare");
    flare_place = ahead_of_eye(80.0f, 20.0f, 45.0f);
    tell(&flare, "set_object bench_effects.vesk/spark");
    tell(&flare, "create level1.vesk/ambient");
    // 2.1 s of game time in steps of 10 ms.
    for (int i = 0; i < 210; ++i) {
      fake_ms += 10;
      game_system.step();
    }
    effects_on = true;
  }

  void stop_effects() {
    if (!effects_on) return;
    for (game_effect_main& f : fountains) f.destruct();
    flare.destruct();
    effects_on = false;
  }
};

effects_world& world() {
  static effects_world w;
  w.start();
  return w;
}

}  // namespace

// One whole frame; callgrind counts the instructions inside it.
extern "C" __attribute__((noinline)) void vesk_bench_effects_frame(const effects_world* w, const engine_screen* present) {
  bench_view::render_view(w->eye, w->ahead, w->in, width, height, focus, present);
}

namespace {

std::uint64_t run_frames(effects_world& w, int frames) {
  std::uint64_t hash = 1469598103934665603u;
  for (int i = 0; i < frames; ++i) {
    vesk_bench_effects_frame(&w, &w.present);
    hash = frame_figures::hash_pixels(w.present.pixels, std::size_t(w.present.bytes_per_row) * height, hash);
  }
  return hash;
}

std::vector<std::uint32_t> plain_pixels;

// The frame without the effects.
void BM_EffectsPlainFrame_Fixed(benchmark::State& state) {
  effects_world& w = world();
  w.stop_effects();
  std::uint64_t hash = 0;
  for (auto _ : state) hash = run_frames(w, fixed_frames);
  plain_pixels = w.present_pixels;
  state.counters["frames"] = double(fixed_frames);
  frame_figures::label_hash(state, hash);
}
BENCHMARK(BM_EffectsPlainFrame_Fixed)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same frame with the fountains and the flare; "changed" counts the
// pixel pairs that differ from the plain frame.
void BM_EffectsFrame_Fixed(benchmark::State& state) {
  effects_world& w = world();
  if (!w.effects_on) w.start_effects();
  std::uint64_t hash = 0;
  for (auto _ : state) hash = run_frames(w, fixed_frames);
  double changed = 0;
  if (plain_pixels.size() == w.present_pixels.size())
    for (std::size_t i = 0; i < plain_pixels.size(); ++i) changed += plain_pixels[i] != w.present_pixels[i];
  std::size_t particles = 0;
  for (const game_effect_main& f : w.fountains)
    for (std::uintptr_t* slot = connect_chain::first_peer(f.effect_point.link); slot;
         slot = connect_chain::next_peer(f.effect_point.link, slot))
      ++particles;
  state.counters["frames"] = double(fixed_frames);
  state.counters["changed"] = changed;
  state.counters["particles"] = double(particles);
  frame_figures::label_hash(state, hash);
}
BENCHMARK(BM_EffectsFrame_Fixed)->Iterations(1)->Unit(benchmark::kMillisecond);

// Timed frames with the effects.
void BM_EffectsFrame(benchmark::State& state) {
  effects_world& w = world();
  if (!w.effects_on) w.start_effects();
  for (auto _ : state) run_frames(w, 1);
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
