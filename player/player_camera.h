// The player's view: a camera device that draws the level once per frame
// from the player's eyes (first person) or from a probe's place behind the
// head (the outside views), the camera point that trails the head, and the
// view that the sound emitters hear from. It draws nothing itself: the
// device's frame is the scene control's.
#pragma once

#include <cstdint>

#include "core/command.h"
#include "core/command_line.h"
#include "core/placement.h"
#include "render/scene/room.h"
#include "physics/point_mover.h"
#include "shell/devices/camera_device.h"

struct player;

// The camera's zoom and the camera point's lift along the head's up axis.
constexpr float player_camera_zoom = 150.0f;
constexpr float player_camera_lift = 8.0f;

struct player_camera {
  camera_device device;
  // Rides on the body's head point; its offset trails the head.
  point_mover point;
  std::uint32_t person;  // 1: the outside view behind the head
  std::uint32_t view_held;  // 1: the player functions hold the view (death)
  std::uint32_t probe_position_valid;
  place probe_position;

  static void setup(player* p);
  static void release(player* p);
  // The device's owner: {428} the view step, {429, lead} the pre-step.
  static std::int32_t camera(void* owner, command* cmd);
  static std::int32_t point_handler(void* owner, command* cmd);
  // The listener: 0 and nothing written unless the body is placed and the
  // game is played.
  static std::int32_t get_view(player* p, place* where, placement* orientation);
  static void set_position(player* p, const place* where);
  static void process_set(player* p, command_line* line);
  static void view_turned(player*) {}
  static void pre_step(player* p, float lead);
  // A probe from the head towards the outside view's place.
  static void launch_probe(player* p, float travel_time);
  static void view_step(player* p);
  // 1 for an outside view that has a probe's place.
  static bool outside_with_probe(const player* p);
};
