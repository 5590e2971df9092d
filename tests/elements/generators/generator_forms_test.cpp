// The generator reads its parameter lines alike from a text and a binary
// project file: the same chunk in either form gives the same generating info,
// field by field.
#include <cstdio>
#include <cstring>
#include <string>

#include "elements/generators/elements_generators.h"
#include "elements/generators/generator_element.h"
#include "tests/core/binary_form.h"
#include "tests/elements/world/simple_object_support.h"

using namespace simple_object_test;

namespace {

// Both forms write this same number for "x", the text in its section and the binary as a 32-bit
// word, so the two files name the same kind of element.
constexpr int generator_row = 14;

using binary_form::le32;
using binary_form::lef;
using binary_form::bin_text;
using binary_form::record;

// One parameter line of the generator. The key goes into the text form only; the binary form
// writes the bare values, so there a value is known by its position alone.
struct value {
  std::string key;
  bool whole;  // "flags": a 32-bit number; every other line a text
  std::string text;
};

// The order is part of the test data: with no keys in the binary form, moving, adding or dropping
// a row shifts every value after it. Rows with an empty text still take their place, so "object"
// and "light" are written as empty texts and not skipped.
const std::vector<value> generator_values = {
    {"ciklusidö", false, "2 1"},
    {"müködésidö", false, "0.5 0.25"},
    {"object", false, ""},
    {"transparency", false, "0.2 0.8"},
    {"ambient", false, "1 0.5 0.25 0 0.125 0"},
    {"zoom", false, "3 2"},
    {"forgás_sebesség", false, "90 0 180"},
    {"light", false, ""},
    {"light(szin)", false, "0.5 0.5 0.5"},
    {"inditás_felület", false, "40 10"},
    {"inditás_irány", false, "p 2.5 rel"},
    {"inditás_sebesség", false, "10 2"},
    {"gyorsulás_irány", false, "p 1 abs"},
    {"gyorsulás_sebesség", false, "1000 500"},
    {"ütközés_fizika", false, "3 0.5 0.25"},
    {"bántás", false, "e 2.5 hurt 10 flame"},
    {"következö", false, "p 0.5 0.05"},
    {"sebesség_minimum", false, "2 0.5"},
    {"flags", true, "300"},
    {"follow", false, ""},
    {"müködés_után", false, "p"},
    {"müködés_gömb", false, "30 1"},
    {"eröhatás", false, "g"},
    {"hang", false, "shot 3 1 0"},
};

// The file in the form given: the marker mover "p" and the generator "x" at
// (1, 2, 3) in room chunk 0, radius 4.
std::string level(bool binary) {
  // The text form carries the keys, and gives place and radius as the strings "1.0,2.0,3.0" and
  // "4.0". They must stay equal to the floats of the binary branch, or the dumps would differ for
  // a reason that is not the reader's.
  if (!binary) {
    lines l;
    for (const value& v : generator_values) l.push_back({v.key, v.text});
    return "text\r\n" + chunk_head(0, "room", "room_a") + active_section(2, "p", mover_row, 0, {}) +
           active_section(3, "x", generator_row, 0, l, "1.0,2.0,3.0", "4.0");
  }
  std::string d = le32(0) + lef(1.0f) + lef(2.0f) + lef(3.0f);
  for (float b : {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f}) d += lef(b);
  // The radius comes first, then the row and, after a zero word, the number of values that follow.
  // The count is taken from the table, so a new row needs no change here.
  d += lef(4.0f) + le32(static_cast<std::uint32_t>(generator_row)) + le32(0) +
       le32(static_cast<std::uint32_t>(generator_values.size()));
  // "flags" goes in as the number 300 in one 32-bit word, while a line such as "2 1" stays a text
  // that is still to be parsed.
  for (const value& v : generator_values)
    d += v.whole ? le32(static_cast<std::uint32_t>(std::stol(v.text))) : bin_text(v.text);
  // The marker's data has the same layout as the generator's but ends with a count of 0, so no
  // values follow it.
  std::string p = le32(0) + lef(1.0f) + lef(2.0f) + lef(3.0f);
  for (float b : {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f}) p += lef(b);
  p += lef(-1.0f) + le32(static_cast<std::uint32_t>(mover_row)) + le32(0) + le32(0);
  // The ids 0, 2 and 3 and the names match the text branch. "p" has to exist in both files because
  // several value lines refer to it.
  return "bin " + record(0, 3, "room_a", "") + record(2, 19, "p", p) + record(3, 19, "x", d);
}

// Every value of the record that does not depend on where it lives.
std::string dump(const generating_info& i) {
  std::string out;
  char line[400];
  auto add = [&](const char* name, const std::string& text) { out += std::string(name) + "=" + text + "\n"; };
  auto f = [&](float v) {
    // Hexadecimal floats are exact: 0.5 comes out as a form of 0x1p-1, and two values that differ
    // only in their last bit give different texts. The shared buffer is copied into a string at
    // once, so several calls can stand in one expression.
    std::snprintf(line, sizeof line, "%a", double(v));
    return std::string(line);
  };
  auto v3 = [&](const vector& v) { return f(v.x) + "," + f(v.y) + "," + f(v.z); };
  // Widening to 64 bits lets flags, booleans and signed numbers share one path; a boolean prints
  // as 0 or 1.
  auto n = [](std::int64_t v) { return std::to_string(v); };
  add("flags", n(i.flags));
  add("life_flags", n(i.life_flags));
  add("object_name", i.object_name);
  add("light_name", i.light_name);
  add("hurt_command", i.hurt_command);
  add("sound_name", i.sound_name);
  add("keep face flag32 same aim add turn pass",
      n(i.keep_orientation) + n(i.face_speed) + n(i.flag_32) + n(i.light_same_variant) + n(i.aim_acceleration) +
          n(i.add_direction) + n(i.turn_on_contact) + n(i.pass_transform));
  add("chunk_position", v3(i.chunk_position));
  // Only the position is written. A place also holds a room pointer, which is an address and says
  // nothing about what was read.
  add("start_place", v3(i.start_place.position));
  add("start_radius", f(i.start_radius) + " " + f(i.start_radius_range));
  add("start_surface_set", n(i.start_surface_set));
  add("start_speed", f(i.start_speed) + " " + f(i.start_speed_range));
  add("start_direction", f(i.start_direction_spread) + " " + n(i.start_direction_relative));
  add("accelerate", f(i.accelerate) + " " + f(i.accelerate_range) + " " + f(i.accelerate_direction_spread) + " " +
                        n(i.accelerate_direction_relative));
  add("transparency", n(i.transparency_single) + " " + f(i.transparency_from) + " " + f(i.transparency_to));
  add("zoom", f(i.zoom_from) + " " + f(i.zoom_to));
  add("rotation", v3(i.rotation_speed));
  add("ambient", n(i.ambient_single) + " " + v3(i.ambient_from) + " " + v3(i.ambient_to));
  add("light_color", n(i.light_color_single) + " " + v3(i.light_color_to));
  add("mass", f(i.mass.mass) + " " + f(i.mass.impulse_loss) + " " + f(i.mass.friction) + " " + n(i.mass.material_id));
  add("collision_radius", f(i.collision_radius));
  add("hurt", n(i.hurt_category) + " " + n(i.hurt_am) + " " + f(i.hurt_radius));
  add("life", f(i.life) + " " + f(i.life_range));
  add("minimum", f(i.slow_time) + " " + f(i.minimum_speed));
  // A connection is written as connected or not, since each file's generator links with the "p" of
  // its own file and the addresses would differ.
  add("next_hurt", f(i.next_hurt_factor) + " " + f(i.next_hurt_interval) + " " + n(i.next_hurt_point.is_connected()));
  add("next", n(i.next_point.is_connected()));
  add("force", n(i.force_category) + " " + n(i.force_senses));
  add("sound", n(i.sound_variants) + " " + n(i.sound_word) + " " + n(i.sound_repeat));
  add("refresh", f(i.refresh));
  return out;
}

class generator_forms : public SimpleObjectFixture {
 protected:
  // The generator elements are registered before the test body holds any unit, as the files it
  // loads contain one.
  void SetUp() override {
    SimpleObjectFixture::SetUp();
    elements_generators_register();
  }
};

TEST_F(generator_forms, the_text_and_the_binary_form_give_the_same_generating_info) {
  // The two files have different names so that both can be loaded side by side and their
  // generators compared while alive.
  write_temp_file("text.vesk", level(false));
  write_temp_file("binary.vesk", level(true));
  hold("text.vesk/x");
  hold("binary.vesk/x");
  // Goes from file name to element: the project file finds the chunk "x" and writes its index, the
  // chunk's object is its connect point, and the element is reached from that point. The lambda
  // returns a value, so it can use EXPECT but not ASSERT.
  auto of = [](const char* file_name) {
    project_file* file = project_file_control.get_project_file(file_name);
    std::int32_t index = 0;
    EXPECT_TRUE(file != nullptr && file->find_chunk(&index, "x"));
    auto* point = static_cast<connect_point*>(file->get_chunk_object(index));
    return reinterpret_cast<generator_element*>(element_of_chunk_point(point));
  };
  generator_element* text = of("text.vesk");
  generator_element* binary = of("binary.vesk");
  // Ends the test here on a null element, before the dumps read through the pointers.
  ASSERT_NE(text, nullptr);
  ASSERT_NE(binary, nullptr);
  const std::string a = dump(text->device.info), b = dump(binary->device.info);
  EXPECT_EQ(a, b);
  // Spot checks that the lines were read at all.
  EXPECT_NE(a.find("hurt_command=hurt 10 flame"), std::string::npos) << a;
  // No value line holds this 4: it is the radius given with the chunk itself.
  EXPECT_EQ(text->device.info.collision_radius, 4.0f);
  // This field and the visibility mode belong to the device and not to its generating info, so the
  // dump does not cover them.
  EXPECT_EQ(text->device.interval_range, 1000.0f);
  EXPECT_EQ(binary->device.working_sphere.visibility_mode, 1u);
  EXPECT_EQ(text->device.working_sphere.visibility_mode, 1u);
}

}  // namespace
