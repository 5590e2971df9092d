// The first-person weapon view: the hero's model held with its head and
// right arm in their default pose around the animated head, the weapon bones
// turned by the drum and the nail barrel's spin.
#include "player/hud/player_panel.h"

#include "player/player.h"

namespace player_hud {

namespace {
bool model_loaded(player* p) { return p->body.show.animation().bone_count > 0; }
}  // namespace

void pose_weapon_view(player* p) {
  if (!model_loaded(p)) return;
  actor_show& s = p->body.show;
  const player_functions& f = p->functions;
  s.animation().matrix_operations_clear();
  placement m;
  placement::identity(&m);
  m.position = f.head_displacement;
  s.bone_set_world_default("id_head", &m);
  s.bone_set_world_default("id_vall_jobb", &m);
  s.bone_reset_default("id_csuklo_jobb");
  s.bone_reset_default("id_markolat");
  const vector origin{0.0f, 0.0f, 0.0f};
  const vector weapon_angles{-f.weapon_turn_angle, 0.0f, 0.0f};
  placement weapon;
  placement::set(&weapon, &origin, &weapon_angles);
  s.bone_set_axis_default("id_weapon", &weapon);
  const vector spin_angles{0.0f, 0.0f, f.nail_spin_angle};
  placement spin;
  placement::set(&spin, &origin, &spin_angles);
  s.bone_set_axis_default("id_weapon_nail", &spin);
}

bool follow_head(player* p) {
  if (!model_loaded(p)) return false;
  actor_show& s = p->body.show;
  player_functions& f = p->functions;
  s.animate();
  placement rest, now;
  s.get_default_bone_matrix(&rest, "id_head");
  if (!s.animation().get_bone_matrix(&now, "id_head")) now = rest;
  f.head_displacement = vector{now.position.x - rest.position.x, now.position.y - rest.position.y,
                               now.position.z - rest.position.z};
  f.head_bone_position = vector{rest.position.x + f.head_displacement.x, rest.position.y + f.head_displacement.y,
                                rest.position.z + f.head_displacement.z};
  pose_weapon_view(p);
  return true;
}

}  // namespace player_hud
