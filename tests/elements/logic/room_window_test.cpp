// The room window element on a scene of two rooms joined by one window: "on"
// and "off" clear and set the window's closed flag and nothing else, by
// every road a command takes to the element; a closed window cuts the
// room searches through it; an element without a window ignores both; and
// the element's refusals with their reports.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../core/report_capture.h"
#include "core/messages.h"
#include "elements/logic/room_window_element.h"
#include "logic_test_support.h"
#include "render/scene/room.h"
#include "render/scene/scene_control.h"
#include "schedule/event_control.h"

using namespace logic_test;

namespace {

// Each chunk that should become a room window element passes this row to active_section; the
// helper elements pass set_row or delay_row in its place.
constexpr int room_window_row = 13;

// Rooms A (z below 100) and B (z above) joined by a window in the plane
// z = 100; its normal points into room A, the window's first room.
std::string rooms_and_window() {
  // The window names its rooms by chunk id, so ids 1 and 2 must stay those of room_a and room_b.
  // Its four corners span x 40 to 60 and y 0 to 50, and the points used by the search test below
  // are chosen to pass through that rectangle.
  return "\r\n[chunk]\r\nid=1\r\ntype=room\r\nname=room_a\r\n"
         "\r\n[chunk]\r\nid=2\r\ntype=room\r\nname=room_b\r\n"
         "\r\n[chunk]\r\nid=3\r\ntype=roomwindow\r\nname=door\r\nroomfromchunkid=1\r\nroomtochunkid=2\r\n"
         "vertexnumber=4\r\nposition=40.0,0.0,100.0\r\nposition=40.0,50.0,100.0\r\nposition=60.0,50.0,100.0\r\n"
         "position=60.0,0.0,100.0\r\n";
}

// The scene of the rooms and the window, listing the active chunks `actives`.
std::string scene_section(const std::vector<int>& actives) {
  // The scene is chunk 4 and refers to the rooms and the window by the ids given in
  // rooms_and_window, so active chunks start at 5.
  std::string out =
      "\r\n[chunk]\r\nid=4\r\ntype=scene\r\nname=Vesk_scene\r\nroomnumber=2\r\nroomchunkidlist=1\r\n"
      "roomchunkidlist=2\r\nroomwindownumber=1\r\nroomwindowchunkidlist=3\r\nobjectnumber=0\r\nlightnumber=0\r\n"
      "activenumber=" +
      std::to_string(actives.size()) + "\r\n";
  // One line for each id, matching the count written above: {5, 6, 7, 8} gives activenumber=4 and
  // four list lines.
  for (int id : actives) out += "activechunkidlist=" + std::to_string(id) + "\r\n";
  return out;
}

// "door_win" opens and closes the door; "bare" has no line; "shut" is a set
// element that sends "off" to the door's element on "on"; "later" a delay
// that passes "on" to it after a second.
std::string level_text() {
  // The ids listed for the scene must be the ones given to the active sections. Both "shut" and
  // "later" name "door_win" as their target, so it has to be part of the same level.
  return text_level({rooms_and_window(), scene_section({5, 6, 7, 8}),
                     active_section(5, "door_win", room_window_row, {{"room_window", "door"}}),
                     active_section(6, "bare", room_window_row, {}),
                     active_section(7, "shut", set_row,
                                    {{"cel", "door_win"}, {"uzenet", "off"}, {"mikor_kuldje", "0"},
                                     {"tovabbkapcsolas", ""}}),
                     active_section(8, "later", delay_row,
                                    {{"cel", "door_win"}, {"on_delay", "1.0"}, {"off_delay", "-1.0"},
                                     {"tovabbkapcsolas", ""}})});
}

// Loads the level anew for each test and keeps direct pointers to the built window and rooms, so
// that the tests can check the scene's own records instead of the element's view of them. Only the
// holder is owned; the other pointers lead into the scene's arrays.
class RoomWindow : public LogicFixture {
 protected:
  holder* level = nullptr;
  room_window_record* door = nullptr;
  room* room_a = nullptr;
  room* room_b = nullptr;

