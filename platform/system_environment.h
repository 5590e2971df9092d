// The system environment: the program's start-up in the first thread (which
// becomes the window thread), the message loop, and the final clean-up that
// the fatal stop runs. Start-up, the message loop and the final clean-up run
// on the first thread, the window thread (other threads hand the final
// clean-up to it); the feature word may be asked on either thread.
#pragma once

#include <cstdint>

struct system_environment_class {
  std::int32_t windowed;
  std::int32_t width;
  std::int32_t height;
  std::int32_t bits_per_pixel;
  std::int32_t mouse_mode_windowed;
  std::int32_t mouse_mode_fullscreen;

  void init();
  void final_clean(const char* title, const char* text);
  void set_higher_priority();
  std::uint32_t test_cpu_feature(std::uint32_t mask) const;
};

extern system_environment_class system_environment;
// CPUID leaf 1, EDX, read at start-up.
extern std::uint32_t processor_feature_word_value;

// The one block of global memory of the environment; it stays for the run.
void* memory__global_alloc(std::int32_t size);
extern void* memory_global_block;
extern std::int32_t memory_global_block_size;

// Fills the core's hooks: final clean-up, message boxes, system error texts,
// and the console (the output dialog).
void system_environment_install_hooks();
// The message loop of the window thread; ends on the quit message.
void system_environment_message_loop();
// The program: start-up, game thread, message loop, wait; 0.
int vesk_main();
