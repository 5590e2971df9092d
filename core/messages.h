// Message numbers, from messages.def.
#pragma once

#include <cstdint>

enum message_number : std::int32_t {
#define X(name, number) name = number,
#include "core/messages.def"
#undef X
};

// A second name for a number of the table, where another subsystem gives
// it a meaning of its own (core/message_aliases.def).
#define A(alias, message) constexpr message_number alias = message;
#include "core/message_aliases.def"
#undef A

// The name of a message number, or null when the number has none. Its switch
// over the whole table also makes a number listed twice a compile error.
const char* message_name(std::int32_t number);
