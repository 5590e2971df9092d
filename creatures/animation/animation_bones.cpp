// The matrix-operation lists and the placement of a bone at a keyframe.
#include <cstring>

#include "core/report.h"
#include "creatures/animation/animation_units.h"

namespace {

// Works out where a bone stands in the model's frame at a keyframe, with adjustments that callers
// register by bone name. The bone_position_ calls push records onto one list per kind of
// operation, and the records stay in force until the lists are cleared. The two placement methods
// follow the parent names from the bone to the root, change each stored local placement by the set
// and add records, and let the world records override the composed result. A bone's index in the
// model also selects its position in a keyframe, so both lists must keep the same order.
void copy_axes(placement* to, const placement* from) {
  to->axis_x = from->axis_x;
  to->axis_y = from->axis_y;
  to->axis_z = from->axis_z;
}

}  // namespace

// ---- filling and emptying the lists ------------------------------------------------------------

namespace {

// Pushes a record naming the bone onto list `which`; the parts that the
// operation stores are copied by the caller.
animation_matrix_operation_class* push_operation(animation_units_class* units, int which, const void* position,
                                                 const char* bone_id, const char* caller) {
  // The position is only tested here, hence the untyped pointer; it may be a placement or a
  // vector, and the caller copies the part it needs.
  if (position == nullptr) {
    library_report(caller, "position paraméter null");
    return nullptr;
  }
  if (bone_id == nullptr) {
    library_report(caller, "bone_id paraméter null");
    return nullptr;
  }
  // The name needs room for its terminator, so one of exactly animation_name_size characters is
  // already refused, without a report.
  if (std::strlen(bone_id) >= static_cast<std::size_t>(animation_name_size)) return nullptr;
  animation_matrix_operation_class* record = units->chain.add(&units->matrix_lists[which], caller);
  if (record == nullptr) return nullptr;
  std::memcpy(record->bone_id, bone_id, std::strlen(bone_id) + 1);
  // Parts that the caller does not copy stay neutral instead of holding leftover memory.
  placement::identity(&record->position);
  return record;
}

// For the lists whose records give both axes and position. Like the two pushes below, it returns 1
// when the record was stored and 0 when it was refused.
int push_whole(animation_units_class* units, int which, const placement* position, const char* bone_id,
               const char* caller) {
  animation_matrix_operation_class* r = push_operation(units, which, position, bone_id, caller);
  if (r == nullptr) return 0;
  r->position = *position;
  return 1;
}

// Stores the turn alone; the position in the given placement is ignored.
int push_axes(animation_units_class* units, int which, const placement* position, const char* bone_id,
              const char* caller) {
  animation_matrix_operation_class* r = push_operation(units, which, position, bone_id, caller);
  if (r == nullptr) return 0;
  copy_axes(&r->position, position);
  return 1;
}

// Stores the offset alone; the record's axes remain identity.
int push_offset(animation_units_class* units, int which, const vector* position, const char* bone_id,
                const char* caller) {
  animation_matrix_operation_class* r = push_operation(units, which, position, bone_id, caller);
  if (r == nullptr) return 0;
  r->position.position = *position;
  return 1;
}

}  // namespace

