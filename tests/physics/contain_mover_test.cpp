// The contain mover: registration in the rooms that its sphere reaches,
// checked against every room of generated levels; the swept registration of
// a moving body; broadcasts that reach each body once; the static body's
// answers and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "core/chain_pool.h"
#include "core/report_capture.h"
#include "physics/contain_mover.h"
#include "physics/simple_mover.h"
#include "physics_support.h"
#include "render/scene/scene_control_support.h"

using namespace physics_test;

namespace {

// Whether `point` is a peer of `list`.
bool linked(connect_point* list, const connect_point* point) {
  if (!list->is_connected()) return false;
  if (list->link & 2) return reinterpret_cast<const connect_point*>(list->link - 2) == point;
  for (std::uintptr_t* slot = connect_chain::first_peer(list->link); slot != nullptr;
       slot = connect_chain::next_peer(list->link, slot))
    if (reinterpret_cast<const connect_point*>(*slot) == point) return true;
  return false;
}

// The rooms whose list `group` holds the body, found by looking at every room.
std::set<int> rooms_holding(std::vector<room*> rooms, contain_mover* c, int group) {
  std::set<int> out;
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    connect_point* list = &rooms[i]->connector.points[group];
    const bool own = linked(list, &c->room_point), near = linked(list, &c->near_rooms_point);
    EXPECT_FALSE(own && near) << "room " << i << " holds the body twice";
    if (own || near) out.insert(int(i));
  }
  return out;
}

// The closure of the start room over open windows whose plane the sphere
// reaches and whose bounding sphere it meets, independent of walk order.
std::set<int> rooms_reached(const scene_control_testing::level& lv, int start, vector p, float r) {
  std::set<int> reached{start};
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t i = 0; i < lv.windows.size(); ++i) {
      const room_window_record& w = lv.records[i];
      if (w.flags & room_window_record::closed) continue;
      const int a = lv.windows[i].a, b = lv.windows[i].b;
      if (reached.count(a) == reached.count(b)) continue;
      const float d = w.plane_distance(0, &p);
      const vector to{p.x - w.centre()->x, p.y - w.centre()->y, p.z - w.centre()->z};
      if (d * d > r * r || vector::dot(&to, &to) > w.radius * w.radius + r * r) continue;
      reached.insert(reached.count(a) ? b : a);
      grew = true;
    }
  }
  return reached;
}

class ContainMover : public physics_fixture {};

struct body {
  owner_probe owner;
  contain_mover c;
  std::vector<command*> records;  // the broadcast records its owner got

  void init(int group) {
    c.owner = owner.callback();
    owner.data = this;
    owner.on_message = [](owner_probe* self, command* cmd) {
      static_cast<body*>(self->data)->records.push_back(cmd);
    };
    c.init();
    c.set_group(group);
  }
};

TEST_F(ContainMover, AStaticBodyIsInExactlyTheRoomsItsSphereReaches) {
  std::mt19937 rng(9373);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    scene_control_testing::level lv = scene_control_testing::make_level(14, rng);
    scene_control_testing::build_level(lv);
    std::vector<room*> rooms;
    for (std::size_t i = 0; i < lv.cells.size(); ++i) rooms.push_back(&lv.rooms[i]);
    const int group = round % 8;
    std::vector<body> bodies(6);
    for (body& b : bodies) b.init(group);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int move = 0; move < 3; ++move) {
      for (body& b : bodies) {
        const int in = int(rng() % lv.cells.size());
        const vector low = lv.room_low(in);
        const vector p{low.x + 100.0f * unit(rng), 60.0f * unit(rng), low.z + 100.0f * unit(rng)};
        b.c.radius = 5.0f + 60.0f * unit(rng);
        const place where{p, &lv.rooms[in]};
        b.c.set_static_place(&where);
        EXPECT_EQ(rooms_holding(rooms, &b.c, group), rooms_reached(lv, in, p, b.c.radius));
        EXPECT_EQ(b.c.position_known, 1u);
      }
      // Everyone broadcasts: the bodies that share a room with the sender
      // get each record once, the others never.
      for (body& b : bodies) b.records.clear();
      std::vector<std::set<int>> held;
      for (body& b : bodies) held.push_back(rooms_holding(rooms, &b.c, group));
      std::vector<command> records(bodies.size());
      for (std::size_t s = 0; s < bodies.size(); ++s) {
        records[s] = command_word(std::int32_t{10000 + std::int32_t(s)});
        bodies[s].c.send_to_rooms(&records[s]);
      }
      for (std::size_t r = 0; r < bodies.size(); ++r)
        for (std::size_t s = 0; s < bodies.size(); ++s) {
          std::set<int> shared;
          std::set_intersection(held[r].begin(), held[r].end(), held[s].begin(), held[s].end(),
                                std::inserter(shared, shared.begin()));
          const auto got = std::count(bodies[r].records.begin(), bodies[r].records.end(), &records[s]);
          EXPECT_EQ(got, shared.empty() ? 0 : 1) << "body " << r << " from " << s;
        }
      for (body& b : bodies) EXPECT_EQ(b.c.broadcast_list, empty_chain);
    }
    for (body& b : bodies) b.c.release();
    for (room* r : rooms) EXPECT_FALSE(r->connector.points[group].is_connected());
    scene_control_testing::destroy_level(lv);
  }
}

