/*
 * Loads and drops scenes, switches on their chunks and keeps one scaled environment object at the
 * position last given. A goto only stores its names and asks timed_control for a deferred call;
 * do_goto then loads the file if needed and sends "on" to the chunk. Rooms reach the environment
 * through environment_points, which place_environment links anew at each move. All handlers work
 * on the single global scene_device, so scene::init must come before any other service. drop_scene
 * undoes what set_scene built, and scene::stop calls it when a scene is still linked.
 */
#include "shell/devices/scene_device.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/active_type.h"
#include "core/chain_pool.h"
#include "core/console.h"
#include "core/memory_simple.h"
#include "core/messages.h"
#include "core/report.h"
#include "physics/room_excluder.h"
#include "render/scene/piece.h"
#include "render/scene/room.h"
#include "render/scene/scene_control.h"
#include "render/texture/texture.h"
#include "shell/devices/camera_device.h"
#include "shell/game_system.h"
#include "schedule/timed_control.h"

scene_device_class scene_device;
// set_scene calls this hook for each room of a new scene; a null entry skips the step.
scene_device_hook_table scene_device_hooks = {&room_excluder_attach};

namespace {

constexpr const char* group_label = "game device";
constexpr const char* unit_label = "scene";
// Bounds of the rooms' list protocol beside 66 to 68; ignored.
constexpr std::int32_t list_protocol_first = 64;
constexpr std::int32_t list_protocol_last = 69;

// The table is passed to dispatch without a count; the entry with null pointers marks its end.
const command_entry command_table[] = {
    {"goto", &scene_device_class::process_goto},
    {"environment", &scene_device_class::process_environment},
    {"color_scale", &scene_device_class::process_color_scale},
    {nullptr, nullptr},
};

// The next word as a number; a missing word, and one that does not scan as a
// finite number, give 1.0.
float next_scale(command_line* line) {
  const char* word = line->next_word();
  if (word == nullptr) return 1.0f;
  char* end = nullptr;
  const float value = std::strtof(word, &end);
  // Only the start of the word must be a number: "0.5x" gives 0.5, while "abc", "inf" and the
  // overflowing "1e99" give 1.0. Zero and negative values pass through.
  if (end == word || !std::isfinite(value)) return 1.0f;
  return value;
}

// Cuts text that is too long and still terminates it: "abcdef" into a size of 4 becomes "abc". The
// two buffers must not overlap.
void copy_text(char* destination, std::size_t size, const char* text) {
  std::snprintf(destination, size, "%s", text);
}

void identify(char* text) {
  char piece[project_file_name_size + 16];
  scene_device.name_piece(piece, sizeof piece);
  report_identify(text, group_label, unit_label, piece);
}

// The records announced on the environment points.
std::uintptr_t* find_record(const command* record) {
  const std::uintptr_t chain = scene_device.environment_chain;
  if (chain == empty_chain) return nullptr;
  // Records are compared by address, not by content, so two equal commands at different places
  // count as two records.
  for (std::uintptr_t* slot = connect_chain::first_peer(chain); slot != nullptr;
       slot = connect_chain::next_peer(chain, slot))
    if (*slot == reinterpret_cast<std::uintptr_t>(record)) return slot;
  return nullptr;
}

void add_record(const command* record) {
  *connect_chain::take_slot(&scene_device.environment_chain) = reinterpret_cast<std::uintptr_t>(record);
}

void remove_record(const command* record) {
  // Takes out one entry at a time: a record added twice by msg_list_add needs two removals. An
  // unknown record is ignored.
  std::uintptr_t* slot = find_record(record);
  if (slot == nullptr) return;
  connect_chain::release_slot(&scene_device.environment_chain, slot);
  if (connect_chain::first_peer(scene_device.environment_chain) == nullptr)
    connect_chain_pool.clear(&scene_device.environment_chain);
}

// Forgets the records at once, without telling anyone; the chain is marked empty so that the next
// add_record starts a new one.
void clear_records() {
  if (scene_device.environment_chain != empty_chain) connect_chain_pool.clear(&scene_device.environment_chain);
  scene_device.environment_chain = empty_chain;
}

// The goto's names: the file part, when there is one, decides whether the
// scene is loaded; the rest is the chunk to switch on.
void set_goto_names(const char* name) {
  scene_device_class& d = scene_device;
  // A reload asked for by a goto still waiting is kept: the stored file name
  // then names the scene that the call loads.
  if (!d.deferred_pending) d.reload = 0;
  // The same pointer coming back means that the name has no file part; the stored file name then
  // stays in force.
  const char* chunk_part = skip_file_part(name);
  if (chunk_part != name) {
    char file[project_file_name_size + 1];
    set_file_name_from_full(file, name);
    // Naming the file already stored does not ask for a load, so such a goto only switches on
    // another chunk of the same scene.
    if (std::strcmp(file, d.file_name) != 0) {
      d.reload = 1;
      copy_text(d.file_name, sizeof d.file_name, file);
    }
  }
  // The last goto before the call wins. If one names a new file and a second gives only a chunk,
  // the single call loads that new file and switches on the second chunk.
  copy_text(d.chunk_name, sizeof d.chunk_name, chunk_part);
  // One call serves all gotos that arrive before it; default_connect clears the flag when the call
  // is made.
  if (!d.deferred_pending) {
    timed_control.wake_child(&d.command_point);
    d.deferred_pending = 1;
  }
}

}  // namespace

