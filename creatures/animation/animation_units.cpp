/*
 * Keeps animation models in memory as nested singly linked lists under first_model: a model owns
 * bones and motions, a motion owns keyframes, a keyframe owns bone positions. Creating calls push
 * at the front, so index 0 is the record added last. Deleting calls work on links, the address of
 * the pointer that leads to a record, and free the children before their owner. Loading reads a
 * file into a separate list through store, rebuilds it with the same creating calls and then frees
 * the read list. Pointers into the lists hold only until their record is deleted.
 */
#include "creatures/animation/animation_units.h"

#include <cstring>

#include "core/report.h"
#include "platform/output_dialog.h"

animation_units_class animation_units;

void animation_warning(const char* title, const char* text) {
  output_dialog.write_line(title);
  output_dialog.write(": ");
  output_dialog.write(text);
}

namespace {

// Returns 1 when the argument is null, after reporting it, so that callers can chain several tests
// with || and stop at the first null one.
int missing(const void* argument, const char* caller, const char* text) {
  if (argument != nullptr) return 0;
  library_report(caller, text);
  return 1;
}

// A name for a creating operation: 1 to 63 characters.
int name_fits(const char* name) { return std::strlen(name) < static_cast<std::size_t>(animation_name_size); }

// Does not check the length: the name must have passed name_fits, or it would run past the 64-byte
// field. Clearing the field first leaves zeros behind the terminator.
void copy_name(char* field, const char* name) {
  std::memset(field, 0, animation_name_size);
  std::memcpy(field, name, std::strlen(name) + 1);
}

}  // namespace

animation_units_class::~animation_units_class() {
  if (store.handle != nullptr) store.close();
}

// ---- lookups ---------------------------------------------------------------------------------

animation_model_class** animation_units_class::model_find_link(const char* model_name) {
  // A null name finds nothing and is not reported, so the functions built on this lookup can pass
  // a name through untested.
  if (model_name == nullptr) return nullptr;
  // The result is the address of the pointer that leads to the model: first_model for the first
  // one, the next field of the second for the third. With it a delete can unlink the model without
  // looking for its predecessor. Only the first 100 models are searched.
  animation_model_class** link = &first_model;
  for (std::int32_t n = 0; *link != nullptr && n < animation_list_limit; ++n) {
    if (std::strcmp((*link)->name, model_name) == 0) return link;
    link = &(*link)->next;
  }
  return nullptr;
}

animation_model_class* animation_units_class::model_find(const char* model_name) {
  animation_model_class** link = model_find_link(model_name);
  return link ? *link : nullptr;
}

animation_motion_class** animation_units_class::motion_find_link(const char* model_name, const char* motion_name) {
  animation_model_class* model = model_find(model_name);
  // An unknown or null model name arrives here as a null model, so this one test covers both
  // names.
  if (model == nullptr || motion_name == nullptr) return nullptr;
  animation_motion_class** link = &model->first_motion;
  for (std::int32_t n = 0; *link != nullptr && n < animation_list_limit; ++n) {
    if (std::strcmp((*link)->name, motion_name) == 0) return link;
    link = &(*link)->next;
  }
  return nullptr;
}

animation_motion_class* animation_units_class::motion_find(const char* model_name, const char* motion_name) {
  animation_motion_class** link = motion_find_link(model_name, motion_name);
  return link ? *link : nullptr;
}

animation_keyframe_class** animation_units_class::keyframe_find_link(animation_motion_class* motion,
                                                                     std::int32_t index) {
  // The index is checked before the walk, so at most 5999 steps are taken.
  if (motion == nullptr || index < 0 || index >= animation_keyframe_limit) return nullptr;
  animation_keyframe_class** link = &motion->first_keyframe;
  // Steps over one link per index. Index 0 takes no step and gives the motion's own head pointer;
  // index 2 gives the next field of the second keyframe.
  for (std::int32_t n = 0; n < index; ++n) {
    if (*link == nullptr) return nullptr;
    link = &(*link)->next;
  }
  // The walk may end exactly on the null that closes the list, as with index 3 of 3 keyframes;
  // that is no keyframe either.
  return *link ? link : nullptr;
}

