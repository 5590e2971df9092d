// Bodies for the excluder tests: a simple mover with an excluder (a sphere
// or a box model) and its own gravity, and rooms whose floors and walls are
// static box pieces with their room excluders.
#pragma once

#include <cstddef>
#include <vector>

#include "physics/excluder.h"
#include "physics/room_excluder.h"
#include "physics/simple_mover.h"
#include "render/scene/piece.h"
#include "tests/physics/physics_support.h"

namespace physics_test {

// A box piece spanning lo..hi (its own coordinates), ready for the model
// builder; placed at `at`.
inline piece* box_piece(vector lo, vector hi, vector at = {0.0f, 0.0f, 0.0f}) {
  std::vector<vector> v;
  for (int i = 0; i < 8; ++i)
    v.push_back(vector{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
  const std::uint32_t q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  auto* p = static_cast<piece*>(scene_pool_allocate(1, sizeof(piece)));
  *p = piece{};
  p->init();
  p->vertex_count = 8;
  p->points = static_cast<vector*>(scene_pool_allocate(piece_point_capacity(8, 6), sizeof(vector)));
  for (std::size_t i = 0; i < 8; ++i) p->points[i] = v[i];
  p->face_count = p->normal_count = 6;
  p->faces = static_cast<face*>(scene_pool_allocate(6, sizeof(face)));
  for (int i = 0; i < 6; ++i) {
    face f{};
    for (int k = 0; k < 4; ++k) f.vertices[k] = q[i][k];
    p->faces[i] = f;
  }
  p->group_count = 1;
  p->groups = static_cast<face_group*>(scene_pool_allocate(1, sizeof(face_group)));
  p->groups[0] = face_group{0, 0.0f, 6, 0, nullptr};
  placement::identity(&p->place);
  p->place.position = at;
  p->build_geometry();
  return p;
}

// A moving body: mover, excluder, a constant acceleration added at each tick.
struct body {
  simple_mover mover;
  excluder ex;
  vector gravity{0.0f, 0.0f, -0.001f};
  piece* shape = nullptr;
  // Runs for the owner messages of the excluder (405, 406, 407 ...).
  void (*on_excluder)(body* self, command* cmd) = nullptr;
  std::vector<std::int32_t> heard;

  static std::int32_t mover_owner(void* o, command* cmd) {
    auto* b = static_cast<body*>(o);
    if (command_int(cmd, 0) == msg_force_record) force_record_add(force_record::of(cmd), &b->gravity);
    if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "test", "body", "");
    return 0;
  }
  static std::int32_t excluder_owner(void* o, command* cmd) {
    auto* b = static_cast<body*>(o);
    if (command_int(cmd, 0) == msg_identify) {
      report_identify(command_ptr<char>(cmd, 1), "test", "body", "");
      return 0;
    }
    b->heard.push_back(command_int(cmd, 0));
    if (b->on_excluder) b->on_excluder(b, cmd);
    return 0;
  }

  // A sphere of `radius` or, with `box` given, that box as its model.
  void start(room* r, vector at, float radius, float impulse_loss, piece* box = nullptr, float mass = 1.0f) {
    mover.init();
    mover.owner = owner_callback{this, &body::mover_owner};
    mover.set_refresh_time(100.0f);
    mover.set_mass(mass);
    mover.set_impulse_loss(impulse_loss);
    ex.owner = owner_callback{this, &body::excluder_owner};
    ex.init();
    ex.connect_operator(&mover.operator_point);
    if (box != nullptr)
      ex.set_model(box);
    else
      ex.set_sphere(radius);
    ex.set_active(1);
    const place where{at, r};
    mover.set_position(&where);
  }
  void stop() {
    ex.release();
    mover.release();
  }
  vector position() const {
    vector p{};
    mover.get_position(&p);
    return p;
  }
};

}  // namespace physics_test
