#include "platform/host/library.h"

#include <dlfcn.h>

#include <cerrno>

#include "platform/host/error.h"

host_library* host_load_library(const char* name) {
  if (name == nullptr) {
    host_set_last_error(EINVAL, nullptr);
    return nullptr;
  }
  // A released library stays mapped: the GL drivers behind libGL keep
  // threads and blocks of their own for the process, which must not lose
  // their code under them.
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) host_set_last_error(0, dlerror());
  return static_cast<host_library*>(handle);
}

void* host_library_symbol(host_library* library, const char* name) {
  if (library == nullptr || name == nullptr) {
    host_set_last_error(EINVAL, nullptr);
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    const char* text = dlerror();
    host_set_last_error(0, text != nullptr ? text : "symbol is null");
  }
  return symbol;
}

int host_free_library(host_library* library) {
  if (library == nullptr) {
    host_set_last_error(EINVAL, nullptr);
    return 0;
  }
  if (dlclose(library) != 0) {
    host_set_last_error(0, dlerror());
    return 0;
  }
  return 1;
}
