// A scene from a text project file: the two-room fixture "Vesk_scene" read
// and drawn from its camera at 640 x 480 (open and closed door, a reference
// image compared in the 16-bit space), the scene's teardown, skipped
// objects, and the reports of bad chunk ids, counts and refused messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/chunk_connect.h"
#include "core/messages.h"
#include "core/project_file_control.h"
#include "render/scene/load/chunk_checks.h"
#include "render/scene/scene_light.h"
#include "scene_control_support.h"
#include "tests/png_read.h"
#include "tests/case_names.h"

namespace {

using namespace scene_control_testing;

// Takes a text project file through the chunk loaders and checks the records built, the frame
// drawn from them, or the report that ends the process. Faulty and special inputs are made by
// replacing a text in the one valid fixture or by appending a chunk to it. load() opens the text,
// keeps the project file in the fixture's file member and connects a holder to the scene chunk;
// view() and unload() work on that same file. Unlinking the holder takes the scene down, which has
// to happen before the base teardown compares the memory totals with zero.
constexpr std::int32_t width = 640, height = 480;
const std::filesystem::path data_folder = std::filesystem::path(VESK_SOURCE_FOLDER) / "tests" / "render" / "scene" / "data";

std::string fixture() {
  // Binary mode keeps the \r\n line ends, which several of the replaced texts contain.
  std::ifstream in(data_folder / "Vesk_scene", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixture with one text replaced (it must occur).
std::string changed(const std::string& from, const std::string& to, int occurrence = 0) {
  std::string s = fixture();
  std::size_t at = s.find(from);
  // The occurrence counts from 0, so 1 means the second match. Each search starts one character
  // after the last match.
  for (int i = 0; i < occurrence && at != std::string::npos; ++i) at = s.find(from, at + 1);
  if (at == std::string::npos) {
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the unchanged text goes back.
    ADD_FAILURE() << "not in the fixture: " << from;
    return s;
  }
  return s.replace(at, from.size(), to);
}

// The result is used as a regular expression by EXPECT_EXIT, which is why callers pass the piece
// with its parentheses escaped.
std::string report(const std::string& message, const std::string& piece) {
  return "system:: connect:: " + message + " " + piece;
}

class SceneFile : public scene_control_test {
 protected:
  // Its handler does nothing; the point is there only to be the other end of the link that holds
  // the scene chunk.
  connect_point holder;
  project_file* file = nullptr;
  test_engine eng;

  void SetUp() override {
    scene_control_test::SetUp();
    holder.init(&empty_connect_handler);
  }
  // Loads the scene chunk through a holder, as the scene device does.
  scene_record* load(const std::string& text, const std::string& name = "Vesk_scene") {
    file = open_bytes(name, text);
    std::int32_t id = -1;
    // The function returns a pointer, so this check cannot stop it; a missing chunk is carried on
    // with id -1.
    EXPECT_TRUE(file->find_chunk(&id, "Vesk_scene"));
    file->connect_chunk(id, &holder);
    return static_cast<scene_record*>(file->get_chunk_object(id));
  }
  void unload() {
    std::int32_t id = -1;
    ASSERT_TRUE(file->find_chunk(&id, "Vesk_scene"));
    // The message is word 0 and the point that lets go is word 1; the chunk's parent point
    // receives them as if the holder had sent them.
    command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&holder)};
    get_chunk(file, id)->parent_point.call(cmd);
  }
  // A camera placed as the camera chunk "view" stores it.
  void view(camera* cam) {
    std::int32_t id = -1;
    ASSERT_TRUE(file->find_chunk(&id, "view"));
    // Built without a holder, so no unlinking will release it; a test that loads the scene again
    // has to tear this chunk down itself.
    file->build_chunk(id);
    auto* stored = static_cast<camera_chunk_record*>(file->get_chunk_object(id));
    ASSERT_NE(stored, nullptr);
    const vector ahead{stored->end.x - stored->centre.x, stored->end.y - stored->centre.y,
                       stored->end.z - stored->centre.z};
    // The chunk stores two points, not a direction: the camera stands at centre and looks along
    // end - centre, in the room that the loader found for it.
    place_camera(cam, stored->centre, ahead, stored->in_room, std::int32_t(stored->view_size_x),
                 std::int32_t(stored->view_size_y), stored->focus);
  }
  // The screen as 8-bit RGB, saved as a PNG in the build folder.
  std::vector<std::uint8_t> screen_rgb(const std::string& png_name) {
    std::vector<std::uint8_t> rgb;
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t p = eng.pixel(x, y);
        // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, and the cast
        // drops the higher bits: 0x00FF8040 gives 255, 128, 64.
        rgb.push_back(std::uint8_t(p >> 16));
        rgb.push_back(std::uint8_t(p >> 8));
        rgb.push_back(std::uint8_t(p));
      }
    const std::string raw = std::string(VESK_BUILD_FOLDER) + "/" + png_name + ".rgb";
    const std::string png = std::string(VESK_BUILD_FOLDER) + "/" + png_name + ".png";
    std::FILE* f = std::fopen(raw.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fwrite(rgb.data(), 1, rgb.size(), f);
      std::fclose(f);
      // Raw RGB has no header, so the size has to be told to convert. It is written out here and
      // must be changed together with width and height.
      const std::string command = "/usr/bin/convert -size 640x480 -depth 8 rgb:" + raw + " " + png;
      // The test fails on a machine without ImageMagick's convert at this path.
      EXPECT_EQ(std::system(command.c_str()), 0);
      std::remove(raw.c_str());
    }
    return rgb;
  }
};

