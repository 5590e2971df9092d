#include "player/player_camera.h"

#include "core/messages.h"
#include "core/report.h"
#include "player/player.h"

namespace {

constexpr const char* unit_label = "player camera";

// The camera's settings: none.
const command_entry camera_settings[] = {{nullptr, nullptr}};

}  // namespace

void player_camera::setup(player* p) {
  player_camera& c = p->camera;
  c.device.owner = owner_callback{p, &player_camera::camera};
  c.device.init();
  c.device.set_zoom(player_camera_zoom);
  c.device.pre_draw_wanted = 1;
  c.point_state = 0;
  c.point_place = place{vector{0.0f, 0.0f, 0.0f}, nullptr};
  c.person = c.view_held = c.probe_position_valid = 0;
  c.probe_position = c.point_place;
}

void player_camera::release(player* p) { p->camera.device.release(); }

std::int32_t player_camera::camera(void* owner, command* cmd) {
  player* p = static_cast<player*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), "game", unit_label, nullptr);
      return 0;
    case msg_sensor_event_428:
      view_step(p);
      return 0;
    case msg_sensor_event_429:
      pre_step(p, command_float(cmd, 1));
      return 0;
    default:
      player_fatal(unit_label, "E5188", "camera: Nem kiertekelheto command !");
  }
}

bool player_camera::outside_with_probe(const player* p) {
  const player_camera& c = p->camera;
  return (c.person != 0 || c.view_held != 0) && c.probe_position_valid != 0;
}

std::int32_t player_camera::get_view(player* p, place* where, placement* orientation) {
  if (!p->body.mover_active || p->playing == 0) return 0;
  if (outside_with_probe(p)) {
    *where = p->camera.probe_position;
  } else if (p->camera.point_state != 0) {
    *where = p->camera.point_place;
  } else {
    *where = p->body.mover_place;
  }
  *orientation = p->body.head_world;
  return 1;
}

void player_camera::set_position(player* p, const place* where) {
  player_camera& c = p->camera;
  if (c.person != 1 && c.view_held != 1) return;
  c.probe_position = *where;
  c.probe_position_valid = 1;
}

void player_camera::process_set(player* p, command_line* line) {
  if (line->dispatch(p, camera_settings)) return;
  player_fatal_text(unit_label, "E4354", "process_set: Ismeretlen beállitó parancs: %s", line->get_text());
}

void player_camera::pre_step(player* p, float) {
  player_camera& c = p->camera;
  const player_body& b = p->body;
  if (!b.mover_active || p->playing == 0) return;
  // The camera point: the head point lifted along the head's up axis. It is
  // placed with the body (the animated head's trail comes with the model).
  c.point_place = b.head_point_place;
  const vector& at = b.head_point_place.position;
  const vector& up = b.head_world.axis_y;
  c.point_place.position =
      vector{at.x + up.x * player_camera_lift, at.y + up.y * player_camera_lift, at.z + up.z * player_camera_lift};
  c.point_state = 1;
}

void player_camera::view_step(player* p) {
  player_camera& c = p->camera;
  const player_body& b = p->body;
  if (!b.mover_active || p->playing == 0 || c.point_state == 0 || b.head_point_state == 0) {
    c.device.enabled = 0;
    return;
  }
  if (outside_with_probe(p)) {
    c.device.set_position(&c.probe_position);
    const vector& head = b.head_point_place.position;
    const vector& probe = c.probe_position.position;
    const vector direction{head.x - probe.x, head.y - probe.y, head.z - probe.z};
    c.device.set_placement(&direction, c.view_held == 1 ? &b.body.axis_y : &b.head_world.axis_y);
  } else {
    c.device.set_position(&c.point_place);
    c.device.set_placement(&b.head_world.axis_z, &b.head_world.axis_y);
  }
  c.device.enabled = 1;
  c.device.refresh_projection();
}
