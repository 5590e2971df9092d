// The text font on the block font of program/menu.vesk: the 59 names from
// one prefix, the layout of lines and backgrounds, the reports, and the
// placement of glyphs over the view.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "render/scene/camera.h"
#include "render/scene/piece.h"
#include "render/scene/room.h"
#include "render/scene/scene_frame.h"
#include "shell/display/text_font.h"
#include "test_temp.h"
#include "text_font_support.h"

using font_test::design_width;
using font_test::font_fixture;

namespace {

// Checks a text font against a block font whose character widths follow a formula, so advances,
// offsets and string widths can be worked out by hand. Plain tests cover the name and character
// tables; the others need the memory system, scene control and file search path of the fixture. A
// font is initialized, given its characters by set_font, and only then lays out strings. Placement
// over the view also needs an active camera and room. Fatal cases run in a child process and are
// matched by exit code and report. The scale here is 24 / 88, about 0.2727, so a width of 46
// becomes about 12.55.
constexpr float scale = 24.0f / 88.0f;

class text_font_test : public font_fixture {
 protected:
  text_font font;
  // The base set-up comes first because loading characters needs the memory system and the search
  // path. Design height 88 and baseline 66 at line height 24 give a scaled baseline of 66 * 24 /
  // 88 = 18.
  void SetUp() override {
    font_fixture::SetUp();
    font.init();
    font.set_font("menu.vesk/", 88.0f, 66.0f, 24.0f);
  }
  void TearDown() override {
    // The font lets go of its characters and strings before the base tear-down, which releases the
    // scene control and then expects zero allocated bytes.
    font.release();
    font_fixture::TearDown();
  }
};

TEST(text_font_names, each_index_has_its_chunk_name_behind_the_prefix_and_overlong_names_are_refused) {
  static const std::string long_prefix(259, 'p');
  struct row {
    std::int32_t index;
    const char* prefix;
    const char* name;  // null: refused
  } rows[] = {
      {0, "menu.vesk/", "menu.vesk/0"},
      {9, "menu.vesk/", "menu.vesk/9"},
      {10, "menu.vesk/", "menu.vesk/a"},
      {35, "menu.vesk/", "menu.vesk/z"},
      {36, "f/p_", "f/p_space"},
      {37, "f/p_", "f/p_background"},
      {43, "", "semicolon"},
      {51, "", "biger"},
      {56, "", "colon"},
      {58, "x/", "x/apostrophe"},
      {59, "x/", "x/notdefined"},
      // A chunk part of 32 characters fits, 33 does not; the file part too.
      {53, "menu.vesk/abcdefghijklmnopqrstuvwxyz1", "menu.vesk/abcdefghijklmnopqrstuvwxyz1slash"},
      {0, "menu.vesk/abcdefghijklmnopqrstuvwxyz12345", "menu.vesk/abcdefghijklmnopqrstuvwxyz123450"},
      {10, "menu.vesk/abcdefghijklmnopqrstuvwxyz123456", nullptr},
      {10, "abcdefghijklmnopqrstuvwxyz1234567/", nullptr},
      {36, long_prefix.c_str(), nullptr},
  };
  for (const row& r : rows) {
    // The buffer is larger than the longest prefix needs: 259 characters, "space" and the
    // terminator take 265 bytes. That refusal therefore comes from the limit on a name part, not
    // from the size of out.
    char out[276];
    const std::int32_t ok = text_font_chunk_name(out, sizeof out, r.prefix, r.index);
    if (r.name) {
      EXPECT_EQ(ok, 1) << r.index << " " << r.prefix;
      EXPECT_STREQ(out, r.name);
    } else {
      EXPECT_EQ(ok, 0) << r.index << " " << r.prefix;
    }
  }
  // A prefix that fills the buffer is cut, never written past.
  char small[12];
  // The marks act as a guard behind the 8 bytes the function is told about. "menu.vesk/space"
  // needs 16 bytes, so the call must fail, end the cut text at byte 7 and leave byte 8 as it was.
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(text_font_chunk_name(small, 8, "menu.vesk/", 36), 0);
  EXPECT_EQ(small[7], '\0');
  EXPECT_EQ(small[8], '#');
}

TEST(text_font_names, characters_map_to_their_objects) {
  // Several characters may share one object: both cases of a letter, the three opening brackets,
  // the two quotes. No character leads to 37 (background) or 59 (notdefined); those are reached by
  // index. A character without an object gives -1.
  struct row {
    const char* characters;
    std::int32_t index;
  } rows[] = {{"0", 0}, {"9", 9}, {"aA", 10}, {"zZ", 35}, {" ", 36}, {"([{", 38}, {")]}", 39},
              {"?", 40}, {"_", 41}, {"-", 42}, {",", 43}, {"\\", 44}, {"*", 45}, {"$", 46},
              {"=", 47}, {"!", 48}, {"#", 49}, {"<", 50}, {">", 51}, {":", 52}, {"/", 53},
              {"+", 54}, {".", 55}, {";", 56}, {"&", 57}, {"'\"", 58}, {"\t%@^`|~", -1}};
  for (const row& r : rows)
    for (const char* c = r.characters; *c; ++c)
      EXPECT_EQ(text_font_character_index(static_cast<unsigned char>(*c)), r.index) << *c;
  // Text is read byte by byte, so the first byte of a two-byte UTF-8 letter is looked up alone and
  // has no object.
  EXPECT_EQ(text_font_character_index(0xC3), -1);
}

TEST_F(text_font_test, every_character_object_is_loaded_from_the_prefix_scaled) {
  EXPECT_EQ(font.loaded, 1u);
  EXPECT_STREQ(font.prefix, "menu.vesk/");
  EXPECT_FLOAT_EQ(font.scale, scale);
  EXPECT_FLOAT_EQ(font.line_height, 24.0f);
  EXPECT_FLOAT_EQ(font.baseline, 66.0f * scale);
  for (int i = 0; i < text_font_character_count; ++i) {
    ASSERT_NE(font.characters[i], nullptr) << i;
    EXPECT_FLOAT_EQ(font.advances[i], design_width(i) * scale) << i;
    EXPECT_FLOAT_EQ(font.characters[i]->place.axis_x.x, scale);
    EXPECT_FLOAT_EQ(font.characters[i]->place.axis_y.y, scale);
    EXPECT_FLOAT_EQ(font.characters[i]->place.axis_z.z, scale);
    EXPECT_EQ(font.characters[i]->flags & 0xC00u, 0xC00u);
  }
  // A design height of 0 keeps the design size; setting again drops the strings.
  const vector origin{0, 0, 0};
  // Gives the second set_font a string to drop. With scale 1 the advance of "a" goes from about
  // 12.55 back to its design width of 46.
  font.add_string("ab", &origin);
  font.set_font("menu.vesk/", 0.0f, 10.0f, 24.0f);
  EXPECT_EQ(font.strings, nullptr);
  EXPECT_FLOAT_EQ(font.scale, 1.0f);
  EXPECT_FLOAT_EQ(font.advances[10], design_width(10));
}

TEST_F(text_font_test, lines_lay_out_below_each_other_and_the_width_is_the_widest_line) {
  const vector at{10.0f, 20.0f, 5.0f};
  placed_string* s = font.add_string("ab\ncd", &at);
  ASSERT_EQ(s->glyph_count, 4);
  EXPECT_EQ(font.strings, s);
  EXPECT_FLOAT_EQ(s->position.x, 10.0f);
  // The string's own y is the given y less the scaled baseline: 20 - 18 = 2. Glyph offsets count
  // from this point.
  EXPECT_FLOAT_EQ(s->position.y, 20.0f - 66.0f * scale);
  EXPECT_FLOAT_EQ(s->position.z, 5.0f);
  EXPECT_FLOAT_EQ(s->transparency, 1.0f);
  const float a = font.advances[10], b = font.advances[11], c = font.advances[12], d = font.advances[13];
  // A line break sets x back to 0 and lowers y by the line height of 24. Within a line each glyph
  // starts where the advance of the one before it ends: "b" at about 12.55, "d" at about 13.64.
  const float expected[4][2] = {{0, 0}, {a, 0}, {0, -24.0f}, {c, -24.0f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(s->glyphs()[i].offset.x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(s->glyphs()[i].offset.y, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(s->glyphs()[i].offset.z, 0.0f);
    // Squeezing and placing a string change the axes and position of its glyph pieces. If a glyph
    // were the font's own character, each such change would show in other strings too.
    EXPECT_NE(s->glyphs()[i].glyph, font.characters[10 + i]) << "a private copy";
    EXPECT_EQ(s->glyphs()[i].glyph->vertex_count, 4u);
  }
  // "ab" is (46 + 48) * 0.2727 = 25.6 wide and "cd" (50 + 52) * 0.2727 = 27.8, so the second line
  // decides.
  EXPECT_FLOAT_EQ(s->width, std::max(a + b, c + d));
  // Newest first; an empty text has no glyph; removing unlinks from the middle.
  placed_string* empty = font.add_string("", &at);
  placed_string* third = font.add_string("A,;", &at);
  EXPECT_EQ(empty->glyph_count, 0);
  EXPECT_FLOAT_EQ(empty->width, 0.0f);
  EXPECT_EQ(third->glyphs()[0].glyph->vertex_count, font.characters[10]->vertex_count);
  EXPECT_FLOAT_EQ(third->width, font.advances[10] + font.advances[43] + font.advances[56]);
  font.remove_string(empty);
  EXPECT_EQ(font.strings, third);
  // Both link directions are checked, since a removal that mends only one of them would still let
  // the list be walked from its head.
  EXPECT_EQ(third->next, s);
  EXPECT_EQ(s->previous, third);
  // Both calls move the string and return it. The width is (46 + 42 + 40) * 0.2727 = 34.9, so
  // centring shifts x from 10 to about -7.5.
  EXPECT_FLOAT_EQ(third->center()->position.x, 10.0f - third->width * 0.5f);
  EXPECT_FLOAT_EQ(s->align_right()->position.x, 10.0f - s->width);
}

// Squeezed to a width: glyph places and x axes narrow by the same factor,
// so the glyphs still meet; a string already narrow enough is left alone.
TEST_F(text_font_test, a_squeezed_string_narrows_its_glyphs_and_their_places_together) {
  const vector at{0, 0, 0};
  placed_string* s = font.add_string("abc", &at);
  const float wide = s->width;
  // Compared exactly, not approximately: a string that fits must not be rescaled, not even by a
  // factor of 1 with rounding.
  EXPECT_EQ(s->squeeze_to(wide * 2.0f)->width, wide);
  EXPECT_FLOAT_EQ(s->glyphs()[1].glyph->place.axis_x.x, scale);
  s->squeeze_to(wide * 0.5f);
  EXPECT_FLOAT_EQ(s->width, wide * 0.5f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(s->glyphs()[i].glyph->place.axis_x.x, scale * 0.5f) << i;
    EXPECT_FLOAT_EQ(s->glyphs()[i].glyph->place.axis_y.y, scale) << i;
  }
  // The full width is 144 * 0.2727 = 39.3 and becomes 19.6. The second glyph moves from 12.5 to
  // 6.3 and the third from 25.6 to 12.8.
  EXPECT_FLOAT_EQ(s->glyphs()[1].offset.x, font.advances[10] * 0.5f);
  EXPECT_FLOAT_EQ(s->glyphs()[2].offset.x, (font.advances[10] + font.advances[11]) * 0.5f);
  // No room at all: unchanged.
  EXPECT_FLOAT_EQ(s->squeeze_to(0.0f)->width, wide * 0.5f);
  EXPECT_FLOAT_EQ(s->squeeze_to(-5.0f)->width, wide * 0.5f);
}

TEST_F(text_font_test, a_background_request_stretches_the_background_once_at_the_string) {
  const float adv = font.advances[37];
  // The second, non-zero place shows that glyph offsets stay relative to the string. At the origin
  // alone, a position added into the offset would go unnoticed.
  for (const vector at : {vector{0, 0, 0}, vector{100.0f, 50.0f, 7.0f}}) {
    placed_string* s = font.add_string("\rsX182 Y188", &at);
    ASSERT_EQ(s->glyph_count, 1);
    const placed_glyph& g = s->glyphs()[0];
    // Both axes are divided by the background's advance of 27.27, so scale * 182 / 27.27 = 1.82
    // stretches the design width of 100 to 182. The height uses the same divisor: 1.88 for Y188.
    EXPECT_FLOAT_EQ(g.glyph->place.axis_x.x, scale * 182.0f / adv);
    EXPECT_FLOAT_EQ(g.glyph->place.axis_y.y, scale * 188.0f / adv);
    EXPECT_FLOAT_EQ(g.offset.x, 0.0f);
    EXPECT_FLOAT_EQ(g.offset.y, 0.0f);
    EXPECT_FLOAT_EQ(g.offset.z, 2.0f);
    EXPECT_FLOAT_EQ(s->width, 182.0f);
  }
  // Text before the request keeps its glyphs; a return without "s" ends the text.
  const vector origin{0, 0, 0};
  placed_string* s = font.add_string("ok\rsX10 Y20", &origin);
  EXPECT_EQ(s->glyph_count, 3);
  // The background is a third glyph but does not lengthen the line: the width stays (46 + 52) *
  // 0.2727 = 26.7, not 36.7.
  EXPECT_FLOAT_EQ(s->width, font.advances[24] + font.advances[20]);
  EXPECT_EQ(font.add_string("ab\rcd", &origin)->glyph_count, 2);
}

TEST_F(text_font_test, characters_outside_the_table_and_unreadable_backgrounds_are_fatal) {
  const vector origin{0, 0, 0};
  struct row {
    const char* text;
    const char* pattern;
  } rows[] = {
      {"a\tb", "add_string: Nincs ilyen karakter értelmezve: \t \\(0x9\\)"},
      {"\xc3\xa9", "add_string: Nincs ilyen karakter értelmezve: .* \\(0xc3\\)"},
      {"\rsX Y5", "add_string: Nincs ilyen karakter értelmezve: sX Y5"},
      {"\rsX5 5", "add_string: Nincs ilyen karakter értelmezve: sX5 5"},
      {"\rsX5 Y", "add_string: Nincs ilyen karakter értelmezve: sX5 Y"},
      {"\rs", "add_string: Nincs ilyen karakter értelmezve: s"},
  };
  // Each call ends a child process, so the font of this process stays usable for the next row. The
  // malformed requests lack, in turn, the width digits, the Y, the height digits and everything
  // after the "s".
  for (const row& r : rows)
    EXPECT_EXIT(font.add_string(r.text, &origin), ::testing::ExitedWithCode(1),
                r.pattern)
        << r.text;
}

TEST_F(text_font_test, screen_placement_puts_glyphs_where_the_view_formulas_say) {
  camera c;
  c.init();
  c.set_focus(320.0f);
  c.set_rectangle_clip(-320, -240, 320, 240, 320, 240);
  room r{};
  r.init();
  c.in_room = &r;
  scene_frame.active_camera = &c;
  scene_frame.current_room = &r;

  const vector at{24.0f, 0.0f, 0.0f};
  placed_string* s = font.add_string("ab", &at);
  s->set_transparency(0.2f);
  const vector none{0, 0, 0};
  font.set_offset(&none, text_placement::screen);
  font.project_strings();

  // Screen glyphs lie 4 units beyond the near distance. The factor f carries a view rectangle
  // coordinate from the focus distance to that depth.
  const float d = c.near_distance + 4.0f;
  const float f = d / c.focus;
  const float left = c.rectangle[0], top = c.rectangle[3];
  // 0.00125 is 1 / 800, so 800 text units span the rectangle's width at depth d.
  const float k = (c.rectangle[2] - left) * f * 0.00125f;
  // The 0.0f is the string's given y. Its sign is turned, so a larger y lies further below the top
  // edge: here 18 - 24 = -6, and a y of 10 would give -16.
  const float py = -(0.0f - font.baseline) - font.line_height;
  for (int i = 0; i < 2; ++i) {
    piece* g = s->glyphs()[i].glyph;
    EXPECT_FLOAT_EQ(g->place.position.x, (24.0f + s->glyphs()[i].offset.x) * k + f * left) << i;
    EXPECT_FLOAT_EQ(g->place.position.y, f * top + py * k) << i;
    EXPECT_FLOAT_EQ(g->place.position.z, d) << i;
    EXPECT_FLOAT_EQ(g->place.axis_x.x, scale * k);
    EXPECT_FLOAT_EQ(g->place.axis_y.y, scale * k);
    EXPECT_FLOAT_EQ(g->place.axis_z.z, scale * k);
    EXPECT_EQ(g->in_room, &r);
    EXPECT_FLOAT_EQ(g->transparency, 0.2f);
  }
  // World placement: the position, the offset and the glyph's own offset.
  const vector shift{1.0f, 2.0f, 3.0f};
  // The same string is placed a second time. The result must come from the stored position and
  // offsets alone, with nothing left of the screen scaling.
  font.set_offset(&shift, text_placement::world);
  font.project_strings();
  piece* second = s->glyphs()[1].glyph;
  EXPECT_FLOAT_EQ(second->place.position.x, 24.0f + 1.0f + font.advances[10]);
  EXPECT_FLOAT_EQ(second->place.position.y, -font.baseline + 2.0f);
  EXPECT_FLOAT_EQ(second->place.position.z, 3.0f);
  r.end_frame();
  // The camera and the room are locals, so the global scene_frame must not keep pointing to them
  // after the test.
  scene_frame.active_camera = nullptr;
  scene_frame.current_room = nullptr;
}

TEST_F(font_fixture, a_missing_or_unnameable_character_chunk_ends_in_the_load_report_naming_it) {
  struct row {
    const char* prefix;
    const char* pattern;
  } rows[] = {
      {"menu.vesk/x", "set_font: Nem tudjuk betölteni a fontot: menu.vesk/x0 !"},
      {"menu.vesk/abcdefghijklmnopqrstuvwxyz123456",
       "set_font: Nem tudjuk betölteni a fontot: menu.vesk/abcdefghijklmnopqrstuvwxyz1234560 !"},
      {"nosuchfile.vesk/", "set_font: Nem tudjuk betölteni a fontot: nosuchfile.vesk/0 !|Nem tudta megnyitni"},
  };
  for (const row& r : rows) {
    // The font is made inside the child process, so its unfinished load leaves nothing on this
    // process's heap for the tear-down to find. Character 0 is loaded first, which is why the
    // reported names end in 0.
    EXPECT_EXIT(
        {
          text_font font;
          font.init();
          font.set_font(r.prefix, 88.0f, 66.0f, 24.0f);
        },
        ::testing::ExitedWithCode(1), r.pattern)
        << r.prefix;
  }
  // A prefix of the full 259 characters is refused, not overrun.
  const std::string long_prefix(259, 'p');
  // "p+" matches a run of any length, so this fixes the ending of the report and not how many
  // characters of the prefix it prints.
  EXPECT_EXIT(
      {
        text_font font;
        font.init();
        font.set_font(long_prefix.c_str(), 88.0f, 66.0f, 24.0f);
      },
      ::testing::ExitedWithCode(1), "set_font: Nem tudjuk betölteni a fontot: p+0 !");
}

}  // namespace

namespace {

// A font file like program/menu.vesk, written to a folder of its own, with
// one character changed: left out, a room chunk, a block without width
// (upright in z), or no vertex.
enum class change { missing, room, flat, no_vertex };

// Returns the whole file as text. Every character but the changed one is written as usual, so a
// failing load can be put down to that one alone.
std::string font_file(std::int32_t changed, change how) {
  std::string out = "text\n";
  for (std::int32_t i = 0; i < text_font_character_count; ++i) {
    char name[80];
    text_font_chunk_name(name, sizeof name, "", i);
    const bool is_changed = i == changed;
    if (is_changed && how == change::missing) continue;
    out += "\n[chunk]\nid=" + std::to_string(i) + "\n";
    if (is_changed && how == change::room) {
      out += "type=room\nname=" + std::string(name) + "\n";
      continue;
    }
    const float w = design_width(i);
    out += "type=object2\nname=" + std::string(name) +
           "\nhide=false\nroomchunkid=-1\nbasepoint=0,0,0\naxisx=1,0,0\naxisy=0,1,0\naxisz=0,0,1\n"
           "piecenumber=1\nfaceindex=0\nfacenumber=1\nfacenumber=1\ntextureindexinobject=-1\n"
           "brightnessresistance=0\nambient=1,1,1\ncolor=0\nvertexindex=0\nvertexindex=1\nvertexindex=2\n"
           "vertexindex=3\nx=0\ny=0\nx=0\ny=1\nx=1\ny=1\nx=1\ny=0\nflags=0\n";
    // Only the vertex list differs between the variants. The flat one keeps x at 0 in all four
    // corners and spreads over y and z, which leaves a real face whose width is 0.
    if (is_changed && how == change::no_vertex) {
      out += "vertexnumber=0\n";
    } else if (is_changed && how == change::flat) {
      // Upright in z: a face of its own, without width.
      out += "vertexnumber=4\nposition=0,0,0\nposition=0,88,0\nposition=0,88,40\nposition=0,0,40\n";
    } else {
      const std::string ws = std::to_string(w);
      out += "vertexnumber=4\nposition=0,0,0\nposition=0,88,0\nposition=" + ws + ",88,0\nposition=" + ws +
             ",0,0\n";
    }
    out += "texturechunkidnumber=0\ntype=0\ntransparency=0\nflags=0\n";
  }
  return out;
}

TEST_F(font_fixture, a_character_chunk_that_is_missing_no_object_or_without_size_is_fatal_naming_it) {
  struct row {
    std::int32_t index;
    change how;
    const char* pattern;
  } rows[] = {
      {51, change::missing, "set_font: Nem tudjuk betölteni a fontot: bad.vesk/biger !"},
      {49, change::room, "set_font: Ez font nem object: bad.vesk/hash !"},
      {3, change::no_vertex, "set_font: Nincs a font-ban vertex, igy nincs mérete: bad.vesk/3 !"},
      {37, change::flat, "set_font: Nincs a font-ban vertex, igy nincs mérete: bad.vesk/background !"},
  };
  for (const row& r : rows) {
    const std::string folder = vesk_test::make_temp_folder("font");
    {
      // The inner block closes the stream, so the text is on disk before the font opens the file.
      std::ofstream file(folder + "/bad.vesk");
      file << font_file(r.index, r.how);
    }
    const std::string search = folder + "/";
    const char* const paths[] = {search.c_str(), nullptr};
    project_file_control.set_search_paths(paths);
    EXPECT_EXIT(
        {
          text_font font;
          font.init();
          font.set_font("bad.vesk/", 88.0f, 66.0f, 24.0f);
        },
        ::testing::ExitedWithCode(1), r.pattern)
        << r.index;
    // The search goes back to the usual folder before the temporary one is deleted and before the
    // local path strings end.
    project_file_control.set_search_paths(font_test::fixture_folders);
    vesk_test::remove_folder(folder);
  }
}

TEST_F(font_fixture, a_flat_character_other_than_the_background_is_a_glyph_without_advance) {
  const std::string folder = vesk_test::make_temp_folder("font");
  {
    std::ofstream file(folder + "/flat.vesk");
    file << font_file(36, change::flat);
  }
  const std::string search = folder + "/";
  const char* const paths[] = {search.c_str(), nullptr};
  project_file_control.set_search_paths(paths);
  text_font font;
  font.init();
  font.set_font("flat.vesk/", 88.0f, 66.0f, 24.0f);
  EXPECT_FLOAT_EQ(font.advances[36], 0.0f);
  const vector origin{0, 0, 0};
  // The space still makes a glyph but moves the pen by 0, so the width is 2 * 12.55 = 25.1. A
  // normal space would add 42 * 0.2727 = 11.5.
  EXPECT_FLOAT_EQ(font.add_string("a a", &origin)->width, 2.0f * font.advances[10]);
  font.release();
  // This process itself loaded the file, unlike the fatal cases, so the file control is closed
  // before the folder goes. It is started again because the tear-down destroys it once more.
  project_file_control.destroy();
  project_file_control.init();
  vesk_test::remove_folder(folder);
}

}  // namespace
