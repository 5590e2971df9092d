// The scene device: a goto loads a level through the game system's clock and
// the camera device draws it (compared with the scene control's reference
// image of the two-room fixture), switches between two levels give every
// memory back, the old scene's elements go before the scratch arena is
// rewound, the goto's names and reload rules, the environment, the colour
// scale and the reports. Test element types stand in for the player (a
// viewer with a camera device), a physics element holding scratch memory and
// a logic element that logs what it is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../core/report_capture.h"
#include "core/active_chunk.h"
#include "core/active_control.h"
#include "core/active_type.h"
#include "core/chunk_connect.h"
#include "core/stopwatch.h"
#include "render/scene/scene_control_support.h"
#include "shell/devices/camera_device.h"
#include "shell/game_system.h"
#include "physics/room_excluder.h"
#include "shell/devices/scene_device.h"
#include "shell_test_support.h"
#include "tests/png_read.h"

namespace {

using namespace scene_control_testing;

// The reference image and the size given to the PNG converter in screen_rgb are 640 by 480 too, so
// a change here has to go along with both.
constexpr std::int32_t width = 640, height = 480;
const std::filesystem::path here = std::filesystem::path(VESK_SOURCE_FOLDER) / "tests" / "shell";
const std::filesystem::path scene_data = here / ".." / "render" / "scene" / "data";

// Binary mode keeps the "\r\n" line ends of the data files, which the text built further down also
// uses. A file that can't be opened gives an empty string and no failure here.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The search goes on behind the inserted text, so `to` may contain `from` without being replaced
// again. `from` must not be empty, since an empty piece is found at every position and the loop
// would not end. Without a match the text comes back unchanged.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// Makes one chunk of a project file, ready to be appended: it starts with a line end of its own,
// so the text before it needs none. `type_id` is a row of the active description and `room_id` the
// id of a chunk in the same file. Ids have to be unique within that file, and the caller sees to
// that.
std::string active_chunk(int id, const std::string& name, int type_id, int room_id) {
  return "\r\n[chunk]\r\nid=" + std::to_string(id) + "\r\ntype=active2\r\nname=" + name +
         "\r\nroomchunkid=" + std::to_string(room_id) +
         "\r\nposition=0.0,0.0,0.0\r\nboundary=-1.0,-1.0,-1.0,1.0,1.0,1.0\r\nradius=5.0\r\nactivetypeid=" +
         std::to_string(type_id) + "\r\ntype=0\r\nparameterline=0\r\n";
}

// Rows of the test's "active description.vesk".
constexpr int mover_row = 0, set_row = 1, scene_row = 9, player_row = 21;

// The two-room fixture with its scene listing three elements: the viewer
// "start", the scratch holder "crate" and the logger "other", all in room A.
std::string level_text(bool swapped_colours) {
  // The count in "activenumber=3", the three listed ids and the ids of the chunks appended below
  // have to agree. If the fixture no longer held "activenumber=0", the replacement would do
  // nothing and the three chunks would be in the file but not in the scene's list.
  std::string s = read_text(scene_data / "Vesk_scene");
  s = replaced(s, "activenumber=0",
               "activenumber=3\r\nactivechunkidlist=10\r\nactivechunkidlist=11\r\nactivechunkidlist=12");
  s += active_chunk(10, "start", player_row, 2);
  s += active_chunk(11, "crate", mover_row, 2);
  s += active_chunk(12, "other", set_row, 2);
  // The swap goes through the marks @1 and @2. Replacing dc7828 by 1e3cdc directly would leave
  // both textures with 1e3cdc, and the replacement back would then turn both into dc7828. With the
  // marks, dc7828 becomes @1, 1e3cdc becomes dc7828, and @1 becomes 1e3cdc last.
  if (swapped_colours) {
    // Level B: room A's texture is blue and room B's red.
    s = replaced(s, "dc7828", "@1");
    s = replaced(s, "b43c14", "@2");
    s = replaced(s, "1e3cdc", "dc7828");
    s = replaced(s, "148cc8", "b43c14");
    s = replaced(s, "@1", "1e3cdc");
    s = replaced(s, "@2", "148cc8");
  }
  return s;
}

// What the test units saw, in order.
std::vector<std::string> events;
// Compares whole entries, so "viewer 417" is found only when the number is exactly that, not as a
// part of a longer line.
bool has_event(const std::string& e) { return std::find(events.begin(), events.end(), e) != events.end(); }

// ---- The viewer: a player stand-in that draws through a camera device --------

struct viewer {
  // The loader talks to `chunk_point` about the life of the unit, and the scene and senders talk
  // to `default_point`. The handlers get back from a point to its unit by the offset of the
  // member, so each handler must be set on its own point.
  connect_point chunk_point;
  connect_point default_point;
  camera_device device;
  // True between the device's init and release. The device is first initialised by the "on"
  // command, so a viewer that never heard it has nothing to release.
  bool device_live = false;
  std::string level;  // the project file where it found its view
};
// Goes up in viewer_type and down in viewer_destroy; TearDown expects 0, so a viewer that is
// leaked fails the test that made it.
int viewers_alive = 0;
viewer* last_viewer = nullptr;

std::int32_t viewer_owner(void*, command* cmd) {
  if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "game", "viewer", "");
  return 0;
}

// May be called any number of times: a new "on", a disconnect and the destruction all come through
// here, and the flag lets only the first call after an init release the device.
void viewer_end_device(viewer* v) {
  if (!v->device_live) return;
  v->device.release();
  v->device_live = false;
}

// The device goes first and both points are unlinked before the memory is freed, so no other point
// keeps a link into a deleted viewer.
void viewer_destroy(viewer* v) {
  viewer_end_device(v);
  unlink_all(&v->default_point);
  unlink_all(&v->chunk_point);
  // Only the newest viewer clears the pointer. An older one destroyed after a newer was made must
  // leave the newer one reachable for the tests.
  if (last_viewer == v) last_viewer = nullptr;
  delete v;
  --viewers_alive;
}

