// The ".anim" reader and writer: the generator's files survive a load and a
// save, damaged and oversized files fail without reading past their end,
// and saving keeps the earlier file as a backup.
#include <sys/stat.h>

#include <set>
#include <string>

#include "animation_test_support.h"

using namespace animation_test;

namespace {

using animation_file = animation_fixture;

const std::string demo_game = std::string(VESK_DEMO_FOLDER) + "/game/";

std::uint32_t word_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

// The offsets of the list-head words of a file: they hold memory values of
// whoever wrote the file and are never read, so a reader-writer round trip
// may change them (the generator writes stand-ins, the engine 0). Every
// other byte carries data or a "more follows" flag.
std::set<std::size_t> ignored_words(const std::string& bytes) {
  std::set<std::size_t> out;
  for (std::size_t at = 0; at + 4 <= bytes.size();) {
    const std::uint32_t tag = word_at(bytes, at);
    at += 4;
    switch (tag) {
      case animation_model_tag:
        out.insert(at + 64);  // first_bone
        out.insert(at + 68);  // first_motion
        at += animation_model_record_size;
        break;
      case animation_motion_tag:
        out.insert(at + 72);  // first_keyframe
        at += animation_motion_record_size;
        break;
      case animation_keyframe_tag:
        out.insert(at + 48);  // first_bone_position
        at += animation_keyframe_record_size;
        break;
      case animation_bone_tag:
        at += animation_bone_record_size;
        break;
      case animation_bone_position_tag:
        at += animation_bone_position_record_size;
        break;
      default:
        ADD_FAILURE() << "unknown tag at " << at - 4;
        return out;
    }
  }
  return out;
}

TEST_F(animation_file, a_generated_file_loaded_and_saved_again_differs_only_in_its_list_head_words) {
  // The writer also writes the models after the saved one in the store's
  // list (older ones), which no reader reads: one model at a time here.
  for (const char* name : {"crane", "walker"}) {
    animation_units.model_delete_all();
    const std::string original = vesk_test::read_file(demo_game + name + ".anim");
    ASSERT_FALSE(original.empty()) << name;
    mkdir("game", 0755);
    put(std::string("game/") + name + ".anim", original);
    ASSERT_EQ(animation_units.model_load((std::string("game/") + name).c_str()), 1) << name;
    ASSERT_EQ(animation_units.model_save(name), 1) << name;
    const std::string saved = get(std::string(name) + ".anim");
    ASSERT_EQ(saved.size(), original.size()) << name;
    const std::set<std::size_t> ignored = ignored_words(original);
    EXPECT_FALSE(ignored.empty());
    for (std::size_t i = 0; i < saved.size(); ++i) {
      const std::size_t word = i - i % 4;
      if (ignored.count(word)) continue;
      ASSERT_EQ(saved[i], original[i]) << name << ": byte " << i;
    }
    for (std::size_t word : ignored) EXPECT_EQ(word_at(saved, word), 0u) << name << ": the engine writes 0 at " << word;
    EXPECT_NE(word_at(original, *ignored.begin()), 0u) << "the generator's stand-ins differ: the check means something";
  }
  // The walker as the store holds it: bones and motions in file order.
  std::int32_t count = 0;
  ASSERT_EQ(animation_units.bone_get_quantity(&count, "walker"), 1);
  EXPECT_EQ(count, 9);
  const char* id = nullptr;
  ASSERT_EQ(animation_units.bone_get_by_index(&id, nullptr, nullptr, "walker", 0), 1);
  EXPECT_STREQ(id, "hips");
  char motion[64];
  ASSERT_EQ(animation_units.motion_get_name(motion, sizeof motion, 0, "walker"), 1);
  EXPECT_STREQ(motion, "walk");
  ASSERT_EQ(animation_units.keyframe_get_quantity(&count, "walker", "walk"), 1);
  EXPECT_EQ(count, 8);
}

TEST_F(animation_file, the_smallest_file_loads_and_trailing_bytes_are_not_read) {
  put("one.anim", chain_model("one", 1, 1) + std::string(37, '\x5a'));
  ASSERT_EQ(animation_units.model_load("one"), 1);
  std::int32_t count = 0;
  ASSERT_EQ(animation_units.bone_get_quantity(&count, "one"), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(animation_units.model_load("one"), 0) << "a second load of the same model fails";
  EXPECT_EQ(animation_units.model_search("one"), 1) << "and the first stays";
  EXPECT_EQ(animation_units.model_load("absent"), 0);
}

// Damaged files: each fails, reads nothing past its end (the sanitizer
// suite watches), and leaves no model behind.
TEST_F(animation_file, damaged_files_fail_to_load) {
  struct row {
    const char* what;
    std::string bytes;
  };
  std::vector<row> rows;
  {
    anim_builder b;
    b.model("bad");
    b.model("bad");  // a model tag where a bone is due
    rows.push_back({"model tag for a bone", b.bytes});
  }
  {
    anim_builder b;
    b.model("bad");
    b.bone("a", "", true);
    b.bone("b", "a", false);
    b.motion("m", false);
    b.keyframe(false);
    b.positions(1);  // one bone position fewer than the bones
    rows.push_back({"a bone position short", b.bytes});
  }
  {
    anim_builder b;
    b.model("bad");
    b.bone("a", "", false);
    b.motion("m", false);
    b.keyframe(false);
    b.positions(2);  // one more
    rows.push_back({"a bone position too many", b.bytes});
  }
  {
    anim_builder b;
    b.model("bad");
    b.bone(std::string(64, 'n').substr(0, 64), "", false);
    std::string bytes = b.bytes;
    // The bone name field without a terminator.
    std::memset(&bytes[4 + 76 + 4 + 4], 'n', 64);
    rows.push_back({"an unterminated name", bytes});
  }
  {
    std::string bytes = chain_model("bad", 1, 1);
    std::memset(&bytes[4], 'q', 64);
    rows.push_back({"an unterminated model name", bytes});
  }
  rows.push_back({"empty", ""});
  const std::string whole = chain_model("bad", 3, 2);
  for (std::size_t cut = 1; cut < whole.size(); cut += 7) rows.push_back({"cut short", whole.substr(0, cut)});
  for (const row& r : rows) {
    put("bad.anim", r.bytes);
    EXPECT_EQ(animation_units.model_load("bad"), 0) << r.what << " (" << r.bytes.size() << " bytes)";
    EXPECT_EQ(animation_units.model_search("bad"), 0) << r.what;
  }
}

TEST_F(animation_file, a_hundred_bones_or_six_thousand_keyframes_are_past_the_limit) {
  put("b99.anim", chain_model("b99", 99, 1));
  put("b100.anim", chain_model("b100", 100, 1));
  put("b101.anim", chain_model("b101", 101, 1));
  put("k5999.anim", chain_model("k5999", 1, 5999));
  put("k6000.anim", chain_model("k6000", 1, 6000));
  EXPECT_EQ(animation_units.model_load("b99"), 1);
  EXPECT_EQ(animation_units.model_load("b100"), 0) << "read whole, refused by the rebuild";
  EXPECT_EQ(animation_units.model_load("b101"), 0) << "refused by the reader";
  EXPECT_EQ(animation_units.model_load("k5999"), 1);
  EXPECT_EQ(animation_units.model_load("k6000"), 0);
  // The largest model that loads is one that the writer writes.
  ASSERT_EQ(std::remove("b99.anim"), 0);
  ASSERT_EQ(animation_units.model_save("b99"), 1);
  ASSERT_EQ(animation_units.model_delete_by_name("b99"), 1);
  ASSERT_EQ(animation_units.model_load("b99"), 1);
  std::int32_t count = 0;
  ASSERT_EQ(animation_units.bone_get_quantity(&count, "b99"), 1);
  EXPECT_EQ(count, 99);
}

TEST_F(animation_file, saving_keeps_the_earlier_file_as_its_backup_and_a_failed_save_keeps_the_file) {
  put("one.anim", chain_model("one", 2, 2));
  ASSERT_EQ(animation_units.model_load("one"), 1);
  put("one.anim", "earlier");
  ASSERT_EQ(animation_units.model_save("one"), 1);
  EXPECT_EQ(get("one.anim.autobackup"), "earlier");
  const std::string first = get("one.anim");
  EXPECT_EQ(first.size(), chain_model("one", 2, 2).size());
  ASSERT_EQ(animation_units.model_save("one"), 1);
  EXPECT_EQ(get("one.anim.autobackup"), first) << "a second save replaces the backup";
  // A model that the writer refuses (no motion) leaves the file as it was
  // and no temporary behind.
  ASSERT_EQ(animation_units.model_create("empty"), 1);
  ASSERT_EQ(animation_units.model_attach_bone("empty", "a", nullptr, 0.0f), 1);
  put("empty.anim", "kept");
  EXPECT_EQ(animation_units.model_save("empty"), 0);
  EXPECT_EQ(get("empty.anim"), "kept");
  struct stat st;
  EXPECT_NE(stat("empty.anim.tmp", &st), 0);
  EXPECT_EQ(animation_units.model_save("nobody"), 0);
}

TEST_F(animation_file, a_name_that_with_its_extension_passes_63_characters_does_not_load) {
  const std::string long_name(59, 'x');  // 64 with ".anim"
  put(long_name + ".anim", chain_model(long_name, 1, 1));
  EXPECT_EQ(animation_units.model_load(long_name.c_str()), 0);
  const std::string fits(58, 'y');
  put(fits + ".anim", chain_model(fits, 1, 1));
  EXPECT_EQ(animation_units.model_load(fits.c_str()), 1);
}

}  // namespace
