// The body of the game thread (the game shell's main loop).
#pragma once

void game_main_loop();
