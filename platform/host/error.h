// The host layer's last error: the code and text of the last failed host call
// of the calling thread, and the system's texts for error codes.
#pragma once

#include <cstdint>

// Records a failure of the calling thread: an errno value (0 for none) and an
// optional text (SDL's error text, for instance) that takes precedence.
void host_set_last_error(int code, const char* text);
// Clears the calling thread's last error.
void host_clear_last_error();
// The calling thread's last error code (0 when none).
int host_last_error();
// The text of the calling thread's last error, or null when no error was
// recorded. The text stays valid until the thread's next host call fails.
const char* host_last_error_text();
