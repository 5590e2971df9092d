// The systems that the scene benchmarks share in one process: the memory
// system, the project file registry and the chunk loaders, started by the
// first benchmark that needs them and taken down once at exit (worlds that
// each started and took them down ended the process with a fatal report).
// A world lays out its own search paths, scene control and headless engine
// through bench_systems::use whenever it takes over from another user.
#pragma once

#include "core/configuration.h"
#include "core/console.h"
#include "core/memory.h"
#include "core/project_file_control.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/scene_control.h"
#include "render/texture/texture.h"

namespace bench_systems {

inline void quiet(const char*) {}

// Set once the shared systems are taken down at exit (a plain flag, so that
// a world's destructor that runs later may still read it).
inline bool taken_down = false;

struct shared {
  const void* user = nullptr;  // the world whose paths and engine are laid out
  void (*let_go)() = nullptr;  // what that world gives back before another takes over
  bool scene_control_on = false;

  shared() {
    console_write_hook = quiet;
    console_write_line_hook = quiet;
    configuration.set_defaults();
    memory_system_init();
    project_file_control.init();
    texture_chunk_register();
    scene_chunks_register();
  }
  ~shared() {
    if (let_go) let_go();
    project_file_control.destroy();
    if (scene_control_on) scene_control.release();
    memory_system_exit();
    taken_down = true;
  }
};

// Started on the first call, taken down at exit.
inline shared& start() {
  static shared s;
  return s;
}

// A scene control of its own for the world that takes over (its memories
// and the scene frame's pointers to them).
inline void restart_scene_control() {
  shared& s = start();
  if (s.scene_control_on) scene_control.release();
  scene_control.init();
  s.scene_control_on = true;
}

// Calls lay_out when `world` is not the one laid out last, after the last
// one's let_go (a world that keeps a scene loaded between benchmarks gives
// it back there, while its scene control still stands).
template <class LayOut>
void use(const void* world, LayOut&& lay_out, void (*let_go)() = nullptr) {
  shared& s = start();
  if (s.user == world) return;
  if (s.let_go) s.let_go();
  s.let_go = nullptr;
  lay_out();
  s.user = world;
  s.let_go = let_go;
}

// A world that goes away before the shared systems (a static made after
// them, destroyed first at exit): when it is the one laid out, its let_go runs
// now, while it still stands, instead of from the systems' destructor.
inline void leave(const void* world) {
  if (taken_down) return;
  shared& s = start();
  if (s.user != world) return;
  if (s.let_go) s.let_go();
  s.let_go = nullptr;
  s.user = nullptr;
}

// A benchmark that sets up the engine or the scene frame itself: the next
// world lays out its own again.
inline void taken_over() {
  shared& s = start();
  if (s.let_go) s.let_go();
  s.let_go = nullptr;
  s.user = nullptr;
}

}  // namespace bench_systems
