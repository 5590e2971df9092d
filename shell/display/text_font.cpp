/*
 * Builds a font from one 3D object per character and writes strings as rows of cloned objects.
 * set_font loads and scales the objects and measures their advances; add_string clones them into a
 * record on the font's list; project_strings places each clone before the active camera and hands
 * it to the scene control. init has to run first, and a font has to be set before any string with
 * characters is added. The font owns its character pieces, and each string record owns its clones
 * until it is removed.
 */
#include "shell/display/text_font.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/chunk_connect.h"
#include "core/report.h"
#include "render/scene/camera.h"
#include "render/scene/piece.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"

namespace {

constexpr const char* group_label = "game device";
constexpr const char* unit_label = "text";

// The names behind the prefix of indices 36 to 58.
constexpr const char* named_characters[text_font_character_count - 36] = {
    "space",       "background", "open_bracket", "close_bracket", "question", "line",        "minus",
    "semicolon",   "backslash",  "star",         "dollar",        "equal",    "exclamation", "hash",
    "smaller",     "biger",      "doublepoint",  "slash",         "plus",     "point",       "colon",
    "and",         "apostrophe"};

// The format has to take exactly one string argument.
[[noreturn]] void font_fatal(const char* code, const char* format, const char* argument) {
  report_begin(group_label, unit_label, code);
  report_message_format(format, argument);
  report_name_piece("");
  report_end();
}

// A name's file part (before the first "/") and chunk part must each fit a
// chunk name.
std::int32_t name_parts_fit(const char* name) {
  const char* slash = std::strchr(name, '/');
  const std::size_t file_part = slash ? std::size_t(slash - name) : 0;
  const std::size_t chunk_part = slash ? std::strlen(slash + 1) : std::strlen(name);
  return file_part <= text_font_name_part_maximum && chunk_part <= text_font_name_part_maximum ? 1 : 0;
}

}  // namespace

// Index 10 with the prefix "menu.vesk/" gives "menu.vesk/a", and 36 gives "menu.vesk/space". The
// result is 0 if the name was cut short or a part is too long; out then still holds what was
// formed, which set_font uses in its report.
std::int32_t text_font_chunk_name(char* out, std::size_t size, const char* prefix, std::int32_t index) {
  int n;
  if (index >= 0 && index <= 9)
    n = std::snprintf(out, size, "%s%c", prefix, char('0' + index));
  else if (index >= 10 && index <= 35)
    n = std::snprintf(out, size, "%s%c", prefix, char('a' + index - 10));
  else if (index >= 36 && index < text_font_character_count)
    n = std::snprintf(out, size, "%s%s", prefix, named_characters[index - 36]);
  else
    n = std::snprintf(out, size, "%snotdefined", prefix);
  if (n < 0 || std::size_t(n) >= size) return 0;
  return name_parts_fit(out);
}

// The numbers have to match the order of named_characters: '*' gives 45, entry 9, "star". Upper
// and lower case share a piece, as do the three kinds of bracket and the two quotes. Bytes outside
// the listed ones give -1, which add_string treats as fatal.
std::int32_t text_font_character_index(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return 10 + (c - 'a');
  if (c >= 'A' && c <= 'Z') return 10 + (c - 'A');
  switch (c) {
    case ' ': return 36;
    case '(': case '[': case '{': return 38;
    case ')': case ']': case '}': return 39;
    case '?': return 40;
    case '_': return 41;
    case '-': return 42;
    case ',': return 43;
    case '\\': return 44;
    case '*': return 45;
    case '$': return 46;
    case '=': return 47;
    case '!': return 48;
    case '#': return 49;
    case '<': return 50;
    case '>': return 51;
    case ':': return 52;
    case '/': return 53;
    case '+': return 54;
    case '.': return 55;
    case ';': return 56;
    case '&': return 57;
    case '\'': case '"': return 58;
    default: return -1;
  }
}

// Only sets fields and frees nothing, so it is for a new font, not for one that still holds pieces
// or strings.
void text_font::init() {
  loaded = 0;
  prefix[0] = '\0';
  for (int i = 0; i < text_font_character_count; ++i) {
    characters[i] = nullptr;
    advances[i] = 0.0f;
  }
  line_height = baseline = 0.0f;
  scale = 1.0f;
  strings = nullptr;
  offset = vector{0.0f, 0.0f, 0.0f};
  placement_mode = text_placement::world;
}

// Skips null entries, so it also clears a font that set_font has filled only in part.
void text_font::destroy_characters() {
  for (int i = 0; i < text_font_character_count; ++i) {
    if (characters[i]) characters[i]->destroy();
    characters[i] = nullptr;
  }
  loaded = 0;
}

// Drops strings even if no font is loaded, whereas unload does nothing in that case.
void text_font::release() {
  remove_all_strings();
  if (loaded) destroy_characters();
}

