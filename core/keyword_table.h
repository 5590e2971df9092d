// Keyword tables: constant arrays of {word, value} ended by an entry whose
// word is null; that entry's value is the table's default.
#pragma once

#include <cstdint>

struct keyword_entry {
  const char* word;
  std::uint32_t value;
};

namespace keyword_table {
// Exact, case-sensitive match in table order: 1 and the entry's index, or 0
// and the number of entries.
int find(std::int32_t* index, const keyword_entry* table, const char* word);
// The same by value.
int find_value(std::int32_t* index, const keyword_entry* table, std::uint32_t value);
std::int32_t count(const keyword_entry* table);
// The found entry's value, else the default; returns the found flag.
int get_value(std::uint32_t* value, const keyword_entry* table, const char* word);
// The word at index (null for the terminator).
const char* get_word(const keyword_entry* table, std::int32_t index);
}  // namespace keyword_table
