/*
 * Translates material names into a packed id and reads properties back out of it. Both lookups are
 * linear searches over fixed tables, and the row number found becomes one byte of the id, so
 * reordering rows changes the meaning of stored ids.
 */
#include "physics/material.h"

#include <cstring>

#include "core/command_line.h"
#include "core/report.h"
#include "render/texture/texture.h"

const material_surface_row material_surface_table[material_surface_rows] = {
    {"default", 0, 1.0f, 1}, {"normal", 0, 1.0f, 1}, {"metal", 0, 1.0f, 1},
    {"rock", 0, 1.0f, 1},    {"--- (last)", 0, 1.0f, 1},
};

const material_slide_row material_slide_table[material_slide_rows] = {
    {"no_slide", 0.0f},    {"slide_half", 0.25f}, {"slide", 0.5f},
    {"slide_double", 0.75f}, {"slide_full", 1.0f}, {"--- (last)", 0.0f},
};

namespace {

[[noreturn]] void unknown(const char* code, const char* format, const char* word) {
  report_begin("physics", "material", code);
  report_message_format(format, word);
  report_name_piece("");
  report_end();
}

}  // namespace

std::uint32_t material_get_id(const char* text) {
  command_line line;
  line.construct();
  line.add(text);
  const char* surface = line.next_word();
  if (surface == nullptr) return 0;
  std::uint32_t id = 0;
  // The loop stops at the last row without comparing it, so arriving there means the name was not
  // found, even if the text spells the closing row's name.
  int row = 0;
  while (row < material_surface_rows - 1 && std::strcmp(material_surface_table[row].name, surface) != 0) ++row;
  if (row == material_surface_rows - 1) unknown("E3435", "material_get_id: Nincs ilyen nevü anyag: %s !", surface);
  id = static_cast<std::uint32_t>(row);
  const char* slide = line.next_word();
  if (slide == nullptr) return id;
  row = 0;
  while (row < material_slide_rows - 1 && std::strcmp(material_slide_table[row].name, slide) != 0) ++row;
  if (row == material_slide_rows - 1)
    unknown("E3449", "material_get_id: Nincs ilyen nevü csúszosság anyag: %s !", slide);
  // "rock slide" finds rows 3 and 2 and gives 3 | 2 << 8 = 515.
  return id | static_cast<std::uint32_t>(row) << 8;
}

// The byte indexes the table unchecked, so ids have to come from material_get_id.
std::int32_t material_is_solid(std::uint32_t id) { return material_surface_table[id & 0xFF].solid == 1 ? 1 : 0; }

// For id 515 the shift leaves row 2, a slide of 0.5.
float material_get_slide(std::uint32_t id) { return material_slide_table[(id >> 8) & 0xFF].slide; }

void material_register() { texture_material_hook = &material_get_id; }
