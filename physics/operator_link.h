// What the movers share on their operator and follower points and on their
// event sockets: the answers of a body that stays at one place, the
// transform messages to the followers, the room-change event, the common
// socket notices. Each mover keeps its own state; internal to physics/.
#pragma once

#include <cstdint>

#include "core/command.h"
#include "core/connect.h"
#include "core/placement.h"
#include "physics/transform_request.h"
#include "render/scene/room.h"
#include "schedule/event_control.h"

// A one-word command with the message number.
void send_code(connect_point* point, std::int32_t code);
// Queues a one-word message on the socket at `time`.
void queue_code(timer_user_record* socket, float time, std::int32_t code);

// The questions a body without a mover of its own answers from its place:
// immovable, at rest at `at` now; mass and speed requests are ignored.
// false for any other message (the caller answers it or fails).
bool answer_at_place(const place* at, command* cmd);
// The same for a body that cannot be moved or turned at all: besides, stop,
// forces, refresh time and sync are ignored and a transform is refused.
bool answer_fixed_body(const place* at, command* cmd);

// msg_transform_placed 375 with the mode and the transform to the followers.
void send_transform_placed(connect_point* followers, std::uint32_t mode, const placement* transform);
// msg_transform_proposal 376 to the followers; their answer (word 1: 1 go,
// 0 refused).
command propose_transform(connect_point* followers, std::uint32_t mode, const placement* transform,
                          transform_request* record);

// Queues msg_room_change at the time the path from `at` (at from_time) to
// `end` (at end_time) leaves the room, and marks it pending; leaves both as
// they are when the path stays inside.
void queue_room_change(timer_user_record* socket, const place* at, float from_time, vector* end, float end_time,
                       std::uint32_t* pending, float* change_time);

// The socket notices every mover answers alike, past its own: a refused
// event (fatal `refused_code`), msg_identify; any other message is fatal
// (`unknown_code`).
std::int32_t physics_socket_common(command* cmd, const char* unit, const char* refused_code,
                                   const char* unknown_code, owner_callback* owner);
