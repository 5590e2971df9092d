/*
 * Builds, runs and tears down the single global player and routes the messages sent to it.
 * Messages enter through chunk and default_connect for the two connect points, through actor for
 * the body's events and through info_sensor_owner for the sensor that tells others where the
 * player is. These handlers ignore their point or owner argument and work on the global record.
 * construct sets up the points, body, camera, control, functions and sensor, then takes over the
 * shell's service hooks; release undoes this, and player_built guards both. A message code that a
 * handler doesn't list ends in a fatal report.
 */
#include "player/player.h"

#include <cstdio>
#include <cstring>

#include "core/active_type.h"
#include "core/messages.h"
#include "core/report.h"
#include "elements/generators/player_contract.h"
#include "physics/sensor_selectors.h"
#include "player/hud/player_panel.h"
#include "player/upgrades/upgrade_element.h"
#include "shell/devices/scene_device.h"
#include "shell/player_services.h"

player global_player;
std::uint32_t player_built = 0;

namespace {

constexpr const char* group_label = "game";
constexpr const char* unit_label = "player";

player& p_ = global_player;

void identify(char* text) {
  report_identify(text, group_label, unit_label, nullptr);
  report_identify_arrow(text);
}

// Sends the same command on through the chunk point, so identify and path requests travel further
// after the player has added its own part.
void pass_on(command* cmd) { p_.chunk_point.send(cmd); }

}  // namespace

// Declared noreturn in the header, which is why the handlers' default cases have no return after
// it. report_end therefore has to be the call that doesn't come back.
void player_fatal(const char* unit, const char* code, const char* message) {
  report_begin(group_label, unit, code);
  report_message(message);
  report_trail(&global_player.chunk_point);
  report_end();
}

void player_fatal_text(const char* unit, const char* code, const char* format, const char* text) {
  report_begin(group_label, unit, code);
  report_message_format(format, text);
  report_trail(&global_player.chunk_point);
  report_end();
}

std::int32_t player::chunk(connect_point*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(command_ptr<char>(cmd, 1));
      pass_on(cmd);
      return 0;
    case msg_chunk_position: {
      // The head point's place.
      place at;
      p_.body.head_point.get_place(&at);
      // The answer goes back in the command itself: words 1 to 3 take the coordinates and word 4
      // the room, while word 0 keeps the message code. The sender must supply five words.
      command_set_float(cmd, 1, at.position.x);
      command_set_float(cmd, 2, at.position.y);
      command_set_float(cmd, 3, at.position.z);
      command_set_ptr(cmd, 4, at.in_room);
      return 0;
    }
    case msg_chunk_create:
      // An existing player is released first inside construct. The record is static, so the
      // address handed back is the same after a rebuild.
      construct();
      command_set_ptr(cmd, 1, &p_.chunk_point);  // the object's own address
      return 0;
    case msg_chunk_load:
    case msg_chunk_release:
      // No parameter lines; the player stays when its last link goes.
      return 0;
    case msg_chunk_link:
      p_.default_point.connect(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_chunk_deliver:
      // The wrapped command is handled as if it had come in at the default point, and its result
      // becomes the result of the delivery.
      return default_connect(&p_.default_point, command_ptr<command>(cmd, 1));
    case msg_chunk_destroy:
      release();
      return 0;
    case msg_chunk_path:
      pass_on(cmd);
      return 0;
    default:
      player_fatal(unit_label, "E5185", "chunk: Nem kiertekelheto command !");
  }
}