// Replaces the bone's stored local placement. For the same bone it takes precedence over records
// from the _axis and _offset forms, whichever was pushed first.
int animation_units_class::bone_position_set(const placement* position, const char* bone_id) {
  return push_whole(this, matrix_list::set, position, bone_id, "animation_units_class::bone_position_set");
}
int animation_units_class::bone_position_set_axis(const placement* position, const char* bone_id) {
  return push_axes(this, matrix_list::set_axis, position, bone_id, "animation_units_class::bone_position_set_axis");
}
int animation_units_class::bone_position_set_offset(const vector* position, const char* bone_id) {
  return push_offset(this, matrix_list::set_offset, position, bone_id,
                     "animation_units_class::bone_position_set_offset");
}
// Composed onto the local placement after the set records have been applied, so a set and an add
// for one bone both take effect.
int animation_units_class::bone_position_add(const placement* position, const char* bone_id) {
  return push_whole(this, matrix_list::add, position, bone_id, "animation_units_class::bone_position_add");
}
int animation_units_class::bone_position_add_axis(const placement* position, const char* bone_id) {
  return push_axes(this, matrix_list::add_axis, position, bone_id, "animation_units_class::bone_position_add_axis");
}
int animation_units_class::bone_position_add_offset(const vector* position, const char* bone_id) {
  return push_offset(this, matrix_list::add_offset, position, bone_id,
                     "animation_units_class::bone_position_add_offset");
}
// Given in the model's frame, not the parent's. It overrides what the ancestors would give, and
// bones further down the chain are composed from it.
int animation_units_class::bone_position_set_world_matrix(const placement* position, const char* bone_id) {
  return push_whole(this, matrix_list::set_world, position, bone_id,
                    "animation_units_class::bone_position_set_world_matrix");
}
int animation_units_class::bone_position_set_world_matrix_axis(const placement* position, const char* bone_id) {
  return push_axes(this, matrix_list::set_world_axis, position, bone_id,
                   "animation_units_class::bone_position_set_world_matrix_axis");
}
int animation_units_class::bone_position_set_world_matrix_offset(const vector* position, const char* bone_id) {
  return push_offset(this, matrix_list::set_world_offset, position, bone_id,
                     "animation_units_class::bone_position_set_world_matrix_offset");
}

// Ends the effect of the registered operations; the keyframes were never changed, so the stored
// animation shows again.
int animation_units_class::matrix_operations_clear_all() {
  for (animation_matrix_operation_class*& list : matrix_lists)
    if (list != nullptr) chain.destroy_list(&list, "animation_units_class::matrix_operations_clear_all");
  return 1;
}

// Only forgets the heads and frees nothing, so it is meant for lists that hold no records yet; use
// matrix_operations_clear_all for filled ones.
void animation_units_class::matrix_operations_init() {
  for (animation_matrix_operation_class*& list : matrix_lists) list = nullptr;
}

// ---- lookups ---------------------------------------------------------------------------------------

int animation_units_class::bone_get_pointer_by_id(animation_matrix_operation_class** result,
                                                  animation_matrix_operation_class* list, const char* bone_id) {
  // A bone without a record is not an error: the answer is 1 with a null result. 0 is kept for a
  // null name or a failed step along the list, so callers must check both the return value and the
  // pointer.
  const char* caller = "animation_units_class::bone_get_pointer_by_id";
  if (bone_id == nullptr) {
    library_report(caller, "bone_id paraméter null");
    return 0;
  }
  *result = nullptr;
  std::int32_t counter = 0;
  for (animation_matrix_operation_class* r = list; r != nullptr;) {
    // The first match in list order wins; further records for the same bone in this list have no
    // effect.
    if (std::strcmp(r->bone_id, bone_id) == 0) {
      *result = r;
      return 1;
    }
    if (!chain.next_element(&r, &counter, caller)) return 0;
  }
  return 1;
}

int animation_units_class::bone_get_additional_matrix(const placement** result, int first_list, int second_list,
                                                      const char* bone_id) {
  *result = nullptr;
  // The first list has priority, and the second is searched only when the first holds nothing for
  // the bone. With a record in both set and set_axis, for example, the one from set is used. The
  // caller must take only the part, axes or position, that the second list stores.
  animation_matrix_operation_class* found = nullptr;
  if (!bone_get_pointer_by_id(&found, matrix_lists[first_list], bone_id)) return 0;
  if (found == nullptr && !bone_get_pointer_by_id(&found, matrix_lists[second_list], bone_id)) return 0;
  if (found != nullptr) *result = &found->position;
  return 1;
}

int animation_units_class::bone_get_parent_id(const char** result, const char* model_name, const char* bone_id) {
  // Three answers: 1 when the bone is found, 0 for a null name, -1 when the model or the bone is
  // unknown. The parent name returned points into the model's own record, and it is empty for a
  // root bone.
  if (bone_id == nullptr) {
    animation_warning("animation_units_class::bone_get_parent_id", "bone_id_to_be_searched paraméter null");
    return 0;
  }
  animation_model_class* model = model_find(model_name);
  if (model == nullptr) return -1;
  std::int32_t n = 0;
  for (animation_bone_class* bone = model->first_bone; bone != nullptr && n < animation_list_limit;
       bone = bone->next, ++n)
    if (std::strcmp(bone->bone_id, bone_id) == 0) {
      *result = bone->parent_id;
      return 1;
    }
  return -1;
}

