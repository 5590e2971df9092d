// The frame that every logic element type shares: loading with its
// reports, the common chunk and default cases, the identify trail, the
// release rules, "terminate" and the element lists; and the switcher.
#include <gtest/gtest.h>

#include <string>

#include "../../core/report_capture.h"
#include "core/chunk.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "elements/logic/delay_element.h"
#include "shell/devices/scene_device.h"
#include "elements/logic/selector_element.h"
#include "elements/logic/set_element.h"
#include "elements/logic/switcher.h"
#include "logic_test_support.h"

using namespace logic_test;

namespace {

// The three coordinates 1, 2 and 3 are printed with six decimals each and nothing between them, so
// "1.000000" runs straight into "2.000000". The set and the selector put this text in their
// reports; the delay and the calculator do not.
const std::string position_text = "(pos:1.0000002.0000003.000000)";

// Takes its list by value, so the shared constants stay as they are. One line more than the type
// knows is enough to make the load fail.
lines with_extra(lines l) {
  l.emplace_back("extra", "1");
  return l;
}

// These four lists are the complete parameter lines of each type, with the links left empty, so
// that a test can spoil one value and know that nothing else causes the failure.
const lines delay_lines = {{"cel", ""}, {"on_delay", "1.0"}, {"off_delay", "1.0"}, {"tovabbkapcsolas", ""}};
const lines set_lines = {{"cel", ""}, {"uzenet", "m"}, {"mikor_kuldje", "0"}, {"tovabbkapcsolas", ""}};
const lines selector_lines = {{"cel", ""}, {"kivalaszto", "w"}, {"kovetkezo", ""}};
const lines calculator_lines = {{"cel_igaz", ""}, {"cel_hamis", ""}, {"feltetel", "#"}, {"tovabbkapcsolas", ""}};

// Works on a copy. A key that is not in the list changes nothing and gives no error, so a misspelt
// key would leave the row testing a good chunk.
lines replaced(lines l, const std::string& key, const std::string& value) {
  for (auto& [k, v] : l)
    if (k == key) v = value;
  return l;
}

// The first four chunks have no parameter lines and so show each type's start values. "sender"
// links to "x" and "c", which lets a test load those two through it alone. The chunk ids here
// appear again in the expected trails and in the get_chunk calls.
class Frame : public LogicFixture {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    write_temp_file("frame.vesk", text_level({
                                      active_section(1, "d", delay_row, {}),
                                      active_section(2, "s", set_row, {}),
                                      active_section(3, "x", selector_row, {}),
                                      active_section(4, "c", calculator_row, {}),
                                      active_section(5, "sender", set_row, replaced(set_lines, "cel", "x c")),
                                      active_section(6, "t1", recorder_row, {}),
                                      active_section(7, "t2", recorder_row, {}),
                                  }));
  }
};

// Each bad chunk in a file of its own, loaded in a child.
TEST_F(Frame, LoadFailuresEndInTheTypesReports) {
  // The labels open both the report and its code line; the description stands only in the report,
  // between the message and the trail.
  struct row {
    int type_row;
    lines parameters;
    const char* labels;
    std::string describe;
    const char* code;
    std::string message;
  } rows[] = {
      {delay_row, with_extra(delay_lines), "game element:: delay:: ", "", "E5006",
       "chunk(load): Tul sok parameter sor van !"},
      {set_row, with_extra(set_lines), "game element:: set:: ", position_text, "E5035",
       "chunk(load): Tul sok parameter sor van !"},
      {selector_row, with_extra(selector_lines), "game element:: selector:: ", position_text, "E5028",
       "chunk(load): Tul sok parameter sor van !"},
      {calculator_row, with_extra(calculator_lines), "jar game element:: calculator:: ", "", "E5046",
       "chunk(load): Tul sok parameter sor van !"},
      {delay_row, replaced(delay_lines, "cel", "t1 nosuch"), "game element:: delay:: ", "", "E4052",
       "chunk(load): Nem jo [cel] van megadva: t1 nosuch !"},
      {delay_row, replaced(delay_lines, "tovabbkapcsolas", "nosuch"), "game element:: delay:: ", "", "E4053",
       "chunk(load): Nem jo [tovabbkapcsolas] van megadva: nosuch !"},
      {set_row, replaced(set_lines, "cel", "nosuch"), "game element:: set:: ", position_text, "E4193",
       "chunk(load): Nem jo [cel] van megadva: nosuch !"},
      {set_row, replaced(set_lines, "tovabbkapcsolas", "nosuch"), "game element:: set:: ", position_text, "E4194",
       "chunk(load): Nem jo [tovabbkapcsolas] van megadva: nosuch !"},
      {selector_row, replaced(selector_lines, "cel", "nosuch"), "game element:: selector:: ", position_text, "E4157",
       "chunk(load): Nem jo [cel] van megadva: nosuch !"},
      {selector_row, replaced(selector_lines, "kovetkezo", "nosuch"), "game element:: selector:: ", position_text,
       "E4158", "chunk(load): Nem jo [kovetkezo] van megadva: nosuch !"},
  };
  // Numbers the files, bad0.vesk, bad1.vesk and so on, so no row meets a file that another row has
  // used.
  int n = 0;
  for (const row& r : rows) {
    const std::string file = "bad" + std::to_string(n++) + ".vesk";
    SCOPED_TRACE(file);
    // The recorder "t1" is really there, so "t1 nosuch" fails on its second name alone and shows
    // that one bad name is enough to refuse the list.
    write_temp_file(file, text_level({active_section(1, "b", r.type_row, r.parameters),
                                      active_section(2, "t1", recorder_row, {})}));
    // With an empty description the spaces on both sides of it meet, which gives two spaces before
    // the line breaks.
    const std::string text = std::string(r.labels) + r.message + " " + r.describe +
                             " \n\n <-  project file:: chunk(name: " + file + "/b id: 1) ";
    const std::string code_line = std::string(r.labels) + "Error code: " + r.code;
    // The holder is built inside the check because the load itself is what reports.
    EXPECT_REPORT(text.c_str(), code_line.c_str(), holder h(file + "/b"));
  }
}

