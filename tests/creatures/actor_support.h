// Actors in a one-room headless scene: the physics fixture (memory, scene
// control, game clock on an injected tick, the gravity) with one room whose
// floor is a static box with its top at y = 0 and its room excluder; an
// owner that holds an actor and records what the actor tells it; the same
// owner as an active element that can end itself inside a report.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/active_control.h"
#include "core/command_line.h"
#include "core/messages.h"
#include "core/report.h"
#include "creatures/actor/actor.h"
#include "physics/room_excluder.h"
#include "tests/physics/box_piece.h"
#include "tests/physics/physics_support.h"

namespace actor_test {

using physics_test::now;

// What an owner heard: the number and, for 480, the amount.
struct told {
  std::int32_t code;
  float amount;
};

struct actor_owner {
  actor body;
  std::vector<told> heard;
  std::vector<vector> step_speeds;  // r of each 477
  // Runs for each message after it is recorded; may end the owner.
  void (*on_message)(actor_owner* self, command* cmd) = nullptr;
  // 1: the owner of 473/474 takes the contact over.
  std::int32_t take_contacts = 0;

  static std::int32_t handler(void* o, command* cmd) {
    auto* self = static_cast<actor_owner*>(o);
    const std::int32_t code = command_int(cmd, 0);
    if (code == msg_identify) {
      report_identify(command_ptr<char>(cmd, 1), "test", "owner", "");
      return 0;
    }
    self->heard.push_back(told{code, code == msg_hurt ? command_float(cmd, 1) : 0.0f});
    if (code == msg_actor_step) self->step_speeds.push_back(*command_ptr<vector>(cmd, 1));
    if ((code == msg_bottom_contact || code == msg_top_contact) && self->take_contacts)
      command_set_int(cmd, 1, self->take_contacts);
    if (self->on_message) self->on_message(self, cmd);
    return 0;
  }

  void start() {
    body.owner = owner_callback{this, &actor_owner::handler};
    body.construct();
  }
  void stop() { body.destruct(); }

  int count(std::int32_t code) const {
    int n = 0;
    for (const told& t : heard) n += t.code == code;
    return n;
  }
  vector position() const {
    vector p{};
    body.mover.get_position(&p);
    return p;
  }
  // Runs a text command through the actor's process.
  void tell(const std::string& text) {
    command_line line;
    line.construct();
    std::string word;
    for (char c : text + " ") {
      if (c != ' ') {
        word += c;
      } else if (!word.empty()) {
        line.add(word.c_str());
        word.clear();
      }
    }
    actor::process(&body, &line);
  }
};

// The owner as a unit of the typed pool (its block is poisoned once freed
// under the sanitizers).
inline int live_units = 0;
inline std::int32_t unit_class(connect_point* point, command* cmd) {
  auto* self = reinterpret_cast<actor_owner*>(point + 1);
  switch (command_int(cmd, 0)) {
    case msg_type_size:
      command_set_int(cmd, 1, static_cast<std::int32_t>(sizeof(actor_owner)));
      return 0;
    case msg_type_construct:
      new (self) actor_owner;
      self->start();
      ++live_units;
      return 0;
    case msg_type_destruct:
      self->stop();
      self->~actor_owner();
      --live_units;
      return 0;
    default:
      return 0;
  }
}
inline actor_owner* create_unit() {
  return static_cast<actor_owner*>(global_active_control.create_element(&unit_class));
}
// Ends the unit that owns the actor when it is told 481.
inline void end_on_exhausted(actor_owner* self, command* cmd) {
  if (command_int(cmd, 0) == msg_energy_exhausted) global_active_control.destroy_element(self);
}

class actor_scene : public physics_test::physics_fixture {
 protected:
  physics_test::corridor rooms;
  room_excluder* floor_excluder = nullptr;

  void SetUp() override {
    physics_fixture::SetUp();
    rooms.build(1, 400.0f, 200.0f);
    room* r = &rooms.rooms[0];
    r->add_piece(physics_test::box_piece({-200.0f, -4.0f, -200.0f}, {200.0f, 0.0f, 200.0f}));
    r->pieces_to_array();
    floor_excluder = room_excluder::create();
    floor_excluder->set_room(r);
    floor_excluder->do_room_modell_list();
  }
  void TearDown() override {
    global_active_control.destroy_element(floor_excluder);
    rooms.destroy();
    physics_fixture::TearDown();
  }
  room* the_room() { return &rooms.rooms[0]; }

  // Places an owner's actor at `at` with a bottom sphere of `radius`.
  void put(actor_owner* o, vector at, float radius = 1.0f) {
    o->body.set_bottom_sphere_radius(radius);
    const ::place where{at, the_room()};
    o->body.set_position(&where);
  }
};

}  // namespace actor_test

namespace actor_test {
// The report and its code line on one line of stderr, for the patterns.
inline void print_report(const char*, const char* text) {
  std::string flat(text);
  for (char& c : flat)
    if (c == '\n') c = ' ';
  std::fprintf(stderr, "REPORT[%s] CODE[%s]\n", flat.c_str(), report_code_line);
}
}  // namespace actor_test

// The statement ends the program with exit code 1 and a report that
// matches the pattern.
#define ACTOR_EXPECT_FATAL(pattern, ...)                     \
  EXPECT_EXIT(([&] {                                         \
                fatal_final_clean_hook = actor_test::print_report; \
                __VA_ARGS__;                                 \
              }()),                                          \
              ::testing::ExitedWithCode(1), pattern)
