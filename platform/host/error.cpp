/*
 * Keeps one error record per thread, so a failure on one thread leaves another's untouched; the
 * flag, not the code, tells whether a text exists.
 */
#include "platform/host/error.h"

#include <cstdio>
#include <cstring>

namespace {

struct last_error_record {
  int code;
  int has_error;
  char text[512];
};

thread_local last_error_record last_error = {0, 0, {0}};

}  // namespace

void host_set_last_error(int code, const char* text) {
  last_error.code = code;
  last_error.has_error = 1;
  if (text != nullptr && text[0] != '\0') {
    std::snprintf(last_error.text, sizeof last_error.text, "%s", text);
  } else if (code != 0) {
    char buffer[256];
    // The GNU strerror_r returns the text's address, which may be a static string and not buffer,
    // so its result is what gets copied.
    const char* t = strerror_r(code, buffer, sizeof buffer);
    std::snprintf(last_error.text, sizeof last_error.text, "%s", t);
  } else {
    std::snprintf(last_error.text, sizeof last_error.text, "unknown error");
  }
}

void host_clear_last_error() {
  last_error.code = 0;
  last_error.has_error = 0;
  last_error.text[0] = '\0';
}

int host_last_error() { return last_error.code; }

const char* host_last_error_text() { return last_error.has_error ? last_error.text : nullptr; }
