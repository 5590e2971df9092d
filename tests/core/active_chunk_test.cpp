// Element type descriptions, active chunks and chunk connections.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chunk_support.h"
#include "core/active_chunk.h"
#include "core/active_control.h"
#include "core/active_type.h"
#include "core/chain_pool.h"
#include "core/chunk.h"
#include "core/chunk_connect.h"
#include "core/command_line.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"

using namespace chunk_test;

namespace {

// The row of the test element type in the description file.
constexpr int delay_id = 4;

// Writes one section as id, type, name and fields, parted by bars. Position, boundary, type and
// the single parameter line are fixed, so tests tell elements apart by radius and value; room is
// the id of a chunk in the same file and defaults to 0.
std::string active_section(const std::string& id, const std::string& name, const std::string& radius,
                           const std::string& value, const std::string& room = "0") {
  return id + "|active|" + name + "|roomchunkid=" + room +
         "\nposition=1.000000,2.000000,3.000000\nboundary=-1.0,-2.0,-3.0,1.0,2.0,3.0\nradius=" + radius +
         "\nactivetypeid=" + std::to_string(delay_id) + "\ntype=0\nparameterline=1\nvalue=" + value;
}

// Puts level.vesk in place with three chunks: 0 is an object named room, 1 is d1 with radius -1
// and value 5, 2 is d2 with radius 0 and value 7. Tests that send by number rely on these ids.
class ActiveChunks : public ChunkFixture {
 protected:
  void SetUp() override {
    ChunkFixture::SetUp();
    project_file_control.set_active_describe("active description.vesk");
    write_temp_file("level.vesk", text_project({
                                      "0|object|room|",
                                      active_section("1", "d1", "-1", "5"),
                                      active_section("2", "d2", "0", "7"),
                                  }));
  }
  chunk* record(const char* name) {
    project_file* file = project_file_control.get_project_file("level.vesk");
    std::int32_t index = 0;
    EXPECT_EQ(file->find_chunk(&index, name), 1);
    return get_chunk(file, index);
  }
};

// Checks the table against the description file in both directions: a name leads to a chunk whose
// loader is the row's chunk_entry, and that entry leads back to the same chunk. Rows sharing an
// entry would fail the way back, as one search result cannot equal two indices.
TEST_F(ActiveChunks, EveryDescribeChunkIsBound) {
  project_file* describe = project_file_control.describe_file;
  ASSERT_NE(describe, nullptr);
  for (int row = 0; row < active_type_count; ++row) {
    std::int32_t index = -1;
    ASSERT_EQ(describe->find_chunk(&index, active_type_table[row].name), 1);
    EXPECT_EQ(get_chunk(describe, index)->loader_point.handler, active_type_table[row].chunk_entry)
        << active_type_table[row].name;
    std::int32_t by_loader = -1;
    ASSERT_EQ(describe->find_chunk_by_loader(&by_loader, active_type_table[row].chunk_entry), 1);
    EXPECT_EQ(by_loader, index);
  }
}

class Describe : public ChunkFixture {};

TEST_F(Describe, MissingDescriptionIsFatal) {
  std::string text = "text\r\n";
  int id = 0;
  for (int row = 0; row < active_type_count; ++row) {
    // id only counts the sections written, so the ids stay consecutive with locker left out and
    // its absence is the one thing wrong with the file.
    if (std::string(active_type_table[row].name) == "locker") continue;
    text += "\r\n[chunk]\r\nid=" + std::to_string(id++) + "\r\ntype=active_describe\r\nname=" +
            active_type_table[row].name + "\r\n";
  }
  write_temp_file("no locker.vesk", text);
  // EXPECT_EXIT runs the call in a child process and matches its error output as a regular
  // expression, hence the escaped parentheses; what the call changes is lost to the test itself.
  EXPECT_EXIT(project_file_control.set_active_describe("no locker.vesk"), ::testing::ExitedWithCode(1),
              "game system:: command line \\(inline\\):: build_active_type_describe_chunks: Nincs leiras az egyik "
              "aktiv elem tipusra: locker !");
}

// An active_describe chunk meets two refusals: before build_chunk a save message is not handled,
// and after it, since the name belongs to no known type, the chunk answers create as an undefined
// type. The build runs outside EXPECT_EXIT so that its effect is still there for the second check.
TEST_F(ActiveChunks, UnknownDescribeNameAndMessagesBeforeBinding) {
  write_temp_file("odd.vesk", text_project({"0|active_describe|no_such_type|"}));
  project_file* odd = project_file_control.get_project_file("odd.vesk");
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_save)), 0};
  EXPECT_EXIT(odd->send_to_chunk_id(0, cmd), ::testing::ExitedWithCode(1),
              "game system:: command line \\(inline\\):: active_type_chunk:: Nem kezelt uzenet !");
  odd->build_chunk(0);
  command create[2] = {command_word(static_cast<std::int32_t>(msg_chunk_create)), 0};
  EXPECT_EXIT(odd->send_to_chunk_id(0, create), ::testing::ExitedWithCode(1),
              "game system:: command line \\(inline\\):: undefined_active_type: Uzenetet kapott egy nem definialt "
              "aktiv elem tipus !");
}

