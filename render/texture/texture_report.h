// The fatal reports of the texture code (labels "scene" and "texture").
// Internal to render/texture/.
#pragma once

// The message without arguments, an empty name piece.
[[noreturn]] void texture_fatal(const char* code, const char* message);
// A message of the form "...: %s !" with the text.
[[noreturn]] void texture_fatal_line(const char* code, const char* format, const char* text);
