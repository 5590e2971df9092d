/*
 * Turns the bound key and mouse events into action flags and accumulators, and these into the
 * body's wanted speeds and view turns. An event enters through do_action, passes the action filter
 * and goes to key_action or axis_action, which store state in the player's control block. Looking
 * is applied at once through apply_look, while walking waits in the flags until walk_request reads
 * them. construct has to run first, because it hooks up the callback and, through reset_actions,
 * sets the movement record pointer that walk_request follows without a null test.
 */
#include "player/player_control.h"

#include <cmath>
#include <cstring>

#include "core/configuration.h"
#include "core/messages.h"
#include "core/report.h"
#include "platform/glide_link.h"
#include "platform/screen.h"
#include "player/player.h"
#include "render/hardware/hardengine_control.h"
#include "shell/devices/user_control.h"
#include "shell/display/statistics.h"
#include "shell/game_system.h"
#include "shell/menu/option.h"
#include "shell/player_action_filter.h"
#include "shell/player_services.h"

namespace {

constexpr const char* unit_label = "player control";
// Actions that toggle or fire once ask for the press only. key_action does not look at v for them,
// so a release event would run them a second time and flip a toggle straight back.
constexpr std::int32_t key_press = binding_flag::down;
constexpr std::int32_t key_press_release = binding_flag::down | binding_flag::up;
constexpr std::int32_t mouse_axis = binding_flag::axis;

}  // namespace

// process_bind turns a row's position into the action code and rebind goes the other way, so
// moving a row binds its word to another action: "jump" at index 11 is code 12. A missing row
// would leave a null word at the end, which the strcmp in process_bind would read.
const player_bind_row player_bind_table[player_action::count] = {
    {"exit", key_press},
    {"forward", key_press_release},
    {"backward", key_press_release},
    {"strafe_select", key_press_release},
    {"strafe_left", key_press_release},
    {"strafe_right", key_press_release},
    {"look_select", key_press_release},
    {"look_left", key_press_release},
    {"look_right", key_press_release},
    {"look_up", key_press_release},
    {"look_down", key_press_release},
    {"jump", key_press_release},
    {"change_weapon", key_press_release},
    {"select_nail", key_press_release},
    {"select_flame", key_press_release},
    {"select_rocket", key_press_release},
    {"select_dark", key_press_release},
    {"select_w4", key_press_release},
    {"select_w5", key_press_release},
    {"select_w6", key_press_release},
    {"attack", key_press_release},
    {"move_x", mouse_axis},
    {"move_y", mouse_axis},
    {"glide", key_press},
    {"opengl", key_press},
    {"display_mode", key_press},
    {"info", key_press},
    {"info_avarage", key_press},
    {"option", key_press},
    {"person", key_press},
    {"fly", key_press},
    {"screenshot", key_press},
};

// Defaults come before apply_settings, which reads them and passes them on to the engine, the
// laser and the camera. The forward and backward flags, the step accumulator and the jump buffer
// are started here because reset_actions leaves them alone.
void player_control::construct(player* p) {
  player_control& c = p->control;
  c.device.owner = owner_callback{p, &player_control::do_action};
  c.device.init();
  // 90 degrees per second, stored per millisecond as the "set" rows store
  // them (90 per millisecond would spin the view at every key press).
  c.look_horisontal_speed = c.look_vertical_speed = player_default_look_speed / configuration.milliseconds_per_second();
  // The limit and the move factor together cap what the mouse can ask for at 200 * 0.01 = 2 per
  // millisecond, before the record's own step speed cuts it further.
  c.mouse_step_limit = 200.0f;
  c.mouse_move_factor = 0.01f;
  c.mouse_look_factor = 0.1f;
  c.forward_held = c.backward_held = 0;
  c.mouse_step_accumulator = 0.0f;
  c.invert_mouse_step = c.invert_mouse_strafe = c.invert_mouse_look_horisontal = c.invert_mouse_look_vertical = 0;
  c.mouse_look = 0;
  c.software_shot_counter = c.hardware_shot_counter = 0;
  c.jump_buffer_time = 0.0f;
  reset_actions(p);
  c.user_set = c.user_changed = 0;
  c.user_selector_connection.init();
  c.engine_setting = c.resolution_setting = c.light_detail_setting = 0;
  c.shadow_detail_setting = 2;
  c.enemy_detail_setting = c.laser_target_setting = 1;
  c.person_setting = 0;
  apply_settings(p);
}

