/*
 * Checks the connector of eight points that lets the units of a room talk to each other. Units
 * link their single point to one of the room's points; a command sent by a unit goes to the
 * handler of that room point, which passes it on along the point's own links, and each unit
 * reached writes a line into a shared log. The tests compare this log, the answers and the links
 * that remain. Links run both ways, so the room has to let go of its units while they still exist.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "connect_pool.h"
#include "core/connector8.h"
#include "core/messages.h"
#include "report_capture.h"

namespace {

// Entries have the form name:code, in the order of delivery. The log outlives a single test, so
// SetUp empties it.
std::vector<std::string> heard;

// A unit of a room: one point, which it links to one of the connector's
// points and through which it also sends.
struct room_unit {
  connect_point point;
  std::string name;
  std::int32_t answer;

  explicit room_unit(std::string n, std::int32_t a = 0) : name(std::move(n)), answer(a) { point.init(handler); }

  static std::int32_t handler(connect_point* point, command* cmd) {
    // The handler is given only the point; the point's offset inside room_unit leads back to the
    // unit that holds it.
    room_unit* unit = unit_of<room_unit>(point, offsetof(room_unit, point));
    // Logs every command without exception, so an empty log proves that no unit was told anything.
    heard.push_back(unit->name + ":" + std::to_string(command_int(cmd, 0)));
    return unit->answer;
  }
};

class Connector8Test : public connect_pool_test {
 protected:
  void SetUp() override {
    // Has to come first: it sets up the memory system whose pool supplies the chains for points
    // with several peers.
    connect_pool_test::SetUp();
    heard.clear();
    room.construct();
  }
  using names = std::vector<std::string>;
  // Outlives the units, which are locals of the test bodies. A test that links units therefore
  // ends with room.disconnect_all(), which also clears the links in the units' points.
  connector8 room;
};

TEST_F(Connector8Test, ConstructGivesRelaysOnPoints0To4AndEmptyHandlersOn5To7) {
  EXPECT_EQ(room.points[0].handler, connector8_relay<0>);
  EXPECT_EQ(room.points[4].handler, connector8_relay<4>);
  for (int i = 5; i < 8; ++i) EXPECT_EQ(room.points[i].handler, empty_connect_handler);
  for (const connect_point& p : room.points) EXPECT_EQ(p.link, unconnected_link());
}

TEST_F(Connector8Test, CommandSentIntoAPointReachesEveryUnitOnItTheSenderIncluded) {
  room_unit a("a"), b("b"), c("c"), other("other");
  room.connect(2, &a.point);
  room.connect(2, &b.point);
  room.connect(2, &c.point);
  room.connect(3, &other.point);
  command cmd[1] = {command_word(std::int32_t{1367})};
  // The path is b's point, the relay of point 2, then the chain a, b, c of point 2, so b hears its
  // own command. The unit on point 3 hears nothing.
  EXPECT_EQ(b.point.send(cmd), 0);  // b's direct link to point 2; point 2's chain answers 0
  EXPECT_EQ(heard, (names{"a:1367", "b:1367", "c:1367"}));
  room.disconnect_all();  // before the units go
}

TEST_F(Connector8Test, SendToPointAndSendCode) {
  room_unit a("a", 5), b("b", 6);
  room.connect(0, &a.point);
  EXPECT_EQ(room.send_code(0, 1368), 5);  // a direct link answers the peer's result
  // The second unit turns point 0's direct link into a chain, so the answer changes from a's 5 to
  // 0.
  room.connect(0, &b.point);
  command cmd[1] = {command_word(std::int32_t{1367})};
  EXPECT_EQ(room.send_to_point(0, cmd), 0);
  EXPECT_EQ(heard, (names{"a:1368", "a:1367", "b:1367"}));
  heard.clear();
  // -1 and 8 lie just outside the points 0 to 7: nothing is delivered and the answer is 0.
  EXPECT_EQ(room.send_code(-1, 1), 0);
  EXPECT_EQ(room.send_code(8, 1), 0);
  EXPECT_EQ(heard, names{});
  room.disconnect_all();  // before the units go
}

TEST_F(Connector8Test, RelayToPointPassesTheInnerCommandToAnotherPoint) {
  room_unit sender("sender"), x("x"), y("y");
  room.connect(1, &sender.point);
  room.connect(3, &x.point);
  room.connect(3, &y.point);
  command inner[1] = {command_word(std::int32_t{777})};
  // Word 1 is the number of the target point and word 2 the address of the inner command. Sent
  // into point 1, it makes point 3 deliver 777; the sender on point 1 gets neither command.
  command relay[3] = {command_word(std::int32_t{msg_relay_to_point}), command_word(std::int32_t{3}),
                      command_word(inner)};
  sender.point.send(relay);
  EXPECT_EQ(heard, (names{"x:777", "y:777"}));
  room.disconnect_all();  // before the units go
}

TEST_F(Connector8Test, IndexMinus1AndIndicesOutsideTheConnectorLinkNothing) {
  room_unit a("a");
  room.connect(-1, &a.point);
  room.connect(8, &a.point);
  room.connect(-7, &a.point);
  EXPECT_EQ(a.point.link, unconnected_link());
  for (const connect_point& p : room.points) EXPECT_EQ(p.link, unconnected_link());
  room.disconnect_all();  // before the units go
}

TEST_F(Connector8Test, DisconnectAllUnlinksEveryUnitAndKeepsTheirOtherLinks) {
  room_unit a("a"), b("b"), c("c"), d("d");
  room.connect(0, &a.point);
  room.connect(0, &b.point);
  room.connect(4, &c.point);
  // c now has a chain of two peers, point 4 and d. Only the first may go when the room
  // disconnects, so the later send still reaches d.
  c.point.connect(&d.point);
  room.disconnect_all();
  for (const connect_point& p : room.points) EXPECT_EQ(p.link, unconnected_link());
  EXPECT_EQ(a.point.is_connected(), 0);
  EXPECT_EQ(b.point.is_connected(), 0);
  EXPECT_EQ(heard, names{});
  command cmd[1] = {command_word(std::int32_t{9})};
  c.point.send(cmd);
  EXPECT_EQ(heard, names{"d:9"});
  c.point.disconnect_all();
}

TEST_F(Connector8Test, DisconnectAllGivesBackTheChainsOfPointsWhoseUnitsLeft) {
  const std::int64_t free_at_start = free_chain_blocks();
  room_unit a("a"), b("b"), c("c");
  room.connect(2, &a.point);
  room.connect(2, &b.point);
  room.connect(3, &c.point);
  a.point.disconnect_all();  // the units of point 2 leave the room first
  b.point.disconnect_all();
  // No peer is left, yet the point still holds its emptied chain. room.disconnect_all() has to
  // return that too, or the count of free blocks at the end falls short.
  EXPECT_EQ(room.points[2].is_connected(), 0);
  room.disconnect_all();
  for (const connect_point& p : room.points) EXPECT_EQ(p.link, unconnected_link());
  EXPECT_EQ(c.point.link, unconnected_link());
  EXPECT_EQ(free_chain_blocks(), free_at_start);
}

TEST_F(Connector8Test, EmptyPointsAnswerIdentifyWithTheirLabels) {
  char text[64] = "x <-  ";
  room.points[6].identify_peers(text);  // unconnected: nobody
  EXPECT_STREQ(text, "x <-  ");
  command identify[2] = {command_word(std::int32_t{msg_identify}), command_word(text)};
  // call runs the point's own handler, whereas identify_peers above addressed its peers. The label
  // is appended to the text, not written over it.
  room.points[6].call(identify);
  EXPECT_STREQ(text, "x <-  system:: connect ");
  std::strcpy(text, "");
  EXPECT_EQ(empty_owner_handler(nullptr, identify), 0);
  EXPECT_STREQ(text, "system:: connect ");
}

TEST_F(Connector8Test, AnythingElseSentToAnEmptyPointEndsInE5203) {
  room_unit a("a");
  room.connect(5, &a.point);
  EXPECT_REPORT("system:: connect:: Ures kapcsolat kezelo fuggvenyt hivtak ! ",
                "system:: connect:: Error code: E5203", {
                  command cmd[1] = {command_word(std::int32_t{1367})};
                  a.point.send(cmd);
                });
  EXPECT_REPORT("system:: connect:: Ures kapcsolat kezelo fuggvenyt hivtak ! ", nullptr,
                call_point_handler(&room.points[7], msg_memory_release));
  room.disconnect_all();  // before the units go
}

TEST_F(Connector8Test, EmptyOwnerHandlerEndsInE5204) {
  // The owner is null, so the handler has to do its work without one.
  owner_callback pair{nullptr, empty_owner_handler};
  EXPECT_REPORT("system:: connect:: Ures kapcsolat kezelo fuggvenyt hivtak (direct kapcsolat) ! ",
                "system:: connect:: Error code: E5204", {
                  command cmd[1] = {command_word(std::int32_t{35})};
                  pair.send(cmd);
                });
}

}  // namespace