TEST_F(ContainMover, WithoutAGroupItJoinsNoRoomAndItsBroadcastsReachNobody) {
  corridor level;
  level.build(3, 100.0f);
  body quiet, other;
  quiet.init(-1);
  other.init(0);
  quiet.c.radius = other.c.radius = 500.0f;
  const place where{vector{150.0f, 0.0f, 0.0f}, &level.rooms[1]};
  quiet.c.set_static_place(&where);
  other.c.set_static_place(&where);
  for (room& r : level.rooms) EXPECT_FALSE(linked(&r.connector.points[0], &quiet.c.room_point));
  command record = command_word(std::int32_t{12345});
  quiet.c.send_to_rooms(&record);
  EXPECT_TRUE(other.records.empty());
  quiet.c.release();
  other.c.release();
  level.destroy();
}

TEST_F(ContainMover, AMovingBodyJoinsTheRoomsItsSphereSweeps) {
  corridor level;
  level.build(4, 100.0f);
  owner_probe mover_owner;
  simple_mover m;
  m.owner = mover_owner.callback();
  m.init();
  body b;
  b.init(1);
  b.c.radius = 2.0f;
  b.c.select_parent_is_moving(1);
  m.connect_operator(&b.c.operator_point);
  const place where{vector{60.0f, 0.0f, 0.0f}, &level.rooms[0]};
  m.set_position(&where);
  settle();
  std::vector<room*> rooms;
  for (room& r : level.rooms) rooms.push_back(&r);
  EXPECT_EQ(rooms_holding(rooms, &b.c, 1), (std::set<int>{0}));
  // Up to the crossing at 100.15 the sphere of radius 2 sweeps into room 1.
  const vector v{1.0f, 0.0f, 0.0f};
  m.set_speed(&v);
  settle();
  EXPECT_EQ(rooms_holding(rooms, &b.c, 1), (std::set<int>{0, 1}));
  // Crossed at 100.15: room 1 up to the tick, and room 0 still, whose
  // window the sphere touches behind it.
  advance(50);
  EXPECT_EQ(rooms_holding(rooms, &b.c, 1), (std::set<int>{0, 1}));
  // From the tick at x = 160 on to the next crossing: rooms 1 and 2.
  advance(50);
  EXPECT_EQ(rooms_holding(rooms, &b.c, 1), (std::set<int>{1, 2}));
  // The owner saw the movement reports.
  EXPECT_FALSE(b.owner.log.empty());
  m.release();
  EXPECT_EQ(b.c.position_known, 0u);
  EXPECT_EQ(rooms_holding(rooms, &b.c, 1), (std::set<int>{}));
  b.c.release();
  level.destroy();
}