// Room A's texture is red above blue, room B's blue above red.
struct pixel_counts {
  int a = 0, b = 0;
};
pixel_counts count_rooms(const std::vector<std::uint8_t>& rgb) {
  pixel_counts c;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    // A pixel with equal red and blue, black among them, counts for neither room. So the two
    // counts add up to the whole screen only if no background shows through.
    if (rgb[i] > rgb[i + 2]) ++c.a;
    if (rgb[i + 2] > rgb[i]) ++c.b;
  }
  return c;
}

std::vector<std::uint8_t> read_png(const std::filesystem::path& path) { return vesk_test::read_png_rgb(path.string()); }

TEST_F(SceneFile, TwoRoomsDrawnFromTheStoredCameraShowRoomBThroughTheOpenDoorOnly) {
  eng.start(width, height);
  scene_record* s = load(fixture());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(scene_control.active_scene, s);
  ASSERT_EQ(s->room_count, 2u);
  // Fatal checks, since the lines below index the windows and rooms that these counts promise.
  ASSERT_EQ(s->window_count, 1u);
  ASSERT_EQ(s->piece_count, 3u);
  EXPECT_EQ(s->windows[0].room_a, &s->rooms[0]);
  EXPECT_EQ(s->windows[0].room_b, &s->rooms[1]);
  EXPECT_EQ(s->rooms[0].window_count, 1u);
  EXPECT_EQ(s->rooms[1].window_count, 1u);
  // Each room's walls stay in their room; the door's frame straddles the
  // window and reaches both.
  EXPECT_EQ(s->rooms[0].piece_count, 2u);
  EXPECT_EQ(s->rooms[1].piece_count, 2u);

  camera cam;
  view(&cam);
  cam.render();
  const std::vector<std::uint8_t> open = screen_rgb("scene_two_rooms");
  const pixel_counts seen = count_rooms(open);
  EXPECT_GT(seen.a, width * height / 2) << "room A fills most of the screen";
  EXPECT_GT(seen.b, 2000) << "room B shows through the door";
  EXPECT_EQ(seen.a + seen.b, width * height) << "every pixel is a wall of one of the rooms";

  // The fixed image of this frame, compared in the 16-bit space.
  const std::filesystem::path reference = data_folder / "Vesk_scene_reference.png";
  // With the variable set, the picture just written replaces the reference, so the comparison
  // below then compares the frame with itself and proves nothing about it.
  if (std::getenv("VESK_UPDATE_REFERENCE")) std::filesystem::copy_file(std::string(VESK_BUILD_FOLDER) + "/scene_two_rooms.png", reference, std::filesystem::copy_options::overwrite_existing);
  const std::vector<std::uint8_t> expected = read_png(reference);
  // Must be fatal: the loop below indexes the reference by the size of the screen.
  ASSERT_EQ(expected.size(), open.size()) << reference;
  int differing = 0;
  // Dropping three bits keeps the upper five: 200 and 207 both give 25 and agree, while 207 and
  // 208 give 25 and 26 and differ. The sum counts channels, so one pixel can add up to three.
  for (std::size_t i = 0; i < open.size(); ++i) differing += (open[i] >> 3) != (expected[i] >> 3);
  EXPECT_EQ(differing, 0) << "channels that differ from the reference in their five bits";

  // The door is closed on the loaded record itself, and the same camera draws again without a
  // reload.
  s->windows[0].set_open(0);
  cam.render();
  const pixel_counts closed = count_rooms(screen_rgb("scene_two_rooms_closed"));
  EXPECT_EQ(closed.b, 0) << "no pixel of room B behind the closed door";
  // Nine tenths of the screen is 276480 of 307200 pixels. The rest is left open because nothing
  // here requires the doorway itself to be covered.
  EXPECT_GT(closed.a, width * height * 9 / 10) << "room A is drawn as before";

  unload();
  EXPECT_EQ(scene_control.active_scene, nullptr);
}

