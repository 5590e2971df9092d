// Message boxes of the host layer. Every box's title and text go to stderr;
// where a display is present a real box is shown as well, on the window
// thread (a box asked for on another thread is handed to it), its lines
// wrapped to the display's width. Without a display nothing blocks.
#pragma once

#include <cstdint>

// style: 0x10 stop icon, 0x30 exclamation icon, 0x10000 foreground.
// 1 when shown (or when there is no display to show it on); 0 when SDL could
// not show it, with SDL's text on stderr after the box's own.
int host_message_box(const char* title, const char* text, std::uint32_t style);
// Writes the title and the text to stderr only.
void host_message_box_stderr(const char* title, const char* text);
// The text as a box shows it: every line longer than columns characters
// (UTF-8 code points) broken at its last blank within them, or at the limit
// where a word is longer. The caller frees it; null without memory.
char* host_message_box_wrapped(const char* text, int columns);
