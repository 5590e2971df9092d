// The animation instance: one skeletal model of the store shown in the
// world. It is tied to an animation element of the level, from which it
// learns the model's name and, through the bound bone elements, one scene
// piece per bone; each frame its owner sets a motion and a keyframe, may
// bend bones through the store's matrix operations, and places the pieces.
// Not a unit of its own: it is embedded in its owner. Game thread only.
#pragma once

#include <cstdint>

#include "core/chunk_connect.h"
#include "core/placement.h"
#include "render/scene/room.h"

struct piece;

// One bone of the table: the name text kept by its bone element and the
// piece that shows it (null when the bone element has no object).
struct animation_bone_entry {
  const char* bone_id;
  piece* shape;
};

// The bone-list record {msg_get_bone, model name, filled count, bone count,
// table}: the words of the command, by index.
namespace bone_list_word {
constexpr int model = 1, filled = 2, count = 3, table = 4;
constexpr int size = 5;
}  // namespace bone_list_word

constexpr int animation_motion_name_size = 260;

struct animation_types {
  chunk_connect element_chunk;
  const char* model_name = nullptr;  // the animation element's text
  char motion_name[animation_motion_name_size] = {};
  std::int32_t frame = 0;
  float scale = 1.0f;  // model units times scale give world units
  float inverse_scale = 1.0f;
  std::int32_t bone_count = 0;
  animation_bone_entry* bone_table = nullptr;

  animation_types();
  ~animation_types();
  animation_types(const animation_types&) = delete;
  animation_types& operator=(const animation_types&) = delete;

  void release();
  // Ties the instance to the animation element of that chunk name and
  // builds the bone table; every failure is fatal.
  void load(const char* name);

  void set_motion(const char* name);
  std::int32_t get_frame_count();
  void set_frame(std::int32_t value);
  void matrix_operations_clear();

  // Places every bone piece in the frame of `orientation`'s axes at
  // `position` and hands it to the scene for this frame.
  void place_pieces(const placement* orientation, const place* position);
  int get_bone_piece(piece** out, const char* bone_id);

  int get_bone_matrix(placement* out, const char* bone_id);
  int get_bone_matrix_at(placement* out, const char* motion, std::int32_t at_frame, const char* bone_id);
  int get_bone_position(placement* out, const char* bone_id);
  int get_bone_position_at(placement* out, const char* motion, std::int32_t at_frame, const char* bone_id);

  int bone_position_set(const placement* p, const char* bone_id);
  int bone_position_set_axis(const placement* p, const char* bone_id);
  int bone_position_add(const placement* p, const char* bone_id);
  int bone_position_add_axis(const placement* p, const char* bone_id);
  int bone_position_set_world_matrix(const placement* p, const char* bone_id);
  int bone_position_set_world_matrix_axis(const placement* p, const char* bone_id);
  int bone_position_set_offset(const vector* v, const char* bone_id);
  int bone_position_set_world_matrix_offset(const vector* v, const char* bone_id);
  // Passed on as it stands: the offset is not scaled.
  int bone_position_add_offset(const vector* v, const char* bone_id);

  void set_scale(float value);
  void scale_placement(placement* out, const placement* p) const;
  void unscale_placement(placement* out, const placement* p) const;
  void scale_vector(vector* out, const vector* v) const;
  void unscale_vector(vector* out, const vector* v) const;

  void set_ambient(const vector* colour);
  void set_brightness_resistance(float value);
  void set_faces_value(float value);
  void set_pieces_flag_14(std::int32_t on);
  void set_pieces_flag_7(std::int32_t on);
  void set_pieces_flag_6(std::int32_t on);

  [[noreturn]] void fatal(const char* code, const char* message);
};
