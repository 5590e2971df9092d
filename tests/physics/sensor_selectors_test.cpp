// Sensor selectors: each selector to its category and mask and back, the
// words and lines of words, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/report_capture.h"
#include "physics/sensor_selectors.h"

namespace {

// Runs the sensor selector functions against tables written out here, so a change to any number,
// word or refusal text shows as a failing row. The first test walks the selectors 0 to 15 forward
// to category and mask and then back. The second sends text through read_line into
// sensor_read_selectors, which merges the words of one line into one category and one mask, and
// then compares the word table itself with the selector numbers. The last test expects each bad
// selector or pair to end in a report with its exact text and error code.
TEST(SensorSelectors, EverySelectorAndBack) {
  // The row index is the selector. Within a category the mask doubles from row to row: selector 3
  // is {3, 1}, selector 5 is {3, 4} and selector 10 is {3, 128}.
  const std::int32_t table[16][2] = {{-1, -1}, {2, 1},  {2, 2},  {3, 1},   {3, 2}, {3, 4}, {3, 8}, {3, 16},
                                     {3, 32},  {3, 64}, {3, 128}, {4, 1}, {4, 2}, {4, 4}, {4, 8}, {4, 16}};
  for (std::int32_t s = 0; s < 16; ++s) {
    SCOPED_TRACE(s);
    std::int32_t category = 0, mask = 0;
    sensor_select_category_and_mask(&category, &mask, s);
    EXPECT_EQ(category, table[s][0]);
    EXPECT_EQ(mask, table[s][1]);
    EXPECT_EQ(sensor_get_category(s), category);
    EXPECT_EQ(sensor_get_mask(s), mask);
    // Selector 0 has no way back: its pair {-1, -1} is refused as an unknown category, as the
    // refusals below check.
    if (s > 0) {
      EXPECT_EQ(sensor_get_selector_by_category_and_mask(category, mask), s);
    }
  }
  EXPECT_EQ(sensor_get_mask(sensor_gravity_selector), 1);
}

std::uint32_t read_line(const char* text, std::int32_t* category, std::int32_t* mask) {
  command_line line;
  line.construct();
  // Empty text adds nothing, so the reader gets a line that has been constructed but holds no
  // word.
  if (*text) line.add(text);
  return sensor_read_selectors(category, mask, &line);
}

TEST(SensorSelectors, LinesOfWords) {
  struct row {
    const char* line;
    std::uint32_t result;
    std::int32_t category, mask;
  };
  // Masks of one category are or-ed together: gravity 1 and stream 2 give 3, and contact1 to
  // contact4 give 2 + 4 + 8 + 16 = 30.
  const row rows[] = {
      {"", 1, -1, 0},
      {"direct", 1, -1, -1},
      {"d", 1, -1, -1},
      {"gravity stream", 1, 2, 3},
      {"g,s", 1, 2, 3},
      {"upgrade hurt energy player enemy player_weapon enemy_weapon player_info", 1, 3, 255},
      {"u h en p e pw ew pi", 1, 3, 255},
      {"contact1 c2 contact3 c4", 1, 4, 30},
      {"hurt gravity", 0, 3, 2},  // categories 3 and 2 mixed: what was read stays
      {"direct hurt", 1, 3, -1},  // "direct" sets no category; its mask keeps every bit
      {"hurt direct", 0, 3, 2},
      {"hurt Gravity", 0, 3, 2},  // the words are case-sensitive
      {"stream nothing", 0, 2, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    // 99 occurs in no row, so an output the reader failed to write would show.
    std::int32_t category = 99, mask = 99;
    EXPECT_EQ(read_line(r.line, &category, &mask), r.result);
    EXPECT_EQ(category, r.category);
    EXPECT_EQ(mask, r.mask);
  }
  // Each word alone: its selector's category and mask.
  for (std::int32_t i = 0; sensor_selector_words[i].word; ++i) {
    const keyword_entry& w = sensor_selector_words[i];
    SCOPED_TRACE(w.word);
    std::int32_t category = 99, mask = 99;
    EXPECT_EQ(read_line(w.word, &category, &mask), 1u);
    EXPECT_EQ(category, sensor_get_category(std::int32_t(w.value)));
    EXPECT_EQ(mask, sensor_get_mask(std::int32_t(w.value)));
    // Two words per selector give i / 2, until the gap at 11 shifts the rest by one: index 21 is
    // selector 10, index 22 is 11 + 1 = 12, and the last index, 29, is 14 + 1 = 15.
    EXPECT_EQ(i / 2 + (w.value > 11 ? 1 : 0), std::int32_t(w.value)) << "long word, then short, in selector order";
  }
  // Selector 11 (category 4, mask 1) exists but no word names it.
  std::int32_t index;
  EXPECT_EQ(keyword_table::find_value(&index, sensor_selector_words, 11), 0);
  EXPECT_EQ(keyword_table::count(sensor_selector_words), 30);
}

TEST(SensorSelectors, Refusals) {
  const std::string head = "game system:: command line (inline):: ";
  struct row {
    const char* code;
    const char* text;
    std::int32_t category, mask, selector;  // selector >= 0: selector refused
  };
  // The E3005 rows have a known category but no single matching mask: two bits at once, a bit that
  // category 2 lacks, no bit, and a negative value.
  const row rows[] = {
      {"E0000", "sensor_select_category_and_mask: Nem ismert szelektor !", 0, 0, 16},
      {"E5218", "sensor_get_selector_by_category_and_mask: Nem ismert kategoria !", 5, 1, -1},
      {"E5218", "sensor_get_selector_by_category_and_mask: Nem ismert kategoria !", -1, -1, -1},
      {"E3005", "sensor_get_selector_by_category_and_mask: A megadott kategoria es mask nincs kezelve !", 3, 3, -1},
      {"E3005", "sensor_get_selector_by_category_and_mask: A megadott kategoria es mask nincs kezelve !", 2, 4, -1},
      {"E3005", "sensor_get_selector_by_category_and_mask: A megadott kategoria es mask nincs kezelve !", 3, 0, -1},
      {"E3005", "sensor_get_selector_by_category_and_mask: A megadott kategoria es mask nincs kezelve !", 3, -8, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.code) + " " + std::to_string(r.category) + " " + std::to_string(r.mask));
    const std::string text = head + r.text + " ";
    const std::string code = head + "Error code: " + r.code;
    if (r.selector >= 0) {
      EXPECT_REPORT(text.c_str(), code.c_str(), sensor_get_mask(r.selector));
    } else {
      EXPECT_REPORT(text.c_str(), code.c_str(), sensor_get_selector_by_category_and_mask(r.category, r.mask));
    }
  }
  // A negative selector names no row either.
  EXPECT_REPORT((head + "sensor_select_category_and_mask: Nem ismert szelektor ! ").c_str(),
                (head + "Error code: E0000").c_str(), sensor_get_category(-1));
}

}  // namespace
