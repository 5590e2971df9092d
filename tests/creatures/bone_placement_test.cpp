// The placement of bones: every bone of the generator's models at every
// keyframe against a double-precision 4 x 4 composition of its chain read
// straight from the file, and each of the nine matrix operations as a row
// against the same reference with the operation's meaning applied.
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "animation_test_support.h"

using namespace animation_test;

namespace {

using mat4 = std::array<std::array<double, 4>, 4>;

// The braces set all sixteen numbers to zero, so only the diagonal remains to be filled.
mat4 identity4() {
  mat4 m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1.0;
  return m;
}

// The placement's axes are the columns, its position the last column.
mat4 to_mat(const placement& p) {
  // The first index is the row, and the bottom row stays 0 0 0 1 from the identity. Matrices in
  // this form act on column vectors, which fixes the order of the products below.
  mat4 m = identity4();
  const vector* cols[4] = {&p.axis_x, &p.axis_y, &p.axis_z, &p.position};
  for (int c = 0; c < 4; ++c) {
    m[0][c] = cols[c]->x;
    m[1][c] = cols[c]->y;
    m[2][c] = cols[c]->z;
  }
  return m;
}

// Sums start from the zeroed result. In a product a times b, b acts first, so a parent's matrix
// belongs on the left and its child's on the right.
mat4 mul(const mat4& a, const mat4& b) {
  mat4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// The bottom row is the same in both matrices and is left out. The tolerance allows for the
// store's placements being in float while the reference is composed in double.
void expect_near(const placement& got, const mat4& want, const std::string& what) {
  const mat4 g = to_mat(got);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(g[i][j], want[i][j], 1e-4) << what << " [" << i << "][" << j << "]";
}

// The model of a file as the test reads it, independently of the engine's
// reader: bone names and parents, and per motion the keyframes' bone
// placements in bone order.
struct file_model {
  // The two lists share their indices, and an empty parent marks a root.
  std::vector<std::string> bones, parents;
  // Indexed by motion name, then keyframe, then bone, the last in the order of the bone list.
  std::map<std::string, std::vector<std::vector<placement>>> motions;
  // The map sorts its keys, so the order in the file is kept here.
  std::vector<std::string> motion_order;
};

struct reader {
  // Only a reference is held, so the bytes must outlive the reader.
  const std::string& b;
  std::size_t at = 0;
  std::uint32_t u32() {
    std::uint32_t v = 0;
    // The lowest byte comes first in the file. The cast to unsigned char keeps a byte such as 0xFF
    // from being widened to 0xFFFFFFFF, which would overwrite the higher bytes.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    at += 4;
    return v;
  }
  float f32() {
    const std::uint32_t v = u32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  std::string name() {
    // The string ends at the first zero byte, while the position always moves on by the whole
    // 64-byte field.
    std::string s(b.data() + at);
    at += 64;
    return s;
  }
  placement place() {
    placement p;
    for (vector* v : {&p.position, &p.axis_x, &p.axis_y, &p.axis_z}) {
      v->x = f32();
      v->y = f32();
      v->z = f32();
    }
    return p;
  }
};

file_model read_model(const std::string& bytes) {
  file_model m;
  reader r{bytes};
  r.u32();
  // Skips the rest of the model's header: a 64-byte name and three 4-byte values, 64 + 12 = 76.
  r.at += 76;
  // Whether another record follows is told by the last value of the current one, so each list is
  // read as having at least one record.
  for (bool more = true; more;) {
    r.u32();
    r.f32();
    m.bones.push_back(r.name());
    m.parents.push_back(r.name());
    more = r.u32() != 0;
  }
  for (bool more_motions = true; more_motions;) {
    r.u32();
    const std::string name = r.name();
    m.motion_order.push_back(name);
    r.at += 12;
    more_motions = r.u32() != 0;
    for (bool more_keys = true; more_keys;) {
      r.u32();
      // A keyframe's own placement is read to move past it and then dropped, since the chains
      // under test are made of the bone placements that follow.
      r.place();
      r.u32();
      more_keys = r.u32() != 0;
      std::vector<placement> positions;
      for (bool more = true; more;) {
        r.u32();
        positions.push_back(r.place());
        more = r.u32() != 0;
      }
      m.motions[name].push_back(positions);
    }
  }
  return m;
}

// The reference: the bone's world matrix, each local matrix passed through
// `local` and each world matrix through `world` on the way down.
mat4 reference(const file_model& m, const std::vector<placement>& key, const std::string& bone,
               const std::function<mat4(const std::string&, const mat4&)>& local = nullptr,
               const std::function<mat4(const std::string&, const mat4&)>& world = nullptr) {
  // Collects the indices from the bone up to its root: for b2 in a chain b0, b1, b2 this gives 2,
  // 1, 0. The bone and all its ancestors must be in m.bones, as the search by name has no other
  // end.
  std::vector<std::size_t> up;
  for (std::string name = bone; !name.empty();) {
    std::size_t i = 0;
    while (m.bones[i] != name) ++i;
    up.push_back(i);
    name = m.parents[i];
  }
  mat4 w = identity4();
  // Goes back over the list so that the root comes first, and multiplies each local matrix on the
  // right of the world matrix reached so far.
  for (auto it = up.rbegin(); it != up.rend(); ++it) {
    mat4 l = to_mat(key[*it]);
    // The change is made before the product, so it reaches this bone and, through w, the bones
    // below it.
    if (local) l = local(m.bones[*it], l);
    w = mul(w, l);
    // A changed world matrix is also what the children continue from, which is how a world
    // operation carries on down the chain.
    if (world) w = world(m.bones[*it], w);
  }
  return w;
}

class bone_placement : public animation_fixture {
 protected:
  // Copies the demo file into the test's own working folder, where the store looks for it, and
  // returns the same bytes as parsed here. The store and the reference thus start from the same
  // data but share no reading code.
  file_model load(const char* name) {
    const std::string bytes = vesk_test::read_file(std::string(VESK_DEMO_FOLDER) + "/game/" + name + ".anim");
    // EXPECT is used because the ASSERT macros need a function that returns void.
    EXPECT_FALSE(bytes.empty());
    put(std::string(name) + ".anim", bytes);
    EXPECT_EQ(animation_units.model_load(name), 1);
    return read_model(bytes);
  }
};

TEST_F(bone_placement, every_bone_at_every_keyframe_matches_a_double_precision_chain) {
  for (const char* name : {"walker", "crane"}) {
    const file_model m = load(name);
    for (const std::string& motion : m.motion_order) {
      const auto& keys = m.motions.at(motion);
      for (std::size_t k = 0; k < keys.size(); ++k)
        for (const std::string& bone : m.bones) {
          const mat4 want = reference(m, keys[k], bone);
          const std::string what = std::string(name) + " " + motion + " " + std::to_string(k) + " " + bone;
          placement down, up;
          // The same bone is asked for by two routes, from the root down and from the bone up.
          // Both are held against one reference, so an error in either shows even if the two agree
          // with each other.
          ASSERT_EQ(animation_units.keyframe_get_bone_position_reverse(&down, name, motion.c_str(),
                                                                       static_cast<std::int32_t>(k), bone.c_str()),
                    1)
              << what;
          ASSERT_EQ(animation_units.keyframe_get_bone_position(&up, name, motion.c_str(), bone.c_str(),
                                                               static_cast<std::int32_t>(k)),
                    1)
              << what;
          expect_near(down, want, what + " (root down)");
          expect_near(up, want, what + " (bone up)");
        }
    }
  }
  placement out;
  EXPECT_EQ(animation_units.keyframe_get_bone_position_reverse(&out, "crane", "sway", 6, "tip"), 0) << "past the last";
  // A bad index, an unknown bone and an unknown motion are all refused with 0, so the result has
  // to be checked before the placement is used.
  EXPECT_EQ(animation_units.keyframe_get_bone_position_reverse(&out, "crane", "sway", -1, "tip"), 0);
  EXPECT_EQ(animation_units.keyframe_get_bone_position_reverse(&out, "crane", "sway", 0, "nobody"), 0);
  EXPECT_EQ(animation_units.keyframe_get_bone_position_reverse(&out, "crane", "none", 0, "tip"), 0);
}

// No part is zero or equal to another, so that swapped axes, a lost offset or a wrong order of
// product changes the outcome.
placement operation_placement() {
  placement p;
  const vector position{1.0f, 2.0f, 3.0f};
  const vector angles{30.0f, 20.0f, 10.0f};
  placement::set(&p, &position, &angles);
  return p;
}

// The operation's matrix with only the parts that it takes.
mat4 axes_only(const mat4& m) {
  mat4 r = m;
  for (int i = 0; i < 3; ++i) r[i][3] = 0.0;
  return r;
}
mat4 offset_only(const mat4& m) {
  // Starting from the identity keeps the axes neutral, so that a product with this matrix only
  // shifts.
  mat4 r = identity4();
  for (int i = 0; i < 3; ++i) r[i][3] = m[i][3];
  return r;
}
mat4 with_axes(mat4 target, const mat4& from) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) target[i][j] = from[i][j];
  return target;
}
mat4 with_offset(mat4 target, const mat4& from) {
  for (int i = 0; i < 3; ++i) target[i][3] = from[i][3];
  return target;
}

TEST_F(bone_placement, each_matrix_operation_bends_its_bone_and_the_bones_below_it) {
  const file_model m = load("crane");
  const placement p = operation_placement();
  const mat4 op = to_mat(p);
  using fn = std::function<mat4(const std::string&, const mat4&)>;
  // Pairs a call to the store with its meaning for the reference. The meaning is given as a change
  // to the local or to the world matrix of the bone, and a null function leaves that stage alone.
  struct row {
    const char* name;
    std::function<int()> apply;
    fn local, world;
  };
  const std::string target = "seg2";
  // Limits a change to the target bone and passes the others through. Effects on the bones below
  // must then come from the composition itself and not from the row.
  auto only = [&](std::function<mat4(const mat4&)> f) {
    return fn([f, target](const std::string& bone, const mat4& x) { return bone == target ? f(x) : x; });
  };
  // The "set" rows replace all or part of a matrix, and the "add" rows multiply the operation onto
  // the left of the local one. Adding the offset 1, 2, 3 to a bone at 0, 4, 0 therefore puts it at
  // 1, 6, 3 in its parent's space, without turning the offset by the bone's own axes.
  const row rows[] = {
      {"set", [&] { return animation_units.bone_position_set(&p, "seg2"); }, only([&](const mat4&) { return op; }),
       nullptr},
      {"set axis", [&] { return animation_units.bone_position_set_axis(&p, "seg2"); },
       only([&](const mat4& x) { return with_axes(x, op); }), nullptr},
      {"set offset", [&] { return animation_units.bone_position_set_offset(&p.position, "seg2"); },
       only([&](const mat4& x) { return with_offset(x, op); }), nullptr},
      {"add", [&] { return animation_units.bone_position_add(&p, "seg2"); },
       only([&](const mat4& x) { return mul(op, x); }), nullptr},
      {"add axis", [&] { return animation_units.bone_position_add_axis(&p, "seg2"); },
       only([&](const mat4& x) { return mul(axes_only(op), x); }), nullptr},
      {"add offset", [&] { return animation_units.bone_position_add_offset(&p.position, "seg2"); },
       only([&](const mat4& x) { return mul(offset_only(op), x); }), nullptr},
      {"set world", [&] { return animation_units.bone_position_set_world_matrix(&p, "seg2"); }, nullptr,
       only([&](const mat4&) { return op; })},
      {"set world axis", [&] { return animation_units.bone_position_set_world_matrix_axis(&p, "seg2"); }, nullptr,
       only([&](const mat4& x) { return with_axes(x, op); })},
      {"set world offset", [&] { return animation_units.bone_position_set_world_matrix_offset(&p.position, "seg2"); },
       nullptr, only([&](const mat4& x) { return with_offset(x, op); })},
  };
  const auto& keys = m.motions.at("sway");
  for (const row& r : rows) {
    ASSERT_EQ(r.apply(), 1) << r.name;
    // The bones asked for lie on both sides of the target: seg1 must stay as stored, seg2 takes
    // the operation itself, and seg3 and tip inherit it.
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(keys.size()); ++k)
      for (const char* bone : {"seg1", "seg2", "seg3", "tip"}) {
        placement got;
        ASSERT_EQ(animation_units.keyframe_get_bone_position_reverse(&got, "crane", "sway", k, bone), 1);
        expect_near(got, reference(m, keys[k], bone, r.local, r.world),
                    std::string(r.name) + " " + bone + " at " + std::to_string(k));
      }
    // Operations stay in the store until cleared, so without this the next row would be measured
    // with the previous one still in force.
    ASSERT_EQ(animation_units.matrix_operations_clear_all(), 1);
    placement got;
    ASSERT_EQ(animation_units.keyframe_get_bone_position_reverse(&got, "crane", "sway", 1, "tip"), 1);
    expect_near(got, reference(m, keys[1], "tip"), std::string(r.name) + ": cleared, the stored animation again");
  }
  // A whole world placement: the upward computation agrees.
  ASSERT_EQ(animation_units.bone_position_set_world_matrix(&p, "seg2"), 1);
  placement up;
  ASSERT_EQ(animation_units.keyframe_get_bone_position(&up, "crane", "sway", "tip", 2), 1);
  // Row 6 is "set world", the same operation as applied just above. The index has to follow if
  // rows are added or moved.
  expect_near(up, reference(m, keys[2], "tip", nullptr, rows[6].world), "set world, from the bone up");
}

