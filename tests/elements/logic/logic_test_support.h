// Shared set-up of the logic element tests: the memory system, an injected
// millisecond tick, the game system, the registry with the element types
// and a recording unit type (bound to the row "option") that logs every text
// command it receives; helpers to write levels, hold chunks and deliver
// commands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/chunk_connect.h"
#include "core/command_line.h"
#include "elements/logic/element_frame.h"

namespace logic_test {

// A fresh temporary folder (with a trailing "/"), removed at the end of the
// test process.
const std::string& temp_folder();
void write_temp_file(const std::string& name, const std::string& bytes);
std::string read_temp_file(const std::string& name);

// The rows of the element types in "active description.vesk".
constexpr int set_row = 1;
constexpr int delay_row = 4;
constexpr int selector_row = 10;
constexpr int calculator_row = 18;
constexpr int recorder_row = 23;  // "option"

using lines = std::vector<std::pair<std::string, std::string>>;
// One active chunk of a text project file.
std::string active_section(int id, const std::string& name, int row, const lines& parameters,
                         const std::string& position = "1.000000,2.000000,3.000000");
// "text", chunk 0 an object chunk (the room of no element), then the chunks.
std::string text_level(const std::vector<std::string>& chunks);

// What the recorders received: {recorder's chunk name, the line's text}.
using received = std::pair<std::string, std::string>;
inline std::vector<received> log;
// Called by a recorder with what it received, after logging it (null: none).
inline void (*on_received)(const received& what) = nullptr;

// The element built by a chunk (null when it is not built).
game_element* element_of(const std::string& full_name);
template <typename T>
T* unit(const std::string& full_name) {
  return reinterpret_cast<T*>(element_of(full_name));
}

// Holds chunks like a unit of the game: loaded on construction.
struct holder {
  chunk_connect connection;
  explicit holder(const std::string& names);
  ~holder() { connection.destroy(); }
};

// Sends a text command to the element of a chunk; returns the line as the
// element left it.
std::string deliver(const std::string& full_name, const std::string& text);

// The names of the units linked to a point, as a save gathers them for the
// project file of that name.
std::string gathered_names(connect_point* point, const std::string& file_name);

// The number of elements on the scene device's first (0) or second (1)
// element list.
int scene_list_count(int list);

class LogicFixture : public ::testing::Test {
 protected:
  // Set before SetUp: the scene control and the scene chunk loaders as
  // well, so that levels may hold scenes.
  bool with_scenes = false;
  // A fresh user folder of each test (VESK_USER_DIR), searched first as in
  // the game; it does not exist until the game writes a file into it.
  std::string user_folder;
  void SetUp() override;
  void TearDown() override;
  // The registry with the search folders (the user folder, "", "game/" and
  // the temporary folder) and the element type descriptions;
  // closing ends every element on the element lists first.
  void open_registry();
  void close_registry();
  // Frames of at most 100 ms until the game clock has advanced by `ms`.
  void run_for(std::uint32_t ms);
};

}  // namespace logic_test