// "on": the view of the level's camera chunk "view", resolved in the scene's
// project file.
void viewer_start(viewer* v) {
  chunk_connect c;
  c.init();
  // The bare name "view" carries no file, so it is looked up in the file set here. Both levels
  // have a chunk of that name, and the file decides which one is found.
  scene::set_project_file_of(&c);
  char name[] = "view";
  // The ASSERT leaves only this function. The test goes on, marked as failed, with the viewer's
  // device as it was.
  ASSERT_EQ(c.load(name), 1);
  auto* stored = static_cast<camera_chunk_record*>(c.get_object());
  ASSERT_NE(stored, nullptr);
  v->level = c.file->name;
  // A viewer can hear "on" more than once while it lives, and the device of the last time has to
  // be released before it is initialised again.
  viewer_end_device(v);
  v->device.owner = owner_callback{v, &viewer_owner};
  v->device.init();
  v->device_live = true;
  // Focus divided by half the view width in units of 0.00625. A view 320 wide gives 160 * 0.00625
  // = 1, so the zoom equals the focus; 640 wide gives 2 and half that zoom.
  v->device.set_zoom(stored->focus / (stored->view_size_x / 2.0f * 0.00625f));
  const place at{stored->centre, stored->in_room};
  v->device.set_position(&at);
  // The view direction is the difference of two points and is passed on with its length as it
  // comes, not normalised here.
  const vector ahead{stored->end.x - stored->centre.x, stored->end.y - stored->centre.y,
                     stored->end.z - stored->centre.z};
  v->device.set_axes(&ahead);
  v->device.enabled = 1;
  // The chunk is let go only after the last read of `stored`; the position and the direction were
  // copied into locals before.
  c.destroy();
}

// A strict handler: a code it does not list fails the test, so a message sent to scene elements by
// mistake shows up here, while the crate and the logger let it pass.
std::int32_t viewer_default(connect_point* point, command* cmd) {
  viewer* v = unit_of<viewer>(point, offsetof(viewer, default_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), "game", "viewer", "");
      return 0;
    case msg_command_line: {
      auto* line = command_ptr<command_line>(cmd, 1);
      // The word is null on an empty line, and then the event is "viewer " with nothing behind it.
      const char* word = line->next_word();
      events.push_back(std::string("viewer ") + (word ? word : ""));
      if (word && std::string(word) == "on") viewer_start(v);
      return 0;
    }
    // The code goes into the event as a number, so the tests can tell the two kinds of disconnect
    // apart: "viewer 417" is msg_disconnect. The viewer itself stays alive here and is deleted
    // through its chunk point.
    case msg_disconnect:
    case msg_disconnect_release:
      events.push_back("viewer " + std::to_string(command_int(cmd, 0)));
      viewer_end_device(v);
      unlink_all(&v->default_point);
      return 0;
    default:
      ADD_FAILURE() << "viewer got " << command_int(cmd, 0);
      return 0;
  }
}

// The chunk point of every test element: one handler, the unit found from
// the offsets of its two points.
template <typename Unit, void (*on_load)(Unit*, active_chunk_context*), void (*on_release)(Unit*)>
std::int32_t element_chunk(connect_point* point, command* cmd) {
  // `point` must be the unit's `chunk_point`; the address of the unit is worked out from it and
  // not checked.
  Unit* u = unit_of<Unit>(point, offsetof(Unit, chunk_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), "game", "test element", "");
      return 0;
    case msg_chunk_load: {
      auto* context = command_ptr<active_chunk_context>(cmd, 1);
      // An element with a room joins the first list, which goes with the scene; one without a room
      // joins the second, which lasts until the device stops. The three elements of a level are
      // all in room A and so join the first.
      if (context->room != nullptr)
        scene::connect_element_list_1(&u->default_point);
      else
        scene::connect_element_list_2(&u->default_point);
      on_load(u, context);
      return 0;
    }
    // Links a sender's point straight with the unit's default point, so later lines from the
    // sender no longer pass through the chunk point.
    case msg_chunk_link:
      u->default_point.connect(command_ptr<connect_point>(cmd, 1));
      return 0;
    // The command to deliver is wrapped in the second word of the outer one. A line such as "on"
    // reaches viewer_default this way, and its answer goes back to the sender.
    case msg_chunk_deliver:
      return u->default_point.call(command_ptr<command>(cmd, 1));
    // A user of the chunk has let go. While the default point still hangs on an element list or a
    // sender, the unit lives on; otherwise it would vanish as soon as the goto that switched it on
    // had finished.
    case msg_chunk_release:
      if (!u->default_point.is_connected()) on_release(u);
      return 0;
    // Here the unit goes whatever it is linked with. `on_release` deletes it, so `u` and `point`
    // must not be touched afterwards.
    case msg_chunk_destroy:
      on_release(u);
      return 0;
    default:
      return 0;
  }
}

void viewer_loaded(viewer*, active_chunk_context*) {}
// Answers creation only. The new unit goes back to the caller as its chunk point in the second
// word, with both points already initialised, and from then on its life is ruled by the messages
// in element_chunk.
std::int32_t viewer_type(connect_point*, command* cmd) {
  if (command_int(cmd, 0) != msg_chunk_create) return 0;
  auto* v = new viewer;
  v->chunk_point.init(&element_chunk<viewer, viewer_loaded, viewer_destroy>);
  v->default_point.init(&viewer_default);
  ++viewers_alive;
  last_viewer = v;
  command_set_ptr(cmd, 1, &v->chunk_point);
  return 0;
}

// ---- The crate: a physics stand-in whose collision model lives in the arena --