animation_keyframe_class* animation_units_class::keyframe_searching_by_index(animation_motion_class* motion,
                                                                             std::int32_t index) {
  animation_keyframe_class** link = keyframe_find_link(motion, index);
  return link ? *link : nullptr;
}

animation_keyframe_class** animation_units_class::keyframe_get_pointer_by_index(const char* model_name,
                                                                                const char* motion_name,
                                                                                std::int32_t index) {
  return keyframe_find_link(motion_find(model_name, motion_name), index);
}

// The index counts from the front of the list, so it changes when a bone is attached later. An
// unknown model or bone returns 0 without a report and leaves *index as it was.
int animation_units_class::bone_get_index(std::int32_t* index, const char* model_name, const char* bone_id) {
  const char* caller = "animation_units_class::bone_get_index";
  if (missing(index, caller, "index paraméter null") || missing(bone_id, caller, "bone_id paraméter null")) return 0;
  animation_model_class* model = model_find(model_name);
  if (model == nullptr) return 0;
  std::int32_t n = 0;
  for (animation_bone_class* bone = model->first_bone; bone != nullptr && n < animation_list_limit;
       bone = bone->next, ++n)
    if (std::strcmp(bone->bone_id, bone_id) == 0) {
      *index = n;
      return 1;
    }
  return 0;
}

// ---- creation ---------------------------------------------------------------------------------

int animation_units_class::model_create(const char* model_name) {
  const char* caller = "animation_units_class::model_create";
  if (missing(model_name, caller, "model_name paraméter null")) return 0;
  // name_fits bounds only the length from above, so the empty name is refused separately.
  // Duplicates are refused because lookups stop at the first match, and a second model of the same
  // name could not be reached by it.
  if (model_name[0] == '\0' || !name_fits(model_name) || model_search(model_name)) return 0;
  animation_model_class* model = chain.add(&first_model, caller);
  if (model == nullptr) return 0;
  copy_name(model->name, model_name);
  return 1;
}

int animation_units_class::model_attach_bone(const char* model_name, const char* bone_id, const char* parent_id,
                                             float number) {
  const char* caller = "animation_units_class::model_attach_bone";
  if (missing(bone_id, caller, "bone_id paraméter null") || missing(model_name, caller, "model_name paraméter null"))
    return 0;
  // All lengths are checked before a record is made, so a refused name leaves no half-filled bone
  // in the list.
  if (!name_fits(bone_id) || (parent_id != nullptr && !name_fits(parent_id))) return 0;
  animation_model_class* model = model_find(model_name);
  if (model == nullptr) return 0;
  // The new bone becomes index 0 and the others move up by one: after attaching hip and then knee,
  // knee is 0 and hip is 1. Bone ids are not checked for duplicates.
  animation_bone_class* bone = chain.add(&model->first_bone, caller);
  if (bone == nullptr) return 0;
  copy_name(bone->bone_id, bone_id);
  // A null parent is stored as the empty text, the mark of a root bone.
  copy_name(bone->parent_id, parent_id ? parent_id : "");
  bone->number = number;
  return 1;
}

int animation_units_class::motion_create_header(const char* model_name, const char* motion_name,
                                                std::uint32_t header_word) {
  const char* caller = "animation_units_class::motion_create_header";
  if (missing(model_name, caller, "model_name paraméter null") ||
      missing(motion_name, caller, "motion_name paraméter null"))
    return 0;
  // Motion names need to be unique only within their model. An unknown model passes this test and
  // is caught just below.
  if (!name_fits(motion_name) || motion_search(model_name, motion_name)) return 0;
  animation_model_class* model = model_find(model_name);
  if (model == nullptr) return 0;
  animation_motion_class* motion = chain.add(&model->first_motion, caller);
  if (motion == nullptr) return 0;
  copy_name(motion->name, motion_name);
  motion->header_word = header_word;
  motion->spare_word = 0;
  return 1;
}

