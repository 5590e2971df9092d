// The demo game's levels with the element types as the program registers
// them: after the level's scene, every "active2" chunk of the file builds
// (none is refused as an undefined type or by its own load), and the room
// windows, simple lights and simple objects hold what their lines name.
// Then the levels' timed door logic runs on the game clock and opens and
// closes the scene's windows.
#include <map>
#include <string>

#include "core/chunk.h"
#include "elements/logic/room_window_element.h"
#include "elements/world/simple_light_element.h"
#include "render/texture/texture.h"
#include "simple_object_support.h"
#include "tests/case_names.h"

using namespace simple_object_test;

namespace {

// The demo folder, seen from the test's own folder.
const char* const demo_paths[] = {"../../../demo/", nullptr};

struct level_case {
  const char* file;
  int actives;  // active2 chunks in the file
  int windows, lights, objects;
  friend void PrintTo(const level_case& c, std::ostream* os) { *os << c.file; }
};

// The program's type descriptions and search folders, and the texture
// loader for the levels' objects.
class DemoRegistry : public SimpleObjectFixture {
 protected:
  void SetUp() override {
    SimpleObjectFixture::SetUp();
    texture_chunk_register();
    project_file_control.destroy();
    project_file_control.init();
    project_file_control.set_search_paths(demo_paths);
    project_file_control.set_active_describe("active description.vesk");
  }
  void TearDown() override {
    SimpleObjectFixture::TearDown();
    chunk_type_set_loader(0, unlinked_chunk_loader);
  }
};

class DemoLevels : public DemoRegistry, public ::testing::WithParamInterface<level_case> {};

TEST_P(DemoLevels, EveryActiveChunkBuildsWithTheRegisteredTypes) {
  const level_case& c = GetParam();
  hold(std::string(c.file) + "/Vesk_scene");
  project_file* file = project_file_control.get_project_file(c.file);
  ASSERT_NE(file, nullptr);
  std::vector<std::string> names;
  for (std::int32_t k = 0; k < chunk_directory_count(file); ++k)
    if (get_chunk(file, k)->type == 19) names.push_back(get_chunk(file, k)->name);
  EXPECT_EQ(int(names.size()), c.actives);
  std::string all;
  for (const std::string& n : names) all += std::string(c.file) + "/" + n + " ";
  hold(all);

  int windows = 0, lights = 0, objects = 0;
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    std::int32_t index = 0;
    ASSERT_TRUE(file->find_chunk(&index, n.c_str()));
    auto* point = static_cast<connect_point*>(file->get_chunk_object(index));
    ASSERT_NE(point, nullptr) << "built";
    if (point->handler == &room_window_element_chunk) {
      ++windows;
      EXPECT_NE(reinterpret_cast<room_window_element*>(element_of_chunk_point(point))->window, nullptr);
    } else if (point->handler == &simple_light_element::chunk) {
      ++lights;
      EXPECT_EQ(reinterpret_cast<simple_light_element*>(element_of_chunk_point(point))->has_light, 1u);
    } else if (point->handler == &simple_object_element::chunk) {
      ++objects;
      EXPECT_EQ(reinterpret_cast<simple_object_element*>(element_of_chunk_point(point))->has_object, 1u);
    }
  }
  EXPECT_EQ(windows, c.windows);
  EXPECT_EQ(lights, c.lights);
  EXPECT_EQ(objects, c.objects);
}

// The door logic of each level, switched on by one chunk: at each time the
// window of each door element is open or closed.
struct door_case {
  const char* file;
  const char* switch_on;
  struct step {
    std::uint32_t at;  // ms after the switch
    const char* door;
    bool closed;
  };
  std::vector<step> steps;
  friend void PrintTo(const door_case& c, std::ostream* os) { *os << c.file << " " << c.switch_on; }
};

class DemoDoors : public DemoRegistry, public ::testing::WithParamInterface<door_case> {};

TEST_P(DemoDoors, TheTimedLogicOpensAndClosesTheScenesWindows) {
  const door_case& c = GetParam();
  hold(std::string(c.file) + "/Vesk_scene");
  project_file* file = project_file_control.get_project_file(c.file);
  ASSERT_NE(file, nullptr);
  auto element_named = [&](const char* name) -> game_element* {
    std::int32_t index = 0;
    if (!file->find_chunk(&index, name)) return nullptr;
    auto* point = static_cast<connect_point*>(file->get_chunk_object(index));
    return point ? element_of_chunk_point(point) : nullptr;
  };
  hold(std::string(c.file) + "/" + c.switch_on);
  game_element* start = element_named(c.switch_on);
  ASSERT_NE(start, nullptr);
  event_control.event_time = event_control.target_time;
  tell(start, "on");
  std::uint32_t now = 0;
  for (const door_case::step& s : c.steps) {
    SCOPED_TRACE(std::string(s.door) + " at " + std::to_string(s.at));
    run_for(s.at - now);
    now = s.at;
    auto* door = reinterpret_cast<room_window_element*>(element_named(s.door));
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->window, nullptr);
    EXPECT_EQ((door->window->flags & room_window_record::closed) != 0, s.closed);
  }
}

// Level 1: "d1" opens door 1 after 4 s and counts up (door 2 shuts on odd
// counts, opens on even ones); "d2" closes door 1 4 s later and starts "d1"
// again. Level 2: the gate closes after 6 s and opens 3 s later.
INSTANTIATE_TEST_SUITE_P(
    Levels, DemoDoors,
    ::testing::Values(door_case{"level1.vesk",
                                "d1",
                                {{3900, "door1_win", false},
                                 {4100, "door1_win", false},
                                 {4100, "door2_win", true},
                                 {8100, "door1_win", true},
                                 {12100, "door1_win", false},
                                 {12100, "door2_win", false},
                                 {16100, "door1_win", true},
                                 {20100, "door2_win", true}}},
                      door_case{"level2.vesk",
                                "gate_timer",
                                {{5900, "gate_win", false}, {6100, "gate_win", true}, {9100, "gate_win", false}}}),
    [](const ::testing::TestParamInfo<door_case>& info) {
      std::string n = info.param.file;
      return n.substr(0, n.find('.'));
    });

INSTANTIATE_TEST_SUITE_P(Levels, DemoLevels,
                         ::testing::Values(level_case{"level1.vesk", 37, 3, 3, 1},
                                           level_case{"level2.vesk", 9, 1, 1, 0}),
                         [](const ::testing::TestParamInfo<level_case>& info) {
                           std::string n = info.param.file;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
