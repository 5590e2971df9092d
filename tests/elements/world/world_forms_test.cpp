// The mover, the rotator, the offset mover and the sensors read their parameter lines the
// same way from a text and from a binary project file: the same chunk in either form loads
// to the same state.
#include <cstring>

#include "elements/logic/offset_mover_element.h"
#include "elements/world/mover_element.h"
#include "elements/world/effective_sensor_element.h"
#include "elements/world/force_sensor_element.h"
#include "elements/world/rotator_element.h"
#include "elements/world/sensitive_sensor_element.h"
#include "tests/core/binary_form.h"
#include "simple_object_support.h"

using namespace simple_object_test;

namespace {

// These numbers go unchanged into the chunks in both forms, so they must agree with the rows of
// the program's table of active types.
constexpr int rotator_row = 11, offset_mover_row = 5;
constexpr int sensitive_row = 6, effective_row = 7, force_row = 8;

using binary_form::le32;
using binary_form::lef;
using binary_form::bin_text;
using binary_form::record;

// One value of a parameter line in both forms.
struct value {
  // The key is used by the text form alone. The binary form has no keys and is read by position,
  // so the values of a test must stand in the order the element reads them.
  std::string key;
  char kind;  // 'f' float, 'l' whole number, 't' text
  std::string text;
};

// The head of an active2 chunk in room chunk 0 at (1, 2, 3), binary form.
std::string binary_active(int row, const std::vector<value>& values) {
  // The fixed part is fourteen numbers of four bytes, 56 in all, and the values follow directly. A
  // number added or left out here would shift everything the loader reads after it.
  std::string d = le32(0) + lef(1.0f) + lef(2.0f) + lef(3.0f);
  for (float b : {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f}) d += lef(b);
  // The radius of -1 goes with the box above, so a sensor takes the box as its shape. The last
  // number is the count of values that follow and must match what the loop writes.
  d += lef(-1.0f) + le32(static_cast<std::uint32_t>(row)) + le32(0) + le32(static_cast<std::uint32_t>(values.size()));
  for (const value& v : values) {
    if (v.kind == 'f') d += lef(std::stof(v.text));
    // The number is converted from the same characters the text form writes out, so both forms
    // start from one source. A kind other than f, l or t would write nothing and yet be counted.
    if (v.kind == 'l') d += le32(static_cast<std::uint32_t>(std::stol(v.text)));
    if (v.kind == 't') d += bin_text(v.text);
  }
  return d;
}

// A level of one room, its scene, the marker mover "p" and the element "x"
// of the row given, in the form given.
std::string level(bool binary, int row, const std::vector<value>& values) {
  if (!binary) {
    lines l;
    for (const value& v : values) l.push_back({v.key, v.text});
    return "text\r\n" + chunk_head(0, "room", "room_a") + chunk_head(1, "scene", "Vesk_scene") +
           "roomnumber=1\r\nroomchunkidlist=0\r\nroomwindownumber=0\r\nobjectnumber=0\r\nlightnumber=0\r\n"
           "activenumber=0\r\n" +
           active_section(2, "p", mover_row, 0, {}) + active_section(3, "x", row, 0, l);
  }
  // The six numbers stand in the order of the six scene lines of the text form: one room, the
  // room's chunk id 0, then zero windows, objects, lights and actives.
  const std::string scene = le32(1) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0);
  // The ids, names and order are those of the text form, so both levels describe the same chunks
  // and the tests need no branch on the form.
  return "bin " + record(0, 3, "room_a", "") + record(1, 5, "Vesk_scene", scene) +
         record(2, 19, "p", binary_active(mover_row, {})) + record(3, 19, "x", binary_active(row, values));
}

class BothForms : public SimpleObjectFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    SimpleObjectFixture::SetUp();
    // The base SetUp has to run first, so that this handler is the one in force when a level
    // loads. The mover row then builds a real mover_element, which the cast in the mover test
    // depends on.
    active_type_set_handler("mover", &mover_element::chunk);
  }
  void load(int row, const std::vector<value>& values) {
    write_temp_file("level.vesk", level(GetParam(), row, values));
    hold("level.vesk/Vesk_scene");
    hold("level.vesk/x");
  }
};