TEST_F(SceneFile, LoadingAndUnloadingAgainGivesEveryManagerBack) {
  eng.start(width, height);
  manager_totals after_first{};
  // The first round opens the file; the later ones connect to the same open file again, so the
  // loaders must be able to build from chunks that were torn down before.
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    if (round == 0) {
      load(fixture());
    } else {
      std::int32_t id = -1;
      ASSERT_TRUE(file->find_chunk(&id, "Vesk_scene"));
      file->connect_chunk(id, &holder);
    }
    camera cam;
    view(&cam);
    cam.render();
    unload();
    // The stored view names a room of the scene: it goes with it.
    std::int32_t view_id = -1;
    ASSERT_TRUE(file->find_chunk(&view_id, "view"));
    // view() built this chunk without a link, so the teardown message goes straight to its loader.
    // The next round then reads the chunk again and finds the new room.
    send_to_loader(get_chunk(file, view_id), msg_chunk_teardown, nullptr);
    EXPECT_EQ(scene_control.active_scene, nullptr);
    // Only the textures stay (the device keeps them).
    if (round == 0)
      after_first = totals();
    else
      EXPECT_EQ(totals(), after_first);
  }
  // Pool and store are not compared with zero here, since the textures that stay may hold memory
  // in them.
  EXPECT_EQ(after_first.frame, 0);
  EXPECT_EQ(after_first.scratch, 0);
  EXPECT_EQ(after_first.chain_slots, 0);
}

TEST_F(SceneFile, ListedChunksKeptByAnotherHolderGoWithTheScene) {
  scene_record* s = load(fixture());
  ASSERT_NE(s, nullptr);
  // A unit that holds box_a and the light of nothing: box_a's piece is a slot
  // of the scene's piece array.
  connect_point unit;
  unit.init(&empty_connect_handler);
  // A second holder on a chunk that the scene already built gets the existing piece, not a copy.
  // That piece lies in the scene's array and cannot outlive it, whatever links remain.
  file->connect_chunk(5, &unit);
  EXPECT_EQ(file->get_chunk_object(5), &s->pieces[0]);
  unload();
  EXPECT_EQ(get_chunk(file, 5)->state, std::uint32_t(chunk_state_none)) << "torn down with the scene's arrays";
  EXPECT_EQ(file->get_chunk_object(5), nullptr);
  // The unit's link is still there although the chunk is torn down, so the unlink reaches a chunk
  // that has nothing built.
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&unit)};
  get_chunk(file, 5)->parent_point.call(cmd);
  unit.disconnect_all();
  // Loaded again, the scene binds box_a afresh.
  s = load(fixture());
  ASSERT_EQ(s->piece_count, 3u);
  unload();
}