// ---- reports -------------------------------------------------------------------

void scene_device_class::name_piece(char* text, std::size_t size) const {
  // Without a linked scene, or without a file in the connection, the reports show "(nincs)"
  // instead of a scene name.
  const project_file* file = scene_connection.is_linked() ? scene_connection.file : nullptr;
  if (file != nullptr)
    std::snprintf(text, size, "(scene:%.32s)", file->name);
  else
    std::snprintf(text, size, "(nincs)");
}

void scene_device_class::fatal(const char* code, const char* message) {
  char piece[project_file_name_size + 16];
  name_piece(piece, sizeof piece);
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece(piece);
  report_trail(&command_point);
  report_end();
}

void scene_device_class::fatal_with(const char* code, const char* format, const char* text) {
  char piece[project_file_name_size + 16];
  name_piece(piece, sizeof piece);
  report_begin(group_label, unit_label, code);
  report_message_format(format, text);
  report_name_piece(piece);
  report_trail(&command_point);
  report_end();
}

// ---- handlers ------------------------------------------------------------------

std::int32_t scene_device_class::chunk(connect_point*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(command_ptr<char>(cmd, 1));
      return 0;
    case msg_chunk_create:
      // Every "scene" element is this one device.
      command_set_ptr(cmd, 1, &scene_device.chunk_point);
      return 0;
    case msg_chunk_load:
    case msg_chunk_release:
    case msg_chunk_destroy:
      return 0;
    case msg_chunk_link:
      scene_device.command_point.connect(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_chunk_deliver:
      // Unwraps the carried command and handles it as if it had arrived on command_point itself.
      return default_connect(&scene_device.command_point, command_ptr<command>(cmd, 1));
    default:
      scene_device.fatal("E5069", "chunk: Nem kiertekelheto command !");
  }
}

std::int32_t scene_device_class::default_connect(connect_point*, command* cmd) {
  scene_device_class& d = scene_device;
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(command_ptr<char>(cmd, 1));
      return 0;
    case msg_run_deferred: {
      connect_point* deferred = command_ptr<connect_point>(cmd, 1);
      // Both directions of the deferred link are removed and the flag cleared before do_goto runs.
      // A goto sent by the chunk being switched on therefore finds nothing pending and can ask for
      // a call of its own.
      d.command_point.remove_peer(deferred);
      deferred->remove_peer(&d.command_point);
      d.deferred_pending = 0;
      d.do_goto();
      return 0;
    }
    case msg_command_line:
      d.process(command_ptr<command_line>(cmd, 1));
      return 0;
    default:
      d.fatal("E5070", "default_connect: Nem kiertekelheto command !");
  }
}

std::int32_t scene_device_class::environment_connect(connect_point*, command* cmd) {
  const std::int32_t number = command_int(cmd, 0);
  switch (number) {
    case msg_list_add:
      add_record(command_ptr<command>(cmd, 1));
      // The record is itself a command, so an object already announced by the room is handled
      // right away, not only at the next message.
      return room_connect(command_ptr<command>(cmd, 1));
    case msg_list_add_if_absent:
      // A record already held is neither stored nor handled a second time.
      if (find_record(command_ptr<command>(cmd, 1)) != nullptr) return 0;
      add_record(command_ptr<command>(cmd, 1));
      return room_connect(command_ptr<command>(cmd, 1));
    case msg_list_remove:
      remove_record(command_ptr<command>(cmd, 1));
      return 0;
    default:
      // The remaining numbers from 64 to 69 are swallowed here; they would otherwise end in the
      // fatal report of room_connect.
      if (number >= list_protocol_first && number <= list_protocol_last) return 0;
      return room_connect(cmd);
  }
}