  void SetUp() override {
    // Set before the base SetUp runs, so that it is already in place there.
    with_scenes = true;
    LogicFixture::SetUp();
    write_temp_file("window.vesk", level_text());
    level = new holder("window.vesk/Vesk_scene");
    scene_record* s = scene_control.get_scene();
    // A fatal failure here leaves SetUp before the arrays are indexed, and the test body is then
    // skipped.
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->window_count, 1u);
    door = &s->windows[0];
    // The rooms stand in the order of the scene's roomchunkidlist lines: id 1 first, then id 2.
    room_a = &s->rooms[0];
    room_b = &s->rooms[1];
  }
  void TearDown() override {
    // The level goes before the base fixture is torn down. If SetUp stopped before loading it, the
    // pointer is still null and the delete does nothing.
    delete level;
    LogicFixture::TearDown();
  }
  bool closed() const { return (door->flags & room_window_record::closed) != 0; }
};

TEST_F(RoomWindow, OnOpensAndOffClosesTheWindowAndNothingElseChanges) {
  auto* element = unit<room_window_element>("window.vesk/door_win");
  ASSERT_NE(element, nullptr);
  ASSERT_EQ(element->window, door) << "the element holds the window that the scene built";
  EXPECT_FALSE(closed()) << "the window keeps the scene's state until the first command";
  // Each row gives the state before, the lines sent in order, and the state expected after the
  // last one. "on door now" still opens, so words after the command do not matter, and an empty
  // line keeps the state: {"off", ""} ends closed.
  struct row {
    bool start_closed;
    std::vector<const char*> lines;
    bool closed;
  } rows[] = {
      {false, {"off"}, true},
      {true, {"on"}, false},
      {false, {"off", "on"}, false},
      {false, {"off", "off"}, true},
      {true, {"on", "on"}, false},
      {true, {"on door now"}, false},
      {false, {"off", "on", "off"}, true},
      {false, {"off", ""}, true},
      {true, {""}, true},
  };
  // Bits the traversal keeps in the same word.
  const std::uint32_t others = room_window_record::side_a | room_window_record::accepted;
  for (const row& r : rows) {
    std::string trace;
    for (const char* line : r.lines) trace += std::string("[") + line + "] ";
    SCOPED_TRACE(trace);
    // Writes the whole flag word, so no row depends on the one before it, and the two other bits
    // are set so that a command that overwrote the word instead of changing one bit would be
    // noticed.
    door->flags = others | (r.start_closed ? room_window_record::closed : 0u);
    log.clear();
    for (const char* line : r.lines) deliver("window.vesk/door_win", line);
    EXPECT_EQ(closed(), r.closed);
    EXPECT_EQ(door->flags & ~room_window_record::closed, others);
    EXPECT_EQ(door->room_a, room_a);
    EXPECT_EQ(door->room_b, room_b);
    EXPECT_TRUE(log.empty()) << "the element sends nothing";
  }
}

