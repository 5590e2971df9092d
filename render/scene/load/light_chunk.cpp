// The loader of "light2" chunks: a scene light, read and written back.
#include "core/messages.h"
#include "core/project_file.h"
#include "core/report.h"
#include "render/scene/load/chunk_checks.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/scene_frame.h"
#include "render/scene/scene_light.h"

namespace {

// Scales file colours of 0 to 255 down to 0 to 1.
constexpr float one_255th = 0.003921569f;
// roomchunkid, position, radius, intensity, r, g, b, type, flags.
constexpr std::int32_t light_binary_size = 4 + 12 + 4 + 4 + 12 + 4 + 4;

void load_light(chunk* record) {
  // The state decides where the light lives: a bound record fills the object its parent gave,
  // already initialised at the bind message, and any other takes a new one from the scene pool.
  const bool bound = record->state == chunk_state_bound;
  auto* light = bound ? static_cast<scene_light*>(loader_object_of(record))
                      : static_cast<scene_light*>(scene_pool_allocate(1, sizeof(scene_light)));
  if (!bound) {
    *light = scene_light{};
    light->init();
  }
  set_loader_object(record, light);
  // Remembers the ownership for teardown: built leaves the memory to the parent, loaded returns it
  // to the pool.
  record->state = bound ? chunk_state_built : chunk_state_loaded;
  open_chunk(record);
  project_file* pf = record->owning_file;
  std::int32_t room_id = 0;
  pf->read_long("roomchunkid", &room_id);
  // -1: a light of no room (a model's light, placed when it is drawn, or
  // the head-up display's laser light), as a light without a room is saved.
  light->in_room =
      room_id == -1 ? nullptr : static_cast<room*>(checked_object(pf, room_id, chunk_type::room, "roomchunkid"));
  // The reads from here on keep the order in which save_light writes the fields; the binary form
  // has no keys to find them by, so both must change together.
  pf->read_vector("position", &light->position.x);
  pf->read_float("radius", &light->radius);
  float intensity = 0.0f;
  vector rgb;
  pf->read_float("intensity", &intensity);
  pf->read_float("r", &rgb.x);
  pf->read_float("g", &rgb.y);
  pf->read_float("b", &rgb.z);
  // A file value of 51 becomes about 0.2; saving multiplies by 255 again.
  rgb = vector{rgb.x * one_255th, rgb.y * one_255th, rgb.z * one_255th};
  light->set_color(&rgb, intensity);
  std::int32_t unused = 0, bits = 0;
  // Read only to step past its word; the value is dropped, and saving writes 0.
  pf->read_long("type", &unused);
  pf->read_long("flags", &bits);
  // The file's bits are translated one by one, so the in-memory flag values can change without
  // affecting saved data. A word of 5 sets static_light and two_sided; bits above 4 are ignored.
  if (bits & 1) light->flags |= scene_light::static_light;
  if (bits & 2) light->flags |= scene_light::no_shadows;
  if (bits & 4) light->flags |= scene_light::two_sided;
}

// The id of the chunk whose built object is the room.
std::int32_t room_chunk_id(project_file* pf, const room* r) {
  // A light keeps only a pointer to its room, so the id is found by searching the whole directory
  // for the record holding that pointer. This runs once for each light saved with an object.
  for (chunk_block* block = pf->chunk_blocks; block; block = block->next)
    for (std::uintptr_t i = 0; i < block->count; ++i) {
      const chunk& c = block->records()[i];
      if (c.type == chunk_type::room && c.state != chunk_state_none && loader_object_of(&c) == r)
        return static_cast<std::int32_t>(c.id);
    }
  // Loading reads -1 back as a light of no room.
  return -1;
}

void save_light(chunk* record) {
  const auto* light = static_cast<const scene_light*>(loader_object_of(record));
  project_file* pf = record->owning_file;
  vector rgb{0.0f, 0.0f, 0.0f};
  float intensity = 1.0f;
  std::int32_t room_id = -1, bits = 0;
  vector position{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  // Without an object the defaults above are written, so the record still has its full length and
  // field order.
  if (light && record->state != chunk_state_none) {
    light->get_color(&rgb, &intensity);
    room_id = room_chunk_id(pf, light->in_room);
    position = light->position;
    radius = light->radius;
    if (light->flags & scene_light::static_light) bits |= 1;
    if (light->flags & scene_light::no_shadows) bits |= 2;
    if (light->flags & scene_light::two_sided) bits |= 4;
  }
  const vector scaled{rgb.x * 255.0f, rgb.y * 255.0f, rgb.z * 255.0f};
  if (pf->form == project_file_text) {
    pf->write_long("roomchunkid", room_id);
    pf->write_vector("position", &position.x);
    pf->write_float("radius", radius);
    pf->write_float("intensity", intensity);
    pf->write_float("r", scaled.x);
    pf->write_float("g", scaled.y);
    pf->write_float("b", scaled.z);
    pf->write_long("type", 0);
    pf->write_long("flags", bits);
  } else {
    ::file& f = pf->file;
    // These writes must add up to light_binary_size, 44 bytes, which is the answer to the size
    // message.
    f.write(room_id);
    f.write(position.x), f.write(position.y), f.write(position.z);
    f.write(radius);
    f.write(intensity);
    f.write(scaled.x), f.write(scaled.y), f.write(scaled.z);
    f.write(std::int32_t(0));
    f.write(bits);
  }
}

}  // namespace

std::int32_t light_chunk::build_at(connect_point* point, command* cmd) {
  chunk* record = chunk::of_loader_point(point);
  switch (command_int(cmd, 0)) {
    case msg_chunk_bind:
      if (auto* light = static_cast<scene_light*>(bind_loader_object(record, cmd))) {
        *light = scene_light{};
        light->init();
      }
      return 0;
    case msg_chunk_build:
      // A repeated build does nothing, since a built or loaded record no longer awaits its data.
      if (awaits_load(record)) load_light(record);
      return 0;
    case msg_chunk_save:
      save_light(record);
      return 0;
    case msg_chunk_size:
      command_set_int(cmd, 1, light_binary_size);
      return 0;
    case msg_chunk_teardown:
      // The release comes before forget_object, which clears the only pointer the record has to
      // the light. A bound or built light is not released, as its memory is the parent's.
      if (record->state == chunk_state_loaded) scene_pool_release(loader_object_of(record));
      if (record->state != chunk_state_none) forget_object(record);
      return 0;
    case msg_chunk_position: {
      auto* light = static_cast<scene_light*>(loader_object_of(record));
      // A bound light still has its initial position, so the command is left unchanged until the
      // data has been read.
      if (!light || record->state == chunk_state_bound) return 0;
      command_set_float(cmd, 1, light->position.x);
      command_set_float(cmd, 2, light->position.y);
      command_set_float(cmd, 3, light->position.z);
      command_set_ptr(cmd, 4, light->in_room);
      return 0;
    }
    default:
      // Link, 1536 and deliver are answered here too.
      return answer_in_loader(record, cmd);
  }
}
