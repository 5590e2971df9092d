// The first-person weapon view on the demo's hero model: the drum turns the
// weapon about its pivot by the turn angle and the spin turns the nail
// barrel about its own axis; whatever the body's motion does, the head and
// the right arm keep their rest pose around the animated head. The laser
// target in a room with a wall ahead: the probes put it on the wall and the
// drawn frame places the marker there, sized by its depth, with its light.
#include <sys/stat.h>

#include <cmath>

#include "creatures/creatures_register.h"
#include "functions_support.h"
#include "player/hud/player_panel.h"
#include "render/scene/camera.h"
#include "render/scene/piece.h"
#include "render/scene/scene_frame.h"
#include "render/scene/scene_light.h"

namespace player_test {
namespace {

std::string demo_file(const char* name) { return vesk_test::read_file(std::string(VESK_DEMO_FOLDER) + "/" + name); }

float length(const vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
vector minus(const vector& a, const vector& b) { return vector{a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const vector& a, const vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The angle between two vectors, degrees, 0 to 180.
float angle_between(const vector& a, const vector& b) {
  const float c = std::fmax(-1.0f, std::fmin(1.0f, dot(a, b) / (length(a) * length(b))));
  return std::acos(c) * 180.0f / 3.14159265f;
}

#define EXPECT_VECTOR_NEAR(a, b, tolerance)                            \
  do {                                                                 \
    const vector a_ = (a), b_ = (b);                                   \
    EXPECT_NEAR(a_.x, b_.x, tolerance) << #a " against " #b;           \
    EXPECT_NEAR(a_.y, b_.y, tolerance) << #a " against " #b;           \
    EXPECT_NEAR(a_.z, b_.z, tolerance) << #a " against " #b;           \
  } while (0)

class WeaponView : public FunctionsFixture {
 protected:
  void write_files() override {
    FunctionsFixture::write_files();
    vesk_test::write_file(folder + "hero.vesk", demo_file("hero.vesk"));
    vesk_test::write_file(folder + "panel.vesk", demo_file("panel.vesk"));
    mkdir((folder + "game").c_str(), 0755);
    vesk_test::write_file(folder + "game/hero.anim", demo_file("game/hero.anim"));
  }
  // The model's element types before the player's build loads it.
  void build_player() override {
    creatures_register();
    FunctionsFixture::build_player();
  }
  static animation_types& model() { return p().body.show.animation(); }
  static placement bone(const char* name) {
    placement m;
    EXPECT_TRUE(model().get_bone_matrix(&m, name)) << name;
    return m;
  }
  static placement rest(const char* name) {
    placement m;
    p().body.show.get_default_bone_matrix(&m, name);
    return m;
  }
  static void pose(float turn, float spin) {
    p().functions.weapon_turn_angle = turn;
    p().functions.nail_spin_angle = spin;
    player_hud::pose_weapon_view(&p());
  }
};

TEST_F(WeaponView, TheDrumTurnsTheWeaponAboutItsPivotAndTheSpinTurnsTheNailBarrel) {
  until_walking();
  ASSERT_GT(model().bone_count, 0u) << "the hero's model is loaded";
  pose(0.0f, 0.0f);
  const placement weapon0 = bone("id_weapon"), nail0 = bone("id_weapon_nail"), thrower0 = bone("id_weapon_thrower");
  const vector nail_arm0 = minus(nail0.position, weapon0.position);
  const vector thrower_arm0 = minus(thrower0.position, weapon0.position);
  ASSERT_GT(length(nail_arm0), 10.0f);
  ASSERT_GT(length(thrower_arm0), 10.0f);
  // The drum's axis: the weapon's own x axis in its rest pose.
  const vector axis = weapon0.axis_x;
  for (float turn : {90.0f, 160.0f, 250.0f}) {
    SCOPED_TRACE(turn);
    pose(turn, 0.0f);
    const placement weapon = bone("id_weapon");
    EXPECT_VECTOR_NEAR(weapon.position, weapon0.position, 1e-3f);
    const float unsigned_turn = turn > 180.0f ? 360.0f - turn : turn;
    for (const auto& [name, arm0] : {std::pair{"id_weapon_nail", nail_arm0}, std::pair{"id_weapon_thrower", thrower_arm0}}) {
      const vector arm = minus(bone(name).position, weapon.position);
      EXPECT_NEAR(length(arm), length(arm0), 1e-2f) << name;
      EXPECT_NEAR(dot(arm, axis), dot(arm0, axis), 1e-2f) << name << ": turned about the drum's axis";
      // The angle about the axis: between the parts that lie across it.
      const vector across0 = minus(arm0, vector{axis.x * dot(arm0, axis), axis.y * dot(arm0, axis), axis.z * dot(arm0, axis)});
      const vector across = minus(arm, vector{axis.x * dot(arm, axis), axis.y * dot(arm, axis), axis.z * dot(arm, axis)});
      EXPECT_NEAR(angle_between(across0, across), unsigned_turn, 0.1f) << name;
    }
  }
  // The two sides lie opposite: the 160 degrees bring the thrower's muzzle
  // where the nail gun's was turned away.
  pose(160.0f, 0.0f);
  vector nail_place, thrower_place;
  player_functions::nail_muzzle_place(&p(), &nail_place);
  player_functions::thrower_muzzle_place(&p(), &thrower_place);
  EXPECT_GT(length(minus(nail_place, thrower_place)), 10.0f);

  // The spin turns the barrel about its own z axis and leaves its place.
  pose(0.0f, 0.0f);
  for (float spin : {45.0f, 90.0f, 300.0f}) {
    SCOPED_TRACE(spin);
    pose(0.0f, spin);
    const placement nail = bone("id_weapon_nail");
    EXPECT_VECTOR_NEAR(nail.position, nail0.position, 1e-3f);
    EXPECT_NEAR(angle_between(nail.axis_z, nail0.axis_z), 0.0f, 0.1f);
    EXPECT_NEAR(angle_between(nail.axis_x, nail0.axis_x), spin > 180.0f ? 360.0f - spin : spin, 0.1f);
    EXPECT_VECTOR_NEAR(bone("id_weapon_thrower").position, thrower0.position, 1e-3f);  // the thrower does not spin
  }
}

struct motion_case {
  const char* motion;
  std::int32_t frame;
};

TEST_F(WeaponView, TheHeadAndTheRightArmKeepTheirRestPoseAroundTheAnimatedHead) {
  until_walking();
  ASSERT_GT(model().bone_count, 0u);
  const placement head_rest = rest("id_head");
  const placement shoulder_rest = rest("id_vall_jobb");
  const placement grip_rest = rest("id_markolat");
  // The dying motion bends the body far forward and down; the jump's
  // landing crouches.
  for (const motion_case& c : {motion_case{"die_mixo", 12}, motion_case{"rugole_mixo", 18}}) {
    SCOPED_TRACE(c.motion);
    actor_show& s = p().body.show;
    s.set_motion(c.motion);
    s.set_frame(c.frame);
    p().functions.weapon_turn_angle = 0.0f;
    p().functions.nail_spin_angle = 0.0f;
    ASSERT_TRUE(player_hud::follow_head(&p()));
    const player_functions& f = p().functions;
    EXPECT_GT(length(f.head_displacement), 2.0f) << "the motion moves the head";
    const placement head = bone("id_head"), shoulder = bone("id_vall_jobb"), grip = bone("id_markolat");
    EXPECT_VECTOR_NEAR(head.position, f.head_bone_position, 1e-3f);
    EXPECT_VECTOR_NEAR(minus(head.position, head_rest.position), f.head_displacement, 1e-3f);
    // Upright as at rest, whatever the motion turns.
    EXPECT_VECTOR_NEAR(head.axis_x, head_rest.axis_x, 1e-4f);
    EXPECT_VECTOR_NEAR(head.axis_z, head_rest.axis_z, 1e-4f);
    // The arm down to the grip keeps its rest offsets from the head.
    EXPECT_VECTOR_NEAR(minus(shoulder.position, head.position), minus(shoulder_rest.position, head_rest.position), 1e-2f);
    EXPECT_VECTOR_NEAR(minus(grip.position, head.position), minus(grip_rest.position, head_rest.position), 1e-2f);
    EXPECT_VECTOR_NEAR(grip.axis_z, grip_rest.axis_z, 1e-4f);
  }
}

// A wall across the view 300 ahead of the body, the display loaded.
class LaserTarget : public WeaponView {
 protected:
  static constexpr float wall_z = 300.0f;
  void add_room_pieces(room* r) override {
    r->add_piece(physics_test::box_piece({-1000.0f, 0.0f, wall_z}, {1000.0f, 400.0f, wall_z + 10.0f}));
  }
  void SetUp() override {
    WeaponView::SetUp();
    tell("set demo_object hero.vesk");
  }
  // Drawn frames until the probes have placed the target; its place (which
  // the last frame drew: the next probes may move it by a hair).
  place settle(const char* setting) {
    const std::string line = std::string("set laser_target ") + setting;
    tell(line.c_str());
    player_control::apply_settings(&p());
    player_panel& g = global_panel;
    g.laser_target->place.position = vector{0.0f, 0.0f, 0.0f};
    g.laser_target->in_room = nullptr;
    g.laser_light->position = vector{0.0f, 0.0f, 0.0f};
    run_for(200);
    place at{};
    p().functions.laser_mover.get_place(&at);
    return at;
  }
};

TEST_F(LaserTarget, TheProbesPutItOnTheWallAndTheFrameDrawsTheMarkerSizedByItsDepthWithItsLight) {
  until_walking();
  ASSERT_NEAR(p().body.head_world.axis_z.z, 1.0f, 1e-4f) << "the view looks along +z, at the wall";
  const player_functions& f = p().functions;
  const player_panel& g = global_panel;

  // Marker and light.
  const place at = settle("2");
  ASSERT_EQ(f.laser_visible, 1u);
  EXPECT_EQ(f.laser_rank, 3u) << "the wall lies within the middle probe's 400, beyond the near one's 100";
  EXPECT_EQ(at.in_room, level);
  EXPECT_NEAR(at.position.z, wall_z, 3.0f) << "on the wall's face, less the probe's radius";
  vector muzzle;
  player_functions::nail_muzzle_place(&p(), &muzzle);
  EXPECT_NEAR(at.position.x, muzzle.x, 1.0f) << "straight ahead of the weapon in hand";
  EXPECT_NEAR(at.position.y, muzzle.y, 1.0f);
  EXPECT_VECTOR_NEAR(g.laser_target->place.position, at.position, 0.05f);
  EXPECT_EQ(g.laser_target->in_room, level);
  const camera& view = p().camera.device.view;
  vector in_view;
  placement::to_world(&in_view, &at.position, &view.view);
  const float q = std::fmin(std::fmax((in_view.z - 32.0f) / view.focus, 1.0f), 8.0f);
  EXPECT_NEAR(g.laser_target->place.axis_x.x, (in_view.z / view.focus) * 0.125f / q, 1e-3f);
  EXPECT_FLOAT_EQ(g.laser_target->place.axis_x.y, 0.0f) << "world axes, not turned with the view";
  EXPECT_VECTOR_NEAR(g.laser_light->position, at.position, 0.05f);
  EXPECT_EQ(g.laser_light->in_room, level);

  // The light alone: the marker is not placed.
  settle("1");
  EXPECT_EQ(f.laser_visible, 1u);
  EXPECT_VECTOR_NEAR(g.laser_light->position, at.position, 0.05f);
  EXPECT_EQ(g.laser_target->in_room, nullptr);

  // Neither: no probe goes, the target stays hidden.
  settle("0");
  EXPECT_EQ(f.laser_visible, 0u);
  EXPECT_EQ(g.laser_target->in_room, nullptr);
  EXPECT_FLOAT_EQ(g.laser_light->position.z, 0.0f);
}

TEST_F(LaserTarget, AMarkerByTheMuzzleIsNeitherDrawnNorLitAndTheLightPassAddsNoLight) {
  until_walking();
  settle("2");
  player_functions& f = p().functions;
  player_panel& g = global_panel;
  ASSERT_EQ(f.laser_visible, 1u);
  vector muzzle;
  player_functions::nail_muzzle_place(&p(), &muzzle);
  camera* saved_camera = scene_frame.active_camera;
  room* saved_room = scene_frame.current_room;
  scene_frame.active_camera = &p().camera.device.view;
  scene_frame.current_room = level;
  struct gap_case {
    float gap;
    std::uint32_t with_light;
    bool marker, light;
  } cases[] = {{3.9f, 1, false, false}, {4.5f, 0, true, false}};
  for (const gap_case& c : cases) {
    SCOPED_TRACE(c.gap);
    const place target{vector{muzzle.x, muzzle.y, muzzle.z + c.gap}, level};
    f.laser_mover.set_static_place(&target);
    g.laser_target->in_room = nullptr;
    g.laser_light->position = vector{0.0f, 0.0f, 0.0f};
    player_hud::draw_laser_target(&p(), c.with_light);
    EXPECT_EQ(g.laser_target->in_room == level, c.marker);
    EXPECT_EQ(g.laser_light->position.z == target.position.z, c.light);
  }
  level->end_frame();
  scene_frame.active_camera = saved_camera;
  scene_frame.current_room = saved_room;
}

}  // namespace
}  // namespace player_test
