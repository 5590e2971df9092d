// The program file: its name and its last-write time. Any thread.
#pragma once

#include <cstdint>

// The program file's path into buffer (size bytes with the terminator);
// its length, or 0 on failure (last error set; a path that does not fit fails).
std::int32_t host_module_file_name(char* buffer, std::int32_t size);
// The last-write time of a file: seconds since 1970 (UTC); 1, or 0 on failure.
int host_file_time(const char* path, std::int64_t* seconds);