// The stored view and the scene are held by separate connections, as the
// game shell holds them: the view outlives the scene but not its room.
TEST_F(SceneFile, AStoredViewLosesItsRoomWhenTheSceneGoes) {
  // The file has to be open first, because the links below find it by the part of their path
  // before the slash; the part after it names the chunk.
  file = open_bytes("Vesk_scene", fixture());
  std::int32_t view_id = -1;
  ASSERT_TRUE(file->find_chunk(&view_id, "view"));
  chunk_connect scene_link, view_link;
  scene_link.init();
  view_link.init();
  char scene_name[] = "Vesk_scene/Vesk_scene";
  char view_name[] = "Vesk_scene/view";
  ASSERT_EQ(scene_link.load(scene_name), 1);
  ASSERT_EQ(view_link.load(view_name), 1);
  auto* s = static_cast<scene_record*>(scene_link.get_object());
  auto* stored = static_cast<camera_chunk_record*>(view_link.get_object());
  ASSERT_NE(s, nullptr);
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(stored->in_room, nullptr);
  // An address inside the scene's room array proves that the view points at a room of this scene
  // and not at one built separately.
  EXPECT_TRUE(stored->in_room >= s->rooms && stored->in_room < s->rooms + s->room_count);

  scene_link.unload();  // the scene, its rooms among them, goes
  EXPECT_EQ(scene_control.active_scene, nullptr);
  EXPECT_EQ(view_link.get_object(), stored);  // the view stays, without a room
  EXPECT_EQ(stored->in_room, nullptr);

  // Loaded again, the scene has new rooms; the view, loaded again after it,
  // names one of them; released before the scene, it leaves no link behind.
  ASSERT_EQ(scene_link.load(scene_name), 1);
  view_link.unload();
  ASSERT_EQ(view_link.load(view_name), 1);
  stored = static_cast<camera_chunk_record*>(view_link.get_object());
  // The earlier pointer belonged to the scene that was unloaded, so it is fetched again before the
  // range check uses it.
  s = static_cast<scene_record*>(scene_link.get_object());
  EXPECT_TRUE(stored->in_room >= s->rooms && stored->in_room < s->rooms + s->room_count);
  view_link.destroy();
  EXPECT_EQ(get_chunk(file, view_id)->state, std::uint32_t(chunk_state_none));
  // Goes through every record of every block, because a project file keeps its chunks in a chain
  // of blocks. A room whose child point is still linked would refer to the view that has just been
  // released.
  for (chunk_block* block = file->chunk_blocks; block; block = block->next)
    for (std::uintptr_t i = 0; i < block->count; ++i)
      if (block->records()[i].type == chunk_type::room) {
        EXPECT_EQ(block->records()[i].child_point.link, unconnected_link()) << "room chunk " << i;
      }
  scene_link.destroy();
  EXPECT_EQ(scene_control.active_scene, nullptr);
}

TEST_F(SceneFile, ObjectsWithIndexesBeyondTheirCountsAreSkipped) {
  struct skip_case {
    const char* what;
    std::string text;
  };
  // Room B's object is the second object2 chunk; its keys are the second
  // occurrence of each.
  const skip_case cases[] = {
      {"texture index at texturechunkidnumber", changed("textureindexinobject=0", "textureindexinobject=1", 8)},
      {"vertex index past vertexnumber", changed("vertexindex=3\r", "vertexindex=32\r", 1)},
      {"negative vertex index", changed("vertexindex=3\r", "vertexindex=-1\r", 1)},
      {"group past the face count", changed("faceindex=0", "faceindex=1", 1)},
  };
  for (const skip_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The text collects over the loop, so an old report would satisfy the search of a later case.
    project_file_testing::console_text.clear();
    scene_record* s = load(c.text);
    ASSERT_NE(s, nullptr);
    // Three objects are listed and one is skipped, so the count falls to 2 and the array has no
    // gap.
    ASSERT_EQ(s->piece_count, 2u);
    EXPECT_EQ(s->pieces[1].face_count, 4u) << "the third object takes the skipped one's slot";
    EXPECT_EQ(s->pieces[1].in_room, &s->rooms[0]);
    EXPECT_NE(project_file_testing::console_text.find(" - skip object: box_b (room: room_b  - pos: 100, 50, 310 )"),
              std::string::npos)
        << project_file_testing::console_text;
    unload();
    // The next case opens another text under the same name, so this file must leave the registry
    // first, after its scene is down.
    project_file_control.remove_project_file(file);
  }
}

