// The world element types of a level and their registration in the core's
// element type table. Called once at start, after the logic elements'
// registration and before the first active chunk is loaded.
#pragma once

// Fills the types' slots with active_type_set_handler.
void elements_world_register();
