// The calculator element: its expressions word by word from left to right
// with 32-bit wrapping, its chained comparisons, the references to other
// calculators, and the reports of what it refuses (divisions by zero, the
// one quotient that does not fit, numbers past 32 bits).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "../../core/report_capture.h"
#include "core/messages.h"
#include "elements/logic/calculator_element.h"
#include "logic_test_support.h"

using namespace logic_test;

namespace {

// Gives each test a fresh level with two calculators and three recorders. A test sends command
// lines to "c" with deliver, then looks at the value of "c" or at the log, where the recorders'
// received commands appear in order.
class Calculator : public LogicFixture {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    // The three recorders stand for the true target, the false target and the pass-on target of
    // "c", so the log shows which way a command went. "other" has no parameter lines and serves as
    // an operand; its id 2 is what "$2" refers to.
    write_temp_file("calc.vesk", text_level({
                                     active_section(1, "c", calculator_row,
                                                  {{"cel_igaz", "t_true"},
                                                   {"cel_hamis", "t_false"},
                                                   {"feltetel", "#"},
                                                   {"tovabbkapcsolas", "t_pass"}}),
                                     active_section(2, "other", calculator_row, {}),
                                     active_section(3, "t_true", recorder_row, {}),
                                     active_section(4, "t_false", recorder_row, {}),
                                     active_section(5, "t_pass", recorder_row, {}),
                                 }));
    // Both units are held before they are looked up, because the two pointers below lead into the
    // loaded level.
    level = new holder("calc.vesk/c calc.vesk/other");
    c = unit<calculator_element>("calc.vesk/c");
    other = unit<calculator_element>("calc.vesk/other");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(other, nullptr);
  }
  void TearDown() override {
    // The holder goes before the base fixture is torn down. From here on c and other must not be
    // used.
    delete level;
    LogicFixture::TearDown();
  }
  holder* level = nullptr;
  // Borrowed from the level and not deleted here; the tests set and read the value through it
  // directly, without a command.
  calculator_element* c = nullptr;
  calculator_element* other = nullptr;
};

// Builds the whole expected report. The chunk name and id 1 are fixed, so it fits reports raised
// by "c" only.
std::string report(const std::string& message) {
  return "jar game element:: calculator:: " + message + "  \n\n <-  project file:: chunk(name: calc.vesk/c id: 1) ";
}

// Each row sets the value of "c", runs one line and compares the stored result. For the first row
// 7 * 3 gives 21, less 1 is 20.
TEST_F(Calculator, ExpressionsRunLeftToRightAndWrap) {
  // Three rows read this 41, by name, by id and by full path: other + 1 is 42 and $2 * 2 is 82.
  other->value = 41;
  struct row {
    std::int32_t start;
    const char* line;
    // Division cuts toward zero and the remainder takes the sign of the left operand, so -7 / 2 is
    // -3 and -7 % 2 is -1. Results wrap at 32 bits: 65536 * 65536 is 2 to the power 32, which
    // leaves 0.
    std::int32_t value;
  } rows[] = {
      {7, "calculate # * 3 - 1", 20},
      {20, "# % 6", 2},  // a line that begins with no command word
      {1, "calculate # + 1", 2},
      {1, "# + 1", 2},
      {9, "0", 0},
      {0, "calculate 5 + 3 * 2", 16},  // no precedence
      {0, "calculate -7 / 2", -3},
      {0, "calculate -7 % 2", -1},
      {0, "calculate 7 % -2", 1},
      {0, "calculate 12 & 10", 8},
      {0, "calculate 12 ^ 10", 6},
      {0, "calculate 12 | 10", 14},
      {0, "calculate 2147483647 + 1", INT32_MIN},
      {0, "calculate -2147483648 - 1", INT32_MAX},
      {0, "calculate -2147483648", INT32_MIN},
      {0, "calculate 65536 * 65536", 0},
      {0, "calculate -2147483648 % -1", 0},
      {0, "calculate 7x + 1", 8},     // the rest of a number word is ignored
      {0, "calculate 5 +plus 1", 6},  // an operator is its first character
      {0, "calculate +5 - -5", 10},
      {5, "calculate ?1", 0},
      {5, "calculate ?0", 0},
      {0, "calculate other + 1", 42},
      {0, "calculate $2 * 2", 82},  // a chunk by id
      {0, "calculate calc.vesk/other", 41},
      {0, "calculate 1,+,2", 3},  // commas separate words
  };
  for (const row& r : rows) {
    // Set anew for every row because "#" reads the current value and the line before has
    // overwritten it.
    c->value = r.start;
    deliver("calc.vesk/c", r.line);
    EXPECT_EQ(c->value, r.value) << r.line;
  }
  // Reading another calculator must leave it as it was, and plain calculation must send nothing to
  // the targets.
  EXPECT_EQ(other->value, 41);
  EXPECT_TRUE(log.empty());
}