constexpr std::int32_t model_size = 256;
// `model` points into the scratch arena, so the crate does not free it. It has no value until
// crate_loaded has run, and crate_destroy reads it, so a crate has to be loaded before it is
// destroyed.
struct crate {
  connect_point chunk_point;
  connect_point default_point;
  std::uint8_t* model;
};
int crates_alive = 0;

// 1 while the model lies below the arena's free position in its piece.
bool arena_still_holds(const std::uint8_t* block, std::int32_t size) {
  // Looks at the arena's current piece only; a block in an earlier piece counts as gone. With a
  // model at offsets 1000 to 1256, a free position of 1256 or more still holds it, and after a
  // rewind to 1000 the test 1256 <= 1000 fails.
  const memory_simple& m = global_scratch_arena.memory;
  const auto* start = reinterpret_cast<const std::uint8_t*>(m.current->data_start);
  const auto* position = reinterpret_cast<const std::uint8_t*>(m.position);
  return block >= start && block + size <= position;
}

void crate_loaded(crate* c, active_chunk_context*) {
  c->model = static_cast<std::uint8_t*>(global_scratch_arena.memory.create(model_size));
  // The 256 bytes get the values 0 to 255, a pattern crate_destroy checks, so memory that was
  // overwritten while the crate lived is noticed as well as a rewind that came too early.
  for (std::int32_t i = 0; i < model_size; ++i) c->model[i] = std::uint8_t(i);
}
void crate_destroy(crate* c) {
  bool intact = arena_still_holds(c->model, model_size);
  // Stops comparing at the first difference, and reads no byte at all if the arena no longer holds
  // the block.
  for (std::int32_t i = 0; i < model_size; ++i) intact = intact && c->model[i] == std::uint8_t(i);
  events.push_back(intact ? "crate released, model in the arena" : "crate released after the rewind");
  unlink_all(&c->default_point);
  unlink_all(&c->chunk_point);
  delete c;
  --crates_alive;
}
// The unlink at msg_disconnect takes the crate off the scene's list but does not delete it. Its
// model is judged later, in crate_destroy, so the two events show how far apart the steps are.
std::int32_t crate_default(connect_point* point, command* cmd) {
  crate* c = unit_of<crate>(point, offsetof(crate, default_point));
  if (command_int(cmd, 0) == msg_disconnect) {
    events.push_back("crate disconnect");
    unlink_all(&c->default_point);
  }
  return 0;
}
std::int32_t crate_type(connect_point*, command* cmd) {
  if (command_int(cmd, 0) != msg_chunk_create) return 0;
  auto* c = new crate;
  c->chunk_point.init(&element_chunk<crate, crate_loaded, crate_destroy>);
  c->default_point.init(&crate_default);
  ++crates_alive;
  command_set_ptr(cmd, 1, &c->chunk_point);
  return 0;
}

// ---- The logger: logs the lines it is sent --------------------------------

struct logger {
  connect_point chunk_point;
  connect_point default_point;
};
// Nothing to prepare: the logger owns no memory besides itself.
void logger_loaded(logger*, active_chunk_context*) {}
void logger_destroy(logger* l) {
  unlink_all(&l->default_point);
  unlink_all(&l->chunk_point);
  delete l;
}
std::int32_t logger_default(connect_point* point, command* cmd) {
  // Logs the whole line and not just its first word, so a goto to "other" shows up as "other on".
  if (command_int(cmd, 0) == msg_command_line)
    events.push_back(std::string("other ") + command_ptr<command_line>(cmd, 1)->get_text());
  if (command_int(cmd, 0) == msg_disconnect) unlink_all(point);
  return 0;
}
std::int32_t logger_type(connect_point*, command* cmd) {
  if (command_int(cmd, 0) != msg_chunk_create) return 0;
  auto* l = new logger;
  l->chunk_point.init(&element_chunk<logger, logger_loaded, logger_destroy>);
  l->default_point.init(&logger_default);
  command_set_ptr(cmd, 1, &l->chunk_point);
  return 0;
}

// ---- A room excluder stand-in of the physics ------------------------------

struct excluder {
  // The list comes from the arena at msg_detect and is null before that. An excluder is deleted by
  // msg_remove and by nothing else, so each attached one needs exactly one such message.
  connect_point control_point;
  room* in;
  std::uint8_t* list;
};
int excluders_alive = 0;
std::int32_t excluder_control(connect_point* point, command* cmd) {
  excluder* e = unit_of<excluder>(point, offsetof(excluder, control_point));
  switch (command_int(cmd, 0)) {
    case msg_detect:
      events.push_back("excluder detect");
      // One list for each detect, never given back singly. The switching test counts on one detect
      // per room when it adds up the scratch memory.
      e->list = static_cast<std::uint8_t*>(global_scratch_arena.memory.create(model_size));
      return 0;
    case msg_remove:
      // Without a list there is nothing the rewind could have taken away, so a null list counts as
      // in order.
      events.push_back(e->list == nullptr || arena_still_holds(e->list, model_size)
                           ? "excluder removed, list in the arena"
                           : "excluder removed after the rewind");
      unlink_all(&e->control_point);
      // The excluder deletes itself inside its own handler. It is unlinked first, and the sender
      // must not use the point after this call.
      delete e;
      --excluders_alive;
      return 0;
    default:
      return 0;
  }
}
// Takes the place of the physics' own function in scene_device_hooks. The link with the room's
// point is the only thing that leads to the new excluder.
void attach_excluder(room* r, connect_point* room_point) {
  auto* e = new excluder{{}, r, nullptr};
  e->control_point.init(&excluder_control);
  e->control_point.connect(room_point);
  ++excluders_alive;
}

// ---- The fixture ----------------------------------------------------------

class scene_device_test : public project_file_testing::project_file_test {
 protected:
  test_engine eng;

