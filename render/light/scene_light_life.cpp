// Lights made at run time: copies of a template in the general scene pool.
#include "render/scene/scene_frame.h"
#include "render/scene/scene_light.h"

scene_light* scene_light::create(const scene_light* templ) {
  auto* light = static_cast<scene_light*>(scene_pool_allocate(1, sizeof(scene_light)));
  *light = *templ;
  return light;
}

void scene_light::destroy(scene_light* light) { scene_pool_release(light); }