// The drawn number is not predictable here, so only its range is checked, over 200 draws: "?6" may
// give 0 to 5 but not 6.
TEST_F(Calculator, RandomOperandsStayBelowTheirBound) {
  for (int i = 0; i < 200; ++i) {
    deliver("calc.vesk/c", "calculate ?6");
    EXPECT_GE(c->value, 0);
    EXPECT_LT(c->value, 6);
  }
}

// "condition" only sets the expression; "on" evaluates it and sends "on" to one of the two
// targets, then to the pass-on target.
TEST_F(Calculator, ConditionsChooseTheTargetsAndThePassOnFollows) {
  other->value = 41;
  struct row {
    std::int32_t value;
    const char* condition;
    // In a chain every comparison has to hold, each against the first operand: "1 < 3 < 2" tests 1
    // < 3 and 1 < 2. Arithmetic on either side is done before comparing, so "other - 1 == # + 40"
    // with 0 compares 40 with 40. Without a comparison, any result but 0 is true, -3 included.
    bool result;
  } rows[] = {
      {5, "# > 0 < 10", true},
      {12, "# > 0 < 10", false},
      {0, "# > 0 < 10", false},
      {0, "1 == 2 < ~", false},  // decided false before the bad word
      {0, "#", false},
      {-3, "#", true},
      {4, "# & 4", true},
      {3, "# & 4", false},
      {3, "# != 3", false},
      {3, "# == 3", true},
      {3, "# <= 3", true},
      {4, "# <= 3", false},
      {3, "# >= 3", true},
      {2, "# >= 3", false},
      {0, "1 < 2 < 3", true},
      {0, "5 < 3 < 9", false},
      {0, "1 < 3 < 2", true},  // both compare 1
      {0, "3 > 2 > 1", true},
      {0, "-1 < 0", true},
      {0, "1 + 1 == 2", true},
      {0, "other == 41", true},
      {0, "other - 1 == # + 40", true},
  };
  for (const row& r : rows) {
    // Emptied per row, so that the log holds just what this row's "on" sends.
    log.clear();
    c->value = r.value;
    deliver("calc.vesk/c", std::string("condition ") + r.condition);
    EXPECT_EQ(deliver("calc.vesk/c", "on"), "on") << r.condition;
    // The whole log is compared, which also proves that the other target stayed silent and that
    // the pass-on came second.
    const std::vector<received> expected = {{r.result ? "t_true" : "t_false", "on"}, {"t_pass", "on"}};
    EXPECT_EQ(log, expected) << r.condition << " with " << r.value;
    // Evaluating a condition must not store its result as the value.
    EXPECT_EQ(c->value, r.value) << r.condition;
  }
  log.clear();
  // "off" evaluates nothing and reaches neither target. It is sent twice to show that a repeated
  // "off" is passed on again.
  deliver("calc.vesk/c", "off");
  deliver("calc.vesk/c", "off");
  EXPECT_EQ(log, (std::vector<received>{{"t_pass", "off"}, {"t_pass", "off"}}));
}

TEST_F(Calculator, TheValueIsAnsweredToOtherUnits) {
  c->value = -17;
  chunk_connect connection;
  connection.init();
  char name[] = "calc.vesk/c";
  ASSERT_EQ(connection.load(name), 1);
  // The answer comes back in the second word of the same command. It starts at 0, so the -17 below
  // can only have been written by the calculator.
  command ask[2] = {command_word(std::int32_t{msg_chunk_value}), 0};
  connection.send_command(ask);
  EXPECT_EQ(command_int(ask, 1), -17);
  connection.destroy();
}

