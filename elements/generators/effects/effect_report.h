// The reports and the trail answers of the effect units and devices: the
// group and unit labels, the code, the message and a blank, an empty name
// piece, then the trail through the owner or through the peers of a point.
// Nothing here keeps state.
#pragma once

#include <cstdint>

#include "core/command.h"
#include "core/connect.h"

// The report of a device whose trail goes on to its owner.
[[noreturn]] void effect_fatal_owner(const char* group, const char* unit, const char* code, const char* message,
                                     owner_callback* owner);
// The same with "%s" of the message filled by `text`.
[[noreturn]] void effect_fatal_owner_text(const char* group, const char* unit, const char* code,
                                          const char* format, const char* text, owner_callback* owner);
// The report of a unit whose trail goes on to the peers of `point`.
[[noreturn]] void effect_fatal_point(const char* group, const char* unit, const char* code, const char* message,
                                     connect_point* point);
[[noreturn]] void effect_fatal_point_text(const char* group, const char* unit, const char* code,
                                          const char* format, const char* text, connect_point* point);

// msg_identify: the labels and "\n <- ", then the owner.
std::int32_t effect_identify_owner(command* cmd, const char* group, const char* unit, owner_callback* owner);
// msg_identify: the labels and "\n <- ", then the peers of `point`.
std::int32_t effect_identify_point(command* cmd, const char* group, const char* unit, connect_point* point);
