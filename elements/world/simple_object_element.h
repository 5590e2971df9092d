// The simple object ("simple_object"): brings one scene object, the piece of
// an object2 chunk, into play. The object stays where it is or rides on
// another element named by its "follow" line, turning with that element's
// transforms; a dynamic piece is entered into the frame's dynamic objects
// whenever a room that its carrier stands in is drawn, a static one is shown
// and hidden through its hidden flag. Text commands switch it on and off,
// swap the piece, set and turn its axes and colour its faces.
// Its collision shape is an excluder (a sphere or the piece's own model),
// which may hold what rests on it.
#pragma once

#include <cstdint>

#include "core/chunk_connect.h"
#include "core/placement.h"
#include "elements/world/element_type_frame.h"
#include "physics/contain_mover.h"
#include "physics/collision/collision_shapes.h"
#include "physics/excluder.h"
#include "render/scene/room.h"

struct piece;

struct simple_object_element {
  game_element head;
  std::uint32_t on;                // 1: takes part in the world
  std::uint32_t visible;           // 1: drawn
  std::uint32_t excluder_enabled;  // the "flags" line asked for a shape on a loaded object
  std::uint32_t has_object;
  chunk_connect object_chunk;  // the object2 chunk of the shown piece
  piece* shown;                // the chunk's piece or the own copy
  std::uint32_t piece_owned;   // 1: `shown` is the own copy
  placement base_placement;    // a dynamic piece's axes before the operator's transform
  place where;                 // the object's place
  connect_point follow_point;  // linked with the followed element's default point
  contain_mover carrier;       // the object's sphere in the rooms' lists (group 0)
  excluder collision;          // the object's collision shape (inactive without one)

  void construct();
  void destruct();
  void take_piece(piece* p);
  void copy_object();
  void update_hidden();
  void set_shape_active(std::uint32_t active);
  void set_on(std::uint32_t value);
  int is_drawable();
  void move_to_carrier();
  void frame_step();
  void follow_transform(command* cmd);
  void set_matrix_axes(const placement* p);
  void transform_matrix_axes(const placement* p);
  piece* load_object_chunk(const char* name, const char* where, const char* const codes[3]);
  void load(const active_chunk_context* context);
  int read_line(project_file* file, std::int32_t index, const active_chunk_context* context);
  [[noreturn]] void fatal(const char* code, const char* message);

  // Handlers.
  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t contain_mover_owner(void* owner, command* cmd);
  static std::int32_t excluder_owner(void* owner, command* cmd);
  static void process(game_element* element, command_line* line);
};

extern const world_type simple_object_type;
