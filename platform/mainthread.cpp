/*
 * Runs the game on its own thread and lets the window thread hold, release and finally stop it.
 * The thread is created suspended, its state is filled in, and only then is it resumed. After
 * that, suspend and resume work in pairs matched by suspender_id, where 0 means that nobody holds
 * the thread, and input is told of each change. When the game loop returns, the thread's last act
 * is a blocking message to the window thread. At the end, suspend_for_final_clean comes before
 * final_clean, because it needs the handle that final_clean closes.
 */
#include "platform/mainthread.h"

#include <cstdio>

#include "core/report.h"
#include "platform/game_main_loop.h"
#include "platform/host/signals.h"
#include "platform/input.h"
#include "platform/main_window.h"

mainthread_class mainthread = {0, nullptr, 0, 0};
floating_point_control_class floating_point_control = {0};

namespace {

char mainthread_text[400];

// Gives 0 on other processors, where write_x87_control_word ignores its argument, so the set and
// restore pair does nothing there.
std::uint16_t read_x87_control_word() {
  std::uint16_t word = 0;
#if defined(__x86_64__) || defined(__i386__)
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
#endif
  return word;
}

void write_x87_control_word(std::uint16_t word) {
#if defined(__x86_64__) || defined(__i386__)
  // fnclex drops exception flags already raised. Without it, a stale overflow flag would trap at a
  // later x87 instruction once the new word unmasks overflow.
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(word));
#else
  (void)word;
#endif
}

}  // namespace

// Precision 24 bits, round to nearest, invalid operation, division by zero,
// underflow and inexact masked, overflow unmasked, the denormal mask as it
// was. This is the x87 unit's control word; float code on x86-64 runs on SSE,
// whose own setting is left at the default (see docs/architecture.md).
void floating_point_control_class::set_for_game() {
  std::uint16_t word = read_x87_control_word();
  found = word;
  const std::uint16_t denormal = 0x0002;
  std::uint16_t wanted = 0x0001 | 0x0004 | 0x0010 | 0x0020;  // IM, ZM, UM, PM; OM clear
  wanted |= word & denormal;                                // PC 00 (24 bits), RC 00 (nearest)
  // The mask leaves out the exception, precision and rounding bits. For example, 0x037F on entry
  // gives 0x0035 for the fixed masks, 0x0002 for the denormal mask and 0x0040 from here: 0x0077.
  wanted |= word & 0xF0C0;                                  // reserved bits kept
  write_x87_control_word(wanted);
}

// Needs an earlier set_for_game on the same thread, since the control word belongs to the thread.
// found starts at 0, a word that unmasks all exceptions.
void floating_point_control_class::restore() { write_x87_control_word(static_cast<std::uint16_t>(found)); }

void main_thread__resume(host_thread* thread) {
  // ResumeThread returns the suspend count from before the call, so 1 is the one result that means
  // the thread now runs.
  int result = host_thread_resume(thread);
  if (result == -1) windows_error__need_string("main_thread__resume: ResumeThread");
  if (result == 0) fatalerror("main_thread__resume: ResumeThread return value was 0, thread was not suspended");
  if (result > 1) {
    fatalerror_at(
        "main_thread_resume: ResumeThread return value greater than 1, the specified thread is still suspended",
        result);
  }
}

std::uint32_t mainthread_procedure(void*) {
  floating_point_control.set_for_game();
  game_main_loop_hook();
  for (int i = 0; i < 4; ++i) cursor_clip_free();
  // Blocks until the window procedure answers, so the window thread must still be handling
  // messages when the game loop ends.
  main_window.send_breakmainloop();
  return 0;
}

void mainthread_class::create() { create_on(mainthread_procedure, nullptr); }

void mainthread_class::create_on(host_thread_procedure procedure, void* argument) {
  thread_handle = host_thread_create_suspended(procedure, argument, game_thread_stack_size, &thread_id);
  if (thread_handle == nullptr) windows_error__need_string("mainthread_class::create: CreateThread");
  // Set before the resume, because the new thread can call is_running at once.
  running = 1;
  suspender_id = 0;
  main_thread__resume(thread_handle);
  input.set_game_thread_running(1);
  if (host_thread_set_priority(thread_handle, 0) < 0) {
    windows_error__need_string("mainthread_class::::set_priority: SetThreadPriority");
  }
  if (host_thread_get_priority(thread_handle) != 0) {
    windows_error__need_string("main_thread__set_priority: THREAD_PRIORITY_ERROR_RETURN");
  }
}

void mainthread_class::suspend(std::int32_t id) {
  // Holds do not nest: a second suspend is fatal even with the same id, so each one needs its
  // resume first.
  if (suspender_id != 0) {
    std::snprintf(mainthread_text, sizeof mainthread_text,
                  "already suspended: id of who previously had suspended:%d the caller's id who wanted to suspend:%d",
                  static_cast<int>(suspender_id), static_cast<int>(id));
    fatalerror_with_title("mainthread_class::suspend", mainthread_text);
  }
  suspender_id = id;
  if (host_thread_suspend(thread_handle) < 0) windows_error__need_string("main_thread__suspend: SuspendThread");
  input.set_game_thread_running(0);
}

void mainthread_class::resume(std::int32_t id) {
  if (suspender_id != id) {
    std::snprintf(mainthread_text, sizeof mainthread_text, "mainthread_class::resume: suspender id:%d differ from caller id:%d",
                  static_cast<int>(suspender_id), static_cast<int>(id));
    fatalerror(mainthread_text);
  }
  suspender_id = 0;
  main_thread__resume(thread_handle);
  input.set_game_thread_running(1);
}

std::int32_t mainthread_class::suspend_for_final_clean() {
  // The game thread cannot wait for itself to stop, so it counts as at rest.
  if (thread_handle == nullptr || host_thread_is_current(thread_handle)) return 1;
  // The check of suspender_id is left out here, so a display change that still holds the thread
  // does not block the clean-up; its code is overwritten.
  host_thread_suspend(thread_handle);
  suspender_id = suspender_final_clean;
  return host_thread_wait_stopped(thread_handle, final_clean_stop_milliseconds) == host_wait_signalled;
}

void mainthread_class::final_clean() {
  if (thread_handle != nullptr && !host_thread_close(thread_handle)) {
    windows_error__need_string("mainthread_class::final_clean: CloseHandle");
  }
  // With the handle null, a repeated final_clean closes nothing and suspend_for_final_clean
  // returns 1.
  thread_handle = nullptr;
  thread_id = 0;
}

std::int32_t mainthread_class::is_running() {
  // The game thread can block here while it is held, so it should call this only where a display
  // change may take place.
  if (host_thread_is_current(thread_handle)) host_thread_gate();
  return running;
}

std::int32_t mainthread_class::is_quit_asked() const { return host_quit_signal() != 0 ? 1 : 0; }

void mainthread_class::set_window_active() { input.set_window_active(1); }

void mainthread_class::set_window_inactive() { input.set_window_active(0); }

std::intptr_t mainthread_class::glide_start(void* request) { return main_window.send_glidestart(request); }

std::intptr_t mainthread_class::glide_close() { return main_window.send_glideclose(); }
