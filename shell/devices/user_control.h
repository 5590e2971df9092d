// The user control: units' bindings to the 97 controls (keys, the two mouse
// buttons, the two mouse axes) by priority, and the reading of the platform's
// input buffers into down, up, held and axis reports. Knows no key names
// (shell/user_device.h has them). Game thread only.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/memory_fix.h"
#include "schedule/event_control.h"

// Controls: 1-92 the platform's key codes, then the mouse.
constexpr std::int32_t user_control_count = 97;
constexpr std::int32_t control_last_key = 92;
constexpr std::int32_t control_left_button = 93;
constexpr std::int32_t control_right_button = 94;
constexpr std::int32_t control_mouse_x = 95;
constexpr std::int32_t control_mouse_y = 96;

// What a binding reports.
namespace binding_flag {
constexpr std::int32_t down = 1;
constexpr std::int32_t up = 2;
constexpr std::int32_t time_down = 4;  // the time held down
constexpr std::int32_t time_up = 8;    // the time left up
constexpr std::int32_t axis = 16;
constexpr std::int32_t timed = time_down | time_up;
}  // namespace binding_flag

namespace binding_state {
constexpr std::int32_t none = 0;
constexpr std::int32_t down = 1;
constexpr std::int32_t up = 2;
constexpr std::int32_t hidden = 3;   // a higher binding used the event
constexpr std::int32_t removed = 4;  // waits on the removed list for the end of a read
}  // namespace binding_state

// One binding, a piece of the user control's pool. The messages to its unit
// go through `point` with the binding's address in word 1; the unit clears
// that word to 0 when it used the event.
struct user_control_unit {
  connect_point point;  // user_control_unit::user; linked with the unit's point
  std::int32_t control;
  std::int32_t id;        // the unit's own number for it (an action code)
  std::int32_t priority;  // >= 0, higher runs first
  std::int32_t flags;     // binding_flag bits
  std::int32_t state;     // binding_state
  float time;             // game time (ms) of the last down, up or time report
  user_control_unit* prev;  // the control's list, by falling priority
  user_control_unit* next;
  user_control_unit* timed_prev;  // the list of bindings with a time flag
  user_control_unit* timed_next;
  user_control_unit* removed_next;

  std::int32_t get_control() const { return control; }
  std::int32_t get_id() const { return id; }

  static std::int32_t user(connect_point* point, command* cmd);
};

struct key_change;  // shell/user_control.cpp

struct user_control_class {
  user_control_unit** controls;  // user_control_count list heads (global memory)
  memory_fix pool;
  timer_user_record timer_user;  // event_connect
  connect_point loop_point;      // loop_connect; linked with the event control
  user_control_unit* removed;    // freed at the end of the next read
  user_control_unit* timed;
  std::int32_t play_flag;
  std::int32_t menu_flag;
  std::int32_t refresh_pending;
  float refresh_interval;

  // The mode flags are set by game_mode::set before init runs.
  void init();
  void release();

  // A priority below 0, flags 0 and a control outside 0-96 are fatal.
  user_control_unit* add_unit(connect_point* unit_point, std::int32_t control, std::int32_t id, std::int32_t priority,
                              std::int32_t flags);
  // {control, id, priority, flags}.
  user_control_unit* add_unit(connect_point* unit_point, const std::int32_t record[4]) {
    return add_unit(unit_point, record[0], record[1], record[2], record[3]);
  }
  // The bindings linked with the device point: all of them, those of one
  // control, those of one id.
  void remove_all_of(connect_point* device_point);
  void remove_control_of(connect_point* device_point, std::int32_t control);
  void remove_id_of(connect_point* device_point, std::int32_t id);

  void set_refresh_time(float ms);
  void set_play_flag(std::int32_t value) { play_flag = value; }
  void set_menu_flag(std::int32_t value) { menu_flag = value; }

  // Swaps the input buffers and dispatches what they hold.
  void read_input();
  void refresh();
  void key_down(std::int32_t control);
  void key_up(std::int32_t control);
  void change_key(std::int32_t control, const key_change& change);
  void axis_move(std::int32_t control, float value);
  void report_held();
  void remove(user_control_unit* binding);
  void queue_refresh();

  static std::int32_t event_connect(timer_user_record* user, command* cmd);
  static std::int32_t loop_connect(connect_point* point, command* cmd);
};

extern user_control_class user_control;