TEST_F(SceneFile, ObjectFlagsAndTransparencyBecomePieceFlags) {
  // Each row gives the flags and transparency written into the file, then the piece flags that
  // must be set and those that must be clear, then where the transparency has to end up.
  struct flag_case {
    std::int32_t flags;
    float transparency;
    std::uint32_t set, clear;
    float piece_transparency, face_transparency;
  };
  using namespace piece_flag;
  // Bit 4 moves the transparency from the piece to its faces: flags 5 with 0.5 leaves the piece at
  // 0 and not blended, with 0.5 on the face. Flags 1 with 0.5 makes the piece itself blended and
  // stops it receiving shadows. Bit 32 chooses additive in place of blended.
  const flag_case cases[] = {
      {1 | 4, 0.5f, static_room_piece, blended, 0.0f, 0.5f},
      {1, 0.5f, static_room_piece | blended | casts_shadows, receives_shadows, 0.5f, 0.0f},
      {1, 0.0f, casts_shadows | receives_shadows, blended | casts_no_shadow, 0.0f, 0.0f},
      {1 | 32, 0.5f, additive | casts_shadows, blended | receives_shadows, 0.5f, 0.0f},
      {1 | 16, 0.0f, flat_light_pass, receives_shadows, 0.0f, 0.0f},
      {1 | 0x400 | 0x800, 0.0f, casts_no_shadow, casts_shadows | receives_shadows, 0.0f, 0.0f},
      {1 | 2 | 8 | 64 | 0x100, 0.0f, casts_no_shadow | lit_both_sides | no_static_collision | hardware_only, 0,
       0.0f, 0.0f},
      {1 | 0x200, 0.0f, hidden, 0, 0.0f, 0.0f},
  };
  for (const flag_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " transparency " << c.transparency);
    char tail[80];
    // %f writes six decimals, as the fixture does: the first row becomes transparency=0.500000
    // followed by flags=5.
    std::snprintf(tail, sizeof tail, "transparency=%f\r\nflags=%d", double(c.transparency), c.flags);
    scene_record* s = load(changed("transparency=0.000000\r\nflags=1", tail));
    ASSERT_NE(s, nullptr);
    const piece& p = s->pieces[0];
    // All bits of set must be there, not just one of them. Bits named in neither list are not
    // checked.
    EXPECT_EQ(p.flags & c.set, c.set);
    EXPECT_EQ(p.flags & c.clear, 0u);
    // Exact comparison works because 0.5 and 0 survive the way through decimal text unchanged.
    EXPECT_EQ(p.transparency, c.piece_transparency);
    EXPECT_EQ(p.faces[0].transparency, c.face_transparency);
    unload();
    project_file_control.remove_project_file(file);
  }
}

TEST_F(SceneFile, LightsAreReadAndWrittenBack) {
  // The count, the list entry and the id of the chunk appended below must agree, or the scene
  // would not find its light.
  std::string text = changed("lightnumber=0", "lightnumber=1\r\nlightchunkidlist=10");
  text += "\r\n[chunk]\r\nid=10\r\ntype=light2\r\nname=lamp\r\nroomchunkid=3\r\nposition=100,50,300\r\n"
          "radius=150\r\nintensity=2\r\nr=255\r\ng=0\r\nb=0\r\ntype=0\r\nflags=7\r\n";
  scene_record* s = load(text);
  ASSERT_EQ(s->light_count, 1u);
  const scene_light& l = s->lights[0];
  // Room id 3 is the second entry of the scene's room list, hence index 1.
  EXPECT_EQ(l.in_room, &s->rooms[1]);
  // The colour is the channel over 255 times the intensity: 255 / 255 x 2 = 2.
  EXPECT_FLOAT_EQ(l.color.x, 2.0f);
  EXPECT_EQ(l.color.y, 0.0f);
  EXPECT_EQ(l.color.z, 0.0f);
  EXPECT_EQ(l.radius, 150.0f);
  EXPECT_EQ(l.flags, scene_light::static_light | scene_light::no_shadows | scene_light::two_sided);

  file->set_name_for_write("lamp.txt", "");
  file->open_file_for_write();
  // Only the light's loader is asked to save. Saving the whole file would end in the scene chunk's
  // refusal.
  send_to_loader(get_chunk(file, 10), msg_chunk_save, nullptr);
  // Closed before it is read back, so that everything written has reached the file.
  file->file.close();
  const std::string written = get_file("lamp.txt");
  // The loader writes just its own keys, without the chunk header, id, type or name. Red comes
  // back as 255 although the stored colour is 2, so the intensity is taken out again on writing.
  EXPECT_EQ(written,
            "roomchunkid=3\r\nposition=100.000000,50.000000,300.000000\r\nradius=150.000000\r\n"
            "intensity=2.000000\r\nr=255.000000\r\ng=0.000000\r\nb=0.000000\r\ntype=0\r\nflags=7\r\n");
  unload();
}

