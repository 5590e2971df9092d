// Shared set-up of the player tests: the memory system on a fake clock, the
// game system (user control, event control), the element types with the
// player's, a registry reading the test's folder and a fresh user folder;
// helpers that send the player text commands and key events and list its
// bindings.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/active_control.h"
#include "core/active_type.h"
#include "core/configuration.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/project_file_control.h"
#include "core/stopwatch.h"
#include "core/user_folder.h"
#include "elements/logic/elements_logic.h"
#include "physics/physics_register.h"
#include "physics/room_excluder.h"
#include "player/player.h"
#include "render/scene/scene_control.h"
#include "render/render_services.h"
#include "shell/devices/scene_device.h"
#include "shell/devices/user_control.h"
#include "shell/game_system.h"
#include "shell/player_services.h"
#include "core/report.h"
#include "tests/fake_clock.h"
#include "tests/physics/box_piece.h"
#include "tests/physics/physics_support.h"
#include "tests/render/headless_engine.h"
#include "tests/test_temp.h"

namespace player_test {

// The final clean-up of a death test: the code line, then the report.
inline void print_report(const char*, const char* text) {
  std::fprintf(stderr, "[%s] %s\n", report_code_line, text);
}

// The statement (the last argument) ends the program with exit code 1 and a report whose code
// line holds the code and whose text matches the pattern.
#define EXPECT_FATAL(code, pattern, ...)                                                       \
  EXPECT_EXIT(([&] {                                                                         \
                fatal_final_clean_hook = &::player_test::print_report;                      \
                __VA_ARGS__;                                                                 \
              }()),                                                                          \
              ::testing::ExitedWithCode(1), std::string(code) + ".*\\] .*" + (pattern))

// The rows of the element types in "active description.vesk".
constexpr int set_row = 1;
constexpr int player_row = 21;

// One active chunk of a text project file.
inline std::string active_section(int id, const std::string& name, int row,
                                  const std::vector<std::pair<std::string, std::string>>& parameters) {
  std::string out = "\r\n[chunk]\r\nid=" + std::to_string(id) + "\r\ntype=active\r\nname=" + name +
                    "\r\nroomchunkid=0\r\nposition=0,0,0\r\nboundary=-1.0,-1.0,-1.0,1.0,1.0,1.0\r\nradius=-1.0"
                    "\r\nactivetypeid=" + std::to_string(row) + "\r\ntype=0\r\nparameterline=" +
                    std::to_string(parameters.size()) + "\r\n";
  for (const auto& [key, value] : parameters) out += key + "=" + value + "\r\n";
  return out;
}
inline std::string text_file(const std::vector<std::string>& chunks) {
  std::string out = "text\r\n\r\n[chunk]\r\nid=0\r\ntype=room\r\nname=no_room\r\n";
  for (const std::string& c : chunks) out += c;
  return out;
}
// A set element that sends its message to the target when told "on".
inline std::string sender(int id, const std::string& name, const std::string& target, const std::string& message,
                          const std::string& next = "") {
  return active_section(id, name, set_row,
                        {{"cel", target}, {"uzenet", message}, {"mikor_kuldje", "0"}, {"tovabbkapcsolas", next}});
}

inline std::int32_t key_code(const char* name) {
  for (const key_name_entry* e = key_name_table; e->name != nullptr; ++e)
    if (std::strcmp(e->name, name) == 0) return e->function->code;
  ADD_FAILURE() << "no key " << name;
  return 0;
}

class PlayerFixture : public ::testing::Test {
 protected:
  std::string folder;  // the game's folder (the working folder during the test)
  std::string user_folder;
  std::string saved_cwd;
  player_service_hooks saved_hooks = player_services;
  std::vector<std::uint8_t> engine_work;
  static constexpr std::int32_t screen_width = 64;
  static constexpr std::int32_t screen_height = 48;

  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd = cwd;
    folder = vesk_test::make_temp_folder("player") + "/";
    vesk_test::write_file(folder + "active description.vesk", vesk_test::read_file("active description.vesk"));
    write_files();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    configuration.set_defaults();
    render_register_services();
    start_headless_engine(engine_work, screen_width, screen_height, 4, fatalerror);
    memory_system_init();
    vesk_test::start_fake_clock();
    scene_control.init();
    physics_register();
    game_system.init();
    for (int i = 0; i < active_type_count; ++i) active_type_chunk_handler[i] = nullptr;
    elements_logic_register();
    player_register();
    user_folder = vesk_test::make_temp_folder("user") + "/vesk/";
    setenv("VESK_USER_DIR", user_folder.c_str(), 1);
    user_folder_resolve();
    open_registry();
    build_player();
  }
  void TearDown() override {
    player::release();
    if (floor_excluder != nullptr) {
      global_active_control.destroy_element(floor_excluder);
      scene_control.clear_scene();
      rooms.destroy();
    }
    close_registry();
    game_system.destroy();
    scene_control.release();
    memory_system_exit();
    global_stopwatch.tick = &monotonic_ticks;
    player_services = saved_hooks;
    EXPECT_EQ(chdir(saved_cwd.c_str()), 0);
    vesk_test::remove_folder(folder);
  }
  // The test's own files, written before the registry opens.
  virtual void write_files() {}
  virtual void build_player() {
    command create[2] = {command_word(std::int32_t{msg_chunk_create}), 0};
    player::chunk(&global_player.chunk_point, create);
  }

