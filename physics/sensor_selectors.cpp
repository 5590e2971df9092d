/*
 * Translates between selector numbers, the words that name them and the pairs of category and mask
 * bit that sensors work with. Selectors 1 to 15 run through categories 2, 3 and 4 in blocks, one
 * bit each, and 0 stands for -1 in both values. The reverse lookup and the word reader both rest
 * on sensor_select_category_and_mask, so the blocks are laid out there.
 */
#include "physics/sensor_selectors.h"

#include "core/command_line.h"
#include "core/report.h"

// Long and short words share a number, and the null word closes the table. Number 11 is valid but
// has no word.
const keyword_entry sensor_selector_words[] = {
    {"direct", 0},        {"d", 0},   {"gravity", 1},      {"g", 1},   {"stream", 2},       {"s", 2},
    {"upgrade", 3},       {"u", 3},   {"hurt", 4},         {"h", 4},   {"energy", 5},       {"en", 5},
    {"player", 6},        {"p", 6},   {"enemy", 7},        {"e", 7},   {"player_weapon", 8}, {"pw", 8},
    {"enemy_weapon", 9},  {"ew", 9},  {"player_info", 10}, {"pi", 10}, {"contact1", 12},    {"c1", 12},
    {"contact2", 13},     {"c2", 13}, {"contact3", 14},    {"c3", 14}, {"contact4", 15},    {"c4", 15},
    {nullptr, 0},
};

namespace {
constexpr const char* group_label = "game system";
constexpr const char* unit_label = "command line (inline)";
}  // namespace

// The bit counts from the start of the block: 7 lies in 3 to 10, which gives category 3 and mask 1
// << 4, or 16.
void sensor_select_category_and_mask(std::int32_t* category, std::int32_t* mask, std::int32_t selector) {
  if (selector >= 16 || selector < 0)
    fatal_report(group_label, unit_label, "E0000", "sensor_select_category_and_mask: Nem ismert szelektor !");
  if (selector == 0) {
    *category = -1;
    *mask = -1;
  } else if (selector <= 2) {
    *category = 2;
    *mask = 1 << (selector - 1);
  } else if (selector <= 10) {
    *category = 3;
    *mask = 1 << (selector - 3);
  } else {
    *category = 4;
    *mask = 1 << (selector - 11);
  }
}

std::int32_t sensor_get_category(std::int32_t selector) {
  std::int32_t category, mask;
  sensor_select_category_and_mask(&category, &mask, selector);
  return category;
}

std::int32_t sensor_get_mask(std::int32_t selector) {
  std::int32_t category, mask;
  sensor_select_category_and_mask(&category, &mask, selector);
  return mask;
}

std::int32_t sensor_get_selector_by_category_and_mask(std::int32_t category, std::int32_t mask) {
  std::int32_t base;
  switch (category) {
    case 2: base = 1; break;
    case 3: base = 3; break;
    case 4: base = 11; break;
    default:
      fatal_report(group_label, unit_label, "E5218", "sensor_get_selector_by_category_and_mask: Nem ismert kategoria !");
  }
  std::int32_t halvings = 0;
  // Counts the bit's position from 1: mask 16 takes 5 halvings, and 3 + 5 - 1 is selector 7. The
  // test for -1 ends the loop for negative masks, which never shift down to 0.
  for (std::int32_t m = mask; m != 0 && m != -1; m >>= 1) ++halvings;
  const std::int32_t selector = base + halvings - 1;
  std::int32_t back_category = 0, back_mask = 0;
  // Translating back catches masks of several bits: category 2 with mask 3 gives selector 2, whose
  // mask is 2.
  if (selector >= 1 && selector < 16) sensor_select_category_and_mask(&back_category, &back_mask, selector);
  if (selector < 1 || selector >= 16 || back_category != category || back_mask != mask)
    fatal_report(group_label, unit_label, "E3005",
                 "sensor_get_selector_by_category_and_mask: A megadott kategoria es mask nincs kezelve !");
  return selector;
}

std::uint32_t sensor_read_selectors(std::int32_t* category, std::int32_t* mask, command_line* line) {
  *category = -1;
  *mask = 0;
  for (const char* word = line->next_word(); word; word = line->next_word()) {
    std::uint32_t selector;
    if (!keyword_table::get_value(&selector, sensor_selector_words, word)) return 0;
    std::int32_t c, m;
    sensor_select_category_and_mask(&c, &m, std::int32_t(selector));
    // Masks can be joined only within one category: "hurt energy" gives category 3 and mask 2 | 4,
    // or 6, while "gravity hurt" fails. After a failure the outputs hold what was read so far.
    if (*category != -1 && c != *category) return 0;
    *mask |= m;
    *category = c;
  }
  // An empty line succeeds too, with category -1 and mask 0.
  return 1;
}
