// The demo game's scenes loaded by the scene chunk loaders: every room,
// window, object and light of the lists is built, no object is skipped or
// loses faces, and a camera at the middle of every closed room sees walls in
// every pixel whichever way it looks (a face wound the wrong way or a gap in
// a wall leaves pixels undrawn). One view of each scene is written as a PNG
// into the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/render/level1_walk.h"
#include "core/active_type.h"
#include "core/messages.h"
#include "render/scene/scene_control_support.h"
#include "render/scene/test_engine_png.h"
#include "tests/render/headless_engine.h"

namespace {

using namespace scene_control_testing;

const char* const demo_paths[] = {VESK_DEMO_FOLDER "/", nullptr};
constexpr std::int32_t width = 320, height = 240;

// The game elements of the scenes' active lists stand in as units that only
// hold their chunk point: the element types themselves are not part of the
// scene loaders.
struct stand_in_element {
  connect_point point;
};
std::vector<std::unique_ptr<stand_in_element>> stand_ins;
int stand_ins_loaded = 0;

std::int32_t stand_in_chunk(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_chunk_create: {
      stand_ins.push_back(std::make_unique<stand_in_element>());
      stand_ins.back()->point.init(&stand_in_chunk);
      command_set_ptr(cmd, 1, &stand_ins.back()->point);
      return 0;
    }
    case msg_chunk_load:
      ++stand_ins_loaded;
      return 0;
    case msg_chunk_release:
    case msg_chunk_destroy:
      point->disconnect_all();
      return 0;
    default:
      return 0;
  }
}

struct view_case {
  friend void PrintTo(const view_case& c, std::ostream* os) { *os << c.file; }
  const char* file;
  std::uint32_t rooms, windows, pieces, lights, elements;
  const char* picture_room;  // the room of the PNG
  vector picture_eye, picture_ahead;
  std::vector<const char*> open_rooms;  // rooms open to the sky: not checked for full walls
};

class DemoScene : public scene_control_test, public ::testing::WithParamInterface<view_case> {
 protected:
  connect_point holder;
  project_file* file = nullptr;
  test_engine eng;
  std::int32_t scene_id = -1;
  connect_handler saved_types[active_type_count] = {};

  void SetUp() override {
    scene_control_test::SetUp();
    holder.init(&empty_connect_handler);
    eng.start(width, height);
    for (int i = 0; i < active_type_count; ++i) {
      saved_types[i] = active_type_chunk_handler[i];
      active_type_chunk_handler[i] = &stand_in_chunk;
    }
    stand_ins_loaded = 0;
    project_file_control.set_search_paths(demo_paths);
    project_file_control.set_active_describe("active description.vesk");
  }
  void TearDown() override {
    scene_control_test::TearDown();
    for (int i = 0; i < active_type_count; ++i) active_type_chunk_handler[i] = saved_types[i];
    stand_ins.clear();
  }
  scene_record* load(const char* name) {
    file = project_file_control.add_project_file();
    file->set_name(name, demo_paths);
    file->read_directory();
    EXPECT_TRUE(file->find_chunk(&scene_id, "Vesk_scene"));
    file->connect_chunk(scene_id, &holder);
    return static_cast<scene_record*>(file->get_chunk_object(scene_id));
  }
  void unload() {
    command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&holder)};
    get_chunk(file, scene_id)->parent_point.call(cmd);
  }
  room* room_named(const std::string& name) {
    std::int32_t id = -1;
    EXPECT_TRUE(file->find_chunk(&id, name.c_str())) << name;
    return id < 0 ? nullptr : static_cast<room*>(file->get_chunk_object(id));
  }
  int undrawn() const {
    int n = 0;
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) n += eng.pixel(x, y) == 0;
    return n;
  }
  void write_png(const std::string& name) const { scene_control_testing::write_png(eng, width, height, name); }
};

