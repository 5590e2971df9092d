// The labels, identify answer and fatal reports of a generated piece, shared
// by its handlers and its launch steps. Game thread only.
#pragma once

#include "core/command.h"

struct generated_piece;

inline constexpr const char* piece_group_label = "game device";
inline constexpr const char* piece_unit_label = "generated piece";

// msg_identify: the labels, then the trail of the piece's generator.
void piece_identify(generated_piece* p, command* cmd);
[[noreturn]] void piece_fatal(generated_piece* p, const char* code, const char* message);
// The message formatted with one text.
[[noreturn]] __attribute__((format(printf, 3, 0))) void piece_fatal_text(generated_piece* p, const char* code,
                                                                        const char* format, const char* text);
