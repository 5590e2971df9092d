// Dynamic libraries of the host layer.
#pragma once

struct host_library;
// Null when the library cannot be loaded (last error set).
host_library* host_load_library(const char* name);
void* host_library_symbol(host_library* library, const char* name);
int host_free_library(host_library* library);
