/*
 * Tells linked targets "lock" and "unlock" as a count of holds leaves zero and returns to it while
 * the device is on. Two callbacks drive it: the zone's msg_room_visible leads to room_visible,
 * which drops the unseen hold and schedules an event, and that event takes the hold again when it
 * arrives. The unseen hold and the owner's lock calls share hold_count, so one does not free the
 * targets while the other remains.
 */
#include "elements/logic/locker_device.h"

#include <cstddef>

#include "core/chunk_connect.h"
#include "core/configuration.h"
#include "core/messages.h"
#include "core/placement.h"
#include "core/report.h"
#include "core/vector.h"
#include "elements/logic/element_frame.h"
#include "render/scene/camera.h"
#include "render/scene/room.h"
#include "render/scene/scene_frame.h"
#include "schedule/timed_control.h"

namespace {

const char* const group_label = "game device";
const char* const unit_label = "locker";

// Ends with report_end, which must not return, as the function is declared noreturn and the
// switches below have no code after it.
[[noreturn]] void device_fatal(locker_device* device, const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece("");
  report_trail_owner(&device->owner);
  report_end();
}

// Adds the device's labels to the text in word 1, then passes the same command on to the owner,
// whose answer is returned.
std::int32_t identify(locker_device* device, command* cmd) {
  char* text = command_ptr<char>(cmd, 1);
  report_identify(text, group_label, unit_label, "");
  report_identify_arrow(text);
  return device->owner.send(cmd);
}

void tell_owner(locker_device* device, std::int32_t number) {
  command cmd[1] = {command_word(number)};
  device->owner.send(cmd);
}

// Targets first, then the owner when it listens.
void send_lock(locker_device* device) {
  element_send_text(&device->target_point, "lock");
  if (device->notify == 1) tell_owner(device, msg_locked);
}
void send_unlock(locker_device* device) {
  element_send_text(&device->target_point, "unlock");
  if (device->notify == 1) tell_owner(device, msg_unlocked);
}

// Whether the zone is seen in the room being drawn, by the visibility mode.
bool zone_seen(locker_device* device) {
  // Mode 0 answers before the zone or the camera is read, so the radius plays no part in it.
  if (device->visibility_mode == 0) return true;
  vector centre;
  device->zone.get_position(&centre);
  float radius = device->zone.get_radius();
  // The tests below get the centre after it has gone through the active camera's view; the radius
  // is passed on as it is.
  placement::to_world(&centre, &centre, &scene_frame.active_camera->view);
  vector cone;
  float cone_radius = 0.0f;
  sphere_to_distance_100(&cone, &cone_radius, &centre, &radius);
  room* drawn = scene_frame.current_room;
  if (device->visibility_mode == 1) {
    // In mode 1 the camera's own room counts as a sighting without a test; other rooms must be
    // reached through windows.
    if (drawn == scene_frame.camera_room) return true;
    return drawn->is_sphere_visible_through_windows(&centre, radius, &cone, cone_radius) != 0;
  }
  return drawn->is_sphere_visible(&centre, radius, &cone, cone_radius) != 0;
}

}  // namespace

void locker_device::construct() {
  // The target point must be ready before the lock() at the end, which sends through it.
  target_point.init(&empty_connect_handler);
  event_socket.construct(&locker_device::event_connect);
  zone.owner = owner_callback{this, &locker_device::zone_owner};
  zone.init();
  zone.set_group_0();
  on = 1;
  unseen_hold = 1;
  visibility_mode = 0;
  // Starting from 0 lets the closing lock() count to 1, which matches unseen_hold = 1 set above.
  hold_count = 0;
  notify = 0;
  event_pending = 0;
  // The unseen hold: no targets and nobody listening yet, so nothing is sent.
  lock();
}

void locker_device::destruct() {
  // The zone and the event socket go first: both can call lock() or unlock(), which send through
  // target_point.
  zone.release();
  event_socket.destroy();
  element_unlink_point(&target_point);
}

