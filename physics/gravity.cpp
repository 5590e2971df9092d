/*
 * A single global force unit that adds one constant vector to the force records reaching its
 * point. attach and detach pass the address of that point to the handler of a sensing point by a
 * direct call, and force records then come in through force_point. Records count only between init
 * and release.
 */
#include "physics/gravity.h"

#include "core/configuration.h"
#include "core/messages.h"
#include "core/report.h"
#include "physics/force_record.h"
#include "physics/physics_report.h"
#include "physics/simple_force.h"

gravity_class gravity;

void gravity_class::init() {
  owner = owner_callback{this, &gravity_force};
  point.init(&gravity_class::force_point);
  force = vector{0.0f, configuration.gravity_acceleration(), 0.0f};
  active = 1;
}

void gravity_class::release() {
  // Cleared before the links are cut, so a record that arrives during the disconnect is left
  // unchanged.
  active = 0;
  point.disconnect_all();
}

void gravity_class::attach(connect_point* sensing_point) {
  command cmd[2] = {command_word(std::int32_t{msg_force_attach}), command_word(&point)};
  sensing_point->call(cmd);
}

void gravity_class::detach(connect_point* sensing_point) {
  command cmd[2] = {command_word(std::int32_t{msg_force_detach}), command_word(&point)};
  sensing_point->call(cmd);
}

// The owner sees the record, then the gravity's vector is added as an
// acceleration.
std::int32_t gravity_class::force_point(connect_point*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      physics_identify(cmd, "simple force", &gravity.owner);
      return 0;
    case msg_force_record:
      // An inactive gravity does not show the record to its owner either.
      if (gravity.active == 0) return 0;
      gravity.owner.send(cmd);
      simple_force_apply(force_record::of(cmd), &gravity.force, 0, 0, 0, 0.0f);
      return 0;
    default:
      physics_fatal("simple force", "E5128", "operated_mover: Nem kiertekelheto command !", &gravity.owner);
  }
}

std::int32_t gravity_force(void*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_force_record:
      // Nothing to add here: force_point applies the vector itself once this handler has returned.
      return 0;
    case msg_identify:
      // The force's point has named itself; a report in the making must not
      // end in a second one.
      return 0;
    default:
      // report_end does not come back, which is why this branch returns no value.
      report_begin("game system", "command line (inline)", "E5205");
      report_message("gravity_force: Nem kiertekelheto command !");
      report_name_piece("");
      report_end();
  }
}
