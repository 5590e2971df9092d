// Shared set-up of the simple object tests: the memory system, an injected
// millisecond tick, the scene control with the scene chunk loaders, the game
// system, the scene device's element lists and the registry with the
// element types; a level of two rooms with scene and loose objects; a
// stand-in "mover" that carries what rides on it with a simple mover; and
// helpers to hold chunks, send commands and draw a room.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../../core/report_capture.h"
#include "core/active_control.h"
#include "core/active_type.h"
#include "core/chunk_connect.h"
#include "core/configuration.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/stopwatch.h"
#include "elements/logic/element_frame.h"
#include "elements/logic/elements_logic.h"
#include "elements/world/elements_world.h"
#include "elements/world/simple_object_element.h"
#include "physics/simple_mover.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/piece.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "schedule/event_control.h"
#include "shell/game_system.h"
#include "shell/devices/scene_device.h"
#include "tests/fake_clock.h"
#include "tests/test_temp.h"

namespace simple_object_test {

using vesk_test::fake_now;
using vesk_test::fake_tick;

// The rows of the element types, in the order of the game's description.
inline const char* const type_rows[] = {
    "mover",    "set",    "simple_object", "simple_light", "delay",  "offset_mover", "erzekelo",  "hatas",
    "erohatas", "scene",  "selector",      "rotator",      "effect", "room_window",  "generator", "sound",
    "upgrade",  "locker", "calculator",    "animation",    "bone",   "player",       "enemy",     "option"};
constexpr int mover_row = 0;
constexpr int simple_object_row = 2;

inline const std::string& temp_folder() {
  static std::string folder = vesk_test::make_temp_folder("vesk_object") + "/";
  return folder;
}

inline void write_temp_file(const std::string& name, const std::string& bytes) {
  vesk_test::write_file(temp_folder() + name, bytes);
}

inline std::string chunk_head(int id, const char* type, const std::string& name) {
  return "\r\n[chunk]\r\nid=" + std::to_string(id) + "\r\ntype=" + type + "\r\nname=" + name + "\r\n";
}

// An object2 chunk of one square face, 10 wide, around `base` (its bounding
// radius is the half diagonal, 5 * sqrt 2); `flags` 1 makes it static.
inline std::string object_section(int id, const std::string& name, int room_id, const char* base, int flags) {
  std::string s = chunk_head(id, "object2", name) + "hide=false\r\nroomchunkid=" + std::to_string(room_id) +
                  "\r\nbasepoint=" + base +
                  "\r\naxisx=1.0,0.0,0.0\r\naxisy=0.0,1.0,0.0\r\naxisz=0.0,0.0,1.0\r\npiecenumber=1\r\nfaceindex=0\r\n"
                  "facenumber=1\r\nfacenumber=1\r\ntextureindexinobject=-1\r\nbrightnessresistance=0.0\r\n"
                  "ambient=1.0,1.0,1.0\r\ncolor=0\r\n";
  for (int v = 0; v < 4; ++v) s += "vertexindex=" + std::to_string(v) + "\r\n";
  for (int v = 0; v < 4; ++v) s += "x=0.0\r\ny=0.0\r\n";
  s += "flags=0\r\nvertexnumber=4\r\nposition=-5.0,-5.0,0.0\r\nposition=5.0,-5.0,0.0\r\nposition=5.0,5.0,0.0\r\n"
       "position=-5.0,5.0,0.0\r\ntexturechunkidnumber=0\r\ntype=0\r\ntransparency=0.0\r\nflags=" +
       std::to_string(flags) + "\r\n";
  return s;
}

using lines = std::vector<std::pair<std::string, std::string>>;

inline std::string active_section(int id, const std::string& name, int row, int room_id, const lines& parameters,
                                  const char* position = "1.0,2.0,3.0", const char* radius = "-1.0") {
  std::string s = chunk_head(id, "active", name) + "roomchunkid=" + std::to_string(room_id) +
                  "\r\nposition=" + position + "\r\nboundary=-1.0,-1.0,-1.0,1.0,1.0,1.0\r\nradius=" + radius +
                  "\r\nactivetypeid=" + std::to_string(row) +
                  "\r\ntype=0\r\nparameterline=" + std::to_string(parameters.size()) + "\r\n";
  for (const auto& [key, value] : parameters) s += key + "=" + value + "\r\n";
  return s;
}

// Rooms A (id 0) and B (id 1) joined by a window in the plane z = 100;
// "wall" (id 3) is a static object of the scene in room A at (50, 25, 50),
// "statue" (id 4) a dynamic one of the scene in room A at (20, 10, 30),
// "crate" (id 5) a loose dynamic object in room B at (50, 10, 150), "ghost"
// (id 6) a loose one of no room, "gem" (id 7) another loose one in room A.
// The scene is chunk 2; the tests' own chunks follow from id 10.
inline std::string level_text(const std::vector<std::string>& more) {
  std::string s = "text\r\n";
  s += chunk_head(0, "room", "room_a") + chunk_head(1, "room", "room_b");
  s += chunk_head(2, "scene", "Vesk_scene") +
       "roomnumber=2\r\nroomchunkidlist=0\r\nroomchunkidlist=1\r\nroomwindownumber=1\r\nroomwindowchunkidlist=8\r\n"
       "objectnumber=2\r\nobjectchunkidlist=3\r\nobjectchunkidlist=4\r\nlightnumber=0\r\nactivenumber=0\r\n";
  s += object_section(3, "wall", 0, "50.0,25.0,50.0", 1);
  s += object_section(4, "statue", 0, "20.0,10.0,30.0", 0);
  s += object_section(5, "crate", 1, "50.0,10.0,150.0", 0);
  s += object_section(6, "ghost", -1, "0.0,0.0,0.0", 0);
  s += object_section(7, "gem", 0, "60.0,20.0,60.0", 0);
  s += chunk_head(8, "roomwindow", "door") +
       "roomfromchunkid=0\r\nroomtochunkid=1\r\nvertexnumber=4\r\nposition=40.0,0.0,100.0\r\n"
       "position=40.0,50.0,100.0\r\nposition=60.0,50.0,100.0\r\nposition=60.0,0.0,100.0\r\n";
  for (const std::string& m : more) s += m;
  return s;
}

// ---- the stand-in mover: a unit with a simple mover that carries riders ----

struct carrier_stand_in {
  game_element head;
  simple_mover body;
  int stops;      // msg_stop received
  int positions;  // msg_set_position received
};

inline std::int32_t ignore_owner(void*, command*) { return 0; }

inline std::int32_t carrier_chunk(connect_point* point, command* cmd);

inline std::int32_t carrier_default(connect_point* point, command* cmd);
inline const element_type carrier_type = {
    "test", "carrier", nullptr, &carrier_chunk, nullptr, {"T1", "T2", "T3", "T4", "T5", nullptr, nullptr, nullptr},
};

inline std::int32_t carrier_process_nothing(void*, command_line*) { return 0; }
inline const command_entry carrier_commands[] = {{"noop", &carrier_process_nothing}, {nullptr, nullptr}};
inline void carrier_process(game_element* element, command_line* line) {
  element_process(element, &carrier_type, carrier_commands, line);
}

inline std::int32_t carrier_default(connect_point* point, command* cmd) {
  auto* self = reinterpret_cast<carrier_stand_in*>(element_of_default_point(point));
  switch (command_int(cmd, 0)) {
    case msg_connect_default:
      command_ptr<connect_point>(cmd, 1)->connect(point);
      return 0;
    case msg_connect_operator:
      self->body.connect_operator(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_set_position:
      ++self->positions;
      self->body.set_position(command_ptr<place>(cmd, 1));
      return 0;
    case msg_stop:
      ++self->stops;
      self->body.stop();
      return 0;
    default:
      return element_default_common(point, cmd, &carrier_type, &carrier_process);
  }
}

inline std::int32_t carrier_class(connect_point* point, command* cmd) {
  auto* self = point != nullptr ? reinterpret_cast<carrier_stand_in*>(point + 1) : nullptr;
  switch (command_int(cmd, 0)) {
    case msg_type_size:
      command_set_int(cmd, 1, static_cast<std::int32_t>(sizeof(carrier_stand_in)));
      return 0;
    case msg_type_construct:
      element_construct(&self->head, &carrier_type, &carrier_default);
      self->body.owner = owner_callback{self, &ignore_owner};
      self->body.init();
      self->stops = self->positions = 0;
      return 0;
    case msg_type_destruct:
      self->body.release();
      element_destruct(&self->head);
      return 0;
    default:
      return 0;
  }
}

inline std::int32_t carrier_chunk(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_chunk_create: {
      auto* element = static_cast<game_element*>(global_active_control.create_element(&carrier_class));
      command_set_ptr(cmd, 1, &element->chunk_point);
      return 0;
    }
    case msg_chunk_load:
      return 0;
    default:
      return element_chunk_common(point, cmd, &carrier_type);
  }
}

// ---- the fixture -----------------------------------------------------------------------

class SimpleObjectFixture : public ::testing::Test {
 protected:
  std::vector<chunk_connect*> held;