// A light of no room (roomchunkid -1) builds on its own outside the scene,
// as the lights of a file of loose pieces (the head-up display's laser
// light) do; it gets its room when it is placed.
TEST_F(SceneFile, ALightOfNoRoomBuildsOnItsOwn) {
  // Replaces the text by itself: the scene stays without lights, and the call only makes sure that
  // the fixture really says so.
  std::string text = changed("lightnumber=0", "lightnumber=0");
  text += "\r\n[chunk]\r\nid=10\r\ntype=light2\r\nname=loose\r\nroomchunkid=-1\r\nposition=1,2,3\r\n"
          "radius=150\r\nintensity=1\r\nr=255\r\ng=40\r\nb=40\r\ntype=0\r\nflags=2\r\n";
  load(text);
  std::int32_t id = -1;
  ASSERT_TRUE(file->find_chunk(&id, "loose"));
  connect_point light_holder;
  light_holder.init(&empty_connect_handler);
  // The scene does not list this chunk, so this link and not the scene's load is what builds the
  // light.
  file->connect_chunk(id, &light_holder);
  const auto* l = static_cast<const scene_light*>(file->get_chunk_object(id));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->in_room, nullptr);
  EXPECT_EQ(l->position.z, 3.0f);
  EXPECT_EQ(l->radius, 150.0f);
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&light_holder)};
  // The light has a holder of its own, and unloading the scene would not release it.
  get_chunk(file, id)->parent_point.call(cmd);
  unload();
}

struct bad_input {
  const char* what;
  std::string text;
  std::string message;
};

// The parameter is an index into bad_inputs() rather than the case itself, so the number of cases
// has to be known separately.
class SceneFileBadInput : public SceneFile, public testing::WithParamInterface<int> {};

const std::vector<bad_input>& bad_inputs() {
  // Built at the first call, which the name generator makes before any fixture exists. A case
  // changes as little as it can, so that the expected report is the first one reached: the
  // unlisted room loses both its count and its list entry, which keeps the list valid and leaves
  // the window's roomtochunkid to fail.
  static const std::vector<bad_input> cases = {
      {"a texture listed as a room", changed("roomchunkidlist=3", "roomchunkidlist=0"),
       report("scene_chunk: A chunk tipusa nem megfelelo !",
              R"(\(name: Vesk_scene/stone_a id: 0 key: roomchunkidlist\))")},
      {"an object listed as a room", changed("roomchunkidlist=3", "roomchunkidlist=5"),
       report("scene_chunk: A chunk tipusa nem megfelelo !", R"(\(name: Vesk_scene/box_a id: 5 key: roomchunkidlist\))")},
      {"a room listed twice", changed("roomchunkidlist=3", "roomchunkidlist=2"),
       report("scene_chunk: A chunk mar hasznalatban van !", R"(\(name: Vesk_scene/room_a id: 2 key: roomchunkidlist\))")},
      {"a light listed as an object", changed("objectchunkidlist=6", "objectchunkidlist=7"),
       report("scene_chunk: A chunk tipusa nem megfelelo !", R"(\(name: Vesk_scene/view id: 7 key: objectchunkidlist\))")},
      {"a window from an object", changed("roomfromchunkid=2", "roomfromchunkid=5"),
       report("scene_chunk: A chunk tipusa nem megfelelo !", R"(\(name: Vesk_scene/box_a id: 5 key: roomfromchunkid\))")},
      {"a room id outside the directory", changed("roomchunkidlist=3", "roomchunkidlist=90"),
       "get_chunk: Nincs ilyen id-ju chunk a project file-ban !"},
      {"a room count past the directory", changed("roomnumber=2", "roomnumber=2000000000"),
       R"(A file megsérült ! \(key: roomnumber\))"},
      {"a negative room count", changed("roomnumber=2", "roomnumber=-1"), R"(A file megsérült ! \(key: roomnumber\))"},
      {"an object count past the directory", changed("objectnumber=3", "objectnumber=70000"),
       R"(A file megsérült ! \(key: objectnumber\))"},
      {"a face count past the file", changed("facenumber=8\r\ntexture", "facenumber=1073741824\r\ntexture"),
       R"(A file megsérült ! \(key: facenumber\))"},
      {"a vertex count past the file", changed("vertexnumber=32", "vertexnumber=536870912"),
       R"(A file megsérült ! \(key: vertexnumber\))"},
      {"a group count past the file", changed("piecenumber=1", "piecenumber=357913942"),
       R"(A file megsérült ! \(key: piecenumber\))"},
      {"a window into a room that the scene does not list",
       changed("roomnumber=2\r\nroomchunkidlist=2\r\nroomchunkidlist=3", "roomnumber=1\r\nroomchunkidlist=2"),
       report("scene_chunk: A chunk nincs felepitve !", R"(\(name: Vesk_scene/room_b id: 3 key: roomtochunkid\))")},
      {"an object in a texture", changed("roomchunkid=3", "roomchunkid=1"),
       report("scene_chunk: A chunk tipusa nem megfelelo !", R"(\(name: Vesk_scene/stone_b id: 1 key: roomchunkid\))")},
      {"a window of no vertex", changed("vertexnumber=4", "vertexnumber=0"),
       "load_room_window_chunk: Nulla a szoba ablak vertex szam !"},
      {"a window of 40 vertices", changed("vertexnumber=4", "vertexnumber=40"),
       R"(A file megsérült ! \(key: vertexnumber\))"},
  };
  return cases;
}