// Follows d1 through its whole life: built by the first holder, kept while a second one remains,
// torn down with the last and built afresh when linked again. State 0 means not loaded and 3 means
// the element is there.
TEST_F(ActiveChunks, ElementIsCreatedLoadedLinkedAndDestroyed) {
  chunk_connect first;
  first.init();
  char names[] = "level.vesk/d1";
  ASSERT_EQ(first.load(names), 1);
  ASSERT_EQ(counts.constructed, 1);
  ASSERT_EQ(counts.loaded, 1);
  test_element* unit = counts.last;
  ASSERT_NE(unit, nullptr);
  chunk* d1 = record("d1");
  EXPECT_EQ(d1->state, 3u);
  // loader_data holds the room chunk id from the file, here 0. Chunk 0 gives no object, so the
  // context's room is null all the same.
  EXPECT_EQ(d1->loader_data, 0);
  EXPECT_EQ(unit->value, 5);
  EXPECT_STREQ(unit->context.name, "d1");
  EXPECT_EQ(unit->context.room, nullptr);
  EXPECT_FLOAT_EQ(unit->context.position[1], 2.0f);
  EXPECT_FLOAT_EQ(unit->context.boundary[5], 3.0f);
  EXPECT_EQ(unit->context.radius_given, 0u);  // radius -1
  EXPECT_EQ(unit->context.type_flag, 0u);
  EXPECT_EQ(unit->context.parameter_lines, 1u);

  // Talking to the element through the connection.
  command inner[1] = {command_word(static_cast<std::int32_t>(msg_command_line))};
  first.send_command(inner);
  EXPECT_EQ(unit->last_inner, static_cast<command>(msg_command_line));
  command place[4] = {};
  first.get_position(place);
  EXPECT_FLOAT_EQ(command_float(place, 0), 1.0f);
  EXPECT_FLOAT_EQ(command_float(place, 2), 3.0f);
  connect_point caller;
  caller.init(&null_handler);
  first.connect_unit(&caller);
  EXPECT_TRUE(caller.is_connected());
  caller.disconnect_all();

  // A second holder builds nothing new; the chunk goes with the last one.
  chunk_connect second;
  second.init();
  char again[] = "level.vesk/d1";
  ASSERT_EQ(second.load(again), 1);
  EXPECT_EQ(counts.constructed, 1);
  first.destroy();
  EXPECT_EQ(d1->state, 3u);
  EXPECT_EQ(counts.destructed, 0);
  second.destroy();
  EXPECT_EQ(counts.released, 1);
  EXPECT_EQ(counts.destructed, 1);
  EXPECT_EQ(d1->state, 0u);
  EXPECT_FALSE(d1->parent_point.is_connected());
  EXPECT_FALSE(d1->loader_point.is_connected());

  // Linked again, it is built again.
  chunk_connect third;
  third.init();
  char once_more[] = "level.vesk/d1";
  ASSERT_EQ(third.load(once_more), 1);
  EXPECT_EQ(counts.constructed, 2);
  EXPECT_EQ(d1->state, 3u);
  third.unload();
  EXPECT_EQ(d1->state, 0u);
  EXPECT_FALSE(third.is_linked());
  third.destroy();
}

// Before its element exists the chunk's loader point holds 0 as its object:
// the messages that go on to the element find nobody and change nothing.
TEST_F(ActiveChunks, MessagesForTheElementBeforeItExistsDoNothing) {
  project_file* level = project_file_control.get_project_file("level.vesk");
  chunk* d1 = record("d1");
  ASSERT_EQ(d1->state, 0u);
  connect_point caller;
  caller.init(&null_handler);
  command inner[1] = {command_word(static_cast<std::int32_t>(msg_command_line))};
  struct row {
    const char* label;
    std::vector<command> cmd;
  } rows[] = {
      {"position", {command_word(static_cast<std::int32_t>(msg_chunk_position)), 11, 12, 13, 14}},
      {"link", {command_word(static_cast<std::int32_t>(msg_chunk_link)), command_word(&caller)}},
      {"deliver", {command_word(static_cast<std::int32_t>(msg_chunk_deliver)), command_word(inner)}},
  };
  for (row& r : rows) {
    // The position command carries the markers 11 to 14 where an answer would go; comparing with
    // this copy shows that no word was written, on either route.
    std::vector<command> before = r.cmd;
    // Through the record's point, as a holder's send arrives, and by id.
    EXPECT_EQ(d1->parent_point.call(r.cmd.data()), 0) << r.label;
    EXPECT_EQ(level->send_to_chunk_id(1, r.cmd.data()), 0) << r.label;
    EXPECT_EQ(r.cmd, before) << r.label;
  }
  EXPECT_FALSE(caller.is_connected());
  EXPECT_EQ(d1->state, 0u);
  EXPECT_EQ(counts.constructed, 0);
}

