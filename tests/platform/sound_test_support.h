// Helpers of the sound tests: a temporary folder, WAVE files made by sox,
// whole-file reads.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_temp.h"

namespace sound_test {

inline bool have_tool(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

inline int run(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()); }

// A fresh folder (see test_temp.h), removed at destruction.
struct temp_folder {
  std::string path;
  temp_folder() : path(vesk_test::make_temp_folder("vesk_sound")) {}
  ~temp_folder() { vesk_test::remove_folder(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

inline std::vector<std::uint8_t> read_all(const std::string& name) {
  std::vector<std::uint8_t> out;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return out;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

inline bool write_all(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Makes a WAVE file of a sine with sox; false when sox fails.
inline bool make_sine(const std::string& name, int rate, int bits, int channels, double seconds,
                      double frequency = 441.0, double gain_db = -1.0, const std::string& extra = "") {
  char cmd[1024];
  std::snprintf(cmd, sizeof cmd, "sox -D -n -r %d -b %d -c %d %s '%s' synth %g sine %g gain %g", rate, bits,
                channels, extra.c_str(), name.c_str(), seconds, frequency, gain_db);
  return run(cmd) == 0;
}

// Ends the test process (a failure) when an opening hangs, as one that
// waits for the other end of a named pipe would.
struct hang_guard {
  explicit hang_guard(unsigned seconds = 20) { alarm(seconds); }
  ~hang_guard() { alarm(0); }
};

// Runs the rest of a scope in a folder, and goes back at its end.
struct working_folder {
  std::string previous;
  explicit working_folder(const std::string& path) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) previous = cwd;
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~working_folder() {
    if (!previous.empty()) {
      EXPECT_EQ(chdir(previous.c_str()), 0);
    }
  }
};

#define SOUND_TEST_NEED_SOX()                                         \
  do {                                                                \
    if (!sound_test::have_tool("sox")) GTEST_SKIP() << "sox missing"; \
  } while (0)

}  // namespace sound_test
