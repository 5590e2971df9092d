/*
 * Brings the program up on the window thread, runs its message loop and takes everything down
 * again, either after the quit message or on a fatal error. vesk_main fixes the order: hooks,
 * services, game thread, loop, then a limited wait for the game thread. A fatal error enters
 * through platform_final_clean_hook instead, which moves the clean-up to the window thread when
 * another thread failed. The flag final_clean_running links the two sides: final_clean sets it,
 * and the hook reads it to tell a first failure from one during the clean-up.
 */
#include "platform/system_environment.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/report.h"
#include "platform/clocks.h"
#include "platform/host/error.h"
#include "platform/host/message_box.h"
#include "platform/host/signals.h"
#include "platform/host/window.h"
#include "platform/input.h"
#include "platform/main_window.h"
#include "platform/mainthread.h"
#include "platform/output_dialog.h"
#include "platform/protectmode.h"
#include "platform/window_services.h"

// The same values init() assigns, in field order: windowed, 640 by 480, 16 bits per pixel, both
// mouse modes 1.
system_environment_class system_environment = {1, 640, 480, 16, 1, 1};
std::uint32_t processor_feature_word_value = 0;
void* memory_global_block = nullptr;
std::int32_t memory_global_block_size = 0;

namespace {

char environment_text[200];
char errno_text[256];
// Atomic because a failing thread may read it while the window thread sets it. Nothing here sets
// it back to 0, since the process ends after the clean-up.
std::atomic<int> final_clean_running{0};

struct final_clean_request {
  const char* title;
  const char* text;
};

// _exit skips exit handlers and static destructors, which could touch services already closed or
// still used by a waiting thread. It also skips the stdio flush, hence the two calls before it.
[[noreturn]] void end_process_after_final_clean() {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(1);
}

// On the window thread for a fatal error of another thread: the final
// clean-up, then the end of the process while the failed thread waits.
void final_clean_on_window_thread(void* raw) {
  // The request lives on the failed thread's stack, so that thread must stay inside
  // host_call_on_window_thread while this runs.
  final_clean_request* request = static_cast<final_clean_request*>(raw);
  system_environment.final_clean(request->title, request->text);
  end_process_after_final_clean();
}

// A first failure on the window thread, or before a window thread exists, cleans up directly and
// returns to the caller. A first failure on another thread does not return.
void platform_final_clean_hook(const char* title, const char* text) {
  if (final_clean_running) {
    if (host_window_started() && !host_is_window_thread()) {
      // Another thread failed while the window thread cleans up: the window
      // thread ends the process; this thread waits for that.
      for (;;) pause();
    }
    // A failure inside the clean-up itself: its text, then the end.
    host_message_box_stderr(title, text);
    // Running final_clean again here would close half-closed services a second time.
    return;
  }
  if (host_window_started() && !host_is_window_thread()) {
    final_clean_request request = {title, text};
    host_call_on_window_thread(final_clean_on_window_thread, &request);
    end_process_after_final_clean();
  }
  system_environment.final_clean(title, text);
}

void platform_message_box(const char* title, const char* text, std::uint32_t style) {
  host_message_box(title, text, style);
}

// The core's console is the output dialog.
void platform_console_write(const char* text) { output_dialog.write(text); }
void platform_console_write_line(const char* text) { output_dialog.write_line(text); }

// The host's own error text takes precedence over errno; null means that neither has an error. The
// return value of strerror_r must be used, not errno_text, because its GNU form may return a
// constant string and leave the buffer untouched.
const char* platform_system_error_text() {
  const char* text = host_last_error_text();
  if (text != nullptr) return text;
  int code = errno;
  if (code == 0) return nullptr;
  return strerror_r(code, errno_text, sizeof errno_text);
}

}  // namespace

void system_environment_install_hooks() {
  fatal_final_clean_hook = platform_final_clean_hook;
  message_box_hook = platform_message_box;
  system_error_text_hook = platform_system_error_text;
  console_write_hook = platform_console_write;
  console_write_line_hook = platform_console_write_line;
}

