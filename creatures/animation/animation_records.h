// The records of the animation store: models, bones, motions, keyframes,
// bone positions and per-bone matrix operations, each in a singly linked
// list pushed at the front; and the list class that makes, walks and frees
// them on the standard heap. No file format here (animation_file.h).
#pragma once

#include <cstdint>

#include "core/placement.h"

// Names are zero-ended texts of at most 63 characters in 64-byte fields.
constexpr int animation_name_size = 64;
// The search and walking limits of a list: 100 records, 6000 for keyframes.
constexpr std::int32_t animation_list_limit = 100;
constexpr std::int32_t animation_keyframe_limit = 6000;

struct animation_bone_position_class {
  placement position;  // the bone's placement in its parent's frame at one keyframe
  animation_bone_position_class* next;
};

struct animation_keyframe_class {
  placement projection_point;  // kept with the keyframe; the bone placement does not use it
  animation_bone_position_class* first_bone_position;
  animation_keyframe_class* next;
};

struct animation_bone_class {
  float number;
  char bone_id[animation_name_size];
  char parent_id[animation_name_size];  // empty for a root bone
  animation_bone_class* next;
};

struct animation_motion_class {
  char name[animation_name_size];
  std::uint32_t header_word;
  std::uint32_t spare_word;  // carried by the file, never read by the store
  animation_keyframe_class* first_keyframe;
  animation_motion_class* next;
};

struct animation_model_class {
  char name[animation_name_size];
  animation_bone_class* first_bone;
  animation_motion_class* first_motion;
  animation_model_class* next;
};

struct animation_matrix_operation_class {
  char bone_id[animation_name_size];
  placement position;
  animation_matrix_operation_class* next;
};

// The class name and walking limit of each record kind, for the reports.
template <class Record>
struct animation_record_kind;
template <>
struct animation_record_kind<animation_model_class> {
  static constexpr const char* name = "animation_model_class";
  static constexpr std::int32_t limit = animation_list_limit;
};
template <>
struct animation_record_kind<animation_bone_class> {
  static constexpr const char* name = "animation_bone_class";
  static constexpr std::int32_t limit = animation_list_limit;
};
template <>
struct animation_record_kind<animation_motion_class> {
  static constexpr const char* name = "animation_motion_class";
  static constexpr std::int32_t limit = animation_list_limit;
};
template <>
struct animation_record_kind<animation_keyframe_class> {
  static constexpr const char* name = "animation_keyframe_class";
  static constexpr std::int32_t limit = animation_keyframe_limit;
};
template <>
struct animation_record_kind<animation_bone_position_class> {
  static constexpr const char* name = "animation_bone_position_class";
  static constexpr std::int32_t limit = animation_list_limit;
};
template <>
struct animation_record_kind<animation_matrix_operation_class> {
  static constexpr const char* name = "animation_matrix_operation_class";
  static constexpr std::int32_t limit = animation_list_limit;
};

// The list operations: 1 success, 0 failure (reported through
// library_report under the caller's name). A list is the address of its
// head word.
struct animation_chain_class {
  // A new zeroed record pushed at the front; null when the heap refuses.
  template <class Record>
  Record* add(Record** list, const char* caller);
  // Unlinks and frees the head record.
  template <class Record>
  int destroy(Record** list, const char* caller);
  // Frees the records from the head, at most the kind's limit; 1 when the
  // list is then empty.
  template <class Record>
  int destroy_list(Record** list, const char* caller);
  // Moves the cursor on and counts; 0 for an empty cursor or once the
  // counter has reached the kind's limit (the cursor has moved).
  template <class Record>
  int next_element(Record** cursor, std::int32_t* counter, const char* caller);
};
