/*
 * Hands the core three static chunk handlers, keyed by type name, so the type named in a chunk
 * picks its code.
 */
#include "creatures/creatures_register.h"

#include "core/active_type.h"
#include "creatures/elements/animation_element.h"
#include "creatures/elements/bone_element.h"
#include "creatures/enemies/enemy_element.h"

void creatures_register() {
  active_type_set_handler("bone", &bone_element::chunk);
  active_type_set_handler("animation", &animation_element::chunk);
  active_type_set_handler("enemy", &enemy_element::chunk);
}