int animation_units_class::motion_attach_keyframe(const char* model_name, const char* motion_name,
                                                  const placement* projection_point) {
  const char* caller = "animation_units_class::motion_attach_keyframe";
  if (missing(projection_point, caller, "projection_point paraméter null")) return 0;
  animation_motion_class* motion = motion_find(model_name, motion_name);
  if (motion == nullptr) return 0;
  // The new keyframe becomes index 0 with no bone positions yet, and the earlier keyframes move up
  // by one.
  animation_keyframe_class* keyframe = chain.add(&motion->first_keyframe, caller);
  if (keyframe == nullptr) return 0;
  keyframe->projection_point = *projection_point;
  return 1;
}

int animation_units_class::keyframe_insert_bone_position(const char* model_name, const char* motion_name,
                                                         const placement* position) {
  // Index 0 is the keyframe attached last, so this fills the one that motion_attach_keyframe has
  // just made.
  return keyframe_insert_bone_position(model_name, motion_name, 0, position);
}

int animation_units_class::keyframe_insert_bone_position(const char* model_name, const char* motion_name,
                                                         std::int32_t keyframe_index, const placement* position) {
  const char* caller = "animation_units_class::keyframe_insert_bone_position";
  if (missing(position, caller, "position paraméter null")) return 0;
  animation_keyframe_class** link = keyframe_get_pointer_by_index(model_name, motion_name, keyframe_index);
  if (link == nullptr) return 0;
  // A bone position record holds no bone name, so its place in the list is all that tells it
  // apart. Positions pushed as A, B, C stand as C, B, A, just as bones pushed in that order do.
  animation_bone_position_class* record = chain.add(&(*link)->first_bone_position, caller);
  if (record == nullptr) return 0;
  record->position = *position;
  return 1;
}

// ---- building from record trees -----------------------------------------------------------------

int animation_units_class::model_add_bones(const char* model_name, const animation_bone_class* first_bone) {
  if (missing(first_bone, "animation_units_class::model_add_bones", "first_bone paraméter null")) return 0;
  std::int32_t count = 0;
  for (const animation_bone_class* bone = first_bone; bone != nullptr; bone = bone->next) {
    if (!model_attach_bone(model_name, bone->bone_id, bone->parent_id, bone->number)) return 0;
    // Returns 1 for up to 99 bones; the hundredth is still attached, but the call then ends with
    // 0. Bones attached before a failure stay in the model.
    if (++count >= animation_list_limit) return 0;
  }
  return 1;
}

// A keyframe without bone positions fails here with a report, since its head pointer is null.
int animation_units_class::model_add_bone_positions(const char* model_name, const char* motion_name,
                                                    const animation_bone_position_class* first_bone_position) {
  if (missing(first_bone_position, "animation_units_class::model_add_bone_positions",
              "first_bone_position paraméter null"))
    return 0;
  std::int32_t count = 0;
  for (const animation_bone_position_class* p = first_bone_position; p != nullptr; p = p->next) {
    if (!keyframe_insert_bone_position(model_name, motion_name, &p->position)) return 0;
    if (++count >= animation_list_limit) return 0;
  }
  return 1;
}

int animation_units_class::model_add_keyframe(const char* model_name, const char* motion_name,
                                              const animation_keyframe_class* keyframe) {
  if (missing(keyframe, "animation_units_class::model_add_keyframe", "keyframe paraméter null")) return 0;
  // The keyframe must be attached first: the bone positions go to index 0, which until then is the
  // previous keyframe or nothing at all.
  return motion_attach_keyframe(model_name, motion_name, &keyframe->projection_point) &&
         model_add_bone_positions(model_name, motion_name, keyframe->first_bone_position);
}

int animation_units_class::model_add_keyframes(const char* model_name, const char* motion_name,
                                               const animation_keyframe_class* first_keyframe) {
  if (missing(first_keyframe, "animation_units_class::model_add_keyframes", "first_keyframe paraméter null")) return 0;
  std::int32_t count = 0;
  for (const animation_keyframe_class* k = first_keyframe; k != nullptr; k = k->next) {
    if (!model_add_keyframe(model_name, motion_name, k)) return 0;
    // The same rule as for bones with the keyframe limit: 5999 keyframes succeed, and the 6000th
    // ends the call with 0.
    if (++count >= animation_keyframe_limit) return 0;
  }
  return 1;
}

