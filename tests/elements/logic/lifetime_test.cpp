// Elements ended inside their own send: a "terminate" that comes back to
// the element through the unit it is telling (a one-shot trigger). The
// element is gone for its holders and its chunk at once, but its memory
// stays until its send is over, so the rest of the send (the next targets,
// the pass-on) goes out safely; then it is freed.
#include <gtest/gtest.h>

#include "core/chunk.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "logic_test_support.h"

using namespace logic_test;

namespace {

class Lifetime : public LogicFixture {};

// Each victim sends "on" first to a killer (a set element that answers
// "on" with "terminate" to the victim), then, in the same send or after
// it, to the recorder "after".
struct victim_case {
  const char* name;
  int row;
  lines parameters;
  std::uint32_t run;  // ms of game time after "on" (the delay's event)
};

// The element whose memory the recorder checks when it hears the victim.
game_element* watched = nullptr;
bool alive_when_heard = false;

// An element's class point stays linked to its size class until the
// element is freed.
bool alive(game_element* element) { return (reinterpret_cast<connect_point*>(element) - 1)->is_connected() != 0; }

TEST_F(Lifetime, AnElementTerminatedDuringItsOwnSendFinishesTheSendAndIsFreedAfterIt) {
  const victim_case cases[] = {
      {"set", set_row, {{"cel", "killer"}, {"uzenet", "on"}, {"mikor_kuldje", "0"}, {"tovabbkapcsolas", "after"}}, 0},
      {"selector", selector_row, {{"cel", "killer"}, {"kivalaszto", ""}, {"kovetkezo", "after"}}, 0},
      {"calculator",
       calculator_row,
       {{"cel_igaz", "killer"}, {"cel_hamis", ""}, {"feltetel", "1"}, {"tovabbkapcsolas", "after"}},
       0},
      {"delay with two targets",
       delay_row,
       {{"cel", "killer after"}, {"on_delay", "0.01"}, {"off_delay", "0"}, {"tovabbkapcsolas", ""}},
       20},
  };
  int file_index = 0;
  for (const victim_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "ends" + std::to_string(file_index++) + ".vesk";
    write_temp_file(file, text_level({
                              active_section(1, "victim", c.row, c.parameters),
                              active_section(2, "killer", set_row,
                                             {{"cel", "victim"},
                                              {"uzenet", "terminate"},
                                              {"mikor_kuldje", "0"},
                                              {"tovabbkapcsolas", ""}}),
                              active_section(3, "after", recorder_row, {}),
                          }));
    log.clear();
    {
      holder h(file + "/victim");
      watched = element_of(file + "/victim");
      ASSERT_NE(watched, nullptr);
      alive_when_heard = false;
      on_received = [](const received& what) {
        if (what == received{"after", "on"}) alive_when_heard = alive(watched);
      };
      deliver(file + "/victim", "on");
      run_for(c.run);
      on_received = nullptr;
      EXPECT_EQ(log, (std::vector<received>{{"after", "on"}}));
      EXPECT_TRUE(alive_when_heard) << "the victim's memory is kept until its send is over";
      EXPECT_EQ(element_of(file + "/victim"), nullptr);
      project_file* project = project_file_control.get_project_file(file.c_str());
      EXPECT_EQ(get_chunk(project, 1)->state, static_cast<std::uint32_t>(chunk_state_none));
    }
  }
}

// Two one-shot triggers that end each other: the one told first ends the
// second while the second is telling it, and both go.
TEST_F(Lifetime, ElementsThatTerminateEachOtherBothEnd) {
  write_temp_file("pair.vesk", text_level({
                                   active_section(1, "a", set_row,
                                                  {{"cel", "b"},
                                                   {"uzenet", "on"},
                                                   {"mikor_kuldje", "0"},
                                                   {"tovabbkapcsolas", "after"}}),
                                   active_section(2, "b", set_row,
                                                  {{"cel", "a"},
                                                   {"uzenet", "terminate"},
                                                   {"mikor_kuldje", "0"},
                                                   {"tovabbkapcsolas", "a after"}}),
                                   active_section(3, "after", recorder_row, {}),
                               }));
  holder h("pair.vesk/a");
  game_element* b = element_of("pair.vesk/b");
  ASSERT_NE(b, nullptr);
  deliver("pair.vesk/a", "on");
  EXPECT_EQ(element_of("pair.vesk/a"), nullptr);
  // b is held by the second list still; its pass-on reached "after" once
  // (a, ended by then, was no longer among its targets) and a's pass-on once.
  EXPECT_EQ(log, (std::vector<received>{{"after", "on"}, {"after", "on"}}));
  EXPECT_TRUE(alive(b));
  deliver("pair.vesk/b", "terminate");
  EXPECT_EQ(element_of("pair.vesk/b"), nullptr);
}

}  // namespace
