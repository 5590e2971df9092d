// Loading simple lights from active chunks: the light attached, the place,
// the carrier fixed or carried by a mover, the copy and its flag, the scene
// registration and the ways the element ends.
#include "world_test_support.h"

using namespace world_test;

namespace {

using simple_light_load = world_fixture;

TEST_F(simple_light_load, a_light_of_its_own_room_gives_the_element_its_place) {
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  project_file* file = project_file_control.get_project_file("level.vesk");
  std::int32_t lamp = 0;
  // The index is filled in by the search, so a failed search has to stop the test before the index
  // is used.
  ASSERT_TRUE(file->find_chunk(&lamp, "lamp"));
  EXPECT_EQ(self->light, file->get_chunk_object(lamp)) << "the chunk's own record, not a copy";
  EXPECT_EQ(self->has_light, 1u);
  EXPECT_EQ(self->light_owned, 0u);
  EXPECT_EQ(self->on, 1u);
  // The light's position and room, not the active chunk's 10, 20, 30.
  EXPECT_EQ(self->where.position.x, 100.0f);
  EXPECT_EQ(self->where.position.z, 100.0f);
  EXPECT_EQ(self->where.in_room, room_a());
  // Nothing is followed here, so the carrier is fixed; the rider tests below expect 0 in the same
  // field.
  EXPECT_EQ(self->carrier.is_static, 1u);
  EXPECT_EQ(self->carrier.get_radius(), 150.0f) << "a dynamic light's carrier takes its radius";
  draw();
  EXPECT_TRUE(frame_lights_seen.count(self->light)) << "entered into the drawn frame";

  // msg_chunk_position answers the carrier's place.
  const place where = chunk_place("light");
  EXPECT_EQ(where.position.x, 100.0f);
  EXPECT_EQ(where.position.z, 100.0f);
  EXPECT_EQ(where.in_room, room_a());
}

// Counterpart of the test above: a dynamic light gives its carrier 150, a static one leaves it at
// 0.
TEST_F(simple_light_load, a_static_light_keeps_a_carrier_without_radius) {
  load_level();
  simple_light_element* self = loaded("static_light");
  ASSERT_NE(self, nullptr);
  EXPECT_NE(self->light->flags & scene_light::static_light, 0u);
  EXPECT_EQ(self->light->flags & scene_light::switched_off, 0u) << "on at the start";
  EXPECT_EQ(self->carrier.get_radius(), 0.0f);
}

// The element "copy" is made from the chunk "lamp", so the test compares two records: the
// element's own, which gets the two-sided mark, and the chunk's, which other elements may share
// and which must stay unmarked.
TEST_F(simple_light_load, flags_3_copy_the_light_and_mark_only_the_copy) {
  load_level();
  simple_light_element* self = loaded("copy");
  ASSERT_NE(self, nullptr);
  project_file* file = project_file_control.get_project_file("level.vesk");
  std::int32_t lamp = 0;
  ASSERT_TRUE(file->find_chunk(&lamp, "lamp"));
  auto* record = static_cast<scene_light*>(file->get_chunk_object(lamp));
  EXPECT_NE(self->light, record);
  EXPECT_EQ(self->light_owned, 1u);
  EXPECT_NE(self->light->flags & scene_light::two_sided, 0u);
  EXPECT_EQ(record->flags & scene_light::two_sided, 0u) << "the chunk's record keeps its flags";
  EXPECT_EQ(self->light->radius, record->radius);
  // The copy goes with the element (the pool check of the tear-down).
}

// With the flags line left out, neither effect of the flags may appear: no copy is made and the
// record is not marked two-sided.
TEST_F(simple_light_load, two_lines_are_enough_and_leave_the_flags_alone) {
  load_level();
  simple_light_element* self = loaded("two_lines");
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->light_owned, 0u);
  EXPECT_EQ(self->light->flags & scene_light::two_sided, 0u);
}

// Two directions are checked in turn: at loading the light gives its place to the mover, and
// afterwards the mover's place drives the light.
TEST_F(simple_light_load, a_rider_starts_where_its_light_stands_and_moves_with_the_mover) {
  load_level();
  simple_light_element* self = loaded("rider");
  ASSERT_NE(self, nullptr);
  // Exactly one mover must exist before the first is taken, or the index below would be out of
  // range.
  ASSERT_EQ(movers.size(), 1u);
  test_mover* m = movers[0];
  // The mover took the light's place as its position.
  ASSERT_EQ(m->positions_set.size(), 1u);
  EXPECT_EQ(m->positions_set[0].position.x, 150.0f);
  EXPECT_EQ(m->positions_set[0].in_room, room_a());
  EXPECT_EQ(self->follow_point.is_connected(), 1);
  EXPECT_EQ(self->carrier.is_static, 0u);
  EXPECT_EQ(self->carrier.operator_point.is_connected(), 1);

  // The mover goes elsewhere: the drawn frame brings the light along.
  m->at = place{vector{120.0f, 40.0f, 60.0f}, room_a()};
  // The new place has to be in `at` before it is told. The record is read only after the draw, as
  // it is the drawn frame that moves it.
  mover_tell_place(m);
  draw();
  EXPECT_EQ(self->light->position.x, 120.0f);
  EXPECT_EQ(self->light->position.z, 60.0f);
  EXPECT_TRUE(frame_lights_seen.count(self->light));
}

