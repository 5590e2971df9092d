/*
 * Shows the actor's model and runs its motion. animate advances a fractional frame by the elapsed
 * time, tells the owner about marks and motion ends passed, and hands the whole frame to the
 * animation; show_now or a room notice then places the pieces at the show point in the body's
 * axes. The bone calls start from a default pose and mostly turn it with the head. The owner may
 * end the actor while it is told something, so code that goes on after such a message holds a
 * guard on watches, which destruct ends first.
 */
#include "creatures/actor/actor_show.h"

#include <cstring>
#include <new>

#include "core/messages.h"
#include "core/report.h"
#include "physics/simple_mover.h"
#include "schedule/event_control.h"

namespace {

constexpr const char* group_label = "game device";
constexpr const char* unit_label = "actor (show)";

// Frames per second given by owners become frames per millisecond.
constexpr float per_millisecond = 0.001f;

float now() { return event_control.event_time; }

// The whole part, truncated towards zero.
std::int32_t whole(float f) { return static_cast<std::int32_t>(f); }

[[noreturn]] void show_fatal(actor_show* s, const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece("");
  report_trail_owner(&s->owner);
  report_end();
}

[[noreturn]] void show_fatal_bone(actor_show* s, const char* code, const char* function, const char* name) {
  report_begin(group_label, unit_label, code);
  report_message_format("%s: Nem találtuk a megadott bone-t: %s !", function, name);
  report_name_piece("");
  report_trail_owner(&s->owner);
  report_end();
}

void identify(actor_show* s, command* cmd) {
  char* text = command_ptr<char>(cmd, 1);
  report_identify(text, group_label, unit_label, "");
  report_identify_arrow(text);
  // The owner adds its own name to the same text after the arrow.
  s->owner.send(cmd);
}

// True when the owner ended the actor's unit while it was told.
bool tell_frame(actor_show* s, std::int32_t frame) {
  // The guard outlives the send. When it reports gone, the actor_show no longer exists and callers
  // must return without touching it.
  end_guard guard(&s->watches);
  command mark[2] = {command_word(std::int32_t{msg_frame_mark}), command_word(frame)};
  s->owner.send(mark);
  return guard.gone();
}

// The model at the show point, in the body's axes.
void place_model(actor_show* s) {
  place where{};
  s->show_point.get_place(&where);
  if (s->show_offset_on == 1) {
    // The offset goes down along the body's up: 0.5 with up (0, 1, 0) puts the model 0.5 below the
    // show point.
    const vector& up = s->body->axis_y;
    where.position = vector{where.position.x - s->show_offset * up.x, where.position.y - s->show_offset * up.y,
                            where.position.z - s->show_offset * up.z};
  }
  s->animation().place_pieces(s->body, &where);
}

}  // namespace

void actor_show::construct(simple_mover* body_mover, const placement* body_axes, const placement* head,
                           const std::uint32_t* on_word) {
  // These four are kept as pointers into the actor and read later, so they must stay valid until
  // destruct.
  mover = body_mover;
  body = body_axes;
  head_local = head;
  on = on_word;
  show_point.owner = owner_callback{this, &actor_show::point_handler};
  show_point.init();
  show_point.operator_point.connect(&mover->operator_point);
  show_mover.owner = owner_callback{this, &actor_show::object};
  show_mover.init();
  // Linked both ways by hand; destruct relies on show_mover.release to undo it.
  mover->operator_point.add_peer(&show_mover.operator_point);
  show_mover.operator_point.add_peer(&mover->operator_point);
  show_mover.set_group_0();
  show_mover.select_parent_is_transforming(1);
  show_offset = 0.0f;
  show_offset_on = 0;
  // Built in raw storage, so destruct has to call the destructor itself.
  new (animation_storage) animation_types();
  frame = 0.0f;
  frame_speed = 0.0f;
  // Starts the clock here, so the first animate does not count time from before the actor existed.
  frame_clock = now();
  default_pose_on = 0;
  default_motion[0] = '\0';
  default_frame = 0;
  mark_on = 0;
  mark_frame = 0;
  mark_keep_playing = 0;
  watches = nullptr;
}

void actor_show::destruct() {
  // Comes first, so that a guard still held further up the call chain learns that the object is
  // gone.
  end_watches(&watches);
  animation().~animation_types();
  show_point.release();
  // Out of the rooms and off the mover's link now, whatever the order in
  // which the actor releases its mover.
  show_mover.release();
}

void actor_show::set_show_radius(float r) { show_mover.set_radius(r); }

// Returns 0 when nothing was moved, so that the caller can try again later.
std::uint32_t actor_show::replace(const vector* offset) {
  // A point that the mover has not told its first place cannot move yet.
  if (mover->active != 1 || show_point.state == point_mover::no_place) return 0;
  show_point.move_to(offset, mover->refresh_time);
  return 1;
}

