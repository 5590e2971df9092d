// The selector element's routing by the first word, its text commands, and
// the saving of the set and selector chunks in both forms, the names of
// their targets gathered with a bound.
#include <gtest/gtest.h>

#include <string>

#include "../../core/report_capture.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "elements/logic/selector_element.h"
#include "elements/logic/set_element.h"
#include "logic_test_support.h"

using namespace logic_test;

namespace {

// Sends text lines to selector and set elements and compares what the recorder chunks put into the
// shared log, then checks that a level saved in text or binary form reads back with the same links
// and texts. The Selector fixture builds a chain a, b, c along which a line moves until a word
// matches. The Saving tests change elements by command, save under a new name, let the holder go,
// reopen the registry and load the new file, so the comparison rests on what was written and not
// on the live elements.
class Selector : public LogicFixture {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    write_temp_file("sel.vesk", text_level({
                                    active_section(1, "a", selector_row,
                                                   {{"cel", "ta"}, {"kivalaszto", "open"}, {"kovetkezo", "b"}}),
                                    active_section(2, "b", selector_row,
                                                   {{"cel", "tb"}, {"kivalaszto", "close"}, {"kovetkezo", "c"}}),
                                    active_section(3, "c", selector_row,
                                                   {{"cel", "tc"}, {"kivalaszto", ""}, {"kovetkezo", "end"}}),
                                    active_section(4, "ta", recorder_row, {}),
                                    active_section(5, "tb", recorder_row, {}),
                                    active_section(6, "tc", recorder_row, {}),
                                    active_section(7, "end", recorder_row, {}),
                                    active_section(8, "bare", selector_row, {}),
                                }));
    // Names just the head of the chain and the chunk without lines. The rest of the chain and the
    // recorders are reached through the names in the parameter lines.
    level = new holder("sel.vesk/a sel.vesk/bare");
  }
  void TearDown() override {
    // The chunks are let go while the base fixture is still up, so the order of these two steps
    // matters.
    delete level;
    LogicFixture::TearDown();
  }
  holder* level = nullptr;
};

// A match takes the word off and ends the routing, and a miss hands the whole line to the next
// selector. "lock on" fails at a ("open") and at b ("close"), and c has no word to take off, so tc
// gets "lock on" unchanged and end gets it too. "opened on" takes the same way, which shows that
// the whole first word is compared and not its beginning.
TEST_F(Selector, TheFirstWordChoosesWhereALineGoes) {
  // a: "open" to ta; b: "close" to tb; c: an empty word, so everything to
  // tc and on to end.
  struct row {
    const char* line;
    std::vector<received> sent;
  } rows[] = {
      {"open on", {{"ta", "on"}}},
      {"open door now", {{"ta", "door now"}}},
      {"open", {}},  // the word alone is swallowed
      {"close on", {{"tb", "on"}}},
      {"lock on", {{"tc", "lock on"}, {"end", "lock on"}}},
      {"opened on", {{"tc", "opened on"}, {"end", "opened on"}}},
      {"", {}},
  };
  for (const row& r : rows) {
    // The log is shared and only grows, so it is emptied before the line whose effect is compared.
    log.clear();
    deliver("sel.vesk/a", r.line);
    EXPECT_EQ(log, r.sent) << r.line;
  }
}

TEST_F(Selector, TextCommandsChangeTheWordAndTheTargets) {
  deliver("sel.vesk/a", "set_selector lock");
  log.clear();
  deliver("sel.vesk/a", "lock on");
  EXPECT_EQ(log, (std::vector<received>{{"ta", "on"}}));
  // A command word is never routed.
  log.clear();
  deliver("sel.vesk/a", "set_selector");
  // The command without a word empties the word. An empty word lets everything through, yet the
  // log stays empty, so commands are taken out before routing.
  EXPECT_STREQ(unit<selector_element>("sel.vesk/a")->selector_word, "");
  EXPECT_TRUE(log.empty());
  deliver("sel.vesk/a", "set_selector open");
  // Adding keeps the earlier target and puts the new one behind it, so the expected log has ta
  // before tb.
  deliver("sel.vesk/a", "add_selector_target tb");
  log.clear();
  deliver("sel.vesk/a", "open x");
  EXPECT_EQ(log, (std::vector<received>{{"ta", "x"}, {"tb", "x"}}));
  // Setting replaces the whole list: ta and tb are gone and tc alone gets the line.
  deliver("sel.vesk/a", "set_selector_target tc");
  log.clear();
  deliver("sel.vesk/a", "open x");
  EXPECT_EQ(log, (std::vector<received>{{"tc", "x"}}));
  // Without names the list becomes empty, but the word still matches. The line is swallowed: had
  // it moved on to b and c, tc and end would have logged "open x".
  deliver("sel.vesk/a", "set_selector_target");
  log.clear();
  deliver("sel.vesk/a", "open x");
  EXPECT_TRUE(log.empty());
  // A selector without lines has no targets and no next units.
  deliver("sel.vesk/bare", "anything");
  EXPECT_TRUE(log.empty());
  // The report quotes the whole argument, with the good name tb as well as the missing one,
  // followed by the element's position and the chunk's name and id.
  EXPECT_REPORT("game element:: selector:: process_add_target: Nem jo cel van megadva: tb nosuch ! "
                "(pos:1.0000002.0000003.000000) \n\n <-  project file:: chunk(name: sel.vesk/a id: 1) ",
                "game element:: selector:: Error code: E4160", deliver("sel.vesk/a", "add_selector_target tb nosuch"));
}