// Drops held keys, latches and gathered mouse look, and returns to the normal movement record.
// That record lives in the same control block, so the pointer stays good as long as the player
// does.
void player_control::reset_actions(player* p) {
  player_control& c = p->control;
  c.strafe_select_held = c.strafe_left_held = c.strafe_right_held = 0;
  c.look_select_held = c.look_up_held = c.look_down_held = c.look_left_held = c.look_right_held = 0;
  c.yaw_accumulator = c.pitch_accumulator = 0.0f;
  c.jump_held = c.jump_request = 0;
  c.attack_held = c.attack_latch = 0;
  c.change_weapon_held = c.change_weapon_latch = 0;
  c.select_nail = c.select_flame = c.select_rocket = c.select_dark = 0;
  c.select_w4 = c.select_w5 = c.select_w6 = 0;
  c.fly_toggle = 0;
  c.movement_in_force = &c.movement_normal;
}

void player_control::release(player* p) {
  player_control& c = p->control;
  c.device.remove_all_controls();
  c.device.release();
  release_user(p);
}

namespace {

// Glide or OpenGL on or off (actions 24 and 25): the engine asked for when
// it is on goes off; otherwise the other goes off and this one comes on.
void switch_engine(std::uint32_t requested) { hardengine_control.player_choose(requested); }

// The value from dialog_begin has to reach dialog_end, so the two calls form a pair around the
// dialog; a return between them would leave the engine's dialog state open.
void display_mode_dialog() {
  const std::uint32_t was_on = hardengine_control.dialog_begin();
  screen.screen_mode_manager.select_mode_dialogbox();
  hardengine_control.dialog_end(was_on);
}

// v is 1 for a press and 0 for a release. Cases that return are finished, while the look cases
// break out of the switch to reach apply_look at the end.
void key_action(player* p, std::int32_t code, std::uint32_t v) {
  player_control& c = p->control;
  switch (code) {
    case player_action::exit: game_system.set_quit(); return;
    case player_action::forward: c.forward_held = v; return;
    case player_action::backward: c.backward_held = v; return;
    case player_action::strafe_left: c.strafe_left_held = v; return;
    case player_action::strafe_right: c.strafe_right_held = v; return;
    case player_action::look_select: c.look_select_held = v; break;
    case player_action::look_left: c.look_left_held = v; break;
    case player_action::look_right: c.look_right_held = v; break;
    case player_action::look_up: c.look_up_held = v; break;
    case player_action::look_down: c.look_down_held = v; break;
    case player_action::jump:
      c.jump_held = v;
      c.jump_request = v;
      // Only a press starts the buffer time. A release clears the request but leaves the time as
      // it is.
      if (v) c.jump_buffer_time = player_jump_buffer_time;
      return;
    case player_action::change_weapon:
      c.change_weapon_held = v;
      // A release clears the held flag but not the latch, so a tap that starts and ends between
      // two reads of the flags is still seen.
      if (v) c.change_weapon_latch = 1;
      return;
    case player_action::select_nail: c.select_nail = v; return;
    case player_action::select_flame: c.select_flame = v; return;
    case player_action::select_rocket: c.select_rocket = v; return;
    case player_action::select_dark: c.select_dark = v; return;
    case player_action::select_w4: c.select_w4 = v; return;
    case player_action::select_w5: c.select_w5 = v; return;
    case player_action::select_w6: c.select_w6 = v; return;
    case player_action::attack:
      c.attack_held = v;
      if (v) c.attack_latch = 1;
      return;
    case player_action::glide: switch_engine(1); return;
    case player_action::opengl: switch_engine(2); return;
    case player_action::display_mode: display_mode_dialog(); return;
    case player_action::info: statistics.panel_shown = statistics.panel_shown == 1 ? 0 : 1; return;
    case player_action::info_avarage: statistics.set_measuring(statistics.measuring == 1 ? 0 : 1); return;
    case player_action::option:
      // Outside play the key leads back to the game only when the body's mover is active;
      // otherwise it does nothing.
      if (p->playing == 1) {
        option::start();
      } else if (p->body.mover.active) {
        option::back_to_game();
      }
      return;
    case player_action::person:
      // Leaving the person view is possible at any time, but entering it is refused while
      // view_held is 1. On entry the probe position is marked invalid, so one kept from an earlier
      // use is not taken as current.
      if (p->camera.person == 1) {
        p->camera.person = 0;
      } else if (p->camera.view_held != 1) {
        p->camera.person = 1;
        p->camera.probe_position_valid = 0;
      }
      return;
    case player_action::fly: c.fly_toggle = c.fly_toggle == 1 ? 0 : 1; return;
    case player_action::screenshot: player_control::screenshot(p); return;
    default: return;
  }
  // The look keys turn at once.
  player_control::apply_look(p);
}

void axis_action(player* p, std::int32_t code, float movement) {
  player_control& c = p->control;
  if (code == player_action::move_x) {
    c.yaw_accumulator += c.invert_mouse_look_horisontal ? -movement : movement;
    player_control::apply_look(p);
  } else if (code == player_action::move_y) {
    // Vertical movement has two uses. With mouse_look on or the look key held it pitches the head
    // at once; otherwise a movement of 50 adds 50 to the step accumulator (-50 when inverted) and
    // becomes walking in walk_request.
    if (c.mouse_look == 1 || c.look_select_held == 1) {
      c.pitch_accumulator += c.invert_mouse_look_vertical ? -movement : movement;
      player_control::apply_look(p);
    } else {
      c.mouse_step_accumulator += c.invert_mouse_step ? -movement : movement;
    }
  }
}

}  // namespace

