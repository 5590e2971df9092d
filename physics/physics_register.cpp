#include "physics/physics_register.h"

#include "physics/material.h"

void physics_register() { material_register(); }