// The element is asked to go with the two words {msg_chunk_release, any}.
TEST_F(ActiveChunks, ReleaseIsSentAsTwoWords) {
  chunk_connect c;
  c.init();
  char names[] = "level.vesk/d1";
  ASSERT_EQ(c.load(names), 1);
  c.destroy();
  EXPECT_EQ(counts.released, 1);
  EXPECT_EQ(counts.release_word, 0u);
}

// A radius of 0 counts as given: d2 sets radius_given to 1, while the -1 of d1 leaves it at 0. A
// test for nonzero would get both of them wrong.
TEST_F(ActiveChunks, RadiusZeroIsGiven) {
  chunk_connect c;
  c.init();
  char names[] = "level.vesk/d2";
  ASSERT_EQ(c.load(names), 1);
  EXPECT_EQ(counts.last->context.radius_given, 1u);
  EXPECT_EQ(counts.last->value, 7);
  c.destroy();
}

// refuse_next makes the element turn down the release. The holder is gone by then, yet the chunk
// stays in state 3 with its loader point linked, because resetting the record would lose an
// element that is still alive.
TEST_F(ActiveChunks, ElementThatRefusesToGoKeepsItsChunk) {
  counts.refuse_next = 1;
  chunk_connect c;
  c.init();
  char names[] = "level.vesk/d1";
  ASSERT_EQ(c.load(names), 1);
  c.destroy();
  EXPECT_EQ(counts.released, 1);
  EXPECT_EQ(counts.destructed, 0);
  EXPECT_EQ(record("d1")->state, 3u);
  EXPECT_TRUE(record("d1")->loader_point.is_connected());
}

TEST_F(ActiveChunks, RemovingTheFileTearsDownLoadedChunksOnly) {
  chunk_connect c;
  c.init();
  char names[] = "level.vesk/d1";
  ASSERT_EQ(c.load(names), 1);
  // Chunk 0 (empty, no loader), the gap-free empty records and d2 (state 0)
  // get no message; d1 is torn down whatever its holders.
  project_file_control.remove_project_file(project_file_control.find_project_file("level.vesk"));
  EXPECT_EQ(counts.destructed, 1);
  // The teardown comes from the file's side, so the connection finds itself without a chunk, and
  // destroying it afterwards must not release the element a second time.
  EXPECT_FALSE(c.is_linked());
  c.destroy();
}

// Calls the loader point directly, on a record that has not been loaded. Bind is refused as an
// unhandled message; size is a known one, but its answer depends on the element, which is missing
// in state 0.
TEST_F(ActiveChunks, BindAndUnloadedSaveAreFatal) {
  chunk* d1 = record("d1");
  command bind[2] = {command_word(static_cast<std::int32_t>(msg_chunk_bind)), 0};
  EXPECT_EXIT(d1->loader_point.call(bind), ::testing::ExitedWithCode(1),
              "project file:: active_chunk:: active_chunk::build_at: Nem kezelt uzenet !");
  command size[2] = {command_word(static_cast<std::int32_t>(msg_chunk_size)), 0};
  EXPECT_EXIT(d1->loader_point.call(size), ::testing::ExitedWithCode(1),
              "save_active_chunk: A menteni kivánt chunk nincs betöltve ! \\(name: level.vesk/d1 id: 1\\)");
}

TEST_F(ActiveChunks, TypeWithoutAChunkPointIsFatal) {
  // This handler answers create without putting a connect point's address in word 1, so the loader
  // has nothing to link to and must stop with a report.
  active_type_set_handler("delay", [](connect_point*, command*) -> std::int32_t { return 0; });
  chunk_connect c;
  c.init();
  char names[] = "level.vesk/d1";
  EXPECT_EXIT(c.load(names), ::testing::ExitedWithCode(1),
              "load_active_chunk: Az aktiv elem nem allitotta be a chunk kapcsolatanak cimet ! "
              "\\(name: level.vesk/d1 id: 1\\)");
}

TEST_F(ActiveChunks, SizeIsCommonFieldsPlusParameterData) {
  chunk_connect c;
  c.init();
  char names[] = "level.vesk/d1";
  ASSERT_EQ(c.load(names), 1);
  command size[2] = {command_word(static_cast<std::int32_t>(msg_chunk_size)), 0};
  record("d1")->loader_point.call(size);
  // The 4 is the single value that the test element's parameter line adds;
  // ElementKeepingTheDefaultsSavesThem measures the common part alone.
  EXPECT_EQ(command_int(size, 1), active_chunk_binary_size + 4);
  c.destroy();
}

// Saving under a new name, in both forms; the room chunk id is written as
// read, and the element gets its type and values back.
int fake_rooms[3];

