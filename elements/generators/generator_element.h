// The generator ("generator"): a level's or a weapon's source of generated
// pieces. Reads its 24 parameter lines into its device and the device's
// generating info, answers its place, and turns the messages of the weapon
// logic and of ending pieces into device operations; its text commands are
// the device's. A generator without a room (a weapon's) outlives a change of
// scene, which only takes its pieces. Game thread only.
#pragma once

#include <cstdint>

#include "core/active_chunk.h"
#include "elements/generators/generator_device.h"
#include "elements/world/element_type_frame.h"

struct generator_element {
  game_element head;
  std::uint32_t has_room;  // 1 when loaded with a room
  // 1 while the default point is on the scene device's first element list.
  // The device forgets that list at each change of scene, so a generator
  // without a room joins it again when it is next used.
  std::uint32_t in_scene_list;
  generator_device device;

  void construct();
  void destruct();
  void load(const active_chunk_context* context);
  int read_line(project_file* file, std::int32_t index, const active_chunk_context* context);
  void chunk_get_position(command* cmd);
  [[noreturn]] void fatal(const char* code, const char* message);

  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t generator(void* element, command* cmd);
  static void process(game_element* element, command_line* line);
};

extern const world_type generator_type;
