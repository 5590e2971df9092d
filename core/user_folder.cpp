/*
 * Works out one folder path from the environment, keeps it in a static buffer and, on request,
 * makes the folder on disk. user_folder_path resolves on first use and then hands out the same
 * buffer, so a later change of the environment counts only after another user_folder_resolve. An
 * empty path marks failure, and user_folder_for_write turns it into a fatal stop.
 */
#include "core/user_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/report.h"

namespace {

char folder[user_folder_path_size];
bool resolved = false;

const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// base + tail, ending in "/", into the folder text; "" when it does not fit.
void set_folder(const char* base, const char* tail) {
  const std::size_t room = sizeof folder - 1;  // for the "/" that may follow
  const std::size_t n = std::strlen(base);
  if (n > 0 && base[n - 1] == '/' && tail[0] == '/') ++tail;
  const int written = std::snprintf(folder, room, "%s%s", base, tail);
  if (written < 0 || static_cast<std::size_t>(written) >= room) {
    folder[0] = '\0';
    return;
  }
  // The text is at most 4094 characters here, so the "/" and its end mark still fit in bytes 4094
  // and 4095. Callers pass a base that is not empty, which keeps written - 1 in range.
  if (folder[written - 1] != '/') std::memcpy(folder + written, "/", 2);
}

[[noreturn]] void folder_fatal(const char* what, const char* path, int error) {
  char text[user_folder_path_size + 200];
  std::snprintf(text, sizeof text, "%s %s: %s (VESK_USER_DIR, XDG_DATA_HOME or HOME names the user folder)", what,
                path, std::strerror(error));
  fatalerror_with_title("user folder", text);
}

}  // namespace

void user_folder_resolve() {
  resolved = true;
  folder[0] = '\0';
  // A set variable ends the search even when its path is too long: the result is then "" and the
  // next source is not tried.
  if (const char* own = variable("VESK_USER_DIR")) {
    set_folder(own, "");
    return;
  }
  const char* data = variable("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') {
    set_folder(data, "/vesk");
    return;
  }
  const char* home = variable("HOME");
  if (home == nullptr) {
    const passwd* account = getpwuid(getuid());
    if (account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] != '\0') home = account->pw_dir;
  }
  if (home != nullptr) set_folder(home, "/.local/share/vesk");
}

const char* user_folder_path() {
  if (!resolved) user_folder_resolve();
  return folder;
}

const char* user_folder_for_write() {
  const char* path = user_folder_path();
  if (path[0] == '\0') {
    fatalerror_with_title("user folder",
                          "no user folder for the files the game writes: set VESK_USER_DIR, XDG_DATA_HOME or HOME");
  }
  // Each folder of the path from the top down; only the missing ones are
  // made, so an existing folder keeps its own mode.
  char part[user_folder_path_size];
  const std::size_t n = std::strlen(path);
  // Starting at 1 keeps a leading "/" from giving an empty part. For "/a/b/" the parts are "/a",
  // "/a/b" and, at the end mark, "/a/b/".
  for (std::size_t i = 1; i <= n; ++i) {
    if (path[i] != '/' && path[i] != '\0') continue;
    std::memcpy(part, path, i);
    part[i] = '\0';
    struct stat info;
    if (stat(part, &info) == 0) {
      if (!S_ISDIR(info.st_mode)) folder_fatal("not a folder:", part, ENOTDIR);
      continue;
    }
    // EEXIST is accepted because another process can make the folder between stat and mkdir.
    if (mkdir(part, 0700) != 0 && errno != EEXIST) folder_fatal("cannot make the folder", part, errno);
  }
  return path;
}