// A room loader that gives each room chunk an object and saves no data.
std::int32_t test_room_loader(connect_point* point, command* cmd) {
  chunk* record = chunk::of_loader_point(point);
  switch (command_int(cmd, 0)) {
    case msg_chunk_object:
      // The object's address tells which room it stands for: a record with id 2 gives
      // &fake_rooms[2]. With three elements, only room chunks with ids 0 to 2 may use this loader.
      command_set_ptr(cmd, 1, &fake_rooms[record->id]);
      return 0;
    case msg_chunk_size:
      command_set_int(cmd, 1, 0);
      return 0;
    case msg_chunk_save:
    case msg_chunk_build:
      return 0;
    default:
      return chunk::handle(record, cmd);
  }
}

TEST_F(ActiveChunks, SavedUnderANewNameAndReadBack) {
  chunk_type_set_loader(3, &test_room_loader);
  write_temp_file("roomy.vesk", text_project({
                                    "0|room|room0|",
                                    "1|room|room1|",
                                    "2|room|room2|",
                                    active_section("3", "d3", "12.5", "9", "2"),
                                }));
  // Form 1 writes text and 0 writes the binary form; both go through the same round trip, from
  // roomy.vesk to a copy and back.
  for (std::uint32_t form : {1u, 0u}) {
    const std::string copy = form ? "roomy_text.vesk" : "roomy_bin.vesk";
    chunk_connect c;
    c.init();
    char names[] = "roomy.vesk/d3";
    ASSERT_EQ(c.load(names), 1);
    project_file_control.set_save_project_file_with_new_name("roomy.vesk", copy.c_str(), temp_folder().c_str());
    // Saved while c still holds d3: an active chunk that is not loaded cannot give its size, as
    // BindAndUnloadedSaveAreFatal shows.
    project_file_control.save_project_file(form);
    if (form == 1) {
      std::string text = read_temp_file(copy);
      EXPECT_NE(text.find("roomchunkid=2\r\n"), std::string::npos) << text;
      EXPECT_NE(text.find("activetypeid=4\r\n"), std::string::npos) << text;
      EXPECT_NE(text.find("radius=12.500000\r\n"), std::string::npos) << text;
      EXPECT_NE(text.find("type=active\r\n"), std::string::npos) << text;
      // The element leaves the boundary at its default.
      EXPECT_NE(text.find("boundary=-4.000000,-4.000000,-4.000000,4.000000,4.000000,4.000000\r\n"),
                std::string::npos)
          << text;
    }
    // The original element goes before the copy is read, so counts.last below can only be the
    // element built from the copy.
    c.destroy();
    EXPECT_EQ(counts.destructed, counts.constructed);
    // Drops the project file held under the copy's name, so that the load below reads what was
    // written to disk.
    project_file_control.remove_project_file(project_file_control.find_project_file(copy.c_str()));

    chunk_connect back;
    back.init();
    std::string full = copy + "/d3";
    std::string buffer = full;
    ASSERT_EQ(back.load(buffer.data()), 1);
    test_element* unit = counts.last;
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->context.room, &fake_rooms[2]);
    EXPECT_EQ(unit->value, 9);
    EXPECT_FLOAT_EQ(unit->context.radius, 12.5f);
    EXPECT_EQ(unit->context.radius_given, 1u);
    EXPECT_FLOAT_EQ(unit->context.position[2], 3.0f);
    project_file* reread = project_file_control.find_project_file(copy.c_str());
    std::int32_t index = 0;
    ASSERT_EQ(reread->find_chunk(&index, "d3"), 1);
    EXPECT_EQ(get_chunk(reread, index)->loader_data, 2);
    back.destroy();
  }
  chunk_type_set_loader(3, &unlinked_chunk_loader);
}

TEST_F(ActiveChunks, RoomAndTypeIdsOfNoChunkAreFatal) {
  // The room id names a chunk of the chunk's own file, the type id one of the
  // description file.
  struct row {
    const char* file;
    const char* room;
    const char* type;
    const char* report;
  } rows[] = {
      {"noroom.vesk", "9", "4", "get_chunk: Nincs ilyen id-ju chunk a project file-ban ! \\(file: noroom.vesk\\)"},
      {"notype.vesk", "0", "24",
       "get_chunk: Nincs ilyen id-ju chunk a project file-ban ! \\(file: active description.vesk\\)"},
  };
  // Each row has one wrong id, so the file named in the report shows which lookup failed: room 9
  // is sought in noroom.vesk, which has chunks 0 and 1, and type 24 in the description file.
  for (const row& r : rows) {
    write_temp_file(r.file, text_project({"0|object|room|", std::string("1|active|e|roomchunkid=") + r.room +
                                                                "\nposition=0,0,0\nboundary=0,0,0,0,0,0\nradius=1\n"
                                                                "activetypeid=" +
                                                                r.type + "\ntype=0\nparameterline=0"}));
    chunk_connect c;
    c.init();
    std::string names = std::string(r.file) + "/e";
    EXPECT_EXIT(c.load(names.data()), ::testing::ExitedWithCode(1), r.report) << r.file;
  }
}

