// The static light clearing steps that the scene control calls when it
// drops a scene's precalculated static light effect.
#include "render/scene/room.h"
#include "render/scene/scene_light.h"

void light_clear_static_light_effect(scene_light* light) { light->static_effect = nullptr; }
void room_clear_static_light_list(room* r) {
  r->light_count = 0;
  r->lights = nullptr;
}
