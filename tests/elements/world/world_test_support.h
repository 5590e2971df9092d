// Shared set-up of the world element tests: the two-room level of the scene
// tests with light2 chunks and active chunks of the world types added, the
// game system on an injected millisecond tick, the scene control, the scene
// device holding the level, and a software engine drawing a camera in room
// A; a stand-in mover (row "mover") that lights can ride on; an observer of
// the frame's dynamic lights; helpers to find elements and send them text
// commands.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/active_chunk.h"
#include "core/active_type.h"
#include "core/chunk_connect.h"
#include "core/messages.h"
#include "core/project_file_control.h"
#include "core/stopwatch.h"
#include "elements/logic/element_frame.h"
#include "elements/logic/elements_logic.h"
#include "elements/world/elements_world.h"
#include "elements/world/simple_light_element.h"
#include "physics/contain_mover.h"
#include "render/scene/scene_control_support.h"
#include "render/scene/scene_light.h"
#include "shell/game_system.h"
#include "shell/devices/scene_device.h"
#include "schedule/timed_control.h"
#include "shell/devices/user_control.h"
#include "tests/fake_clock.h"

namespace world_test {

using namespace scene_control_testing;

inline const std::filesystem::path here = std::filesystem::path(VESK_SOURCE_FOLDER) / "tests" / "elements" / "world";

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Chunk ids of the two-room fixture.
constexpr int room_a_id = 2, room_b_id = 3, box_a_id = 5;
// A room chunk that no scene lists: it builds no room.
constexpr int unlisted_room_id = 40;

using lines = std::vector<std::pair<std::string, std::string>>;

inline std::string light_chunk(int id, const std::string& name, const std::string& position, float radius,
                               const std::string& rgb, int flags) {
  std::string r, g, b;
  std::istringstream words(rgb);
  words >> r >> g >> b;
  return "\r\n[chunk]\r\nid=" + std::to_string(id) + "\r\ntype=light2\r\nname=" + name +
         "\r\nroomchunkid=2\r\nposition=" + position + "\r\nradius=" + std::to_string(radius) +
         "\r\nintensity=1.0\r\nr=" + r + "\r\ng=" + g + "\r\nb=" + b + "\r\ntype=0\r\nflags=" + std::to_string(flags) +
         "\r\n";
}

inline std::string active_section(int id, const std::string& name, const std::string& type, const lines& parameters,
                                int room_id = room_a_id, const std::string& position = "10.0,20.0,30.0") {
  std::string out = "\r\n[chunk]\r\nid=" + std::to_string(id) + "\r\ntype=active2\r\nname=" + name +
                    "\r\nroomchunkid=" + std::to_string(room_id) + "\r\nposition=" + position +
                    "\r\nboundary=-1.0,-1.0,-1.0,1.0,1.0,1.0\r\nradius=5.0\r\nactivetypeid=" +
                    std::to_string(active_type_find(type.c_str())) + "\r\ntype=0\r\nparameterline=" +
                    std::to_string(parameters.size()) + "\r\n";
  for (const auto& [key, value] : parameters) out += key + "=" + value + "\r\n";
  return out;
}

inline lines light_lines(const std::string& light, const std::string& follow = "", int flags = 0) {
  return {{"light", light}, {"follow", follow}, {"flags", std::to_string(flags)}};
}

// The level: the fixture's scene with "scene_lamp" in its light list and
// "listed" among its elements, and the loose chunks below, which the tests
// load by name.
//   lamp: dynamic, orange, radius 150 at the middle of room A
//   scene_lamp: dynamic, listed in the scene
//   fixed: static
//   blue: dynamic, blue, radius 40
inline std::string level_text(const std::vector<std::string>& more = {}) {
  std::string s = read_text(here / ".." / ".." / "render" / "scene" / "data" / "Vesk_scene");
  s = replaced(s, "lightnumber=0", "lightnumber=1\r\nlightchunkidlist=21");
  s = replaced(s, "activenumber=0", "activenumber=1\r\nactivechunkidlist=29");
  s += light_chunk(20, "lamp", "100.0,50.0,100.0", 150.0f, "255 128 0", 0);
  s += light_chunk(21, "scene_lamp", "100.0,50.0,150.0", 60.0f, "0 255 0", 0);
  s += light_chunk(22, "fixed", "50.0,50.0,50.0", 80.0f, "255 255 255", 1);
  s += light_chunk(23, "blue", "150.0,50.0,50.0", 40.0f, "0 0 255", 0);
  s += "\r\n[chunk]\r\nid=40\r\ntype=room\r\nname=nowhere\r\n";
  s += active_section(29, "listed", "simple_light", light_lines("lamp"));
  s += active_section(30, "light", "simple_light", light_lines("lamp"));
  s += active_section(31, "static_light", "simple_light", light_lines("fixed"));
  s += active_section(32, "copy", "simple_light", light_lines("lamp", "", 3));
  s += active_section(33, "mover", "mover", {}, room_a_id, "5.0,6.0,7.0");
  s += active_section(34, "rider", "simple_light", light_lines("blue", "mover"));
  s += active_section(35, "second_rider", "simple_light", light_lines("lamp", "rider"));
  s += active_section(36, "two_lines", "simple_light", {{"light", "lamp"}, {"follow", ""}});
  for (const std::string& c : more) s += c;
  return s;
}

// The place that a chunk of level.vesk answers (msg_chunk_position), as a
// unit that follows it or aims at it reads it.
inline place chunk_place(const std::string& name) {
  chunk_connect c;
  c.init();
  std::string names = "level.vesk/" + name;
  EXPECT_EQ(c.load(names.data()), 1) << name;
  command words[4] = {};
  c.get_position(words);
  c.destroy();
  return place{vector{command_float(words, 0), command_float(words, 1), command_float(words, 2)},
               command_ptr<room>(words, 3)};
}

// ---- the stand-in mover: linked by msg_connect_default, carries by
// msg_connect_operator, takes its position from msg_set_position ----

struct test_mover {
  connect_point chunk_point;
  connect_point default_point;
  connect_point operated_point;  // peers: the operator points of its riders
  place at;
  std::vector<place> positions_set;
};
inline std::vector<test_mover*> movers;

inline void mover_tell_place(test_mover* m) {
  command placed[2] = {command_word(std::int32_t{msg_placed}), command_word(&m->at)};
  m->operated_point.send(placed);
}

inline std::int32_t mover_operated(connect_point* point, command* cmd) {
  test_mover* m = unit_of<test_mover>(point, offsetof(test_mover, operated_point));
  switch (command_int(cmd, 0)) {
    case msg_get_place:
      *command_ptr<place>(cmd, 1) = m->at;
      return 0;
    case msg_operator_notify:
      mover_tell_place(m);
      return 0;
    default:
      return 0;
  }
}

inline void mover_destroy(test_mover* m) {
  element_unlink_point(&m->operated_point);
  element_unlink_point(&m->default_point);
  element_unlink_point(&m->chunk_point);
  std::erase(movers, m);
  delete m;
}

inline std::int32_t mover_default(connect_point* point, command* cmd) {
  test_mover* m = unit_of<test_mover>(point, offsetof(test_mover, default_point));
  switch (command_int(cmd, 0)) {
    case msg_connect_default:
      command_ptr<connect_point>(cmd, 1)->connect(&m->default_point);
      return 0;
    case msg_connect_operator:
      command_ptr<connect_point>(cmd, 1)->connect(&m->operated_point);
      mover_tell_place(m);
      return 0;
    case msg_set_position:
      m->positions_set.push_back(*command_ptr<place>(cmd, 1));
      m->at = *command_ptr<place>(cmd, 1);
      mover_tell_place(m);
      return 0;
    case msg_disconnect: {
      // The release steps of an element: through its chunk when one holds it.
      element_unlink_point(&m->default_point);
      if (!m->chunk_point.is_connected()) {
        mover_destroy(m);
        return 0;
      }
      command teardown[1] = {command_word(std::int32_t{msg_chunk_teardown})};
      m->chunk_point.send(teardown);
      return 0;
    }
    default:
      return 0;
  }
}


inline std::int32_t mover_chunk(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_chunk_create: {
      auto* m = new test_mover;
      m->chunk_point.init(&mover_chunk);
      m->default_point.init(&mover_default);
      m->operated_point.init(&mover_operated);
      m->at = place{vector{0.0f, 0.0f, 0.0f}, nullptr};
      movers.push_back(m);
      command_set_ptr(cmd, 1, &m->chunk_point);
      return 0;
    }
    default:
      break;
  }
  test_mover* m = unit_of<test_mover>(point, offsetof(test_mover, chunk_point));
  switch (command_int(cmd, 0)) {
    case msg_chunk_load: {
      const auto* context = command_ptr<active_chunk_context>(cmd, 1);
      m->at = place{vector{context->position[0], context->position[1], context->position[2]},
                    static_cast<room*>(context->room)};
      scene::connect_element_list_1(&m->default_point);
      return 0;
    }
    case msg_chunk_link:
      command_ptr<connect_point>(cmd, 1)->connect(&m->default_point);
      return 0;
    case msg_chunk_deliver:
      return m->default_point.call(command_ptr<command>(cmd, 1));
    case msg_chunk_release:
      if (!m->default_point.is_connected()) mover_destroy(m);
      return 0;
    case msg_chunk_destroy:
      mover_destroy(m);
      return 0;
    default:
      return 0;
  }
}

