/*
 * Message building and stock answers for the movers. The two answer functions form layers:
 * answer_fixed_body tries answer_at_place first, and each returns false for a code it does not
 * know, so the caller can go on with its own cases. Results travel back through the pointers in
 * the command words. The queue functions post events on a mover's socket, and the mover's handler
 * passes what it does not know itself to physics_socket_common.
 */
#include "physics/operator_link.h"

#include "core/messages.h"
#include "physics/force_record.h"
#include "physics/physics_report.h"
#include "render/scene/scene_control.h"

void send_code(connect_point* point, std::int32_t code) {
  command cmd[1] = {command_word(code)};
  point->send(cmd);
}

void queue_code(timer_user_record* socket, float time, std::int32_t code) {
  const command message[1] = {command_word(code)};
  event_control.schedule_message(socket, time, message, 1);
}

bool answer_at_place(const place* at, command* cmd) {
  const float clock = event_control.event_time;
  switch (command_int(cmd, 0)) {
    case msg_get_mass:
      *command_ptr<mass_record>(cmd, 1) = mass_record{mass_immovable, 1.0f, 0.0f, 0};
      return true;
    case msg_set_mass:
    // Accepted without effect; returning false would make the caller treat the request as unknown.
    case msg_set_speed:
      return true;
    case msg_get_place:
      *command_ptr<place>(cmd, 1) = *at;
      return true;
    case msg_get_position:
      *command_ptr<vector>(cmd, 1) = at->position;
      return true;
    case msg_get_next_position:
    // The next place of a resting body is its present one, reached now, with zero speed in word 3.
    case msg_get_next_place:
      *command_ptr<vector>(cmd, 1) = at->position;
      *command_ptr<float>(cmd, 2) = clock;
      vector::zero(command_ptr<vector>(cmd, 3));
      return true;
    case msg_get_speed:
    case msg_get_speed_vector:
    case msg_get_force_sum:
      vector::zero(command_ptr<vector>(cmd, 1));
      return true;
    case msg_get_speed_and_tick:
      vector::zero(command_ptr<vector>(cmd, 1));
      *command_ptr<float>(cmd, 2) = clock;
      return true;
    default:
      return false;
  }
}

bool answer_fixed_body(const place* at, command* cmd) {
  // Runs first, so the switch below needs only the codes that concern being moved.
  if (answer_at_place(at, cmd)) return true;
  switch (command_int(cmd, 0)) {
    case msg_stop:
    case msg_force_attach:
    case msg_force_detach:
    case msg_set_refresh_time:
    case msg_sync:
      return true;
    case msg_transform:
      // The refusal goes into the request record itself; the return value only says that the
      // message was understood.
      command_ptr<transform_request>(cmd, 1)->go = 0;
      return true;
    default:
      return false;
  }
}

void send_transform_placed(connect_point* followers, std::uint32_t mode, const placement* transform) {
  command placed[3] = {command_word(std::int32_t{msg_transform_placed}), command_word(static_cast<std::int32_t>(mode)),
                       command_word(transform)};
  followers->send(placed);
}

command propose_transform(connect_point* followers, std::uint32_t mode, const placement* transform,
                          transform_request* record) {
  // Word 1 starts as consent and doubles as the reply slot. A follower refuses by writing 0 into
  // it, and if none writes, the 1 remains and the transform may go ahead.
  command proposal[5] = {command_word(std::int32_t{msg_transform_proposal}), command_word(std::int32_t{1}),
                         command_word(static_cast<std::int32_t>(mode)), command_word(transform), command_word(record)};
  followers->send(proposal);
  return proposal[1];
}

// The caller has to cancel an earlier prediction and clear `pending` first: this function sets the
// flag but does not reset it.
void queue_room_change(timer_user_record* socket, const place* at, float from_time, vector* end, float end_time,
                       std::uint32_t* pending, float* change_time) {
  room* next = nullptr;
  float time = 0.0f;
  scene_control.moving_out_from_room(&next, &time, at, from_time, end, end_time);
  // No next room means that the path ends inside the present one, so there is no event to queue.
  if (next == nullptr) return;
  // The room travels in word 1, where the event handler picks it up as the new location.
  const command message[2] = {command_word(std::int32_t{msg_room_change}), command_word(next)};
  event_control.schedule_message(socket, time, message, 2);
  *change_time = time;
  *pending = 1;
}

std::int32_t physics_socket_common(command* cmd, const char* unit, const char* refused_code,
                                   const char* unknown_code, owner_callback* owner) {
  switch (command_int(cmd, 0)) {
    case msg_event_refused:
      // physics_fatal does not return, so control cannot run on into the next case.
      physics_fatal(unit, refused_code, "event_connect: Tul sok egyideju esemeny erkezett !", owner);
    case msg_identify:
      physics_identify(cmd, unit, owner);
      return 0;
    default:
      physics_fatal(unit, unknown_code, "event_connect: Nem kiertekelheto command !", owner);
  }
}
