// One frame of skeletal placement: 33 models of 30 bones each, every bone
// placed from its keyframe through its chain to the root and taken into
// its instance's frame and scale, as the animation instance does before it
// hands the pieces to the scene. The goal is at most 1 ms per frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "creatures/animation/animation_units.h"

namespace {

constexpr int model_count = 33;
constexpr int bone_count = 30;
constexpr int keyframe_count = 20;

std::string bone_name(int i) { return "bone_" + std::to_string(i); }

// Models "model_<n>" whose bone i hangs from bone parent_of(i), with one
// motion "walk" of turned keyframes.
void build_models(int (*parent_of)(int)) {
  animation_units.model_delete_all();
  for (int m = 0; m < model_count; ++m) {
    const std::string name = "model_" + std::to_string(m);
    animation_units.model_create(name.c_str());
    // Pushed at the front: attach from the last bone so that index i is bone i.
    for (int i = bone_count - 1; i >= 0; --i) {
      const std::string parent = i ? bone_name(parent_of(i)) : "";
      animation_units.model_attach_bone(name.c_str(), bone_name(i).c_str(), i ? parent.c_str() : nullptr, 0.0f);
    }
    animation_units.motion_create_header(name.c_str(), "walk", keyframe_count);
    for (int k = keyframe_count - 1; k >= 0; --k) {
      placement proj;
      placement::identity(&proj);
      animation_units.motion_attach_keyframe(name.c_str(), "walk", &proj);
      for (int i = bone_count - 1; i >= 0; --i) {
        placement p;
        const vector at{0.0f, 3.0f, 0.5f};
        const vector angles{static_cast<float>(k), static_cast<float>(i), 0.0f};
        placement::set(&p, &at, &angles);
        animation_units.keyframe_insert_bone_position(name.c_str(), "walk", &p);
      }
    }
  }
}

struct instance_frame {
  std::string model;
  placement frame;
  float scale;
  std::int32_t keyframe;
};

void place_frame(const std::vector<instance_frame>& instances, const std::vector<std::string>& bones,
                 placement* out) {
  int n = 0;
  for (const instance_frame& in : instances)
    for (const std::string& bone : bones) {
      placement local;
      if (!animation_units.keyframe_get_bone_position_reverse(&local, in.model.c_str(), "walk", in.keyframe,
                                                              bone.c_str()))
        continue;
      local.position = vector{local.position.x * in.scale, local.position.y * in.scale, local.position.z * in.scale};
      placement::compose(&out[n++], &local, &in.frame);
    }
}

void run(benchmark::State& state, int (*parent_of)(int)) {
  build_models(parent_of);
  std::vector<instance_frame> instances;
  for (int m = 0; m < model_count; ++m) {
    instance_frame f{"model_" + std::to_string(m), {}, 1.5f, m % keyframe_count};
    placement::identity(&f.frame);
    f.frame.position = vector{static_cast<float>(m) * 10.0f, 0.0f, 0.0f};
    instances.push_back(f);
  }
  std::vector<std::string> bones;
  for (int i = 0; i < bone_count; ++i) bones.push_back(bone_name(i));
  std::vector<placement> out(model_count * bone_count);
  for (auto _ : state) {
    place_frame(instances, bones, out.data());
    for (instance_frame& f : instances) f.keyframe = (f.keyframe + 1) % keyframe_count;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bones"] = model_count * bone_count;
  animation_units.model_delete_all();
}

// A tree: bone i hangs from bone (i - 1) / 2 (depth 4).
void BM_place_33_models_of_30_bones_tree(benchmark::State& state) {
  run(state, [](int i) { return (i - 1) / 2; });
}
BENCHMARK(BM_place_33_models_of_30_bones_tree)->Unit(benchmark::kMicrosecond);

// Limbs of five bones from a root: bone i hangs from bone i - 5 or the
// root (depth 6), nearer a body's arms, legs and spine.
void BM_place_33_models_of_30_bones_limbs(benchmark::State& state) {
  run(state, [](int i) { return i > 5 ? i - 5 : 0; });
}
BENCHMARK(BM_place_33_models_of_30_bones_limbs)->Unit(benchmark::kMicrosecond);

}  // namespace
