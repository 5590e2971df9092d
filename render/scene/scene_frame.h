// What the scene's rooms, pieces and camera need of the frame: the memory
// managers a frame is served from, the active camera and its room, the
// current piece, the transparent list and the hooks of the hardware engines.
// The scene control owns this record and fills it; it does not draw anything.
#pragma once

#include <cstdint>

#include "core/memory_simple.h"
#include "render/render_hooks.h"  // scene_frame_hooks

struct camera;
struct room;
struct room_window_record;
struct piece;
struct texture;
struct polygon_record;
struct memory_simple;
struct memory_free;
struct chain_pool;

struct scene_frame_state {
  memory_simple* frame_memory;    // per-frame buffers, rewound at the frame's end
  memory_simple* scratch_memory;  // stack nodes of the room walks
  memory_free* scene_pool;        // the general scene pool
  chain_pool* chains;             // the renderer's chain pool
  camera* active_camera;
  room* camera_room;                      // the start room of this frame's traversal
  room_window_record* camera_clip_window; // this frame's camera clip window
  room* current_room;
  room* current_light_room;              // target of the light walks
  piece* current_piece;
  float window_tolerance;                 // 0.5
  std::uint32_t transparent_count;
  std::uintptr_t transparent_chain;       // chain handle of transparent pieces
  float* projected_points;                // 2D points of the piece being projected
  scene_frame_hooks hooks;

  // Managers none, chains empty, tolerance 0.5, the default hooks with the
  // registered hardware entries over them.
  void init();
};

// The hardware engines' entries of the hooks (hardware_engine_on, both face
// draws, save and restore of the projection), registered at start; init keeps
// them. Null entries, or a null table, leave the headless defaults.
void scene_frame_register_hardware(const scene_frame_hooks* hooks);

extern scene_frame_state scene_frame;

// Allocations whose sizes come from data are computed in 64 bits: a size that
// does not fit the managers' 32-bit requests ends in the manager's report of a
// request too large (E3397 for the frame memories, E3393 for the pool).
[[noreturn]] void scene_frame_request_too_large();
// Inline: the frame asks for many small blocks, most of a constant size.
inline void* scene_frame_allocate(memory_simple* memory, std::int64_t count, std::int64_t size) {
  if (count < 0 || size < 0 || (size != 0 && count > INT32_MAX / size)) scene_frame_request_too_large();
  return memory->create(static_cast<std::int32_t>(count * size));
}
void* scene_pool_allocate(std::int64_t count, std::int64_t size);
void scene_pool_release(void* data);