TEST_F(ActiveChunks, BuildingKeepsTheReadPosition) {
  // A loader that builds another chunk of its own file in the middle of its
  // reading goes on where it was.
  project_file* level = project_file_control.get_project_file("level.vesk");
  ASSERT_EQ(level->open_for_read(), 1);
  level->file.seek(7);
  connect_point holder;
  holder.init(&null_handler);
  level->connect_chunk(1, &holder);
  EXPECT_EQ(counts.loaded, 1);
  EXPECT_EQ(level->file.tell(), 7);
  // build_chunk runs inside a parent's build, while the file is current.
  level->file.seek(11);
  // connect_chunk makes the file current by itself, but build_chunk expects its caller to have
  // done so; the test does what a parent's build would.
  project_file_control.current = level;
  level->build_chunk(2);
  project_file_control.current = nullptr;
  EXPECT_EQ(counts.loaded, 2);
  EXPECT_EQ(level->file.tell(), 11);
  command unlink[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&holder)};
  get_chunk(level, 1)->parent_point.call(unlink);
  EXPECT_EQ(get_chunk(level, 1)->state, 0u);
}

// An element type that leaves every value of the save context at its
// default and has no parameter data.
struct plain_element {
  // Must stay the first member: plain_chunk_handler gets the element back from the point with
  // offset 0.
  connect_point point;
};

std::int32_t plain_class(connect_point*, command* cmd) {
  if (command_int(cmd, 0) == msg_type_size) command_set_int(cmd, 1, static_cast<std::int32_t>(sizeof(plain_element)));
  return 0;
}

std::int32_t plain_chunk_handler(connect_point* point, command* cmd) {
  const connect_handler entry = active_type_table[active_type_find("mover")].chunk_entry;
  switch (command_int(cmd, 0)) {
    case msg_chunk_create: {
      plain_element* made = static_cast<plain_element*>(global_active_control.create_element(&plain_class));
      // The element's point takes the type's own chunk entry as handler, and its address goes back
      // in word 1, where the loader expects it; without it the load ends as in
      // TypeWithoutAChunkPointIsFatal.
      made->point.init(entry);
      command_set_ptr(cmd, 1, &made->point);
      return 0;
    }
    case msg_chunk_release: {
      plain_element* unit = unit_of<plain_element>(point, 0);
      unit->point.disconnect_all();
      global_active_control.destroy_element(unit);
      return 0;
    }
    // Names the element's type by its chunk entry and leaves the rest of the save context
    // untouched. The saved file then has the id of the matching description chunk, 0 for mover in
    // the test below.
    case msg_chunk_save_1541:
      command_set_ptr(cmd, 1, reinterpret_cast<const void*>(entry));
      return 0;
    default:
      return 0;
  }
}

// The section read has position 1,2,3, a boundary of 1 and type 0, yet the saved text shows 0,0,0,
// a boundary of 4 and type 1: saving asks the element and does not copy what was read.
TEST_F(ActiveChunks, ElementKeepingTheDefaultsSavesThem) {
  active_type_set_handler("mover", &plain_chunk_handler);
  write_temp_file("plain.vesk", text_project({
                                    "0|object|room|",
                                    "1|active|p|roomchunkid=0\nposition=1,2,3\nboundary=-1,-1,-1,1,1,1\nradius=5\n"
                                    "activetypeid=0\ntype=0\nparameterline=0",
                                }));
  chunk_connect c;
  c.init();
  char names[] = "plain.vesk/p";
  ASSERT_EQ(c.load(names), 1);
  command size[2] = {command_word(static_cast<std::int32_t>(msg_chunk_size)), 0};
  get_chunk(project_file_control.find_project_file("plain.vesk"), 1)->loader_point.call(size);
  // With no parameter data this is the common part: room id, three position and six boundary
  // numbers, radius, type id, type and line count are 14 values of 4 bytes, 56 in all.
  EXPECT_EQ(command_int(size, 1), 56);
  project_file_control.set_save_project_file_with_new_name("plain.vesk", "plain_copy.vesk", temp_folder().c_str());
  project_file_control.save_project_file(1);
  // Radius given 0 is written as -1 whatever the context's radius (128).
  const std::string text = read_temp_file("plain_copy.vesk");
  EXPECT_NE(text.find("roomchunkid=0\r\nposition=0.000000,0.000000,0.000000\r\n"
                      "boundary=-4.000000,-4.000000,-4.000000,4.000000,4.000000,4.000000\r\n"
                      "radius=-1.000000\r\nactivetypeid=0\r\ntype=1\r\nparameterline=0\r\n"),
            std::string::npos)
      << text;
  c.destroy();
}