int animation_units_class::keyframe_bone_position_by_index(placement* out, const animation_motion_class* motion,
                                                           std::int32_t keyframe_index, std::int32_t bone_index) {
  // Index 0 is the first record. In a keyframe with three positions, index 2 takes two steps and
  // succeeds, while index 3 runs off the end and gives 0.
  if (bone_index < 0 || bone_index >= animation_list_limit) return 0;
  const animation_keyframe_class* keyframe =
      keyframe_searching_by_index(const_cast<animation_motion_class*>(motion), keyframe_index);
  if (keyframe == nullptr) return 0;
  const animation_bone_position_class* p = keyframe->first_bone_position;
  for (std::int32_t n = 0; p != nullptr && n < bone_index; ++n) p = p->next;
  if (p == nullptr) return 0;
  *out = p->position;
  return 1;
}

int animation_units_class::bone_position_get_pointer(animation_bone_position_class** result, const char* model_name,
                                                     const char* motion_name, std::int32_t keyframe_index,
                                                     const char* bone_id) {
  // Hands out the stored record itself, so writing through the result changes the animation for
  // everyone who reads this keyframe. bone_position_get gives a copy instead.
  const char* caller = "animation_units_class::bone_position_get_pointer";
  if (model_name == nullptr) {
    animation_warning(caller, "model_to_search paraméter null");
    return 0;
  }
  if (motion_name == nullptr) {
    animation_warning(caller, "motion_to_search paraméter null");
    return 0;
  }
  if (bone_id == nullptr) {
    animation_warning(caller, "bone_id paraméter null");
    return 0;
  }
  animation_keyframe_class* keyframe = keyframe_searching_by_index(motion_find(model_name, motion_name), keyframe_index);
  // The index comes from the model's bone list and is then counted off in the keyframe's position
  // list.
  std::int32_t bone_index = 0;
  if (keyframe == nullptr || !bone_get_index(&bone_index, model_name, bone_id)) return 0;
  animation_bone_position_class* p = keyframe->first_bone_position;
  std::int32_t counter = 0;
  for (std::int32_t n = 0; n < bone_index; ++n)
    if (!chain.next_element(&p, &counter, caller)) return 0;
  if (p == nullptr) return 0;
  *result = p;
  return 1;
}

int animation_units_class::bone_position_get(placement* out, const char* model_name, const char* motion_name,
                                             std::int32_t keyframe_index, const char* bone_id) {
  animation_bone_position_class* p = nullptr;
  if (!bone_position_get_pointer(&p, model_name, motion_name, keyframe_index, bone_id)) return 0;
  *out = p->position;
  return 1;
}

// ---- manipulation -----------------------------------------------------------------------------------

int animation_units_class::bone_local_matrix_manipulate(placement* local, const char* bone_id) {
  // Set records replace parts of the local placement first, then add records are composed onto the
  // outcome. Axes and offset are looked up separately, so one may come from a whole record and the
  // other be absent.
  const placement* axes = nullptr;
  const placement* offset = nullptr;
  if (!bone_get_additional_matrix(&axes, matrix_list::set, matrix_list::set_axis, bone_id) ||
      !bone_get_additional_matrix(&offset, matrix_list::set, matrix_list::set_offset, bone_id))
    return 0;
  if (axes != nullptr) copy_axes(local, axes);
  if (offset != nullptr) local->position = offset->position;
  // Each lookup clears its result before searching, so nothing found among the set records is
  // carried over into the add step.
  if (!bone_get_additional_matrix(&axes, matrix_list::add, matrix_list::add_axis, bone_id) ||
      !bone_get_additional_matrix(&offset, matrix_list::add, matrix_list::add_offset, bone_id))
    return 0;
  if (axes == nullptr && offset == nullptr) return 1;
  placement added;
  placement::identity(&added);
  if (axes != nullptr) copy_axes(&added, axes);
  if (offset != nullptr) added.position = offset->position;
  // The local placement is taken through the added one, so the addition works in the parent's
  // frame: a local position of (1, 0, 0) with an added offset of (0, 2, 0) gives (1, 2, 0), and an
  // added turn also turns the local position about the parent's origin.
  placement::compose(local, &added);
  return 1;
}

