// The player's body as the player's parts see it: the fields of the actor
// that the player reads and writes (steering, turning, the response limits
// copied from the movement settings, the head, floor contact and the body
// mover's place). A stand-in until the actor is merged: it moves nothing
// itself; the actor's own record takes its place field for field.
#pragma once

#include <cstdint>

#include "core/placement.h"
#include "core/vector.h"
#include "render/scene/room.h"

struct player_body {
  // The body mover: 1 once placed in a level; its place.
  std::uint32_t mover_active;
  place mover_place;
  vector mover_speed;

  // Steering, along the axes of movement_frame (per ms, per ms per ms).
  placement movement_frame;
  vector wanted_speed;
  vector speed_limit;
  vector acceleration;

  placement body;        // axes only: y up, z forward
  vector body_turn_speed;  // degrees per ms
  placement head_world;  // head_local through the body's axes
  placement head_local;
  vector head_turn_speed;
  float head_height;
  // The head point: 0 unplaced, 1 placed, 2 moving; its place.
  std::uint32_t head_point_state;
  place head_point_place;

  // Impact hurts.
  float impact_threshold;
  float impact_hurt_base;
  float impact_hurt_factor;

  // The sphere part: floor contact and the collision responses.
  std::uint32_t on_floor;
  vector floor_normal;
  float gravity_factor;
  std::uint32_t side_response;
  float side_max_speed;
  float floor_max_speed;
  std::uint32_t floor_response;
  std::uint32_t ceiling_response;
  float bump_max_speed;

  void construct();
  // Turns by three angles in degrees about the body's (head's) own axes;
  // the head's world placement follows.
  void turn_body(const vector* angles);
  void turn_head(const vector* angles);
  void refresh_head();
};
