// Shared set-up of the physics tests: the memory system, the scene control
// (its walks and memories), the physics registration and the game system
// on an injected millisecond tick; a corridor of rooms joined by windows;
// an owner and a follower that record what they receive.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_simple.h"
#include "core/messages.h"
#include "core/report.h"
#include "core/stopwatch.h"
#include "physics/physics_register.h"
#include "render/scene/room.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "tests/physics/quad_window.h"
#include "schedule/event_control.h"
#include "physics/gravity.h"
#include "schedule/game_mode.h"
#include "schedule/timed_control.h"
#include "tests/fake_clock.h"

namespace physics_test {

using vesk_test::fake_now;
using vesk_test::fake_tick;

inline float now() { return event_control.event_time; }

// The memory system, the scene control, the physics and the game system;
// at the end everything taken from the system heap has gone back.
class physics_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration.set_defaults();
    memory_system_init();
    vesk_test::start_fake_clock();
    scene_control.init();
    physics_register();
    schedule_start();
    gravity.init();
    global_scratch_arena.build();
  }
  void TearDown() override {
    global_scratch_arena.release();
    gravity.release();
    schedule_stop();
    scene_control.release();
    memory_system_exit();
    global_stopwatch.tick = &monotonic_ticks;
    EXPECT_EQ(global_memory.get_allocated(), 0);
  }
  // Frames of at most 100 ms until the game clock has advanced by `ms`;
  // then the test acts as an event at the clock's time ("now" for units).
  static void advance(std::uint32_t ms) {
    while (ms > 0) {
      const std::uint32_t step = ms >= 100 ? 100 : (ms < 2 ? 2 : ms);
      fake_now += step;
      timed_control.step();
      event_control.step();
      ms = ms > step ? ms - step : 0;
    }
    event_control.event_time = event_control.target_time;
  }
  // Delivers the events due now (those queued at the event time).
  static void settle() { event_control.step(); }
};

// Rooms side by side along x, room k spanning [k w, (k + 1) w]; the window
// between rooms k and k + 1 lies in the plane x = (k + 1) w, y and z within
// -h..h, its normal pointing into room k.
struct corridor {
  std::vector<room> rooms;
  std::vector<room_window_record*> windows;

  void build(int count, float w, float h = 10.0f) {
    rooms.resize(count);
    for (room& r : rooms) r.init();
    for (int k = 0; k + 1 < count; ++k) {
      const float x = float(k + 1) * w;
      windows.push_back(physics_test::quad_window(&rooms[k], &rooms[k + 1], vector{x, -h, -h}, vector{x, -h, h},
                                                  vector{x, h, h}, vector{x, h, -h}));
    }
    for (room& r : rooms) r.windows_to_array();
  }
  void destroy() {
    for (room_window_record* w : windows) physics_test::release_quad_window(w);
    windows.clear();
    for (room& r : rooms) r.release();
    rooms.clear();
  }
  int index_of(const room* r) const {
    for (std::size_t i = 0; i < rooms.size(); ++i)
      if (&rooms[i] == r) return int(i);
    return -1;
  }
};

// One message a recorder received: its number, the event time, and what its
// payload held at that moment.
struct heard {
  std::int32_t code;
  float time;
  vector position;
  room* in_room;
  vector speed;
  float until;
};

// Reads the payload of the operator reports (366 to 370 carry a place).
inline heard hear(const command* cmd) {
  heard h{command_int(cmd, 0), now(), {}, nullptr, {}, 0.0f};
  switch (h.code) {
    case msg_moved:
    case msg_placed:
    case msg_set_static_place:
      h.position = command_ptr<place>(cmd, 1)->position;
      h.in_room = command_ptr<place>(cmd, 1)->in_room;
      break;
    case msg_at_rest:
      h.position = command_ptr<place>(cmd, 1)->position;
      h.in_room = command_ptr<place>(cmd, 1)->in_room;
      h.until = command_float(cmd, 2);
      break;
    case msg_moving_linear:
      h.position = command_ptr<place>(cmd, 1)->position;
      h.in_room = command_ptr<place>(cmd, 1)->in_room;
      h.speed = *command_ptr<vector>(cmd, 2);
      h.until = command_float(cmd, 3);
      break;
    default:
      break;
  }
  return h;
}

inline std::vector<std::int32_t> codes(const std::vector<heard>& log) {
  std::vector<std::int32_t> out;
  for (const heard& h : log) out.push_back(h.code);
  return out;
}

// A unit that follows an operator through its point and records every message.
struct follower {
  connect_point point;
  std::vector<heard> log;
  // Runs for each message after it is recorded.
  void (*on_message)(follower* self, command* cmd) = nullptr;
  void* data = nullptr;

  void init() { point.init(&follower::handler); }
  static std::int32_t handler(connect_point* p, command* cmd) {
    auto* self = unit_of<follower>(p, offsetof(follower, point));
    if (command_int(cmd, 0) == msg_identify) {
      report_identify(command_ptr<char>(cmd, 1), "test", "follower", "");
      return 0;
    }
    self->log.push_back(hear(cmd));
    if (self->on_message) self->on_message(self, cmd);
    return 0;
  }
};

// An owner of an embedded physics record: records what it is told and
// names itself in reports.
struct owner_probe {
  std::vector<heard> log;
  void (*on_message)(owner_probe* self, command* cmd) = nullptr;
  void* data = nullptr;
  // The owner of a rotator is told 368 and 369 without a payload.
  bool codes_only = false;

  owner_callback callback() { return owner_callback{this, &owner_probe::handler}; }
  static std::int32_t handler(void* owner, command* cmd) {
    auto* self = static_cast<owner_probe*>(owner);
    if (command_int(cmd, 0) == msg_identify) {
      report_identify(command_ptr<char>(cmd, 1), "test", "body", "(b1)");
      return 0;
    }
    self->log.push_back(self->codes_only ? heard{command_int(cmd, 0), now(), {}, nullptr, {}, 0.0f} : hear(cmd));
    if (self->on_message) self->on_message(self, cmd);
    return 0;
  }
};

inline float distance(const vector& a, const vector& b) {
  const vector d{a.x - b.x, a.y - b.y, a.z - b.z};
  return vector::length(&d);
}

}  // namespace physics_test
