// The parameter lines of an element type as one table that its loader and
// its saver (where the type saves) both read: each line's key, the kind of
// its value, what the unit does with a value read and what it writes back.
// Reading and writing follow the form of the project file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/active_chunk.h"
#include "elements/logic/element_frame.h"

struct project_file;

enum class element_line_kind { real, whole, text };

struct element_line_value {
  float real;
  std::int32_t whole;
  char text[element_text_size];
};

template <class Unit>
struct element_line {
  const char* key;
  element_line_kind kind;
  void (*apply)(Unit* unit, const element_line_value* value);
  // The value to write (whole or text) into the file being saved; null for
  // a type that does not save.
  void (*take)(Unit* unit, project_file* file, element_line_value* value) = nullptr;
};

// Reads line `index` of `table` in the form of the file and applies it; 0
// past the table's last line.
template <class Unit, std::size_t N>
int element_read_table_line(Unit* unit, project_file* file, std::int32_t index, const element_line<Unit> (&table)[N]) {
  if (index < 0 || static_cast<std::size_t>(index) >= N) return 0;
  const element_line<Unit>& line = table[index];
  element_line_value value{};
  switch (line.kind) {
    case element_line_kind::real:
      value.real = element_read_float(file, line.key);
      break;
    case element_line_kind::whole:
      value.whole = element_read_long(file, line.key);
      break;
    case element_line_kind::text:
      element_read_text(file, line.key, value.text);
      break;
  }
  line.apply(unit, &value);
  return 1;
}

// The chunk's parameter lines in order; a line past the table's last one is
// the type's "too many lines" report, after the lines before it applied.
template <class Unit, std::size_t N>
void element_load_table(Unit* unit, const element_type* type, const active_chunk_context* context, project_file* file,
                        const element_line<Unit> (&table)[N]) {
  for (std::uint32_t i = 0; i < context->parameter_lines; ++i)
    if (!element_read_table_line(unit, file, static_cast<std::int32_t>(i), table))
      element_too_many_lines(&unit->head, type);
}

// A save pass over the table: the lines written (size null) or their binary
// sizes added to *size; past the table's last line the type's report.
template <class Unit, std::size_t N>
void element_save_table(Unit* unit, const element_type* type, const active_chunk_context* context, project_file* file,
                        std::int32_t* size, const char* what, const element_line<Unit> (&table)[N]) {
  for (std::uint32_t i = 0; i < context->parameter_lines; ++i) {
    if (i >= N) element_save_too_many_lines(&unit->head, type, what);
    const element_line<Unit>& line = table[i];
    element_line_value value{};
    line.take(unit, file, &value);
    if (line.kind == element_line_kind::whole)
      element_save_long(file, size, line.key, value.whole);
    else
      element_save_text(file, size, line.key, value.text);
  }
}
