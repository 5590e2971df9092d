// The animation store: the one global `animation_units` holding every
// skeletal model of the run (bones, motions, keyframes, bone positions),
// the nine per-bone matrix-operation lists through which the game bends
// single bones, and the placement of a bone at a keyframe. Operations
// return 1 for success and 0 (a few -1) for failure, reported through
// library_report; a few queries write a warning to the output dialog.
// Game thread only; no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/placement.h"
#include "creatures/animation/animation_file.h"
#include "creatures/animation/animation_records.h"

// The nine matrix-operation lists, in their order.
namespace matrix_list {
constexpr int set = 0, set_axis = 1, set_offset = 2;
constexpr int add = 3, add_axis = 4, add_offset = 5;
constexpr int set_world = 6, set_world_axis = 7, set_world_offset = 8;
constexpr int count = 9;
}  // namespace matrix_list

struct animation_units_class {
  animation_chain_class chain;
  animation_units_store_class store;
  animation_model_class* first_model = nullptr;
  animation_matrix_operation_class* matrix_lists[matrix_list::count] = {};

  // ---- creation ----
  int model_create(const char* model_name);
  int model_attach_bone(const char* model_name, const char* bone_id, const char* parent_id, float number);
  int motion_create_header(const char* model_name, const char* motion_name, std::uint32_t header_word);
  int motion_attach_keyframe(const char* model_name, const char* motion_name, const placement* projection_point);
  // Into the motion's first keyframe (the one attached last), or into the
  // keyframe of that index.
  int keyframe_insert_bone_position(const char* model_name, const char* motion_name, const placement* position);
  int keyframe_insert_bone_position(const char* model_name, const char* motion_name, std::int32_t keyframe_index,
                                    const placement* position);

  // ---- building from record trees (lists in reverse of the wanted order) ----
  int model_add_bones(const char* model_name, const animation_bone_class* first_bone);
  int model_add_bone_positions(const char* model_name, const char* motion_name,
                               const animation_bone_position_class* first_bone_position);
  int model_add_keyframe(const char* model_name, const char* motion_name, const animation_keyframe_class* keyframe);
  int model_add_keyframes(const char* model_name, const char* motion_name,
                          const animation_keyframe_class* first_keyframe);
  int model_add_motion(const char* model_name, const animation_motion_class* motion);
  int model_add_motions(const animation_model_class* model);
  int model_add_from_chain(const animation_model_class* model);

  // ---- queries ----
  int model_search(const char* model_name);
  int motion_search(const char* model_name, const char* motion_name);
  int bone_get_quantity(std::int32_t* count, const char* model_name);
  int motion_get_quantity(std::int32_t* count, const char* model_name);
  int keyframe_get_quantity(std::int32_t* count, const char* model_name, const char* motion_name);
  int motion_get_name(char* text, std::size_t size, std::int32_t motion_index, const char* model_name);
  int bone_get_by_index(const char** bone_id, const char** parent_id, float* number, const char* model_name,
                        std::int32_t bone_index);
  int bone_check_occurence(std::int32_t* count, const char* model_name, const char* bone_id, const char* parent_id,
                           float number);
  int keyframe_get_projection_position(placement* out, const char* model_name, const char* motion_name,
                                       std::int32_t keyframe_index);

  animation_model_class* model_find(const char* model_name);
  animation_model_class** model_find_link(const char* model_name);
  animation_motion_class* motion_find(const char* model_name, const char* motion_name);
  animation_motion_class** motion_find_link(const char* model_name, const char* motion_name);
  animation_keyframe_class* keyframe_searching_by_index(animation_motion_class* motion, std::int32_t index);
  animation_keyframe_class** keyframe_find_link(animation_motion_class* motion, std::int32_t index);
  animation_keyframe_class** keyframe_get_pointer_by_index(const char* model_name, const char* motion_name,
                                                           std::int32_t index);
  int bone_get_index(std::int32_t* index, const char* model_name, const char* bone_id);

