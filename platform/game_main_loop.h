// The body of the game thread: a hook that the game shell sets at start,
// before the game thread is created (it then runs on the game thread). Until
// a higher library sets it, the platform's stand-in runs: it swaps the input
// buffers and ends on Escape.
#pragma once

#include "platform/platform_hooks.h"  // game_main_loop_hook

// The default of the hook.
void standin_game_main_loop();
