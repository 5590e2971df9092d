// The loaders of the scene chunk types of a project file: "room",
// "roomwindow", "scene", "camera", "object2" and "light2". A scene chunk
// lists its rooms, windows, objects, lights and game elements and builds them
// in place into its scene record; the other types build into a slot given to
// them with msg_chunk_bind, or into a record of their own when loaded alone.
// Textures are render/texture/'s; active (game element) chunks the core's.
#pragma once

#include <cstdint>

#include "core/chunk.h"
#include "core/command.h"
#include "core/connect.h"
#include "core/vector.h"

struct room;

// A stored view, for the game shell's camera device. Its room belongs to a
// scene that may be released first: room_link is linked below the room's
// chunk, whose teardown sets in_room to null.
struct camera_chunk_record {
  vector centre;
  room* in_room;  // null once the room's chunk is torn down
  vector end;
  float zoom;
  float focus;
  float view_size_x;
  float view_size_y;
  connect_point room_link;
};

namespace room_chunk {
std::int32_t control(connect_point* point, command* cmd);
}
namespace room_window_chunk {
std::int32_t save(connect_point* point, command* cmd);
}
namespace scene_chunk {
std::int32_t build_at(connect_point* point, command* cmd);
}
namespace camera_chunk {
std::int32_t build_at(connect_point* point, command* cmd);
}
namespace object_chunk {
std::int32_t save(connect_point* point, command* cmd);
}
namespace light_chunk {
std::int32_t build_at(connect_point* point, command* cmd);
}

// Sets the six loaders into the chunk-type table (at start).
void scene_chunks_register();
// Sets them back to the table's unlinked loader.
void scene_chunks_unregister();