  // ---- deletion (by the link word that holds the record) ----
  int model_delete(animation_model_class** link);
  int model_delete_motions(animation_model_class** link);
  int model_delete_bones(animation_model_class** link);
  int motion_delete(animation_motion_class** link);
  int motion_delete_keyframes(animation_motion_class** link);
  int keyframe_delete(animation_keyframe_class** link);
  int keyframe_delete_bone_positions(animation_keyframe_class** link);
  int bone_position_delete(animation_bone_position_class** link);
  int model_delete_by_name(const char* model_name);
  int motion_delete(const char* model_name, const char* motion_name);
  int motion_delete_keyframes(const char* model_name, const char* motion_name);
  int keyframe_delete(const char* model_name, const char* motion_name, std::int32_t keyframe_index);
  int model_delete_all();

  // ---- files ----
  int model_file_check(std::int32_t* exist, const char* model_name);
  // Reads name + ".anim" and rebuilds its model in the store.
  int model_load(const char* model_name);
  int model_load_with_one_anim_file(const char* model_name);
  int model_load_with_more_anim_files(const char* model_name);
  // The same from the bytes of a file in memory.
  int model_load_memory(const void* data, std::size_t size);
  int model_save(const char* model_name);
  // Rebuilds the model of a list that the reader made (`read` its result)
  // and frees the list.
  int rebuild_read_model(animation_model_class** read_list, int read);

  // ---- matrix operations (for every bone of that name in every model) ----
  int bone_position_set(const placement* position, const char* bone_id);
  int bone_position_set_axis(const placement* position, const char* bone_id);
  int bone_position_set_offset(const vector* position, const char* bone_id);
  int bone_position_add(const placement* position, const char* bone_id);
  int bone_position_add_axis(const placement* position, const char* bone_id);
  int bone_position_add_offset(const vector* position, const char* bone_id);
  int bone_position_set_world_matrix(const placement* position, const char* bone_id);
  int bone_position_set_world_matrix_axis(const placement* position, const char* bone_id);
  int bone_position_set_world_matrix_offset(const vector* position, const char* bone_id);
  int matrix_operations_clear_all();
  void matrix_operations_init();

  int bone_get_pointer_by_id(animation_matrix_operation_class** result, animation_matrix_operation_class* list,
                             const char* bone_id);
  // The record of the first list that names the bone, or null.
  int bone_get_additional_matrix(const placement** result, int first_list, int second_list, const char* bone_id);
  int bone_get_parent_id(const char** result, const char* model_name, const char* bone_id);
  int keyframe_bone_position_by_index(placement* out, const animation_motion_class* motion,
                                      std::int32_t keyframe_index, std::int32_t bone_index);
  int bone_position_get_pointer(animation_bone_position_class** result, const char* model_name,
                                const char* motion_name, std::int32_t keyframe_index, const char* bone_id);
  int bone_position_get(placement* out, const char* model_name, const char* motion_name, std::int32_t keyframe_index,
                        const char* bone_id);

  int bone_local_matrix_manipulate(placement* local, const char* bone_id);
  int bone_world_matrix_manipulate(const placement** world_axes, const placement** world_position, const char* bone_id);

  // The bone's placement in the model's frame: composed from the root down
  // (the game's form), or from the bone up.
  int keyframe_get_bone_position_reverse(placement* out, const char* model_name, const char* motion_name,
                                         std::int32_t keyframe_index, const char* bone_id);
  int keyframe_get_bone_position_reverse(placement* out, const char* model_name, const char* motion_name,
                                         const char* bone_id, std::int32_t keyframe_index) {
    return keyframe_get_bone_position_reverse(out, model_name, motion_name, keyframe_index, bone_id);
  }
  int keyframe_get_bone_position(placement* out, const char* model_name, const char* motion_name, const char* bone_id,
                                 std::int32_t keyframe_index);

  animation_units_class() = default;
  ~animation_units_class();
};

extern animation_units_class animation_units;

// The warning of a query given no name: a line on the output dialog (the
// program goes on; no box waits for a click).
void animation_warning(const char* title, const char* text);