std::int32_t player_control::do_action(void* owner, command* cmd) {
  player* p = static_cast<player*>(owner);
  const std::int32_t message = command_int(cmd, 0);
  // Handled before the action code is read, because slot 1 of this message holds a text pointer
  // and not a code.
  if (message == msg_identify) {
    report_identify(command_ptr<char>(cmd, 1), "game", unit_label, nullptr);
    return 0;
  }
  if (message != msg_control_down && message != msg_control_up && message != msg_control_axis) return 0;
  const std::int32_t code = command_int(cmd, 1);
  // The filter's answer depends on whether the player is playing. When it opens the menu, the
  // action itself is dropped and leaves no flag behind.
  switch (player_action_filter(message, code, p->playing)) {
    case player_action_ignored:
      return 0;
    case player_action_opens_menu:
      option::start();
      return 0;
    case player_action_runs:
      break;
  }
  if (message == msg_control_axis) {
    axis_action(p, code, command_float(cmd, 2));
  } else {
    key_action(p, code, message == msg_control_down ? 1 : 0);
  }
  return 0;
}

// Reads the action word, then leaves the rest of the line, which names the inputs, to add_control.
// A line without a word changes nothing.
void player_control::process_bind(player* p, command_line* line) {
  const std::uint32_t start = line->read_position;
  const char* word = line->next_word();
  if (word == nullptr) return;
  std::int32_t code = 0;
  for (std::int32_t i = 0; i < player_action::count; ++i)
    if (std::strcmp(player_bind_table[i].word, word) == 0) code = i + 1;
  if (code == 0) {
    // next_word has moved past the unknown word, so the position goes back before the line's text
    // is put in the message. The code below relies on the fatal report not returning: code 0 would
    // index row -1.
    line->read_position = start;
    player_fatal_text(unit_label, "E4355", "process_bind: Ismeretlen kontrol parancs: %s", line->get_text());
  }
  user_device& device = p->control.device;
  // Priority and flags travel in the device, not as arguments of add_control, so they are set
  // before the call for each binding.
  device.priority = configuration.player_control_priority();
  device.flags = player_bind_table[code - 1].flags;
  add_control(&device, code, line);
}

