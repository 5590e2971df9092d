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
#include "tests/physics/box_piece.h"
#include "tests/physics/physics_support.h"

namespace physics_test {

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
