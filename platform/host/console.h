// The console that stands in for the output dialog's edit control: text put
// into it goes to stdout and is kept, so that it can be read back. Any
// thread may write: each console's text is under its own lock.
#pragma once

#include <cstdint>

struct host_console;
// Null on failure (last error set).
host_console* host_console_create();
int host_console_destroy(host_console* console);
// Replaces the text from position at to the end with text (an empty
// selection at the end appends) and writes text to stdout; 1, or 0 on failure.
int host_console_replace_from(host_console* console, std::int32_t at, const char* text);
// The text kept so far (valid until the next change) and its length.
const char* host_console_text(const host_console* console);
std::int32_t host_console_length(const host_console* console);