  void SetUp() override {
    project_file_testing::project_file_test::SetUp();
    // The clock is set to 0 and swapped for the fake one before the stopwatch starts, so time
    // moves only when frame() moves it and each run takes the same steps.
    shell_test::fake_now = 0;
    global_stopwatch.tick = &shell_test::fake_tick;
    global_stopwatch.start();
    events.clear();
    texture_hardware = {};
    scene_control.init();
    texture_chunk_register();
    scene_chunks_register();
    game_system.init();
    shell_test::hold_user_control_refresh();
    put_file("active description.vesk", read_text(here / "active description.vesk"));
    // The scene element gives 0 as its room, and chunk 0 of this file is the object "none", so it
    // stands in no room of a level.
    put_file("game.vesk", "text\r\n\r\n[chunk]\r\nid=0\r\ntype=object\r\nname=none\r\n" +
                              active_chunk(1, "scene", scene_row, 0));
    put_file("level_a", level_text(false));
    put_file("level_b", level_text(true));
    active_type_set_handler("player", &viewer_type);
    active_type_set_handler("mover", &crate_type);
    active_type_set_handler("set", &logger_type);
    // The hook and the type handlers are global and outlive the test; TearDown puts them back.
    scene_device_hooks.attach_room_excluder = &attach_excluder;
    game_system.load_active_description();
    eng.start(width, height);
  }
  void TearDown() override {
    // The stop comes before the counts are checked, because the last scene of a test is still
    // loaded here, with its viewer, crate and excluders.
    game_system.stop();
    EXPECT_EQ(viewers_alive, 0);
    EXPECT_EQ(crates_alive, 0);
    EXPECT_EQ(excluders_alive, 0);
    scene_device_hooks.attach_room_excluder = &room_excluder_attach;
    for (const char* row : {"player", "mover", "set", "scene"}) active_type_set_handler(row, nullptr);
    project_file_control.destroy();
    project_file_control.init();
    game_system.destroy();
    // Textures stay with the texture device after their scene is gone, so it has to be released
    // before the totals can be back at zero. It is initialised again after the check, before the
    // scene control itself is released.
    texture_device::release();
    EXPECT_EQ(scene_control.active_scene, nullptr);
    EXPECT_EQ(totals(), manager_totals{}) << "every manager of the scene control is back at its start";
    texture_device::init(&scene_control.scene_pool, &scene_control.texture_store);
    scene_control.release();
    scene_chunks_unregister();
    chunk_type_set_loader(0, unlinked_chunk_loader);
    // The stopwatch gets the real clock back, so later tests do not run on a fake time that stands
    // still.
    global_stopwatch.tick = &monotonic_ticks;
    project_file_testing::project_file_test::TearDown();
  }

  // A command line to the "scene" element of game.vesk, as a level's data
  // sends it.
  static void tell_scene(const std::string& text) {
    // Uses a fresh connection for each line, as a sender in a level would, and lets go of it at
    // once. The scene element has to keep a goto by itself until the next frame.
    chunk_connect c;
    c.init();
    char name[] = "game.vesk/scene";
    ASSERT_EQ(c.load(name), 1);
    command_line line;
    line.construct();
    // Words go in one by one, as a parameter line is cut.
    std::istringstream words(text);
    // Words are cut at white space, so no single word of `text` can contain a space.
    for (std::string w; words >> w;) line.add(w.c_str());
    command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    c.send_command(cmd);
    c.destroy();
  }
  static void frame(std::uint32_t ms = 20) {
    // The clock moves before the step, so the step sees the time as passed. A deferred goto is
    // made inside this step and not in tell_scene.
    shell_test::fake_now += ms;
    game_system.step();
  }
  // The screen as 8-bit RGB, also saved as a PNG in the build folder.
  std::vector<std::uint8_t> screen_rgb(const std::string& png_name) {
    std::vector<std::uint8_t> rgb;
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) {
        // The pixel holds red in bits 16 to 23, green in 8 to 15 and blue in the lowest 8. Rows go
        // from y = 0 on without padding, so the result is 640 * 480 * 3 = 921600 bytes, in the
        // layout of the reference image.
        const std::uint32_t p = eng.pixel(x, y);
        rgb.push_back(std::uint8_t(p >> 16));
        rgb.push_back(std::uint8_t(p >> 8));
        rgb.push_back(std::uint8_t(p));
      }
    // An empty name only reads the pixels, which spares the hundred frames of the switching test a
    // file and a converter run each.
    if (!png_name.empty()) {
      const std::string raw = std::string(VESK_BUILD_FOLDER) + "/" + png_name + ".rgb";
      const std::string png = std::string(VESK_BUILD_FOLDER) + "/" + png_name + ".png";
      // If the raw file can't be made the PNG is left out and the pixels are still returned; a
      // converter that fails does fail the test.
      if (std::FILE* f = std::fopen(raw.c_str(), "wb")) {
        std::fwrite(rgb.data(), 1, rgb.size(), f);
        std::fclose(f);
        const std::string command = "/usr/bin/convert -size 640x480 -depth 8 rgb:" + raw + " " + png;
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::remove(raw.c_str());
      }
    }
    return rgb;
  }
  // Wipes what an earlier frame left, so that the next reading shows only what was drawn after
  // this call.
  void clear_screen() { std::fill(eng.work.begin(), eng.work.end(), 0); }
};

// Room A's texture is red above blue (level A), room B's blue above red.
struct pixel_counts {
  int red = 0, blue = 0;
};
// Only red and blue are compared. A pixel of (200, 100, 20) counts as red, and one with equal red
// and blue, such as the black of a cleared screen, counts for neither, so an undrawn screen cannot
// pass.
pixel_counts count_colours(const std::vector<std::uint8_t>& rgb) {
  pixel_counts c;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    if (rgb[i] > rgb[i + 2]) ++c.red;
    if (rgb[i + 2] > rgb[i]) ++c.blue;
  }
  return c;
}

