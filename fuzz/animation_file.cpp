// The ".anim" reader and the store's rebuild on arbitrary bytes: a file
// either loads as a model whose counts stay within the limits, or fails;
// nothing is read outside the input and nothing is left allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "creatures/animation/animation_units.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
  if (animation_units.model_load_memory(bytes, length)) {
    const animation_model_class* model = animation_units.first_model;
    if (model == nullptr || model->next != nullptr) std::abort();
    std::int32_t bones = 0, motions = 0;
    if (!animation_units.bone_get_quantity(&bones, model->name) || bones < 1 || bones > 99) std::abort();
    if (!animation_units.motion_get_quantity(&motions, model->name) || motions < 1 || motions > 99) std::abort();
    // Every bone of the first motion can be placed; a parent that is not a
    // bone of the model fails its chain without harm.
    if (const animation_motion_class* m = model->first_motion) {
      std::int32_t keyframes = 0;
      if (!animation_units.keyframe_get_quantity(&keyframes, model->name, m->name)) std::abort();
      for (const animation_bone_class* b = model->first_bone; b; b = b->next) {
        placement p;
        animation_units.keyframe_get_bone_position_reverse(&p, model->name, m->name, keyframes - 1, b->bone_id);
        animation_units.keyframe_get_bone_position(&p, model->name, m->name, b->bone_id, 0);
      }
    }
  }
  animation_units.model_delete_all();
  if (animation_units.first_model != nullptr) std::abort();
  return 0;
}