// A size below 1 is reported before the cast to size_t, which would turn -1 into a huge request. A
// failed allocation is reported in thousands of bytes, so 1000000 reads as "1000K".
void* memory__global_alloc(std::int32_t size) {
  if (size < 1) {
    std::snprintf(environment_text, sizeof environment_text, "failed to allocate %d", static_cast<int>(size));
    fatalerror(environment_text);
  }
  void* block = std::malloc(static_cast<std::size_t>(size));
  if (block == nullptr) {
    std::snprintf(environment_text, sizeof environment_text, "failed to allocate %dK", static_cast<int>(size / 1000));
    fatalerror_with_title("memory__global_alloc", environment_text);
  }
  memory_global_block = block;
  memory_global_block_size = size;
  return block;
}

void system_environment_class::set_higher_priority() {
  // Refused where the system does not allow it without privileges; only a
  // failing call is an error.
  if (host_thread_set_priority(nullptr, 15) < 0) {
    windows_error__need_string("system_environment_class::set_higher_priority: SetThreadPriority");
  }
}

// Returns the masked bits themselves, not 1: mask 0x10 gives 0x10 or 0. With several bits in the
// mask, a nonzero result means at least one is present. Before init() reads the feature word the
// answer is 0.
std::uint32_t system_environment_class::test_cpu_feature(std::uint32_t mask) const {
  return processor_feature_word_value & mask;
}

// The order matters: the main window must exist before sound_window_init, which takes its handle
// and timer.
void system_environment_class::init() {
  windowed = 1;
  width = 640;
  height = 480;
  bits_per_pixel = 16;
  mouse_mode_windowed = 1;
  mouse_mode_fullscreen = 1;
  dialogbox__create();
  memory__global_alloc(1000000);
  set_higher_priority();
  processor_feature_word_value = read_processor_feature_word();
  protectmode.init();
  hardware_engines.link();
  clocks_start();
  display_engine_defaults();
  main_window.create(width, height, mouse_mode_windowed, mouse_mode_fullscreen);
  sound_window_init();
  display_window_init();
  display_first_mode(width, height, bits_per_pixel, windowed);
}

// The flag goes up first, so that a failure in any step below takes the hook's short path instead
// of starting this clean-up again. The message is shown once the services are closed but before
// the main window is.
void system_environment_class::final_clean(const char* title, const char* text) {
  final_clean_running = 1;
  // The game thread first, stopped where it is safe to, so that it touches
  // nothing while the services close.
  std::int32_t game_thread_stopped = mainthread.suspend_for_final_clean();
  input.close(game_thread_stopped);
  sound_window_close();
  display_window_close();
  protectmode.close();
  hardware_engines.unlink();
  clocks_stop();
  error_box(title, text);
  main_window.close();
  cursor_clip_free();
}

void system_environment_message_loop() {
  host_message message;
  for (;;) {
    int result = host_get_message(&message);
    if (result == 0) break;
    if (result < 0) windows_error__need_string("GetMessage");
    host_translate_message(&message);
    host_dispatch_message(&message);
  }
}

// Waits at most 5000 ms. mainthread.final_clean() is reached only when the thread has really
// ended; the exit code is fetched as a check and its value is not used.
void main_thread__wait_for_terminating() {
  int result = host_thread_wait(mainthread.thread_handle, 5000);
  if (result == host_wait_signalled) {
    std::uint32_t code = 0;
    if (!host_thread_exit_code(mainthread.thread_handle, &code)) {
      windows_error__need_string("main_thread__wait_for_terminating: WaitForSingleObject: GetExitCodeThread");
    }
    mainthread.final_clean();
  } else if (result == host_wait_timeout) {
    fatalerror_at("main_thread__wait_for_terminating: WaitForSingleObject: WAIT_TIMEOUT: ", 5000);
  } else {
    windows_error__need_string("main_thread__wait_for_terminating: WaitForSingleObject");
  }
}

// The hooks come before init() so that a failure during start-up already finds the clean-up and
// message box. The game thread is created last, when the services it uses are up.
int vesk_main() {
  host_signals_install();
  system_environment_install_hooks();
  system_environment.init();
  mainthread.create();
  system_environment_message_loop();
  main_thread__wait_for_terminating();
  host_window_shutdown();
  return 0;
}
