// The loaders of "scene" chunks (the scene record and every chunk it lists,
// built in place) and of "camera" chunks (a stored view). Neither writes
// data: saving a project file that holds one is refused.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "core/messages.h"
#include "core/project_file.h"
#include "core/report.h"
#include "render/scene/load/chunk_checks.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/piece.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "render/scene/scene_light.h"
#include "render/texture/texture.h"

namespace {

void link_below(chunk* scene_record_chunk, chunk* listed) {
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_link_parent)),
                    command_word(&scene_record_chunk->child_point)};
  chunk::handle(listed, cmd);
}

// Binds the listed chunk of `key` to the slot, links it and builds it; the
// listed chunk afterwards. Linked before it is built, so that a chunk whose
// read fails is torn down with the scene, while its slot still exists.
chunk* bind_build_link(chunk* record, const char* key, std::int32_t type, void* slot) {
  project_file* pf = record->owning_file;
  std::int32_t id = 0;
  pf->read_long(key, &id);
  chunk* listed = checked_chunk(pf, id, type, key);
  check_unused(listed, key);
  send_to_loader(listed, msg_chunk_bind, slot);
  link_below(record, listed);
  pf->build_chunk(id);
  return listed;
}

template <typename T>
T* slots(std::uint32_t count) {
  if (count == 0) return nullptr;
  auto* array = static_cast<T*>(scene_pool_allocate(count, sizeof(T)));
  std::memset(static_cast<void*>(array), 0, std::size_t(count) * sizeof(T));
  return array;
}

void load_scene(chunk* record) {
  auto* s = static_cast<scene_record*>(scene_pool_allocate(1, sizeof(scene_record)));
  *s = scene_record{};
  set_loader_object(record, s);
  // Loaded from here on, so that a teardown frees what was made so far.
  record->state = chunk_state_loaded;
  scene_control.set_scene(s);
  open_chunk(record);
  project_file* pf = record->owning_file;
  // No scene lists more chunks than its file holds.
  const std::int64_t most = chunk_directory_count(pf);

  const std::uint32_t rooms = read_count(pf, "roomnumber", most);
  s->rooms = slots<room>(rooms);
  for (std::uint32_t i = 0; i < rooms; ++i) {
    s->room_count = i + 1;
    bind_build_link(record, "roomchunkidlist", chunk_type::room, &s->rooms[i]);
  }

  const std::uint32_t windows = read_count(pf, "roomwindownumber", most);
  s->windows = slots<room_window_record>(windows);
  for (std::uint32_t i = 0; i < windows; ++i) {
    room_window_record* w = &s->windows[i];
    s->window_count = i + 1;
    bind_build_link(record, "roomwindowchunkidlist", chunk_type::roomwindow, w);
    w->room_a->add_window(w);
    w->room_b->add_window(w);
  }

  const std::uint32_t objects = read_count(pf, "objectnumber", most);
  s->pieces = slots<piece>(objects);
  s->piece_slots = objects;
  for (std::uint32_t i = 0; i < objects; ++i) {
    chunk* listed = bind_build_link(record, "objectchunkidlist", chunk_type::object2, &s->pieces[s->piece_count]);
    // A skipped object leaves its slot to the next one.
    if (listed->state != chunk_state_skipped) ++s->piece_count;
  }
  if (s->piece_count == 0 && s->pieces) {
    scene_pool_release(s->pieces);
    s->pieces = nullptr;
    s->piece_slots = 0;
  }

  const std::uint32_t lights = read_count(pf, "lightnumber", most);
  s->lights = slots<scene_light>(lights);
  for (std::uint32_t i = 0; i < lights; ++i) {
    s->light_count = i + 1;
    bind_build_link(record, "lightchunkidlist", chunk_type::light2, &s->lights[i]);
  }

  for (std::uint32_t i = 0; i < s->room_count; ++i) s->rooms[i].windows_to_array();
  // A static room piece is entered into the rooms around its own: it needs
  // one of the scene's rooms.
  for (std::uint32_t i = 0; i < s->piece_count; ++i) {
    if (!(s->pieces[i].flags & piece_flag::static_room_piece)) continue;
    if (!s->pieces[i].in_room) unbuilt_chunk_fatal(record, "roomchunkid");
    room_reach_sphere(&s->pieces[i]);
  }
  for (std::uint32_t i = 0; i < s->room_count; ++i) s->rooms[i].pieces_to_array();

  const std::uint32_t actives = read_count(pf, "activenumber", most);
  for (std::uint32_t i = 0; i < actives; ++i) {
    std::int32_t id = 0;
    pf->read_long("activechunkidlist", &id);
    chunk* listed = checked_chunk(pf, id, chunk_type::active2, "activechunkidlist");
    pf->build_chunk(id);
    link_below(record, listed);
  }
}

template <typename T>
bool inside(const void* object, const T* array, std::uint32_t count) {
  const auto* p = static_cast<const char*>(object);
  const auto* begin = reinterpret_cast<const char*>(array);
  return array && p >= begin && p < begin + std::size_t(count) * sizeof(T);
}