void text_font::unload() {
  if (!loaded) return;
  destroy_characters();
  remove_all_strings();
}

// Replacing a loaded font also removes its strings. With a design height of 88, a baseline of 66
// and a projected height of 24, the scale is 24 / 88, the line height 24 and the baseline 18. A
// design height of 0 gives scale 1.
void text_font::set_font(const char* new_prefix, float design_height, float design_baseline, float projected_height) {
  unload();
  std::snprintf(prefix, sizeof prefix, "%s", new_prefix);
  scale = design_height != 0.0f ? projected_height / design_height : 1.0f;
  line_height = design_height * scale;
  baseline = design_baseline * scale;
  // The prefix and the longest name behind it, terminated.
  char name[text_font_prefix_size + 16];
  for (std::int32_t index = 0; index < text_font_character_count; ++index) {
    if (!text_font_chunk_name(name, sizeof name, prefix, index)) {
      // A name that no chunk can have: the load failure, named as far as it
      // was formed.
      name[sizeof name - 1] = '\0';
      font_fatal("E4445", "set_font: Nem tudjuk betölteni a fontot: %s !", name);
    }
    char names[sizeof name];
    std::memcpy(names, name, sizeof name);  // load cuts its list in place
    chunk_connect connection;
    connection.init();
    if (!connection.load(names)) {
      connection.destroy();
      font_fatal("E4445", "set_font: Nem tudjuk betölteni a fontot: %s !", name);
    }
    if (!connection.is_object2()) {
      connection.destroy();
      font_fatal("E4446", "set_font: Ez font nem object: %s !", name);
    }
    auto* object = static_cast<piece*>(connection.get_object());
    // A skipped object has no piece: it has no vertex either.
    if (!object || object->vertex_count == 0) {
      connection.destroy();
      font_fatal("E4447", "set_font: Nincs a font-ban vertex, igy nincs mérete: %s !", name);
    }
    // The font keeps a clone, because the connection the object came from is destroyed before the
    // next character.
    piece* copy = object->clone();
    float lowest = 1e10f, highest = -1e10f;
    for (std::uint32_t v = 0; v < copy->vertex_count; ++v) {
      lowest = std::fmin(lowest, copy->points[v].x);
      highest = std::fmax(highest, copy->points[v].x);
    }
    // The advance is the extent of the points along x, without added spacing: an object 44 wide at
    // scale 24 / 88 advances by 12.
    advances[index] = (highest - lowest) * scale;
    characters[index] = copy;
    vector* axes[3] = {&copy->place.axis_x, &copy->place.axis_y, &copy->place.axis_z};
    // Scaling the kept piece once gives every later clone the projected size.
    for (vector* a : axes) *a = vector{a->x * scale, a->y * scale, a->z * scale};
    copy->flags |= piece_flag::position_only | piece_flag::camera_space;
    connection.destroy();
    // The background is stretched by its advance: a flat one would divide
    // by zero in every background request.
    if (index == text_font_background && !(advances[index] != 0.0f)) {
      // loaded is still 0 here, so release would pass over the pieces made so far.
      destroy_characters();
      font_fatal("E4447", "set_font: Nincs a font-ban vertex, igy nincs mérete: %s !", name);
    }
  }
  loaded = 1;
}

// The record has room for one glyph per byte of text, which is enough since no byte makes more
// than one. New records go to the head of the list, so projection runs from the newest to the
// oldest.
placed_string* text_font::add_string(const char* text, const vector* position) {
  const std::int64_t length = std::int64_t(std::strlen(text));
  auto* record = static_cast<placed_string*>(scene_pool_allocate(1, placed_string_size(length)));
  record->previous = nullptr;
  record->next = strings;
  if (strings) strings->previous = record;
  strings = record;
  record->position = *position;
  record->position.y -= baseline;
  record->transparency = 1.0f;
  record->width = 0.0f;
  record->glyph_count = 0;
  placed_glyph* entries = record->glyphs();

  vector cursor{0.0f, 0.0f, 0.0f};
  float width = 0.0f;
  for (const char* c = text; *c; ++c) {
    const auto code = static_cast<unsigned char>(*c);
    // The cursor returns to the left and moves down one line, while width keeps the widest line so
    // far.
    if (code == 10) {
      cursor.x = 0.0f;
      cursor.y -= line_height;
      continue;
    }
    // A carriage return ends the text in either case; what follows is ignored unless it starts
    // with "s".
    if (code == 13) {
      if (c[1] != 's') break;
      // "sX<width> Y<height>": a background behind the text.
      const char* p = c + 2;
      char* end = nullptr;
      float x = 0.0f, y = 0.0f;
      std::int32_t readable = 0;
      if (*p == 'X') {
        x = std::strtof(p + 1, &end);
        if (end != p + 1) {
          p = end;
          while (std::isspace(static_cast<unsigned char>(*p))) ++p;
          if (*p == 'Y') {
            y = std::strtof(p + 1, &end);
            readable = end != p + 1;
          }
        }
      }
      if (!readable) {
        char shown[64];
        std::snprintf(shown, sizeof shown, "%.40s", c + 1);
        font_fatal("E1070", "add_string: Nincs ilyen karakter értelmezve: %s", shown);
      }
      piece* glyph = characters[text_font_background]->clone();
      const float advance = advances[text_font_background];
      // The piece is already one advance wide, so dividing by it yields the asked size: X100 on an
      // advance of 50 doubles the axis. The height is divided by the same advance.
      glyph->place.axis_x.x *= x / advance;
      glyph->place.axis_y.y *= y / advance;
      // The string's position is added when its glyphs are placed.
      entries[record->glyph_count++] = placed_glyph{glyph, vector{0.0f, 0.0f, 2.0f}};
      if (x > width) width = x;
      break;
    }
    const std::int32_t index = text_font_character_index(code);
    if (index < 0 || index == text_font_background) {
      char shown[32];
      std::snprintf(shown, sizeof shown, "%c (0x%lx)", *c, static_cast<unsigned long>(code));
      font_fatal("E1070", "add_string: Nincs ilyen karakter értelmezve: %s", shown);
    }
    entries[record->glyph_count++] = placed_glyph{characters[index]->clone(), cursor};
    cursor.x += advances[index];
    if (cursor.x > width) width = cursor.x;
  }
  record->width = width;
  return record;
}

