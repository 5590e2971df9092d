// Fuzzes the scene chunk loaders: the input is a whole project file (text or
// binary). Its scene chunk "Vesk_scene" (or its first scene chunk) is loaded
// through a holder as the scene device loads it, one frame is drawn from the
// stored view or from the first room, and everything is torn down; the scene
// control's managers must then be back at their start.
#include <cstdlib>
#include <vector>

#include "core/configuration.h"
#include "core/messages.h"
#include "project_fuzz_support.h"
#include "render/engine.h"
#include "render/render_hooks.h"
#include "render/scene/camera.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/scene_control.h"
#include "render/texture/texture.h"
#include "tests/render/headless_engine.h"

namespace {

// One input passes through set-up, a guarded load and draw, and tear-down, and these stages depend
// on their order. A report inside guarded jumps out of the load at any depth, so the code after it
// has to cope with a scene that is absent, half built or still active. The tear-down is written
// out rather than left to stop(), because the pool check must come after the chunks and textures
// are released and before the memory system ends.
constexpr const char* file_name = "vesk_fuzz_scene.vesk";
constexpr std::int32_t width = 160, height = 120;

void start_engine() {
  // Static, so the buffer outlives this call and is reused by the next input.
  static std::vector<std::uint8_t> work;
  start_headless_engine(work, width, height, 4, fatalerror);
}

bool used(const memory_free& m) {
  // One piece without the free flag is still allocated, which is enough to answer yes.
  for (memory_piece* p = m.store.pieces; p; p = p->next)
    if (!(p->flags & memory_piece_free)) return true;
  return false;
}

void draw_one_frame(project_file* file, scene_record* s) {
  camera cam;
  cam.init();
  cam.set_rectangle_clip(-width / 2, -height / 2, width / 2, height / 2, width / 2, height / 2);
  placement pose;
  placement::identity(&pose);
  vector eye{0.0f, 0.0f, 0.0f};
  room* in = s->room_count ? &s->rooms[0] : nullptr;
  std::int32_t view_id = -1;
  // The type is checked before the object is cast, because a fuzzed file can give the name "view"
  // to any kind of chunk.
  if (file->find_chunk(&view_id, "view") && get_chunk(file, view_id)->type == chunk_type::camera) {
    file->build_chunk(view_id);
    if (auto* stored = static_cast<camera_chunk_record*>(file->get_chunk_object(view_id))) {
      const vector ahead{stored->end.x - stored->centre.x, stored->end.y - stored->centre.y,
                         stored->end.z - stored->centre.z};
      const vector up{0.0f, 1.0f, 0.0f};
      // If the axes cannot be set, eye and room both keep their defaults: the origin and the first
      // room.
      if (placement::set_axes_zy(&pose, &ahead, &up)) {
        eye = stored->centre;
        in = stored->in_room;
      }
    }
  }
  if (!in) return;
  pose.position = eye;
  placement::invert(&cam.view, &pose);
  const place at{eye, in};
  cam.set_position(&at);
  cam.render();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzz_support;
  start();
  scene_control.init();
  texture_chunk_register();
  scene_chunks_register();
  start_engine();
  put_file(file_name, std::string(reinterpret_cast<const char*>(data), size));
  connect_point holder;
  holder.init(&empty_connect_handler);
  guarded([&] {
    project_file* file = project_file_control.add_project_file();
    file->set_name(file_name, search_paths);
    file->read_directory();
    std::int32_t id = -1;
    // A chunk of the right name but another type is passed over for the first one with the scene
    // loader. The return leaves only the lambda, so the tear-down still runs.
    if (!file->find_chunk(&id, "Vesk_scene") || get_chunk(file, id)->type != chunk_type::scene)
      if (!file->find_chunk_by_loader(&id, &scene_chunk::build_at)) return;
    file->connect_chunk(id, &holder);
    auto* s = static_cast<scene_record*>(file->get_chunk_object(id));
    if (s) draw_one_frame(file, s);
    command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&holder)};
    get_chunk(file, id)->parent_point.call(cmd);
    if (scene_control.active_scene) std::abort();
  });
  // Outside the guarded step, so that the holder lets go even when a report jumped over the
  // unlink.
  holder.disconnect_all();
  guarded([] { project_file_control.destroy(); });
  guarded([] { texture_device::release(); });
  scene_control.active_scene = nullptr;
  if (used(scene_control.scene_pool)) std::abort();
  texture_device::init(&scene_control.scene_pool, &scene_control.texture_store);
  scene_control.release();
  engine_hooks none{};
  engine__set_hooks(&none);
  memory_system_exit();
  // The exit handler of the support header removes two other file names, and its rmdir needs an
  // empty folder.
  std::remove((work_folder + file_name).c_str());
  return 0;
}
