// The text font: 59 character objects (pieces loaded from chunks whose names
// share one prefix) and the strings laid out with them, handed to the
// renderer as dynamic pieces in the world or over the view. It draws
// nothing itself and owns no connect point. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/vector.h"

struct piece;

constexpr int text_font_character_count = 59;
constexpr int text_font_background = 37;
// The prefix as the "font" command gives it: at most 259 characters.
constexpr int text_font_prefix_size = 260;
// The longest file or chunk part of a chunk name.
constexpr int text_font_name_part_maximum = 32;

// One glyph of a placed string: a private copy of a character object and its
// offset from the string's position.
struct placed_glyph {
  piece* glyph;
  vector offset;
};

struct placed_string {
  placed_string* previous;
  placed_string* next;
  vector position;      // y lowered by the font's baseline when made
  float transparency;   // 1.0 when made
  float width;          // the greatest glyph end x
  std::int32_t glyph_count;

  placed_glyph* glyphs() { return reinterpret_cast<placed_glyph*>(this + 1); }
  placed_string* set_transparency(float value) {
    transparency = value;
    return this;
  }
  vector* set_position(const vector* p) {
    position = *p;
    return &position;
  }
  placed_string* center() {
    position.x -= width * 0.5f;
    return this;
  }
  placed_string* align_right() {
    position.x -= width;
    return this;
  }
  // Narrows the glyphs and their places along x so that the string is at
  // most `most` wide; a narrower string, or a width not above 0, stays.
  placed_string* squeeze_to(float most);
};
static_assert(sizeof(placed_string) % alignof(placed_glyph) == 0);

// The bytes of a record for a text of `length` characters: the head and one
// entry per character (no character makes more than one glyph).
constexpr std::int64_t placed_string_size(std::int64_t length) {
  return std::int64_t(sizeof(placed_string)) + length * std::int64_t(sizeof(placed_glyph));
}

namespace text_placement {
constexpr std::uint32_t world = 0;
constexpr std::uint32_t screen = 1;
}  // namespace text_placement

struct text_font {
  std::uint32_t loaded;
  char prefix[text_font_prefix_size];
  piece* characters[text_font_character_count];
  float advances[text_font_character_count];
  float line_height;
  float baseline;
  float scale;
  placed_string* strings;  // newest first
  vector offset;
  std::uint32_t placement_mode;

  void init();
  void release();
  // Loads the 59 character objects from "<prefix><name>"; fatal on failure.
  void set_font(const char* new_prefix, float design_height, float design_baseline, float projected_height);
  void unload();
  placed_string* add_string(const char* text, const vector* position);
  void remove_string(placed_string* record);
  void remove_all_strings();
  void set_offset(const vector* v, std::uint32_t mode) {
    offset = *v;
    placement_mode = mode;
  }
  // Every glyph of every string into this frame's dynamic objects of the
  // room being drawn, placed for the scene control's active camera.
  void project_strings();

 private:
  void destroy_characters();
};

// The chunk name of character `index` behind the prefix, into out (of
// `size` bytes): 1, or 0 when the name does not fit or its file or chunk part
// passes 32 characters.
std::int32_t text_font_chunk_name(char* out, std::size_t size, const char* prefix, std::int32_t index);
// The character index that a text character uses, or -1.
std::int32_t text_font_character_index(unsigned char c);