// Only "second_rider" is loaded by name. "rider" must already exist because it is followed, and a
// mover count of one shows that the two share a mover instead of each getting its own.
TEST_F(simple_light_load, a_light_that_follows_a_rider_is_carried_by_the_riders_mover) {
  load_level();
  simple_light_element* second = loaded("second_rider");
  ASSERT_NE(second, nullptr);
  simple_light_element* first = unit("rider");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(movers.size(), 1u);
  // msg_connect_default went on through the rider to the mover: both riders
  // are carried by it.
  EXPECT_EQ(second->follow_point.is_connected(), 1);
  EXPECT_EQ(second->carrier.is_static, 0u);
  movers[0]->at = place{vector{30.0f, 30.0f, 30.0f}, room_a()};
  mover_tell_place(movers[0]);
  place at{};
  // The carrier is asked directly, so unlike the light's record in the test above, this needs no
  // draw.
  second->carrier.get_place(&at);
  EXPECT_EQ(at.position.x, 30.0f);
}

// The opposite case to the second rider: with no mover to pass the request on to, the asker's
// point must stay unconnected.
TEST_F(simple_light_load, msg_connect_default_to_a_light_that_follows_nothing_is_dropped) {
  load_level();
  simple_light_element* self = loaded("light");
  connect_point asker;
  asker.init(&empty_connect_handler);
  // The first word is the message and the second the address of the point that wants connecting,
  // so `asker` has to be initialised before the call.
  command ask[2] = {command_word(std::int32_t{msg_connect_default}), command_word(&asker)};
  self->head.default_point.call(ask);
  EXPECT_EQ(asker.is_connected(), 0);
}

TEST_F(simple_light_load, the_scenes_change_ends_the_elements_and_unbuilds_their_chunks) {
  load_level();
  simple_light_element* listed = unit("listed");
  ASSERT_NE(listed, nullptr) << "an element of the scene's list is built with it";
  EXPECT_EQ(listed->head.default_point.is_connected(), 1) << "on the scene device's element list";
  // The new level has the same text and so the same chunk names, which makes the file name the
  // only thing telling the old "listed" from the new one. The file must be in place before the
  // scene is set to it.
  put_file("other.vesk", level_text());
  scene_device.set_scene("other.vesk");
  EXPECT_EQ(unit("listed"), nullptr);
  // The new level's element lives.
  project_file* file = project_file_control.get_project_file("other.vesk");
  std::int32_t index = 0;
  ASSERT_TRUE(file->find_chunk(&index, "listed"));
  EXPECT_NE(file->get_chunk_object(index), nullptr);
}

// After "terminate" the pointer `self` is dead, so from there on the element is looked up by its
// chunk name only.
TEST_F(simple_light_load, terminate_ends_the_element_through_its_chunk_which_can_be_built_again) {
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  tell(self, "terminate");
  EXPECT_EQ(unit("light"), nullptr);
  // Built again by a new holder.
  chunk_connect c;
  // The holder is initialised before it loads, and destroyed at the end so that its hold on the
  // chunk does not outlast the test.
  c.init();
  char name[] = "level.vesk/light";
  ASSERT_EQ(c.load(name), 1);
  EXPECT_NE(unit("light"), nullptr);
  c.destroy();
}

// A release asks the element to end only if nobody else is linked to it. The recorder in
// sensor_support.h keeps the same rule: on msg_chunk_release it destroys itself only when its
// default point is unconnected.
TEST_F(simple_light_load, a_release_leaves_a_unit_alive_while_its_default_point_is_linked) {
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  command release[1] = {command_word(std::int32_t{msg_chunk_release})};
  self->head.chunk_point.call(release);
  // The address is compared, not just tested for null, so an element ended and built anew would
  // not pass unless it landed at the same address.
  EXPECT_EQ(unit("light"), self) << "the scene's element list holds it";
  // msg_chunk_deliver returns what default_connect answers.
  command inner[1] = {command_word(std::int32_t{msg_set_position})};
  // The inner command travels by pointer as the second word, so it must stay alive until the call
  // returns.
  command deliver[2] = {command_word(std::int32_t{msg_chunk_deliver}), command_word(inner)};
  EXPECT_EQ(self->head.chunk_point.call(deliver), 0);
}

}  // namespace
