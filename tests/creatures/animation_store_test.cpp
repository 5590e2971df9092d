// The animation store's records: creating, finding, counting and deleting
// models, bones, motions and keyframes, and its search limits.
#include <string>

#include "animation_test_support.h"
#include "core/report.h"

using namespace animation_test;

namespace {

using animation_store = animation_fixture;

// The limit of 63 leaves room for the terminator in a 64-byte name. The rows depend on their
// order: the second "walker" is refused because the first is already in the store.
TEST_F(animation_store, model_names_are_one_to_63_characters_and_unique) {
  struct row {
    std::string name;
    int created;
  } rows[] = {{"", 0}, {std::string(63, 'a'), 1}, {std::string(64, 'b'), 0}, {"walker", 1}, {"walker", 0}};
  for (const row& r : rows) EXPECT_EQ(animation_units.model_create(r.name.c_str()), r.created) << r.name.size();
  EXPECT_EQ(animation_units.model_create(nullptr), 0);
  EXPECT_EQ(animation_units.model_search("walker"), 1);
  // A refused name must leave nothing behind that a search could find.
  EXPECT_EQ(animation_units.model_search(std::string(64, 'b').c_str()), 0);
}

// Two bones share the name "a" on purpose, one without a parent and one below "root", so that each
// query shows which of them it picks and what it compares.
TEST_F(animation_store, bones_keep_their_names_parents_and_numbers_and_the_last_of_a_name_is_found) {
  ASSERT_EQ(animation_units.model_create("m"), 1);
  EXPECT_EQ(animation_units.model_attach_bone("missing", "a", nullptr, 1.0f), 0);
  EXPECT_EQ(animation_units.model_attach_bone("m", std::string(64, 'x').c_str(), nullptr, 1.0f), 0);
  ASSERT_EQ(animation_units.model_attach_bone("m", "a", nullptr, 1.0f), 1);
  ASSERT_EQ(animation_units.model_attach_bone("m", "a", "root", 2.0f), 1);
  std::int32_t count = 0;
  ASSERT_EQ(animation_units.bone_get_quantity(&count, "m"), 1);
  EXPECT_EQ(count, 2);
  std::int32_t index = -1;
  ASSERT_EQ(animation_units.bone_get_index(&index, "m", "a"), 1);
  EXPECT_EQ(index, 0) << "the bone attached last is nearer the head";
  const char* id = nullptr;
  const char* parent = nullptr;
  float number = 0.0f;
  // Index 1 is the bone attached first. Its null parent comes back as an empty string, so a caller
  // can read the parent without a null check.
  ASSERT_EQ(animation_units.bone_get_by_index(&id, &parent, &number, "m", 1), 1);
  EXPECT_STREQ(parent, "");
  EXPECT_EQ(number, 1.0f);
  // The results differ by cause: -1 for an index past the end or an unknown model, 0 for a null
  // model name. A caller that loops until the bones run out has to test for 1, not for nonzero.
  EXPECT_EQ(animation_units.bone_get_by_index(&id, &parent, &number, "m", 2), -1);
  EXPECT_EQ(animation_units.bone_get_by_index(&id, &parent, &number, "other", 0), -1);
  EXPECT_EQ(animation_units.bone_get_by_index(&id, &parent, &number, nullptr, 0), 0);
  // A bone without a parent counts only when no parent is asked for.
  ASSERT_EQ(animation_units.bone_check_occurence(&count, "m", "a", nullptr, 1.0f), 1);
  EXPECT_EQ(count, 1);
  // Name, parent and number must all agree: "a" below "root" with 2 counts once, while the same
  // pair with 1 counts zero times.
  ASSERT_EQ(animation_units.bone_check_occurence(&count, "m", "a", "root", 2.0f), 1);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(animation_units.bone_check_occurence(&count, "m", "a", "root", 1.0f), 1);
  EXPECT_EQ(count, 0);
}

TEST_F(animation_store, keyframes_are_found_by_index_up_to_the_limit) {
  ASSERT_EQ(animation_units.model_create("m"), 1);
  // The 7 given to the header is not taken as the number of keyframes. The quantity read below is
  // 3, the keyframes really attached.
  ASSERT_EQ(animation_units.motion_create_header("m", "run", 7), 1);
  EXPECT_EQ(animation_units.motion_create_header("m", "run", 7), 0) << "motion names are unique in a model";
  const placement p = at(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(animation_units.keyframe_insert_bone_position("m", "run", &p), 0) << "no keyframe yet";
  for (int k = 0; k < 3; ++k) {
    // The x of each placement carries the order of attaching, 0, 1, 2, so the value read back
    // tells which keyframe an index means.
    const placement proj = at(static_cast<float>(k), 0.0f, 0.0f);
    ASSERT_EQ(animation_units.motion_attach_keyframe("m", "run", &proj), 1);
  }
  std::int32_t count = 0;
  ASSERT_EQ(animation_units.keyframe_get_quantity(&count, "m", "run"), 1);
  EXPECT_EQ(count, 3);
  placement out;
  ASSERT_EQ(animation_units.keyframe_get_projection_position(&out, "m", "run", 0), 1);
  EXPECT_EQ(out.position.x, 2.0f) << "index 0 is the keyframe attached last";
  EXPECT_EQ(animation_units.keyframe_get_projection_position(&out, "m", "run", 3), 0);
  EXPECT_EQ(animation_units.keyframe_get_projection_position(&out, "m", "run", -1), 0);
  EXPECT_EQ(animation_units.keyframe_searching_by_index(animation_units.motion_find("m", "run"), 6000), nullptr);
  // "run" takes four bytes with its terminator: it fits in 8, while a size of 3 is refused instead
  // of giving a shortened name.
  char name[8];
  ASSERT_EQ(animation_units.motion_get_name(name, sizeof name, 0, "m"), 1);
  EXPECT_STREQ(name, "run");
  EXPECT_EQ(animation_units.motion_get_name(name, 3, 0, "m"), 0) << "a name that does not fit";
  EXPECT_EQ(animation_units.motion_get_name(name, sizeof name, 1, "m"), 0);
  // Deleting one keyframe by index, then the rest with the motion kept.
  ASSERT_EQ(animation_units.keyframe_delete("m", "run", 1), 1);
  ASSERT_EQ(animation_units.keyframe_get_quantity(&count, "m", "run"), 1);
  EXPECT_EQ(count, 2);
  // Emptying a motion and deleting it are separate steps: after this call the motion is still
  // found, and only motion_delete takes its name out of the model.
  ASSERT_EQ(animation_units.motion_delete_keyframes("m", "run"), 1);
  EXPECT_EQ(animation_units.motion_search("m", "run"), 1);
  ASSERT_EQ(animation_units.motion_delete("m", "run"), 1);
  EXPECT_EQ(animation_units.motion_search("m", "run"), 0);
  EXPECT_EQ(animation_units.motion_delete("m", "run"), 0);
}

TEST_F(animation_store, a_deleted_name_can_be_made_again_and_the_101st_newest_model_is_out_of_reach) {
  ASSERT_EQ(animation_units.model_create("first"), 1);
  ASSERT_EQ(animation_units.model_delete_by_name("first"), 1);
  EXPECT_EQ(animation_units.model_delete_by_name("first"), 0);
  ASSERT_EQ(animation_units.model_create("first"), 1);
  // A hundred newer models push "first" to the 101st place from the head. The check for duplicates
  // in model_create is bound by the same reach, so beyond it names are no longer unique. The
  // clean-up of the fixture deletes from the head of the list and not by name, and so still gets
  // to such models.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(animation_units.model_create(("m" + std::to_string(i)).c_str()), 1);
  EXPECT_EQ(animation_units.model_search("first"), 0) << "only the 100 newest models are searched";
  EXPECT_EQ(animation_units.model_create("first"), 1) << "so its name can be made a second time";
}

// The result 1 means that the list was emptied by this call. Both a list with records left and one
// that was empty from the start give 0, so a caller that repeats the call must look at the list
// pointer to know when to stop.
TEST_F(animation_store, the_list_class_frees_at_most_its_limit_per_call) {
  animation_bone_position_class* list = nullptr;
  animation_chain_class chain;
  for (int i = 0; i < 150; ++i) ASSERT_NE(chain.add(&list, "test"), nullptr);
  EXPECT_EQ(chain.destroy_list(&list, "test"), 0) << "150 records: the first call stops after 100";
  std::int32_t left = 0;
  for (animation_bone_position_class* p = list; p; p = p->next) ++left;
  EXPECT_EQ(left, 50);
  EXPECT_EQ(chain.destroy_list(&list, "test"), 1);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(chain.destroy_list(&list, "test"), 0) << "an empty list";
  EXPECT_EQ(chain.destroy(&list, "test"), 0);
}

}  // namespace

namespace {

int boxes_shown = 0;
void counting_box(const char*, const char*, std::uint32_t) { ++boxes_shown; }

// The queries that warn about a missing name go on without a box, which
// would wait for a click on a run without a display.
TEST_F(animation_store, the_warnings_of_queries_show_no_box) {
  // The hook is global, so the old one is kept and put back at the end. The checks in between use
  // EXPECT, which carries on after a failure; an ASSERT would return early and leave the counting
  // hook in place for later tests.
  auto* previous = message_box_hook;
  message_box_hook = counting_box;
  boxes_shown = 0;
  std::int32_t count = 0;
  const char* text = nullptr;
  animation_bone_position_class* p = nullptr;
  EXPECT_EQ(animation_units.bone_get_by_index(&text, &text, nullptr, nullptr, 0), 0);
  EXPECT_EQ(animation_units.bone_check_occurence(&count, "m", nullptr, nullptr, 0.0f), 0);
  EXPECT_EQ(animation_units.bone_get_parent_id(&text, "m", nullptr), 0);
  EXPECT_EQ(animation_units.bone_position_get_pointer(&p, nullptr, "m", 0, "b"), 0);
  EXPECT_EQ(boxes_shown, 0);
  message_box_hook = previous;
}

}  // namespace