int animation_units_class::model_add_motion(const char* model_name, const animation_motion_class* motion) {
  if (missing(motion, "animation_units_class::model_add_motion", "motion paraméter null")) return 0;
  // Stops when the model already has a motion of this name, so its keyframes are never mixed with
  // new ones. Only the header word is handed on; the spare word of the new motion is 0.
  if (!motion_create_header(model_name, motion->name, motion->header_word)) return 0;
  return model_add_keyframes(model_name, motion->name, motion->first_keyframe);
}

// A model without motions succeeds, as the loop does not run. A motion without keyframes fails,
// because model_add_keyframes takes a null list for a missing argument.
int animation_units_class::model_add_motions(const animation_model_class* model) {
  if (missing(model, "animation_units_class::model_add_motions", "model paraméter null")) return 0;
  std::int32_t count = 0;
  for (const animation_motion_class* motion = model->first_motion; motion != nullptr; motion = motion->next) {
    if (!model_add_motion(model->name, motion)) return 0;
    if (++count >= animation_list_limit) return 0;
  }
  return 1;
}

// Copies a record tree into the store; the source records stay the caller's to free. Each list
// comes out in reverse, bones and bone positions alike, so the two still correspond. The first
// failing step ends the call and leaves in the store what was added before it.
int animation_units_class::model_add_from_chain(const animation_model_class* model) {
  if (missing(model, "animation_units_class::model_add_from_chain", "model paraméter null")) return 0;
  return model_create(model->name) && model_add_bones(model->name, model->first_bone) && model_add_motions(model);
}

// ---- queries ------------------------------------------------------------------------------------

int animation_units_class::model_search(const char* model_name) { return model_find(model_name) != nullptr; }

int animation_units_class::motion_search(const char* model_name, const char* motion_name) {
  return motion_find(model_name, motion_name) != nullptr;
}

namespace {

// The records of a list, counted up to `limit` + 1.
template <class Record>
std::int32_t count_of(const Record* first, std::int32_t limit) {
  std::int32_t n = 0;
  for (const Record* r = first; r != nullptr && n <= limit; r = r->next) ++n;
  return n;
}

}  // namespace

int animation_units_class::bone_get_quantity(std::int32_t* count, const char* model_name) {
  if (missing(count, "animation_units_class::bone_get_quantity", "count paraméter null")) return 0;
  animation_model_class* model = model_find(model_name);
  if (model == nullptr) return 0;
  const std::int32_t n = count_of(model->first_bone, animation_list_limit);
  // count_of stops at 101, which is enough to tell a full list from one that is too long. 100
  // bones are accepted; above that *count stays as it was.
  if (n > animation_list_limit) return 0;
  *count = n;
  return 1;
}

int animation_units_class::motion_get_quantity(std::int32_t* count, const char* model_name) {
  if (missing(count, "animation_units_class::motion_get_quantity", "count paraméter null")) return 0;
  animation_model_class* model = model_find(model_name);
  if (model == nullptr) return 0;
  const std::int32_t n = count_of(model->first_motion, animation_list_limit);
  if (n > animation_list_limit) return 0;
  *count = n;
  return 1;
}

int animation_units_class::keyframe_get_quantity(std::int32_t* count, const char* model_name,
                                                 const char* motion_name) {
  if (missing(count, "animation_units_class::keyframe_get_quantity", "count paraméter null")) return 0;
  animation_motion_class* motion = motion_find(model_name, motion_name);
  if (motion == nullptr) return 0;
  const std::int32_t n = count_of(motion->first_keyframe, animation_keyframe_limit);
  // Here the limit itself is refused too: 5999 keyframes are counted, while 6000 return 0 and
  // leave *count unchanged.
  if (n >= animation_keyframe_limit) return 0;
  *count = n;
  return 1;
}

