// The registration of the physics library at start: the renderer's texture
// command "material" and the game system's gravity. Call before game_system.init.
#pragma once

void physics_register();
