// The game thread: created suspended and started at the end of start-up,
// suspended and resumed by the window thread around display changes (a
// cooperative gate that the game thread passes between frames and before the
// protected section), and suspended for good by the final clean-up.
#pragma once

#include <cstdint>

#include "platform/host/thread.h"

// The suspender code of the final clean-up (codes 1 to 4: display changes).
constexpr std::int32_t suspender_final_clean = 6;

// How long the final clean-up waits for the game thread to come to rest.
constexpr std::uint32_t final_clean_stop_milliseconds = 2000;

// The stack of the game thread, in bytes of 32-bit code.
constexpr std::uint32_t game_thread_stack_size = 500000;

struct mainthread_class {
  std::int32_t running;
  host_thread* thread_handle;
  std::uint32_t thread_id;
  std::int32_t suspender_id;

  // Window thread: start-up, the display changes' suspend and resume, the
  // window's activation, and the final clean-up.
  // Creates and starts the game thread on mainthread_procedure.
  void create();
  // The same on another thread procedure.
  void create_on(host_thread_procedure procedure, void* argument);
  void suspend(std::int32_t id);
  void resume(std::int32_t id);
  // Closes the game thread's gate for good and waits until the thread is at
  // rest (see host_thread_wait_stopped): 1 when the game thread touches
  // nothing any more (or there is none, or the caller is the game thread),
  // 0 when it still ran after the wait.
  std::int32_t suspend_for_final_clean();
  void final_clean();
  void set_window_active();
  void set_window_inactive();
  host_thread* get_thread_handle() const { return thread_handle; }
  std::int32_t get_suspender_id() const { return suspender_id; }

  // Either thread: the running word; on the game thread also the gate
  // between frames.
  std::int32_t is_running();
  // Either thread: 1 once SIGINT or SIGTERM asked the program to end; the
  // game ends then as on its quit line.
  std::int32_t is_quit_asked() const;

  // Game thread: "glidestart" and "glideclose", answered by the window thread.
  std::intptr_t glide_start(void* request);
  std::intptr_t glide_close();
};

extern mainthread_class mainthread;

// The floating-point setting that the game thread found when it started.
struct floating_point_control_class {
  std::uint32_t found;  // x87 control word in the low half, MXCSR in the high half
  void set_for_game();
  void restore();
};
extern floating_point_control_class floating_point_control;

// The game thread's procedure: floating-point setting, game_main_loop_hook, then
// the cursor clip freed four times and "breakmainloop".
std::uint32_t mainthread_procedure(void* argument);

// Resumes with the three result checks (-1, 0, above 1).
void main_thread__resume(host_thread* thread);
void main_thread__wait_for_terminating();
