// The creatures' element types ("bone", "animation", "enemy") and their registration
// in the core's element type table. Called once at start, after the world
// elements' registration and before the first active chunk is loaded.
#pragma once

// Fills the types' slots with active_type_set_handler.
void creatures_register();