// ---- the observer: which lights each drawn frame's dynamic list holds ----

inline std::set<const scene_light*> frame_lights_seen;

inline std::int32_t observer_owner(void*, command* cmd) {
  // Room B is drawn after room A, whose lights are entered by then.
  if (command_int(cmd, 0) == msg_room_visible || command_int(cmd, 0) == msg_room_reached)
    for (std::uintptr_t* slot = scene_control.chains.first_slot(scene_control.frame_lights); slot;
         slot = scene_control.chains.next_slot(scene_control.frame_lights, slot))
      frame_lights_seen.insert(reinterpret_cast<const scene_light*>(*slot));
  return 0;
}

// ---- the fixture ----------------------------------------------------------------

using vesk_test::fake_now;
using vesk_test::fake_tick;

inline std::string active_description() {
  std::string s = "text\r\n";
  for (int i = 0; active_type_table[i].name; ++i)
    s += "\r\n[chunk]\r\nid=" + std::to_string(i) + "\r\ntype=active_describe\r\nname=" + active_type_table[i].name +
         "\r\n";
  return s;
}

class world_fixture : public project_file_testing::project_file_test {
 protected:
  static constexpr std::int32_t width = 160, height = 120;
  test_engine eng;
  contain_mover observer;
  std::vector<chunk_connect*> held;

