// What the element tests above the world share about live units: the count
// of units alive in the active control, and a sensing body at rest that
// records the text commands its sensor's contacts give it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/active_control.h"
#include "core/command_line.h"
#include "core/messages.h"
#include "physics/sensor.h"
#include "physics/simple_mover.h"

namespace world_test {

// Units alive in the active control: every live block's class point is
// linked with its size class's point.
inline int live_units() {
  int n = 0;
  for (std::uint32_t i = 0; i < global_active_control.class_count; ++i) {
    const connect_point& point = global_active_control.classes[i].class_point;
    if (!point.is_connected()) continue;
    if (point.link & 2) {
      ++n;
      continue;
    }
    for (std::uintptr_t* slot = connect_chain::first_peer(point.link); slot != nullptr;
         slot = connect_chain::next_peer(point.link, slot))
      ++n;
  }
  return n;
}

// A body with a sensor that senses `senses` in `category` and records the
// text commands that reach it through its contacts; on_command is called
// after each (with `context` for the test's own state).
struct sensing_recorder {
  simple_mover mover;
  sensor s;
  std::vector<std::string> commands;
  void (*on_command)(sensing_recorder* self) = nullptr;
  void* context = nullptr;

  static std::int32_t quiet(void*, command* cmd) {
    if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "test", "sensing", "");
    return 0;
  }
  static std::int32_t sensor_owner(void* o, command* cmd) {
    auto* self = static_cast<sensing_recorder*>(o);
    switch (command_int(cmd, 0)) {
      case msg_identify:
        report_identify(command_ptr<char>(cmd, 1), "test", "sensing", "");
        return 0;
      case msg_command_line: {
        auto* line = command_ptr<command_line>(cmd, 1);
        self->commands.emplace_back(line->text, line->length);
        if (self->on_command) self->on_command(self);
        return 0;
      }
      default:
        return 0;
    }
  }
  void start(const place& at, std::int32_t category, std::uint32_t senses, float radius) {
    mover.owner = owner_callback{this, &sensing_recorder::quiet};
    mover.init();
    s.init();
    s.owner = owner_callback{this, &sensing_recorder::sensor_owner};
    s.connect_operator(&mover.operator_point);
    s.set_category(category);
    s.set_sphere(radius);
    s.set_senses(senses);
    mover.set_position(&at);
  }
  void move_to(const place& at) { mover.set_position(&at); }
  void stop() {
    s.release();
    mover.release();
  }
};

}  // namespace world_test