  void SetUp() override {
    configuration.set_defaults();
    memory_system_init();
    vesk_test::start_fake_clock();
    scene_control.init();
    scene_chunks_register();
    game_system.init();
    for (int i = 0; i < active_type_count; ++i) active_type_chunk_handler[i] = nullptr;
    elements_logic_register();
    elements_world_register();
    scene::init();
    active_type_set_handler("mover", &carrier_chunk);
    std::string description = "text\r\n";
    int id = 0;
    for (const char* row : type_rows) description += chunk_head(id++, "active_describe", row);
    write_temp_file("active description.vesk", description);
    static const char* paths[] = {nullptr, nullptr};
    paths[0] = temp_folder().c_str();
    project_file_control.init();
    project_file_control.set_search_paths(paths);
    project_file_control.set_active_describe("active description.vesk");
  }

  void TearDown() override {
    // The scene device's first list ends the scene's elements, as when it
    // drops a scene.
    command disconnect[2] = {command_word(std::int32_t{msg_disconnect}),
                             command_word(&scene_device.first_element_point)};
    scene_device.first_element_point.send(disconnect);
    scene::stop();
    for (chunk_connect* c : held) {
      c->destroy();
      delete c;
    }
    held.clear();
    project_file_control.destroy();
    scene_control.clear_scene();
    scene_chunks_unregister();
    scene_control.release();
    game_system.destroy();
    memory_system_exit();
    global_stopwatch.tick = &monotonic_ticks;
    EXPECT_EQ(global_memory.get_allocated(), 0);
  }

