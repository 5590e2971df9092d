// The text console of the program: loading steps and sizes are written here
// as lines. The platform layer connects the hooks to its output dialog; until
// then (and in tests that do not capture it) the text goes nowhere.
#pragma once

// Appends the text.
extern void (*console_write_hook)(const char* text);
// Starts a new line (unless nothing has been written yet), then the text.
extern void (*console_write_line_hook)(const char* text);

inline void console_write(const char* text) { console_write_hook(text); }
inline void console_write_line(const char* text) { console_write_line_hook(text); }