  void SetUp() override {
    project_file_testing::project_file_test::SetUp();
    vesk_test::start_fake_clock();
    texture_hardware = {};
    scene_control.init();
    texture_chunk_register();
    scene_chunks_register();
    game_system.init();
    user_control.timer_user.flush();
    user_control.refresh_pending = 1;
    for (int i = 0; i < active_type_count; ++i) active_type_chunk_handler[i] = nullptr;
    elements_logic_register();
    elements_world_register();
    active_type_set_handler("mover", &mover_chunk);
    put_file("active description.vesk", active_description());
    game_system.load_active_description();
    eng.start(width, height);
    frame_lights_seen.clear();
  }

  // The level "level.vesk" (the level text given) as the scene in force,
  // and the observer on room B's drawing point.
  void load_level(const std::string& text = level_text()) {
    put_file("level.vesk", text);
    scene_device.set_scene("level.vesk");
    observer.owner = owner_callback{this, &observer_owner};
    observer.init();
    observer.set_group_0();
    observer.set_radius(1.0f);
    const place at{vector{100.0f, 50.0f, 380.0f}, &scene_control.active_scene->rooms[1]};
    observer.set_static_place(&at);
    observing = true;
  }

  void TearDown() override {
    for (chunk_connect* c : held) {
      c->destroy();
      delete c;
    }
    held.clear();
    if (observing) observer.release();
    game_system.stop();
    EXPECT_TRUE(movers.empty());
    active_type_set_handler("mover", nullptr);
    project_file_control.destroy();
    project_file_control.init();
    game_system.destroy();
    texture_device::release();
    EXPECT_EQ(totals(), manager_totals{}) << "every manager of the scene control is back at its start";
    texture_device::init(&scene_control.scene_pool, &scene_control.texture_store);
    scene_control.release();
    scene_chunks_unregister();
    chunk_type_set_loader(0, unlinked_chunk_loader);
    global_stopwatch.tick = &monotonic_ticks;
    project_file_testing::project_file_test::TearDown();
  }

  static room* room_a() { return &scene_control.active_scene->rooms[0]; }

  // Holds the named chunks (building them) until the test ends.
  void hold(const std::string& names) {
    auto* c = new chunk_connect;
    c->init();
    std::vector<char> text(names.begin(), names.end());
    text.push_back('\0');
    ASSERT_EQ(c->load(text.data()), 1) << names;
    held.push_back(c);
  }

  // The unit that the chunk of that name in level.vesk built, or null.
  template <typename T = simple_light_element>
  static T* unit(const std::string& name) {
    project_file* file = project_file_control.get_project_file("level.vesk");
    std::int32_t index = 0;
    if (file == nullptr || !file->find_chunk(&index, name.c_str())) return nullptr;
    auto* point = static_cast<connect_point*>(file->get_chunk_object(index));
    return point ? reinterpret_cast<T*>(element_of_chunk_point(point)) : nullptr;
  }

  // Holds the chunk and gives its light element.
  simple_light_element* loaded(const std::string& name) {
    hold("level.vesk/" + name);
    simple_light_element* self = unit(name);
    EXPECT_NE(self, nullptr) << name;
    return self;
  }

  static void tell(simple_light_element* self, const std::string& text) {
    command_line line;
    line.construct();
    std::istringstream words(text);
    for (std::string w; words >> w;) line.add(w.c_str());
    command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    self->head.default_point.call(cmd);
  }

  // One frame drawn by a camera in room A looking into it; the lights of
  // its dynamic list are in frame_lights_seen afterwards.
  void draw() {
    frame_lights_seen.clear();
    camera cam;
    place_camera(&cam, vector{100.0f, 50.0f, 5.0f}, vector{0.0f, 0.0f, 1.0f}, room_a(), width, height, 100.0f);
    cam.render();
  }

  // Game time advances by `ms` in steps of the stopwatch.
  void run_for(std::uint32_t ms) {
    fake_now += ms;
    game_system.step();
  }

  // `frames` frames, each after `ms` of game time, each drawn.
  void run_drawn(int frames, std::uint32_t ms) {
    for (int i = 0; i < frames; ++i) {
      run_for(ms);
      draw();
    }
  }

 private:
  bool observing = false;
};

}  // namespace world_test
