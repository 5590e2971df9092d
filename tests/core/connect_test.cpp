#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "connect_pool.h"
#include "core/connect.h"
#include "core/messages.h"
#include "core/report.h"

namespace {

std::vector<std::string> calls;

// A unit with one point whose handler logs the unit's name, then runs an
// optional action.
struct peer_unit {
  connect_point point;
  std::string name;
  std::int32_t answer = 0;
  void (*action)(peer_unit* self) = nullptr;

  explicit peer_unit(std::string n, std::int32_t a = 0) : name(std::move(n)), answer(a) { point.init(handler); }

  static std::int32_t handler(connect_point* point, command* cmd) {
    peer_unit* unit = unit_of<peer_unit>(point, offsetof(peer_unit, point));
    if (command_int(cmd, 0) == msg_identify) {
      std::strcat(command_ptr<char>(cmd, 1), unit->name.c_str());
      return 0;
    }
    calls.push_back(unit->name);
    if (unit->action != nullptr) unit->action(unit);
    return unit->answer;
  }
};

class ConnectTest : public connect_pool_test {
 protected:
  void SetUp() override {
    connect_pool_test::SetUp();
    calls.clear();
  }
  std::vector<std::string> delivered(connect_point& sender, std::int32_t* result = nullptr) {
    calls.clear();
    command cmd[1] = {command_word(std::int32_t{1000})};
    std::int32_t r = sender.send(cmd);
    if (result != nullptr) *result = r;
    std::vector<std::string> got = calls;
    calls.clear();
    return got;
  }
  using names = std::vector<std::string>;
};

TEST_F(ConnectTest, UnlinkedPointSendsToNobodyAndAnswers0) {
  peer_unit p("p");
  EXPECT_EQ(p.point.link, unconnected_link());
  EXPECT_EQ(p.point.is_connected(), 0);
  std::int32_t result = -1;
  EXPECT_EQ(delivered(p.point, &result), names{});
  EXPECT_EQ(result, 0);
  command cmd[1] = {command_word(std::int32_t{5})};
  EXPECT_EQ(null_point.send(cmd), 0);
  EXPECT_EQ(null_point.handler, null_handler);
}

TEST_F(ConnectTest, DirectLinkAnswersThePeersResult) {
  peer_unit p("p"), a("a", 17);
  p.point.add_peer(&a.point);
  EXPECT_EQ(p.point.link, reinterpret_cast<std::uintptr_t>(&a.point) + 2);
  EXPECT_EQ(p.point.is_connected(), 1);
  std::int32_t result = 0;
  EXPECT_EQ(delivered(p.point, &result), names{"a"});
  EXPECT_EQ(result, 17);
  EXPECT_EQ(delivered(a.point), names{});  // one way only

  peer_unit other("other");
  p.point.remove_peer(&other.point);  // a direct link goes whatever the argument
  EXPECT_EQ(p.point.link, unconnected_link());
}

TEST_F(ConnectTest, ChainCallsPeersInTheOrderAddedAndAnswers0) {
  peer_unit p("p"), a("a", 1), b("b", 2), c("c", 3);
  p.point.add_peer(&a.point);
  p.point.add_peer(&b.point);
  EXPECT_EQ(p.point.link & 2, 0u);
  std::int32_t result = -1;
  EXPECT_EQ(delivered(p.point, &result), (names{"a", "b"}));
  EXPECT_EQ(result, 0);
  p.point.add_peer(&c.point);
  EXPECT_EQ(delivered(p.point), (names{"a", "b", "c"}));
  p.point.reset();
}

TEST_F(ConnectTest, SecondPeerBuildsAChainOfOldPeerNewPeerAndSentinel) {
  peer_unit p("p"), a("a"), b("b");
  p.point.add_peer(&a.point);
  p.point.add_peer(&b.point);
  std::uintptr_t* first = connect_chain_pool.first_slot(p.point.link);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[0], reinterpret_cast<std::uintptr_t>(&a.point));
  EXPECT_EQ(first[1], reinterpret_cast<std::uintptr_t>(&b.point));
  EXPECT_EQ(p.point.link, reinterpret_cast<std::uintptr_t>(first + 2));  // the sentinel is the last slot
  EXPECT_EQ(first[2], 0u);

