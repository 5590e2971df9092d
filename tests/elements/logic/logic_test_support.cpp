/*
 * Supports the logic element tests with a recording element type and a fixture that brings the
 * game's systems up and down around each test. The recorder plugs into the element frame through
 * its type record: the frame builds it through its class handler, loads it through its chunk
 * handler, and passes text commands to its process function, which appends them to the shared log.
 * Free functions compose text project files, find built elements and send them messages. They rely
 * on the registry being open, so they belong between SetUp and TearDown.
 */
#include "logic_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/active_type.h"
#include "core/configuration.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/stopwatch.h"
#include "core/user_folder.h"
#include "elements/logic/elements_logic.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/scene_control.h"
#include "shell/game_system.h"
#include "shell/devices/scene_device.h"
#include "tests/fake_clock.h"
#include "tests/test_temp.h"

namespace logic_test {

namespace {

using vesk_test::fake_now;
using vesk_test::fake_tick;

// ---- the recorder: a unit type made with the element frame ----

struct recorder_element {
  // Must stay the first member: pointers to the element and to the recorder are cast into each
  // other.
  game_element head;
  char name[chunk_name_size + 1];
};

// Declared ahead because the type record needs its address, while its own body needs the type
// record.
std::int32_t recorder_chunk(connect_point* point, command* cmd);

// Zero bytes in the line are logged as spaces, so "set", a zero byte and "on" become "set on". The
// callback gets a reference into the log, which holds only until the log grows or is cleared.
void recorder_process(game_element* element, command_line* line) {
  // The line is read without changing it: it may go on to further units.
  std::string text;
  for (std::uint32_t i = 0; i < line->length; ++i) text += line->text[i] == '\0' ? ' ' : line->text[i];
  log.emplace_back(reinterpret_cast<recorder_element*>(element)->name, text);
  if (on_received != nullptr) on_received(log.back());
}

extern const element_type recorder_type;

// A path request is passed on to the element's chunk point; other messages take the common route,
// which is given the process function for the text lines.
std::int32_t recorder_default(connect_point* point, command* cmd) {
  if (command_int(cmd, 0) == msg_chunk_path) return element_of_default_point(point)->chunk_point.send(cmd);
  return element_default_common(point, cmd, &recorder_type, &recorder_process);
}

std::int32_t recorder_class(connect_point* point, command* cmd) {
  // msg_type_size comes before the element exists, with no point.
  auto* self = point != nullptr ? reinterpret_cast<recorder_element*>(point + 1) : nullptr;
  switch (command_int(cmd, 0)) {
    case msg_type_size:
      // The size covers the whole recorder, so that the name behind the element head has room too.
      command_set_int(cmd, 1, static_cast<std::int32_t>(sizeof(recorder_element)));
      return 0;
    case msg_type_construct:
      element_construct(&self->head, &recorder_type, &recorder_default);
      self->name[0] = '\0';
      return 0;
    case msg_type_destruct:
      element_destruct(&self->head);
      return 0;
    default:
      return 0;
  }
}

const element_type recorder_type = {
    "test", "recorder", &recorder_class, &recorder_chunk, nullptr,
    {"T1", "T2", "T3", "T4", "T5", nullptr, nullptr, nullptr},
};

// Answers the save messages itself and reads the name on load; whatever is left goes to the common
// chunk handler.
std::int32_t recorder_chunk(connect_point* point, command* cmd) {
  // Saved without parameter lines, at the place 0, 0, 0.
  switch (command_int(cmd, 0)) {
    case msg_chunk_save_1540:
      command_ptr<active_chunk_context>(cmd, 1)->parameter_lines = 0;
      return 0;
    case msg_chunk_save_1541:
      cmd[1] = reinterpret_cast<command>(active_type_table[recorder_row].chunk_entry);
      return 0;
    case msg_chunk_save_data:
    case msg_chunk_binary_size:
      return 0;
    default:
      break;
  }
  if (command_int(cmd, 0) == msg_chunk_load) {
    auto* self = reinterpret_cast<recorder_element*>(element_of_chunk_point(point));
    const auto* context = command_ptr<active_chunk_context>(cmd, 1);
    element_begin_load(&self->head, &recorder_type, context);
    std::strncpy(self->name, context->name, chunk_name_size);
    // strncpy writes no terminator when the name fills all chunk_name_size characters, hence the
    // extra byte in the array.
    self->name[chunk_name_size] = '\0';
    return 0;
  }
  return element_chunk_common(point, cmd, &recorder_type);
}

}  // namespace

// The folder is made on the first call and shared by the tests of the process, so a file written
// by one test is still there for the next unless overwritten.
const std::string& temp_folder() {
  static std::string folder = vesk_test::make_temp_folder("vesk_logic") + "/";
  return folder;
}

void write_temp_file(const std::string& name, const std::string& bytes) {
  vesk_test::write_file(temp_folder() + name, bytes);
}

std::string read_temp_file(const std::string& name) { return vesk_test::read_file(temp_folder() + name); }

// The parameter count is taken from the list, so it matches the lines that follow: row 1 with the
// single pair cel, a gives activetypeid=1, parameterline=1 and then cel=a.
std::string active_section(int id, const std::string& name, int row, const lines& parameters,
                         const std::string& position) {
  std::string out = "\r\n[chunk]\r\nid=" + std::to_string(id) + "\r\ntype=active\r\nname=" + name +
                    "\r\nroomchunkid=0\r\nposition=" + position +
                    "\r\nboundary=-1.0,-1.0,-1.0,1.0,1.0,1.0\r\nradius=-1.0\r\nactivetypeid=" + std::to_string(row) +
                    "\r\ntype=0\r\nparameterline=" + std::to_string(parameters.size()) + "\r\n";
  for (const auto& [key, value] : parameters) out += key + "=" + value + "\r\n";
  return out;
}

// The room takes id 0, which the active chunks name as their roomchunkid; callers number their own
// chunks from 1.
std::string text_level(const std::vector<std::string>& chunks) {
  std::string out = "text\r\n\r\n[chunk]\r\nid=0\r\ntype=object\r\nname=room\r\n";
  for (const std::string& c : chunks) out += c;
  return out;
}

game_element* element_of(const std::string& full_name) {
  std::string names = full_name;
  // Looked up without building: the record's loader point holds the element.
  const char* chunk_part = nullptr;
  project_file* file = project_file_control.current;
  project_file_control.get_project_file_of_chunk_name(&file, &chunk_part, names.c_str());
  std::int32_t index = 0;
  if (file == nullptr || !file->find_chunk(&index, chunk_part)) return nullptr;
  auto* point = static_cast<connect_point*>(file->get_chunk_object(index));
  return point ? element_of_chunk_point(point) : nullptr;
}

holder::holder(const std::string& names) {
  connection.init();
  // load gets a writable, terminated copy, which lives only until the constructor returns.
  std::vector<char> text(names.begin(), names.end());
  text.push_back('\0');
  EXPECT_EQ(connection.load(text.data()), 1) << names;
}

std::string gathered_names(connect_point* point, const std::string& file_name) {
  char text[element_text_size] = "";
  project_file* file = project_file_control.get_project_file(file_name.c_str());
  command cmd[5] = {command_word(std::int32_t{msg_chunk_path}), command_word(text), command_word(file),
                    static_cast<command>(element_text_size), 0};
  point->send(cmd);
  EXPECT_EQ(command_int(cmd, 4), 0);
  return text;
}

// The element works on this very line, so an answer it writes there, as a set element does to
// "get", is what comes back. An empty text sends a line with nothing added.
std::string deliver(const std::string& full_name, const std::string& text) {
  game_element* element = element_of(full_name);
  EXPECT_NE(element, nullptr) << full_name;
  if (element == nullptr) return "";
  command_line line;
  line.construct();
  if (!text.empty()) line.add(text.c_str());
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
  element->default_point.call(cmd);
  std::string out;
  for (std::uint32_t i = 0; i < line.length; ++i) out += line.text[i] == '\0' ? ' ' : line.text[i];
  return out;
}

void LogicFixture::SetUp() {
  log.clear();
  on_received = nullptr;
  configuration.set_defaults();
  memory_system_init();
  if (with_scenes) {
    scene_control.init();
    scene_chunks_register();
  }
  vesk_test::start_fake_clock();
  game_system.init();
  // The handler table outlives a fixture, so it is emptied before registering. The recorder is
  // bound last, or this loop would wipe it.
  for (int i = 0; i < active_type_count; ++i) active_type_chunk_handler[i] = nullptr;
  elements_logic_register();
  active_type_set_handler("option", &recorder_chunk);
  user_folder = vesk_test::make_temp_folder("user") + "/vesk/";
  setenv("VESK_USER_DIR", user_folder.c_str(), 1);
  // Resolving follows setenv and precedes open_registry, which puts the resolved folder first in
  // the search paths.
  user_folder_resolve();
  open_registry();
}

void LogicFixture::open_registry() {
  static const char* paths[] = {nullptr, "", "game/", nullptr, nullptr};
  // Filled in on each call, since the user folder changes from test to test.
  paths[0] = user_folder_path();
  paths[3] = temp_folder().c_str();
  project_file_control.init();
  project_file_control.set_search_paths(paths);
  project_file_control.set_active_describe("active description.vesk");
  scene::init();
}

void LogicFixture::close_registry() {
  // The elements of a room end as when the scene device drops a scene, the
  // others as when it stops.
  command disconnect[2] = {command_word(std::int32_t{msg_disconnect}),
                           command_word(&scene_device.first_element_point)};
  scene_device.first_element_point.send(disconnect);
  scene::stop();
  project_file_control.destroy();
}

int scene_list_count(int list) {
  connect_point* point = list == 0 ? &scene_device.first_element_point : &scene_device.second_element_point;
  if (!point->is_connected()) return 0;
  // This bit marks a link that counts as one peer without a walk; otherwise the link is a chain,
  // counted slot by slot.
  if (point->link & 2) return 1;
  int n = 0;
  for (std::uintptr_t* slot = connect_chain::first_peer(point->link); slot != nullptr;
       slot = connect_chain::next_peer(point->link, slot))
    ++n;
  return n;
}

// The registry closes first, while the scene control, game system and memory system its elements
// may use are still up. The allocation check comes last, so anything still held by then fails the
// test.
void LogicFixture::TearDown() {
  close_registry();
  if (with_scenes) {
    scene_control.clear_scene();
    scene_chunks_unregister();
    scene_control.release();
  }
  game_system.destroy();
  memory_system_exit();
  global_stopwatch.tick = &monotonic_ticks;
  EXPECT_EQ(global_memory.get_allocated(), 0);
}

// The clock moves before each step, so the frame sees the new time. 250 ms runs as frames of 100,
// 100 and 50; 0 runs none.
void LogicFixture::run_for(std::uint32_t ms) {
  while (ms > 0) {
    const std::uint32_t step = ms < 100 ? ms : 100;
    fake_now += step;
    game_system.step();
    ms -= step;
  }
}

}  // namespace logic_test
