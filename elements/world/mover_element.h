// The mover ("mover"): a body that a level moves with timed speed changes
// and paths; what rides on it (lights, objects, rotators, offset movers)
// goes where it goes. It sends "on" through one switcher when a movement
// ends and through another when it is interrupted; a tracking path that is
// blocked backs off towards the rest place and tries again.
// A path is blocked by a speed that another unit asks of the locked body
// (a contact of a collision shape riding on it, through the body's
// operator messages), by "lock" and by "break".
#pragma once

#include <cstdint>

#include "core/command_line.h"
#include "elements/logic/switcher.h"
#include "elements/world/element_type_frame.h"
#include "elements/world/timed_motion.h"
#include "physics/force_record.h"
#include "physics/simple_mover.h"
#include "render/scene/room.h"

struct mover_element {
  // The running movement (the motion's functions): none, a speed change, a path.
  static constexpr std::uint32_t none = timed_motion::none;
  static constexpr std::uint32_t speed_change = timed_motion::speed_change;
  static constexpr std::uint32_t path = timed_motion::timed;
  // The states of a path.
  static constexpr std::uint32_t accelerating = timed_motion::accelerate;
  static constexpr std::uint32_t constant = timed_motion::cruise;
  static constexpr std::uint32_t braking = timed_motion::brake;
  static constexpr std::uint32_t arrived = timed_motion::hold;
  // Why a movement is interrupted.
  static constexpr int obstructed = timed_motion::obstructed;
  static constexpr int replaced = timed_motion::replaced;
  static constexpr int broken = timed_motion::broken;

  game_element head;
  simple_mover body;
  std::uint32_t fine_refresh;   // movements use the short refresh interval
  std::uint32_t fixed_refresh;  // the short interval for good
  place rest_place;             // where "move_back" and a back-off go
  // The movement: its function and state, the done and broke switchers, the
  // lock, the tick-restart credit, tracking and the plan.
  timed_motion motion;

  void construct();
  void destruct();
  void load(const active_chunk_context* context);
  [[noreturn]] void fatal(const char* code, const char* message);
  void set_place(const place* where);

  // Movement.
  void set_refresh(float interval);
  void refresh_after_speed();
  void refresh_for(float seconds);
  void movement_begin();
  void movement_refresh(force_record* record);
  void movement_done();
  void movement_broke(int reason);
  void start_speed_change(float seconds);

  // Handlers.
  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t mover(void* owner, command* cmd);
  static std::int32_t body_event(timer_user_record* user, command* cmd);
  static void process(game_element* element, command_line* line);
};

extern const world_type mover_type;
