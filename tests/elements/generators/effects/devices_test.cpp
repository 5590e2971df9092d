// The light and object devices on their own: what reaches the owner on a
// drawing, entering the light and the piece into the frame, the carrier's
// radius, flag 2, replacing and dropping the piece, taking the carrier's
// place, and the refusals of their handlers and chunk loads.
#include <string>
#include <vector>

#include "effects_support.h"
#include "render/scene/scene_control.h"

using namespace effects_test;

namespace {

class devices : public effects_fixture {
 protected:
  light_device light;
  object_device object;
  std::vector<std::int32_t> heard;
  bool built = false;

  static std::int32_t owner(void* self, command* cmd) {
    auto* d = static_cast<devices*>(self);
    if (command_int(cmd, 0) != msg_identify) d->heard.push_back(command_int(cmd, 0));
    return 0;
  }

  void SetUp() override {
    effects_fixture::SetUp();
    load();
    project_file_control.current = project_file_control.get_project_file("level.vesk");
    light.owner = owner_callback{this, &devices::owner};
    light.construct();
    object.owner = owner_callback{this, &devices::owner};
    object.construct();
    built = true;
  }
  void TearDown() override {
    if (built) {
      object.destruct();
      light.destruct();
    }
    project_file_control.current = nullptr;
    effects_fixture::TearDown();
  }

  // Both carriers at a place in the middle of room A.
  void place_carriers() {
    const place at{vector{100.0f, 50.0f, 120.0f}, room_a()};
    light.carrier.set_static_place(&at);
    object.carrier.set_static_place(&at);
  }

  bool light_entered() {
    draw();
    return frame_lights_seen.count(&light.light) != 0;
  }

