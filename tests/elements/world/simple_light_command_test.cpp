// The simple light's text commands: switching, radius and colour, and the
// replacement of its light.
#include "world_test_support.h"

using namespace world_test;

namespace {

using simple_light_commands = world_fixture;

// Each row starts from the same radius and colour, so the rows are independent and may be
// reordered or extended. The checks read the light record itself, while the carrier is expected to
// stay at its old radius throughout.
TEST_F(simple_light_commands, radius_and_colour_commands_write_the_record) {
  struct row {
    const char* line;
    float radius;
    vector colour;
  };
  // From radius 150 and colour (1, 128/255, 0) of "lamp".
  const float g = 128.0f * 0.003921569f;
  // The expected values show an optional last number that scales in thousandths: "set_radius 4
  // 500" gives 4 * 500 / 1000 = 2, and "set_color 1 0.5 0 2000" doubles each channel to 2, 1, 0.
  // Sums are not clamped, so adding -1 to the colour leaves green at about -0.498 and blue at -1.
  // An empty line changes nothing.
  const row rows[] = {
      {"set_radius 4", 4.0f, {1.0f, g, 0.0f}},
      {"set_radius 4 500", 2.0f, {1.0f, g, 0.0f}},
      {"add_radius -50", 100.0f, {1.0f, g, 0.0f}},
      {"set_radius 4 500 words after the arguments", 2.0f, {1.0f, g, 0.0f}},
      {"set_color 1 0.5 0", 150.0f, {1.0f, 0.5f, 0.0f}},
      {"set_color 1 0.5 0 2000", 150.0f, {2.0f, 1.0f, 0.0f}},
      {"add_color -1 -1 -1", 150.0f, {0.0f, g - 1.0f, -1.0f}},
      {"", 150.0f, {1.0f, g, 0.0f}},
  };
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  // Taken by value, because the commands write into the record that `self->light` points at.
  const scene_light start = *self->light;
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    // Without this reset the add rows would build on the row before: "add_radius -50" would start
    // from 2 and end at -48 instead of 100.
    self->light->radius = start.radius;
    self->light->color = start.color;
    tell(self, r.line);
    EXPECT_FLOAT_EQ(self->light->radius, r.radius);
    EXPECT_FLOAT_EQ(self->light->color.x, r.colour.x);
    EXPECT_FLOAT_EQ(self->light->color.y, r.colour.y);
    EXPECT_FLOAT_EQ(self->light->color.z, r.colour.z);
    EXPECT_EQ(self->carrier.get_radius(), 150.0f) << "the carrier keeps the radius of the attached light";
  }
}

TEST_F(simple_light_commands, off_and_on_switch_a_static_lights_flag_and_a_dynamic_lights_entry) {
  load_level();
  simple_light_element* fixed = loaded("static_light");
  // A light of its own: no other element enters it.
  simple_light_element* lamp = loaded("copy");
  ASSERT_NE(fixed, nullptr);
  ASSERT_NE(lamp, nullptr);
  struct row {
    const char* line;
    std::uint32_t on;
    bool static_off;    // flag 8 of the static light
    bool lamp_entered;  // the dynamic light in the drawn frame
  };
  const row rows[] = {
      {"off", 0, true, false},
      {"off", 0, true, false},
      {"on", 1, false, true},
      {"on", 1, false, true},
  };
  // Nothing is reset between rows here. The second "off" and the second "on" therefore meet a
  // light already in that state, and must leave it there instead of toggling it.
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    tell(fixed, r.line);
    tell(lamp, r.line);
    EXPECT_EQ(fixed->on, r.on);
    EXPECT_EQ((fixed->light->flags & scene_light::switched_off) != 0, r.static_off);
    EXPECT_EQ(lamp->light->flags & scene_light::switched_off, 0u) << "a dynamic light's record is not touched";
    draw();
    EXPECT_EQ(frame_lights_seen.count(lamp->light) == 1, r.lamp_entered);
    EXPECT_EQ(frame_lights_seen.count(fixed->light), 0u) << "a static light is never entered";
  }
}

TEST_F(simple_light_commands, set_light_frees_the_copy_and_keeps_the_switch_and_the_place) {
  load_level();
  simple_light_element* self = loaded("copy");
  ASSERT_NE(self, nullptr);
  hold("level.vesk/blue");  // its record is in the pool already
  // Measured once "blue" is held, so that building its record cannot hide the bytes given back by
  // the copy.
  const std::int64_t pool_with_copy = used_bytes(scene_control.scene_pool);
  // Switched off before the replacement, since a kept switch could not be told from a fresh one if
  // the light were still on.
  tell(self, "off");
  tell(self, "set_light blue");
  EXPECT_EQ(self->light_owned, 0u);
  EXPECT_LT(used_bytes(scene_control.scene_pool), pool_with_copy) << "the copy went back to the pool";
  project_file* file = project_file_control.get_project_file("level.vesk");
  std::int32_t blue = 0;
  ASSERT_TRUE(file->find_chunk(&blue, "blue"));
  EXPECT_EQ(self->light, file->get_chunk_object(blue));
  EXPECT_EQ(self->carrier.get_radius(), 40.0f) << "the carrier takes the new light's radius";
  EXPECT_EQ(self->on, 0u);
  EXPECT_EQ(self->where.position.x, 100.0f) << "the place stays";

  // A static light takes the switch into its flag.
  tell(self, "set_light fixed");
  // No second "off" is sent: `on` is still 0 from the start of the test, so attaching the light
  // must itself carry the switch over to the flag.
  EXPECT_NE(self->light->flags & scene_light::switched_off, 0u);
}

}  // namespace
