// Stands in for the game's main loop until the game shell sets its own: swaps
// the input buffers and ends on Escape or when the program is asked to end.
#include "platform/game_main_loop.h"
#include "platform/host/thread.h"
#include "platform/input.h"
#include "platform/mainthread.h"

constinit game_main_loop_procedure game_main_loop_hook = standin_game_main_loop;

void standin_game_main_loop() {
  while (mainthread.is_running()) {
    input__swap_buffers();
    input_event event;
    int escape = 0;
    while (input__read_event(&event, input_key_down)) {
      if (event.code == 1) escape = 1;
    }
    if (escape || mainthread.is_quit_asked()) break;
    host_sleep(10);
  }
}