int animation_units_class::motion_get_name(char* text, std::size_t size, std::int32_t motion_index,
                                           const char* model_name) {
  if (missing(text, "animation_units_class::motion_get_name", "text paraméter null")) return 0;
  animation_model_class* model = model_find(model_name);
  if (model == nullptr || motion_index < 0 || motion_index >= animation_list_limit) return 0;
  animation_motion_class* motion = model->first_motion;
  for (std::int32_t n = 0; motion != nullptr && n < motion_index; ++n) motion = motion->next;
  if (motion == nullptr) return 0;
  const std::size_t length = std::strlen(motion->name);
  // The size must include room for the terminator: a motion named "walk" needs 5 bytes. A smaller
  // buffer is left untouched rather than given a cut name.
  if (length >= size) return 0;
  std::memcpy(text, motion->name, length + 1);
  return 1;
}

// Has three results: 1 for a bone, 0 for a null model name and -1 for an unknown model or an index
// with no bone. Callers must compare with 1, since -1 also counts as true. The texts are returned
// as pointers into the bone record, so they are valid only while the bone exists.
int animation_units_class::bone_get_by_index(const char** bone_id, const char** parent_id, float* number,
                                             const char* model_name, std::int32_t bone_index) {
  if (model_name == nullptr) {
    animation_warning("animation_units_class::bone_get_by_index", "model_name paraméter null");
    return 0;
  }
  animation_model_class* model = model_find(model_name);
  if (model == nullptr || model->first_bone == nullptr || bone_index < 0 || bone_index >= animation_list_limit)
    return -1;
  animation_bone_class* bone = model->first_bone;
  for (std::int32_t n = 0; bone != nullptr && n < bone_index; ++n) bone = bone->next;
  if (bone == nullptr) return -1;
  // Each output may be null when the caller does not need it. A root bone gives an empty parent
  // text, not null.
  if (bone_id) *bone_id = bone->bone_id;
  if (parent_id) *parent_id = bone->parent_id;
  if (number) *number = bone->number;
  return 1;
}

int animation_units_class::bone_check_occurence(std::int32_t* count, const char* model_name, const char* bone_id,
                                                const char* parent_id, float number) {
  if (bone_id == nullptr) {
    animation_warning("animation_units_class::bone_check_occurence", "bone_id paraméter null");
    return 0;
  }
  if (count == nullptr || model_name == nullptr) return 0;
  animation_model_class* model = model_find(model_name);
  if (model == nullptr) return 0;
  *count = 0;
  std::int32_t n = 0;
  for (animation_bone_class* bone = model->first_bone; bone != nullptr; bone = bone->next) {
    // An unnamed bone or a 101st one ends the call with 0; *count then holds only the matches
    // found so far.
    if (bone->bone_id[0] == '\0' || ++n > animation_list_limit) return 0;
    // The number is compared exactly, so it must be the very value the bone was attached with.
    if (std::strcmp(bone->bone_id, bone_id) != 0 || bone->number != number) continue;
    const bool has_parent = bone->parent_id[0] != '\0';
    // A root bone matches only a null parent_id. An empty text matches no bone: a root wants null,
    // and any other bone has a longer parent name.
    if (has_parent ? (parent_id != nullptr && std::strcmp(bone->parent_id, parent_id) == 0) : parent_id == nullptr)
      ++*count;
  }
  return 1;
}

int animation_units_class::keyframe_get_projection_position(placement* out, const char* model_name,
                                                            const char* motion_name, std::int32_t keyframe_index) {
  if (missing(out, "animation_units_class::keyframe_get_projection_position", "projection_point paraméter null"))
    return 0;
  // An unknown model or motion gives a null motion, which the keyframe search turns into a null
  // keyframe, so one test is enough.
  animation_keyframe_class* keyframe = keyframe_searching_by_index(motion_find(model_name, motion_name), keyframe_index);
  if (keyframe == nullptr) return 0;
  *out = keyframe->projection_point;
  return 1;
}

// ---- deletion ------------------------------------------------------------------------------------

int animation_units_class::bone_position_delete(animation_bone_position_class** link) {
  // Takes the link, not the record, because the pointer that leads to the record must move on to
  // the next one.
  return chain.destroy(link, "animation_units_class::bone_position_delete");
}

