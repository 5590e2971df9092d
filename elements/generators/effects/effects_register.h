// The effect element type and its registration in the core's element type
// table. Called once at start, after the world elements' registration and
// before the first active chunk is loaded.
#pragma once

// Fills the row "effect" with active_type_set_handler.
void effects_register();
