/*
 * Plays one loaded sound for the unit that embeds the device and keeps a running instance up to
 * date through game-time events. play() starts an instance and queues a timed message;
 * event_connect passes it to refresh(), which sends the new position, stops a positional instance
 * that has ended and queues the next message. The chain lasts while queue_update() finds the sound
 * playing and either positional or end-marked. update_pending keeps a second message from being
 * queued, and stop_playing() takes the queued one back before it stops the instance.
 */
#include "shell/devices/sound_device.h"

#include <cstddef>

#include "core/messages.h"
#include "core/report.h"
#include "platform/sound_list.h"
#include "shell/player_services.h"

namespace {

constexpr const char* group_label = "game device";
constexpr const char* unit_label = "sound";

// The timer hands back only its own record, so the device is found by stepping back over the
// field's offset. This holds only for a record that sits inside a sound_device.
sound_device* device_of_user(timer_user_record* user) {
  return reinterpret_cast<sound_device*>(reinterpret_cast<char*>(user) - offsetof(sound_device, timer_user));
}

[[noreturn]] void device_fatal(sound_device* device, const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece("");
  report_trail_owner(&device->owner);
  report_end();
}

// Stops the playing instance: no update stays queued; playing is cleared
// when the sound system confirms.
void stop_playing(sound_device* device) {
  device->cancel_update();
  if (sound_system.stop(device->playing_item, device->sound)) device->playing = 0;
}

}  // namespace

std::int32_t sound_device_identify(sound_device* device, command* cmd) {
  char* text = command_ptr<char>(cmd, 1);
  report_identify(text, group_label, unit_label, "");
  report_identify_arrow(text);
  return device->owner.send(cmd);
}

void sound_device::init() {
  timer_user_built = 0;
  loaded = 0;
  sound = nullptr;
  playing = 0;
  playing_item = nullptr;
  enabled = 1;
  effect_word = 0;
  place_source = {nullptr, nullptr};
  update_pending = 0;
  positional = 0;
  end_marked = 0;
}

void sound_device::release() {
  // Goes before the destroy below, because stopping a playing sound may still flush timer_user.
  unload();
  if (timer_user_built) {
    timer_user.destroy();
    timer_user_built = 0;
  }
  update_pending = 0;
}

void sound_device::set_enabled(std::uint32_t on) {
  enabled = on;
  if (on == 0 && loaded && playing) stop_playing(this);
}

void sound_device::set_sound(const char* name) {
  // The old sound goes even when no new one is taken: a disabled device or a null name leaves
  // nothing loaded, and enabling the device later does not load it.
  unload();
  if (!enabled || name == nullptr) return;
  if (sound_system.load(&sound, name)) loaded = 1;
}

void sound_device::unload() {
  if (!loaded) return;
  if (playing) stop_playing(this);
  sound_system.unload(sound);
  loaded = 0;
  playing = 0;
  sound = nullptr;
}

std::int32_t sound_device::relative_position(float out[3]) {
  placement view;
  if (!player_get_view(&view)) return 0;
  vector at{0.0f, 0.0f, 0.0f};
  if (place_source.get_position != nullptr) place_source.get_position(place_source.owner, &at);
  const float dx = at.x - view.position.x;
  const float dy = at.y - view.position.y;
  const float dz = at.z - view.position.z;
  const vector* axes[3] = {&view.axis_x, &view.axis_y, &view.axis_z};
  // Each output is the dot product of the offset with one view axis. With the view at (10, 0, 0),
  // unturned unit axes and the sound at (13, 0, 4), the result is (3, 0, 4).
  for (int i = 0; i < 3; ++i) out[i] = dx * axes[i]->x + dy * axes[i]->y + dz * axes[i]->z;
  return 1;
}

void sound_device::play() {
  if (!loaded) return;
  if (playing) stop_playing(this);
  if (!enabled) return;
  playing_sound_class* item = nullptr;
  if (positional) {
    float record[3];
    // Without a view a positional sound does not start, though the earlier instance has already
    // been stopped.
    if (!relative_position(record)) return;
    if (!sound_system.play_with_update(&item, sound, record)) return;
  } else if (!sound_system.play(&item, sound)) {
    return;
  }
  // Set before queue_update(), which queues nothing while playing is 0.
  playing = 1;
  playing_item = item;
  queue_update();
}

void sound_device::stop() {
  if (loaded && playing) stop_playing(this);
}

void sound_device::set_positional(std::uint32_t on) {
  positional = on;
  queue_update();
}

void sound_device::set_end_sound(const char*) {
  end_marked = 1;
  queue_update();
}

void sound_device::queue_update() {
  if (update_pending || !playing || !(end_marked || positional)) return;
  if (!timer_user_built) {
    timer_user.construct(&sound_device::event_connect);
    timer_user_built = 1;
  }
  update_pending = 1;
  const command message[1] = {command_word(std::int32_t{msg_sound_event})};
  event_control.schedule_message(&timer_user, event_control.event_time + sound_update_interval, message, 1);
}

void sound_device::cancel_update() {
  if (timer_user_built && update_pending) {
    timer_user.flush();
    update_pending = 0;
  }
}

void sound_device::refresh() {
  if (!update_pending) return;
  // Cleared first, since the message being handled is no longer queued; otherwise queue_update()
  // below would return at once and the chain would end.
  update_pending = 0;
  if (positional && playing) {
    float record[3];
    if (relative_position(record)) sound_system.update(playing_item, sound, record);
    std::int32_t state = 1;
    // State 0 means the instance has ended. stop() normally clears playing, so the queue_update()
    // below then schedules nothing.
    if (sound_system.need_playing_state(&state, playing_item, sound) && state == 0) stop();
  }
  queue_update();
}

std::int32_t sound_device::event_connect(timer_user_record* user, command* cmd) {
  sound_device* device = device_of_user(user);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return sound_device_identify(device, cmd);
    case msg_event_returned:
    case msg_event_query:
    case msg_clock_shifted:
      return 0;
    case msg_event_refused:
      device_fatal(device, "E1074", "event_connect: Tul sok egyideju esemeny erkezett !");
    case msg_sound_event:
      device->refresh();
      return 0;
    default:
      device_fatal(device, "E5254", "event_connect: Nem kiertekelheto command !");
  }
}
