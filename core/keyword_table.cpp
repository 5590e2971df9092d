/*
 * Linear scans over null-terminated tables. A miss leaves the index on the terminator, whose value
 * is the default, and get_value depends on that.
 */
#include "core/keyword_table.h"

#include <cstring>

namespace keyword_table {

int find(std::int32_t* index, const keyword_entry* table, const char* word) {
  std::int32_t i = 0;
  for (; table[i].word != nullptr; ++i) {
    if (std::strcmp(table[i].word, word) == 0) {
      *index = i;
      return 1;
    }
  }
  *index = i;
  return 0;
}

int find_value(std::int32_t* index, const keyword_entry* table, std::uint32_t value) {
  std::int32_t i = 0;
  // The terminator's value is not compared, so asking for the default value matches only an
  // ordinary entry that also holds it.
  for (; table[i].word != nullptr; ++i) {
    if (table[i].value == value) {
      *index = i;
      return 1;
    }
  }
  *index = i;
  return 0;
}

std::int32_t count(const keyword_entry* table) {
  std::int32_t i = 0;
  while (table[i].word != nullptr) ++i;
  return i;
}

int get_value(std::uint32_t* value, const keyword_entry* table, const char* word) {
  std::int32_t index;
  int found = find(&index, table, word);
  *value = table[index].value;
  return found;
}

const char* get_word(const keyword_entry* table, std::int32_t index) { return table[index].word; }

}  // namespace keyword_table
