// The reports and the identify trail of the physics units (group "physics").
// Internal to physics/.
#pragma once

#include "core/command.h"
#include "core/connect.h"

// The unit's labels, then the trail through the owner callback (when given).
[[noreturn]] void physics_fatal(const char* unit, const char* code, const char* message, owner_callback* owner);
// The same with the trail through the peers of a point.
[[noreturn]] void physics_fatal_point(const char* unit, const char* code, const char* message, connect_point* point);
// msg_identify: appends "physics:: <unit>" and passes the text on to the owner.
void physics_identify(command* cmd, const char* unit, owner_callback* owner);
