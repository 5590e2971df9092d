// The renderer's clock hooks (render_clock), filled by the game shell: timer
// users with a connect handler for the texture animation, scheduling for
// them and the game time. Does not own the texture event.
#pragma once

// Fills render_clock with the shell's timer users and clock.
void render_clock_fill();
