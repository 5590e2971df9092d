#include "platform/host/signals.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<int> quit_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores into a lock-free word");

void on_quit_signal(int number) {
  int none = 0;
  if (quit_signal.compare_exchange_strong(none, number)) return;
  // Asked again: the program did not come to its end, so the signal's own
  // action ends it now.
  signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

void host_signals_install() {
  struct sigaction action = {};
  action.sa_handler = on_quit_signal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGXFSZ, SIG_IGN);
}

int host_quit_signal() { return quit_signal.load(); }