std::int32_t scene_device_class::room_connect(command* cmd) {
  scene_device_class& d = scene_device;
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(command_ptr<char>(cmd, 1));
      return 0;
    case msg_player_near:
      return 0;
    case msg_room_visible:
    case msg_room_reached:
      // Both messages lead to the same projection of the environment object; without one they have
      // no effect.
      if (d.environment_present) scene_control.project_dynamic_object(d.environment);
      return 0;
    default:
      d.fatal("E5238", "room_connect: Nem kiertekelheto command !");
  }
}

// ---- text commands -------------------------------------------------------------

void scene_device_class::process(command_line* line) {
  // A false result means that no table entry matched, which is fatal here.
  if (line->dispatch(this, command_table)) return;
  fatal_with("E4013", "process: Ismeretlen szoveges parancs: %s", line->get_text());
}

std::int32_t scene_device_class::process_goto(void* unit, command_line* line) {
  auto* d = static_cast<scene_device_class*>(unit);
  const char* name = line->next_word();
  if (name == nullptr) d->fatal_with("E1003", "process_goto: Nincs megadva a chunk nev ! (%s)", line->get_text());
  set_goto_names(name);
  return 0;
}

std::int32_t scene_device_class::process_environment(void* unit, command_line* line) {
  auto* d = static_cast<scene_device_class*>(unit);
  const char* word = line->next_word();
  // The command without a name removes the environment in force.
  if (word == nullptr) {
    d->remove_environment();
    return 0;
  }
  char name[command_line::text_size];
  copy_text(name, sizeof name, word);
  chunk_connect temporary;
  temporary.init();
  // With a scene linked, its project file is set before loading, so that a name without a file
  // part can be found there.
  if (d->scene_connection.is_linked()) temporary.set_project_file(&d->scene_connection);
  char names[command_line::text_size];
  // The loader gets its own copy, so name stays intact for the two reports below.
  copy_text(names, sizeof names, name);
  if (!temporary.load(names))
    d->fatal_with("E4408", "process_environment: Nem tudtuk betölteni az environment object-et: %s !", name);
  // Checked before the cast to piece below, which would otherwise be applied to an object of
  // another kind.
  if (!temporary.is_object2())
    d->fatal_with("E4409", "process_environment: Az megadott environment object nem object: %s !", name);
  const float scale = next_scale(line);
  // set_environment keeps a scaled clone, so the temporary connection and its object can go right
  // after it.
  d->set_environment(static_cast<piece*>(temporary.get_object()), scale);
  temporary.destroy();
  return 0;
}

std::int32_t scene_device_class::process_color_scale(void* unit, command_line* line) {
  auto* d = static_cast<scene_device_class*>(unit);
  // Only stored here; set_scene hands the values to the textures. Missing words become 1.0, so
  // "color_scale 0.5" gives 0.5, 1.0, 1.0.
  for (float& value : d->colour_scale) value = next_scale(line);
  return 0;
}

// ---- scenes --------------------------------------------------------------------

void scene_device_class::do_goto() {
  // A goto that the switched-on chunk sends makes its own call later.
  const std::int32_t loading = reload;
  // Taken and cleared before anything is sent: a new goto during the sending may set it again, and
  // clearing it later would lose that load.
  reload = 0;
  if (loading) set_scene(file_name);
  command_line on;
  on.construct();
  on.add("on");
  // With no scene linked, as when the first goto names no file, the function falls through to the
  // fatal report.
  if (scene_connection.is_linked()) {
    chunk_connect temporary;
    temporary.init();
    temporary.set_project_file(&scene_connection);
    char names[sizeof chunk_name];
    copy_text(names, sizeof names, chunk_name);
    if (temporary.load(names)) {
      command deliver[2] = {command_word(std::int32_t{msg_command_line}), command_word(&on)};
      temporary.send_command(deliver);
      temporary.destroy();
      // Sent only after a load, and only once the chunk has been switched on; a goto within the
      // loaded scene skips it.
      if (loading) {
        command detect[2] = {command_word(std::int32_t{msg_detect}), command_word(&on)};
        room_point.send(detect);
      }
      return;
    }
    temporary.destroy();
  }
  fatal_with("E4012", "do_goto: Nincs ilyen chunk a scene file-ba: %s !", chunk_name);
}