  // A freed slot holds (sentinel value | 1) and the sentinel points at it.
  p.point.remove_peer(&b.point);
  EXPECT_EQ(first[1], 1u);
  EXPECT_EQ(first[2], reinterpret_cast<std::uintptr_t>(first + 1));
  p.point.remove_peer(&a.point);
  EXPECT_EQ(first[0], reinterpret_cast<std::uintptr_t>(first + 1) | 1);
  EXPECT_EQ(first[2], reinterpret_cast<std::uintptr_t>(first));
  p.point.reset();
}

TEST_F(ConnectTest, RemovedPeersSlotIsReusedInPlace) {
  peer_unit p("p"), a("a"), b("b"), c("c"), d("d");
  p.point.add_peer(&a.point);
  p.point.add_peer(&b.point);
  p.point.add_peer(&c.point);
  EXPECT_EQ(delivered(p.point), (names{"a", "b", "c"}));
  p.point.remove_peer(&b.point);
  EXPECT_EQ(delivered(p.point), (names{"a", "c"}));
  p.point.add_peer(&d.point);
  EXPECT_EQ(delivered(p.point), (names{"a", "d", "c"}));
  p.point.reset();
}

TEST_F(ConnectTest, FreedSlotsAreReusedLastFreedFirst) {
  peer_unit p("p"), a("a"), b("b"), c("c"), d("d"), e("e"), f("f"), g("g");
  for (peer_unit* u : {&a, &b, &c, &d}) p.point.add_peer(&u->point);
  p.point.remove_peer(&a.point);
  p.point.remove_peer(&c.point);
  p.point.add_peer(&e.point);  // into c's slot
  p.point.add_peer(&f.point);  // into a's slot
  p.point.add_peer(&g.point);  // appended
  EXPECT_EQ(delivered(p.point), (names{"f", "b", "e", "d", "g"}));
  p.point.reset();
}

TEST_F(ConnectTest, ChainsAcrossSeveralBlocksKeepTheirOrder) {
  std::vector<peer_unit> units;
  units.reserve(20);
  names expected;
  peer_unit p("p");
  for (int i = 0; i < 20; ++i) {
    units.emplace_back("u" + std::to_string(i));
    expected.push_back(units.back().name);
  }
  for (auto& u : units) p.point.add_peer(&u.point);
  EXPECT_EQ(delivered(p.point), expected);
  // Remove every third, add three new ones: they take the freed slots, last
  // freed first.
  p.point.remove_peer(&units[2].point);
  p.point.remove_peer(&units[5].point);
  p.point.remove_peer(&units[8].point);
  peer_unit x("x"), y("y"), z("z");
  p.point.add_peer(&x.point);
  p.point.add_peer(&y.point);
  p.point.add_peer(&z.point);
  expected[8] = "x";
  expected[5] = "y";
  expected[2] = "z";
  EXPECT_EQ(delivered(p.point), expected);
  p.point.reset();
}

TEST_F(ConnectTest, OnlyPeerRemovedLeavesAnEmptyChain) {
  const std::int64_t free_at_start = free_chain_blocks();
  peer_unit p("p"), a("a"), b("b"), c("c");
  p.point.connect(&a.point);
  p.point.connect(&b.point);
  p.point.remove_peer(&a.point);
  p.point.remove_peer(&b.point);
  std::uintptr_t chain = p.point.link;
  EXPECT_EQ(chain & 2, 0u);  // still a chain
  EXPECT_EQ(p.point.is_connected(), 0);
  EXPECT_EQ(delivered(p.point), names{});

  p.point.add_peer(&c.point);  // reuses a freed slot: no new slot appended
  EXPECT_EQ(p.point.link, chain);
  EXPECT_EQ(p.point.is_connected(), 1);
  EXPECT_EQ(delivered(p.point), names{"c"});
  p.point.remove_peer(&c.point);

  // disconnect_all on the empty chain tells nobody and gives it back.
  p.point.disconnect_all();
  EXPECT_EQ(p.point.link, unconnected_link());
  EXPECT_EQ(free_chain_blocks(), free_at_start);
  EXPECT_EQ(a.point.is_connected(), 1);  // a's link back was not touched
  EXPECT_EQ(delivered(a.point), names{"p"});
  a.point.reset();
  b.point.reset();
}

