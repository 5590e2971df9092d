#include "elements/generators/elements_generators.h"

#include "core/active_type.h"
#include "elements/generators/effects/effects_register.h"
#include "elements/generators/generator_element.h"
#include "elements/generators/player_contract.h"

void elements_generators_register() {
  active_type_set_handler("generator", &generator_element::chunk);
  effects_register();
  // The player's registration, later in the list, puts in its own reader.
  generator_player_services.read_long = &generators_read_long;
}