// ---- saving ------------------------------------------------------------------

class Saving : public LogicFixture, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    // A recorder in a second file, so that the saved lists have to hold names from outside the
    // saved level.
    write_temp_file("other.vesk", text_level({active_section(1, "t9", recorder_row, {})}));
    // Every active chunk of a file that is saved must be built: chunk 0 is
    // a recorder held first.
    write_temp_file("save.vesk",
                    "text\r\n" + active_section(0, "r0", recorder_row, {}) +
                        active_section(1, "s", set_row,
                                       {{"cel", "t1"}, {"uzenet", "old"}, {"mikor_kuldje", "1"},
                                        {"tovabbkapcsolas", "t2"}}) +
                        active_section(2, "sel", selector_row,
                                       {{"cel", "t2"}, {"kivalaszto", "old"}, {"kovetkezo", "other.vesk/t9"}}) +
                        active_section(3, "t1", recorder_row, {}) + active_section(4, "t2", recorder_row, {}));
  }
};

// Both elements are changed by command before the save, so a list or text carried over from
// save.vesk unchanged would fail the comparison. The inner block ends the holder's life before the
// registry is closed.
TEST_P(Saving, SetAndSelectorChunksReadBackAsSaved) {
  {
    holder level("save.vesk/r0 save.vesk/s save.vesk/sel");
    deliver("save.vesk/s", "set new message");
    deliver("save.vesk/s", "set_target t2 other.vesk/t9");
    deliver("save.vesk/sel", "set_selector pick");
    deliver("save.vesk/sel", "add_selector_target t1");
    // The new name applies to the next save. It leaves save.vesk as it was, and bare names in the
    // saved lists then belong to saved.vesk.
    project_file_control.set_save_project_file_with_new_name("save.vesk", "saved.vesk", temp_folder().c_str());
    project_file_control.save_project_file(GetParam());
  }
  // The lines can be searched for only in the text form; the binary form is checked by the reading
  // back below.
  if (GetParam() == project_file_text) {
    const std::string saved = read_temp_file("saved.vesk");
    for (const char* line : {"cel=t2 other.vesk/t9\r\n", "uzenet=new message\r\n", "mikor_kuldje=1\r\n",
                             "tovabbkapcsolas=t2\r\n", "cel=t2 t1\r\n", "kivalaszto=pick\r\n",
                             "kovetkezo=other.vesk/t9\r\n"})
      EXPECT_NE(saved.find(line), std::string::npos) << line;
  }
  // A fresh registry makes the next holder load saved.vesk anew instead of meeting the chunks that
  // were just changed.
  close_registry();
  open_registry();
  holder level("saved.vesk/r0 saved.vesk/s saved.vesk/sel");
  auto* s = unit<set_element>("saved.vesk/s");
  auto* sel = unit<selector_element>("saved.vesk/sel");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(sel, nullptr);
  // The second argument is the file whose names come out bare: t2 lies in saved.vesk, while t9
  // keeps its file's name.
  EXPECT_EQ(gathered_names(&s->target_point, "saved.vesk"), "t2 other.vesk/t9");
  EXPECT_STREQ(s->message, "new message");
  // Neither this mode nor the pass-on target was touched by a command, so they show that unchanged
  // parameters survive the save too.
  EXPECT_EQ(s->send_mode, 1);
  EXPECT_EQ(gathered_names(&s->pass_on.output, "saved.vesk"), "t2");
  EXPECT_EQ(gathered_names(&sel->target_point, "saved.vesk"), "t2 t1");
  EXPECT_STREQ(sel->selector_word, "pick");
  EXPECT_EQ(gathered_names(&sel->next_point, "saved.vesk"), "other.vesk/t9");
  EXPECT_FLOAT_EQ(s->position[1], 2.0f);
}

