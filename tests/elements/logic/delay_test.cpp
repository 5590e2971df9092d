// The delay element: delayed "on" and "off" with their cancelling, the
// pass-on at once, zero and negative delays, pausing with the remaining time
// kept, and its text commands' reports.
#include <gtest/gtest.h>

#include <string>

#include "../../core/report_capture.h"
#include "elements/logic/delay_element.h"
#include "schedule/event_control.h"
#include "schedule/timed_control.h"
#include "logic_test_support.h"

using namespace logic_test;

namespace {

// The file holds the delay under test, "d", with target "t" and pass-on "p", so an entry for "p"
// in the log shows a command arriving and an entry for "t" shows the delayed send. The recorder
// "t2" is outside both links until a scenario names it.
class Delay : public LogicFixture {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    // The two delays differ, 5 s for "on" and 2 s for "off", so the time of a send also tells
    // which delay was used.
    write_temp_file("delay.vesk", text_level({
                                      active_section(1, "d", delay_row,
                                                     {{"cel", "t"},
                                                      {"on_delay", "5.0"},
                                                      {"off_delay", "2.0"},
                                                      {"tovabbkapcsolas", "p"}}),
                                      active_section(2, "t", recorder_row, {}),
                                      active_section(3, "t2", recorder_row, {}),
                                      active_section(4, "p", recorder_row, {}),
                                  }));
    // The holder can only be built once the file is written. It names "t2" beside "d" because no
    // line of "d" mentions that unit, and "set_target t2" needs it loaded.
    level = new holder("delay.vesk/d delay.vesk/t2");
  }
  void TearDown() override {
    // The reverse of SetUp: the units are let go while the base fixture is still up.
    delete level;
    LogicFixture::TearDown();
  }
  holder* level = nullptr;
};

// A command as an event at the current game time delivers it: "now" for
// the element is that event's time.
void deliver_now(const char* command) {
  // Outside a running event event_time would still hold an older time, and the delay would be
  // counted from there. After run_for(1000) this line makes 1000 ms the start of the delay.
  event_control.event_time = event_control.target_time;
  deliver("delay.vesk/d", command);
}

// One step of a scenario: run the game clock, then deliver the command (if
// any), then compare everything received so far.
struct step {
  std::uint32_t run;
  // An empty string means that this step only lets time pass and compares.
  const char* command;
  // The whole log since the scenario began, not just this step's additions, so a send that comes
  // too early or twice fails the comparison.
  std::vector<received> log;
};

const received p_on{"p", "on"};
const received p_off{"p", "off"};
const received t_on{"t", "on"};
const received t_off{"t", "off"};

// Due times are checked in pairs 2 ms apart, one just before and one at the time. With "on" at 0
// and "off" at 1000, the 2 s off delay ends at 3000, so the log is compared at 2998 and at 3000.
// In the lock scenario 2000 of 5000 ms have passed, 3000 remain, and an unlock at 12000 puts the
// send at 15000.
TEST_F(Delay, ScenariosDeliverAtTheirTimes) {
  struct scenario {
    const char* name;
    std::vector<step> steps;
  } scenarios[] = {
      {"off before the on delay cancels the on",
       {{0, "on", {p_on}}, {1000, "off", {p_on, p_off}}, {1998, "", {p_on, p_off}},
        {2, "", {p_on, p_off, t_off}}, {6000, "", {p_on, p_off, t_off}}}},
      {"a second on keeps the first one's time",
       {{0, "on", {p_on}}, {1000, "on", {p_on, p_on}}, {3998, "", {p_on, p_on}}, {2, "", {p_on, p_on, t_on}},
        {6000, "", {p_on, p_on, t_on}}}},
      {"an on delay of 0 reaches the targets after the call",
       {{0, "set_on 0", {}}, {0, "on", {p_on}}, {2, "", {p_on, t_on}}}},
      {"a negative on delay only passes on and keeps a pending off",
       {{0, "set_on -1", {}}, {0, "off", {p_off}}, {0, "on", {p_off, p_on}}, {2000, "", {p_off, p_on, t_off}},
        {6000, "", {p_off, p_on, t_off}}}},
      {"set_on negative drops a pending on",
       {{0, "on", {p_on}}, {1000, "set_on -1", {p_on}}, {10000, "", {p_on}}}},
      {"set_on positive keeps a pending on's time",
       {{0, "on", {p_on}}, {1000, "set_on 1", {p_on}}, {3998, "", {p_on}}, {2, "", {p_on, t_on}}}},
      {"lock keeps the remaining time",
       {{0, "on", {p_on}}, {2000, "lock", {p_on}}, {10000, "unlock", {p_on}}, {2998, "", {p_on}},
        {2, "", {p_on, t_on}}}},
      {"on while locked is held with the full delay",
       {{0, "lock", {}}, {0, "on", {p_on}}, {10000, "unlock", {p_on}}, {4998, "", {p_on}}, {2, "", {p_on, t_on}}}},
      {"off while an on is held replaces it",
       {{0, "on", {p_on}}, {1000, "lock", {p_on}}, {0, "off", {p_on, p_off}}, {5000, "unlock", {p_on, p_off}},
        {1998, "", {p_on, p_off}}, {2, "", {p_on, p_off, t_off}}}},
      {"clear drops a held on",
       {{0, "on", {p_on}}, {1000, "lock", {p_on}}, {0, "clear", {p_on}}, {0, "unlock", {p_on}},
        {10000, "", {p_on}}}},
      {"clear drops a queued off",
       {{0, "off", {p_off}}, {1000, "clear", {p_off}}, {10000, "", {p_off}}}},
      {"set_target without a name leaves no targets",
       {{0, "set_target", {}}, {0, "on", {p_on}}, {10000, "", {p_on}}}},
      {"set_target names the new target",
       {{0, "set_target t2", {}}, {0, "on", {p_on}}, {5000, "", {p_on, {"t2", "on"}}}}},
      {"set_off changes the off delay",
       {{0, "set_off 0.5", {}}, {0, "off", {p_off}}, {498, "", {p_off}}, {2, "", {p_off, t_off}}}},
      {"lock and unlock of an idle element queue nothing",
       {{0, "lock", {}}, {0, "unlock", {}}, {0, "lock", {}}, {0, "lock", {}}, {0, "unlock", {}},
        {10000, "", {}}}},
  };
  // The scenarios share one element, so the reset commands must undo whatever an earlier one
  // changed. "clear" goes before "unlock": a send still held by a lock would otherwise be queued
  // again and land in the next scenario.
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // A fresh element for each scenario.
    for (const char* reset : {"clear", "unlock", "set_on 5", "set_off 2", "set_target t"}) deliver_now(reset);
    log.clear();
    // Counts from the start of the scenario and serves only the failure message; the game clock
    // itself runs on between scenarios.
    std::uint32_t now = 0;
    for (const step& st : s.steps) {
      // Time runs before the command, so a command in a step {1000, "off"} arrives 1000 ms after
      // the step before it.
      run_for(st.run);
      now += st.run;
      if (st.command[0] != '\0') deliver_now(st.command);
      EXPECT_EQ(log, st.log) << "at " << now << " after \"" << st.command << "\"";
    }
  }
}

