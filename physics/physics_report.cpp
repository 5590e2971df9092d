/*
 * Assembles the fatal reports and identify texts of the physics units, each under the same group
 * label. A report runs from begin through message and trail to end, and control does not return.
 */
#include "physics/physics_report.h"

#include "core/report.h"

namespace {
constexpr const char* group_label = "physics";
}

void physics_fatal(const char* unit, const char* code, const char* message, owner_callback* owner) {
  report_begin(group_label, unit, code);
  report_message(message);
  report_name_piece("");
  // A callback without a handler leads nowhere, so the trail is left out.
  if (owner != nullptr && owner->handler != nullptr) report_trail_owner(owner);
  report_end();
}

void physics_fatal_point(const char* unit, const char* code, const char* message, connect_point* point) {
  report_begin(group_label, unit, code);
  report_message(message);
  report_name_piece("");
  report_trail(point);
  report_end();
}

void physics_identify(command* cmd, const char* unit, owner_callback* owner) {
  char* text = command_ptr<char>(cmd, 1);
  report_identify(text, group_label, unit, "");
  if (owner != nullptr && owner->handler != nullptr) {
    // The arrow has to follow this unit's label and precede whatever the owner appends to the same
    // text.
    report_identify_arrow(text);
    owner->send(cmd);
  }
}
