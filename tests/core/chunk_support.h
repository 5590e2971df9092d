// Shared set-up of the chunk, registry and active chunk tests: the memory
// system, the registry with search paths that include a temporary folder,
// and a test element type made through the active control.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/active_chunk.h"
#include "core/connect.h"

namespace chunk_test {

// A fresh temporary folder (with a trailing "/"), created once per process.
const std::string& temp_folder();
// Writes a file into the temporary folder.
void write_temp_file(const std::string& name, const std::string& bytes);
// Reads a file of the temporary folder ("" when missing).
std::string read_temp_file(const std::string& name);

// A text project file from sections "id|type|name|data lines" (CR LF added).
std::string text_project(std::initializer_list<std::string> sections);

// The test element type, bound to the row "delay".
struct test_element {
  connect_point point;  // the unit's chunk point
  std::int32_t value;   // its one parameter line "value"
  std::int32_t refuse;  // 1: stays when released
  active_chunk_context context;
  command last_inner;   // the message number of the last delivered command
};

struct test_counts {
  int constructed = 0;
  int destructed = 0;
  int loaded = 0;
  int released = 0;
  command release_word = 7;  // word 1 of the last msg_chunk_release
  test_element* last = nullptr;
  std::int32_t refuse_next = 0;
};
extern test_counts counts;

std::int32_t test_chunk_handler(connect_point* point, command* cmd);

// The loader that the tests give to chunks of type "camera": builds to
// state 2, tears down to 0, saves nothing.
constexpr std::int32_t camera_type = 7;
std::int32_t test_plain_loader(connect_point* point, command* cmd);

class ChunkFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace chunk_test
