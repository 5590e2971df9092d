// The working part of a generator element: when a piece is made (emission on
// a random cycle, on demand, on restart), the link to every live piece, the
// step events that make the pieces check their life, lock and unlock with
// the kept delay, and the working sphere that locks it while its place is
// not seen. Holds the generating info that every piece reads. Parameter
// lines are the element's. Game thread only.
#pragma once

#include <cstdint>

#include "core/command_line.h"
#include "core/connect.h"
#include "elements/generators/generating_info.h"
#include "elements/logic/locker_device.h"
#include "schedule/event_control.h"

struct generator_device {
  owner_callback owner;  // written by the element before construct
  timer_user_record timer_user;
  connect_point pieces_point;  // peers: the first points of the live pieces
  std::uint32_t on;
  float interval_base;   // ms
  float interval_range;  // ms
  generating_info info;
  std::uint32_t emission_pending;  // queued, or kept while locked
  std::uint32_t locked;
  float kept_delay;  // while locked: the time that was left until the emission
  std::uint32_t step_active;
  float step_interval;
  std::uint32_t step_pending;
  locker_device working_sphere;

  void construct();
  void destruct();
  // The text commands "generate", "on", "off", "lock", "unlock".
  void process(command_line* line);
  void switch_on();
  void set_on(std::uint32_t value);
  void switch_off() { on = 0; }
  void restart();
  void set_interval(float base, float range);
  // msg_generate_at: the start place and direction, then one piece now.
  void generate(const place* where, const vector* direction);
  // The working sphere's zone and the follow mover ride on the body.
  void follow_body(connect_point* operator_point);
  void set_start_follow(const char* name);
  void set_working_sphere(std::uint32_t mode, float radius);
  void set_next_hurt(const char* name, float factor, float interval);
  void release_pieces();
  // The scene in force is dropped under a generator that outlives it: its
  // pieces go, and no place of it keeps a room of that scene.
  void forget_scene();
  void lock();
  void unlock();
  void schedule_emission();
  void schedule_step();
  void generate_one();

  static std::int32_t event_connect(timer_user_record* user, command* cmd);
  static std::int32_t connect_to_pieces(connect_point* point, command* cmd);
  static std::int32_t locker(void* device, command* cmd);
  static std::int32_t info_owner(void* device, command* cmd);
};