// Replaces the action's bindings: the old ones are removed, then a "bind" line is built from the
// table word and the rest of the given line and run as a text command. For code 12 it begins "bind
// jump". A code outside the table returns before anything is removed.
void player_control::rebind(player* p, std::int32_t code, command_line* line) {
  if (code < 1 || code > player_action::count) return;
  p->control.device.remove_action(code);
  command_line bind;
  bind.construct();
  bind.add("bind");
  bind.add(player_bind_table[code - 1].word);
  char* rest = nullptr;
  if (line->get_rest(&rest)) bind.add(rest);
  player::process(&bind);
}

void player_control::apply_settings(player* p) {
  player_control& c = p->control;
  // Shadow detail, resolution and the engine together: when any differs
  // from what is in force the engine goes off, the indices are set (one
  // outside its table keeps the one in force) and the chosen engine comes on.
  const std::int32_t light_map = c.shadow_detail_setting <= 4 ? static_cast<std::int32_t>(c.shadow_detail_setting)
                                                              : glide.get_light_map_index();
  const std::int32_t resolution = c.resolution_setting <= 2 ? static_cast<std::int32_t>(c.resolution_setting)
                                                            : glide.get_resolution_index();
  // Unlike the two indices, an engine number outside 0 to 2 does not keep the current engine but
  // falls back to 0, software.
  const std::uint32_t engine = c.engine_setting <= 2 ? c.engine_setting : 0;
  hardengine_control.options_apply(engine, light_map, resolution);
  if (c.light_detail_setting <= 1 &&
      screen_mode_manager_class::get_light_detail() != static_cast<std::int32_t>(c.light_detail_setting)) {
    screen_mode_manager_class::set_light_detail(static_cast<std::int32_t>(c.light_detail_setting));
  }
  switch (c.laser_target_setting) {
    case 0: p->functions.laser_light_on = 0; p->functions.laser_piece_on = 0; break;
    case 1: p->functions.laser_light_on = 1; p->functions.laser_piece_on = 0; break;
    case 2: p->functions.laser_light_on = 1; p->functions.laser_piece_on = 1; break;
    default: break;
  }
  switch (c.person_setting) {
    case 0: p->camera.person = 0; break;
    case 1:
      p->camera.person = 1;
      p->camera.probe_position_valid = 0;
      break;
    default: break;
  }
}

