// The process's signals in the host layer: SIGINT and SIGTERM ask the
// program to end (the game turns the request into its quit; a second one
// ends the process at once, as without the handler); SIGXFSZ is ignored, so
// that a write past the file size limit fails with EFBIG and is reported by
// its caller instead of killing the process half-way through a save.
// Signals are handled on whichever thread they arrive; the handler only
// stores the request.
#pragma once

// Installs the handlers (once, at the program's start).
void host_signals_install();
// The signal that asked the program to end (SIGINT or SIGTERM), 0 while none
// did. Any thread.
int host_quit_signal();