TEST_F(ContainMover, AStaticBodyAnswersAsAnImmovableOne) {
  corridor level;
  level.build(1, 100.0f);
  body b;
  b.init(0);
  b.c.select_parent_is_moving(1);
  const place where{vector{1.0f, 2.0f, 3.0f}, &level.rooms[0]};
  b.c.set_static_place(&where);
  ASSERT_FALSE(b.owner.log.empty());
  EXPECT_EQ(b.owner.log.back().code, msg_set_static_place);
  mass_record mass{};
  command get_mass[2] = {command_word(std::int32_t{msg_get_mass}), command_word(&mass)};
  b.c.send_to_operator(get_mass);
  EXPECT_EQ(mass.mass, -2.0f);
  EXPECT_EQ(mass.impulse_loss, 1.0f);
  transform_request request{1, nullptr, {}, nullptr, 0};
  command ask[2] = {command_word(std::int32_t{msg_transform}), command_word(&request)};
  b.c.send_to_operator(ask);
  EXPECT_EQ(request.go, 0u);
  vector p{}, v{9, 9, 9};
  float t = 0.0f;
  command next[4] = {command_word(std::int32_t{msg_get_next_place}), command_word(&p), command_word(&t),
                     command_word(&v)};
  b.c.send_to_operator(next);
  EXPECT_EQ(p.y, 2.0f);
  EXPECT_EQ(t, now());
  EXPECT_EQ(v.x, 0.0f);
  // Operator messages are ignored in static mode.
  command moved[2] = {command_word(std::int32_t{msg_moved}), command_word(&where)};
  EXPECT_EQ(contain_mover::operator_mover(&b.c.operator_point, moved), 0);
  EXPECT_REPORT("physics:: contain mover:: send_to_operator: Nem kiertekelheto command !  \n\n <-  test:: body(b1) ",
                "physics:: contain mover:: Error code: E5036", b.c.send_to_operator(moved));
  EXPECT_REPORT(
      "physics:: contain mover:: select_parent_is_moving: A selector csak yes es no lehet !  \n\n <-  test:: body(b1) ",
      "physics:: contain mover:: Error code: E4206", b.c.select_parent_is_moving(2));
  EXPECT_REPORT(
      "physics:: contain mover:: select_parent_is_transforming: A selector csak yes es no lehet !  \n\n <-  test:: "
      "body(b1) ",
      "physics:: contain mover:: Error code: E4207", b.c.select_parent_is_transforming(2));
  body following;
  following.init(0);
  EXPECT_REPORT("physics:: contain mover:: operator_mover: Nem kiertekelheto command !  \n\n <-  test:: body(b1) ",
                "physics:: contain mover:: Error code: E5129", following.c.operator_point.call(get_mass));
  following.c.release();
  b.c.release();
  level.destroy();
}

}  // namespace

// "The player is near" reaches only the bodies that follow their operator's
// transforms, whether the sender reaches one room (the record itself) or
// several (the record wrapped in list messages); other records reach every
// body once.
TEST_F(ContainMover, ThePlayerNearNoticeReachesOnlyTransformingBodiesInBothBroadcastForms) {
  for (float sender_radius : {10.0f, 500.0f}) {
    SCOPED_TRACE(sender_radius);
    corridor level;
    level.build(3, 100.0f);
    body sender, plain, transforming;
    sender.init(0);
    plain.init(0);
    transforming.init(0);
    transforming.c.select_parent_is_transforming(1);
    sender.c.radius = sender_radius;
    plain.c.radius = transforming.c.radius = 10.0f;
    const place where{vector{150.0f, 0.0f, 0.0f}, &level.rooms[1]};
    for (body* b : {&sender, &plain, &transforming}) b->c.set_static_place(&where);
    ASSERT_EQ(sender.c.near_rooms_point.is_connected(), sender_radius > 100.0f);
    command near = command_word(std::int32_t{msg_player_near});
    sender.c.send_to_rooms(&near);
    EXPECT_TRUE(plain.records.empty());
    ASSERT_EQ(transforming.records.size(), 1u);
    EXPECT_EQ(transforming.records[0], &near);
    command other = command_word(std::int32_t{12345});
    sender.c.send_to_rooms(&other);
    EXPECT_EQ(plain.records.size(), 1u);
    EXPECT_EQ(transforming.records.size(), 2u);
    for (body* b : {&sender, &plain, &transforming}) b->c.release();
    level.destroy();
  }
}