// Writes wanted speeds and accelerations into the body and moves nothing itself. Forward is
// positive z and right is positive x, in the frame chosen first.
void player_control::walk_request(player* p, command* step, float factor) {
  player_control& c = p->control;
  const player_environment& r = *c.movement_in_force;
  actor& b = p->body;
  // With head_control the axes follow the head, so walking goes where the player looks, up and
  // down included. Such a record also counts as supported without a floor.
  b.movement_frame = r.head_control == 1 ? b.head_world : b.body;
  const bool supported = r.head_control == 1 || b.on_floor == 1;
  const vector* relative = command_ptr<vector>(step, 1);
  b.acceleration.y = 0.0f;
  // Vertical braking needs a floor that faces against the body's y axis: for unit vectors the dot
  // product is -1 on level ground and reaches -0.3 at a tilt of about 72 degrees. Relative motion
  // towards negative y gets no braking.
  if (supported && vector::dot(&b.floor_normal, &b.body.axis_y) < -0.3f &&
      vector::dot(relative, &b.movement_frame.axis_y) >= 0.0f) {
    b.acceleration.y = r.step_deceleration;
  }
  if (c.forward_held == c.backward_held) {
    float& m = c.mouse_step_accumulator;
    if (m != 0.0f) {
      // Mouse walking applies when neither or both keys are held. With the default factors and a
      // step_speed of 0.5, an accumulator of 300 is cut to 200, asks for -2, is limited to -0.5
      // and pays 50 for it, leaving 150. Negative movement walks forward.
      m = std::fmax(-c.mouse_step_limit, std::fmin(c.mouse_step_limit, m));
      float wanted = -(m * c.mouse_move_factor);
      b.acceleration.z = r.step_acceleration;
      wanted = std::fmax(-r.step_speed, std::fmin(r.step_speed, wanted));
      b.wanted_speed.z = wanted;
      // What the speed limit did not take stays for the next steps.
      m = m + wanted / c.mouse_move_factor;
    } else {
      b.wanted_speed.z = 0.0f;
      // Without support the acceleration is 0, so a body in the air keeps its speed when the keys
      // are let go.
      b.acceleration.z = supported ? r.step_deceleration : 0.0f;
    }
  } else {
    // A walking key discards mouse steps still waiting, which would otherwise carry on after its
    // release.
    c.mouse_step_accumulator = 0.0f;
    b.wanted_speed.z = c.forward_held ? r.step_speed : -r.step_speed;
    b.acceleration.z = r.step_acceleration;
  }
  // The factor changes how quickly the wanted speed is reached, not the speed itself.
  b.acceleration.z *= factor;
  if (c.strafe_left_held == c.strafe_right_held) {
    b.wanted_speed.x = 0.0f;
    b.acceleration.x = supported ? r.strafe_deceleration : 0.0f;
  } else {
    b.wanted_speed.x = c.strafe_right_held ? r.strafe_speed : -r.strafe_speed;
    b.acceleration.x = r.strafe_acceleration;
  }
  b.acceleration.x *= factor;
  // Keeps diagonal walking within the limit without changing its direction. Wanted speeds of 0.3
  // and 0.4 have length 0.5; with a maximum of 0.4 both are scaled by 0.8, to 0.24 and 0.32.
  const float length = std::sqrt(b.wanted_speed.x * b.wanted_speed.x + b.wanted_speed.z * b.wanted_speed.z);
  if (length > r.maximum_speed) {
    const float scale = r.maximum_speed / length;
    b.wanted_speed.x *= scale;
    b.wanted_speed.z *= scale;
  }
}

// While view_held is 1 the accumulators are neither used nor cleared, so mouse movement gathered
// meanwhile turns the view on the first call after the hold ends, unless reset_actions clears it.
void player_control::apply_look(player* p) {
  player_control& c = p->control;
  actor& b = p->body;
  if (p->camera.view_held != 1) {
    // Mouse movement is already a distance, so it turns the view directly: 30 units at factor 0.1
    // give 3. The keys below set a turn speed instead, which stands until a later call changes it.
    vector yaw{0.0f, c.mouse_look_factor * c.yaw_accumulator, 0.0f};
    vector pitch{c.mouse_look_factor * c.pitch_accumulator, 0.0f, 0.0f};
    b.turn_body(&yaw);
    b.turn_head(&pitch);
    // Cleared once spent, or the next call would make the same turn again.
    c.yaw_accumulator = c.pitch_accumulator = 0.0f;
    const std::uint32_t up = c.look_up_held, down = c.look_down_held;
    b.head_turn_speed.x = up == down ? 0.0f : (up ? -c.look_vertical_speed : c.look_vertical_speed);
    const std::uint32_t left = c.look_left_held, right = c.look_right_held;
    b.body_turn_speed.y = left == right ? 0.0f : (left ? -c.look_horisontal_speed : c.look_horisontal_speed);
  }
  player_functions::view_turned(p);
  player_camera::view_turned(p);
}
