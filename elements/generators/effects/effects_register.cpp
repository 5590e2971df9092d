/*
 * Makes effect_element::chunk the handler for chunks of type "effect".
 */
#include "elements/generators/effects/effects_register.h"

#include "core/active_type.h"
#include "elements/generators/effects/effect_element.h"

void effects_register() { active_type_set_handler("effect", &effect_element::chunk); }
