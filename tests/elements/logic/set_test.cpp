// The set element: its five send modes, the forward mode with its "#"
// markers, "get" and "set", its targets by text command, and its reports.
#include <gtest/gtest.h>

#include <string>

#include "../../core/report_capture.h"
#include "elements/logic/calculator_element.h"
#include "elements/logic/set_element.h"
#include "logic_test_support.h"

using namespace logic_test;

namespace {

// Delivers lines to set elements in their different send modes and compares the log of the
// recorders, the stored message and the answer to "get" with tables of expected results. The
// parameter lines built here give an element the targets t1 and t2 and the pass-on recorder p, so
// the log tells a sent message from a line passed on. The tests share one level per test case, and
// those about forwarding write a message into the element f and the value into calc before they
// deliver the line.
lines set_lines(const std::string& message, int mode) {
  return {{"cel", "t1 t2"}, {"uzenet", message}, {"mikor_kuldje", std::to_string(mode)}, {"tovabbkapcsolas", "p"}};
}

class SetElement : public LogicFixture {
 protected:
  // The digit in the names s0 to s5 is the send mode. s4 has a one-word message because its mode
  // compares incoming lines with it. f forwards to a single target and passes nothing on, so one
  // line gives one log entry.
  void SetUp() override {
    LogicFixture::SetUp();
    write_temp_file("set.vesk", text_level({
                                    active_section(1, "s0", set_row, set_lines("hello world", 0)),
                                    active_section(2, "s1", set_row, set_lines("hello world", 1)),
                                    active_section(3, "s2", set_row, set_lines("hello world", 2)),
                                    active_section(4, "s3", set_row, set_lines("hello world", 3)),
                                    active_section(5, "s4", set_row, set_lines("fire", 4)),
                                    active_section(6, "s5", set_row, set_lines("hello world", 5)),
                                    active_section(7, "t1", recorder_row, {}),
                                    active_section(8, "t2", recorder_row, {}),
                                    active_section(9, "t3", recorder_row, {}),
                                    active_section(10, "p", recorder_row, {}),
                                    active_section(11, "f", set_row,
                                                   {{"cel", "t1"}, {"uzenet", "m"}, {"mikor_kuldje", "3"},
                                                    {"tovabbkapcsolas", ""}}),
                                    active_section(12, "calc", calculator_row, {}),
                                }));
    level = new holder("set.vesk/s0 set.vesk/s1 set.vesk/s2 set.vesk/s3 set.vesk/s4 set.vesk/s5 set.vesk/f "
                       "set.vesk/calc");
  }
  void TearDown() override {
    delete level;
    LogicFixture::TearDown();
  }
  holder* level = nullptr;
};

// Builds the text a set element's report should have. The id must be the one its chunk was given
// in SetUp, and the position is the one active_section uses when none is given.
std::string report(const std::string& chunk_name, int id, const std::string& message) {
  return "game element:: set:: " + message + " (pos:1.0000002.0000003.000000) \n\n <-  project file:: chunk(name: set.vesk/" +
         chunk_name + " id: " + std::to_string(id) + ") ";
}

// Mode 0 sends on "on", mode 1 on "off", and mode 4 sends "on" when the line is its message or
// starts with it and a blank, so "fired" does nothing. Modes 3 and 5 send nothing for "on" or
// "off". These two words go on to p in every mode, after the targets have been served, while a
// line matched in mode 4 does not.
TEST_F(SetElement, EachSendModeSendsAtItsMoment) {
  const received t1{"t1", "hello world"};
  const received t2{"t2", "hello world"};
  // Mode 2 sent once, after the load, through the deferred call.
  EXPECT_TRUE(log.empty());
  run_for(100);
  EXPECT_EQ(log, (std::vector<received>{t1, t2}));
  struct row {
    const char* chunk;
    const char* line;
    std::vector<received> sent;
  } rows[] = {
      {"s0", "on", {t1, t2, {"p", "on"}}},
      {"s0", "off", {{"p", "off"}}},
      {"s1", "on", {{"p", "on"}}},
      {"s1", "off", {t1, t2, {"p", "off"}}},
      {"s2", "on", {{"p", "on"}}},
      {"s2", "off", {{"p", "off"}}},
      {"s3", "on", {{"p", "on"}}},
      {"s3", "off", {{"p", "off"}}},
      {"s4", "fire at will", {{"t1", "on"}, {"t2", "on"}}},
      {"s4", "fire", {{"t1", "on"}, {"t2", "on"}}},
      {"s4", "on", {{"p", "on"}}},
      {"s4", "fired", {}},  // neither the message nor a command: ignored
      {"s4", "", {}},
      {"s5", "on", {{"p", "on"}}},
      {"s5", "off", {{"p", "off"}}},
      {"s0", "", {}},
  };
  for (const row& r : rows) {
    log.clear();
    deliver(std::string("set.vesk/") + r.chunk, r.line);
    EXPECT_EQ(log, r.sent) << r.chunk << " " << r.line;
  }
  // A long idle run followed by a short one with a clean log: mode 2's single send must not come
  // again.
  run_for(1000);
  log.clear();
  run_for(100);
  EXPECT_TRUE(log.empty());
}

// The text after "set " is kept as it is, with its double blank, and "#" or "@" in it is stored
// without being worked out. "set" alone and "clear" both empty the message. In mode 3 a plain line
// replaces the message as well.
TEST_F(SetElement, GetAnswersWhatSetGaveInEveryMode) {
  struct row {
    const char* chunk;
    const char* line;
    const char* message;
  } rows[] = {
      {"s0", "set a b  c", "a b  c"},
      {"s0", "set", ""},
      {"s0", "set x", "x"},
      {"s0", "clear", ""},
      {"s3", "set # not forwarded", "# not forwarded"},
      {"s3", "set @", "@"},
      {"s3", "a line of words", "a line of words"},  // mode 3: no command, no "#"
      {"s4", "set fire", "fire"},
  };
  for (const row& r : rows) {
    log.clear();
    const std::string name = std::string("set.vesk/") + r.chunk;
    deliver(name, r.line);
    EXPECT_STREQ(unit<set_element>(name)->message, r.message) << r.line;
    // The answer comes back on the delivered line. The empty log shows that neither command
    // reaches the targets or p.
    EXPECT_EQ(deliver(name, "get"), r.message) << r.line;
    EXPECT_TRUE(log.empty()) << r.line;
  }
}

// The leading marker is taken off or counted down, so "#1 go" becomes "go" and "#3 go #" becomes
// "#2 go m". In the text a lone "#" or "#1" gives way to the message, and a higher number drops by
// one: "#3" becomes "#2", and "#2" becomes a plain "#". The message "@" stands for the element's
// own file name, and one starting with "# " names a calculator whose value, 7 here, is put in.
TEST_F(SetElement, ForwardCommandsPutTheValueIn) {
  unit<calculator_element>("set.vesk/calc")->value = 7;
  struct row {
    const char* message;
    const char* line;
    const char* sent;
  } rows[] = {
      {"42", "# go # 7", "go 42 7"},
      {"m", "#3 go #", "#2 go m"},
      {"m", "# go #2", "go #"},
      {"m", "# a#3b", "a#2b"},
      {"m", "# x#1y", "xmy"},
      {"m", "# x#y", "xmy"},
      {"m", "# #9#", "#8m"},
      {"m", "#1 go", "go"},
      {"m", "#2 go", "#1 go"},
      {"m", "#9 go", "#8 go"},
      {"m", "#x go", "go"},
      {"m", "# ##", "mm"},
      {"@", "# #/t1", "set.vesk/t1"},
      {"# calc", "# v #", "v 7"},
      {"# set.vesk/calc", "# #", "7"},
  };
  set_element* f = unit<set_element>("set.vesk/f");
  for (const row& r : rows) {
    log.clear();
    // The message is written straight into the element, so a row depends on the forwarding alone
    // and not on the "set" command.
    element_copy_text(f->message, r.message);
    deliver("set.vesk/f", r.line);
    EXPECT_EQ(log, (std::vector<received>{{"t1", r.sent}})) << r.message << " | " << r.line;
  }
}

// The pass-on recorder is not part of the target list: p gets its "on" after every change, even
// when no targets are left.
TEST_F(SetElement, TargetsChangeByTextCommands) {
  deliver("set.vesk/s0", "set_target t3 t2");
  log.clear();
  deliver("set.vesk/s0", "on");
  EXPECT_EQ(log, (std::vector<received>{{"t3", "hello world"}, {"t2", "hello world"}, {"p", "on"}}));
  deliver("set.vesk/s0", "add_target t1");
  log.clear();
  deliver("set.vesk/s0", "on");
  EXPECT_EQ(log, (std::vector<received>{
                     {"t3", "hello world"}, {"t2", "hello world"}, {"t1", "hello world"}, {"p", "on"}}));
  // An added list without names is accepted quietly; the "set_target" without names after it is
  // what empties the list.
  deliver("set.vesk/s0", "add_target");
  deliver("set.vesk/s0", "set_target");
  log.clear();
  deliver("set.vesk/s0", "on");
  EXPECT_EQ(log, (std::vector<received>{{"p", "on"}}));
}

// The last five rows overrun the line at different steps. Two messages of 200 make 400 characters;
// 252, a blank and "set.vesk" make 261; 250, a blank and the value make 262; a message of 250 with
// ten more letters makes 260; and 258 with the counted-down "#2" also makes 260. The rows before
// them have an unknown command, a missing target, a marker without text, or a calculator that
// cannot be found.
TEST_F(SetElement, RefusedCommandsEndInTheirReports) {
  set_element* f = unit<set_element>("set.vesk/f");
  const std::string long_text(250, 'x');
  struct row {
    const char* chunk;
    int id;
    std::string message;  // the forwarder's message
    std::string line;
    const char* code;
    std::string text;
  } rows[] = {
      {"s0", 1, "", "bogus word", "E4197", "process: Ismeretlen szoveges parancs: bogus word"},
      {"s0", 1, "", "add_target t1 nosuch", "E4196", "process_add_target: Nem jo cel van megadva: t1 nosuch !"},
      {"f", 11, "m", "#", "E4198", "process_forward: Rossz a forward parancs: # !"},
      {"f", 11, "m", "#3", "E4198", "process_forward: Rossz a forward parancs: #3 !"},
      {"f", 11, "#", "# #", "E4200", "process_forward: Calculator chunk betöltése nem sikerült: #"},
      {"f", 11, "#x", "# #", "E4200", "process_forward: Calculator chunk betöltése nem sikerült: #x"},
      {"f", 11, "# nosuch", "# #", "E4200", "process_forward: Calculator chunk betöltése nem sikerült: nosuch"},
      {"f", 11, std::string(200, 'm'), "# ##", "E4203",
       "process_forward: Túl hosszú lesz az berakott szöveggel együtt az forward üzenet: # ## !"},
      {"f", 11, "@", "# " + std::string(252, 'x') + " #", "E4202",
       "process_forward: Túl hosszú lesz az berakott szöveggel együtt az forward üzenet: # " +
           std::string(252, 'x') + " # !"},
      {"f", 11, "# calc", "# " + long_text + " #", "E4201",
       "process_forward: Túl hosszú lesz az értékkel együtt az forward üzenet: # " + long_text + " # !"},
      {"f", 11, std::string(250, 'm'), "# #xxxxxxxxxx", "E4204",
       "process_forward: Túl hosszu a forward parancs: # #xxxxxxxxxx !"},
      {"f", 11, std::string(258, 'm'), "# ##3", "E4199", "process_forward: Túl hosszu a forward parancs: # ##3 !"},
  };
  // The smallest 32-bit value prints as eleven characters, the longest an int can take, which the
  // calculator row needs to overrun. It is written as a subtraction because 2147483648 does not
  // fit an int.
  unit<calculator_element>("set.vesk/calc")->value = -2147483647 - 1;
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    // For the s0 rows this only empties the message of f, which takes no part in them.
    element_copy_text(f->message, r.message.c_str());
    const std::string code_line = std::string("game element:: set:: Error code: ") + r.code;
    EXPECT_REPORT(report(r.chunk, r.id, r.text).c_str(), code_line.c_str(),
                  deliver(std::string("set.vesk/") + r.chunk, r.line));
  }
}

}  // namespace
