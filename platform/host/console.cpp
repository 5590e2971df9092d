/*
 * Holds a growing text per console and echoes what is written to stdout. Writes cut the kept text
 * at a position and append there, so a write can replace the tail as well as extend it.
 */
#include "platform/host/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/host/error.h"

struct host_console {
  std::mutex mutex;
  std::string text;
};

host_console* host_console_create() { return new host_console(); }

int host_console_destroy(host_console* console) {
  if (console == nullptr) {
    host_set_last_error(EINVAL, nullptr);
    return 0;
  }
  delete console;
  return 1;
}

// With "abcdef" kept, writing "XY" at 3 leaves "abcXY". Stdout cannot take text back, so it still
// shows the replaced part.
int host_console_replace_from(host_console* console, std::int32_t at, const char* text) {
  if (console == nullptr || text == nullptr || at < 0) {
    host_set_last_error(EINVAL, nullptr);
    return 0;
  }
  std::lock_guard<std::mutex> lock(console->mutex);
  std::size_t position = static_cast<std::size_t>(at);
  // A position past the end becomes an append; without this, resize would pad the gap with null
  // characters.
  if (position > console->text.size()) position = console->text.size();
  console->text.resize(position);
  console->text.append(text);
  // The kept text has the dialog's CR LF line breaks; stdout gets LF.
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c != '\r') std::fputc(*c, stdout);
  }
  // Shows text that has no line break yet.
  std::fflush(stdout);
  return 1;
}

const char* host_console_text(const host_console* console) {
  return console != nullptr ? console->text.c_str() : "";
}

std::int32_t host_console_length(const host_console* console) {
  return console != nullptr ? static_cast<std::int32_t>(console->text.size()) : 0;
}