// Puts three operations on one bone to fix which of them wins. The expected local matrix is the
// second placement alone, at 0, 7, 0: neither the earlier 5, 0, 0 nor the offset of nines leaves a
// trace.
TEST_F(bone_placement, the_last_operation_counts_and_a_whole_set_hides_the_offset) {
  const file_model m = load("crane");
  const auto& key = m.motions.at("sway")[0];
  placement first = at(5.0f, 0.0f, 0.0f), last = at(0.0f, 7.0f, 0.0f);
  ASSERT_EQ(animation_units.bone_position_set(&first, "seg3"), 1);
  ASSERT_EQ(animation_units.bone_position_set(&last, "seg3"), 1);
  const vector offset{9.0f, 9.0f, 9.0f};
  ASSERT_EQ(animation_units.bone_position_set_offset(&offset, "seg3"), 1);
  placement got;
  ASSERT_EQ(animation_units.keyframe_get_bone_position_reverse(&got, "crane", "sway", 0, "seg3"), 1);
  const mat4 set_last = to_mat(last);
  expect_near(got, reference(m, key, "seg3", [&](const std::string& b, const mat4& x) { return b == "seg3" ? set_last : x; }),
              "the set added last; the offset has no effect beside it");
  EXPECT_EQ(animation_units.bone_position_set(nullptr, "seg3"), 0);
  EXPECT_EQ(animation_units.bone_position_set(&first, nullptr), 0);
}

