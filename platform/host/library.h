// Dynamic libraries of the host layer. Any thread (the failure text is the
// calling thread's last error).
#pragma once

struct host_library;
// Null when the library cannot be loaded (last error set).
host_library* host_load_library(const char* name);
void* host_library_symbol(host_library* library, const char* name);
int host_free_library(host_library* library);
