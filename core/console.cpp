/*
 * Gives both console hooks a do-nothing default, so they can be called unfilled.
 */
#include "core/console.h"

namespace {
void write_nowhere(const char*) {}
}  // namespace

void (*console_write_hook)(const char* text) = write_nowhere;
void (*console_write_line_hook)(const char* text) = write_nowhere;
