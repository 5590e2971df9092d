// The visible part of an actor: the animated model drawn where the actor
// stands, the motion playing with its frame clock and frame mark, a default
// pose for bone queries, and bone bends taken through the head. Not a unit:
// a record embedded in the actor, which reaches the actor only through its
// owner callback and the four addresses given to construct. Game thread only.
#pragma once

#include <cstdint>
#include <new>

#include "core/connect.h"
#include "core/placement.h"
#include "creatures/animation/animation_types.h"
#include "physics/contain_mover.h"
#include "physics/end_watch.h"
#include "physics/point_mover.h"

struct piece;
struct simple_mover;

// The default pose's motion name, terminator included.
constexpr int actor_show_motion_name_size = 64;

struct actor_show {
  // Set by the actor before construct. Receives, whatever the actor's
  // notice words say (the actor filters by them and passes the record on
  // to its own owner unchanged):
  //   {msg_show_484, 1 (a room with the actor is drawn) or 0 (its light and
  //    shadow pass)}, before the model is placed;
  //   {msg_frame_mark, frame} from animate: a mark passed or a wrap;
  //   {msg_identify, text} with the show's labels already in the text.
  // The handler may change the frame, the speed or the mark from inside,
  // and may end the unit that holds the actor (the show then touches
  // nothing of itself afterwards).
  owner_callback owner;
  // What the show reads of the actor, given to construct.
  simple_mover* mover;         // the body's mover: the show follows it
  const placement* body;       // the body's axes: the model is drawn in them
  const placement* head_local; // the head relative to the body (bone bends)
  const std::uint32_t* on;     // the actor's on word: 0 draws nothing

  contain_mover show_mover;  // the model's bounding sphere in the room lists
  point_mover show_point;    // where the model is drawn
  float show_offset;         // height of the show point above the feet
  std::uint32_t show_offset_on;  // 1: drawn show_offset lower than the show point
  // The animation instance, built by construct and destroyed by destruct
  // (the record itself stays trivially constructible); see animation().
  alignas(animation_types) unsigned char animation_storage[sizeof(animation_types)];
  float frame;        // whole part (truncated) is the keyframe shown
  float frame_speed;  // frames per millisecond; negative plays backwards
  float frame_clock;  // game time up to which frame is advanced
  std::uint32_t default_pose_on;
  char default_motion[actor_show_motion_name_size];
  std::int32_t default_frame;
  std::uint32_t mark_on;
  std::int32_t mark_frame;
  std::uint32_t mark_keep_playing;  // 0: the motion stops on the mark
  end_watch* watches;               // the guards of the notices under way

  // Links the show point and the show mover to the mover's operated point
  // (the owner callback must be set); builds the animation instance.
  void construct(simple_mover* body_mover, const placement* body_axes, const placement* head,
                 const std::uint32_t* on_word);
  // The animation instance goes, then the show point. The show mover leaves
  // its rooms when the actor's mover is released after this.
  void destruct();
  animation_types& animation() { return *std::launder(reinterpret_cast<animation_types*>(animation_storage)); }

  void set_show_radius(float r);
  // The show point moves to `offset` from the mover's position within the
  // mover's refresh interval. Returns 0 and moves nothing while the mover
  // does not run or has not yet told the point its place (just after its
  // placing): the actor then re-places the point at its next tick.
  std::uint32_t replace(const vector* offset);

  // `name` is a project file name, a slash and a chunk name.
  void set_animation(const char* name);
  // The instance's motion alone: frame, speed, clock and mark stay.
  void select_motion(const char* name);
  // The motion stands on its first frame; the mark is cleared.
  void set_motion(const char* name);
  void play_motion(const char* name, float frames_per_second);
  void set_motion_speed(float frames_per_second);
  // Takes effect at the next animate.
  void set_frame(std::int32_t value);
  void stop_at_frame(std::int32_t mark);
  void signal_at_frame(std::int32_t mark);
  // Advances the frame to the game clock, wrapping within the motion's
  // keyframes and reporting marks and wraps. A motion without keyframes
  // (or no model) is not wrapped and shows nothing.
  void animate();
  void check_frame_mark(std::int32_t* current, std::int32_t previous);
  // The game clock was moved by delta.
  void shift_clock(float delta) { frame_clock += delta; }

  // Places the model now, without the owner notice.
  void show_now();

  // Bones by name; a bone the model lacks is fatal.
  piece* get_bone_object(const char* name);
  // Once set, the bone queries read this motion and frame for the rest of
  // the actor's life. A name of 64 characters or more is fatal.
  void set_default_pose(const char* motion, std::int32_t frame_index);
  // The bone in the model's frame (position scaled to world units).
  void get_default_bone_matrix(placement* out, const char* name);
  // The bone relative to its parent bone.
  void get_default_bone_local_matrix(placement* out, const char* name);
  // The default bone turned with the head and taken into p's frame.
  void bone_set_world_default(const char* name, const placement* p);
  void bone_turn_world_with_head(const char* name);
  void bone_turn_world_axis_with_head(const char* name);
  void bone_reset_default(const char* name);
  // m, a turn relative to the default pose, is carried through the bone's
  // default local axes (m is changed in place) and set as the bone's axes.
  void bone_set_axis_default(const char* name, placement* m);

  // The owner callbacks of the show point and the show mover.
  static std::int32_t point_handler(void* self, command* cmd);
  static std::int32_t object(void* self, command* cmd);
};