connect_point* leaving_from = nullptr;

// However the peers leave (all at once, each by itself, each during a send),
// the chain goes back to the pool once the point is disconnected, and a
// chain that spans several blocks gives all of them back.
TEST_F(ConnectTest, DisconnectAllGivesTheChainBackHoweverThePeersLeft) {
  enum class leaving { all_at_once, one_by_one, during_a_send };
  for (int count : {3, 10}) {
    for (leaving way : {leaving::all_at_once, leaving::one_by_one, leaving::during_a_send}) {
      SCOPED_TRACE(testing::Message() << count << " peers, way " << static_cast<int>(way));
      const std::int64_t free_at_start = free_chain_blocks();
      std::vector<peer_unit> peers;
      peers.reserve(count);
      peer_unit p("p");
      for (int i = 0; i < count; ++i) {
        peers.emplace_back("u" + std::to_string(i));
        p.point.connect(&peers.back().point);
      }
      EXPECT_LT(free_chain_blocks(), free_at_start);
      if (way == leaving::one_by_one) {
        for (peer_unit& u : peers) u.point.disconnect_all();
      } else if (way == leaving::during_a_send) {
        for (peer_unit& u : peers) u.action = [](peer_unit* self) { self->point.disconnect_all(); };
        EXPECT_EQ(delivered(p.point).size(), std::size_t(count));
      }
      if (way != leaving::all_at_once) {
        EXPECT_EQ(p.point.is_connected(), 0);
      }
      p.point.disconnect_all();
      EXPECT_EQ(p.point.link, unconnected_link());
      EXPECT_EQ(free_chain_blocks(), free_at_start);
      for (peer_unit& u : peers) EXPECT_EQ(u.point.link, unconnected_link());
    }
  }
}

// A unit whose owner goes away while it sends (its point is disconnected by
// a peer's handler) ends the send there: the chain already went back.
TEST_F(ConnectTest, PointDisconnectedDuringItsOwnSendEndsTheWalk) {
  const std::int64_t free_at_start = free_chain_blocks();
  peer_unit p("p"), a("a"), b("b"), c("c");
  leaving_from = &p.point;
  p.point.connect(&a.point);
  p.point.connect(&b.point);
  p.point.connect(&c.point);
  a.action = [](peer_unit* self) { self->point.disconnect_all(); };
  b.action = [](peer_unit*) { leaving_from->disconnect_all(); };
  EXPECT_EQ(delivered(p.point), (names{"a", "b"}));
  EXPECT_EQ(p.point.link, unconnected_link());
  EXPECT_EQ(c.point.link, unconnected_link());
  EXPECT_EQ(free_chain_blocks(), free_at_start);
}

// A handler that unlinks the sending point and links it anew (a unit told
// to change its targets while it sends to them): the old walk ends, also
// when the new chain takes the old one's block, and the new peers are not
// called by it. Nested sends of other points go on.
TEST_F(ConnectTest, PointLinkedAnewDuringItsOwnSendEndsTheOldWalk) {
  const std::int64_t free_at_start = free_chain_blocks();
  static peer_unit *x_unit = nullptr, *y_unit = nullptr, *inner_unit = nullptr;
  peer_unit p("p"), a("a"), b("b"), c("c"), x("x"), y("y"), inner("inner"), d("d"), e("e");
  x_unit = &x;
  y_unit = &y;
  inner_unit = &inner;
  leaving_from = &p.point;
  p.point.add_peer(&a.point);
  p.point.add_peer(&b.point);
  p.point.add_peer(&c.point);
  inner.point.add_peer(&d.point);
  inner.point.add_peer(&e.point);
  a.action = [](peer_unit*) {
    leaving_from->reset();
    leaving_from->add_peer(&x_unit->point);
    leaving_from->add_peer(&y_unit->point);
    // Another point's walk inside is not touched.
    command cmd[1] = {command_word(std::int32_t{1000})};
    inner_unit->point.send(cmd);
  };
  EXPECT_EQ(delivered(p.point), (names{"a", "d", "e"}));
  EXPECT_EQ(delivered(p.point), (names{"x", "y"}));
  p.point.reset();
  inner.point.reset();
  EXPECT_EQ(free_chain_blocks(), free_at_start);
}