// A bare name after one of another file would be looked up in that file
// when the list is loaded: the names are then saved with their files.
TEST_P(Saving, ABareNameAfterAFullOneIsSavedFull) {
  {
    holder level("save.vesk/r0 save.vesk/s save.vesk/sel");
    // The order is the point here: the full name comes first and the bare one after it.
    deliver("save.vesk/s", "set_target other.vesk/t9");
    deliver("save.vesk/s", "add_target t2");
    project_file_control.set_save_project_file_with_new_name("save.vesk", "full.vesk", temp_folder().c_str());
    project_file_control.save_project_file(GetParam());
  }
  if (GetParam() == project_file_text) {
    EXPECT_NE(read_temp_file("full.vesk").find("cel=other.vesk/t9 full.vesk/t2\r\n"), std::string::npos);
  }
  close_registry();
  open_registry();
  holder level("full.vesk/r0 full.vesk/s");
  // Seen from other.vesk the first name is bare and the second full, which proves that t2 was
  // found in full.vesk and not looked up in other.vesk.
  EXPECT_EQ(gathered_names(&unit<set_element>("full.vesk/s")->target_point, "other.vesk"), "t9 full.vesk/t2");
}

TEST_P(Saving, TargetNamesPastTheLineEndInTheirReports) {
  // Ten targets in another project file whose names, with the file's name
  // and the blanks, make 300 characters.
  std::vector<std::string> chunks;
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    // Eighteen equal letters, with "other.vesk/" in front, make 29 characters, and the last name
    // has one more. Nine times 29, plus 30, plus nine blanks gives the 300 asserted below.
    std::string name = std::string(i == 9 ? 19 : 18, static_cast<char>('a' + i));
    names.push_back("other.vesk/" + name);
    chunks.push_back(active_section(i + 1, name, recorder_row, {}));
  }
  // The selector in save.vesk names t9 as its next unit, so the rewritten file must still contain
  // it.
  chunks.push_back(active_section(11, "t9", recorder_row, {}));
  write_temp_file("other.vesk", text_level(chunks));
  std::string all;
  for (const std::string& n : names) all += (all.empty() ? "" : " ") + n;
  ASSERT_EQ(all.size(), 300u);
  // What fits into 259 characters: whole names only.
  std::string fitting;
  for (const std::string& n : names)
    if (fitting.size() + 1 + n.size() <= 259) fitting += (fitting.empty() ? "" : " ") + n;
  // Eight names and seven blanks take 8 * 29 + 7 = 239 characters. A ninth would bring the text to
  // 269, past 259, so it is left out whole.
  ASSERT_EQ(fitting.size(), 239u);
  holder level("save.vesk/r0 save.vesk/s save.vesk/sel");
  // The names go in by pairs, the first pair replacing the old targets and the others added. A
  // command line thus stays within 80 characters, where ten names at once would need 300.
  for (std::size_t i = 0; i < 10; i += 2) {
    const std::string pair = names[i] + " " + names[i + 1];
    deliver("save.vesk/s", (i == 0 ? "set_target " : "add_target ") + pair);
    deliver("save.vesk/sel", (i == 0 ? "set_selector_target " : "add_selector_target ") + pair);
  }
  project_file_control.set_save_project_file_with_new_name("save.vesk", "long.vesk", temp_folder().c_str());
  // Both elements now have lists that are too long, and the set element, with the lower id,
  // reports first. The report already carries the new file name, long.vesk.
  EXPECT_REPORT(("game element:: set:: chunk(save): A celok neve nem fer el 259 karakterben: " + fitting +
                 " ! (pos:1.0000002.0000003.000000) \n\n <-  project file:: chunk(name: long.vesk/s id: 1) ")
                    .c_str(),
                "game element:: set:: Error code: E4195", project_file_control.save_project_file(GetParam()));
  // Named for the save now.
  deliver("long.vesk/s", "set_target t1");
  // With the set element's list short again the second save gets past it and stops at the
  // selector.
  EXPECT_REPORT(("game element:: selector:: chunk(save): A celok neve nem fer el 259 karakterben: " + fitting +
                 " ! (pos:1.0000002.0000003.000000) \n\n <-  project file:: chunk(name: long.vesk/sel id: 2) ")
                    .c_str(),
                "game element:: selector:: Error code: E4159", project_file_control.save_project_file(GetParam()));
}

// Runs the Saving tests once for each form and ends their names in "text" or "binary", so a
// failure shows which form broke.
INSTANTIATE_TEST_SUITE_P(BothForms, Saving, ::testing::Values(project_file_text, project_file_binary),
                         [](const auto& info) { return info.param == project_file_text ? "text" : "binary"; });

}  // namespace