// Each message goes out before its point is unlinked, since afterwards there would be no peers to
// receive it. The second element list is left alone and outlives the scene.
void scene_device_class::drop_scene() {
  remove_environment();
  command disconnect[2] = {command_word(std::int32_t{msg_disconnect}), command_word(&first_element_point)};
  first_element_point.send(disconnect);
  unlink_all(&first_element_point);
  command remove[1] = {command_word(std::int32_t{msg_remove})};
  room_point.send(remove);
  unlink_all(&room_point);
  // The lighting that goes is the dropped scene's, also when another scene
  // (the option menu's) was in force meanwhile.
  if (auto* record = static_cast<scene_record*>(scene_connection.get_object())) {
    // delete_static_light_effect takes no argument and works on the scene in force, so this record
    // is made current first.
    scene_control.set_scene(record);
    scene_control.delete_static_light_effect();
  }
  scene_control.clear_scene();
  // The scene's elements go with its chunk; those that hold collision models
  // give them back before the arena is rewound under them.
  scene_connection.unload();
  // Gives back everything taken from the arena since set_scene set the mark, so nothing allocated
  // there during the scene may be used after this.
  global_scratch_arena.memory.free_to_mark(scratch_mark);
}

void scene_device_class::set_scene(const char* name) {
  texture::drop_all_copies();
  if (scene_connection.is_linked()) drop_scene();
  // Taken after the old scene is dropped and before the new one loads, so that the next drop_scene
  // rewinds exactly to this state.
  global_scratch_arena.memory.get_mark(&scratch_mark);
  console_write_line("load new scene (");
  console_write(name);
  console_write(")");
  scene_connection.set_project_file_by_name(name);
  char names[] = "Vesk_scene";
  if (!scene_connection.load(names))
    fatal("E1002", "set_scene: A scene definicios chunk-ot (Vesk_scene) nem tudtuk betolteni !");
  console_write_line("precalculate scene statics (");
  console_write(name);
  console_write(") ... ");
  auto* record = static_cast<scene_record*>(scene_connection.get_object());
  // The record must be in force before the static light is precalculated, because that call works
  // on the current scene.
  scene_control.set_scene(record);
  scene_control.precalculate_static_light_effect();
  texture::set_global_color(colour_scale[0], colour_scale[1], colour_scale[2]);
  // Every room is passed together with room_point, the point through which drop_scene later sends
  // msg_remove and do_goto sends msg_detect.
  if (scene_device_hooks.attach_room_excluder != nullptr)
    for (std::uint32_t i = 0; i < record->room_count; ++i)
      scene_device_hooks.attach_room_excluder(&record->rooms[i], &room_point);
  console_write("ready.");
}

// ---- environment ---------------------------------------------------------------

void scene_device_class::unlink_environment_points() {
  // Links and records go together: the records were announced over these links and mean nothing
  // once the object leaves its rooms.
  for (connect_point& point : environment_points) unlink_all(&point);
  clear_records();
}

// May be called without an environment; then only the points are unlinked and the records cleared.
void scene_device_class::remove_environment() {
  if (environment_present) {
    environment->destroy();
    environment = nullptr;
    environment_present = 0;
  }
  unlink_environment_points();
}

void scene_device_class::set_environment(piece* source, float scale) {
  // The old environment is destroyed before the clone is made, so source must not be that
  // environment itself.
  remove_environment();
  piece* copy = source->clone();
  for (vector* axis : {&copy->place.axis_x, &copy->place.axis_y, &copy->place.axis_z})
    *axis = vector{axis->x * scale, axis->y * scale, axis->z * scale};
  // The radii follow the scaled axes: with a scale of 2 a radius of 3 becomes 6. place_environment
  // uses this radius to find the rooms the object reaches.
  copy->radius *= scale;
  for (std::uint32_t i = 0; i < copy->group_count; ++i) copy->groups[i].radius *= scale;
  environment = copy;
  environment_scale = scale;
  unlink_environment_points();
  // Replaces the -1 from scene::init before the environment counts as present. The copy is linked
  // to no room until place_environment runs.
  environment_slot = 0;
  environment_present = 1;
}