// ---- Model and motion ------------------------------------------------------------

void actor_show::set_animation(const char* name) {
  animation().load(name);
  // The motion speed and a set mark stay as they were.
  frame = 0.0f;
  frame_clock = now();
}

// Keeps frame, clock, speed and mark, so the new motion goes on from the current frame; animate
// wraps it if the new one is shorter.
void actor_show::select_motion(const char* name) { animation().set_motion(name); }

void actor_show::set_motion(const char* name) {
  animation().set_motion(name);
  frame = 0.0f;
  frame_clock = now();
  // Stands still at frame 0 until a speed is given; play_motion does the same but starts running.
  frame_speed = 0.0f;
  mark_on = 0;
}

void actor_show::play_motion(const char* name, float frames_per_second) {
  animation().set_motion(name);
  frame = 0.0f;
  frame_clock = now();
  mark_on = 0;
  // 25 frames per second become 0.025 per millisecond, one frame in 40 ms.
  frame_speed = frames_per_second * per_millisecond;
}

// The clock is not touched: the time since the last animate will be counted at the new speed.
void actor_show::set_motion_speed(float frames_per_second) { frame_speed = frames_per_second * per_millisecond; }

void actor_show::set_frame(std::int32_t value) {
  frame = static_cast<float>(value);
  frame_clock = now();
}

void actor_show::stop_at_frame(std::int32_t mark) {
  // There is one mark at a time; this replaces an earlier one, whether it stops or only signals.
  mark_on = 1;
  mark_frame = mark;
  mark_keep_playing = 0;
}

void actor_show::signal_at_frame(std::int32_t mark) {
  mark_on = 1;
  mark_frame = mark;
  mark_keep_playing = 1;
}

void actor_show::check_frame_mark(std::int32_t* current, std::int32_t previous) {
  if (mark_on != 1) return;
  // With the mark at 5, a step from 3 to 6 passes it and so does 6 to 4 backwards, while 5 to 6
  // does not. A step that lands on the mark counts.
  const std::int32_t m = mark_frame;
  // A step that starts on the mark does not pass it.
  const bool passed = (previous < m && m <= *current) || (*current <= m && m < previous);
  if (!passed) return;
  // The stop is made before the owner is told, so a motion or speed the owner sets in reply is not
  // overwritten.
  if (mark_keep_playing == 0) {
    frame = static_cast<float>(m);
    frame_clock = now();
    frame_speed = 0.0f;
    *current = m;
  }
  // Cleared before the message, so the owner can set the next mark from inside it.
  mark_on = 0;
  mark_keep_playing = 0;
  // The owner may have changed the frame, so *current is read again afterwards; if the actor
  // ended, it is left alone and animate finds out through its own guard.
  if (tell_frame(this, m)) return;
  *current = whole(frame);
}

void actor_show::animate() {
  end_guard guard(&watches);
  const float t = now();
  const float dt = t - frame_clock;
  frame_clock = t;
  // Whole frames before and after the step; the mark is compared with these, not with the
  // fraction.
  std::int32_t previous = whole(frame);
  frame += dt * frame_speed;
  std::int32_t current = whole(frame);
  check_frame_mark(&current, previous);
  if (guard.gone()) return;
  const std::int32_t n = animation().get_frame_count();
  // Without keyframes (no model, a motion the store does not know) there is
  // nothing to wrap within and nothing to show.
  if (n <= 0) return;
  const float span = static_cast<float>(n);
  // Running backwards past the start. One turn of the loop is one length of the motion, and the
  // owner is told frame 0 each time.
  while (current < 0) {
    frame += span;
    previous += n;
    current += n;
    check_frame_mark(&current, previous);
    if (guard.gone() || tell_frame(this, 0)) return;
    current = whole(frame);
  }
  while (current >= n) {
    // previous is shifted with the frame so that marks behind the seam are found. With 10 frames
    // and a step from 8 to 12, a mark at 9 is met before the wrap; afterwards the step reads -2 to
    // 2 and meets a mark at 1.
    frame -= span;
    previous -= n;
    current -= n;
    check_frame_mark(&current, previous);
    if (guard.gone() || tell_frame(this, n - 1)) return;
    // Read again from frame, which the owner may have set during the call.
    current = whole(frame);
  }
  animation().set_frame(current);
}

void actor_show::show_now() { place_model(this); }

// ---- Bones -----------------------------------------------------------------------

piece* actor_show::get_bone_object(const char* name) {
  piece* p = nullptr;
  // An unknown name does not return, so callers get no null for a missing bone.
  if (!animation().get_bone_piece(&p, name)) show_fatal_bone(this, "E4499", "get_bone_object", name);
  return p;
}