// Only the step from 0 to 1 is told. With two holds the count goes 0, 1, 2 and the targets hear
// "lock" once; they hear "unlock" when it is back at 0.
void locker_device::lock() {
  ++hold_count;
  if (hold_count == 1 && on == 1) send_lock(this);
}

void locker_device::unlock() {
  --hold_count;
  if (hold_count == 0 && on == 1) send_unlock(this);
}

void locker_device::set_on(std::uint32_t value) {
  const std::uint32_t old = on;
  on = value;
  // Without holds the switch changes nothing for the targets, so only the new value is stored.
  if (value == old || hold_count == 0) return;
  if (value == 1)
    send_lock(this);
  else
    send_unlock(this);
}

// A change while the lock is in force brings the owner up to date at once: msg_locked when it
// starts to listen, msg_unlocked when it stops, though the targets stay locked.
void locker_device::set_notify(std::uint32_t value) {
  const std::uint32_t old = notify;
  notify = value;
  if (value == old || !in_force()) return;
  tell_owner(this, value == 1 ? msg_locked : msg_unlocked);
}

void locker_device::set_target(chunk_connect* connection) {
  element_unlink_point(&target_point);
  connection->connect_unit(&target_point);
  if (hold_count != 0) element_send_text(&target_point, "lock");
}

void locker_device::link(connect_point* mover_point) {
  zone.operator_point.add_peer(mover_point);
  mover_point->add_peer(&zone.operator_point);
}

void locker_device::room_visible() {
  // An unseen zone leaves the queued event alone, so the time since the last sighting runs on.
  if (!zone_seen(this)) return;
  if (unseen_hold == 1) {
    // Cleared before unlock(), whose messages can lead back into this device.
    unseen_hold = 0;
    unlock();
  }
  // Re-armed: the hold comes back twice the largest clock step after the
  // last sighting. The check runs while a room is drawn: "now" is the
  // frame's game time (the event control's time is that of its last event).
  if (event_pending == 1) event_socket.flush();
  event_pending = 0;
  const command message[1] = {command_word(std::int32_t{msg_locker_event})};
  // Example: with a largest step of 50, a sighting at time 1000 sets the event for 1100, and one
  // at 1040 moves it to 1140.
  event_control.schedule_message(&event_socket,
                                 timed_control.game_time + 2.0f * configuration.game_time_difference_maximum(),
                                 message, 1);
  event_pending = 1;
}

std::int32_t locker_device::event_connect(timer_user_record* user, command* cmd) {
  // The handler is given only the socket, so the device is found by stepping back over the
  // socket's offset. The record must therefore be the one inside a locker_device.
  locker_device* self =
      reinterpret_cast<locker_device*>(reinterpret_cast<char*>(user) - offsetof(locker_device, event_socket));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return identify(self, cmd);
    case msg_event_returned:
      self->event_pending = 0;
      return 0;
    case msg_clock_shifted:
      return 0;
    case msg_event_refused:
      device_fatal(self, "E1056", "event_connect: Tul sok egyideju esemeny erkezett !");
    case msg_locker_event:
      self->event_pending = 0;
      // The unseen hold is counted once at most; a second lock() here would need a second unlock()
      // that room_visible does not make.
      if (self->unseen_hold == 1) return 0;
      self->unseen_hold = 1;
      self->lock();
      return 0;
    default:
      device_fatal(self, "E5183", "event_connect: Nem kiertekelheto command !");
  }
}

std::int32_t locker_device::zone_owner(void* device, command* cmd) {
  locker_device* self = static_cast<locker_device*>(device);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return identify(self, cmd);
    // The only zone message that changes the device; the three below are accepted without effect,
    // and an unknown one ends in a report.
    case msg_room_visible:
      self->room_visible();
      return 0;
    case msg_player_near:
    case msg_synced_transform:
    case msg_room_reached:
      return 0;
    default:
      device_fatal(self, "E5108", "contain_mover: Nem kiertekelheto command !");
  }
}