TEST_F(ActiveChunks, ProjectFileGoneFromDiskCannotBuildAChunk) {
  project_file* level = project_file_control.get_project_file("level.vesk");
  // get_project_file has already read the chunk list, so d1 is still found by name; only its own
  // data needs the file again. The file is closed first so that the build must open it anew, and
  // because some platforms do not delete an open file.
  level->file.close();
  std::remove((temp_folder() + "level.vesk").c_str());
  chunk_connect c;
  c.init();
  char names[] = "level.vesk/d1";
  EXPECT_EXIT(c.load(names), ::testing::ExitedWithCode(1),
              "project file:: open_chunk: A project file-t nem lehetet megnyitni a chunk beolvasashoz: d1 "
              "\\(file: level.vesk\\)");
}

// ---- Chunk connections ----

class ChunkConnections : public ChunkFixture {
 protected:
  void SetUp() override {
    ChunkFixture::SetUp();
    write_temp_file("a.vesk", text_project({"0|camera|x|", "1|camera|y|", "2|camera|z|"}));
  }
};

// Blanks such as space and tab part the names, and a bare name belongs to the file named before
// it. One missing name makes the result 0 although a chunk found in the same list stays linked, so
// a caller cannot take 0 for "nothing held"; an empty list gives 0 as well.
TEST_F(ChunkConnections, LoadsListsOfNames) {
  struct row {
    const char* names;
    int result;
    int linked;
  } rows[] = {
      {"", 0, 0},
      {" \t\n ", 0, 0},
      {"a.vesk/x y", 1, 1},
      {"a.vesk/x\tmissing y", 0, 1},
      {"a.vesk/x\r", 0, 0},  // a carriage return is part of the name
  };
  for (const row& r : rows) {
    chunk_connect c;
    c.init();
    std::string text = r.names;
    EXPECT_EQ(c.load(text.data()), r.result) << r.names;
    EXPECT_EQ(c.is_linked(), r.linked) << r.names;
    if (r.linked) {
      EXPECT_EQ(c.file, project_file_control.find_project_file("a.vesk"));
    }
    c.destroy();
  }
}

// Made outside a build, the connection has no project file to search, and a bare name does not
// supply one.
TEST_F(ChunkConnections, BareNameWithoutProjectFileIsFatal) {
  chunk_connect c;
  c.init();
  char names[] = "x";
  EXPECT_EXIT(c.load(names), ::testing::ExitedWithCode(1),
              "project file:: chunk connect:: load: Nincs a project file megadva ! \\(file: not defined\\)");
}

TEST_F(ChunkConnections, LoadingALinkedConnectionIsFatal) {
  chunk_connect c;
  c.init();
  char names[] = "a.vesk/x";
  ASSERT_EQ(c.load(names), 1);
  char more[] = "y";
  EXPECT_EXIT(c.load(more), ::testing::ExitedWithCode(1),
              "load: Mar van betoltve es kapcsolva ide egy chunk ! \\(file: a.vesk\\) \n\n <-  "
              "project file:: chunk\\(name: a.vesk/x id: 0\\)");
}

TEST_F(ChunkConnections, UnlinkedConnectionAnswersNothing) {
  chunk_connect c;
  c.init();
  EXPECT_EQ(c.get_object(), nullptr);
  EXPECT_EQ(c.is_light2(), 0);
  EXPECT_EQ(c.is_object2(), 0);
  EXPECT_EQ(c.is_built(), 0);
  c.destroy();
}

TEST_F(ChunkConnections, ConnectionMadeDuringABuildUsesThatFile) {
  // While a chunk is built through connect_chunk its file is current.
  project_file* a = project_file_control.get_project_file("a.vesk");
  project_file* seen = nullptr;
  // The handler is a plain function pointer, so the lambda may capture nothing; a static pointer
  // carries the address of seen into it.
  static project_file** seen_slot;
  seen_slot = &seen;
  chunk* z = get_chunk(a, 2);
  z->loader_point.handler = [](connect_point*, command* cmd) -> std::int32_t {
    if (command_int(cmd, 0) == msg_chunk_build) {
      chunk_connect inner;
      inner.init();
      *seen_slot = inner.file;
      inner.destroy();
    }
    return 0;
  };
  chunk_connect c;
  c.init();
  char names[] = "a.vesk/z";
  ASSERT_EQ(c.load(names), 1);
  EXPECT_EQ(seen, a);
  EXPECT_EQ(project_file_control.current, nullptr);
  // Put back before the last holder goes, so that the teardown meets the ordinary loader.
  z->loader_point.handler = &test_plain_loader;
  c.destroy();
}

}  // namespace

