// The main window of the render tests, created once per process on the
// first caller's thread: every test that needs one calls this, so that any
// of them can run together in one process (a second window is refused).
#pragma once

#include "platform/main_window.h"

inline void test_main_window() {
  static const bool created = [] {
    main_window.create(640, 480, 1, 1);
    return true;
  }();
  (void)created;
}