TEST_P(DemoScene, LoadsWholeAndEveryClosedRoomIsWalledAllRound) {
  const view_case& c = GetParam();
  scene_record* s = load(c.file);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->room_count, c.rooms);
  EXPECT_EQ(s->window_count, c.windows);
  EXPECT_EQ(s->piece_count, c.pieces) << "objects were skipped";
  EXPECT_EQ(s->light_count, c.lights);
  EXPECT_EQ(stand_ins_loaded, int(c.elements));
  EXPECT_EQ(project_file_testing::console_text.find("object"), std::string::npos)
      << project_file_testing::console_text;
  for (std::uint32_t i = 0; i < s->room_count; ++i) EXPECT_GT(s->rooms[i].piece_count, 0u) << "room " << i;

  // The picture, lit as the level lights it.
  scene_control.precalculate_static_light_effect();
  {
    camera cam;
    place_camera(&cam, c.picture_eye, c.picture_ahead, room_named(c.picture_room), width, height, 150.0f);
    cam.render();
    write_png(std::string("demo_") + std::string(c.file).substr(0, std::string(c.file).find('.')));
  }
  scene_control.delete_static_light_effect();

  // Full light on every face, so that no texel of a drawn face is black.
  const vector white{1.0f, 1.0f, 1.0f};
  for (std::uint32_t i = 0; i < s->piece_count; ++i) s->pieces[i].set_ambient(&white);
  const vector directions[4] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
  for (std::uint32_t r = 0; r < s->room_count; ++r) {
    std::int32_t id = -1;
    for (std::int32_t k = 0; k < chunk_directory_count(file); ++k)
      if (get_chunk(file, k)->type == 3 && file->get_chunk_object(k) == &s->rooms[r]) id = k;
    ASSERT_GE(id, 0);
    const std::string name = get_chunk(file, id)->name;
    bool open = false;
    for (const char* o : c.open_rooms) open |= name == o;
    if (open) continue;
    // The room's middle: the mean of its shell's corners.
    const piece* shell = nullptr;
    for (std::uint32_t i = 0; i < s->piece_count; ++i)
      if (s->pieces[i].in_room == &s->rooms[r] && s->pieces[i].face_count >= 6 && !shell) shell = &s->pieces[i];
    ASSERT_NE(shell, nullptr) << name;
    const vector eye = shell->place.position;
    for (const vector& ahead : directions) {
      SCOPED_TRACE(name + " looking " + std::to_string(ahead.x) + "," + std::to_string(ahead.z));
      camera cam;
      place_camera(&cam, eye, ahead, &s->rooms[r], width, height, 150.0f);
      cam.render();
      EXPECT_EQ(undrawn(), 0);
    }
  }
  unload();
  EXPECT_EQ(scene_control.active_scene, nullptr);
}

// The files of loose pieces, which the player, the display and the
// creatures load outside any scene: every object and light builds there
// through a holder, as a chunk connection loads it, and goes when let go.
class DemoLoosePieces : public DemoScene {};

TEST_F(DemoLoosePieces, TheModelWeaponAndPanelFilesBuildOutsideAScene) {
  int built = 0;
  for (const char* name : {"hero.vesk", "hero_more.vesk", "panel.vesk", "lanternhead.vesk", "longtail.vesk",
                           "longtailson.vesk", "ballootbiter.vesk"}) {
    project_file* f = project_file_control.add_project_file();
    f->set_name(name, demo_paths);
    f->read_directory();
    for (std::int32_t id = 0; id < chunk_directory_count(f); ++id) {
      const std::int32_t type = get_chunk(f, id)->type;
      if (type != 17 && type != 18) continue;  // object2, light2
      SCOPED_TRACE(std::string(name) + ":" + get_chunk(f, id)->name);
      f->connect_chunk(id, &holder);
      EXPECT_NE(f->get_chunk_object(id), nullptr);
      command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&holder)};
      get_chunk(f, id)->parent_point.call(cmd);
      ++built;
    }
  }
  EXPECT_GE(built, 32 + 1 + 15);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, DemoScene,
    ::testing::Values(view_case{"level1.vesk", 14, 19, 55, 14, 36, "entry", {160, 96, 60}, {1, 0, 0.6f}, {"court"}},
                      view_case{"level2.vesk", 3, 2, 9, 3, 10, "crypt_nave", {128, 100, 280}, {0, 0, 1}, {}},
                      view_case{"option.vesk", 2, 0, 15, 5, 0, "title_room", {2100, 60, 0}, {0, 0, 1}, {}}),
    [](const ::testing::TestParamInfo<view_case>& info) {
      std::string n = info.param.file;
      return n.substr(0, n.find('.'));
    });

}  // namespace