// Narrows the string without changing its height: width 300 squeezed to 150 halves the glyph
// offsets and x axes. A string that already fits, or a limit that is not positive, changes
// nothing. Returns the record so that calls can be chained.
placed_string* placed_string::squeeze_to(float most) {
  if (!(most > 0.0f) || !(width > most)) return this;
  const float factor = most / width;
  placed_glyph* entries = glyphs();
  for (std::int32_t i = 0; i < glyph_count; ++i) {
    entries[i].offset.x *= factor;
    vector& axis = entries[i].glyph->place.axis_x;
    axis = vector{axis.x * factor, axis.y * factor, axis.z * factor};
  }
  width = most;
  return this;
}

// The record has to belong to this font, since removing the first one moves this font's list head.
// Glyphs are destroyed before the record is released because their entries lie inside it.
void text_font::remove_string(placed_string* record) {
  if (record->previous)
    record->previous->next = record->next;
  else
    strings = record->next;
  if (record->next) record->next->previous = record->previous;
  placed_glyph* entries = record->glyphs();
  for (std::int32_t i = 0; i < record->glyph_count; ++i) entries[i].glyph->destroy();
  scene_pool_release(record);
}

void text_font::remove_all_strings() {
  while (strings) remove_string(strings);
}

// Needs an active camera with a focus other than 0. f carries the camera's rectangle out to depth
// d, and k is 1/800 of the width there. With near distance 1, focus 1 and a rectangle from -0.5 to
// 0.5, d and f are 5 and k is 0.00625, so x 400 lands at 2.5 - 2.5 = 0, the middle.
void text_font::project_strings() {
  camera* c = scene_frame.active_camera;
  const float d = c->near_distance + 4.0f;
  const float f = d / c->focus;
  const float left = c->rectangle[0], right = c->rectangle[2], top = c->rectangle[3];
  const float k = (right - left) * f * 0.00125f;
  for (placed_string* s = strings; s; s = s->next) {
    vector p{s->position.x + offset.x, s->position.y + offset.y, s->position.z + offset.z};
    // Screen y counts downward from the top edge. With baseline 18 and line height 24, a string
    // added at y 0 is stored at -18 and becomes 18 - 24 = -6.
    if (placement_mode == text_placement::screen) p.y = -p.y - line_height;
    // Transparency also darkens the glyph: 0.2 gives an ambient of 0.8 in all three channels.
    const float shade = 1.0f - s->transparency;
    const vector ambient{shade, shade, shade};
    placed_glyph* entries = s->glyphs();
    for (std::int32_t i = 0; i < s->glyph_count; ++i) {
      piece* g = entries[i].glyph;
      g->in_room = c->in_room;
      float x = p.x + entries[i].offset.x;
      float y = p.y + entries[i].offset.y;
      float z;
      if (placement_mode == text_placement::screen) {
        x = x * k + f * left;
        y = f * top + y * k;
        z = d;
        // k stays in the glyph's own axes after the call, so screen strings have to be added anew
        // for each projection, as the statistics panel does. World placement leaves the axes
        // alone.
        g->place.axis_x.x *= k;
        g->place.axis_y.y *= k;
        g->place.axis_z.z *= k;
      } else {
        z = p.z + entries[i].offset.z;
      }
      g->place.position = vector{x, y, z};
      g->transparency = s->transparency;
      g->set_ambient(&ambient);
      scene_control.project_dynamic_object(g);
    }
  }
}
