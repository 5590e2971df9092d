#include "core/configuration.h"

#include <type_traits>

configuration_record configuration;

namespace {

// The list holds every word once, in index order.
constexpr int listed_indices[] = {
#define X(index, name, kind, value) index,
#include "core/configuration.def"
#undef X
};

constexpr bool indices_run_in_order() {
  for (int i = 0; i < configuration_word_count; ++i) {
    if (listed_indices[i] != i) return false;
  }
  return true;
}

static_assert(sizeof listed_indices / sizeof listed_indices[0] == configuration_word_count,
              "configuration.def lists every word of the record once");
static_assert(indices_run_in_order(), "configuration.def lists the words in index order");

// A default is a literal of its word's kind: an int word takes no float, and
// a float word a float literal (a double one would be rounded twice).
#define X(index, name, kind, value) \
  static_assert(std::is_same_v<decltype(value), configuration_##kind>, #name ": default of another kind");
#include "core/configuration.def"
#undef X

}  // namespace

void configuration_record::set_defaults() {
#define X(index, name, kind, value) set_##kind(index, value);
#include "core/configuration.def"
#undef X
}
