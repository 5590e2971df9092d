/*
 * Sets the camera once per frame from the player's head. The pre-draw message runs pre_step, which
 * sends the camera point, and the probe of an outside view, on their way within the given lead
 * time; the draw message runs view_step, which places the device. A probe's result comes back
 * through player::actor to set_position, and until then the camera point is used. Both steps do
 * nothing useful until the body is placed and the game is played.
 */
#include "player/player_camera.h"

#include "core/messages.h"
#include "core/report.h"
#include "player/hud/player_panel.h"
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
  c.point.owner = owner_callback{p, &player_camera::point_handler};
  c.point.init();
  // add_peer is called on both points, so each of them lists the other.
  c.point.operator_point.add_peer(&p->body.head_point.follower_point);
  p->body.head_point.follower_point.add_peer(&c.point.operator_point);
  c.device.set_zoom(player_camera_zoom);
  c.device.pre_draw_wanted = 1;
  c.person = c.view_held = c.probe_position_valid = 0;
  c.probe_position = place{vector{0.0f, 0.0f, 0.0f}, nullptr};
}

void player_camera::release(player* p) {
  p->camera.point.release();
  p->camera.device.release();
}

std::int32_t player_camera::camera(void* owner, command* cmd) {
  player* p = static_cast<player*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), "game", unit_label, nullptr);
      return 0;
    case msg_camera_draw:
      view_step(p);
      return 0;
    case msg_camera_pre_draw:
      pre_step(p, command_float(cmd, 1));
      return 0;
    default:
      player_fatal(unit_label, "E5188", "camera: Nem kiertekelheto command !");
  }
}

std::int32_t player_camera::point_handler(void*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), "game", unit_label, nullptr);
      return 0;
    case msg_follow_point:
      return 0;
    default:
      player_fatal(unit_label, "E5189", "camera::point: Nem kiertekelheto command !");
  }
}

// Asking for an outside view isn't enough: without a probe's place this is false, and callers use
// the camera point.
bool player_camera::outside_with_probe(const player* p) {
  const player_camera& c = p->camera;
  return (c.person != 0 || c.view_held != 0) && c.probe_position_valid != 0;
}

// The place is the probe's, else the camera point's, else the body mover's, in that order. The
// orientation is the head's in all three cases.
std::int32_t player_camera::get_view(player* p, place* where, placement* orientation) {
  if (p->body.mover.active != 1 || p->playing == 0) return 0;
  if (outside_with_probe(p)) {
    *where = p->camera.probe_position;
  } else if (p->camera.point.state != point_mover::no_place) {
    p->camera.point.get_place(where);
  } else {
    p->body.mover.get_place(where);
  }
  *orientation = p->body.head_world;
  return 1;
}

void player_camera::set_position(player* p, const place* where) {
  player_camera& c = p->camera;
  // Drops the report of a probe that arrives after the view has gone back to first person.
  if (c.person != 1 && c.view_held != 1) return;
  c.probe_position = *where;
  c.probe_position_valid = 1;
}

void player_camera::process_set(player* p, command_line* line) {
  if (line->dispatch(p, camera_settings)) return;
  player_fatal_text(unit_label, "E4354", "process_set: Ismeretlen beállitó parancs: %s", line->get_text());
}

void player_camera::pre_step(player* p, float lead) {
  player_camera& c = p->camera;
  actor& b = p->body;
  if (b.mover.active != 1 || p->playing == 0 || c.point.state == point_mover::no_place) return;
  // The offset from the head point: the animated head's place in the body
  // (the head point itself until the player's model is shown), lifted
  // along the head's up axis; reached before the draw event.
  vector target{0.0f, 0.0f, 0.0f};
  if (player_hud::follow_head(p)) {
    const vector& h = p->functions.head_bone_position;
    // The bone's height counts from the model, the target's from the head point, so the difference
    // is taken off. With head_height 90, show_offset 50 and h.y 45 the target's y is 45 - 40 = 5.
    target = vector{h.x, h.y - (b.head_height - b.show.show_offset), h.z};
  }
  // The offset so far lies along the body's axes and is turned into the world's here. The lift is
  // added afterwards because the head's up axis is already a world direction.
  placement::rotate(&target, &b.body);
  const vector& up = b.head_world.axis_y;
  target = vector{target.x + up.x * player_camera_lift, target.y + up.y * player_camera_lift,
                  target.z + up.z * player_camera_lift};
  c.point.move_to(&target, lead - 0.2f);
  if (c.person == 1 || c.view_held == 1) launch_probe(p, lead - 0.2f);
  // The laser step gets a shorter time than the point and the probe: a lead of 16 gives them 15.8
  // and the laser 15.5.
  player_functions::laser_step(p, lead - 0.5f);
}

void player_camera::launch_probe(player* p, float travel_time) {
  player_camera& c = p->camera;
  actor& b = p->body;
  if ((c.person != 1 && c.view_held != 1) || b.head_point.state == point_mover::no_place) return;
  place from;
  b.head_point.get_place(&from);
  // The probe aims 50 up and 100 back along the head's axes, or 200 back along the body's axes
  // while the view is held, so the head's tilt doesn't swing the held view.
  vector v{0.0f, 50.0f, c.view_held == 1 ? -200.0f : -100.0f};
  placement::rotate(&v, c.view_held == 1 ? &b.body : &b.head_world);
  place to = from;
  to.position = vector{from.position.x + v.x, from.position.y + v.y, from.position.z + v.z};
  // The leading 0 is the kind that player::actor passes to set_position.
  b.create_satellite(0, &from, &to, 5.0f, travel_time);
}

void player_camera::view_step(player* p) {
  player_camera& c = p->camera;
  actor& b = p->body;
  if (b.mover.active != 1 || p->playing == 0 || c.point.state == point_mover::no_place ||
      b.head_point.state == point_mover::no_place) {
    // The device stays off until a later view step passes this test.
    c.device.enabled = 0;
    return;
  }
  // The units around the player hear that it is near before the frame.
  command near[1] = {command_word(std::int32_t{msg_player_near})};
  b.show.show_mover.send_to_rooms(near);
  b.refresh_body();
  b.refresh_head();
  place head;
  b.head_point.get_place(&head);
  if (outside_with_probe(p)) {
    c.device.set_position(&c.probe_position);
    const vector& probe = c.probe_position.position;
    // Points from the probe back to the head: a probe 50 up and 100 behind looks along (0, -50,
    // 100). The up axis below comes from the same frame that launch_probe used.
    const vector direction{head.position.x - probe.x, head.position.y - probe.y, head.position.z - probe.z};
    c.device.set_placement(&direction, c.view_held == 1 ? &b.body.axis_y : &b.head_world.axis_y);
  } else {
    place eye;
    c.point.get_place(&eye);
    c.device.set_position(&eye);
    c.device.set_placement(&b.head_world.axis_z, &b.head_world.axis_y);
  }
  c.device.enabled = 1;
  c.device.refresh_projection();
}