namespace {

// The menu font's 59 characters as the text font takes them: each chunk
// builds to a piece with its corners (none skipped, no face lost) and the
// same advance, the width of its corners, as every other.
class DemoFont : public scene_control_test {};

TEST_F(DemoFont, EveryCharacterBuildsWithTheSameAdvance) {
  project_file* file = project_file_control.add_project_file();
  file->set_name("menu.vesk", demo_paths);
  file->read_directory();
  // The glyphs name the file's room, which no scene builds: they load as the
  // text font loads them, on their own, and have no room.
  const char* names[] = {"space",       "background", "open_bracket", "close_bracket", "question", "line",
                         "minus",       "semicolon",  "backslash",    "star",          "dollar",   "equal",
                         "exclamation", "hash",       "smaller",      "biger",         "doublepoint", "slash",
                         "plus",        "point",      "colon",        "and",           "apostrophe"};
  std::vector<std::string> characters;
  for (char c = '0'; c <= '9'; ++c) characters.emplace_back(1, c);
  for (char c = 'a'; c <= 'z'; ++c) characters.emplace_back(1, c);
  for (const char* n : names) characters.emplace_back(n);
  ASSERT_EQ(characters.size(), 59u);
  for (const std::string& c : characters) {
    SCOPED_TRACE(c);
    std::int32_t id = -1;
    ASSERT_TRUE(file->find_chunk(&id, c.c_str()));
    file->build_chunk(id);
    auto* p = static_cast<piece*>(file->get_chunk_object(id));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->in_room, nullptr);
    ASSERT_GT(p->vertex_count, 0u);
    float low = 1e10f, high = -1e10f;
    for (std::uint32_t i = 0; i < p->vertex_count; ++i) {
      low = std::min(low, p->points[i].x);
      high = std::max(high, p->points[i].x);
    }
    EXPECT_FLOAT_EQ(high - low, 66.0f);
    EXPECT_GT(p->face_count, 0u);
  }
  EXPECT_EQ(project_file_testing::console_text.find("object"), std::string::npos)
      << project_file_testing::console_text;
}

}  // namespace

namespace {

// The chunks that the programs and the option unit switch on build with the
// active chunk loader (element types standing in): their rooms, common keys
// and type descriptions are what the loader takes.
class DemoStart : public scene_control_test {
 protected:
  connect_handler saved_types[active_type_count] = {};
  void SetUp() override {
    scene_control_test::SetUp();
    for (int i = 0; i < active_type_count; ++i) {
      saved_types[i] = active_type_chunk_handler[i];
      active_type_chunk_handler[i] = &stand_in_chunk;
    }
    stand_ins_loaded = 0;
    project_file_control.set_search_paths(demo_paths);
    project_file_control.set_active_describe("active description.vesk");
  }
  void TearDown() override {
    scene_control_test::TearDown();
    for (int i = 0; i < active_type_count; ++i) active_type_chunk_handler[i] = saved_types[i];
    stand_ins.clear();
  }
};

TEST_F(DemoStart, TheStartMenuAndLevelChunksOfTheGameFileBuild) {
  connect_point holder;
  holder.init(&empty_connect_handler);
  ASSERT_EQ(project_file_control.load_chunk_by_full_name("game.vesk/start", &holder), 1);
  project_file* game = project_file_control.find_project_file("game.vesk");
  ASSERT_NE(game, nullptr);
  const char* names[] = {"release_start", "menu", "level1", "level2", "option", "scene_device"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::int32_t id = -1;
    ASSERT_TRUE(game->find_chunk(&id, name));
    game->build_chunk(id);
    EXPECT_EQ(get_chunk(game, id)->state, std::uint32_t(chunk_state_loaded));
  }
  EXPECT_EQ(stand_ins_loaded, 7);
  holder.disconnect_all();
}

}  // namespace

namespace {

// The first level drawn along the frame benchmark's walk at 640 x 480, 2 bytes
// a pixel: at ten frames spread over the walk (one in every room it passes
// and the windows between) nothing is reported and no frame is blank (all its
// pixels one colour). Two of them are written as PNGs into the build folder.
class DemoWalk : public scene_control_test {
 protected:
  static constexpr std::int32_t walk_width = 640, walk_height = 480;
  connect_handler saved_types[active_type_count] = {};
  std::vector<std::uint8_t> work;

