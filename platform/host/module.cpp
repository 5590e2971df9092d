/*
 * Wraps two system calls, readlink on /proc/self/exe and stat, so that a failure returns 0 and
 * leaves its errno value in the host's last error.
 */
#include "platform/host/module.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/error.h"

std::int32_t host_module_file_name(char* buffer, std::int32_t size) {
  if (buffer == nullptr || size < 2) {
    host_set_last_error(EINVAL, nullptr);
    return 0;
  }
  ssize_t n = readlink("/proc/self/exe", buffer, static_cast<std::size_t>(size));
  if (n < 0) {
    host_set_last_error(errno, nullptr);
    return 0;
  }
  // readlink adds no terminator and does not report a cut, so a completely filled buffer counts as
  // a failure: with size 16 a path of 15 characters fits, one of 16 does not.
  if (n >= size) {
    buffer[0] = '\0';
    host_set_last_error(ENAMETOOLONG, nullptr);
    return 0;
  }
  buffer[n] = '\0';
  return static_cast<std::int32_t>(n);
}

int host_file_time(const char* path, std::int64_t* seconds) {
  struct stat info;
  if (path == nullptr || seconds == nullptr) {
    host_set_last_error(EINVAL, nullptr);
    return 0;
  }
  if (stat(path, &info) != 0) {
    host_set_last_error(errno, nullptr);
    return 0;
  }
  *seconds = static_cast<std::int64_t>(info.st_mtime);
  return 1;
}
