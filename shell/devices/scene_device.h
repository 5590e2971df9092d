// The scene device: the one global unit that owns the scene being played. A
// deferred "goto" drops the old scene, loads the level's "Vesk_scene" chunk
// and switches the named chunk on; it also keeps the environment piece that
// follows the camera, the textures' colour scale and the two element lists.
// It draws nothing and builds no collision itself: each room of a new scene
// gets physics' room excluder (room_excluder_attach, through
// scene_device_hooks, shell/shell_hooks.h, which the tests may point at a
// stand-in).
#pragma once

#include <cstdint>

#include "core/chunk_connect.h"
#include "core/command_line.h"
#include "core/connect.h"
#include "core/project_file.h"
#include "shell/shell_hooks.h"  // scene_device_hooks

struct piece;
struct place;
struct room;

// The chunk that every level's project file holds its scene in.
constexpr const char* scene_chunk_name = "Vesk_scene";

struct scene_device_class {
  connect_point chunk_point;    // chunk: the "scene" element type
  connect_point command_point;  // default_connect: text commands, the deferred call
  chunk_connect scene_connection;  // holds "Vesk_scene" of the loaded level
  connect_point room_point;     // one room excluder per room of the scene
  char* scratch_mark;           // the collision scratch arena at the scene's load
  connect_point first_element_point;   // elements of the scene: msg_disconnect
  connect_point second_element_point;  // elements of the game: msg_disconnect_release
  std::int32_t deferred_pending;
  std::int32_t reload;  // 1: the next goto loads its file
  char file_name[project_file_name_size + 1];
  // A goto's name is one word of a command line, so the chunk part fits.
  char chunk_name[command_line::text_size];
  std::int32_t environment_present;
  piece* environment;  // the device's own copy
  float environment_scale;
  connect_point environment_points[2];  // room_connect behind the list front
  std::uintptr_t environment_chain;     // records announced by msg_list_add
  std::int32_t environment_slot;        // -1 at start, 0 once an environment is set
  float colour_scale[3];
  std::int32_t built;  // 1 between init and stop

  // Handlers.
  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t environment_connect(connect_point* point, command* cmd);
  static std::int32_t room_connect(command* cmd);

  // Text commands.
  static std::int32_t process_goto(void* unit, command_line* line);
  static std::int32_t process_environment(void* unit, command_line* line);
  static std::int32_t process_color_scale(void* unit, command_line* line);

  void process(command_line* line);
  void do_goto();
  void set_scene(const char* name);
  void drop_scene();
  void set_environment(piece* source, float scale);
  void remove_environment();
  void unlink_environment_points();
  // The name piece of the reports: "(scene:<file>)" or "(nincs)".
  void name_piece(char* text, std::size_t size) const;
  [[noreturn]] void fatal(const char* code, const char* message);
  [[noreturn]] void fatal_with(const char* code, const char* format, const char* text);
};

extern scene_device_class scene_device;

namespace scene {
// Called when the active description is loaded: the points unlinked, no
// scene, colour scale 1.0, the "scene" element type and the camera device's
// environment hook registered.
void init();
// At the game's stop: the scene dropped, msg_disconnect_release to the
// second element list, every point of the device unlinked.
void stop();
void connect_element_list_1(connect_point* point);
void connect_element_list_2(connect_point* point);
// The connection takes the loaded scene's project file (nothing without a
// scene), so that an element resolves bare chunk names in its level.
void set_project_file_of(chunk_connect* connection);
// As the text command "goto name", and the file is loaded again even when it
// is the current one.
void request_goto(const char* name);
// The loaded scene becomes the scene control's active scene again.
void reactivate();
// A new view position: the environment moves there and links into the
// rooms around it.
void place_environment(const place* where);
}  // namespace scene