  static int count(const std::vector<std::int32_t>& v, std::int32_t code) {
    int n = 0;
    for (std::int32_t c : v) n += c == code;
    return n;
  }
};

TEST_F(devices, without_a_light_or_a_piece_a_drawing_tells_nobody) {
  place_carriers();
  light.set_radius(50.0f);
  object.carrier.set_radius(10.0f);
  draw();
  EXPECT_TRUE(heard.empty());
}

TEST_F(devices, the_light_takes_the_carriers_place_tells_its_owner_and_enters_the_frame_unless_off) {
  place_carriers();
  light.set_light("lamp");
  EXPECT_EQ(light.has_light, 1u);
  EXPECT_EQ(light.get_radius(), 150.0f) << "the carrier takes the light's radius";
  EXPECT_EQ(light.light.position.z, 120.0f) << "the carrier's place";
  EXPECT_TRUE(light_entered());
  EXPECT_GE(count(heard, msg_effect_light), 1);
  heard.clear();
  light.light_on = 0;
  EXPECT_FALSE(light_entered());
  EXPECT_GE(count(heard, msg_effect_light), 1) << "still told";
  light.set_radius(30.0f);
  EXPECT_EQ(light.get_radius(), 30.0f);
  EXPECT_EQ(light.light.radius, 30.0f);
}

TEST_F(devices, a_copy_of_a_light_already_in_this_frames_list_is_still_entered) {
  place_carriers();
  light.set_light("lamp");
  scene_light source = light.light;
  source.flags |= scene_light::entered;
  light.set_light_record(&source);
  // The frame's end clears flag 1 only of the lights in its list: a copy
  // that kept it would never be entered.
  EXPECT_TRUE(light_entered());
}

TEST_F(devices, flag_2_is_cleared_by_one_and_set_by_anything_else) {
  const struct {
    std::uint32_t value;
    bool set;
  } cases[] = {{1, false}, {0, true}, {2, true}, {1, false}};
  for (const auto& c : cases) {
    light.set_flag_2(c.value);
    EXPECT_EQ((light.light.flags & scene_light::no_shadows) != 0, c.set) << c.value;
  }
}

TEST_F(devices, the_piece_is_copied_replaced_and_dropped_and_follows_the_carrier) {
  EXPECT_EQ(object.update_place(), 0u) << "no piece";
  object.set_object("spark");
  ASSERT_EQ(object.has_piece, 1u);
  piece* first = object.shown;
  EXPECT_NEAR(object.carrier.get_radius(), 7.0710678f, 1e-4f) << "the copy's bounding radius";
  EXPECT_EQ(object.update_place(), 0u) << "no place yet";
  place_carriers();
  EXPECT_EQ(object.update_place(), 1u);
  EXPECT_EQ(first->place.position.z, 120.0f);
  EXPECT_EQ(first->in_room, room_a());
  // A second piece frees the first copy (the managers' totals at the end
  // show every copy given back).
  object.set_object("glass");
  EXPECT_EQ(object.has_piece, 1u);
  draw();
  EXPECT_GE(count(heard, msg_effect_object), 1);
  heard.clear();
  object.set_visible(0);
  draw();
  EXPECT_GE(count(heard, msg_effect_object), 1) << "told though not drawn";
  object.drop_piece();
  object.drop_piece();
  EXPECT_EQ(object.has_piece, 0u);
  heard.clear();
  draw();
  EXPECT_TRUE(heard.empty());
}

// The carrier's operator notices: the player's broadcast and an applied
// transform bring the piece to the carrier's place, the transform only while
// the piece is not yet placed for this frame; the others leave it.
TEST_F(devices, the_carriers_notices_bring_the_piece_to_its_place_unless_placed_for_the_frame) {
  object.set_object("spark");
  const struct {
    std::int32_t message;
    bool placed_for_frame;
    bool moves;
  } cases[] = {
      {msg_player_near, false, true},       {msg_player_near, true, true},
      {msg_transform_applied, false, true}, {msg_transform_applied, true, false},
      {msg_synced_transform, false, false}, {msg_transform_placed, false, false},
      {msg_transform_proposal, false, false}, {msg_operator_377, false, false},
  };
  float z = 10.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << (c.placed_for_frame ? " placed" : ""));
    const place before{vector{100.0f, 50.0f, z}, room_a()};
    object.carrier.set_static_place(&before);
    ASSERT_EQ(object.update_place(), 1u);
    z += 10.0f;
    const place after{vector{100.0f, 50.0f, z}, room_a()};
    object.carrier.set_static_place(&after);
    if (c.placed_for_frame)
      object.shown->flags |= piece_flag::view_placement_made;
    else
      object.shown->flags &= ~piece_flag::view_placement_made;
    placement p{};
    command notice[2] = {command_word(c.message), command_word(&p)};
    object.carrier.owner.send(notice);
    EXPECT_EQ(object.shown->place.position.z, c.moves ? z : z - 10.0f);
  }
  object.shown->flags &= ~piece_flag::view_placement_made;
  EXPECT_TRUE(heard.empty()) << "the owner hears only of drawings";
}

TEST_F(devices, refusals) {
  EXPECT_EFFECT_REPORT("game device:: light:: ", "E5065", "contain_mover: Nem kiertekelheto command ! ", {
    command odd[1] = {command_word(std::int32_t{msg_sync})};
    light.carrier.owner.send(odd);
  });
  EXPECT_EFFECT_REPORT("game device:: light:: ", "E1001", "set_light: Nem tudtuk betolteni az light-et: nothing ! ",
                       light.set_light("nothing"));
  EXPECT_EFFECT_REPORT("game device:: light:: ", "E4009", "set_light: Ez nem light: spark ! ", light.set_light("spark"));
  EXPECT_EFFECT_REPORT("game device:: object:: ", "E5067", "contain_mover: Nem kiertekelheto command ! ", {
    command odd[1] = {command_word(std::int32_t{msg_sync})};
    object.carrier.owner.send(odd);
  });
  EXPECT_EFFECT_REPORT("game device:: object:: ", "E4010",
                       "set_object: Nem tudtuk betolteni az object-et: nothing ! ", object.set_object("nothing"));
  EXPECT_EFFECT_REPORT("game device:: object:: ", "E4011", "set_object: Ez nem object: lamp ! ",
                       object.set_object("lamp"));
}

}  // namespace