std::int32_t player::default_connect(connect_point*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(command_ptr<char>(cmd, 1));
      pass_on(cmd);
      return 0;
    case msg_command_line:
      process(command_ptr<command_line>(cmd, 1));
      return 0;
    case msg_set_position:
      // Accepted without effect; without this case the message would reach the fatal default.
      return 0;
    case msg_get_place:
      // This is the place of the body's mover, while msg_chunk_position answers with the head
      // point's.
      p_.body.mover.get_place(command_ptr<place>(cmd, 1));
      return 0;
    case msg_disconnect:
      // Leaves the player built, unlike msg_disconnect_release below.
      disconnect();
      return 0;
    case msg_disconnect_release:
      release();
      return 0;
    case msg_connect_operator:
      // The point rides on the body's mover.
      p_.body.mover.connect_operator(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_connect_default:
      p_.default_point.connect(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_chunk_path:
      pass_on(cmd);
      return 0;
    default:
      player_fatal(unit_label, "E5186", "default_connect: Nem kiertekelheto command !");
  }
}

std::int32_t player::actor(void*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(command_ptr<char>(cmd, 1));
      pass_on(cmd);
      return 0;
    case msg_command_line:
      process(command_ptr<command_line>(cmd, 1));
      return 0;
    case msg_actor_reset:
      clear_targets();
      return 0;
    case msg_actor_step:
      player_functions::function_do_accelerate(&p_, cmd);
      return 0;
    case msg_first_contact:
      player_functions::function_select_foot(&p_, 1);
      return 0;
    case msg_actor_479:
      player_functions::function_select_foot(&p_, 0);
      return 0;
    case msg_hurt:
      player_functions::pain(&p_);
      return 0;
    case msg_energy_exhausted:
      player_functions::energy_exhausted(&p_);
      return 0;
    case msg_show_484:
      player_hud::draw_panel(&p_);
      return 0;
    case msg_frame_mark:
      player_functions::frame_mark(&p_, static_cast<std::uint32_t>(command_int(cmd, 1)));
      return 0;
    case msg_generator_gone:
    case msg_generation_step: {
      // A probe's report: kind 0 is the camera's, 1 to 4 the laser target's.
      const place* where = command_ptr<place>(cmd, 2);
      // Both messages carry the kind in word 1 and the place in word 2, and stopped is true for
      // msg_generation_step alone. Kinds 0 and 2 act on either message, kind 1 needs stopped, and
      // kinds 3 and 4 need it false. Other kinds are ignored, not fatal.
      const bool stopped = command_int(cmd, 0) == msg_generation_step;
      switch (command_int(cmd, 1)) {
        case 0: player_camera::set_position(&p_, where); break;
        case 1:
          if (stopped) player_functions::launch_laser_probes(&p_, where);
          break;
        case 2: player_functions::laser_hit_far(&p_, where); break;
        case 3:
          if (!stopped) player_functions::laser_hit_middle(&p_, where);
          break;
        case 4:
          if (!stopped) player_functions::laser_hit_near(&p_, where);
          break;
        default: break;
      }
      return 0;
    }
    default:
      player_fatal(unit_label, "E5187", "actor: Nem kiertekelheto command !");
  }
}

// Prepares one report for the contact messages: a new contact gets it directly on the point in
// word 1, a contact step sends it through the effect point. With playing at 0 the function returns
// before the switch, so even an identify request stays unanswered.
std::int32_t player::info_sensor_owner(void*, command* cmd) {
  // Nothing is told while the option menu is in front.
  if (p_.playing == 0) return 0;
  // Copies taken now: the receivers read them only inside the send.
  place where{};
  p_.body.mover.get_place(&where);
  vector speed{};
  p_.body.mover.get_speed(&speed);
  // The axes come from the body's frame, but the position is replaced by the mover's, so the
  // receiver gets both in one placement.
  placement body = p_.body.body;
  body.position = where.position;
  command report[4] = {command_word(std::int32_t{msg_player_place}), command_word(&where), command_word(&speed),
                       command_word(&body)};
  switch (command_int(cmd, 0)) {
    case msg_contact_begin:
      command_ptr<connect_point>(cmd, 1)->call(report);
      return 0;
    case msg_contact_step:
      p_.info_sensor.contact.effect_point.send(report);
      return 0;
    case msg_contact_end:
      return 0;
    case msg_identify:
      identify(command_ptr<char>(cmd, 1));
      return 0;
    default:
      player_fatal(unit_label, "E5287", "info_sensor: Nem kiertekelheto command !");
  }
}

namespace {

// The shell's player services, filled while the player is built.
std::int32_t view_hook(placement* out) {
  // get_view gives the head's orientation and, separately, the place of the view. The hook folds
  // the position into the placement and drops the room; on 0 the caller's placement is left as it
  // was.
  place where;
  if (!player_camera::get_view(&p_, &where, out)) return 0;
  out->position = where.position;
  return 1;
}
void playing_hook(std::int32_t on) { player::set_playing(on != 0 ? 1 : 0); }
std::int32_t body_active_hook() { return p_.body.mover.active == 1 ? 1 : 0; }
std::int32_t set_user_hook(const char* name) { return player_control::set_user(&p_, name); }
void start_user_hook() { player_control::start_user(&p_); }
void send_to_user_hook(const char* chunk_name, command_line* line) {
  player_control::send_to_user(&p_, chunk_name, line);
}
void save_user_hook() { player_control::save_user(&p_); }
std::int32_t user_set_hook() { return p_.control.user_set != 0 ? 1 : 0; }
const char* user_name_hook() { return p_.control.user_name; }

player_service_hooks saved_hooks{};

void fill_services() {
  // Saved before the hooks are overwritten, so release can put the earlier set back. The player's
  // own hooks must not be in force here, or release would restore them; construct ensures this by
  // releasing a built player first.
  saved_hooks = player_services;
  player_services.get_view = &view_hook;
  player_services.set_playing = &playing_hook;
  player_services.body_active = &body_active_hook;
  player_services.set_user = &set_user_hook;
  player_services.start_user = &start_user_hook;
  player_services.send_to_user = &send_to_user_hook;
  player_services.save_user = &save_user_hook;
  player_services.user_set = &user_set_hook;
  player_services.user_name = &user_name_hook;
}

}  // namespace

