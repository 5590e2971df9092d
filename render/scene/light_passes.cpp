// The light passes as the scene control calls them. Until the light and
// shadow work lands they light nothing: faces keep their ambient colour.
#include "render/scene/room.h"
#include "render/scene/scene_light.h"

void light_clear_static_light_effect(scene_light* light) { light->static_effect = nullptr; }
void room_clear_static_light_list(room* r) {
  r->light_count = 0;
  r->lights = nullptr;
}
void shadow_control_set_defaults(float, float, float) {}