// 32-bit numbers are scanned with a range check: one past it is damage,
// never cut to a send mode.
TEST_F(Frame, NumbersPast32BitsAreDamage) {
  // Cut to 32 bits, 4294967298 (2^32 + 2) would become 2 and pass for a send mode, and -2147483649
  // would wrap to 2147483647.
  for (const char* mode : {"4294967298", "-2147483649"}) {
    SCOPED_TRACE(mode);
    write_temp_file("wide.vesk", text_level({active_section(1, "b", set_row, replaced(set_lines, "mikor_kuldje", mode))}));
    // The file reader reports this and not the set element, so the text has no element labels or
    // chunk trail, and nullptr stands for no code line.
    EXPECT_REPORT("project file:: A file megsérült ! (key: mikor_kuldje) (file: wide.vesk) ", nullptr,
                  holder h("wide.vesk/b"));
  }
}

TEST_F(Frame, BadCalculatorTargetsAreMissingWithoutAReport) {
  write_temp_file("calc.vesk", text_level({active_section(
                                   1, "c", calculator_row,
                                   {{"cel_igaz", "nosuch"}, {"cel_hamis", "t1 nosuch"}, {"feltetel", "1"},
                                    {"tovabbkapcsolas", "nosuch"}}),
                                           active_section(2, "t1", recorder_row, {})}));
  holder h("calc.vesk/c");
  log.clear();
  // The condition "1" holds, so "on" would go to the true target and to the pass-on. Both name a
  // missing unit, so nothing may arrive.
  deliver("calc.vesk/c", "on");
  EXPECT_TRUE(log.empty());
}

TEST_F(Frame, WithoutParameterLinesEveryTypeKeepsItsStartValues) {
  holder h("frame.vesk/d frame.vesk/s frame.vesk/x frame.vesk/c");
  auto* d = unit<delay_element>("frame.vesk/d");
  auto* s = unit<set_element>("frame.vesk/s");
  auto* x = unit<selector_element>("frame.vesk/x");
  // Stops the test here if a unit is missing or of another type, since the lines below read
  // through these pointers.
  ASSERT_TRUE(d && s && x);
  EXPECT_FALSE(d->target_point.is_connected());
  EXPECT_EQ(d->on_delay, 0.0f);
  EXPECT_FALSE(s->target_point.is_connected());
  EXPECT_EQ(s->send_mode, 0);
  // The message starts as an empty string, not as null, so it can be compared as text.
  EXPECT_STREQ(s->message, "");
  EXPECT_FALSE(x->target_point.is_connected());
  EXPECT_FALSE(x->next_point.is_connected());
  // An empty line does nothing in any type.
  for (const char* name : {"frame.vesk/d", "frame.vesk/s", "frame.vesk/x", "frame.vesk/c"}) deliver(name, "");
  EXPECT_TRUE(log.empty());
  // Every element is held by the second list (no room).
  EXPECT_EQ(scene_list_count(1), 4);
  EXPECT_EQ(scene_list_count(0), 0);
}

