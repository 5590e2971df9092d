#include "physics/physics_register.h"

#include "physics/material.h"
#include "physics/simple_force.h"

void physics_register() {
  material_register();
  simple_force_register_gravity();
}
