// Shared helpers of the file and project file tests: the memory system with
// the file memory, a fresh folder per test, and reading and writing whole
// files on disk.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "memory_test_support.h"
#include "test_temp.h"

// The report of the file class and of the field readers: labels "system"
// and "connect", the message and the empty name piece.
inline std::string system_text(const std::string& message, bool formatted = false) {
  return "system:: connect:: " + message + (formatted ? " " : "  ");
}
#define EXPECT_SYSTEM_DEATH(code, message, ...) \
  EXPECT_REPORT(system_text(message).c_str(), memory_code(code).c_str(), __VA_ARGS__)

class file_system_test : public memory_system_test {
 protected:
  std::string folder;
  std::string old_folder;

  void SetUp() override {
    memory_system_test::SetUp();
    folder = vesk_test::make_temp_folder("vesk_file_test");
    old_folder = std::filesystem::current_path().string();
  }
  void TearDown() override {
    std::filesystem::current_path(old_folder);
    std::filesystem::remove_all(folder);
    memory_system_test::TearDown();
  }
  std::string path(const std::string& name) const { return folder + "/" + name; }
  void put_file(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
  }
  std::string get_file(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
  // Runs the rest of the test inside the folder (for relative names).
  void enter_folder() const { std::filesystem::current_path(folder); }
};

// Writes past `bytes` fail (EFBIG) while the guard lives, as on a full disk:
// the stand-in for a device such as /dev/full, which is no data file.
struct file_size_limit {
  rlimit saved{};
  void (*old_handler)(int) = nullptr;
  explicit file_size_limit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~file_size_limit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
  }
};

// Ends the test process (a failure) when an opening hangs, as one that
// waits for the other end of a named pipe would.
struct hang_guard {
  explicit hang_guard(unsigned seconds = 20) { alarm(seconds); }
  ~hang_guard() { alarm(0); }
};

// Bytes 0, 1, 2, ... 255, 0, 1, ... : every position can be checked.
inline std::string counting_bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}