void actor_show::set_default_pose(const char* motion, std::int32_t frame_index) {
  // The terminator needs a byte too, hence >=. The name is copied, so the caller's string need not
  // live on.
  if (std::strlen(motion) >= sizeof default_motion) {
    report_begin(group_label, unit_label, "E4519");
    report_message_format("set_default_pose: Tul hosszu a mozgas neve: %s !", motion);
    report_name_piece("");
    report_trail_owner(&owner);
    report_end();
  }
  std::memcpy(default_motion, motion, std::strlen(motion) + 1);
  default_frame = frame_index;
  default_pose_on = 1;
}

void actor_show::get_default_bone_matrix(placement* out, const char* name) {
  // With a default pose the bone is read from that fixed motion and frame, whatever is playing;
  // without one, from the current state of the animation.
  if (default_pose_on == 1) {
    if (!animation().get_bone_matrix_at(out, default_motion, default_frame, name))
      show_fatal_bone(this, "E4513", "get_default_bone_matrix", name);
    return;
  }
  if (!animation().get_bone_matrix(out, name)) show_fatal_bone(this, "E4512", "get_default_bone_matrix", name);
}

void actor_show::get_default_bone_local_matrix(placement* out, const char* name) {
  if (default_pose_on == 1) {
    if (!animation().get_bone_position_at(out, default_motion, default_frame, name))
      show_fatal_bone(this, "E4520", "get_default_bone_local_matrix", name);
    return;
  }
  if (!animation().get_bone_position(out, name))
    show_fatal_bone(this, "E4514", "get_default_bone_local_matrix", name);
}

void actor_show::bone_set_world_default(const char* name, const placement* p) {
  placement m;
  get_default_bone_matrix(&m, name);
  // The order matters: the bone is turned with the head first and then composed with p, so p
  // applies to the already turned bone.
  placement::rotate_axes(&m, head_local);
  placement::compose(&m, p);
  animation().bone_position_set_world_matrix(&m, name);
}

void actor_show::bone_turn_world_with_head(const char* name) {
  placement m;
  get_default_bone_matrix(&m, name);
  placement::rotate_axes(&m, head_local);
  animation().bone_position_set_world_matrix(&m, name);
}

void actor_show::bone_turn_world_axis_with_head(const char* name) {
  placement m;
  get_default_bone_matrix(&m, name);
  placement::rotate_axes(&m, head_local);
  // Same matrix as in bone_turn_world_with_head, but handed to the axis variant of the setter.
  animation().bone_position_set_world_matrix_axis(&m, name);
}

void actor_show::bone_reset_default(const char* name) {
  placement local;
  get_default_bone_local_matrix(&local, name);
  animation().bone_position_set(&local, name);
}

void actor_show::bone_set_axis_default(const char* name, placement* m) {
  placement local;
  get_default_bone_local_matrix(&local, name);
  // Writes the result into the caller's m, so using the same m for a second call would turn it
  // twice.
  placement::rotate_axes(m, &local);
  animation().bone_position_set_axis(m, name);
}

// ---- Handlers --------------------------------------------------------------------

std::int32_t actor_show::point_handler(void* self, command* cmd) {
  auto* s = static_cast<actor_show*>(self);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(s, cmd);
      return 0;
    case msg_follow_point:
      return 0;
    default:
      show_fatal(s, "E5165", "show::point: Nem kiertekelheto command !");
  }
}

std::int32_t actor_show::object(void* self, command* cmd) {
  auto* s = static_cast<actor_show*>(self);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(s, cmd);
      return 0;
    case msg_room_visible:
    case msg_room_reached: {
      // Two room messages become one notice to the owner: 1 for msg_room_visible, 0 for
      // msg_room_reached.
      command notice[2] = {command_word(std::int32_t{msg_show_484}),
                           command_word(std::int32_t{command_int(cmd, 0) == msg_room_visible ? 1 : 0})};
      end_guard guard(&s->watches);
      s->owner.send(notice);
      if (guard.gone()) return 0;  // the owner ended with it
      // Read after the notice, so an actor that the owner switches on or off in reply is treated
      // accordingly.
      if (*s->on == 1) place_model(s);
      return 0;
    }
    // Expected from the links but without effect here; left out, they would fall into the fatal
    // default.
    case msg_player_near:
    case msg_synced_transform:
    case msg_transform_placed:
    case msg_transform_proposal:
    case msg_transform_trial:
    case msg_transform_applied:
      return 0;
    default:
      show_fatal(s, "E5200", "object: Nem kiertekelheto command !");
  }
}