std::vector<std::uint8_t> read_png(const std::filesystem::path& path) { return vesk_test::read_png_rgb(path.string()); }

int occurrences(const std::string& text, const std::string& piece) {
  int n = 0;
  // Moves on by one character, so overlapping matches count as well: "aa" is found twice in "aaa".
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST_F(scene_device_test, a_goto_loads_the_level_and_the_camera_device_draws_the_reference_frame) {
  tell_scene("goto level_a/start");
  // Deferred: nothing is loaded inside the sender's command.
  EXPECT_EQ(scene_device.scene_connection.is_linked(), 0);
  EXPECT_EQ(scene_device.deferred_pending, 1);
  frame();
  ASSERT_EQ(scene_device.scene_connection.is_linked(), 1);
  EXPECT_EQ(scene_device.deferred_pending, 0);
  const std::string& console = project_file_testing::console_text;
  EXPECT_NE(console.find("load new scene (level_a)"), std::string::npos) << console;
  EXPECT_NE(console.find("\r\nprecalculate scene statics (level_a) ... ready."), std::string::npos) << console;
  ASSERT_NE(scene_control.active_scene, nullptr);
  EXPECT_EQ(scene_control.active_scene->room_count, 2u);
  EXPECT_EQ(excluders_alive, 2) << "one room excluder per room";
  // The viewer is switched on before the excluders look for their rooms' neighbours of memory, one
  // detect for each of the two rooms.
  EXPECT_EQ(events, (std::vector<std::string>{"viewer on", "excluder detect", "excluder detect"}));
  ASSERT_NE(last_viewer, nullptr);
  EXPECT_EQ(last_viewer->level, "level_a") << "the element resolved its chunk in the scene's project file";

  // The first frame loaded the level. The screen is wiped after it, so what is compared comes from
  // the second frame alone.
  clear_screen();
  frame();  // the camera device's draw event of this frame
  const std::vector<std::uint8_t> drawn = screen_rgb("scene_device_goto");
  const pixel_counts seen = count_colours(drawn);
  EXPECT_GT(seen.red, width * height / 2) << "room A fills most of the screen";
  EXPECT_GT(seen.blue, 2000) << "room B shows through the door";
  const std::vector<std::uint8_t> expected = read_png(scene_data / "Vesk_scene_reference.png");
  ASSERT_EQ(expected.size(), drawn.size());
  // The camera device makes the camera's translation by inverting {view
  // point, axes}, the reference's camera by rotating the view point: the
  // last bits differ, and a pixel on a texel edge may fall the other way.
  int differing_pixels = 0;
  // Each channel is cut to its upper 5 bits before the comparison: 200 and 207 both give 25 and
  // count as equal, while 207 and 208 give 25 and 26 and differ. A pixel counts once, however many
  // channels differ.
  for (std::size_t i = 0; i < drawn.size(); i += 3) {
    bool differs = false;
    for (std::size_t c = 0; c < 3; ++c) differs |= (drawn[i + c] >> 3) != (expected[i + c] >> 3);
    differing_pixels += differs;
  }
  EXPECT_LE(differing_pixels, 4) << "pixels that differ from the scene control's reference in the 16-bit space";
}

TEST_F(scene_device_test, switching_between_two_levels_fifty_times_gives_every_memory_back) {
  // All the counts that must not grow, compared as one value by the defaulted operator, so a field
  // added here is checked without further code.
  struct held {
    manager_totals scene;
    std::int64_t scratch, global, chain_free, active_free;
    int viewers, crates, excluders;
    bool operator==(const held&) const = default;
  };
  const auto now = [] {
    return held{totals(),
                global_scratch_arena.memory.position - global_scratch_arena.memory.base,
                global_memory.get_allocated(),
                std::int64_t(shell_test::free_pieces(connect_chain_pool.memory)),
                std::int64_t(shell_test::free_pieces(global_active_control.general_memory)),
                viewers_alive,
                crates_alive,
                excluders_alive};
  };
  held first_a{}, first_b{};
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    for (const char* level : {"level_a", "level_b"}) {
      events.clear();
      tell_scene(std::string("goto ") + level + "/start");
      frame();
      clear_screen();
      frame();
      ASSERT_NE(last_viewer, nullptr);
      EXPECT_EQ(last_viewer->level, level);
      const pixel_counts seen = count_colours(screen_rgb(""));
      // The character at index 6 is the letter behind "level_", which tells the two levels apart.
      if (level[6] == 'a')
        EXPECT_GT(seen.red, width * height / 2) << "level A's first room is red";
      else
        EXPECT_GT(seen.blue, width * height / 2) << "level B's first room is blue";
      // The very first load, round 0 with level A, has no scene before it, so no element can have
      // heard a disconnect.
      if (round > 0 || level[6] == 'b') {
        EXPECT_TRUE(has_event("viewer 417")) << "the old scene's elements heard msg_disconnect";
        EXPECT_TRUE(has_event("crate disconnect"));
      }
      EXPECT_EQ(viewers_alive, 1);
      EXPECT_EQ(excluders_alive, 2);
      held& first = level[6] == 'a' ? first_a : first_b;
      // Each level's textures stay with the device after its first load, and
      // the scene pool's pieces settle once both levels went through it.
      if (round == 1) {
        // Round 1 gives the measure for each level, and rounds 2 to 49 must match it exactly.
        // Round 0 would be too early, since pools and textures are still filling up then.
        first = now();
      } else if (round > 1) {
        EXPECT_EQ(now(), first) << "nothing grows from one switch to the next";
      }
      // Three blocks of 256 make 768 bytes above the mark. Any other use of the arena by the
      // scene, or a second detect, would change this sum.
      EXPECT_EQ(global_scratch_arena.memory.position - scene_device.scratch_mark, 3 * model_size)
          << "the scene's scratch memory: the crate's model and two excluders' lists";
    }
  }
  const std::string& console = project_file_testing::console_text;
  // Each goto names the other level than the one loaded, so all fifty are real loads.
  EXPECT_EQ(occurrences(console, "load new scene (level_a)"), 50);
  EXPECT_EQ(occurrences(console, "precalculate scene statics (level_b) ... ready."), 50);
}