TEST_F(bone_placement, a_missing_parent_fails_and_a_chain_past_a_hundred_is_cut_from_the_root_side) {
  ASSERT_EQ(animation_units.model_create("long"), 1);
  ASSERT_EQ(animation_units.motion_create_header("long", "m", 1), 1);
  const placement proj = at(0.0f, 0.0f, 0.0f);
  ASSERT_EQ(animation_units.motion_attach_keyframe("long", "m", &proj), 1);
  // 102 bones in one chain, each one unit above its parent.
  for (int i = 0; i < 102; ++i) {
    const std::string parent = i ? "b" + std::to_string(i - 1) : "";
    ASSERT_EQ(animation_units.model_attach_bone("long", ("b" + std::to_string(i)).c_str(),
                                                i ? parent.c_str() : nullptr, 0.0f),
              1);
    const placement step = at(0.0f, 1.0f, 0.0f);
    // One placement goes in for each bone attached, so the keyframe holds as many placements as
    // the model has bones.
    ASSERT_EQ(animation_units.keyframe_insert_bone_position("long", "m", &step), 1);
  }
  placement got;
  ASSERT_EQ(animation_units.keyframe_get_bone_position_reverse(&got, "long", "m", 0, "b101"), 1);
  // The whole chain would add up to 102. The walk stops after b101 down to b2, which is 100 steps
  // of one unit, and still reports success.
  EXPECT_FLOAT_EQ(got.position.y, 100.0f) << "the 100 nearest ancestors, the bone included";
  // The upward route does not cut the same chain but refuses it, so the two functions cannot be
  // exchanged for chains this long.
  EXPECT_EQ(animation_units.keyframe_get_bone_position(&got, "long", "m", "b101", 0), 0);
  // b0 and b1 lie past the 100 bones that a search looks at.
  EXPECT_EQ(animation_units.keyframe_get_bone_position_reverse(&got, "long", "m", 0, "b1"), 0);

  ASSERT_EQ(animation_units.model_create("orphan"), 1);
  // Attaching accepts a parent that does not exist. The gap is noticed when a placement is asked
  // for, and then both routes give 0.
  ASSERT_EQ(animation_units.model_attach_bone("orphan", "child", "nobody", 0.0f), 1);
  ASSERT_EQ(animation_units.motion_create_header("orphan", "m", 1), 1);
  ASSERT_EQ(animation_units.motion_attach_keyframe("orphan", "m", &proj), 1);
  ASSERT_EQ(animation_units.keyframe_insert_bone_position("orphan", "m", &proj), 1);
  EXPECT_EQ(animation_units.keyframe_get_bone_position_reverse(&got, "orphan", "m", 0, "child"), 0);
  EXPECT_EQ(animation_units.keyframe_get_bone_position(&got, "orphan", "m", "child", 0), 0);
  // The stored local placement, without operations.
  placement local;
  // Gives b7's own step of 1 relative to its parent, not the height summed along the chain.
  ASSERT_EQ(animation_units.bone_position_get(&local, "long", "m", 0, "b7"), 1);
  EXPECT_FLOAT_EQ(local.position.y, 1.0f);
  EXPECT_EQ(animation_units.bone_position_get(&local, nullptr, "m", 0, "b7"), 0);
}

}  // namespace
