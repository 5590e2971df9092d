/*
 * Gives the body its starting values and turns the body and the head. Both turns end in
 * refresh_head, because head_world is derived from head_local and body. Code that changes either
 * of those directly must call it too, or the head's axes go stale.
 */
#include "player/player_body.h"

void player_body::construct() {
  mover_active = 0;
  mover_place = place{vector{0.0f, 0.0f, 0.0f}, nullptr};
  mover_speed = vector{0.0f, 0.0f, 0.0f};
  placement::identity(&movement_frame);
  wanted_speed = speed_limit = acceleration = vector{0.0f, 0.0f, 0.0f};
  placement::identity(&body);
  body_turn_speed = vector{0.0f, 0.0f, 0.0f};
  placement::identity(&head_world);
  placement::identity(&head_local);
  head_turn_speed = vector{0.0f, 0.0f, 0.0f};
  head_height = 0.0f;
  head_point_state = 0;
  head_point_place = mover_place;
  impact_threshold = 1000.0f;
  impact_hurt_base = impact_hurt_factor = 0.0f;
  on_floor = 0;
  floor_normal = vector{0.0f, 1.0f, 0.0f};
  gravity_factor = 1.0f;
  side_response = floor_response = ceiling_response = 0;
  side_max_speed = floor_max_speed = bump_max_speed = 0.0f;
}

namespace {

// q turned by the angles about its own axes.
void turn_local(placement* q, const vector* angles) {
  placement turn;
  placement::identity(&turn);
  placement::set_angles(&turn, angles);
  // rotate_axes writes to a copy because q is also its input. Only the axes are copied back, so q
  // keeps its position.
  placement turned = *q;
  placement::rotate_axes(&turned, &turn, q);
  q->axis_x = turned.axis_x;
  q->axis_y = turned.axis_y;
  q->axis_z = turned.axis_z;
}

}  // namespace

void player_body::turn_body(const vector* angles) {
  turn_local(&body, angles);
  refresh_head();
}

void player_body::turn_head(const vector* angles) {
  turn_local(&head_local, angles);
  refresh_head();
}

void player_body::refresh_head() {
  // Saved and put back, so that a turn changes the head's axes but not its position.
  const vector position = head_world.position;
  placement::rotate_axes(&head_world, &head_local, &body);
  head_world.position = position;
}