// The code tells the kind of refusal: E2004 for a missing or unreadable number, E2005 for a bad
// reference, E2006 for an unknown operator, E2007 for a division, E2014 for a chunk that does not
// load. "5 plus" gives E2004 and "5 plus 1" E2006, so the missing number is reported ahead of the
// unknown operator.
TEST_F(Calculator, RefusedExpressionsEndInTheirReports) {
  struct row {
    const char* line;
    const char* code;
    // The message repeats the complete line, command word included, except for E2014, which names
    // only the chunk. 4294967297 is 2 to the power 32 plus 1 and would wrap to a valid bound of 1,
    // so its row shows that bounds are range-checked too.
    std::string message;
  } rows[] = {
      {"calculate", "E2004", "[calculate]: hiba, müveleti jel után hiányzik a számérték: calculate"},
      {"calculate 5 +", "E2004", "[calculate]: hiba, müveleti jel után hiányzik a számérték: calculate 5 +"},
      {"calculate 5 plus", "E2004", "[calculate]: hiba, müveleti jel után hiányzik a számérték: calculate 5 plus"},
      {"calculate 5 plus 1", "E2006", "[calculate]: ismeretlen müveleti jel: calculate 5 plus 1"},
      {"calculate ~", "E2005", "[calculate]: számértékre hivatkozás nem sikerült: calculate ~"},
      {"calculate \xc3\xa9", "E2005", "[calculate]: számértékre hivatkozás nem sikerült: calculate \xc3\xa9"},
      {"calculate 1 / 0", "E2007", "[calculate]: nullával osztás vagy túlcsordulás: calculate 1 / 0"},
      {"calculate 1 % 0", "E2007", "[calculate]: nullával osztás vagy túlcsordulás: calculate 1 % 0"},
      {"calculate -2147483648 / -1", "E2007",
       "[calculate]: nullával osztás vagy túlcsordulás: calculate -2147483648 / -1"},
      {"calculate ?", "E2004", "[calculate]: hiba, müveleti jel után hiányzik a számérték: calculate ?"},
      {"calculate ?x", "E2004", "[calculate]: hiba, müveleti jel után hiányzik a számérték: calculate ?x"},
      {"calculate 1 + -", "E2004", "[calculate]: hiba, müveleti jel után hiányzik a számérték: calculate 1 + -"},
      {"calculate +", "E2004", "[calculate]: hiba, müveleti jel után hiányzik a számérték: calculate +"},
      {"calculate 2147483648", "E2004",
       "[calculate]: hiba, müveleti jel után hiányzik a számérték: calculate 2147483648"},
      {"calculate -2147483649", "E2004",
       "[calculate]: hiba, müveleti jel után hiányzik a számérték: calculate -2147483649"},
      {"calculate 99999999999999999999", "E2004",
       "[calculate]: hiba, müveleti jel után hiányzik a számérték: calculate 99999999999999999999"},
      {"calculate ?4294967297", "E2004",
       "[calculate]: hiba, müveleti jel után hiányzik a számérték: calculate ?4294967297"},
      {"calculate nosuch + 1", "E2014", "[calculate]: referencia chunk betöltése nem sikerült: nosuch"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    const std::string code_line = std::string("jar game element:: calculator:: Error code: ") + r.code;
    // The delivery is handed to the macro as an expression, since the report has to be raised
    // inside it.
    EXPECT_REPORT(report(r.message).c_str(), code_line.c_str(), deliver("calc.vesk/c", r.line));
  }
}

// The same kinds of mistake have codes of their own here: a missing number is E2001 in a condition
// but E2004 in a calculation.
TEST_F(Calculator, RefusedConditionsEndInTheirReports) {
  struct row {
    const char* condition;
    const char* code;
    std::string message;
  } rows[] = {
      {"", "E2001", "[on]: hiba, müveleti jel után hiányzik a számérték: "},
      {"1 ==", "E2001", "[on]: hiba, müveleti jel után hiányzik a számérték: 1 =="},
      {"~", "E2002", "[on]: számértékre hivatkozás nem értelmezhetö karaktert tartalmaz: ~"},
      {"1 x 2", "E2003", "[on]: ismeretlen müveleti jel: 1 x 2"},
      {"nosuch == 1", "E2009", "[on]: referencia chunk betöltése nem sikerült: nosuch"},
      {"# / 0", "E2008", "[on]: nullával osztás vagy túlcsordulás: # / 0"},
      {"? > 1", "E2001", "[on]: hiba, müveleti jel után hiányzik a számérték: ? > 1"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.condition);
    // Setting a bad condition raises no report, so this stands outside the expectation; the
    // refusal comes when "on" evaluates it.
    deliver("calc.vesk/c", std::string("condition ") + r.condition);
    const std::string code_line = std::string("jar game element:: calculator:: Error code: ") + r.code;
    EXPECT_REPORT(report(r.message).c_str(), code_line.c_str(), deliver("calc.vesk/c", "on"));
  }
}

}  // namespace