TEST_F(RoomWindow, EveryRoadToTheElementReachesTheWindow) {
  // Builds the message by hand: a command line wrapped as msg_command_line goes straight to the
  // default point, or is wrapped once more as msg_chunk_deliver for the chunk point. The line and
  // both arrays are locals, so their pointers hold only during the call.
  auto on_point = [](const char* word, bool through_chunk) {
    command_line line;
    line.construct();
    line.add(word);
    command inner[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    game_element* element = element_of("window.vesk/door_win");
    if (through_chunk) {
      command outer[2] = {command_word(std::int32_t{msg_chunk_deliver}), command_word(inner)};
      element->chunk_point.call(outer);
    } else {
      element->default_point.call(inner);
    }
  };
  // Every road starts in the state opposite to the one it expects, so a command that got lost on
  // the way fails the row.
  struct road {
    const char* what;
    bool start_closed;
    std::function<void()> send;
    bool closed;
  } roads[] = {
      {"a text command on the default point", false, [&] { on_point("off", false); }, true},
      {"a command delivered through the chunk", true, [&] { on_point("on", true); }, false},
      {"a set element's message", false, [&] { deliver("window.vesk/shut", "on"); }, true},
      {"a delay's target after its time",
       true,
       [&] {
         // Brings the event time level with the target time before the delay starts. The delay is
         // 1.0 second: after 500 it is still pending, and after 600 more, 1100 in all, it has
         // passed.
         event_control.event_time = event_control.target_time;
         deliver("window.vesk/later", "on");
         run_for(500);
         EXPECT_TRUE(closed()) << "not before the delay";
         run_for(600);
       },
       false},
  };
  for (const road& r : roads) {
    SCOPED_TRACE(r.what);
    // set_open takes the opposite sense of the flag: 0 closes the window and 1 opens it.
    door->set_open(r.start_closed ? 0 : 1);
    r.send();
    EXPECT_EQ(closed(), r.closed);
  }
}

TEST_F(RoomWindow, AClosedWindowCutsTheRoomSearchesThroughIt) {
  // A point that the sphere search links into the rooms that it reaches.
  connect_point probe;
  probe.init(&empty_connect_handler);
  // The sphere's centre is at z 95 with radius 10, so it reaches z 105, past the window's plane at
  // 100. The start room gives the probe no link of its own, which is why a closed window must
  // leave it unconnected.
  auto reaches_b = [&] {
    const place near_door{vector{50.0f, 25.0f, 95.0f}, room_a};
    connect_to_rooms_in_sphere(2, &probe, &near_door, 10.0f);
    const bool linked = probe.is_connected() != 0;
    // Drops the links of this search; otherwise the next call could report a link left over from
    // an open window.
    probe.disconnect_all();
    probe.reset();
    return linked;
  };
  // A straight path from room A through the door.
  auto moves_into = [&] {
    room* entered = nullptr;
    float time = 0.0f;
    vector end{50.0f, 25.0f, 110.0f};
    const place start{vector{50.0f, 25.0f, 90.0f}, room_a};
    // The path runs from z 90 to 110 and crosses the plane halfway. With the window closed no room
    // is entered, and the null set above is what the caller gets.
    scene_control.moving_out_from_room(&entered, &time, &start, 0.0f, &end, 1.0f);
    return entered;
  };
  struct row {
    const char* line;
    bool reached;
  } rows[] = {{"off", false}, {"on", true}, {"off", false}};
  ASSERT_TRUE(reaches_b()) << "the scene's window starts open";
  ASSERT_EQ(moves_into(), room_b);
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    deliver("window.vesk/door_win", r.line);
    EXPECT_EQ(reaches_b(), r.reached);
    EXPECT_EQ(moves_into(), r.reached ? room_b : nullptr);
  }
}