  // Holds chunks like a unit of the game.
  void hold(const std::string& names) {
    auto* c = new chunk_connect;
    c->init();
    std::vector<char> text(names.begin(), names.end());
    text.push_back('\0');
    EXPECT_EQ(c->load(text.data()), 1) << names;
    held.push_back(c);
  }

  // Writes the level with `more` chunks, holds its scene and then `names`.
  void load_level(const std::vector<std::string>& more, const std::string& names) {
    write_temp_file("level.vesk", level_text(more));
    hold("level.vesk/Vesk_scene");
    // Bare names are chunks of the level.
    std::string full;
    std::size_t at = 0;
    while (at < names.size()) {
      const std::size_t end = std::min(names.find(' ', at), names.size());
      std::string name = names.substr(at, end - at);
      if (!name.empty()) full += (name.find('/') == std::string::npos ? "level.vesk/" + name : name) + " ";
      at = end + 1;
    }
    if (!full.empty()) hold(full);
  }

  static game_element* element_of(const std::string& chunk_name) {
    project_file* file = project_file_control.get_project_file("level.vesk");
    std::int32_t index = 0;
    if (file == nullptr || !file->find_chunk(&index, chunk_name.c_str())) return nullptr;
    auto* point = static_cast<connect_point*>(file->get_chunk_object(index));
    return point ? element_of_chunk_point(point) : nullptr;
  }
  static simple_object_element* object(const std::string& chunk_name) {
    return reinterpret_cast<simple_object_element*>(element_of(chunk_name));
  }
  static piece* scene_piece(const std::string& chunk_name) {
    project_file* file = project_file_control.get_project_file("level.vesk");
    std::int32_t index = 0;
    if (file == nullptr || !file->find_chunk(&index, chunk_name.c_str())) return nullptr;
    return static_cast<piece*>(file->get_chunk_object(index));
  }
  static room* scene_room(int i) { return &scene_control.get_scene()->rooms[i]; }

  // Sends a text command to an element.
  static void tell(game_element* element, const std::string& text) {
    command_line line;
    line.construct();
    if (!text.empty()) line.add(text.c_str());
    command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    element->default_point.call(cmd);
  }

  // Draws room i as the renderer does (its units of group 0 get
  // msg_room_visible); the pieces entered into its dynamic objects.
  static std::vector<piece*> draw(int i) {
    room* r = scene_room(i);
    scene_frame.current_room = r;
    r->connector.send_code(0, msg_room_visible);
    std::vector<piece*> drawn;
    chain_pool& pool = scene_control.chains;
    for (std::uintptr_t* slot = pool.first_slot(r->dynamic_pieces); slot;
         slot = pool.next_slot(r->dynamic_pieces, slot))
      drawn.push_back(reinterpret_cast<piece*>(*slot));
    if (r->dynamic_pieces != empty_chain) pool.clear(&r->dynamic_pieces);
    scene_frame.current_room = nullptr;
    return drawn;
  }

  // Frames of at most 100 ms until the game clock has advanced by `ms`;
  // then the test acts as an event at the clock's time.
  static void run_for(std::uint32_t ms) {
    while (ms > 0) {
      const std::uint32_t step = ms < 100 ? ms : 100;
      fake_now += step;
      game_system.step();
      ms -= step;
    }
    event_control.event_time = event_control.target_time;
  }
};

}  // namespace simple_object_test