// Must be raised with each new case; the size check in the test fails until the two agree.
constexpr int bad_input_count = 16;

TEST_P(SceneFileBadInput, EndsInItsReport) {
  ASSERT_EQ(bad_inputs().size(), std::size_t(bad_input_count)) << "every case is instantiated";
  const bad_input& c = bad_inputs()[std::size_t(GetParam())];
  SCOPED_TRACE(c.what);
  // The load runs in a child process and ends there, so this process has no scene to unload.
  EXPECT_EXIT(load(c.text), testing::ExitedWithCode(1), c.message);
}
INSTANTIATE_TEST_SUITE_P(Cases, SceneFileBadInput, testing::Range(0, bad_input_count),
                         [](const testing::TestParamInfo<int>& info) {
                           return vesk_test::case_name(std::size_t(info.index), bad_inputs()[std::size_t(info.param)].what);
                         });

// Project files holding one kind of chunk beside a room.
std::string small_file(const std::string& type, const std::string& data) {
  // The room has id 0 and the tested chunk id 1, which the data strings below and the calls of
  // get_chunk rely on. The chunk is named Vesk_scene, whatever its type, because load() looks for
  // that name.
  return project_file_testing::text_file(
      {{"0", "room", "hall", ""}, {"1", type, "Vesk_scene", data}});
}
// Room 0 is the only content; the other counts are written as 0 because the scene loader reads
// them too.
const std::string small_scene =
    "roomnumber=1\r\nroomchunkidlist=0\r\nroomwindownumber=0\r\nobjectnumber=0\r\nlightnumber=0\r\nactivenumber=0\r\n";
const std::string small_camera =
    "centerpoint=0,0,0\r\nendpoint=0,0,1\r\nzoom=1\r\nfocus=200\r\nviewsizex=640\r\nviewsizey=480\r\n"
    "actualroomchunkid=0\r\n";

TEST_F(SceneFile, SavingASceneOrCameraChunkIsRefused) {
  // The refusal has to come in the text form and in the binary form alike, so each is tried with
  // both chunk types.
  for (std::uint32_t form : {std::uint32_t(project_file_text), std::uint32_t(project_file_binary)}) {
    EXPECT_EXIT(
        {
          load(small_file("scene", small_scene));
          file->set_name_for_write("out.vesk", "");
          file->save(form);
        },
        testing::ExitedWithCode(1), "scene_chunk::save: Nem kezelt uzenet !");
    EXPECT_EXIT(
        {
          file = open_bytes("c.vesk", small_file("camera", small_camera));
          file->set_name_for_write("out.vesk", "");
          file->save(form);
        },
        testing::ExitedWithCode(1), "camera_chunk::save: Nem kezelt uzenet !");
  }
}

TEST_F(SceneFile, BindingASceneOrCameraChunkIsRefused) {
  // Only its address is needed, as the place to build at. It is never initialised, since the
  // loaders must refuse the message before using it.
  room slot;
  EXPECT_EXIT(
      {
        file = open_bytes("s.vesk", small_file("scene", small_scene));
        send_to_loader(get_chunk(file, 1), msg_chunk_bind, &slot);
      },
      testing::ExitedWithCode(1), "scene_chunk::build_at: Nem kezelt uzenet !");
  EXPECT_EXIT(
      {
        file = open_bytes("c.vesk", small_file("camera", small_camera));
        send_to_loader(get_chunk(file, 1), msg_chunk_bind, &slot);
      },
      testing::ExitedWithCode(1), "camera_chunk::build_at: Nem kezelt uzenet !");
}

}  // namespace