namespace {

class ChunkHolders : public ChunkFixture {
 protected:
  void SetUp() override {
    ChunkFixture::SetUp();
    chunk_type_set_loader(light2_type, &test_plain_loader);
    write_temp_file("h.vesk", text_project({"0|camera|parent|", "1|camera|child|", "2|light2|lamp|"}));
    file = project_file_control.get_project_file("h.vesk");
  }
  void TearDown() override {
    ChunkFixture::TearDown();
    chunk_type_set_loader(light2_type, &unlinked_chunk_loader);
  }
  static constexpr std::int32_t light2_type = 18;
  project_file* file = nullptr;
};

// Two plain connect points hold the same child. State 2 is what a built chunk without an element
// shows, against 3 for an active one; it lasts until the second holder has gone.
TEST_F(ChunkHolders, ParentLinksAndUnlinksCountHolders) {
  chunk* child = get_chunk(file, 1);
  connect_point a, b;
  a.init(&null_handler);
  b.init(&null_handler);
  for (connect_point* holder : {&a, &b}) {
    command link[2] = {command_word(static_cast<std::int32_t>(msg_chunk_link_parent)), command_word(holder)};
    child->parent_point.call(link);
  }
  file->build_chunk(1);
  EXPECT_EQ(child->state, 2u);
  command unlink_a[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&a)};
  child->parent_point.call(unlink_a);
  EXPECT_EQ(child->state, 2u);
  EXPECT_FALSE(a.is_connected());
  command unlink_b[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&b)};
  child->parent_point.call(unlink_b);
  EXPECT_EQ(child->state, 0u);  // the last holder went: torn down
}

TEST_F(ChunkHolders, FindObjectSearchesTheChunksBelow) {
  chunk* parent = get_chunk(file, 0);
  chunk* child = get_chunk(file, 1);
  static int object;
  // The test writes the object's address straight into the loader point's link, the place where
  // the search and msg_chunk_object look for it.
  child->loader_point.link = reinterpret_cast<std::uintptr_t>(&object);
  // The child becomes a chunk linked below the parent.
  command link[2] = {command_word(static_cast<std::int32_t>(msg_chunk_link_child)), command_word(&child->parent_point)};
  parent->child_point.call(link);
  // Word 1 takes the answer and word 2 is the object sought. The question goes to the parent and
  // reaches the child below it; the second one asks for an address neither chunk has and gets
  // null.
  command find[3] = {command_word(static_cast<std::int32_t>(msg_chunk_find_object)), 0, command_word(&object)};
  parent->parent_point.call(find);
  EXPECT_EQ(command_ptr<chunk>(find, 1), child);
  command miss[3] = {command_word(static_cast<std::int32_t>(msg_chunk_find_object)), 0, command_word(&find)};
  parent->parent_point.call(miss);
  EXPECT_EQ(command_ptr<chunk>(miss, 1), nullptr);
  command object_of[2] = {command_word(static_cast<std::int32_t>(msg_chunk_object)), 0};
  child->parent_point.call(object_of);
  EXPECT_EQ(command_ptr<int>(object_of, 1), &object);
  // The link is set back to 0 because the static int is no loaded object for a later teardown to
  // deal with.
  child->loader_point.link = 0;
  parent->child_point.disconnect_all();
}

TEST_F(ChunkHolders, ConnectionQuestionsAndProjectFiles) {
  chunk_connect c;
  c.init();
  char names[] = "h.vesk/parent lamp";
  ASSERT_EQ(c.load(names), 1);
  // Several chunks: the last one answers.
  EXPECT_EQ(c.is_light2(), 1);
  EXPECT_EQ(c.is_object2(), 0);
  EXPECT_EQ(c.is_built(), 1);
  c.unload();
  EXPECT_EQ(get_chunk(file, 0)->state, 0u);
  EXPECT_EQ(get_chunk(file, 2)->state, 0u);

  chunk_connect other;
  other.init();
  EXPECT_EQ(other.file, nullptr);
  // c was unloaded above but still has its project file, so other can take it over and then load a
  // bare name.
  other.set_project_file(&c);
  EXPECT_EQ(other.file, file);
  char bare[] = "child";
  EXPECT_EQ(other.load(bare), 1);
  // A unit linked to its own chunk asks it for its project file.
  connect_point unit;
  unit.init(&null_handler);
  command link[2] = {command_word(static_cast<std::int32_t>(msg_chunk_link_parent)), command_word(&unit)};
  get_chunk(file, 1)->parent_point.call(link);
  chunk_connect third;
  third.init();
  third.request_project_file(&unit);
  EXPECT_EQ(third.file, file);
  write_temp_file("g.vesk", text_project({"0|camera|x|"}));
  third.set_project_file_by_name("g.vesk");
  EXPECT_EQ(third.file, project_file_control.find_project_file("g.vesk"));
  unit.disconnect_all();
  third.destroy();
  other.destroy();
  c.destroy();
}

// The free pieces of the connect chain pool.
int free_chain_blocks() {
  int n = 0;
  // Counts by walking the free list, so a peer list in use shows as a lower number and a lost one
  // as a number that does not recover.
  for (void* piece = connect_chain_pool.memory.handle.free_list; piece; piece = memory_fix::next_free(piece)) ++n;
  return n;
}

