/*
 * Fills the type table with a chunk handler for seven world type names; the generator and effect
 * rows of world_type_code_table get none here.
 */
#include "elements/world/elements_world.h"

#include "core/active_type.h"
#include "elements/world/effective_sensor_element.h"
#include "elements/world/force_sensor_element.h"
#include "elements/world/mover_element.h"
#include "elements/world/rotator_element.h"
#include "elements/world/sensitive_sensor_element.h"
#include "elements/world/simple_light_element.h"
#include "elements/world/simple_object_element.h"

// The names are spelled as in world_type_code_table: "hatas" goes to the effective sensor,
// "erohatas" to the force sensor.
void elements_world_register() {
  active_type_set_handler("mover", &mover_element::chunk);
  active_type_set_handler("rotator", &rotator_element::chunk);
  active_type_set_handler("simple_light", &simple_light_element::chunk);
  active_type_set_handler("simple_object", &simple_object_element::chunk);
  active_type_set_handler("erohatas", &force_sensor_element::chunk);
  active_type_set_handler("hatas", &effective_sensor_element::chunk);
  active_type_set_handler("erzekelo", &sensitive_sensor_element::chunk);
}
