// A library that exports every OpenGL 1.1 name of the link table and does
// nothing; built once whole and once without glViewport (a version script
// keeps that name local), for the link's tests.
#include <type_traits>

#include "platform/opengl_link.h"

namespace {
template <typename T>
T nothing() {
  if constexpr (!std::is_void_v<T>) return T{};
}
}  // namespace

extern "C" {
#define WGL_FUNCTION(type, name, parameters, host)
#define GL_FUNCTION(type, name, parameters) \
  __attribute__((visibility("default"))) type name parameters { return nothing<type>(); }
#include "platform/opengl_functions.def"
#undef WGL_FUNCTION
#undef GL_FUNCTION
}
