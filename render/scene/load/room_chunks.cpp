// The loaders of "room" chunks (no data: a room is a slot of its scene) and
// of "roomwindow" chunks (the two rooms and the outline).
#include "core/messages.h"
#include "core/project_file.h"
#include "core/report.h"
#include "render/scene/load/chunk_checks.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/room.h"
#include "render/scene/scene_frame.h"

namespace {

// Fills the slot given by bind, or a pool block of its own when the window is loaded alone. It
// does not build the two rooms, so they have to be built before it. The rooms learn of the window
// elsewhere: load_scene calls add_window on both after this returns.
void load_window(chunk* record) {
  const bool bound = record->state == chunk_state_bound;
  auto* w = bound ? static_cast<room_window_record*>(loader_object_of(record))
                  : static_cast<room_window_record*>(scene_pool_allocate(1, sizeof(room_window_record)));
  *w = room_window_record{};
  set_loader_object(record, w);
  // Owned before anything can fail, so that a teardown finds what to free.
  record->state = bound ? chunk_state_built : chunk_state_loaded;
  open_chunk(record);
  project_file* pf = record->owning_file;
  std::int32_t from = 0, to = 0;
  pf->read_long("roomfromchunkid", &from);
  w->room_a = static_cast<room*>(checked_object(pf, from, chunk_type::room, "roomfromchunkid"));
  pf->read_long("roomtochunkid", &to);
  w->room_b = static_cast<room*>(checked_object(pf, to, chunk_type::room, "roomtochunkid"));
  std::int32_t n = 0;
  pf->read_long("vertexnumber", &n);
  // The count is checked before it sizes the two arrays.
  room_window_record::check_vertex_count(n);
  if (n > std::int32_t(room_window_maximum_vertices)) project_file_damaged(pf, "key: vertexnumber");
  // Two vectors lie in front of the outline and are not read from the file; with n = 4 the array
  // has 6 and the vertices take 2 to 5.
  w->geometry = static_cast<vector*>(scene_pool_allocate(std::int64_t(n) + 2, sizeof(vector)));
  w->edge_planes = static_cast<vector*>(scene_pool_allocate(n, sizeof(vector)));
  w->vertex_count = static_cast<std::uint32_t>(n);
  for (std::int32_t i = 0; i < n; ++i) pf->read_vector("position", &w->geometry[2 + i].x);
  // Comes last, when rooms, outline and vertex count are in place.
  w->init();
}

}  // namespace

// A room has nothing to read, so build just advances a bound record, saving succeeds without
// writing and the size is reported as 0.
std::int32_t room_chunk::control(connect_point* point, command* cmd) {
  chunk* record = chunk::of_loader_point(point);
  switch (command_int(cmd, 0)) {
    case msg_chunk_bind:
      if (auto* r = static_cast<room*>(bind_loader_object(record, cmd))) r->init();
      return 0;
    case msg_chunk_build:
      // A room is only built inside a scene.
      if (record->state == chunk_state_bound) record->state = chunk_state_built;
      return 0;
    case msg_chunk_save:
      return 0;
    case msg_chunk_size:
      command_set_int(cmd, 1, 0);
      return 0;
    case msg_chunk_teardown:
      if (record->state != chunk_state_none) {
        // Stored views that name this room let go of it first.
        unlink_children(record);
        // The room is fetched and released while the record still points at it; forget_object
        // comes last.
        static_cast<room*>(loader_object_of(record))->release();
        forget_object(record);
      }
      return 0;
    default:
      return answer_in_loader(record, cmd);
  }
}

std::int32_t room_window_chunk::save(connect_point* point, command* cmd) {
  chunk* record = chunk::of_loader_point(point);
  switch (command_int(cmd, 0)) {
    case msg_chunk_bind:
      bind_loader_object(record, cmd);
      return 0;
    case msg_chunk_build:
      if (awaits_load(record)) load_window(record);
      return 0;
    case msg_chunk_save:
    case msg_chunk_size:
      fatal_report("system", "connect", "E0018", "room_window_chunk::save: Nem kezelt uzenet !");
    case msg_chunk_teardown:
      tear_down_loaded_object(record, [](void* object) {
        auto* w = static_cast<room_window_record*>(object);
        // Either array is null when loading stopped before it was allocated, because load_window
        // ties the window to the chunk first.
        if (w->geometry) scene_pool_release(w->geometry);
        if (w->edge_planes) scene_pool_release(w->edge_planes);
      });
      return 0;
    default:
      return answer_in_loader(record, cmd);
  }
}
