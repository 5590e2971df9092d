// The body of the game thread: every global object of the game built in a
// fixed order, frames run until the quit flag is set or the game thread is
// told to stop, everything torn down in reverse with the memory report
// lines. The shell registers it as the platform's game_main_loop_hook.
#pragma once

#include <cstdint>

// The calls of a frame that leave the game thread's own work: the hardware
// engines' frame begin and end and the software frame's present. Tests put
// counting fakes here; shell_register_services sets the real ones.
struct game_frame_calls {
  void (*glide_frame_begin)();
  void (*glide_frame_end)();
  void (*opengl_frame_begin)();
  void (*opengl_frame_end)();
  void (*show_frame)();
};
extern game_frame_calls game_frame;
// The real calls.
game_frame_calls game_frame_defaults();

// Game thread: returns 0 after the shutdown.
std::int32_t game_main_loop();
// The platform hook's form of it.
void game_main_loop_procedure_body();

// Start-up steps 1-13 and the shutdown steps 1-10, for tests that step
// frames themselves.
void game_main_loop_start_up();
// One frame; 0 when the step set the quit flag (the frame then ends before
// its present).
std::int32_t game_main_loop_frame();
void game_main_loop_shut_down();

// The shell's registration at program start: the game main loop as the
// game thread's body, the scene chunk loaders and the frame's calls.
void shell_register_services();