int animation_units_class::bone_world_matrix_manipulate(const placement** world_axes, const placement** world_position,
                                                        const char* bone_id) {
  // Only reports the overrides and applies nothing, because the two placement methods use them at
  // different moments. A null pointer means that part has no override.
  return bone_get_additional_matrix(world_axes, matrix_list::set_world, matrix_list::set_world_axis, bone_id) &&
         bone_get_additional_matrix(world_position, matrix_list::set_world, matrix_list::set_world_offset, bone_id);
}

// ---- the placement of a bone ------------------------------------------------------------------------

namespace {

// The first bone of that name among the model's first 100 and its index:
// what the index and parent lookups by name give, in one walk of the list
// (the placement asks for both at every level of a chain).
const animation_bone_class* bone_in_model(const animation_model_class* model, const char* bone_id,
                                          std::int32_t* index) {
  // The index is written only on a match, so it must not be used when null comes back.
  std::int32_t n = 0;
  for (const animation_bone_class* bone = model->first_bone; bone != nullptr && n < animation_list_limit;
       bone = bone->next, ++n)
    if (std::strcmp(bone->bone_id, bone_id) == 0) {
      *index = n;
      return bone;
    }
  return nullptr;
}

// The motion of that name among the model's first 100.
animation_motion_class* motion_in_model(const animation_model_class* model, const char* motion_name) {
  // Accepts a null model, which lets callers pass on the result of model_find and check both
  // pointers together afterwards.
  if (model == nullptr || motion_name == nullptr) return nullptr;
  std::int32_t n = 0;
  for (animation_motion_class* m = model->first_motion; m != nullptr && n < animation_list_limit; m = m->next, ++n)
    if (std::strcmp(m->name, motion_name) == 0) return m;
  return nullptr;
}

// 1 when no matrix operation is given: the stored animation as it stands.
int no_operations(const animation_units_class* units) {
  // A record for any bone at all counts, not just for those in the chain being placed.
  for (const animation_matrix_operation_class* list : units->matrix_lists)
    if (list != nullptr) return 0;
  return 1;
}

// The bone position of that index in a keyframe (at most 100).
const placement* position_in_keyframe(const animation_keyframe_class* keyframe, std::int32_t index) {
  // Null for an index out of range and also for a keyframe with fewer positions than the model has
  // bones.
  if (index < 0 || index >= animation_list_limit) return nullptr;
  const animation_bone_position_class* p = keyframe->first_bone_position;
  for (std::int32_t n = 0; p != nullptr && n < index; ++n) p = p->next;
  return p ? &p->position : nullptr;
}

}  // namespace

int animation_units_class::keyframe_get_bone_position_reverse(placement* out, const char* model_name,
                                                              const char* motion_name, std::int32_t keyframe_index,
                                                              const char* bone_id) {
  if (out == nullptr || bone_id == nullptr) return 0;
  const animation_model_class* model = model_find(model_name);
  animation_motion_class* motion = motion_in_model(model, motion_name);
  if (model == nullptr || motion == nullptr) return 0;
  const animation_keyframe_class* keyframe = keyframe_searching_by_index(motion, keyframe_index);
  if (keyframe == nullptr) return 0;
  // The ancestry from the bone up (at most 100), then composed from the
  // root down.
  struct entry {
    const placement* local;
    const char* name;
  };
  // Holds pointers into the keyframe and the model, no copies. For a hand on an arm on the root,
  // entry 0 is the hand, 1 the arm and 2 the root, so counting down from depth - 1 starts at the
  // root.
  entry chain_up[animation_list_limit];
  std::int32_t depth = 0;
  const char* current = bone_id;
  // The limit also keeps a parent chain that loops back on itself from running past the end of
  // chain_up.
  while (depth < animation_list_limit) {
    std::int32_t index = 0;
    const animation_bone_class* bone = bone_in_model(model, current, &index);
    if (bone == nullptr) return 0;
    chain_up[depth].local = position_in_keyframe(keyframe, index);
    if (chain_up[depth].local == nullptr) return 0;
    chain_up[depth].name = current;
    ++depth;
    // An empty parent name marks the root.
    if (bone->parent_id[0] == '\0') break;
    current = bone->parent_id;
  }
  placement world;
  placement::identity(&world);
  // With all lists empty the lookups at every level can be skipped; the result is the same as from
  // the loop below.
  if (no_operations(this)) {
    // World is the parent's placement going in and the bone's coming out. With no turns, a root at
    // (0, 10, 0), an arm at (1, 0, 0) and a hand at (2, 0, 0) give (3, 10, 0).
    for (std::int32_t i = depth - 1; i >= 0; --i) placement::compose(&world, chain_up[i].local, &world);
    *out = world;
    return 1;
  }
  for (std::int32_t i = depth - 1; i >= 0; --i) {
    // A copy, because the manipulation writes into it and the keyframe must stay as stored.
    placement local = *chain_up[i].local;
    if (!bone_local_matrix_manipulate(&local, chain_up[i].name)) return 0;
    placement::compose(&world, &local, &world);
    const placement* axes = nullptr;
    const placement* position = nullptr;
    if (!bone_world_matrix_manipulate(&axes, &position, chain_up[i].name)) return 0;
    // Overrides come after the composition and before the next bone down, so the descendants
    // inherit them. In the example above, a world offset of (5, 5, 5) on the arm puts the hand at
    // (7, 5, 5).
    if (axes != nullptr) copy_axes(&world, axes);
    if (position != nullptr) world.position = position->position;
  }
  *out = world;
  return 1;
}

