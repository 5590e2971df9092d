// The text console of the program: loading steps and sizes are written here
// as lines. The platform layer connects the hooks to its output dialog; until
// then (and in tests that do not capture it) the text goes nowhere.
#pragma once

#include "core/core_hooks.h"  // console_write_hook, console_write_line_hook

inline void console_write(const char* text) { console_write_hook(text); }
inline void console_write_line(const char* text) { console_write_line_hook(text); }
