/*
 * Ties eight element type names to the chunk handlers of their elements, so that the core's type
 * table can reach each handler by name.
 */
#include "elements/logic/elements_logic.h"

#include "core/active_type.h"
#include "elements/logic/calculator_element.h"
#include "elements/logic/delay_element.h"
#include "elements/logic/locker_element.h"
#include "elements/logic/offset_mover_element.h"
#include "elements/logic/room_window_element.h"
#include "elements/logic/selector_element.h"
#include "elements/logic/set_element.h"
#include "elements/logic/sound_element.h"

// Only function pointers are handed over here, no element is made. The offset mover's handler is a
// static member, the other seven are free functions.
void elements_logic_register() {
  active_type_set_handler("delay", &delay_chunk);
  active_type_set_handler("set", &set_chunk);
  active_type_set_handler("selector", &selector_chunk);
  active_type_set_handler("calculator", &calculator_chunk);
  active_type_set_handler("sound", &sound_chunk);
  active_type_set_handler("room_window", &room_window_element_chunk);
  active_type_set_handler("locker", &locker_chunk);
  active_type_set_handler("offset_mover", &offset_mover_element::chunk);
}