// The flags number 14 is 2 + 4 + 8, and the switches it turns on are checked below one by one.
TEST_P(BothForms, TheMoverLoadsTheSameState) {
  load(mover_row, {{"tomeg", 'f', "2.5"},
                   {"surlodas", 'f', "0.25"},
                   {"impulzus_veszteseg", 'f', "0.5"},
                   {"flags", 'l', "14"},
                   {"mozgas_kesz", 't', "p"},
                   {"mozgas_megszakad", 't', ""}});
  auto* m = reinterpret_cast<mover_element*>(element_of("x"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->body.mass.mass, 2.5f);
  EXPECT_EQ(m->body.mass.friction, 0.25f);
  EXPECT_EQ(m->body.mass.impulse_loss, 0.5f);
  EXPECT_EQ(m->fine_refresh, 1u);
  EXPECT_EQ(m->fixed_refresh, 1u);
  EXPECT_EQ(m->motion.tracking_enabled, 1u);
  // No parameter line contains 50; the element sets this time itself.
  EXPECT_EQ(m->body.refresh_time, 50.0f);
  EXPECT_TRUE(m->motion.done_switcher.output.is_connected());
  EXPECT_FALSE(m->motion.broke_switcher.output.is_connected());
  // The rest place comes from the head of the chunk, 1, 2, 3 in room chunk 0, and not from a
  // parameter line.
  EXPECT_EQ(m->rest_place.position.z, 3.0f);
  EXPECT_EQ(m->rest_place.in_room, scene_room(0));
}

// The flags number 157 is 1 + 4 + 8 + 16 + 128. A binary value read one place off would change
// several of the switches below at once.
TEST_P(BothForms, TheRotatorLoadsTheSameState) {
  load(rotator_row, {{"follow", 't', ""},
                     {"forgas_kesz", 't', "p"},
                     {"forgas_megszakad", 't', ""},
                     {"local", 't', ""},
                     {"flags", 'l', "157"}});
  auto* r = reinterpret_cast<rotator_element*>(element_of("x"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rotator.locks, 7u);
  EXPECT_EQ(r->rotator.check_followers, 0u);
  EXPECT_EQ(r->fine_refresh, 1u);
  EXPECT_EQ(r->motion.tracking_enabled, 1u);
  EXPECT_TRUE(r->motion.done_switcher.output.is_connected());
  EXPECT_FALSE(r->motion.broke_switcher.output.is_connected());
  EXPECT_EQ(r->rotator.place_override, 1u);
  EXPECT_EQ(r->rotator.override_place.position.y, 2.0f);
  EXPECT_EQ(r->rotator.active, 1u);
}

TEST_P(BothForms, TheOffsetMoverLoadsTheSameState) {
  load(offset_mover_row, {{"follow", 't', "p"}});
  auto* o = reinterpret_cast<offset_mover_element*>(element_of("x"));
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->follow_point.is_connected());
  EXPECT_TRUE(o->point.operator_point.is_connected()) << "it rides on the marker's body";
  command answer[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
  // The element and the marker both stand at 1, 2, 3, so the answer must be that place even though
  // the element rides on the marker.
  o->head.chunk_point.call(answer);
  EXPECT_EQ(command_float(answer, 1), 1.0f);
  EXPECT_EQ(command_float(answer, 2), 2.0f);
  EXPECT_EQ(command_float(answer, 3), 3.0f);
  EXPECT_EQ(command_ptr<room>(answer, 4), scene_room(0));
}

// The three sensor types: numbers, texts, switchers, the selection, the
// shape (the boundary box) and the place.
TEST_P(BothForms, TheForceSensorLoadsTheSameState) {
  load(force_row, {{"erzekelo", 't', ""},
                   {"irany", 't', "p"},
                   {"gyorsulas", 'f', "2000"},
                   {"sebesseg_maximum", 'f', "500"},
                   {"flags", 'l', "30"},
                   {"select", 't', "g s"},
                   {"mikor_hat", 'l', "2"},
                   {"follow", 't', ""},
                   {"hato_object", 't', ""},
                   {"tovabbkapcsolas", 't', "p"}});
  auto* f = reinterpret_cast<force_sensor_element*>(element_of("x"));
  ASSERT_NE(f, nullptr);
  // The lines are given per second and kept per millisecond: 2000 divided by 1000 twice is 0.002,
  // and the speed limit of 500 divided once is 0.5.
  EXPECT_EQ(f->acceleration, 0.002f);
  EXPECT_EQ(f->force.speed_maximum, 0.5f);
  EXPECT_EQ(f->force.speed_limit_on, 1u);
  EXPECT_EQ(f->force.mass_scaled, 1u);
  EXPECT_EQ(f->force.exclusive, 1u);
  EXPECT_EQ(f->from_body, 1u);
  EXPECT_EQ(f->fixed_direction, 0u);
  EXPECT_STREQ(f->direction_chunk, "p");
  // The two words of "g s" set one bit each, 1 + 2. The effective sensor's "h,p" gives 8 + 2, so a
  // comma separates words as well as a space does.
  EXPECT_EQ(f->base.volume.contact.am, 3u);
  EXPECT_EQ(f->base.volume.contain.group, 2);
  EXPECT_EQ(f->base.volume.active, 1u);
  EXPECT_EQ(f->base.volume.geometry, sensor::box_shape);
  EXPECT_TRUE(f->base.pass_on.output.is_connected());
  place at{};
  f->base.volume.contain.get_place(&at);
  EXPECT_EQ(at.position.z, 3.0f);
  EXPECT_EQ(at.in_room, scene_room(0));
}

TEST_P(BothForms, TheEffectiveSensorLoadsTheSameState) {
  load(effective_row, {{"erzekelo", 't', ""},
                       {"belepes_uzenet", 't', "hurt 10"},
                       {"kilepes_uzenet", 't', "heal"},
                       {"select", 't', "h,p"},
                       {"mikor_hat", 'l', "1"},
                       {"follow", 't', ""},
                       {"hato_object", 't', ""},
                       {"belepes_jelzo", 't', "p"},
                       {"kilepes_jelzo", 't', ""},
                       {"tovabbkapcsolas", 't', ""}});
  auto* e = reinterpret_cast<effective_sensor_element*>(element_of("x"));
  ASSERT_NE(e, nullptr);
  // The message holds a space and must arrive whole, number included, in both forms.
  EXPECT_STREQ(e->entry_message, "hurt 10");
  EXPECT_STREQ(e->exit_message, "heal");
  EXPECT_EQ(e->base.volume.contact.am, 0xAu);
  EXPECT_EQ(e->base.selection, 1);
  EXPECT_EQ(e->base.volume.active, 0u);
  EXPECT_TRUE(e->entry_signal.output.is_connected());
  EXPECT_FALSE(e->exit_signal.output.is_connected());
}

TEST_P(BothForms, TheSensitiveSensorLoadsTheSameState) {
  load(sensitive_row, {{"cel", 't', "p"},
                       {"select", 't', "c1 c4"},
                       {"mikor_hat", 'l', "0"},
                       {"follow", 't', "p"},
                       {"hato_object", 't', ""},
                       {"tovabbkapcsolas", 't', ""}});
  auto* s = reinterpret_cast<sensitive_sensor_element*>(element_of("x"));
  ASSERT_NE(s, nullptr);
  // The target and the followed element are both p, so two separate points have to be linked with
  // one element.
  EXPECT_TRUE(s->base.link_point.is_connected()) << "the target";
  EXPECT_TRUE(s->base.follow_point.is_connected()) << "rides on p";
  // "c1 c4" selects by bit number: bit 1 is 2 and bit 4 is 16, together 0x12.
  EXPECT_EQ(s->base.volume.contact.senses, 0x12u);
  EXPECT_EQ(s->base.volume.contain.group, 4);
  EXPECT_EQ(s->base.volume.active, 1u);
}

// The six tests run once per form, twelve runs in all, and the function puts the form's name into
// the test's name so that a failure tells which one broke.
INSTANTIATE_TEST_SUITE_P(Forms, BothForms, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "binary" : "text"; });

}  // namespace
