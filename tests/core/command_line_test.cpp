/*
 * Checks how a command line is split into words, scanned for numbers, extended and dispatched, and
 * how keyword tables are searched. Reading cuts the line's own text with NULs and advances
 * read_position, while get_text and get_rest turn the cuts back into blanks. The capacity tests
 * sit on both sides of the 259-character limit and compare the complete refusal report. Dispatch
 * builds on the same word reading, and its tests use a small unit that records what its handlers
 * saw.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/keyword_table.h"
#include "report_capture.h"

namespace {

// Calls construct() before add(), which needs an initialised line. The first word gets no blank in
// front, so the text is stored exactly as given.
command_line line_of(const char* text) {
  command_line line;
  line.construct();
  line.add(text);
  return line;
}

// A line of exactly n characters (n <= 258): one word of 'a's.
command_line line_of_length(std::size_t n) {
  command_line line;
  line.construct();
  // For n = 0 nothing is added and the line stays as construct() left it.
  if (n > 0) line.add(std::string(n, 'a').c_str());
  return line;
}

// Takes the line by reference because reading cuts it and moves its read position. The words are
// copied, so they survive a later get_text.
std::vector<std::string> words_of(command_line& line) {
  std::vector<std::string> words;
  while (char* w = line.next_word()) words.push_back(w);
  return words;
}

// A run of mixed separators counts as one, so ",," and " ,  " yield no empty words. Once the end
// is reached, further reads keep answering null.
TEST(CommandLineTest, WordsAreSplitOnBlanksTabsLineFeedsCommasAndNuls) {
  command_line line = line_of("on, off\tx\ny,,z ,  w");
  EXPECT_EQ(words_of(line), (std::vector<std::string>{"on", "off", "x", "y", "z", "w"}));
  EXPECT_EQ(line.next_word(), nullptr);
  EXPECT_EQ(line.read_position, line.length);

  command_line separators = line_of(" ,\t\n, ");
  EXPECT_EQ(separators.next_word(), nullptr);
}

TEST(CommandLineTest, WordsPointIntoTheLineAndGetTextUndoesTheCuts) {
  command_line line = line_of("set speed,12.5");
  char* first = line.next_word();
  EXPECT_EQ(first, line.text);
  EXPECT_STREQ(line.next_word(), "speed");
  EXPECT_EQ(line.text[9], '\0');  // the comma became the cut
  // Both cuts, at 3 and 9, come back as blanks, so the original comma is not restored. The call
  // also moves the read position to the end.
  EXPECT_STREQ(line.get_text(), "set speed 12.5");
  EXPECT_EQ(line.read_position, line.length);
  EXPECT_EQ(line.next_word(), nullptr);

  // Read again from the start: earlier cuts do not disturb reading.
  command_line again = line_of("a b c");
  EXPECT_STREQ(again.next_word(), "a");
  EXPECT_STREQ(again.next_word(), "b");
  // The NULs at 1 and 3 are still in the text and are now skipped as separators.
  again.read_position = 0;
  EXPECT_EQ(words_of(again), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CommandLineTest, GetRestReturnsTheRestAsOneText) {
  command_line line = line_of("say hello,  big world");
  EXPECT_STREQ(line.next_word(), "say");
  EXPECT_STREQ(line.next_word(), "hello");
  EXPECT_STREQ(line.next_word(), "big");
  // The cuts at 9 and 15 lie inside the rest. The one at 9 joins the two blanks after it, which
  // gives the three blanks expected below.
  line.read_position = 4;  // back to "hello"
  char* rest = nullptr;
  EXPECT_EQ(line.get_rest(&rest), 1);
  EXPECT_STREQ(rest, "hello   big world");
  EXPECT_EQ(line.read_position, line.length);
  EXPECT_EQ(line.get_rest(&rest), 0);

  command_line trailing = line_of("word ,, ");
  trailing.next_word();
  // Only separators remain after "word", which counts as no rest.
  EXPECT_EQ(trailing.get_rest(&rest), 0);
}

TEST(CommandLineTest, NumbersAreScannedWithinTheirRange) {
  command_line line = line_of("1.5 -7 abc 99999999999 2147483647 -2147483648 12abc");
  float f = -1.0f;
  std::int32_t l = -1;
  EXPECT_EQ(line.next_float(&f), 1);
  EXPECT_EQ(f, 1.5f);
  line.next_long(&l);
  EXPECT_EQ(l, -7);
  // Set to a value the scan cannot produce here, so the 0 below proves that next_long wrote it.
  l = -1;
  line.next_long(&l);
  EXPECT_EQ(l, 0);  // not a number
  l = -1;
  line.next_long(&l);
  EXPECT_EQ(l, 0);  // outside the 32-bit range
  line.next_long(&l);
  EXPECT_EQ(l, INT32_MAX);
  line.next_long(&l);
  EXPECT_EQ(l, INT32_MIN);
  line.next_long(&l);
  EXPECT_EQ(l, 12);  // the number at the word's start, as a scan gives
  l = -1;
  line.next_long(&l);
  EXPECT_EQ(l, 0);  // the end
  f = 3.0f;
  EXPECT_EQ(line.next_float(&f), 0);
  EXPECT_EQ(f, 3.0f);  // unchanged at the end

  command_line text = line_of("x");
  f = 3.0f;
  // The result tells whether a word was there, not whether it was a number: "x" answers 1 and
  // stores 0.
  EXPECT_EQ(text.next_float(&f), 1);
  EXPECT_EQ(f, 0.0f);
}

TEST(CommandLineTest, AddBuildsALineThatReadsBack) {
  command_line line;
  line.construct();
  line.add("move");
  line.add(std::int32_t{-12});
  // Floats are written with ten decimals; 2.25 is exact in binary, so it reads back equal.
  line.add(2.25f);
  line.add(std::int32_t{INT32_MIN});
  EXPECT_STREQ(line.text, "move -12 2.2500000000 -2147483648");
  EXPECT_EQ(line.length, std::strlen(line.text));
  // Adding leaves the read position alone, so the line can be read from its start.
  EXPECT_EQ(line.read_position, 0u);
  EXPECT_STREQ(line.next_word(), "move");
  std::int32_t l;
  float f;
  line.next_long(&l);
  EXPECT_EQ(l, -12);
  line.next_float(&f);
  EXPECT_EQ(f, 2.25f);

  command_line first;
  first.construct();
  first.add(std::int32_t{5});
  EXPECT_STREQ(first.text, " 5");  // numbers always get their blank

  line.clear();
  EXPECT_EQ(line.length, 0u);
  EXPECT_EQ(line.read_position, 0u);
  EXPECT_STREQ(line.text, "");
}

TEST(CommandLineTest, AddOfAWordOfTheLineItselfKeepsTheLineEnded) {
  // The last word's terminator is the line's own NUL, which the blank in
  // front of the new word overwrites.
  command_line line = line_of("go north");
  line.next_word();
  char* last = line.next_word();
  // Fills everything behind the terminator with '#', so a copy that lost its end would run into
  // visible garbage instead of a chance zero.
  std::memset(line.text + line.length + 1, '#', command_line::text_size - line.length - 1);
  line.add(last);
  // 8 characters, one blank and the 5 of "north".
  EXPECT_EQ(line.length, 14u);
  EXPECT_EQ(line.text[line.length], '\0');
  EXPECT_STREQ(line.get_text(), "go north north");
}

TEST(CommandLineTest, ItemsThatFitUpToTheLast259thCharacter) {
  command_line word = line_of_length(258);
  EXPECT_EQ(word.length, 258u);

  command_line two = line_of_length(200);
  // 200 + 1 blank + 58 = 259, exactly full.
  two.add(std::string(58, 'b').c_str());
  EXPECT_EQ(two.length, 259u);

  command_line number = line_of_length(247);
  // A blank and the 11 characters of "-2147483648" bring 247 to 259.
  number.add(std::int32_t{INT32_MIN});
  EXPECT_EQ(number.length, 259u);

  command_line real = line_of_length(238);
  real.add(999999936.0f);  // " 999999936.0000000000": 21 characters
  EXPECT_EQ(real.length, 259u);
  EXPECT_EQ(real.text[259], '\0');
  real = line_of_length(238);
  // The minus sign takes the place of one digit, so this also needs 21 characters with its blank.
  real.add(-99999992.0f);
  EXPECT_EQ(real.length, 259u);
}

const char* const group_labels = "game system:: command line (inline):: ";

// Builds the expected report: the labels, the message, then the unread part of the line in
// "(command:...)".
std::string refusal(const char* message, const std::string& line) {
  return std::string(group_labels) + message + "(command:" + line + ") ";
}

TEST(CommandLineTest, AddOfAWordThatDoesNotFitEndsInE1051) {
  static std::string long_word(256, 'w');
  static std::string text =
      refusal(("add(char *): Nem fer be az adat (" + long_word + ") a parancssorba !").c_str(), "abc");
  // 3 + 1 blank + 256 = 260, one character too many.
  EXPECT_REPORT(text.c_str(), "game system:: command line (inline):: Error code: E1051", {
    command_line line = line_of("abc");
    line.add(long_word.c_str());
  });
  static std::string first_word(259, 'w');
  static std::string first_text =
      refusal(("add(char *): Nem fer be az adat (" + first_word + ") a parancssorba !").c_str(), "");
  // The blank is counted even on an empty line, where none is stored: 1 + 259 = 260 is refused,
  // while a first word of 258 fits.
  EXPECT_REPORT(first_text.c_str(), nullptr, {
    command_line line;
    line.construct();
    line.add(first_word.c_str());
  });
}

TEST(CommandLineTest, AddOfALongThatDoesNotFitEndsInE1052) {
  static std::string text =
      refusal("add(long): Nem fer be az adat (-5) a parancssorba !", std::string(248, 'a'));
  // " -5" would fit behind 248 characters, but a long reserves 12 whatever its value, and 248 + 12
  // = 260.
  EXPECT_REPORT(text.c_str(), "game system:: command line (inline):: Error code: E1052", {
    command_line line = line_of_length(248);
    line.add(std::int32_t{-5});
  });
}

TEST(CommandLineTest, AddOfAFloatThatDoesNotFitEndsInE1053) {
  static std::string full =
      refusal("add(float_type): Nem fer be az adat (1.000000) a parancssorba !", std::string(239, 'a'));
  // The same fixed reserve for a float: 239 + 21 = 260, although " 1.0000000000" needs only 13.
  // The message shows six decimals, the line ten.
  EXPECT_REPORT(full.c_str(), "game system:: command line (inline):: Error code: E1053", {
    command_line line = line_of_length(239);
    line.add(1.0f);
  });
  // 1e30 needs far more than the 21 characters reserved for a float: refused
  // even on an empty line, and never written past the line.
  static std::string huge =
      refusal("add(float_type): Nem fer be az adat (1000000015047466219876688855040.000000) a parancssorba !", "");
  EXPECT_REPORT(huge.c_str(), nullptr, {
    command_line line;
    line.construct();
    line.add(1e30f);
  });
  static std::string nearly_full = refusal(
      "add(float_type): Nem fer be az adat (1000000015047466219876688855040.000000) a parancssorba !",
      std::string(230, 'a'));
  // 230 + 21 = 251 would pass a check of the reserve alone, yet the text with its blank takes 43
  // characters and would reach 273.
  EXPECT_REPORT(nearly_full.c_str(), nullptr, {
    command_line line = line_of_length(230);
    line.add(1e30f);
  });
  static std::string billion =
      refusal("add(float_type): Nem fer be az adat (1000000000.000000) a parancssorba !", "x");
  // " 1000000000.0000000000" is 22 characters, one above the reserve, so it is refused on a nearly
  // empty line. The float just below it, 999999936, is accepted above.
  EXPECT_REPORT(billion.c_str(), nullptr, {
    command_line line = line_of("x");
    line.add(1e9f);
  });
}

TEST(CommandLineTest, RefusalQuotesTheLineFromItsReadPosition) {
  static std::string text = refusal(("add(char *): Nem fer be az adat (" + std::string(250, 'w') + ") a parancssorba !").c_str(),
                                    "two three");
  // The word already read is left out of the quote, but still takes up room: 13 + 1 + 250 = 264.
  EXPECT_REPORT(text.c_str(), nullptr, {
    command_line line = line_of("one two three");
    line.next_word();
    line.add(std::string(250, 'w').c_str());
  });
}

// ---- Dispatch ------------------------------------------------------------

struct switch_unit {
  int on_calls = 0;
  std::int32_t value = 0;
  // Where the handler found the read position: behind the command word, ready for its arguments.
  std::uint32_t position_seen = 0;

  static std::int32_t on(void* unit, command_line* line) {
    static_cast<switch_unit*>(unit)->on_calls++;
    static_cast<switch_unit*>(unit)->position_seen = line->read_position;
    // A value other than 0 or 1, to show that dispatch answers 1 for a handled word and does not
    // pass on the handler's result.
    return 7;
  }
  static std::int32_t set(void* unit, command_line* line) {
    line->next_long(&static_cast<switch_unit*>(unit)->value);
    return 0;
  }
};

// Ends with a null row, which stops the search.
const command_entry switch_table[] = {
    {"on", switch_unit::on},
    {"set", switch_unit::set},
    {nullptr, nullptr},
};

TEST(CommandLineDispatchTest, RunsTheFirstWordsHandlerAndRestoresTheReadPosition) {
  switch_unit unit;
  command_line line = line_of("  set 42");
  EXPECT_EQ(line.dispatch(&unit, switch_table), 1);
  EXPECT_EQ(unit.value, 42);
  // The handler read up to the end, but dispatch puts the position back to where it started.
  EXPECT_EQ(line.read_position, 0u);

  command_line on = line_of("on");
  EXPECT_EQ(on.dispatch(&unit, switch_table), 1);
  EXPECT_EQ(unit.on_calls, 1);
  EXPECT_EQ(unit.position_seen, 2u);
}

TEST(CommandLineDispatchTest, UnknownWordAnswers0AndLeavesTheLineToQuote) {
  switch_unit unit;
  command_line line = line_of("ON now");  // case counts
  EXPECT_EQ(line.dispatch(&unit, switch_table), 0);
  EXPECT_EQ(unit.on_calls, 0);
  EXPECT_EQ(line.read_position, 0u);
  // The cut behind "ON" is undone as well, so the caller can quote the whole line.
  EXPECT_STREQ(line.get_text(), "ON now");

  command_line empty = line_of(" , ");
  // A line without words answers 1 and runs nothing, so it is not mistaken for an unknown command.
  EXPECT_EQ(empty.dispatch(&unit, switch_table), 1);
  EXPECT_EQ(unit.on_calls, 0);
  command_line nothing;
  nothing.construct();
  EXPECT_EQ(nothing.dispatch(&unit, switch_table), 1);
}

TEST(CommandLineDispatchTest, DispatchFromTheMiddleOfALine) {
  switch_unit unit;
  command_line line = line_of("prefix set 9");
  line.next_word();
  std::uint32_t at = line.read_position;
  EXPECT_EQ(line.dispatch(&unit, switch_table), 1);
  EXPECT_EQ(unit.value, 9);
  // Restored to the position before the call, not to the start of the line.
  EXPECT_EQ(line.read_position, at);
}

// ---- Keyword tables ------------------------------------------------------

const keyword_entry keys[] = {
    {"left", 10}, {"right", 20}, {"up", 30}, {"right", 40}, {nullptr, 99},
};

TEST(KeywordTableTest, FindGetValueAndDefault) {
  std::int32_t index = -1;
  EXPECT_EQ(keyword_table::find(&index, keys, "right"), 1);
  EXPECT_EQ(index, 1);  // the first match
  EXPECT_EQ(keyword_table::find(&index, keys, "Right"), 0);
  // A failed search leaves the index of the closing row, here 4.
  EXPECT_EQ(index, 4);
  EXPECT_EQ(keyword_table::find_value(&index, keys, 30), 1);
  EXPECT_EQ(index, 2);
  // 99 stands in the closing row, which is not an entry and so does not match.
  EXPECT_EQ(keyword_table::find_value(&index, keys, 99), 0);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(keyword_table::count(keys), 4);

  std::uint32_t value = 0;
  EXPECT_EQ(keyword_table::get_value(&value, keys, "up"), 1);
  EXPECT_EQ(value, 30u);
  EXPECT_EQ(keyword_table::get_value(&value, keys, "down"), 0);
  // For an unknown word the closing row's value serves as the default, although the answer is 0.
  EXPECT_EQ(value, 99u);

  EXPECT_STREQ(keyword_table::get_word(keys, 0), "left");
  EXPECT_EQ(keyword_table::get_word(keys, 4), nullptr);

  // A table of just the closing row is valid: it has no entries and still supplies its default.
  const keyword_entry empty[] = {{nullptr, 5}};
  EXPECT_EQ(keyword_table::count(empty), 0);
  EXPECT_EQ(keyword_table::get_value(&value, empty, "x"), 0);
  EXPECT_EQ(value, 5u);
}

}  // namespace
