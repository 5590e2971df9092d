/*
 * Connects the physics code to the hooks of the renderer and the shell, which then reach it
 * through function pointers. The camera adapters hide simple_mover behind a void pointer and share
 * one static instance.
 */
#include "physics/physics_register.h"

#include "physics/material.h"
#include "physics/room_excluder.h"
#include "physics/simple_force.h"
#include "physics/simple_mover.h"
#include "shell/option.h"
#include "shell/scene_device.h"

namespace {

// The option unit's menu camera: one mover for the one unit.
simple_mover option_mover;

// Returns the same address each time, so the previous user must have called option_mover_destroy
// before a new one calls this.
void* option_mover_create(const owner_callback* owner, float refresh_time) {
  option_mover.init();
  option_mover.owner = *owner;
  option_mover.set_refresh_time(refresh_time);
  option_mover.disable();
  return &option_mover;
}
// The pointer must come from option_mover_create; the cast checks nothing.
void option_mover_set_position(void* m, const place* where) { static_cast<simple_mover*>(m)->set_position(where); }
void option_mover_get_place(void* m, place* out) { static_cast<simple_mover*>(m)->get_place(out); }
void option_mover_destroy(void* m) { static_cast<simple_mover*>(m)->release(); }
float option_mover_tick_length(command* record) { return force_record::of(record)->tick_length; }

}  // namespace

void physics_register() {
  material_register();
  simple_force_register_gravity();
  // Every level's rooms get their static geometry's collision participant.
  scene_device_hooks.attach_room_excluder = &room_excluder_attach;
  option_camera_hooks = {&option_mover_create, &option_mover_set_position, &option_mover_get_place, &option_mover_destroy,
                         &option_mover_tick_length};
}
