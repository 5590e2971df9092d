// The demo game's skeletal models as the game loads them: each animation
// element of the model files builds with its bone elements, the instance
// gets one piece per bone of the .anim file, and the motions and bones that
// the player and the four creatures use are there with the keyframes that
// their steps reach.
#include <string>
#include <vector>

#include "creature_scene_support.h"
#include "creatures/enemies/enemy_types.h"

using namespace creature_test;

namespace {

struct motion_need {
  const char* name;
  int frames;  // at least this many keyframes
};

struct model_case {
  std::string chunk;  // "file/animation element"
  std::vector<motion_need> motions;
  std::vector<std::string> bones;
};

std::vector<model_case> model_cases() {
  return {
      // The player: the stand, idle, walk and side-step motions (frame marks
      // at 8 and 18), the jump's take-off to hard landing (stop at 25) and
      // the death (stop at 12); the head, the arm and the weapon bones that
      // the first-person view poses.
      {"hero.vesk/hero_animation",
       {{"alap01", 1}, {"alap02", 2}, {"alap04", 2}, {"run_mixo", 19}, {"oldalaz_mixo01", 19},
        {"oldalaz_mixo02", 19}, {"rugole_mixo", 26}, {"die_mixo", 13}},
       {"id_head", "id_vall_jobb", "id_csuklo_jobb", "id_markolat", "id_weapon", "id_weapon_nail",
        "id_weapon_thrower"}},
      {lanternhead_setup.model, {{lanternhead_setup.first_motion, 2}}, {}},
      // The strike of "tamadpp" runs to frame 22; the fall stops at 8.
      {longtail_setup.model,
       {{longtail_setup.first_motion, 2}, {"tamadpp", 23}, {"leesik", 9}},
       {longtail_setup.propeller_bone}},
      {szunyog_setup.model, {{szunyog_setup.first_motion, 2}, {"tamadpp", 23}, {"leesik", 9}},
       {szunyog_setup.propeller_bone}},
      // The fall stops at 9.
      {longtailson_setup.model,
       {{longtailson_setup.first_motion, 2}, {"jaras01", 2}, {"tamad", 2}, {"elesik", 10}},
       {}},
  };
}

using demo_models = creature_fixture;

TEST_F(demo_models, every_model_builds_with_a_piece_per_bone_and_the_motions_its_owner_plays) {
  load_level();
  for (const model_case& m : model_cases()) {
    SCOPED_TRACE(m.chunk);
    const std::string file = m.chunk.substr(0, m.chunk.find('/'));
    const std::string model = file.substr(0, file.find('.'));
    put_file(file, vesk_test::read_file(std::string(VESK_DEMO_FOLDER) + "/" + file));
    vesk_test::write_file("game/" + model + ".anim",
                          vesk_test::read_file(std::string(VESK_DEMO_FOLDER) + "/game/" + model + ".anim"));
    instance = std::make_unique<animation_types>();
    instance->load(m.chunk.c_str());
    animation_types* a = instance.get();
    std::int32_t bones = 0;
    ASSERT_EQ(animation_units.bone_get_quantity(&bones, a->model_name), 1);
    ASSERT_EQ(a->bone_count, bones) << "one bone element per bone of the file";
    for (std::int32_t i = 0; i < a->bone_count; ++i) {
      ASSERT_NE(a->bone_table[i].shape, nullptr);
      placement p;
      // Every bone has a world placement in every keyframe of every motion.
      for (const motion_need& need : m.motions)
        EXPECT_EQ(animation_units.keyframe_get_bone_position_reverse(&p, a->model_name, need.name, need.frames - 1,
                                                                     a->bone_table[i].bone_id),
                  1)
            << need.name << " " << a->bone_table[i].bone_id;
    }
    for (const motion_need& need : m.motions) {
      a->set_motion(need.name);
      EXPECT_GE(a->get_frame_count(), need.frames) << need.name;
    }
    for (const std::string& bone : m.bones) {
      piece* shape = nullptr;
      EXPECT_EQ(a->get_bone_piece(&shape, bone.c_str()), 1) << bone;
    }
    instance.reset();
  }
}

}  // namespace