// A listed chunk that another holder keeps still has its object in the
// scene's arrays: it is torn down with them.
void tear_down_slots(project_file* pf, const scene_record* s) {
  for (chunk_block* block = pf->chunk_blocks; block; block = block->next)
    for (std::uintptr_t i = 0; i < block->count; ++i) {
      chunk* c = &block->records()[i];
      if (c->state != chunk_state_bound && c->state != chunk_state_built) continue;
      const void* object = loader_object_of(c);
      if (inside(object, s->rooms, s->room_count) || inside(object, s->windows, s->window_count) ||
          inside(object, s->pieces, s->piece_slots) || inside(object, s->lights, s->light_count))
        call_point_handler(&c->loader_point, msg_chunk_teardown);
    }
}

void tear_down_scene(chunk* record) {
  auto* s = static_cast<scene_record*>(loader_object_of(record));
  unlink_children(record);
  tear_down_slots(record->owning_file, s);
  if (s->rooms) scene_pool_release(s->rooms);
  if (s->windows) scene_pool_release(s->windows);
  if (s->pieces) scene_pool_release(s->pieces);
  if (s->lights) scene_pool_release(s->lights);
  if (scene_control.active_scene == s) scene_control.clear_scene();
  scene_pool_release(s);
  forget_object(record);
}

// The room chunk's teardown sends msg_chunk_unlink through its child point:
// the camera loses its room and leaves the room's chunk.
std::int32_t camera_room_link(connect_point* point, command* cmd) {
  if (command_int(cmd, 0) == msg_chunk_unlink) {
    auto* c = unit_of<camera_chunk_record>(point, offsetof(camera_chunk_record, room_link));
    c->in_room = nullptr;
    point->disconnect_all();
  }
  return 0;
}

void tear_down_camera(chunk* record) {
  auto* c = static_cast<camera_chunk_record*>(loader_object_of(record));
  c->room_link.disconnect_all();
  scene_pool_release(c);
  forget_object(record);
}

void load_camera(chunk* record) {
  open_chunk(record);
  auto* c = static_cast<camera_chunk_record*>(scene_pool_allocate(1, sizeof(camera_chunk_record)));
  *c = camera_chunk_record{};
  c->room_link.init(&camera_room_link);
  set_loader_object(record, c);
  record->state = chunk_state_loaded;
  project_file* pf = record->owning_file;
  pf->read_vector("centerpoint", &c->centre.x);
  pf->read_vector("endpoint", &c->end.x);
  pf->read_float("zoom", &c->zoom);
  pf->read_float("focus", &c->focus);
  pf->read_float("viewsizex", &c->view_size_x);
  pf->read_float("viewsizey", &c->view_size_y);
  std::int32_t room_id = 0;
  pf->read_long("actualroomchunkid", &room_id);
  c->in_room = static_cast<room*>(checked_object(pf, room_id, chunk_type::room, "actualroomchunkid"));
  command link[2] = {command_word(static_cast<std::int32_t>(msg_chunk_link_child)), command_word(&c->room_link)};
  chunk::handle(get_chunk(pf, room_id), link);
}

}  // namespace

std::int32_t scene_chunk::build_at(connect_point* point, command* cmd) {
  chunk* record = chunk::of_loader_point(point);
  switch (command_int(cmd, 0)) {
    case msg_chunk_bind:
      fatal_report("system", "connect", "E0019", "scene_chunk::build_at: Nem kezelt uzenet !");
    case msg_chunk_build:
      if (record->state != chunk_state_loaded) load_scene(record);
      return 0;
    case msg_chunk_save:
    case msg_chunk_size:
      // A scene keeps its list only in the file it was read from.
      fatal_report("system", "connect", "E0015", "scene_chunk::save: Nem kezelt uzenet !");
    case msg_chunk_teardown:
      if (record->state == chunk_state_loaded) tear_down_scene(record);
      return 0;
    default:
      return answer_in_loader(record, cmd);
  }
}

std::int32_t camera_chunk::build_at(connect_point* point, command* cmd) {
  chunk* record = chunk::of_loader_point(point);
  switch (command_int(cmd, 0)) {
    case msg_chunk_bind:
      fatal_report("system", "connect", "E0014", "camera_chunk::build_at: Nem kezelt uzenet !");
    case msg_chunk_build:
      if (record->state != chunk_state_loaded) load_camera(record);
      return 0;
    case msg_chunk_save:
    case msg_chunk_size:
      fatal_report("system", "connect", "E0017", "camera_chunk::save: Nem kezelt uzenet !");
    case msg_chunk_teardown:
      if (record->state == chunk_state_loaded) tear_down_camera(record);
      return 0;
    default:
      return answer_in_loader(record, cmd);
  }
}

void scene_chunks_register() {
  chunk_type_set_loader(chunk_type::room, &room_chunk::control);
  chunk_type_set_loader(chunk_type::roomwindow, &room_window_chunk::save);
  chunk_type_set_loader(chunk_type::scene, &scene_chunk::build_at);
  chunk_type_set_loader(chunk_type::camera, &camera_chunk::build_at);
  chunk_type_set_loader(chunk_type::object2, &object_chunk::save);
  chunk_type_set_loader(chunk_type::light2, &light_chunk::build_at);
}

void scene_chunks_unregister() {
  for (std::int32_t type : {chunk_type::room, chunk_type::roomwindow, chunk_type::scene,
                            chunk_type::camera, chunk_type::object2, chunk_type::light2})
    chunk_type_set_loader(type, unlinked_chunk_loader);
}