TEST_F(Frame, StrayMessagesEndInTheTypesReports) {
  holder h("frame.vesk/d frame.vesk/s frame.vesk/x frame.vesk/c");
  struct row {
    const char* chunk;
    const char* labels;
    std::string describe;
    const char* chunk_code;
    const char* default_code;
  } rows[] = {
      {"d", "game element:: delay:: ", "", "E5089", "E5091"},
      {"s", "game element:: set:: ", position_text, "E5126", "E5127"},
      {"x", "game element:: selector:: ", position_text, "E5114", "E5115"},
      {"c", "jar game element:: calculator:: ", "", "E5160", "E5161"},
  };
  // Counts along with the rows, so they must keep the order of the chunks in the file: "d" is 1
  // and "c" is 4.
  int id = 1;
  for (const row& r : rows) {
    SCOPED_TRACE(r.chunk);
    game_element* element = element_of(std::string("frame.vesk/") + r.chunk);
    ASSERT_NE(element, nullptr);
    // Starts with one space only, because the expected texts below already put one before the
    // description.
    const std::string trail = " \n\n <-  project file:: chunk(name: frame.vesk/" + std::string(r.chunk) +
                              " id: " + std::to_string(id++) + ") ";
    // The same kind of stray message is tried at both of an element's points: a size question at
    // the chunk point, then a tick at the default point. Each has its own code, so a mix-up of the
    // two would show.
    command size[2] = {command_word(std::int32_t{msg_chunk_size}), 0};
    EXPECT_REPORT((std::string(r.labels) + "chunk: Nem kiertekelheto command ! " + r.describe + trail).c_str(),
                  (std::string(r.labels) + "Error code: " + r.chunk_code).c_str(), element->chunk_point.call(size));
    command tick[2] = {command_word(std::int32_t{msg_tick}), 0};
    EXPECT_REPORT(
        (std::string(r.labels) + "default_connect: Nem kiertekelheto command ! " + r.describe + trail).c_str(),
        (std::string(r.labels) + "Error code: " + r.default_code).c_str(), element->default_point.call(tick));
  }
  // The delay has no place.
  command place[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
  // The same code as for the size question: to the delay a place is just one more message that it
  // does not know.
  EXPECT_REPORT("game element:: delay:: chunk: Nem kiertekelheto command !  \n\n <-  project file:: chunk(name: "
                "frame.vesk/d id: 1) ",
                "game element:: delay:: Error code: E5089", element_of("frame.vesk/d")->chunk_point.call(place));
  // The others answer their stored place.
  command stored[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
  // The answer is written into the message itself: the coordinates from word 1 to word 3 and a
  // pointer in word 4. The calculator keeps its place although its reports do not print it.
  element_of("frame.vesk/c")->chunk_point.call(stored);
  EXPECT_EQ(command_float(stored, 1), 1.0f);
  EXPECT_EQ(command_float(stored, 3), 3.0f);
  EXPECT_EQ(command_ptr<void>(stored, 4), nullptr);
}

TEST_F(Frame, IdentifyTrailsNameTheElementAndItsChunk) {
  holder h("frame.vesk/s frame.vesk/c");
  struct row {
    const char* chunk;
    std::string text;
  } rows[] = {
      {"s", "game element:: set" + position_text + " \n <-  project file:: chunk(name: frame.vesk/s id: 2) "},
      {"c", "jar game element:: calculator \n <-  project file:: chunk(name: frame.vesk/c id: 4) "},
  };
  for (const row& r : rows) {
    // The element writes its trail into this buffer, whose address travels in word 1 of the
    // message. It must start as an empty string and be large enough for the whole trail.
    char text[1000] = "";
    command cmd[2] = {command_word(std::int32_t{msg_identify}), command_word(text)};
    element_of(std::string("frame.vesk/") + r.chunk)->default_point.call(cmd);
    // Unlike in a report, a single line break stands before the chunk's part.
    EXPECT_EQ(std::string(text), r.text);
  }
}

TEST_F(Frame, ElementsLiveWhileLinkedAndTerminateThroughTheirChunk) {
  {
    // Only "sender" is named; "x" and "c" are loaded because its "cel" line links to them.
    holder h("frame.vesk/sender");
  }
  // The holder is gone; the lists and the sender keep the elements.
  auto* sender = unit<set_element>("frame.vesk/sender");
  ASSERT_NE(sender, nullptr);
  ASSERT_NE(element_of("frame.vesk/x"), nullptr);
  // The three are "sender", "x" and "c". The chunks "d", "s", "t1" and "t2" of the same file were
  // not asked for and are not loaded.
  EXPECT_EQ(scene_list_count(1), 3);
  project_file* file = project_file_control.get_project_file("frame.vesk");
  EXPECT_EQ(get_chunk(file, 3)->state, static_cast<std::uint32_t>(chunk_state_loaded));
  // "terminate": unlinked from the sender and the list, torn down through
  // the chunk, which is reset to not built.
  deliver("frame.vesk/x", "terminate");
  EXPECT_EQ(element_of("frame.vesk/x"), nullptr);
  EXPECT_EQ(get_chunk(file, 3)->state, static_cast<std::uint32_t>(chunk_state_none));
  // Of the three, "sender" and "c" remain: ending a target does not end the element that links to
  // it.
  EXPECT_EQ(scene_list_count(1), 2);
  log.clear();
  command_line line;
  line.construct();
  line.add("on");
  // The sender's one target left is the calculator.
  deliver("frame.vesk/sender", "set_target c");
  deliver("frame.vesk/c", "calculate 5");
  deliver("frame.vesk/sender", "set m2");
  // Stopping ends every element through its chunk.
  scene::stop();
  EXPECT_EQ(scene_list_count(1), 0);
  EXPECT_EQ(element_of("frame.vesk/sender"), nullptr);
  EXPECT_EQ(element_of("frame.vesk/c"), nullptr);
  // Chunk 5 is "sender", so the reset to not built also happens when the scene ends an element,
  // not just after "terminate".
  EXPECT_EQ(get_chunk(file, 5)->state, static_cast<std::uint32_t>(chunk_state_none));
}

// ---- the switcher --------------------------------------------------------------

class Switcher : public LogicFixture {
 protected:
  // Plain names given to load() are looked up in the current project file, so sw.vesk is made
  // current before a test loads anything.
  void SetUp() override {
    LogicFixture::SetUp();
    write_temp_file("sw.vesk", text_level({active_section(1, "t1", recorder_row, {}),
                                           active_section(2, "t2", recorder_row, {}),
                                           active_section(3, "s", set_row, {})}));
    // Has a "t1" but no "t2", so whether "t2" is found tells which file a name was looked up in.
    write_temp_file("elsewhere.vesk", text_level({active_section(1, "t1", recorder_row, {})}));
    project_file_control.current = project_file_control.get_project_file("sw.vesk");
    out.init();
  }
  void TearDown() override {
    // The switcher's links are dropped before the base fixture takes the rest down.
    out.release();
    LogicFixture::TearDown();
  }
  switcher out;
};

TEST_F(Switcher, OnAndOffReachEveryTargetEveryTimeInLinkOrder) {
  // The names are given against the order of the chunks in the file, so the log below proves that
  // sends follow the list.
  ASSERT_EQ(out.load("t2 t1"), 1);
  EXPECT_TRUE(log.empty());  // loading sends nothing
  out.on();
  // A second "on" in a row is sent again in full; the switcher does not compare it with the one
  // before.
  out.on();
  out.off();
  EXPECT_EQ(log, (std::vector<received>{
                     {"t2", "on"}, {"t1", "on"}, {"t2", "on"}, {"t1", "on"}, {"t2", "off"}, {"t1", "off"}}));
}

// The rows run in order on one switcher, and each starts with the targets the row before left.
// After "t2" the empty list must leave nothing linked, and "t2 nosuch" must link neither the
// missing unit nor the good one. A name with a file in front reaches a unit outside the current
// file.
TEST_F(Switcher, LoadingDropsTheOldTargetsEvenWhenTheNewFail) {
  struct row {
    const char* names;
    int result;
    std::vector<received> on;
  } rows[] = {
      {"t1", 1, {{"t1", "on"}}},
      {"t2", 1, {{"t2", "on"}}},
      {"", 0, {}},
      {"t1", 1, {{"t1", "on"}}},
      {"t2 nosuch", 0, {}},
      {"  ", 0, {}},
      {"t2 elsewhere.vesk/t1", 1, {{"t2", "on"}, {"t1", "on"}}},
  };
  for (const row& r : rows) {
    log.clear();
    EXPECT_EQ(out.load(r.names), r.result) << r.names;
    // Sent after a failed load as well: the result alone would not show an old target that had
    // stayed linked.
    out.on();
    EXPECT_EQ(log, r.on) << r.names;
  }
  // The last row left two targets linked, so the silence after "off" is the work of disconnect().
  out.disconnect();
  log.clear();
  out.off();
  EXPECT_TRUE(log.empty());
}

TEST_F(Switcher, RelativeNamesResolveInTheElementsOwnFile) {
  holder h("sw.vesk/s");
  // The current file is now one without "t2", so only a lookup in the file of "s" can find that
  // name.
  project_file_control.current = project_file_control.get_project_file("elsewhere.vesk");
  ASSERT_EQ(out.load_relative(&element_of("sw.vesk/s")->chunk_point, "t2"), 1);
  // This failure also shows that load_relative leaves the current file as it was.
  EXPECT_EQ(out.load("t2"), 0);  // not in elsewhere.vesk
  // Loaded once more because the failed load above has dropped the link.
  ASSERT_EQ(out.load_relative(&element_of("sw.vesk/s")->chunk_point, "t2"), 1);
  out.on();
  EXPECT_EQ(log, (std::vector<received>{{"t2", "on"}}));
}

}  // namespace