TEST_F(scene_device_test, the_old_scenes_elements_give_their_scratch_memory_back_before_the_arena_is_rewound) {
  tell_scene("goto level_a/start");
  frame();
  // Kept as a plain address, to compare with the mark of the second scene further down.
  const char* loaded_mark = scene_device.scratch_mark;
  EXPECT_GT(global_scratch_arena.memory.position, loaded_mark) << "the crate and the excluders' lists";
  // Forgets the events of the first load, so the positions compared below belong to the switch
  // alone.
  events.clear();
  tell_scene("goto level_b/start");
  frame();
  EXPECT_TRUE(has_event("crate released, model in the arena")) << ::testing::PrintToString(events);
  EXPECT_FALSE(has_event("crate released after the rewind"));
  EXPECT_EQ(std::count(events.begin(), events.end(), "excluder removed, list in the arena"), 2);
  // The order of the drop: the elements hear msg_disconnect, the excluders go,
  // the chunk's elements are torn down, then the arena goes back to the mark.
  const auto at = [](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  // An event that is missing gets the index behind the last one. A missing "crate disconnect" thus
  // fails here, and the other two were already found above, so their order is a real one.
  EXPECT_LT(at("crate disconnect"), at("excluder removed, list in the arena"));
  EXPECT_LT(at("excluder removed, list in the arena"), at("crate released, model in the arena"));
  EXPECT_EQ(scene_device.scratch_mark, loaded_mark) << "the new scene starts where the old one did";
}

TEST_F(scene_device_test, goto_names_and_the_reload_rules) {
  struct step {
    const char* what;
    std::vector<std::string> commands;  // "*" before a name: scene::request_goto
    std::vector<std::string> heard;     // by the elements, after one frame
    int loads;                          // "load new scene" lines so far
    const char* file;                   // the loaded scene's project file
  };
  // The rows build on each other: each starts with the scene the row before left loaded, and
  // `loads` counts from the beginning of the test. Changing or moving a row changes the numbers of
  // those after it.
  const step steps[] = {
      {"a first goto loads", {"goto level_a/start"}, {"viewer on"}, 1, "level_a"},
      {"a bare chunk name switches it on in the loaded scene", {"goto other"}, {"other on"}, 1, "level_a"},
      {"the same file does not load again", {"goto level_a/other"}, {"other on"}, 1, "level_a"},
      {"a request loads the same file again", {"*level_a/other"}, {"other on"}, 2, "level_a"},
      {"two gotos before the call: one call with the second's names",
       {"goto level_b/start", "goto level_b/other"}, {"other on"}, 3, "level_b"},
      {"a bare name after a goto to another file still loads that file",
       {"goto level_a/start", "goto other"}, {"other on"}, 4, "level_a"},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    events.clear();
    // The star is cut off and the rest goes to scene::request_goto directly, not through a command
    // line, and that way loads the file even if it is the loaded one.
    for (const std::string& c : s.commands)
      if (c[0] == '*')
        scene::request_goto(c.c_str() + 1);
      else
        tell_scene(c);
    frame();
    std::vector<std::string> heard;
    // Keeps only the lines that switch an element on. The disconnects and excluder events of a
    // reload are left out, so rows with and without a load can be compared alike.
    for (const std::string& e : events)
      if (e.find(" on") != std::string::npos) heard.push_back(e);
    EXPECT_EQ(heard, s.heard);
    EXPECT_EQ(occurrences(project_file_testing::console_text, "load new scene ("), s.loads);
    ASSERT_EQ(scene_device.scene_connection.is_linked(), 1);
    EXPECT_STREQ(scene_device.scene_connection.file->name, s.file);
  }
}

TEST_F(scene_device_test, the_environment_follows_the_view_scaled_and_goes_with_the_scene) {
  tell_scene("goto level_a/start");
  frame();
  ASSERT_NE(last_viewer, nullptr);
  struct env_case {
    const char* line;
    float scale;
  };
  // A scale that is missing or is no number counts as 1.
  const env_case cases[] = {{"environment frame 0.5", 0.5f},
                            {"environment frame", 1.0f},
                            {"environment frame wide", 1.0f},
                            {"environment frame 2", 2.0f}};
  std::int32_t frame_id = -1;
  project_file* level = scene_device.scene_connection.file;
  ASSERT_TRUE(level->find_chunk(&frame_id, "frame"));
  // The scene's own piece, which the copy is measured against. It keeps its size, so the scales do
  // not add up: after 0.5 the next case expects 1 times the original, not half.
  const piece* original = &scene_control.active_scene->pieces[2];
  for (const env_case& c : cases) {
    SCOPED_TRACE(c.line);
    tell_scene(c.line);
    ASSERT_EQ(scene_device.environment_present, 1);
    piece* env = scene_device.environment;
    EXPECT_EQ(scene_device.environment_scale, c.scale);
    EXPECT_FLOAT_EQ(env->place.axis_x.x, original->place.axis_x.x * c.scale);
    EXPECT_FLOAT_EQ(env->place.axis_y.y, original->place.axis_y.y * c.scale);
    EXPECT_FLOAT_EQ(env->radius, original->radius * c.scale);
    EXPECT_FLOAT_EQ(env->groups[0].radius, original->groups[0].radius * c.scale);
    // The camera device hands every new view position on.
    room* room_a = &scene_control.active_scene->rooms[0];
    const place at{{100.0f, 50.0f, 40.0f}, room_a};
    last_viewer->device.set_position(&at);
    EXPECT_EQ(env->in_room, room_a);
    EXPECT_EQ(env->place.position.z, 40.0f);
    EXPECT_EQ(scene_device.environment_points[0].is_connected(), 1) << "linked with the room's point 0";
    // Drawn as a dynamic piece while its room is drawn.
    scene_frame.current_room = room_a;
    // The chain is emptied first, so that only what the room's message enters is counted below.
    room_a->dynamic_pieces = empty_chain;
    room_a->connector.send_code(0, msg_room_visible);
    chain_pool& chains = scene_control.chains;
    std::int32_t entered = 0;
    for (std::uintptr_t* slot = chains.first_slot(room_a->dynamic_pieces); slot;
         slot = chains.next_slot(room_a->dynamic_pieces, slot))
      entered += reinterpret_cast<piece*>(*slot) == env;
    EXPECT_EQ(entered, 1);
    // The entries go back to the pool, or the check of the totals in TearDown would find them
    // missing.
    if (room_a->dynamic_pieces != empty_chain) chains.clear(&room_a->dynamic_pieces);
    scene_frame.current_room = nullptr;
  }
  // The command without a name takes the environment away and unlinks it from the room. It is then
  // set once more, so that the switch of level has one to drop.
  tell_scene("environment");
  EXPECT_EQ(scene_device.environment_present, 0);
  EXPECT_EQ(scene_device.environment_points[0].is_connected(), 0);
  tell_scene("environment frame");
  // Dropped with the scene (the managers' totals are checked at the end).
  tell_scene("goto level_b/start");
  frame();
  EXPECT_EQ(scene_device.environment_present, 0);
}

TEST_F(scene_device_test, the_colour_scale_reads_three_values_and_takes_effect_with_the_next_scene) {
  struct scale_case {
    const char* line;
    float r, g, b;
  };
  // Values are read by place: one that is missing, unreadable or not finite becomes 1 and the next
  // still goes to its own channel. "dark 0.5 nan" therefore gives 1, 0.5, 1.
  const scale_case cases[] = {
      {"color_scale 0.5", 0.5f, 1.0f, 1.0f},
      {"color_scale", 1.0f, 1.0f, 1.0f},
      {"color_scale 0.25 0.5 0.75", 0.25f, 0.5f, 0.75f},
      {"color_scale dark 0.5 nan", 1.0f, 0.5f, 1.0f},
      {"color_scale 2 inf", 2.0f, 1.0f, 1.0f},
  };
  const char* levels[] = {"level_a", "level_b"};
  int next = 0;
  for (const scale_case& c : cases) {
    SCOPED_TRACE(c.line);
    const float before = texture_device::state.global_multiplier[0];
    tell_scene(c.line);
    EXPECT_EQ(scene_device.colour_scale[0], c.r);
    EXPECT_EQ(scene_device.colour_scale[1], c.g);
    EXPECT_EQ(scene_device.colour_scale[2], c.b);
    EXPECT_EQ(texture_device::state.global_multiplier[0], before) << "not before the next scene";
    // The levels alternate because a goto to the loaded file would not load it again, and the
    // scale is taken over only by a load.
    tell_scene(std::string("goto ") + levels[next++ % 2] + "/start");
    frame();
    EXPECT_EQ(texture_device::state.global_multiplier[0], c.r);
    EXPECT_EQ(texture_device::state.global_multiplier[1], c.g);
    EXPECT_EQ(texture_device::state.global_multiplier[2], c.b);
  }
}

// A level's chain that sends "goto" and then opens the menu in the same
// command: the scene is not dropped under the chain inside the mode switch;
// the goto waits for the play and is made once the play comes back.
TEST_F(scene_device_test, a_goto_sent_just_before_the_menu_opens_is_made_when_the_play_comes_back) {
  tell_scene("goto level_a/start");
  frame();
  ASSERT_EQ(scene_device.scene_connection.is_linked(), 1);
  // Reads the name anew at each call and returns a copy, since the connection moves to another
  // file during the test.
  auto scene_file = [] { return std::string(scene_device.scene_connection.file->name); };
  tell_scene("goto level_b/start");
  game_mode::set(game_mode::option_menu);
  EXPECT_EQ(scene_file(), "level_a");
  frame();
  frame();
  EXPECT_EQ(scene_file(), "level_a") << "the menu's steps do not make the play's call";
  EXPECT_EQ(scene_device.deferred_pending, 1);
  game_mode::set(game_mode::play);
  // Coming back to play does not load by itself; the waiting goto is made in the next step.
  EXPECT_EQ(scene_file(), "level_a");
  frame();
  EXPECT_EQ(scene_file(), "level_b");
  EXPECT_EQ(scene_device.deferred_pending, 0);
}

TEST_F(scene_device_test, the_device_names_its_scene_and_its_stop_releases_the_game_long_elements) {
  char text[200] = "";
  command ask[2] = {command_word(std::int32_t{msg_identify}), command_word(text)};
  scene_device.command_point.call(ask);
  EXPECT_STREQ(text, "game device:: scene(nincs) ");
  tell_scene("goto level_a/start");
  frame();
  // Emptied, so that the second answer is not mixed up with the first.
  text[0] = 0;
  scene_device.chunk_point.call(ask);
  EXPECT_STREQ(text, "game device:: scene(scene:level_a) ");

  // A unit on the second list hears msg_disconnect_release once, at the stop.
  struct listener {
    connect_point point;
    static std::int32_t handler(connect_point* p, command* cmd) {
      // The second word of the command is checked too: " second" is added only if it is the
      // device's own point of the second list.
      events.push_back("listener " + std::to_string(command_int(cmd, 0)) +
                       (command_ptr<void>(cmd, 1) == &scene_device.second_element_point ? " second" : ""));
      // The listener lives on the stack of this test, so it has to be off the list before the
      // function ends.
      unlink_all(p);
      return 0;
    }
  } game_long;
  game_long.point.init(&listener::handler);
  scene::connect_element_list_2(&game_long.point);
  events.clear();
  tell_scene("goto level_b/start");
  frame();
  // The switch from level A to B has dropped a scene here, and the listener must still be linked
  // for the stop to reach it.
  EXPECT_FALSE(has_event("listener 418 second")) << "a dropped scene does not touch the second list";
  scene::stop();
  EXPECT_TRUE(has_event("listener 418 second"));
  EXPECT_EQ(scene_device.scene_connection.is_linked(), 0);
  EXPECT_EQ(scene_control.active_scene, nullptr);
  for (connect_point* p : {&scene_device.chunk_point, &scene_device.command_point, &scene_device.room_point,
                           &scene_device.first_element_point, &scene_device.second_element_point})
    EXPECT_EQ(p->is_connected(), 0);
  EXPECT_EQ(camera_device_hooks.place_environment, nullptr);
}

TEST_F(scene_device_test, a_scene_element_is_the_device_itself_and_reactivate_brings_the_scene_back) {
  struct sender {
    connect_point point;
    static std::int32_t handler(connect_point*, command*) { return 0; }
  } unit;
  unit.point.init(&sender::handler);
  chunk_connect c;
  c.init();
  char name[] = "game.vesk/scene";
  ASSERT_EQ(c.load(name), 1);
  // From here the unit's own point is linked with the device, so the goto below is sent from that
  // point and not through the chunk connection.
  c.connect_unit(&unit.point);
  EXPECT_EQ(scene_device.command_point.is_connected(), 1) << "the element's point is linked with the device";
  command_line line;
  line.construct();
  line.add("goto");
  line.add("level_a/start");
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
  unit.point.send(cmd);
  frame();
  ASSERT_EQ(scene_device.scene_connection.is_linked(), 1);
  scene_record* loaded = scene_control.active_scene;
  ASSERT_NE(loaded, nullptr);
  // An empty record is enough: it only has to be a different address from the loaded scene while
  // it is the active one.
  scene_record other{};
  scene_control.set_scene(&other);  // as the option menu's scene would be
  scene::reactivate();
  EXPECT_EQ(scene_control.active_scene, loaded);
  // `unit` is a local, so its point must be off the device before the function ends.
  unlink_all(&unit.point);
  c.destroy();
}

using scene_device_reports = scene_device_test;

TEST_F(scene_device_reports, refusals_name_the_device_and_its_scene) {
  const std::string trail = "\n\n <-  ";
  // Each act makes the state it needs, such as the load before "environment sky", and leans on no
  // row before it. It is a plain function pointer, so the lambdas can't capture anything.
  struct report_case {
    const char* what;
    std::string text, code;
    void (*act)();
  };
  const report_case cases[] = {
      {"unknown text command",
       "game device:: scene:: process: Ismeretlen szoveges parancs: jump far(nincs) " + trail, "E4013",
       [] { tell_scene("jump far"); }},
      {"goto without a name", "game device:: scene:: process_goto: Nincs megadva a chunk nev ! (goto)(nincs) " + trail,
       "E1003", [] { tell_scene("goto"); }},
      {"a bare chunk name before any scene",
       "game device:: scene:: do_goto: Nincs ilyen chunk a scene file-ba: start !(nincs) " + trail, "E4012",
       [] {
         // The name is looked up when the goto is made and not when it is sent, so this refusal
         // needs a frame. A goto without a name is refused at once, in the command itself.
         tell_scene("goto start");
         frame();
       }},
      {"a chunk the level lacks",
       "game device:: scene:: do_goto: Nincs ilyen chunk a scene file-ba: nowhere !(scene:level_a) " + trail,
       "E4012",
       [] {
         tell_scene("goto level_a/nowhere");
         frame();
       }},
      {"a project file without its scene chunk",
       "game device:: scene:: set_scene: A scene definicios chunk-ot (Vesk_scene) nem tudtuk betolteni ! (nincs) " +
           trail,
       "E1002",
       [] {
         // The file exists but has no Vesk_scene chunk, so the load fails and the report names no
         // scene.
         tell_scene("goto game.vesk/scene");
         frame();
       }},
      {"an environment that is not there",
       "game device:: scene:: process_environment: Nem tudtuk betölteni az environment object-et: sky !(scene:level_a) " +
           trail,
       "E4408",
       [] {
         tell_scene("goto level_a/start");
         frame();
         tell_scene("environment sky");
       }},
      {"an environment that is no object",
       "game device:: scene:: process_environment: Az megadott environment object nem object: game.vesk/scene !(nincs) " +
           trail,
       "E4409", [] { tell_scene("environment game.vesk/scene"); }},
      {"an unknown message", "game device:: scene:: default_connect: Nem kiertekelheto command ! (nincs) " + trail,
       "E5070",
       [] {
         command cmd[1] = {command_word(std::int32_t{4321})};
         scene_device.command_point.call(cmd);
       }},
      {"an unknown chunk message", "game device:: scene:: chunk: Nem kiertekelheto command ! (nincs) " + trail,
       "E5069",
       [] {
         command cmd[1] = {command_word(std::int32_t{4321})};
         scene_device.chunk_point.call(cmd);
       }},
      {"an unknown room message", "game device:: scene:: room_connect: Nem kiertekelheto command ! (nincs) " + trail,
       "E5238",
       [] {
         command cmd[1] = {command_word(std::int32_t{4321})};
         // The environment's point answers with the room handler even though no environment is
         // set.
         scene_device.environment_points[0].call(cmd);
       }},
  };
  for (const report_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string code = "game device:: scene:: Error code: " + c.code;
    EXPECT_REPORT(c.text.c_str(), code.c_str(), c.act());
  }
}

}  // namespace