TEST_F(ConnectTest, SamePeerTwiceIsCalledTwiceAndRemovedOnce) {
  peer_unit p("p"), a("a"), b("b");
  p.point.add_peer(&a.point);
  p.point.add_peer(&b.point);
  p.point.add_peer(&a.point);
  EXPECT_EQ(delivered(p.point), (names{"a", "b", "a"}));
  p.point.remove_peer(&a.point);
  EXPECT_EQ(delivered(p.point), (names{"b", "a"}));
  p.point.reset();
}

TEST_F(ConnectTest, RemovingAPeerThatTheChainLacksChangesNothing) {
  peer_unit p("p"), a("a"), b("b"), stranger("stranger");
  p.point.add_peer(&a.point);
  p.point.add_peer(&b.point);
  std::uintptr_t chain = p.point.link;
  p.point.remove_peer(&stranger.point);
  EXPECT_EQ(p.point.link, chain);
  EXPECT_EQ(delivered(p.point), (names{"a", "b"}));
  p.point.reset();
}

connect_point* sending = nullptr;

TEST_F(ConnectTest, HandlerThatUnlinksItselfDuringSendDoesNotStopDelivery) {
  peer_unit p("p"), a("a"), b("b"), c("c");
  sending = &p.point;
  p.point.connect(&a.point);
  p.point.connect(&b.point);
  p.point.connect(&c.point);
  b.action = [](peer_unit* self) { sending->remove_peer(&self->point); };
  EXPECT_EQ(delivered(p.point), (names{"a", "b", "c"}));
  EXPECT_EQ(delivered(p.point), (names{"a", "c"}));

  // A handler that takes its own point off the network altogether.
  a.action = [](peer_unit* self) { self->point.disconnect_all(); };
  EXPECT_EQ(delivered(p.point), (names{"a", "c"}));
  EXPECT_EQ(delivered(p.point), names{"c"});
  EXPECT_EQ(a.point.is_connected(), 0);
  p.point.reset();
  b.point.reset();
  c.point.reset();
}

std::vector<peer_unit>* block_units = nullptr;

TEST_F(ConnectTest, UnlinkingDuringSendAcrossBlockBoundaries) {
  // Every unit removes itself: each is still reached once, in order, and the
  // walk crosses from each block's last slot into the next block.
  std::vector<peer_unit> units;
  units.reserve(24);
  names expected;
  peer_unit p("p");
  sending = &p.point;
  for (int i = 0; i < 24; ++i) {
    units.emplace_back("u" + std::to_string(i));
    units.back().action = [](peer_unit* self) { sending->remove_peer(&self->point); };
    expected.push_back(units.back().name);
  }
  for (auto& u : units) p.point.add_peer(&u.point);
  EXPECT_EQ(delivered(p.point), expected);
  EXPECT_EQ(p.point.is_connected(), 0);

  p.point.reset();

  // A handler that unlinks a later peer (in another block): it is skipped.
  peer_unit q("q");
  sending = &q.point;
  for (auto& u : units) {
    u.action = nullptr;
    q.point.add_peer(&u.point);
  }
  block_units = &units;
  units[3].action = [](peer_unit*) { sending->remove_peer(&(*block_units)[7].point); };
  expected.erase(expected.begin() + 7);
  EXPECT_EQ(delivered(q.point), expected);
  q.point.reset();
}

TEST_F(ConnectTest, PeerAddedDuringSendIntoANewSlotIsReached) {
  peer_unit p("p"), a("a"), b("b"), late("late");
  sending = &p.point;
  static peer_unit* late_unit = nullptr;
  late_unit = &late;
  p.point.add_peer(&a.point);
  p.point.add_peer(&b.point);
  a.action = [](peer_unit* self) {
    sending->add_peer(&late_unit->point);
    self->action = nullptr;
  };
  EXPECT_EQ(delivered(p.point), (names{"a", "b", "late"}));
  p.point.reset();
}