void player::construct() {
  // A second create message rebuilds the player from the start instead of setting up live parts
  // twice.
  if (player_built) release();
  p_.chunk_point.init(&player::chunk);
  p_.default_point.init(&player::default_connect);
  // The scene device's scene changes reach the player.
  p_.default_point.connect(&scene_device.first_element_point);
  p_.default_point.connect(&scene_device.second_element_point);
  p_.playing = 1;
  ::actor& body = p_.body;
  body.owner = owner_callback{&p_, &player::actor};
  body.construct();
  body.notify_step = body.notify_floor = body.pass_sensor_commands = 1;
  body.notify_energy = body.notify_show = body.notify_frame_mark = 1;
  body.set_bottom_sphere_radius(60.0f);
  body.set_top_sphere_radius(60.0f);
  body.set_top_sphere_height(70.0f);
  for (std::int32_t selector : {3, 4, 5, 9}) body.add_sensed_selector(selector);
  body.add_own_selector(6);
  body.set_body_height(130.0f);
  body.set_head_height(90.0f);
  body.set_head_limits(6, -2.0f, 0.3f, -2.0f);
  const vector maximum{1000.0f, 1000.0f, 1000.0f};
  body.set_speed_maximum(&maximum);
  p_.control.movement_normal.init();
  p_.control.movement_water.init();
  p_.control.movement_fly.init();
  player_camera::setup(&p_);
  player_control::construct(&p_);
  player_functions::construct(&p_);
  player_functions::setup_model(&p_);
  sensor& info = p_.info_sensor;
  info.init();
  info.owner = owner_callback{&p_, &player::info_sensor_owner};
  info.connect_operator(&body.mover.operator_point);
  std::int32_t category = 0, mask = 0;
  // Selector 10 yields both the category and the mask, which the two calls below hand to the
  // sensor.
  sensor_select_category_and_mask(&category, &mask, 10);  // "player_info"
  info.set_category(category);
  info.add_am(static_cast<std::uint32_t>(mask));
  info.set_sphere(2000.0f);
  info.set_active(1);
  // Set only after the parts are set up: a release that arrives earlier returns at once.
  player_built = 1;
  fill_services();
}

void player::release() {
  // Lets release be called twice, as when msg_disconnect_release and msg_chunk_destroy both
  // arrive. The flag is cleared before the teardown, so a nested call also stops here.
  if (!player_built) return;
  player_built = 0;
  // The hooks go back first, so the shell can't call into a player whose parts are already
  // released.
  player_services = saved_hooks;
  p_.info_sensor.release();
  player_hud::release_objects(&p_);
  player_functions::release(&p_);
  player_control::release(&p_);
  player_camera::release(&p_);
  // The body goes after the sensor and the camera, because the sensor rides on its mover and the
  // camera's point hangs on its head point.
  p_.body.destruct();
  p_.default_point.disconnect_all();
  p_.chunk_point.disconnect_all();
}

void player::disconnect() {
  player_functions::stop(&p_);
  clear_targets();
  p_.body.drop_satellites();
}

// Forgets the last probe results. An outside view then falls back to the camera point until
// player_camera::set_position stores a new place.
void player::clear_targets() {
  p_.camera.probe_position_valid = 0;
  p_.functions.laser_visible = 0;
  p_.functions.laser_mover.leave_rooms();
}

void player::set_playing(std::uint32_t on) {
  // This flag also gates the sensor's reports, get_view and both camera steps, so clearing it
  // silences them together.
  p_.playing = on;
  // The option keys are let go while the menu is in front: the menu binds
  // its own Escape, and one press must not both climb the menu and return
  // to the game. The profile binds them again when play resumes.
  if (!on) p_.control.device.remove_action(player_action::option);
  p_.camera.device.enabled = static_cast<std::int32_t>(on);
  clear_targets();
}

std::uint32_t player::read_long(command_line* line, std::int32_t* value) {
  // A word is read only to see that one is there, then the position is put back so that next_long
  // reads the same word. The result 1 means that a word was present, not that it was a number.
  const std::uint32_t start = line->read_position;
  if (line->next_word() == nullptr) return 0;
  line->read_position = start;
  line->next_long(value);
  return 1;
}

namespace {
int read_long_hook(command_line* line, std::int32_t* out) { return static_cast<int>(player::read_long(line, out)); }
}  // namespace

void player_register() {
  // Only binds the handler; the player itself is built later, when msg_chunk_create arrives.
  active_type_set_handler("player", &player::chunk);
  // The generators' effects read their whole numbers as the player does.
  generator_player_services.read_long = &read_long_hook;
  upgrade_register();
}
