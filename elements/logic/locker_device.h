// The locker device: a hold that a unit embeds over a watched sphere. While
// the sphere has not been drawn for twice the largest clock step, and while
// the device is on with holds counted, its targets have been told "lock";
// the first sighting tells them "unlock". Holds of the owner add to the
// count. It draws nothing and makes no place of its own; game thread only
// (the seen check runs inside the drawing of a room).
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "physics/contain_mover.h"
#include "schedule/event_control.h"

struct chunk_connect;

struct locker_device {
  owner_callback owner;          // written by the owner before construct
  connect_point target_point;    // the lock targets
  std::uint32_t on;              // the lock acts only while 1
  std::uint32_t unseen_hold;     // 1 while the device holds because the zone is unseen
  std::int32_t hold_count;       // no lower bound
  std::uint32_t notify;          // 1: the owner hears msg_locked / msg_unlocked
  timer_user_record event_socket;
  std::uint32_t event_pending;   // 1 while a msg_locker_event is queued
  contain_mover zone;            // the watched sphere, in group 0
  std::uint32_t visibility_mode; // 0 every drawing counts, 1 reach test, 2 view test

  // The lock in force: what the targets have been told.
  bool in_force() const { return on == 1 && hold_count != 0; }

  void construct();
  void destruct();
  void set_on(std::uint32_t value);
  void set_notify(std::uint32_t value);
  void lock();
  void unlock();
  // Drops the present targets, links the units of the connection's chunks;
  // with holds counted they are told "lock" at once.
  void set_target(chunk_connect* connection);
  // The zone rides on the mover behind the point.
  void link(connect_point* mover_point);
  void set_radius(float radius) { zone.set_radius(radius); }
  // The seen check of one drawn room.
  void room_visible();

  static std::int32_t event_connect(timer_user_record* user, command* cmd);
  static std::int32_t zone_owner(void* device, command* cmd);
};
