// The animation instance tied to an animation element of a level: its
// bone table from the bone elements, motions and frames, scaled bone
// queries and operations, the pieces' flags, and the load failures; the
// elements' own refusals; the walker drawn at three keyframes (PNGs in
// the build folder).
#include <set>

#include "animation_test_support.h"
#include "creature_scene_support.h"
#include "render/scene/piece.h"
#include "render/scene/test_engine_png.h"

using namespace creature_test;

namespace {

using animation_instance = creature_fixture;

// Loads one instance from the level and checks its table, then loads a second one beside it. The
// two must not share pieces, because flags, ambient colour and the like are set on an instance's
// own pieces and would otherwise show on the other.
TEST_F(animation_instance, loading_fills_a_bone_table_in_link_order_with_copies_of_the_pieces) {
  load_level(walker_level());
  animation_types* a = load_instance();
  ASSERT_EQ(a->bone_count, 9);
  EXPECT_STREQ(a->model_name, "walker");
  for (int i = 0; i < 9; ++i) {
    EXPECT_STREQ(a->bone_table[i].bone_id, walker_bones[i].c_str()) << "bones1's elements first, then bones3's";
    ASSERT_NE(a->bone_table[i].shape, nullptr);
  }
  std::set<piece*> pieces;
  // A set drops repeated pointers, so nine bones that shared a piece would leave fewer than nine
  // members.
  for (int i = 0; i < 9; ++i) pieces.insert(a->bone_table[i].shape);
  EXPECT_EQ(pieces.size(), 9u) << "each entry its own copy";
  // A second instance on the same element gets copies of its own.
  animation_types second;
  second.load("level.vesk/walker_anim");
  EXPECT_NE(second.bone_table[0].shape, a->bone_table[0].shape);
  piece* head = nullptr;
  // The query hands out the table's own pointer and no further copy: "head" is the third bone in
  // link order, hence entry 2. A name that the table lacks gives 0.
  EXPECT_EQ(a->get_bone_piece(&head, "head"), 1);
  EXPECT_EQ(head, a->bone_table[2].shape);
  EXPECT_EQ(a->get_bone_piece(&head, "tail"), 0);
}

// Runs through the state that an instance keeps between calls: the motion, the frame in it and the
// scale. The first half covers how choosing a motion or a frame changes that state, the second how
// the scale enters positions going out and coming in.
TEST_F(animation_instance, motions_frames_and_the_scale_of_bone_queries_and_operations) {
  load_level(walker_level());
  animation_types* a = load_instance();
  a->set_motion("walk");
  // The count belongs to the chosen motion, 8 for "walk" and 4 for "idle", so a frame number has
  // to be judged against the motion set at that moment.
  EXPECT_EQ(a->get_frame_count(), 8);
  a->set_frame(3);
  EXPECT_EQ(a->frame, 3);
  // With 8 keyframes the indices run from 0 to 7, so 8 is pulled back to 7. There is no such limit
  // below: -2 is stored as it is given.
  a->set_frame(8);
  EXPECT_EQ(a->frame, 7) << "a frame past the last shows the last";
  a->set_frame(-2);
  EXPECT_EQ(a->frame, -2);
  // Choosing a motion starts it from its first frame, here from -2 back to 0. Code that wants
  // another frame must therefore call set_frame after set_motion.
  a->set_motion("idle");
  EXPECT_EQ(a->frame, 0);
  EXPECT_EQ(a->get_frame_count(), 4);

  a->set_motion("walk");
  a->set_frame(2);
  placement store_placement, scaled;
  // The reference comes straight from the store, for the same motion, frame and bone as the
  // instance's, and knows nothing of the scale. Any difference from it below is the instance's own
  // doing.
  ASSERT_EQ(animation_units.keyframe_get_bone_position_reverse(&store_placement, "walker", "walk", 2, "foot_l"), 1);
  a->set_scale(2.0f);
  ASSERT_EQ(a->get_bone_matrix(&scaled, "foot_l"), 1);
  EXPECT_FLOAT_EQ(scaled.position.y, 2.0f * store_placement.position.y);
  EXPECT_FLOAT_EQ(scaled.axis_y.z, store_placement.axis_y.z) << "axes pass unchanged";
  ASSERT_EQ(a->get_bone_matrix_at(&scaled, "idle", 1, "head"), 1);
  // Unlike get_bone_matrix, this gives the placement relative to the parent bone. The stored x is
  // -4, which the scale of 2 turns into -8.
  ASSERT_EQ(a->get_bone_position(&scaled, "leg_l"), 1);
  EXPECT_FLOAT_EQ(scaled.position.x, -8.0f) << "the stored local position, scaled";

  // Positions handed in are unscaled, except the added offset.
  placement p;
  placement::identity(&p);
  p.position = vector{2.0f, 0.0f, 0.0f};
  // The store works in unscaled units, so a position handed in is divided by the scale: 2 / 2 = 1.
  // The added offset further down goes in as it is and stays 2. The heads of the lists can be read
  // here since the asserted call has just put a record there.
  ASSERT_EQ(a->bone_position_set(&p, "hips"), 1);
  EXPECT_FLOAT_EQ(animation_units.matrix_lists[matrix_list::set]->position.position.x, 1.0f);
  ASSERT_EQ(a->bone_position_add_offset(&p.position, "hips"), 1);
  EXPECT_FLOAT_EQ(animation_units.matrix_lists[matrix_list::add_offset]->position.position.x, 2.0f);
  ASSERT_EQ(a->bone_position_set_world_matrix_offset(&p.position, "hips"), 1);
  EXPECT_FLOAT_EQ(animation_units.matrix_lists[matrix_list::set_world_offset]->position.position.x, 1.0f);
  // Operations last only until the next set_frame, so a caller that bends bones must choose the
  // frame first and then set its operations again.
  a->set_frame(1);
  for (auto* list : animation_units.matrix_lists) EXPECT_EQ(list, nullptr) << "setting a frame clears the operations";
}

TEST_F(animation_instance, the_flag_setters_set_with_1_and_clear_with_anything_else) {
  load_level(walker_level());
  animation_types* a = load_instance();
  struct row {
    // A pointer to a member function, which lets one loop drive the three setters. The bits match
    // the numbers in their names: 1 << 6 is 0x40, 1 << 7 is 0x80 and 1 << 14 is 0x4000.
    void (animation_types::*set)(std::int32_t);
    std::uint32_t bit;
  } rows[] = {{&animation_types::set_pieces_flag_6, 0x40u},
              {&animation_types::set_pieces_flag_7, 0x80u},
              {&animation_types::set_pieces_flag_14, 0x4000u}};
  // Setting comes before clearing so that there is a bit to clear. The clearing value is 2 and not
  // 0, which shows that the setters compare with 1 and do not take any nonzero value as true.
  for (const row& r : rows) {
    (a->*r.set)(1);
    for (int i = 0; i < a->bone_count; ++i) EXPECT_TRUE(a->bone_table[i].shape->flags & r.bit) << r.bit;
    (a->*r.set)(2);
    for (int i = 0; i < a->bone_count; ++i) EXPECT_FALSE(a->bone_table[i].shape->flags & r.bit) << r.bit;
  }
}

TEST_F(animation_instance, load_failures_end_the_program_with_their_reports) {
  struct row {
    const char* what;
    std::string level;
    const char* chunk;
    const char* pattern;
  };
  // The distinct codes tell the causes apart. The walker has nine bones, so eight bone elements
  // leave 1 missing (E4526), while none at all for the crane is reported as 5 needed (E4525). Six
  // elements for the crane's five bones fail with the bone type's own code, E4493. The empty
  // motion and frame 0 in the second report show that the check runs before a motion is chosen.
  const row rows[] = {
      {"no such chunk", walker_level(), "nosuch", "animation types:: Error code: E4491"},
      {"one bone element short", walker_level({}, 8), "walker_anim",
       "hi.+nyzik: 1 !.*anim:walker motion: frame:0.*E4526"},
      {"no bone element", walker_level({active_section(80, "bare", "animation", animation_lines("crane", ""))}),
       "bare", "ennyi kell: 5 !.*E4525"},
      {"no model loaded", walker_level({active_section(80, "unloaded", "animation", {})}), "unloaded",
       "animation:: Error code: E4492"},
      {"a bone element too many",
       walker_level({active_section(80, "crowded", "animation",
                                    animation_lines("crane", "bone_hips bone_spine bone_head bone_arm_l bone_arm_r "
                                                             "bone_leg_l"))}),
       "crowded", "max: 5 !.*bone:: Error code: E4493"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_FATAL_MATCH(r.pattern, {
      load_level(r.level);
      load_instance(r.chunk);
    });
  }
}

TEST_F(animation_instance, the_elements_refuse_what_they_cannot_load) {
  struct row {
    const char* what;
    std::string chunk;
    const char* pattern;
  };
  // These faults lie in the elements themselves, so holding the chunk is enough to meet them and
  // no instance is loaded, unlike in the failures above.
  const row rows[] = {
      {"a missing file", active_section(80, "bad", "animation", animation_lines("nowhere", "")),
       "az anim.+t: nowhere !.*E4489"},
      {"a misspelt bone list",
       active_section(80, "bad", "animation", animation_lines("crane", "bone_hips", "bone_hips bone_typo")),
       "hivatkoz.+s: bone_hips bone_typo !.*E4485"},
      {"a seventh line", active_section(80, "bad", "animation", [] {
         // Starts from a complete element and adds one line, so that the number of lines is the
         // only thing wrong with it.
         lines l = animation_lines("crane", "");
         l.push_back({"extra", ""});
         return l;
       }()),
       "animation:: Error code: E5275"},
      {"a bone without its object", active_section(80, "bad", "bone", bone_lines("x", "nosuch")),
       "object: nosuch !.*E4487"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_FATAL_MATCH(r.pattern, {
      load_level(walker_level({r.chunk}));
      hold("level.vesk/bad");
    });
  }
  // Text commands are refused by both types.
  load_level(walker_level());
  hold("level.vesk/walker_anim");
  EXPECT_FATAL_MATCH("Ismeretlen szoveges parancs: terminate.*E4484",
                     { tell(unit<simple_light_element>("walker_anim"), "terminate"); });
  EXPECT_FATAL_MATCH("Ismeretlen szoveges parancs: on.*E4488", { tell(unit<simple_light_element>("bone_head"), "on"); });
}

// Follows the model's lifetime: it enters the store when the instance pulls in the element and
// leaves when the last holder of the element's chunk lets go. Deleting it by name in between
// breaks that pairing, and the element then ends the program when it is released.
TEST_F(animation_instance, a_model_leaves_the_store_with_its_element) {
  load_level(walker_level());
  load_instance();
  EXPECT_EQ(animation_units.model_search("walker"), 1);
  instance.reset();
  EXPECT_EQ(animation_units.model_search("walker"), 0) << "the instance held the element's chunk alone";
  // An element whose model went from the store before it cannot delete it.
  EXPECT_FATAL_MATCH("t: walker !.*E4490", {
    load_instance();
    animation_units.model_delete_by_name("walker");
    instance.reset();
  });
}

TEST_F(animation_instance, a_file_past_the_limits_ends_in_the_elements_report) {
  struct row {
    const char* file;
    int bones, keyframes;
  } rows[] = {{"bones100", 100, 1}, {"keys6000", 1, 6000}};
  // Each file reaches one limit and stays far below the other, so a refusal can be put down to the
  // bones or to the keyframes alone.
  for (const row& r : rows) {
    vesk_test::write_file(std::string("game/") + r.file + ".anim",
                          animation_test::chain_model(r.file, r.bones, r.keyframes));
    SCOPED_TRACE(r.file);
    EXPECT_FATAL_MATCH((std::string("t: ") + r.file + " !.*E4489").c_str(), {
      load_level(walker_level({active_section(80, "big", "animation", animation_lines(r.file, ""))}));
      hold("level.vesk/big");
    });
  }
}

// Frames of the walker drawn by the software engine: the limbs move
// between the keyframes, and each frame is written as a PNG.
TEST_F(animation_instance, the_walker_walks_in_room_a) {
  load_level(walker_level());
  animation_types* a = load_instance();
  // A dim room, so that the limbs stand out.
  const vector dim{0.3f, 0.3f, 0.35f};
  scene_record* s = scene_control.active_scene;
  for (std::uint32_t i = 0; i < s->piece_count; ++i) s->pieces[i].set_ambient(&dim);
  const vector bright{1.0f, 0.9f, 0.3f};
  a->set_ambient(&bright);
  a->set_scale(1.5f);
  stand_at(vector{100.0f, -15.0f, 80.0f});
  // Turned half about y, so that the walker faces the camera.
  const vector angles{0.0f, 150.0f, 0.0f};
  placement::set_angles(&orientation, &angles);
  a->set_motion("walk");
  std::vector<std::vector<std::uint32_t>> frames;
  // Three of the eight keyframes of "walk", two apart, so that the limbs have moved far enough
  // between them to be counted in pixels.
  for (int k : {0, 2, 4}) {
    a->set_frame(k);
    draw();
    // Guards the comparisons below: pixels of a frame in which nothing was drawn would say nothing
    // about the walker.
    ASSERT_GT(visible_calls, 0);
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) pixels.push_back(eng.pixel(x, y));
    frames.push_back(pixels);
    write_png(eng, width, height, "walker_walk_" + std::to_string(k));
  }
  // The limbs are drawn: the frames differ from a room without the walker.
  a->set_motion("none");
  // The same room from the same place serves as the background, so what differs from it is the
  // walker's.
  draw();
  std::vector<std::uint32_t> empty;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) empty.push_back(eng.pixel(x, y));
  // Counts the positions at which two pictures differ, each unequal pair adding 1. Both must be of
  // the same size and collected in the same row order, since the index alone pairs the pixels.
  auto differing = [](const std::vector<std::uint32_t>& x, const std::vector<std::uint32_t>& y) {
    int n = 0;
    for (std::size_t i = 0; i < x.size(); ++i) n += x[i] != y[i];
    return n;
  };
  for (const auto& f : frames) EXPECT_GT(differing(f, empty), 200) << "the walker covers part of the frame";
  EXPECT_GT(differing(frames[0], frames[1]), 20) << "keyframes 0 and 2 differ";
  EXPECT_GT(differing(frames[1], frames[2]), 20) << "keyframes 2 and 4 differ";
}

}  // namespace
