// Materials: the names of both tables, the id they make, the factors the id
// gives back, the refusals, and the texture command that stores an id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/report_capture.h"
#include "physics/material.h"
#include "render/texture_support.h"

namespace {

// Turns material text into an id and reads the parts back. The first word picks the surface,
// stored in the low byte, and the second the slide, stored in the byte above; a word missing from
// its table ends in a fatal report. The last test sends the same text through a texture's command
// line and reads the stored id from the texture.
TEST(Material, EveryNameOfBothTables) {
  const char* surfaces[] = {"default", "normal", "metal", "rock"};
  const char* slides[] = {"no_slide", "slide_half", "slide", "slide_double", "slide_full"};
  const float factors[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  for (std::uint32_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(surfaces[s]);
    EXPECT_EQ(material_get_id(surfaces[s]), s);
    EXPECT_EQ(material_is_solid(s), 1);
    for (std::uint32_t l = 0; l < 5; ++l) {
      SCOPED_TRACE(slides[l]);
      const std::string text = std::string(surfaces[s]) + " " + slides[l];
      const std::uint32_t id = material_get_id(text.c_str());
      // The position of each name in its table is its number: "metal slide" is 2 | 2 << 8 = 514.
      EXPECT_EQ(id, s | l << 8);
      // Quarters have exact float values, so plain equality is enough.
      EXPECT_EQ(material_get_slide(id), factors[l]);
    }
  }
}

TEST(Material, TextForms) {
  struct row {
    const char* text;
    std::uint32_t id;
  };
  // Commas, tabs and line breaks part words as blanks do, and words after the second are ignored.
  // A missing slide counts as slide 0, so "rock" is plain 3.
  const row rows[] = {
      {"metal slide", 514},
      {"rock", 3},
      {"", 0},
      {"  \t ", 0},
      {"normal,slide_full", 1 | 4 << 8},
      {"\tmetal\n slide_half  further words", 2 | 1 << 8},
      {"default no_slide", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(material_get_id(r.text), r.id);
  }
  // 0x0300 has slide number 3 over surface 0, which gives 0.75; the surface has no part in the
  // factor.
  EXPECT_EQ(material_get_slide(0x0300), 0.75f);
  EXPECT_EQ(material_get_slide(0), 0.0f);
}

TEST(Material, UnknownNamesAreFatal) {
  struct row {
    const char* text;
    const char* code;
    std::string report;
  };
  // Names match by case, and the report quotes just the failing word, not the whole text. E3435
  // stands for an unknown surface, E3449 for a known surface with an unknown slide.
  const row rows[] = {
      {"Metal", "E3435", "physics:: material:: material_get_id: Nincs ilyen nevü anyag: Metal ! "},
      {"--- (last)", "E3435", "physics:: material:: material_get_id: Nincs ilyen nevü anyag: --- ! "},
      {"wood slide", "E3435", "physics:: material:: material_get_id: Nincs ilyen nevü anyag: wood ! "},
      {"metal sliding", "E3449", "physics:: material:: material_get_id: Nincs ilyen nevü csúszosság anyag: sliding ! "},
      {"rock Slide", "E3449", "physics:: material:: material_get_id: Nincs ilyen nevü csúszosság anyag: Slide ! "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_REPORT(r.report.c_str(), ("physics:: material:: Error code: " + std::string(r.code)).c_str(),
                  material_get_id(r.text));
  }
}

class MaterialCommand : public texture_testing::texture_test {};

TEST_F(MaterialCommand, TheTextureCommandStoresTheId) {
  material_register();
  texture* t = make(1, 1, {0});
  struct row {
    const char* line;
    std::uint32_t id;
  };
  // One texture takes all the lines in turn, so "material default" after "material rock" also
  // shows that a new id replaces the old one and is not merged into it.
  for (const row& r : {row{"material metal slide", 514}, row{"material rock", 3}, row{"material default", 0},
                       row{"material normal slide_double extra", 1 | 3 << 8}}) {
    SCOPED_TRACE(r.line);
    command_line line;
    line.construct();
    line.add(r.line);
    // The command carries a pointer to the line, which has to live until the call returns.
    command cmd[2] = {command_word(static_cast<std::int32_t>(msg_command_line)), command_word(&line)};
    t->point.call(cmd);
    EXPECT_EQ(t->get_material(), r.id);
  }
  command_line line;
  line.construct();
  line.add("material metal glass");
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_command_line)), command_word(&line)};
  EXPECT_REPORT("physics:: material:: material_get_id: Nincs ilyen nevü csúszosság anyag: glass ! ",
                "physics:: material:: Error code: E3449", t->point.call(cmd));
}

}  // namespace