int animation_units_class::keyframe_delete_bone_positions(animation_keyframe_class** link) {
  const char* caller = "animation_units_class::keyframe_delete_bone_positions";
  if (link == nullptr || *link == nullptr) {
    library_report(caller, "keyframe paraméter null");
    return 0;
  }
  // Each destroy moves the head on, so the loop always frees the first record. The call returns 1
  // for up to 99 records; on freeing the hundredth it returns 0, and a further call goes on from
  // there.
  for (std::int32_t n = 0; (*link)->first_bone_position != nullptr;)
    if (!chain.destroy(&(*link)->first_bone_position, caller) || ++n >= animation_list_limit) return 0;
  return 1;
}

int animation_units_class::keyframe_delete(animation_keyframe_class** link) {
  // The bone positions go first, because destroy frees only the keyframe record and its list could
  // not be reached afterwards. When they are not all done, the keyframe stays. On success *link
  // holds the following keyframe.
  return keyframe_delete_bone_positions(link) && chain.destroy(link, "animation_units_class::keyframe_delete");
}

int animation_units_class::motion_delete_keyframes(animation_motion_class** link) {
  if (link == nullptr || *link == nullptr) {
    library_report("animation_units_class::motion_delete_keyframes", "motion paraméter null");
    return 0;
  }
  // The same head address is passed each time; keyframe_delete leaves the next keyframe in it. One
  // call returns 1 for up to 5999 keyframes.
  for (std::int32_t n = 0; (*link)->first_keyframe != nullptr;)
    if (!keyframe_delete(&(*link)->first_keyframe) || ++n >= animation_keyframe_limit) return 0;
  return 1;
}

int animation_units_class::motion_delete(animation_motion_class** link) {
  return motion_delete_keyframes(link) && chain.destroy(link, "animation_units_class::motion_delete");
}

int animation_units_class::model_delete_motions(animation_model_class** link) {
  if (link == nullptr || *link == nullptr) {
    library_report("animation_units_class::model_delete_motions", "model paraméter null");
    return 0;
  }
  for (std::int32_t n = 0; (*link)->first_motion != nullptr;)
    if (!motion_delete(&(*link)->first_motion) || ++n >= animation_list_limit) return 0;
  return 1;
}

int animation_units_class::model_delete_bones(animation_model_class** link) {
  const char* caller = "animation_units_class::model_delete_bones";
  if (link == nullptr || *link == nullptr) {
    library_report(caller, "model paraméter null");
    return 0;
  }
  for (std::int32_t n = 0; (*link)->first_bone != nullptr;)
    if (!chain.destroy(&(*link)->first_bone, caller) || ++n >= animation_list_limit) return 0;
  return 1;
}

int animation_units_class::model_delete(animation_model_class** link) {
  // The model record goes last, since both lists hang from it. A failure before that leaves the
  // model in the store, still found by its name, with whatever has not been freed yet.
  return model_delete_motions(link) && model_delete_bones(link) &&
         chain.destroy(link, "animation_units_class::model_delete");
}

int animation_units_class::model_delete_by_name(const char* model_name) {
  if (missing(model_name, "animation_units_class::motion_delete", "model_name paraméter null")) return 0;
  // The link from the search is handed on unchanged, so the right pointer is rewritten even when
  // the model stands in the middle of the list. An unknown name returns 0.
  animation_model_class** link = model_find_link(model_name);
  return link ? model_delete(link) : 0;
}

int animation_units_class::motion_delete(const char* model_name, const char* motion_name) {
  animation_motion_class** link = motion_find_link(model_name, motion_name);
  return link ? motion_delete(link) : 0;
}

// Empties the motion but keeps it, so new keyframes can be attached under the same name and header
// word.
int animation_units_class::motion_delete_keyframes(const char* model_name, const char* motion_name) {
  animation_motion_class** link = motion_find_link(model_name, motion_name);
  return link ? motion_delete_keyframes(link) : 0;
}

int animation_units_class::keyframe_delete(const char* model_name, const char* motion_name,
                                           std::int32_t keyframe_index) {
  // The keyframes behind the deleted one move down: after deleting index 3, the former 4 is 3. To
  // delete several, go from the highest index to the lowest.
  animation_keyframe_class** link = keyframe_find_link(motion_find(model_name, motion_name), keyframe_index);
  return link ? keyframe_delete(link) : 0;
}