// A timer user that delivers "on" to the delay from inside its event and
// notes what had arrived when the delivery returned.
struct sender {
  // Must stay the first member: the handler gets a pointer to this record and casts it to the
  // sender around it.
  timer_user_record user;
  std::vector<received> seen;
  static std::int32_t handler(timer_user_record* user, command* cmd) {
    auto* self = reinterpret_cast<sender*>(user);
    if (command_int(cmd, 0) == 1000) {
      deliver("delay.vesk/d", "on");
      // Copied inside the event, right after the delivery returns, so it can be told apart from
      // what the log holds at the end of the frame.
      self->seen = log;
    }
    return 0;
  }
};

// A zero delay still goes through the queue. The "on" sent at +50 ms reaches "p" during the
// delivery, and "t" only after the sender's handler has returned, yet within the same 100 ms
// frame.
TEST_F(Delay, AnOnDelayOfZeroComesAfterTheRunningEventInTheSameStep) {
  deliver_now("set_on 0");
  log.clear();
  sender s;
  s.user.construct(&sender::handler);
  // The single word 1000 is the value that the handler looks for before it delivers.
  const command message[1] = {command_word(std::int32_t{1000})};
  event_control.schedule_message(&s.user, timed_control.game_time + 50.0f, message, 1);
  run_for(100);  // one frame
  EXPECT_EQ(s.seen, (std::vector<received>{p_on}));
  EXPECT_EQ(log, (std::vector<received>{p_on, t_on}));
  // The record lives on the stack, so it is taken down before it goes out of scope.
  s.user.destroy();
}

TEST_F(Delay, RefusedCommandsEndInTheirReports) {
  // The two leading spaces are not a slip: a report puts a space on each side of the element's
  // description, and the delay's is empty.
  const std::string trail = "  \n\n <-  project file:: chunk(name: delay.vesk/d id: 1) ";
  struct row {
    const char* line;
    const char* code;
    std::string text;
  } rows[] = {
      {"set_on", "E1009", "process_set_on: Nincs megadva az idotartam !"},
      {"set_off", "E1010", "process_set_off: Nincs megadva az idotartam !"},
      {"set_target nosuch", "E4054", "process_set_target: Nem jo cel van megadva: nosuch !"},
      {"bogus 1 2", "E4055", "process: Ismeretlen szoveges parancs: bogus 1 2"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    const std::string code_line = std::string("game element:: delay:: Error code: ") + r.code;
    // The rows differ in what they quote: "set_target" repeats only the bad name, while an unknown
    // command is repeated with its arguments.
    EXPECT_REPORT(("game element:: delay:: " + r.text + trail).c_str(), code_line.c_str(),
                  deliver("delay.vesk/d", r.line));
  }
}

}  // namespace
