// The collision participant of a moving body: its shape (none, a sphere or a
// collision model), its group, its presence in the rooms, the last piece of
// its path, its rest counter and its grasp. Broadcasts its path to the
// excluders of the rooms it reaches, tests the broadcasts it receives,
// queues contacts as linked events and takes part in placement checks.
// Embedded in the owning unit next to the body's mover; game thread.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/placement.h"
#include "core/vector.h"
#include "physics/contact_resolution.h"
#include "physics/contain_mover.h"
#include "physics/grasp.h"
#include "physics/movement_record.h"
#include "schedule/event_control.h"

struct piece;
struct static_model_list;
struct transform_request;

// Words of the excluder's broadcasts into its rooms (msg_exclude_detect,
// msg_exclude_place), as the excluder builds them and the excluders of the
// rooms read them.
namespace exclude_detect_word {
constexpr int group = 1, value = 2, sender = 3, movement = 4, rest = 5, kind = 6, data = 7, count = 8;
}
namespace exclude_place_word {
constexpr int ok = 1, request = 2, group = 3, value = 4, sender = 5, position = 6, rest = 7, kind = 8, data = 9,
              count = 10;
}

struct excluder {
  std::uint32_t active;
  owner_callback owner;  // set by the owning unit; init leaves it
  contain_mover contain;
  timer_user_record timer;
  std::uint32_t shape_kind;  // excluder_shape
  union {
    float radius;
    static_model_list* model;
  } shape;
  connect_point model_point;  // linked with the scratch arena while the shape is a model
  std::uint32_t contact_pending;
  float pending_time;
  movement_record movement;
  std::uint32_t group;
  std::uintptr_t group_value;
  connect_point excluding_point;  // how contact resolution and other excluders reach it
  rest_counter rest;
  std::uint32_t owner_takes_part;
  grasp hold;
  std::uint32_t model_identity;
  placement model_placement;
  std::uint32_t fixed_speed_on;
  vector fixed_speed;
  command* broadcasting;  // the record of the own broadcast under way, or null

  void init();
  void release();
  void connect_operator(connect_point* operator_point);
  connect_point* get_operator_point() { return &contain.operator_point; }
  void set_active(std::uint32_t flag);
  void set_group(std::uint32_t g, std::uintptr_t value);
  void set_group_default(std::uint32_t g);
  void build_geometry(std::uint32_t kind);
  void remove_geometry();
  // 1 with the collision kind and datum when the excluder takes part.
  std::uint32_t get_detection_data(std::uint32_t* kind, const void** data) const;
  void set_sphere(float r);
  void set_sphere_from(const piece* p);
  void set_model(const piece* p);
  void transform_modell(const placement* p);
  void set_fixed_speed(const vector* v);
  void detect();
  std::uint32_t check_place(transform_request* request);

  static std::int32_t event_connect(timer_user_record* user, command* cmd);
  static std::int32_t excluding_connect(connect_point* point, command* cmd);
  static std::int32_t modell_control(connect_point* point, command* cmd);
  static std::int32_t contain_handler(void* self, command* cmd);
  static std::int32_t glue(void* self, command* cmd);
  static std::int32_t grasp_handler(void* self, command* cmd);
};

// Every partner event in the event's ring is taken out of the ring and
// handed back with msg_event_query_key; the event is left alone in it.
void hand_back_partner_events(timed_event* event);
// Queues msg_contact_due (the payload of msg_contact_schedule) and links it
// with the partner event, or writes its address into the partner word.
timed_event* queue_contact_due(timer_user_record* user, command* schedule);
