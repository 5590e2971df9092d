// A detection volume riding on a body: a sphere, a collision model or a box
// with two bit words, what it is (`am`) and what it reacts to (`senses`).
// Finds partners through the room lists of its category or a direct link,
// plans each contact's begin and end as a linked pair of timed events, and
// tells the owner of the sensed (effect) side. No collision response here.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/placement.h"
#include "physics/contain_mover.h"
#include "physics/end_watch.h"
#include "physics/movement_record.h"
#include "schedule/event_control.h"

struct piece;
struct static_model_list;

// The detection messages carry the address of `am`; the receiver reaches
// the three other fields from it, so they stay together in this order.
struct sensor_contact_block {
  std::uint32_t am;
  connect_point effect_point;     // peers: the sensitive points of the sensors that sense this one
  std::uint32_t senses;
  connect_point sensitive_point;  // peers: the effect points of the sensors this one senses
};

struct sensor {
  static constexpr std::uint32_t no_geometry = 0, sphere = 1, model = 2, box_shape = 3;

  std::uint32_t active;
  owner_callback owner;  // set by the owner after init
  contain_mover contain;
  timer_user_record timer;
  std::uint32_t geometry;
  std::uint32_t attachments;  // bit 1: the gravity
  float radius;
  static_model_list* shape_model;  // the model or the box model
  std::uint32_t model_identity;
  placement model_placement;
  float box[6];  // lowest x, y, z, highest x, y, z from the body's position
  connect_point model_point;  // linked with the scratch arena while a model or box is held
  movement_record movement;
  sensor_contact_block contact;
  std::uint32_t direct_only;
  connect_point direct_point;
  // The guards of the steps under way that tell the owner (contact ends,
  // the step): an owner may release the sensor there and free it.
  end_watch* watches;

  void init();
  void release();
  void connect_operator(connect_point* operator_point);
  connect_point* get_operator_point() { return &contain.operator_point; }
  void set_active(std::uint32_t flag);
  void set_category(std::int32_t category);
  void set_am(std::uint32_t v);
  void add_am(std::uint32_t v);
  void set_senses(std::uint32_t v);
  void add_senses(std::uint32_t v);
  void reset_contacts();
  void set_sphere(float r);
  void set_model(const piece* p);
  void set_box(const float values[6]);
  void transform_modell(const placement* p);
  void set_direct_only(std::uint32_t flag);
  void connect_direct(connect_point* p);
  // 1 with the collision kind and datum.
  std::uint32_t do_sensor_detect(std::uint32_t* kind, const void** datum) const;
  void refresh();
  void build_geometry(std::uint32_t kind);
  void remove_geometry();
  void drop_contacts();
  void update_gravity();
  void test_pair(const command* payload);

  static std::int32_t effect_connect(connect_point* point, command* cmd);
  static std::int32_t sensitive_connect(connect_point* point, command* cmd);
  static std::int32_t direct_connect(connect_point* point, command* cmd);
  static std::int32_t modell_control(connect_point* point, command* cmd);
  static std::int32_t event_connect(timer_user_record* user, command* cmd);
  static std::int32_t contain_handler(void* self, command* cmd);
};

// The contact helpers on an effect point E and a sensitive point N.
void contact_connect(connect_point* e, connect_point* n);
void contact_disconnect(connect_point* e, connect_point* n);
void contact_touch(connect_point* e, connect_point* n, float time);
void contact_release(connect_point* e, connect_point* n, float time);
