/*
 * Turns each game tick into at most one drawing: event_loop_user schedules timed events for the
 * frame's target time, and event_connect, when they fall due, notifies the owner and then calls
 * draw. The pending flags carry the state between these two handlers. The setters may come in any
 * order after init, but draw does nothing until the device is enabled and has both a position and
 * axes.
 */
#include "shell/devices/camera_device.h"

#include <cstddef>

#include "core/configuration.h"
#include "core/messages.h"
#include "core/report.h"
#include "render/engine.h"
#include "render/light/ambient_light.h"
#include "shell/game_system.h"

camera_device_hook_table camera_device_hooks = {nullptr};

namespace {

constexpr const char* group_label = "game device";
constexpr const char* unit_label = "camera";
// Focus per half screen width and unit of zoom.
constexpr float focus_per_zoom = 0.00625f;

// The record is embedded in the device, so subtracting its offset gives the device; user must be
// the timer_user member of a camera_device.
camera_device* device_of_user(timer_user_record* user) {
  return reinterpret_cast<camera_device*>(reinterpret_cast<char*>(user) - offsetof(camera_device, timer_user));
}

[[noreturn]] void device_fatal(camera_device* device, const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece("");
  report_trail_owner(&device->owner);
  report_end();
}

// The command goes on to the owner only after the arrow is written, so whatever the owner appends
// follows this device's label.
std::int32_t identify_to_owner(camera_device* device, command* cmd) {
  char* text = command_ptr<char>(cmd, 1);
  report_identify(text, group_label, unit_label, "");
  report_identify_arrow(text);
  return device->owner.send(cmd);
}

}  // namespace

void camera_device::init() {
  timer_user.construct(&camera_device::event_connect);
  loop_point.init(&camera_device::event_loop_user);
  view.init();
  placement::identity(&where);
  enabled = 0;
  placement_valid = 0;
  position_set = 0;
  ambient_set = 0;
  ambient[0] = ambient[1] = ambient[2] = 0.0f;
  draw_pending = 0;
  pre_draw_wanted = 0;
  pre_draw_pending = 0;
  event_control.add_loop_user(&loop_point);
  // Only stores the zoom; the clip rectangle and the focus are computed by set_zoom or
  // refresh_projection.
  zoom = configuration.camera_zoom();
}

void camera_device::release() {
  // Unlinked first, so that no further tick can schedule an event on the destroyed timer user.
  unlink_all(&loop_point);
  timer_user.destroy();
  view.release();
}

void camera_device::set_position(const place* at) {
  view.set_position(at);
  where.position = at->position;
  position_set = 1;
  // scene::init puts scene::place_environment here, so the environment object follows the position
  // given to the camera.
  if (camera_device_hooks.place_environment != nullptr) camera_device_hooks.place_environment(at);
}

void camera_device::set_zoom(float value) {
  zoom = value;
  refresh_projection();
}

void camera_device::refresh_projection() {
  engine_screen screen;
  engine__get_defined_screen(&screen);
  const std::int32_t w = screen.width;
  const std::int32_t h = screen.height;
  const std::int32_t hw = w / 2;
  // The rectangle is relative to the screen centre. A 640 by 480 screen gives -320, -240, 320, 240
  // around 320, 240, and a focus of 320 * zoom * 0.00625 = 2 * zoom. With an odd height of 481, h
  // / 2 is 240 and the second bound -241, so the full height is still covered.
  view.set_rectangle_clip(-hw, h / 2 - h, w - hw, h / 2, hw, h / 2);
  view.set_focus(static_cast<float>(hw) * zoom * focus_per_zoom);
}

void camera_device::set_axes(const vector* direction) {
  const vector up{0.0f, 1.0f, 0.0f};
  set_placement(direction, &up);
}

void camera_device::set_placement(const vector* direction, const vector* hint) {
  placement axes = where;
  // Computed on a copy, so a failure leaves the held axes untouched. The placement counts as valid
  // even then; after init the held axes are those of the identity.
  if (placement::set_axes_zy(&axes, direction, hint)) {
    where.axis_x = axes.axis_x;
    where.axis_y = axes.axis_y;
    where.axis_z = axes.axis_z;
  }
  placement_valid = 1;
}

void camera_device::set_ambient(float r, float g, float b) {
  ambient[0] = r;
  ambient[1] = g;
  ambient[2] = b;
  ambient_set = 1;
}

std::int32_t camera_device::get_clip_description(clip_description* out) {
  view.get_clip_description(out);
  return 0;
}

void camera_device::draw() {
  if (!enabled || !placement_valid || !position_set) return;
  if (ambient_set) {
    // The scene's global ambient light, set right before the drawing.
    const vector colour{ambient[0], ambient[1], ambient[2]};
    set_ambient_light(&colour);
  }
  // The camera looks from its view point along the owner's axes; its own
  // placement is the inverse (world to camera). The device then holds the
  // camera's placement as the camera reports it.
  placement seen = where;
  seen.position = view.view_point;
  placement::invert(&view.view, &seen);
  view.get_position(&where);
  view.render();
}

std::int32_t camera_device::event_loop_user(connect_point* point, command* cmd) {
  auto* device = unit_of<camera_device>(point, offsetof(camera_device, loop_point));
  switch (command_int(cmd, 0)) {
    case msg_tick: {
      // A tick outside the timer user's mode schedules nothing and leaves the pending flags as
      // they are.
      if (!device->timer_user.is_current_mode()) return 0;
      const float target = command_float(cmd, 1);
      if (device->pre_draw_wanted && !device->pre_draw_pending) {
        // With a target of 100 the notice falls due at 95. The lead travels as the second word,
        // and event_connect forwards the command to the owner unchanged.
        const command early[2] = {command_word(std::int32_t{msg_camera_pre_draw}), command_word(camera_pre_draw_lead)};
        event_control.schedule_message(&device->timer_user, target - camera_pre_draw_lead, early, 2);
        device->pre_draw_pending = 1;
      }
      // The flag is cleared when the event arrives, so another tick before that adds no second
      // drawing.
      if (!device->draw_pending) {
        const command drawing[1] = {command_word(std::int32_t{msg_camera_draw})};
        event_control.schedule_message(&device->timer_user, target, drawing, 1);
        device->draw_pending = 1;
      }
      return 0;
    }
    case msg_identify:
      return identify_to_owner(device, cmd);
    default:
      device_fatal(device, "E5064", "event_loop_user: Nem kiertekelheto command !");
  }
}

std::int32_t camera_device::event_connect(timer_user_record* user, command* cmd) {
  camera_device* device = device_of_user(user);
  switch (command_int(cmd, 0)) {
    case msg_camera_draw: {
      device->draw_pending = 0;
      command notice[1] = {command_word(std::int32_t{msg_camera_draw})};
      // Sent before the drawing, so that a position or axes the owner sets in answer already count
      // for this frame.
      device->owner.send(notice);
      device->draw();
      return 0;
    }
    case msg_camera_pre_draw:
      device->pre_draw_pending = 0;
      // Tested again because the owner may have withdrawn the wish after the event was scheduled.
      if (device->pre_draw_wanted) return device->owner.send(cmd);
      return 0;
    case msg_event_returned:
    case msg_clock_shifted:
      return 0;
    case msg_identify:
      return identify_to_owner(device, cmd);
    case msg_event_refused:
      device_fatal(device, "E1000", "event_connect: Tul sok egyideju esemeny erkezett !");
    default:
      device_fatal(device, "E5063", "event_connect: Nem kiertekelheto command !");
  }
}