TEST_F(ChunkHolders, ConnectionsGiveBackTheirPeerLists) {
  // Two chunks give the connection's point a peer list in the chain pool;
  // letting go of them must return it, by unload and by destroy alike.
  const int before = free_chain_blocks();
  for (int use_unload : {1, 0}) {
    chunk_connect c;
    c.init();
    char names[] = "h.vesk/parent child";
    ASSERT_EQ(c.load(names), 1);
    EXPECT_LT(free_chain_blocks(), before);
    if (use_unload) c.unload();
    c.destroy();
    EXPECT_EQ(free_chain_blocks(), before) << (use_unload ? "unload" : "destroy");
    EXPECT_EQ(get_chunk(file, 0)->state, 0u);
    EXPECT_EQ(get_chunk(file, 1)->state, 0u);
  }
}

// A bare name returns 0 and leaves the file argument as the caller set it, with part the whole
// name. With a slash the result is 1, the file is the one named before it and part starts after
// it.
TEST_F(ChunkHolders, BareNamesKeepTheProjectFileOut) {
  project_file* out = file;
  const char* part = nullptr;
  EXPECT_EQ(project_file_control.get_project_file_of_chunk_name(&out, &part, "start"), 0);
  EXPECT_EQ(out, file);
  EXPECT_STREQ(part, "start");
  EXPECT_EQ(project_file_control.get_project_file_of_chunk_name(&out, &part, "h.vesk/child"), 1);
  EXPECT_EQ(out, file);
  EXPECT_STREQ(part, "child");
}

}  // namespace

namespace {

// An element type that holds the chunk named by its parameter line "target".
struct linking_element {
  // First member, so that linking_chunk_handler reaches the element from the point with offset 0.
  connect_point point;
  chunk_connect target;
  char name[65];
};
int linking_destroyed = 0;

std::int32_t linking_class(connect_point* point, command* cmd) {
  if (command_int(cmd, 0) == msg_type_size)
    command_set_int(cmd, 1, static_cast<std::int32_t>(sizeof(linking_element)));
  if (command_int(cmd, 0) == msg_type_destruct) ++linking_destroyed;
  (void)point;
  return 0;
}

std::int32_t linking_chunk_handler(connect_point* point, command* cmd) {
  // Means an element only once create has answered: in that case the point belongs to no element
  // yet, and unit must not be used.
  linking_element* unit = unit_of<linking_element>(point, 0);
  switch (command_int(cmd, 0)) {
    case msg_chunk_create: {
      linking_element* made = static_cast<linking_element*>(global_active_control.create_element(&linking_class));
      made->point.init(active_type_table[active_type_find("set")].chunk_entry);
      // Runs while the file is being built, so init takes it as target's project file and a bare
      // name such as "b" is found there.
      made->target.init();
      command_set_ptr(cmd, 1, &made->point);
      return 0;
    }
    case msg_chunk_load:
      project_file_control.current->read_ascii("target", unit->name, 64);
      unit->target.load(unit->name);
      return 0;
    case msg_chunk_release:
      unit->target.destroy();
      unit->point.disconnect_all();
      global_active_control.destroy_element(unit);
      return 0;
    default:
      return 0;
  }
}

class LinkedElements : public ActiveChunks {
 protected:
  void SetUp() override {
    ActiveChunks::SetUp();
    linking_destroyed = 0;
    active_type_set_handler("set", &linking_chunk_handler);
    auto section = [](const char* id, const char* name, const char* target) {
      return std::string(id) + "|active|" + name +
             "|roomchunkid=2\nposition=0,0,0\nboundary=-1,-1,-1,1,1,1\nradius=1\nactivetypeid=1\ntype=0\n"
             "parameterline=1\ntarget=" +
             target;
    };
    write_temp_file("cycle.vesk", text_project({section("0", "a", "b"), section("1", "b", "a"), "2|object|room|"}));
  }
};

TEST_F(LinkedElements, ChunksThatHoldEachOtherGoOnceWithTheirFile) {
  chunk_connect c;
  c.init();
  char names[] = "cycle.vesk/a";
  // Loading a builds b from within a's own load, and b then links to a, which is still under way;
  // the recursion has to end there instead of building a again.
  ASSERT_EQ(c.load(names), 1);
  project_file* file = project_file_control.find_project_file("cycle.vesk");
  EXPECT_EQ(get_chunk(file, 0)->state, 3u);
  EXPECT_EQ(get_chunk(file, 1)->state, 3u);
  // b still holds a.
  c.destroy();
  EXPECT_EQ(get_chunk(file, 0)->state, 3u);
  EXPECT_EQ(linking_destroyed, 0);
  project_file_control.remove_project_file(file);
  // Removing the file breaks the ring: 2 means one destruct for each element, although taking down
  // either one also lets go of the other.
  EXPECT_EQ(linking_destroyed, 2);
}

}  // namespace