// ---- the services --------------------------------------------------------------

void scene::init() {
  scene_device_class& d = scene_device;
  // A repeated init first stops the running device. On the first call built is zero, because the
  // global object has static storage.
  if (d.built) scene::stop();
  d.chunk_point.init(&scene_device_class::chunk);
  d.command_point.init(&scene_device_class::default_connect);
  d.room_point.init(&empty_connect_handler);
  d.first_element_point.init(&empty_connect_handler);
  d.second_element_point.init(&empty_connect_handler);
  for (connect_point& point : d.environment_points) point.init(&scene_device_class::environment_connect);
  d.environment_chain = empty_chain;
  d.environment_slot = -1;
  d.scratch_mark = nullptr;
  d.deferred_pending = 0;
  d.reload = 0;
  d.file_name[0] = 0;
  d.chunk_name[0] = 0;
  d.environment_present = 0;
  d.environment = nullptr;
  d.environment_scale = 1.0f;
  d.scene_connection.init();
  for (float& value : d.colour_scale) value = 1.0f;
  // From here on "scene" elements are handled by chunk, which answers each creation with the same
  // chunk_point.
  active_type_set_handler("scene", &scene_device_class::chunk);
  camera_device_hooks.place_environment = &scene::place_environment;
  d.built = 1;
}

void scene::stop() {
  scene_device_class& d = scene_device;
  if (!d.built) return;
  // Done while the points are still linked, because drop_scene sends its messages through them.
  if (d.scene_connection.is_linked()) d.drop_scene();
  d.scene_connection.destroy();
  // The second element list gets its own message here, at the end of the device, and not at a
  // change of scene.
  command release[2] = {command_word(std::int32_t{msg_disconnect_release}), command_word(&d.second_element_point)};
  d.second_element_point.send(release);
  d.unlink_environment_points();
  unlink_all(&d.room_point);
  unlink_all(&d.first_element_point);
  unlink_all(&d.second_element_point);
  unlink_all(&d.command_point);
  unlink_all(&d.chunk_point);
  d.deferred_pending = 0;
  // Removed only when it is still this function, so a hook installed by someone else stays.
  if (camera_device_hooks.place_environment == &scene::place_environment) camera_device_hooks.place_environment = nullptr;
  d.built = 0;
}

void scene::connect_element_list_1(connect_point* point) { point->connect(&scene_device.first_element_point); }

// Peers on this list stay linked across scene changes, unlike those of list 1, which drop_scene
// disconnects.
void scene::connect_element_list_2(connect_point* point) { point->connect(&scene_device.second_element_point); }

void scene::set_project_file_of(chunk_connect* connection) {
  // Without a linked scene the connection keeps the project file it had.
  if (scene_device.scene_connection.is_linked()) connection->set_project_file(&scene_device.scene_connection);
}

void scene::request_goto(const char* name) {
  set_goto_names(name);
  // Set after the names, because set_goto_names may clear it. This forces a load even when the
  // file is the one already in use.
  scene_device.reload = 1;
}

void scene::reactivate() {
  // Puts the loaded scene back in force in scene_control without loading or precalculating
  // anything; with no scene it does nothing.
  if (!scene_device.scene_connection.is_linked()) return;
  if (auto* record = static_cast<scene_record*>(scene_device.scene_connection.get_object()))
    scene_control.set_scene(record);
}

void scene::place_environment(const place* where) {
  scene_device_class& d = scene_device;
  if (!d.environment_present) return;
  d.environment->in_room = where->in_room;
  // Only the position is taken over; the axes keep the scaling from set_environment, so the object
  // does not turn with the camera.
  d.environment->place.position = where->position;
  // The old links must go before the points are connected again. Outside any room the object stays
  // unlinked and receives no room messages.
  d.unlink_environment_points();
  if (where->in_room == nullptr) return;
  where->in_room->connector.connect(d.environment_slot, &d.environment_points[0]);
  // The first point belongs to the room the object is in; the points from the second on are for
  // the rooms its sphere reaches.
  connect_to_rooms_in_sphere(d.environment_slot, &d.environment_points[1], where, d.environment->radius);
}
