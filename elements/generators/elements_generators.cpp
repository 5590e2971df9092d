#include "elements/generators/elements_generators.h"

#include "core/active_type.h"
#include "elements/generators/generator_element.h"

void elements_generators_register() { active_type_set_handler("generator", &generator_element::chunk); }