  static player& p() { return global_player; }

  // The elements end as at the game's end, the registry closes and opens
  // again (as a new start of the game would find the files).
  static void close_registry() {
    command disconnect[2] = {command_word(std::int32_t{msg_disconnect}),
                             command_word(&scene_device.first_element_point)};
    scene_device.first_element_point.send(disconnect);
    scene::stop();
    project_file_control.destroy();
  }
  static void open_registry() {
    static const char* paths[] = {nullptr, "", "game/", nullptr};
    paths[0] = user_folder_path();
    project_file_control.init();
    project_file_control.set_search_paths(paths);
    project_file_control.set_active_describe("active description.vesk");
    scene::init();
  }

  // One room with a floor whose top is at y = 0, for a placed body.
  physics_test::corridor rooms;
  room_excluder* floor_excluder = nullptr;
  scene_record level_record{};
  // A test's own static pieces of the room, beside its floor.
  virtual void add_room_pieces(room*) {}
  room* build_room() {
    rooms.build(1, 2000.0f, 1000.0f);
    room* r = &rooms.rooms[0];
    r->add_piece(physics_test::box_piece({-1000.0f, -4.0f, -1000.0f}, {1000.0f, 0.0f, 1000.0f}));
    add_room_pieces(r);
    r->pieces_to_array();
    floor_excluder = room_excluder::create();
    floor_excluder->set_room(r);
    floor_excluder->do_room_modell_list();
    level_record = scene_record{};
    level_record.room_count = 1;
    level_record.rooms = r;
    scene_control.set_scene(&level_record);
    return r;
  }
  // Frames of the game until the game clock has advanced by ms.
  static void run_for(std::uint32_t ms) {
    while (ms > 0) {
      const std::uint32_t step = ms < 20 ? ms : 20;
      vesk_test::fake_now += step;
      game_system.step();
      ms -= step;
    }
  }

  // A text command to the player's default point.
  static void tell(const char* text) {
    command_line line;
    line.construct();
    line.add(text);
    command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    global_player.default_point.call(cmd);
  }
  // A key or axis message from the player's user device.
  static void key(std::int32_t message, std::int32_t code) {
    command cmd[3] = {command_word(message), command_word(code), 0};
    player_control::do_action(&global_player, cmd);
  }
  static void axis(std::int32_t code, float movement) {
    command cmd[4] = {command_word(std::int32_t{msg_control_axis}), command_word(code), command_word(movement), 0};
    player_control::do_action(&global_player, cmd);
  }
  // The player's live bindings of a control.
  static std::vector<user_control_unit*> bindings(std::int32_t control) {
    std::vector<user_control_unit*> found;
    for (user_control_unit* b = user_control.controls[control]; b != nullptr; b = b->next)
      if (b->state != binding_state::removed) found.push_back(b);
    return found;
  }
};

}  // namespace player_test