// Deletes from the head until the list is empty. It stops at the first model that cannot be
// deleted in full, leaving that one and those behind it.
int animation_units_class::model_delete_all() {
  for (std::int32_t n = 0; first_model != nullptr;)
    if (!model_delete(&first_model) || ++n >= animation_list_limit) return 0;
  return 1;
}

// ---- files ----------------------------------------------------------------------------------------

int animation_units_class::model_file_check(std::int32_t* exist, const char* model_name) {
  return store.model_file_check(exist, model_name);
}

int animation_units_class::model_load(const char* model_name) { return model_load_with_one_anim_file(model_name); }

int animation_units_class::model_load_with_more_anim_files(const char* model_name) {
  // Takes the same path as model_load: one file holds the whole model.
  return model_load_with_one_anim_file(model_name);
}

namespace {

// Frees a tree of records read from a file, whatever it holds: a partly
// read tree may stop anywhere.
void free_read_tree(animation_chain_class* chain, animation_model_class** first_model) {
  // Unlike the deleting methods this keeps no count and stops at no limit, since the read list
  // must be gone entirely when the load ends. Children are again freed before the record that
  // leads to them.
  while (*first_model != nullptr) {
    animation_model_class* m = *first_model;
    while (m->first_motion != nullptr) {
      animation_motion_class* motion = m->first_motion;
      while (motion->first_keyframe != nullptr) {
        animation_keyframe_class* k = motion->first_keyframe;
        while (k->first_bone_position != nullptr) chain->destroy(&k->first_bone_position, "");
        chain->destroy(&motion->first_keyframe, "");
      }
      chain->destroy(&m->first_motion, "");
    }
    while (m->first_bone != nullptr) chain->destroy(&m->first_bone, "");
    chain->destroy(first_model, "");
  }
}

}  // namespace

// The new model is named by the record that was read, not by the name the caller asked for. When
// the store already has that name, model_create refuses and the existing model stays as it was.
// After a later failure the partly built model remains, so it must be deleted before the same name
// can be loaded again.
int animation_units_class::rebuild_read_model(animation_model_class** read_list, int read) {
  // The file's records, in reverse order, are rebuilt in the store in file
  // order and then freed, whatever the outcome: a failed load leaves
  // nothing behind but what reached the store.
  int result = read && *read_list != nullptr;
  if (result) {
    const animation_model_class* model = *read_list;
    // Each round of pushing reverses a list, so two rounds restore it: bones hip, knee, foot in
    // the file are read into foot, knee, hip, and pushing those in turn gives hip, knee, foot.
    // Keyframe 0 is therefore the first one in the file.
    result = model_create(model->name) && model_add_bones(model->name, model->first_bone) && model_add_motions(model);
  }
  // Runs after success too, because the store has made records of its own and shares none with the
  // read list.
  free_read_tree(&chain, read_list);
  return result;
}

int animation_units_class::model_load_with_one_anim_file(const char* model_name) {
  if (missing(model_name, "animation_units_class::model_load_with_one_anim_file", "model_name paraméter null")) return 0;
  animation_model_class* read_list = nullptr;
  const int read = store.model_load(&read_list, model_name);
  // Called even when reading failed, since read_list may then hold part of a model that has to be
  // freed.
  return rebuild_read_model(&read_list, read);
}

int animation_units_class::model_load_memory(const void* data, std::size_t size) {
  animation_model_class* read_list = nullptr;
  // When the block cannot be opened, read_list is still null, so rebuild_read_model has nothing to
  // free and returns 0.
  int read = store.open_memory(data, size);
  if (read) {
    read = store.load_model(&read_list);
    // Closed whether or not the records could be read, so that the store's single handle is free
    // for the next file.
    store.close();
  }
  return rebuild_read_model(&read_list, read);
}

int animation_units_class::model_save(const char* model_name) {
  animation_model_class* model = model_find(model_name);
  // An unknown or null name ends here, before any file is touched, so an earlier file stays as it
  // is.
  if (model == nullptr) return 0;
  return store.model_save(model);
}
