// A library that exports every Glide 2 name of the link table and does
// nothing; built once whole and once without grSstWinOpen (a version script
// keeps that name local), for the link's tests.
#include <type_traits>

#include "platform/glide_link.h"

namespace {
template <typename T>
T nothing() {
  if constexpr (!std::is_void_v<T>) return T{};
}
}  // namespace

extern "C" {
#define GLIDE_FUNCTION(type, name, parameters, bytes) \
  __attribute__((visibility("default"))) type name parameters { return nothing<type>(); }
#include "platform/glide_functions.def"
#undef GLIDE_FUNCTION
}
