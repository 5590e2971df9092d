// Placements: a position and the three unit axes of a local frame, given in
// the parent frame. The axes are the columns of the rotation, so a local
// point p lies at position + p.x axis_x + p.y axis_y + p.z axis_z.
// Angles are three floats in degrees held in a vector: x is the turn about
// the x axis (a), y about y (b), z about z (c); the rotation they build is
// Rz(c) Ry(b) Rx(a).
// Outputs come first; forms without an output work in place. A form with an
// output may be given the same record as input only where said.
#pragma once

#include <cstdint>

#include "core/vector.h"

struct placement {
  vector position;
  vector axis_x;
  vector axis_y;
  vector axis_z;

  // Modes of get_angles: each set bit skips one angle (written as 0).
  static constexpr std::int32_t skip_x = 1;
  static constexpr std::int32_t skip_y = 2;
  static constexpr std::int32_t skip_z = 4;
  // Modes of to_local.
  static constexpr std::int32_t direction_mode = 0;
  static constexpr std::int32_t point_mode = 1;

  // Sets the axes from angles in degrees; the position is not touched.
  static void set_angles(placement* p, const vector* angles);
  static void set(placement* p, const vector* position, const vector* angles);
  // The angles, each in [0, 360), from which set_angles builds p's axes;
  // values below configuration word 10 (axis_snap_epsilon) become 0.
  static void get_angles(vector* out_angles, const placement* p, std::int32_t mode);
  static void get_angles_xz(vector* out_angles, const placement* p) { get_angles(out_angles, p, skip_y); }
  static void identity_axes(placement* p);
  static void identity(placement* p);
  static void from_position(placement* p, const vector* position);

  // A local point carried into the parent frame. out may be point.
  static void to_world(vector* point, const placement* p) { to_world(point, point, p); }
  static void to_world(vector* out, const vector* point, const placement* p) {
    const vector v = *point;
    *out = vector{p->position.x + v.x * p->axis_x.x + v.y * p->axis_y.x + v.z * p->axis_z.x,
                  p->position.y + v.x * p->axis_x.y + v.y * p->axis_y.y + v.z * p->axis_z.y,
                  p->position.z + v.x * p->axis_x.z + v.y * p->axis_y.z + v.z * p->axis_z.z};
  }
  // count points; nothing when count is 0 or less. out may be in.
  static void array_to_world(vector* out, const vector* in, std::int32_t count, const placement* p);

  // A local direction carried into the parent frame (no position). out may be direction.
  static void rotate(vector* direction, const placement* p) { rotate(direction, direction, p); }
  static void rotate(vector* out, const vector* direction, const placement* p) {
    const vector v = *direction;
    *out = vector{v.x * p->axis_x.x + v.y * p->axis_y.x + v.z * p->axis_z.x,
                  v.x * p->axis_x.y + v.y * p->axis_y.y + v.z * p->axis_z.y,
                  v.x * p->axis_x.z + v.y * p->axis_y.z + v.z * p->axis_z.z};
  }
  static void rotate(vector* out, const vector* in, std::int32_t count, const placement* p);

  // q, given in p's frame, carried into p's parent frame. out may be q.
  static void compose(placement* q, const placement* p) { compose(q, q, p); }
  static void compose(placement* out, const placement* q, const placement* p);
  // Only the axes of q carried through p; the position of out is not touched.
  static void rotate_axes(placement* q, const placement* p) { rotate_axes(q, q, p); }
  static void rotate_axes(placement* out, const placement* q, const placement* p);

  // The coordinates of v in p's frame: point_mode relative to the position,
  // direction_mode relative to the origin. out may be v.
  static void to_local(vector* out, const vector* v, const placement* p, std::int32_t mode);
  static void rotate_to_local(vector* out, const vector* direction, const placement* p) {
    to_local(out, direction, p, direction_mode);
  }
  // The inverse placement; out must be another record than p.
  static void invert(placement* out, const placement* p);
  // The factor k for which v = k axis, read from a component of axis that is not small.
  static float axis_coordinate(const vector* axis, const vector* v);

  // Axis z along the direction, the others with the world's y as up
  // (x as the hint when the direction points straight up or down, that is
  // when its x^2 + z^2 is below configuration word 12, zero_epsilon).
  // 1, or 0 when degenerate (the axes are then only partly written).
  static std::int32_t set_axes_from_direction_2(placement* p, const vector* direction);
  // Axis z along z_direction, axis y as near the hint as a right angle allows.
  static std::int32_t set_axes_zy(placement* p, const vector* z_direction, const vector* y_hint);
  // Axis y along y_direction, axis z as near the hint as a right angle allows.
  static std::int32_t set_axes_yz(placement* p, const vector* y_direction, const vector* z_hint);
};
