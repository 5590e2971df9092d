// A stack guard over a call out of a unit's own handler that may end the
// unit: an owner told something there may release it and free the memory
// that holds it. The unit's release marks every guard it holds, so the
// caller touches nothing of the unit afterwards. No deferred freeing here.
#pragma once

#include <cstdint>

struct end_watch {
  end_watch* next;
  std::uint32_t gone;
};

// Watches the unit whose list this is for the lifetime of the scope (nested
// scopes stack).
struct end_guard {
  end_watch** list;
  end_watch watch;
  explicit end_guard(end_watch** l) : list(l), watch{*l, 0} { *l = &watch; }
  ~end_guard() {
    if (watch.gone == 0) *list = watch.next;
  }
  bool gone() const { return watch.gone != 0; }
  end_guard(const end_guard&) = delete;
  end_guard& operator=(const end_guard&) = delete;
};

// The unit ends: every guard under way learns it.
inline void end_watches(end_watch** list) {
  for (end_watch* w = *list; w != nullptr; w = w->next) w->gone = 1;
  *list = nullptr;
}
