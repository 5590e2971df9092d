// The registration of the physics library at start: the renderer's texture
// command "material". Call before game_system.init.
#pragma once

void physics_register();
