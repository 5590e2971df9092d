/*
 * Wires the renderer into the platform at start by filling hook tables, so that lower layers call
 * the engine through pointers.
 */
#include "render/render_services.h"

#include "core/report.h"
#include "platform/hardware_link.h"
#include "platform/platform_hooks.h"
#include "render/engine.h"
#include "render/hardware/hardengine_control.h"
#include "render/scene/camera.h"
#include "render/scene/load/scene_chunks.h"
#include "render/texture/texture.h"

void render_register_services() {
  // The initialisers are positional: swapping two functions of one signature would still compile.
  software_engine = software_engine_services{
      engine__set_defaults,
      engine__set_work_memory,
      engine__set_error_handler,
      engine__set_perspective,
      engine__set_defined_screen_and_alloc_static_members,
      engine__set_clip_description,
      engine__get_defined_screen,
      engine__get_light_interpolation_row_number,
      engine__set_light_interpolation_row_number,
  };
  texture_chunk_register();
  scene_chunks_register();
}

void render_register_hardware_engines() {
  hardware_engines = hardware_link_services;
  // Nothing is captured; hardengine_control is consulted when the fatal stop runs the hook.
  fatal_hardengine_release_hook = [] { hardengine_control.shutdown(); };
  texture_register_hardware();
  camera_register_hardware();
}