TEST_F(RoomWindow, WithoutALineThereIsNoWindowAndOnAndOffDoNothing) {
  auto* bare = unit<room_window_element>("window.vesk/bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->window, nullptr);
  // Both starting states are tried because "on" could go unnoticed on an open door, and "off" on a
  // closed one.
  for (const bool start_closed : {false, true}) {
    door->set_open(start_closed ? 0 : 1);
    for (const char* line : {"on", "off", "on"}) deliver("window.vesk/bare", line);
    EXPECT_EQ(closed(), start_closed);
  }
}

TEST_F(RoomWindow, TerminateEndsTheElementThroughItsChunk) {
  ASSERT_NE(element_of("window.vesk/door_win"), nullptr);
  deliver("window.vesk/door_win", "terminate");
  EXPECT_EQ(element_of("window.vesk/door_win"), nullptr) << "destroyed, and its chunk record is not built";
  // The set element's target went with it: its message reaches nobody.
  door->set_open(1);
  // The door is opened first because a delivered "off" would close it; finding it still open shows
  // that nothing arrived.
  deliver("window.vesk/shut", "on");
  EXPECT_FALSE(closed());
}

// The end of each report for this element, naming its chunk by file, name and id. It starts with a
// space, and the test adds another after the message, which gives the same two spaces as in the
// load reports below.
const char* const trail_of_door_win = " \n\n <-  project file:: chunk(name: window.vesk/door_win id: 5) ";

// The first three rows fail on the name: empty, unknown, or that of an existing chunk which is a
// room and not a window. The last has a valid name but one line too many.
TEST_F(RoomWindow, RefusedLinesEndTheLoadWithTheirReports) {
  struct row {
    const char* what;
    lines parameters;
    const char* code;
    std::string message;
  } rows[] = {
      {"an empty name", {{"room_window", ""}}, "E4129", "chunk(load): Nem jo [room_window] van megadva:  !"},
      {"a misspelt name", {{"room_window", "dor"}}, "E4129", "chunk(load): Nem jo [room_window] van megadva: dor !"},
      {"a chunk of another type", {{"room_window", "room_b"}}, "E4129",
       "chunk(load): Nem jo [room_window] van megadva: room_b !"},
      {"a second line", {{"room_window", "door"}, {"extra", "1"}}, "E5020",
       "chunk(load): Tul sok parameter sor van !"},
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Every row loads a file of its own, bad0.vesk to bad3.vesk, and the name comes back in the
    // expected report.
    const std::string file = "bad" + std::to_string(n++) + ".vesk";
    write_temp_file(file, text_level({rooms_and_window(), scene_section({5}),
                                      active_section(5, "w", room_window_row, r.parameters)}));
    const std::string text = "game element:: room window:: " + r.message +
                             "  \n\n <-  project file:: chunk(name: " + file + "/w id: 5) ";
    EXPECT_REPORT(text.c_str(), (std::string("game element:: room window:: Error code: ") + r.code).c_str(),
                  holder h(file + "/Vesk_scene"));
  }
}

TEST_F(RoomWindow, StrayMessagesAndUnknownCommandsEndInReports) {
  game_element* element = element_of("window.vesk/door_win");
  ASSERT_NE(element, nullptr);
  // The position and size messages go to the chunk point and the tick to the default point, since
  // each point has its own report for what it does not handle.
  command place[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
  command size[2] = {command_word(std::int32_t{msg_chunk_size}), 0};
  command tick[2] = {command_word(std::int32_t{msg_tick}), 0};
  struct row {
    const char* code;
    std::string message;
    std::function<void()> act;
  } rows[] = {
      {"E1031", "Nincs kezelve az aktiv elem pozició !", [&] { element->chunk_point.call(place); }},
      {"E5110", "chunk: Nem kiertekelheto command !", [&] { element->chunk_point.call(size); }},
      {"E5111", "default_connect: Nem kiertekelheto command !", [&] { element->default_point.call(tick); }},
      {"E4130", "process: Ismeretlen szoveges parancs: open the door",
       [&] { deliver("window.vesk/door_win", "open the door"); }},
  };
  // The unknown text command is reported with its whole line, "open the door", not just its first
  // word.
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    const std::string text = "game element:: room window:: " + r.message + " " + trail_of_door_win;
    EXPECT_REPORT(text.c_str(), (std::string("game element:: room window:: Error code: ") + r.code).c_str(),
                  r.act());
  }
}

TEST_F(RoomWindow, IdentifyNamesTheElementAndItsChunk) {
  // The element writes its description into this buffer through the pointer in the command. Here
  // one line break comes before the chunk's part, where the error reports have two.
  char text[1000] = "";
  command cmd[2] = {command_word(std::int32_t{msg_identify}), command_word(text)};
  element_of("window.vesk/door_win")->default_point.call(cmd);
  EXPECT_STREQ(text, "game element:: room window \n <-  project file:: chunk(name: window.vesk/door_win id: 5) ");
}

}  // namespace
