/*
 * Couples the speed of a held body to that of its holder. The same struct serves both sides:
 * holding_point sends to the grasped_by_point of the held bodies, whose handler applies what
 * arrives to its own owner. take() hands over the holder's current speed before it links the
 * points, so later speed messages can be applied as differences. step() first tests whether a held
 * body leaves its holder's shape, then tells the bodies held by this one its speed.
 */
#include "physics/grasp.h"

#include <cstddef>

#include "core/memory_simple.h"
#include "core/messages.h"
#include "core/report.h"
#include "physics/collision/collision_detect.h"
#include "physics/physics_report.h"
#include "schedule/event_control.h"

namespace {

constexpr const char* unit_label = "grasp";

void owner_speed(grasp* g, vector* out) {
  // Zeroed first, so an owner that leaves the query unanswered counts as standing still.
  vector::zero(out);
  command cmd[2] = {command_word(std::int32_t{msg_get_speed}), command_word(out)};
  g->owner.send(cmd);
}

void set_owner_speed(grasp* g, const vector* v) {
  // The message carries a mutable pointer; the copy keeps the caller's vector out of the owner's
  // reach.
  vector copy = *v;
  command cmd[2] = {command_word(std::int32_t{msg_set_speed}), command_word(&copy)};
  g->owner.send(cmd);
}

// Adds only the change, so the held body keeps its own motion on top of the ride. With offset.x 2,
// holder.x 5 and an own speed of 1 the difference is 3 and the new speed 4.
void holder_speed_changed(grasp* g, const vector* holder) {
  const vector d{holder->x - g->offset.x, holder->y - g->offset.y, holder->z - g->offset.z};
  if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return;
  // Stored before the owner is contacted, so a holder speed that arrives in the meantime is
  // compared with the new value.
  g->offset = *holder;
  vector s{};
  owner_speed(g, &s);
  const vector next{s.x + d.x, s.y + d.y, s.z + d.z};
  set_owner_speed(g, &next);
}

}  // namespace

void grasp::init() {
  grasped_by_point.init(&grasp::connect_to_grasper);
  holding_point.init(&grasp::holding);
  may_grasp = 0;
  may_be_grasped = 0;
  offset = vector{0.0f, 0.0f, 0.0f};
}

void grasp::release() {
  grasped_by_point.disconnect_all();
  holding_point.disconnect_all();
}

void grasp::set_may_grasp(std::uint32_t flag) {
  may_grasp = flag;
  if (flag == 0) let_go();
}

void grasp::set_may_be_grasped(std::uint32_t flag) {
  may_be_grasped = flag;
  if (flag == 0) leave_holder();
}

connect_point* grasp::offer() {
  // A body has at most one holder: a linked point is not offered again.
  if (may_be_grasped == 0 || grasped_by_point.is_connected()) return nullptr;
  return &grasped_by_point;
}

void grasp::take(connect_point* point) {
  if (may_grasp == 0 || point == nullptr) return;
  vector speed{};
  // The held body must know this speed before the link exists. Its first difference is then
  // measured from the moment of the grasp instead of from an old offset, which would give it a
  // jolt.
  owner_speed(this, &speed);
  command cmd[2] = {command_word(std::int32_t{msg_grasp_offset}), command_word(&speed)};
  point->call(cmd);
  holding_point.connect(point);
}

void grasp::step(const movement_record* own, std::uint32_t kind, const void* data) {
  if (grasped_by_point.is_connected()) {
    command movement[2] = {command_word(std::int32_t{msg_grasp_movement_query}), command_word(std::int32_t{0})};
    grasped_by_point.send(movement);
    command shape[4] = {command_word(std::int32_t{msg_grasp_shape_query}), command_word(std::int32_t{0}),
                        command_word(std::int32_t{0}), command_word(std::int32_t{0})};
    grasped_by_point.send(shape);
    const auto* holder_movement = command_ptr<const movement_record>(movement, 1);
    // The reply words start as zero, so a holder that does not answer either query skips the test
    // instead of passing a null movement to it.
    if (command_int(shape, 1) != 0 && holder_movement != nullptr) {
      step_result r{holder_movement, own, 0.0f};
      const collision_setup s = collision_setup::from_configuration(event_control.event_time,
                                                                    &global_scratch_arena.memory);
      if (step_out_detect(static_cast<std::uint32_t>(command_int(shape, 2)), command_ptr<const void>(shape, 3), kind,
                          data, &r, &s) != 0) {
        // r.time is the moment at which the path leaves the shape; the owner gets it and decides
        // about the release, the link stays here.
        command leave[2] = {command_word(std::int32_t{msg_grasp_leave_at}), command_word(r.time)};
        owner.send(leave);
      }
    }
  }
  // Sent on each step even when nothing changed; holder_speed_changed drops a zero difference.
  if (holding_point.is_connected()) {
    vector speed{};
    owner_speed(this, &speed);
    command cmd[2] = {command_word(std::int32_t{msg_holder_speed}), command_word(&speed)};
    holding_point.send(cmd);
  }
}

void grasp::carry(transform_request* request) {
  command cmd[2] = {command_word(std::int32_t{msg_grasp_carry}), command_word(request)};
  holding_point.send(cmd);
}

void grasp::get_offset(vector* out) const {
  if (grasped_by_point.is_connected())
    *out = offset;
  else
    vector::zero(out);
}

std::int32_t grasp::connect_to_grasper(connect_point* point, command* cmd) {
  grasp* g = unit_of<grasp>(point, offsetof(grasp, grasped_by_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), "physics", unit_label, "");
      return 0;
    case msg_grasp_offset:
      g->offset = *command_ptr<vector>(cmd, 1);
      return 0;
    case msg_holder_speed:
      holder_speed_changed(g, command_ptr<vector>(cmd, 1));
      return 0;
    case msg_grasp_carry:
      g->owner.send(cmd);
      return 0;
    default:
      physics_fatal(unit_label, "E5149", "connect_to_grasper: Nem kiertekelheto command !", &g->owner);
  }
}

std::int32_t grasp::holding(connect_point* point, command* cmd) {
  grasp* g = unit_of<grasp>(point, offsetof(grasp, holding_point));
  // The shape and movement queries of held bodies end here; the owner writes its answers into the
  // sender's own command words.
  return g->owner.send(cmd);
}
