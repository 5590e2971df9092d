// The logic element types of a level (delay, set, selector, calculator,
// sound, room window, locker) and their registration in the core's element type
// table. Called once at start, before the first active chunk is loaded.
#pragma once

// Fills the types' slots with active_type_set_handler.
void elements_logic_register();
