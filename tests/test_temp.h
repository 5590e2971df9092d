// Temporary folders of the tests, below TMPDIR (or /tmp). A test process
// that starts with no VESK_TEST_TEMP_ROOT makes one root folder and passes
// it on to the processes it starts (death tests), whose folders go inside
// it; the root goes, with everything in it, when that first process ends
// normally. So a child that ends with _exit or a fatal report leaves nothing.
// VESK_USER_DIR, the game's user folder, is set to "<root>/user" with the
// root (a test may point it elsewhere).
#pragma once

#include <string>

namespace vesk_test {

// The root folder of this run of tests (no trailing slash).
const std::string& temp_root();
// A fresh empty folder inside the root, named prefix_XXXXXX (no trailing
// slash); the root's removal takes it if the test does not.
std::string make_temp_folder(const char* prefix);
// Removes a folder and everything in it.
void remove_folder(const std::string& path);
// Writes `bytes` as the whole file (made or emptied first).
void write_file(const std::string& path, const std::string& bytes);
// The whole file; empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace vesk_test