int animation_units_class::keyframe_get_bone_position(placement* out, const char* model_name, const char* motion_name,
                                                      const char* bone_id, std::int32_t keyframe_index) {
  // Walks from the bone up to the root and composes on the way, so it needs no array of ancestors
  // and can stop early once a world override fixes the frame.
  if (out == nullptr || bone_id == nullptr) return 0;
  const animation_model_class* model = model_find(model_name);
  animation_motion_class* motion = motion_in_model(model, motion_name);
  if (model == nullptr || motion == nullptr) return 0;
  const animation_keyframe_class* keyframe = keyframe_searching_by_index(motion, keyframe_index);
  if (keyframe == nullptr) return 0;
  placement result;
  placement::identity(&result);
  const placement* world_axes = nullptr;
  const placement* world_position = nullptr;
  const char* current = bone_id;
  for (std::int32_t depth = 0;; ++depth) {
    // A chain that has not reached its root within the limit, such as one that loops, gives 0 and
    // leaves out untouched.
    if (depth >= animation_list_limit) return 0;
    std::int32_t index = 0;
    const animation_bone_class* bone = bone_in_model(model, current, &index);
    const placement* stored = bone ? position_in_keyframe(keyframe, index) : nullptr;
    // Covers an unknown bone as well as a missing position, so bone is known to be non-null from
    // here on.
    if (stored == nullptr) return 0;
    placement local = *stored;
    if (!bone_local_matrix_manipulate(&local, current)) return 0;
    const placement* axes = nullptr;
    const placement* position = nullptr;
    if (!bone_world_matrix_manipulate(&axes, &position, current)) return 0;
    // The walk starts at the bone, so the override nearest to it is met first and later ones from
    // higher ancestors do not replace it.
    if (world_axes == nullptr) world_axes = axes;
    if (world_position == nullptr) world_position = position;
    // Once both parts are known, neither this level's local placement nor the rest of the ancestry
    // is needed. If the arm has a whole world record at (5, 5, 5) without a turn, the hand's (2,
    // 0, 0) is composed onto it, giving (7, 5, 5). If the bone asked for has the record, result is
    // still identity and the record itself comes out.
    if (world_axes != nullptr && world_position != nullptr) {
      placement frame;
      frame.position = world_position->position;
      copy_axes(&frame, world_axes);
      placement::compose(&result, &frame);
      *out = result;
      return 1;
    }
    // Result is the placement relative to the level just passed; taking it through this local
    // placement makes it relative to the next parent up.
    placement::compose(&result, &local);
    if (bone->parent_id[0] == '\0') break;
    current = bone->parent_id;
  }
  // At most one of the two pointers is set here, since having both would have returned from inside
  // the loop.
  if (world_axes != nullptr) copy_axes(&result, world_axes);
  if (world_position != nullptr) result.position = world_position->position;
  *out = result;
  return 1;
}
