/*
 * Holds the single frame record and guards the sizes of requests to the general pool. Every hook
 * starts as a harmless default, so callers need no null test. Registered hardware entries are kept
 * outside the record and laid over the defaults by init, so a registration made after init takes
 * effect only at the next init.
 */
#include "render/scene/scene_frame.h"

#include "core/chain_pool.h"
#include "core/memory_free.h"
#include "core/memory_simple.h"
#include "core/report.h"

scene_frame_state scene_frame;

namespace {
std::int32_t no_hardware_engine() { return 0; }
void no_opaque_draw(polygon_record*) {}
void no_transparent_draw(polygon_record*, std::int32_t, float, std::int32_t, std::int32_t) {}
void no_projection(camera*) {}
void no_frame(camera*) {}
std::int32_t no_material(const texture*) { return 0; }
// A NaN fails both comparisons and comes back unchanged.
float clamp_transparency(float value) {
  if (value < 0.0f) return 0.0f;
  if (value > 1.0f) return 1.0f;
  return value;
}

scene_frame_hooks registered_hardware = {};

// The whole request in bytes, or -1 when it does not fit a 32-bit request.
std::int64_t request_size(std::int64_t count, std::int64_t size) {
  if (count < 0 || size < 0) return -1;
  // Dividing first keeps the product from overflowing: for size 12 the limit is 178956970, which
  // gives 2147483640 bytes, and one more returns -1.
  if (size != 0 && count > INT32_MAX / size) return -1;
  return count * size;
}
}  // namespace

void scene_frame_state::init() {
  frame_memory = nullptr;
  scratch_memory = nullptr;
  scene_pool = nullptr;
  chains = nullptr;
  active_camera = nullptr;
  camera_room = nullptr;
  camera_clip_window = nullptr;
  current_room = nullptr;
  current_light_room = nullptr;
  current_piece = nullptr;
  window_tolerance = 0.5f;
  transparent_count = 0;
  transparent_chain = empty_chain;
  projected_points = nullptr;
  // The list is positional, and three neighbouring entries share the signature void(camera*), so a
  // swap among them would still compile.
  hooks = scene_frame_hooks{no_hardware_engine, no_opaque_draw, no_transparent_draw, no_projection,
                            no_projection,      no_frame,       no_material,         clamp_transparency};
  const scene_frame_hooks& r = registered_hardware;
  if (r.hardware_engine_on) hooks.hardware_engine_on = r.hardware_engine_on;
  if (r.set_texture_draw_opaque) hooks.set_texture_draw_opaque = r.set_texture_draw_opaque;
  if (r.set_texture_draw) hooks.set_texture_draw = r.set_texture_draw;
  if (r.save_projection) hooks.save_projection = r.save_projection;
  if (r.restore_projection) hooks.restore_projection = r.restore_projection;
}

void scene_frame_register_hardware(const scene_frame_hooks* hooks) {
  registered_hardware = hooks != nullptr ? *hooks : scene_frame_hooks{};
  // These three entries cannot be replaced through registration; init does not copy them either.
  registered_hardware.project_by_camera = nullptr;
  registered_hardware.texture_material = nullptr;
  registered_hardware.apply_ambient_offset = nullptr;
}

void scene_frame_request_too_large() {
  fatal_report("system", "connect", "E3397", "memory_simple::create: A masodik darabnal nagyobbat akart foglalni !");
}

void* scene_pool_allocate(std::int64_t count, std::int64_t size) {
  const std::int64_t bytes = request_size(count, size);
  if (bytes < 0)
    fatal_report("system", "connect", "E3393",
                 "memory_free::create: Nem tudtunk foglalni memoriat (vagy nem foglalhato ilyen nagy darab) !");
  // An empty request becomes one byte, so the pool is never asked for 0. The pool pointer must be
  // set after init, which leaves it null.
  return scene_frame.scene_pool->create(static_cast<std::int32_t>(bytes == 0 ? 1 : bytes));
}

void scene_pool_release(void* data) { scene_frame.scene_pool->release(data); }
