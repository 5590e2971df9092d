// Every test program runs headless: SDL's dummy video and audio drivers,
// unless the caller chose others. Its temporary folders share one root, and
// the game's user folder is one inside it: a test never writes to the
// user's own home.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "test_temp.h"

namespace {

const int drivers_chosen = setenv("SDL_VIDEODRIVER", "dummy", 0) | setenv("SDL_AUDIODRIVER", "dummy", 0);

constexpr const char* root_variable = "VESK_TEST_TEMP_ROOT";

struct temp_root_record {
  std::string path;
  pid_t owner = 0;  // the process that made the root and removes it

  temp_root_record() {
    const char* inherited = std::getenv(root_variable);
    if (inherited != nullptr && inherited[0] != '\0') {
      path = inherited;
      return;
    }
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/vesk_tests_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) std::abort();
    path = buffer.data();
    owner = getpid();
    setenv(root_variable, path.c_str(), 1);
    setenv("VESK_USER_DIR", (path + "/user").c_str(), 1);
  }
  // A forked child that ends with exit runs this too: only the owner removes.
  ~temp_root_record() {
    if (owner == getpid()) vesk_test::remove_folder(path);
  }
};

// Made when the program starts, before any test forks a child.
temp_root_record& root() {
  static temp_root_record record;
  return record;
}
const bool root_made = !root().path.empty();

}  // namespace

namespace vesk_test {

const std::string& temp_root() { return root().path; }

std::string make_temp_folder(const char* prefix) {
  std::string pattern = temp_root() + "/" + prefix + "_XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) std::abort();
  return buffer.data();
}

void remove_folder(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace vesk_test