  void SetUp() override {
    scene_control_test::SetUp();
    for (int i = 0; i < active_type_count; ++i) {
      saved_types[i] = active_type_chunk_handler[i];
      active_type_chunk_handler[i] = &stand_in_chunk;
    }
    project_file_control.set_search_paths(demo_paths);
    project_file_control.set_active_describe("active description.vesk");
    start_headless_engine(work, walk_width, walk_height, 2, fatalerror);
  }
  void TearDown() override {
    scene_control_test::TearDown();
    for (int i = 0; i < active_type_count; ++i) active_type_chunk_handler[i] = saved_types[i];
    stand_ins.clear();
  }
  std::uint16_t pixel(std::int32_t x, std::int32_t y) const {
    return reinterpret_cast<const std::uint16_t*>(engine.screen.pixels + y * engine.screen.bytes_per_row)[x];
  }
  void write_png(const std::string& name) const {
    const std::string raw = std::string(VESK_BUILD_FOLDER) + "/" + name + ".rgb";
    std::FILE* f = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (std::int32_t y = 0; y < walk_height; ++y)
      for (std::int32_t x = 0; x < walk_width; ++x) {
        const std::uint16_t p = pixel(x, y);
        const std::uint8_t rgb[3] = {std::uint8_t((p >> 11) << 3), std::uint8_t(((p >> 5) & 63) << 2),
                                     std::uint8_t((p & 31) << 3)};
        std::fwrite(rgb, 1, 3, f);
      }
    std::fclose(f);
    const std::string command = "/usr/bin/convert -size " + std::to_string(walk_width) + "x" +
                                std::to_string(walk_height) + " -depth 8 rgb:" + raw + " " +
                                std::string(VESK_BUILD_FOLDER) + "/" + name + ".png";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::remove(raw.c_str());
  }
};

TEST_F(DemoWalk, TheFirstLevelDrawsAlongTheBenchmarkWalk) {
  connect_point holder;
  holder.init(&empty_connect_handler);
  project_file* file = project_file_control.add_project_file();
  file->set_name("level1.vesk", demo_paths);
  file->read_directory();
  std::int32_t scene_id = -1;
  ASSERT_TRUE(file->find_chunk(&scene_id, "Vesk_scene"));
  file->connect_chunk(scene_id, &holder);
  scene_control.precalculate_static_light_effect();
  // The load tells of the files it opens; the frames add nothing.
  const std::string after_load = project_file_testing::console_text;
  EXPECT_EQ(after_load.find("object"), std::string::npos) << after_load;

  constexpr int frames = 360, samples = 10;
  std::vector<std::string> rooms_seen;
  for (int k = 0; k < samples; ++k) {
    const int i = frames * k / samples + frames / (2 * samples);
    const level1_walk::frame_view v = level1_walk::view(i, frames);
    ASSERT_NE(v.room, nullptr) << "frame " << i << " is outside the rooms";
    SCOPED_TRACE(std::string("frame ") + std::to_string(i) + " in " + v.room);
    std::int32_t id = -1;
    ASSERT_TRUE(file->find_chunk(&id, v.room));
    camera cam;
    place_camera(&cam, v.eye, v.ahead, static_cast<room*>(file->get_chunk_object(id)), walk_width, walk_height,
                 320.0f);
    // A frame that draws nothing leaves the fill: start from another colour.
    std::fill(engine.screen.pixels, engine.screen.pixels + walk_height * engine.screen.bytes_per_row, 0x5A);
    cam.render();
    const std::uint16_t first = pixel(0, 0);
    int other = 0;
    for (std::int32_t y = 0; y < walk_height; ++y)
      for (std::int32_t x = 0; x < walk_width; ++x) other += pixel(x, y) != first;
    EXPECT_GT(other, walk_width * walk_height / 100) << "blank frame";
    if (k == 0 || k == 5) write_png("demo_walk_level1_" + std::to_string(i));
    if (rooms_seen.empty() || rooms_seen.back() != v.room) rooms_seen.emplace_back(v.room);
  }
  EXPECT_GE(rooms_seen.size(), 5u) << "the walk passes several rooms";
  EXPECT_EQ(project_file_testing::console_text, after_load);

  scene_control.delete_static_light_effect();
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&holder)};
  get_chunk(file, scene_id)->parent_point.call(cmd);
}

}  // namespace