TEST_F(ConnectTest, DisconnectAllOnThreePeersLeavesTheirOtherLinks) {
  peer_unit p("p"), a("a"), b("b"), c("c"), x("x"), y("y");
  p.point.connect(&a.point);
  p.point.connect(&b.point);
  p.point.connect(&c.point);
  a.point.connect(&x.point);  // a's chain: p, x
  y.point.connect(&c.point);  // c's chain: p, y
  p.point.disconnect_all();
  EXPECT_EQ(calls, names{});  // the peers are told nothing
  EXPECT_EQ(p.point.link, unconnected_link());
  EXPECT_EQ(delivered(p.point), names{});
  EXPECT_EQ(delivered(a.point), names{"x"});
  EXPECT_EQ(b.point.is_connected(), 0);
  EXPECT_EQ(delivered(c.point), names{"y"});
  EXPECT_EQ(delivered(x.point), names{"a"});
  EXPECT_EQ(delivered(y.point), names{"c"});
  for (peer_unit* u : {&a, &c, &x, &y}) u->point.disconnect_all();
  EXPECT_EQ(delivered(x.point), names{});

  // The direct case: both ends become unconnected.
  p.point.connect(&a.point);
  p.point.disconnect_all();
  EXPECT_EQ(p.point.link, unconnected_link());
  EXPECT_EQ(a.point.link, unconnected_link());
}

TEST_F(ConnectTest, ConnectLinksBothWaysOtherFirst) {
  peer_unit p("p"), a("a"), b("b");
  a.point.add_peer(&b.point);
  p.point.connect(&a.point);
  EXPECT_EQ(delivered(a.point), (names{"b", "p"}));
  EXPECT_EQ(delivered(p.point), names{"a"});
  p.point.disconnect_all();
  a.point.reset();
}

TEST_F(ConnectTest, ResetForgetsWithoutTellingAndGivesTheBlocksBack) {
  peer_unit p("p"), a("a"), b("b"), q("q");
  p.point.connect(&a.point);
  p.point.connect(&b.point);
  std::uintptr_t block = p.point.link & connect_chain_pool.block_mask;
  p.point.reset();
  EXPECT_EQ(p.point.link, unconnected_link());
  EXPECT_EQ(delivered(a.point), names{"p"});  // a still links p
  // The freed block is the next one handed out.
  q.point.add_peer(&a.point);
  q.point.add_peer(&b.point);
  EXPECT_EQ(q.point.link & connect_chain_pool.block_mask, block);
  q.point.reset();
  a.point.reset();
  b.point.reset();
}

TEST_F(ConnectTest, IdentifyPeersSendsTheTextToEveryPeer) {
  peer_unit p("p"), a("a"), b("b");
  p.point.add_peer(&a.point);
  p.point.add_peer(&b.point);
  char text[32] = "trail:";
  p.point.identify_peers(text);
  EXPECT_STREQ(text, "trail:ab");
  p.point.reset();
}

std::int32_t code_seen = 0;
std::int32_t record_code(connect_point*, command* cmd) {
  code_seen = command_int(cmd, 0);
  return code_seen + 1;
}

TEST_F(ConnectTest, CallAndCallPointHandlerReachTheOwnHandler) {
  connect_point point;
  point.init(record_code);
  EXPECT_EQ(call_point_handler(&point, msg_type_construct), msg_type_construct + 1);
  EXPECT_EQ(code_seen, msg_type_construct);
  command cmd[1] = {command_word(std::int32_t{-3})};
  EXPECT_EQ(point.call(cmd), -2);
  point.set_handler(null_handler);
  EXPECT_EQ(point.call(cmd), 0);
}

struct owner_unit {
  std::string log;
  static std::int32_t handler(void* owner, command* cmd) {
    auto* unit = static_cast<owner_unit*>(owner);
    if (command_int(cmd, 0) == msg_identify) {
      unit->log += command_ptr<char>(cmd, 1);
      return 0;
    }
    unit->log += "cmd" + std::to_string(command_int(cmd, 0));
    return 9;
  }
};

TEST_F(ConnectTest, OwnerCallbackSendsAndIdentifiesToItsOwner) {
  owner_unit owner;
  owner_callback pair{&owner, owner_unit::handler};
  command cmd[1] = {command_word(std::int32_t{44})};
  EXPECT_EQ(pair.send(cmd), 9);
  char text[] = "text";
  pair.identify(text);
  EXPECT_EQ(owner.log, "cmd44text");
}

}  // namespace
