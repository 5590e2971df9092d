// The demo game's levels with the element types as the program registers
// them: after the level's scene, every "active2" chunk of the file builds
// (none is refused as an undefined type or by its own load), and the room
// windows, simple lights and simple objects hold what their lines name.
// Then the levels' timed door logic runs on the game clock and opens and
// closes the scene's windows.
#include <algorithm>
#include <map>
#include <string>

#include "core/active_control.h"
#include "core/chunk.h"
#include "core/chain_pool.h"
#include "elements/logic/room_window_element.h"
#include "elements/logic/set_element.h"
#include "elements/world/mover_element.h"
#include "elements/world/rotator_element.h"
#include "elements/world/simple_light_element.h"
#include "physics/room_excluder.h"
#include "physics/sensor.h"
#include "physics/sensor_selectors.h"
#include "render/scene/room.h"
#include "render/texture/texture.h"
#include "simple_object_support.h"
#include "tests/case_names.h"
#include "tests/elements/world/unit_support.h"
#include "tests/physics/excluder_support.h"
#include "tests/silent_elements.h"
#include "tests/silent_player.h"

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
    // The program's own mover, not the fixture's stand-in.
    active_type_set_handler("mover", &mover_element::chunk);
    vesk_test::register_silent_player();
    // The creatures, and the menu's option unit that the second level's end
    // goes back to.
    vesk_test::register_silent_type("enemy");
    vesk_test::register_silent_type("option");
    // The types of the libraries above the world elements that the levels
    // use: the upgrades, the dripping ceiling and the effects.
    vesk_test::register_silent_type("upgrade");
    vesk_test::register_silent_type("generator");
    vesk_test::register_silent_type("effect");
    texture_chunk_register();
    project_file_control.destroy();
    project_file_control.init();
    project_file_control.set_search_paths(demo_paths);
    project_file_control.set_active_describe("active description.vesk");
  }
  void TearDown() override {
    SimpleObjectFixture::TearDown();
    for (const char* type : {"upgrade", "generator", "effect"}) active_type_set_handler(type, nullptr);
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

// Each room of the level's scene gets a room excluder through the scene
// device's hook; after the load's msg_detect it holds one collision model
// for every static part of its room that takes part in collisions, and one
// for each triangle of its windows.
TEST_P(DemoLevels, EveryRoomGetsARoomExcluderWithItsStaticParts) {
  const level_case& c = GetParam();
  hold(std::string(c.file) + "/Vesk_scene");
  scene_record* scene = scene_control.active_scene;
  ASSERT_NE(scene, nullptr);
  connect_point device{};
  device.init(&null_handler);
  for (std::uint32_t i = 0; i < scene->room_count; ++i) room_excluder_attach(&scene->rooms[i], &device);
  command detect[2] = {command_word(std::int32_t{msg_detect}), command_word(std::int32_t{0})};
  device.send(detect);
  std::uint32_t models = 0, solid = 0, excluders = 0;
  for (std::uint32_t i = 0; i < scene->room_count; ++i) {
    const room& r = scene->rooms[i];
    for (std::uint32_t k = 0; k < r.piece_count; ++k)
      if (!(r.pieces[k]->flags & piece_flag::no_static_collision)) ++solid;
    // And each window's triangles, a wall while it is closed.
    for (std::uint32_t k = 0; k < r.window_count; ++k) solid += r.windows[k]->vertex_count - 2;
  }
  for (std::uintptr_t* slot = connect_chain::first_peer(device.link); slot != nullptr;
       slot = connect_chain::next_peer(device.link, slot)) {
    auto* x = unit_of<room_excluder>(reinterpret_cast<connect_point*>(*slot), offsetof(room_excluder, control_point));
    models += x->model_count;
    ++excluders;
  }
  EXPECT_EQ(excluders, scene->room_count);
  EXPECT_EQ(models, solid);
  EXPECT_GT(models, 0u);
  command remove[1] = {command_word(std::int32_t{msg_remove})};
  device.send(remove);
  EXPECT_FALSE(device.is_connected()) << "every room excluder removed itself";
  device.disconnect_all();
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

// The moving parts that follow the doors: at each time, where a mover
// stands (y or x of its position) or a rotator's Y angle.
struct motion_case {
  const char* file;
  const char* switch_on;
  struct step {
    std::uint32_t at;  // ms after the switch
    const char* element;
    char what;    // 'x', 'y' of a mover's position, 'a' a rotator's Y angle
    float value;  // relative to the value when switched on
  };
  std::vector<step> steps;
};

class DemoMotion : public DemoRegistry, public ::testing::WithParamInterface<motion_case> {};

TEST_P(DemoMotion, TheLiftTheSlidingDoorAndTheTurningGateFollowTheDoors) {
  const motion_case& c = GetParam();
  hold(std::string(c.file) + "/Vesk_scene");
  project_file* file = project_file_control.get_project_file(c.file);
  ASSERT_NE(file, nullptr);
  auto element_named = [&](const char* name) -> game_element* {
    std::int32_t index = 0;
    if (!file->find_chunk(&index, name)) return nullptr;
    auto* point = static_cast<connect_point*>(file->get_chunk_object(index));
    return point ? element_of_chunk_point(point) : nullptr;
  };
  auto value_of = [&](const motion_case::step& s) {
    game_element* e = element_named(s.element);
    EXPECT_NE(e, nullptr);
    if (e == nullptr) return 0.0f;
    if (s.what == 'a') return reinterpret_cast<rotator_element*>(e)->rotator.angles.y;
    vector at;
    reinterpret_cast<mover_element*>(e)->body.get_position(&at);
    return s.what == 'x' ? at.x : at.y;
  };
  // The rooms collide, as in the game: a part that collides (the lift's
  // deck) meets their floors and walls.
  scene_record* scene = scene_control.active_scene;
  ASSERT_NE(scene, nullptr);
  connect_point room_control{};
  room_control.init(&null_handler);
  for (std::uint32_t i = 0; i < scene->room_count; ++i) room_excluder_attach(&scene->rooms[i], &room_control);
  command detect[2] = {command_word(std::int32_t{msg_detect}), command_word(std::int32_t{0})};
  room_control.send(detect);
  hold(std::string(c.file) + "/" + c.switch_on);
  game_element* start = element_named(c.switch_on);
  ASSERT_NE(start, nullptr);
  std::map<std::string, float> before;
  for (const motion_case::step& s : c.steps) before[std::string(s.element) + s.what] = value_of(s);
  event_control.event_time = event_control.target_time;
  tell(start, "on");
  std::uint32_t now = 0;
  for (const motion_case::step& s : c.steps) {
    SCOPED_TRACE(std::string(s.element) + " at " + std::to_string(s.at));
    run_for(s.at - now);
    now = s.at;
    EXPECT_NEAR(value_of(s) - before[std::string(s.element) + s.what], s.value, 1e-2f);
  }
  command remove[1] = {command_word(std::int32_t{msg_remove})};
  room_control.send(remove);
  room_control.disconnect_all();
}

// Level 1: the lift rises 120 in 3 s once door 1 opens (at 4 s) and comes
// down once it shuts (at 8 s). Level 2: the door panel slides 80 along x in
// 1 s and the leaf turns 90 degrees in 2 s once the gate shuts (at 6 s);
// both go back once it opens (at 9 s).
INSTANTIATE_TEST_SUITE_P(
    Levels, DemoMotion,
    ::testing::Values(motion_case{"level1.vesk",
                                  "d1",
                                  {{3900, "lift", 'y', 0.0f},
                                   {7100, "lift", 'y', 120.0f},
                                   {11100, "lift", 'y', 0.0f}}},
                      motion_case{"level2.vesk",
                                  "gate_timer",
                                  {{5900, "gate_door", 'x', 0.0f},
                                   {5900, "turngate", 'a', 0.0f},
                                   {8100, "gate_door", 'x', 160.0f},
                                   {8100, "turngate", 'a', 90.0f},
                                   {11100, "gate_door", 'x', 0.0f},
                                   {11100, "turngate", 'a', 0.0f}}}),
    [](const ::testing::TestParamInfo<motion_case>& info) {
      std::string n = info.param.file;
      return n.substr(0, n.find('.'));
    });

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

// ---- the sensors of level 1 ------------------------------------------------------------

// What a body's own sensor hears: the text commands and forces that the
// level's zones give it.
struct body_probe {
  sensor volume;
  std::vector<std::string> heard;
  int attached = 0;

  static std::int32_t owner(void* self, command* cmd) {
    auto* probe = static_cast<body_probe*>(self);
    switch (command_int(cmd, 0)) {
      case msg_command_line:
        probe->heard.push_back(command_ptr<command_line>(cmd, 1)->get_text());
        return 0;
      case msg_force_attach:
        ++probe->attached;
        return 0;
      case msg_force_detach:
        --probe->attached;
        return 0;
      default:
        return 0;
    }
  }
  // A sphere of radius `radius` at `at`, sensing `selection`.
  void start(const char* selection, const place& at, float radius = 10.0f) {
    volume.owner = owner_callback{this, &body_probe::owner};
    volume.init();
    command_line line;
    line.construct();
    line.add(selection);
    std::int32_t category = 0, mask = 0;
    sensor_read_selectors(&category, &mask, &line);
    volume.set_category(category);
    volume.add_senses(static_cast<std::uint32_t>(mask));
    volume.set_sphere(radius);
    volume.contain.set_static_place(&at);
  }
};

// The pool's water zone tells a wading player (what senses "upgrade") "water" and "normal", the
// court's wind pushes who senses "stream", and door 4 opens while the
// player stands before it.
TEST_F(DemoRegistry, TheWaterZoneTheWindAndTheDoorTriggerActOnWhatSensesThem) {
  hold("level1.vesk/Vesk_scene");
  project_file* file = project_file_control.get_project_file("level1.vesk");
  ASSERT_NE(file, nullptr);
  auto object_named = [&](const char* name) {
    std::int32_t index = 0;
    EXPECT_TRUE(file->find_chunk(&index, name)) << name;
    return file->get_chunk_object(index);
  };
  auto room_named = [&](const char* name) { return static_cast<room*>(object_named(name)); };
  hold("level1.vesk/door4_close");
  tell(element_of_chunk_point(static_cast<connect_point*>(object_named("door4_close"))), "on");
  auto* window = static_cast<room_window_record*>(object_named("w_stair_library"));
  ASSERT_NE(window, nullptr);
  EXPECT_NE(window->flags & room_window_record::closed, 0u) << "shut at the start";

  body_probe wader, walker, sailor;
  wader.start("upgrade", place{vector{1100.0f, 20.0f, 150.0f}, room_named("pool")});
  walker.start("upgrade", place{vector{270.0f, 20.0f, 790.0f}, room_named("stair")});
  sailor.start("stream", place{vector{470.0f, 60.0f, 470.0f}, room_named("court")});
  run_for(100);
  EXPECT_EQ(wader.heard, std::vector<std::string>{"water"});
  EXPECT_EQ(sailor.attached, 1) << "the wind's force";
  EXPECT_EQ(window->flags & room_window_record::closed, 0u) << "the trigger opened door 4";
  for (body_probe* p : {&wader, &walker, &sailor}) p->volume.set_active(0);
  EXPECT_EQ(wader.heard, (std::vector<std::string>{"water", "normal"}));
  EXPECT_EQ(sailor.attached, 0);
  EXPECT_NE(window->flags & room_window_record::closed, 0u) << "shut again once the player left";
  for (body_probe* p : {&wader, &walker, &sailor}) p->volume.release();
}

// ---- level changes through the scene device -----------------------------------------

using world_test::live_units;

// The project file of the chunk that built the element on a list point.
std::string file_of_listed(connect_point* default_point) {
  char text[400] = "";
  element_of_default_point(default_point)->chunk_point.identify_peers(text);
  return text;
}

std::vector<std::string> listed_files() {
  std::vector<std::string> files;
  connect_point& list = scene_device.first_element_point;
  if (!list.is_connected()) return files;
  if (list.link & 2) return {file_of_listed(reinterpret_cast<connect_point*>(list.link - 2))};
  for (std::uintptr_t* slot = connect_chain::first_peer(list.link); slot != nullptr;
       slot = connect_chain::next_peer(list.link, slot))
    files.push_back(file_of_listed(reinterpret_cast<connect_point*>(*slot)));
  return files;
}

class DemoLevelChanges : public DemoRegistry {
 protected:
  // A level's chain sends "goto file/start" to the scene device; the
  // deferred call loads the level and switches its start chunk on.
  void go_to(const std::string& file) {
    command_line line;
    line.construct();
    line.add(("goto " + file + "/start").c_str());
    command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    scene_device.command_point.call(cmd);
    run_for(100);
    ASSERT_EQ(scene_device.deferred_pending, 0);
    ASSERT_STREQ(scene_device.scene_connection.file->name, file.c_str());
  }
  static game_element* element_named(const char* file_name, const char* name) {
    project_file* file = project_file_control.get_project_file(file_name);
    std::int32_t index = 0;
    if (file == nullptr || !file->find_chunk(&index, name)) return nullptr;
    auto* point = static_cast<connect_point*>(file->get_chunk_object(index));
    return point ? element_of_chunk_point(point) : nullptr;
  }
  static void* object_named(const char* file_name, const char* name) {
    project_file* file = project_file_control.get_project_file(file_name);
    std::int32_t index = 0;
    if (file == nullptr || !file->find_chunk(&index, name)) return nullptr;
    return file->get_chunk_object(index);
  }
};

// Level 1, level 2, level 1 again: each drop ends every element of the
// dropped level (none stays on the scene device's list or alive in the
// active control), and the door elements of the new visit hold the new
// scene's windows, which their delays open and close.
TEST_F(DemoLevelChanges, EveryElementOfADroppedLevelEndsAndTheNewDoorsHoldTheNewWindows) {
  // The game file's menu chain, which the second level's end names, is
  // loaded before any level, as in the game (the title's end names it).
  hold("game.vesk/menu");
  go_to("level1.vesk");
  const int level1_units = live_units();
  EXPECT_GT(level1_units, 0);
  auto* door = reinterpret_cast<room_window_element*>(element_named("level1.vesk", "door1_win"));
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->window, object_named("level1.vesk", "w_hall_gallery"));
  for (const std::string& f : listed_files()) EXPECT_NE(f.find("level1.vesk"), std::string::npos) << f;

  go_to("level2.vesk");
  EXPECT_FALSE(listed_files().empty());
  for (const std::string& f : listed_files()) EXPECT_NE(f.find("level2.vesk"), std::string::npos) << f;
  const int level2_units = live_units();
  run_for(10000);  // the gate's delays run on the new level's clock

  go_to("level1.vesk");
  for (const std::string& f : listed_files()) EXPECT_NE(f.find("level1.vesk"), std::string::npos) << f;
  EXPECT_EQ(live_units(), level1_units) << "nothing of the first visit or of level 2 is left";
  EXPECT_LT(level2_units, level1_units);
  auto* new_door = reinterpret_cast<room_window_element*>(element_named("level1.vesk", "door1_win"));
  ASSERT_NE(new_door, nullptr);
  auto* window = static_cast<room_window_record*>(object_named("level1.vesk", "w_hall_gallery"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(new_door->window, window);
  // The start chunk switched "d1" on: it opens door 1 after 4 s, "d2" closes
  // it 4 s later.
  run_for(4100);
  EXPECT_EQ(window->flags & room_window_record::closed, 0u);
  run_for(4000);
  EXPECT_NE(window->flags & room_window_record::closed, 0u);
}

// The first level's exit: a body that senses what the player senses
// ("upgrade") walks into the lamp room's exit zone, and the game goes on to
// the second level. A zone that is "player" is sensed by nothing.
TEST_F(DemoLevelChanges, TheFirstLevelsExitZoneTakesTheGameToTheSecondLevel) {
  hold("game.vesk/menu");
  go_to("level1.vesk");
  body_probe walker;
  walker.start("upgrade", place{vector{1200.0f, 60.0f, 760.0f},
                                static_cast<room*>(object_named("level1.vesk", "lamp_room"))});
  run_for(200);
  ASSERT_NE(scene_device.scene_connection.file, nullptr);
  EXPECT_STREQ(scene_device.scene_connection.file->name, "level2.vesk");
}

// The second level's exit lies in the apse beside the sarcophagus, out of
// reach of a body (bottom sphere 60) that has just come through the window
// from the nave and stands at (-40, 544); it fires for one at (-60, 578)
// beside the sarcophagus.
int exit_heard = 0;
std::int32_t hear_exit(connect_point*, command* cmd) {
  if (command_int(cmd, 0) == msg_command_line) ++exit_heard;
  return 0;
}
TEST_F(DemoLevelChanges, TheSecondLevelsExitFiresBesideTheSarcophagusNotAtTheWindow) {
  hold("game.vesk/menu");
  go_to("level2.vesk");
  auto* exit = reinterpret_cast<set_element*>(element_named("level2.vesk", "exit_to_menu"));
  ASSERT_NE(exit, nullptr);
  connect_point heard{};
  heard.init(&hear_exit);
  exit->target_point.disconnect_all();
  exit->target_point.connect(&heard);
  exit_heard = 0;
  room* apse = static_cast<room*>(object_named("level2.vesk", "crypt_apse"));
  {
    body_probe at_window;
    at_window.start("upgrade", place{vector{-40.0f, 60.0f, 544.0f}, apse}, 60.0f);
    run_for(500);
    EXPECT_EQ(exit_heard, 0) << "the exit fired for a body at the window";
    at_window.volume.set_active(0);
    at_window.volume.release();
  }
  body_probe at_end;
  at_end.start("upgrade", place{vector{-60.0f, 60.0f, 578.0f}, apse}, 60.0f);
  run_for(500);
  EXPECT_EQ(exit_heard, 1);
  at_end.volume.set_active(0);
  at_end.volume.release();
  exit->target_point.disconnect_all();
}

INSTANTIATE_TEST_SUITE_P(Levels, DemoLevels,
                         ::testing::Values(level_case{"level1.vesk", 91, 4, 3, 2},
                                           level_case{"level2.vesk", 33, 1, 1, 2}),
                         [](const ::testing::TestParamInfo<level_case>& info) {
                           std::string n = info.param.file;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace

// A body dropped onto the first level's lift deck is held by it, carried up
// with it when door 1 opens and brought down again: it stands one radius
// above the deck's top all the way.
TEST_F(DemoRegistry, TheFirstLevelsLiftCarriesABodyStandingOnIt) {
  hold("level1.vesk/Vesk_scene");
  project_file* file = project_file_control.get_project_file("level1.vesk");
  ASSERT_NE(file, nullptr);
  auto element_named = [&](const char* name) -> game_element* {
    std::int32_t index = 0;
    if (!file->find_chunk(&index, name)) return nullptr;
    auto* point = static_cast<connect_point*>(file->get_chunk_object(index));
    return point ? element_of_chunk_point(point) : nullptr;
  };
  scene_record* scene = scene_control.active_scene;
  ASSERT_NE(scene, nullptr);
  connect_point room_control{};
  room_control.init(&null_handler);
  for (std::uint32_t i = 0; i < scene->room_count; ++i) room_excluder_attach(&scene->rooms[i], &room_control);
  command detect[2] = {command_word(std::int32_t{msg_detect}), command_word(std::int32_t{0})};
  room_control.send(detect);
  hold("level1.vesk/d1");
  auto* lift = reinterpret_cast<mover_element*>(element_named("lift"));
  game_element* start = element_named("d1");
  ASSERT_NE(lift, nullptr);
  ASSERT_NE(start, nullptr);
  place deck{};
  lift->body.get_place(&deck);
  const float half_height = 4.0f, radius = 5.0f;
  const auto deck_top = [&] {
    vector at;
    lift->body.get_position(&at);
    return at.y + half_height;
  };
  physics_test::body ball;
  ball.gravity = vector{0.0f, -0.001f, 0.0f};
  ball.start(deck.in_room, {deck.position.x, deck_top() + radius + 2.0f, deck.position.z}, radius, 0.5f);
  event_control.event_time = event_control.target_time;
  for (int ms = 0; ms < 2000 && !ball.ex.hold.grasped_by_point.is_connected(); ms += 10) run_for(10);
  ASSERT_TRUE(ball.ex.hold.grasped_by_point.is_connected()) << "the deck took hold of the ball";
  const float bottom = deck_top();
  tell(start, "on");
  // Door 1 opens at 4 s, the lift is up at 7 s and down again at 11 s.
  float highest = 0.0f;
  for (int ms = 100; ms <= 11100; ms += 100) {
    run_for(100);
    highest = std::max(highest, deck_top() - bottom);
    EXPECT_NEAR(ball.position().y, deck_top() + radius, 0.3f) << "at " << ms << " ms";
  }
  EXPECT_NEAR(highest, 120.0f, 0.5f) << "the ball rode the whole way up";
  EXPECT_NEAR(deck_top(), bottom, 0.01f);
  EXPECT_NEAR(ball.position().x, deck.position.x, 0.5f);
  EXPECT_NEAR(ball.position().z, deck.position.z, 0.5f);
  ball.stop();
  command remove[1] = {command_word(std::int32_t{msg_remove})};
  room_control.send(remove);
  room_control.disconnect_all();
}
