// The sensor elements in contact: a mover carrying a sensitive sensor
// through an effective sensor's zone (entry and exit commands and switchers,
// once each, at the crossing times), the zone's "on"/"off", "reset" and
// "step_in"/"step_out" with two partners inside, the gravity and the text
// commands relayed to the target, the force field's rate for each flag
// variant, no force left linked once a sensor goes, and units that end
// inside a contact report.
#include <cmath>
#include <string>
#include <vector>

#include "physics/gravity.h"
#include "sensor_support.h"

using namespace sensor_test;

namespace {

class SensorContacts : public SensorFixture {
 protected:
  static vector speed_of(mover_element* m) { return m->body.speed; }
  // A loaded mover's first tick comes one rest interval (2 s) after its
  // load; its short ticks follow from then on.
  static void settle() { run_for(2100); }
};

// The mover starts at x = 0 at 10 per second; the sensors' spheres (2 and
// 11 with the widening) touch while x lies between 37 and 63.
std::vector<std::string> crossing_level(const std::string& entry, const std::string& exit, const std::string& target,
                                        const std::string& in_signal = "in_sig",
                                        const std::string& out_signal = "out_sig") {
  return {active_section(10, "rec", recorder_row, 0, {}),
          active_section(11, "in_sig", recorder_row, 0, {}),
          active_section(12, "out_sig", recorder_row, 0, {}),
          active_section(13, "m", mover_row, 0, mover_lines("1.0", "4"), "0.0,10.0,50.0"),
          active_section(14, "feel", sensitive_row, 0, sensitive_lines(target, "c1", "0", "m"), "0.0,10.0,50.0", "1.0"),
          active_section(15, "zone", effective_row, 0,
                         effective_lines("", entry, exit, "c1", "0", "", "", in_signal, out_signal), "50.0,10.0,50.0",
                         "10.0")};
}

TEST_F(SensorContacts, AMoverCrossingAZoneHearsEntryAndExitOnceEachAtTheCrossingTimes) {
  load_level(crossing_level("on", "off", "rec"), "m feel zone");
  settle();
  auto* m = unit<mover_element>("m");
  tell(&m->head, "set_speed 10 0 0 0");
  // The game clock is rebased now and then: the crossing times are counted
  // in steps of 10 ms.
  recorder* rec = recorder_of("rec");
  std::vector<int> heard_at;
  for (int ms = 10; ms <= 10000; ms += 10) {
    run_for(10);
    while (heard_at.size() < rec->heard.size()) heard_at.push_back(ms);
  }
  ASSERT_EQ(rec->heard.size(), 2u);
  EXPECT_EQ(rec->heard[0].text, "on");
  EXPECT_NEAR(heard_at[0], 3700, 20);
  EXPECT_EQ(rec->heard[1].text, "off");
  EXPECT_NEAR(heard_at[1], 6300, 20);
  EXPECT_EQ(texts(recorder_of("in_sig")), std::vector<std::string>{"on"});
  EXPECT_EQ(texts(recorder_of("out_sig")), std::vector<std::string>{"on"}) << "the exit signal sends on, too";
  EXPECT_EQ(recorder_of("in_sig")->heard[0].time, rec->heard[0].time) << "the message, then the signal";
}

// Two sensitive sensors stand inside a zone that acts while on.
TEST_F(SensorContacts, TwoPartnersInsideHearOnOffResetAndTheReplacedMessages) {
  load_level({active_section(10, "rec1", recorder_row, 0, {}), active_section(11, "rec2", recorder_row, 0, {}),
              active_section(12, "in_sig", recorder_row, 0, {}), active_section(13, "out_sig", recorder_row, 0, {}),
              active_section(20, "a", sensitive_row, 0, sensitive_lines("rec1", "p", "0"), "48.0,10.0,50.0", "1.0"),
              active_section(21, "b", sensitive_row, 0, sensitive_lines("rec2", "p", "0"), "52.0,10.0,50.0", "1.0"),
              active_section(22, "zone", effective_row, 0,
                             effective_lines("", "enter", "leave", "player", "1", "", "", "in_sig", "out_sig"),
                             "50.0,10.0,50.0", "10.0")},
             "a b zone");
  auto* zone = unit<effective_sensor_element>("zone");
  recorder* rec1 = recorder_of("rec1");
  recorder* rec2 = recorder_of("rec2");
  run_for(100);
  EXPECT_TRUE(rec1->heard.empty()) << "off after loading";
  tell(&zone->base.head, "on");
  run_for(100);
  EXPECT_EQ(texts(rec1), std::vector<std::string>{"enter"});
  EXPECT_EQ(texts(rec2), std::vector<std::string>{"enter"});
  EXPECT_EQ(recorder_of("in_sig")->heard.size(), 2u) << "once per partner";
  // New messages: the exit one reaches those inside, the entry one only
  // new contacts (here after "reset").
  tell(&zone->base.head, "step_in hello, world 2");
  tell(&zone->base.head, "step_out");
  tell(&zone->base.head, "reset");
  run_for(100);
  EXPECT_EQ(texts(rec1), (std::vector<std::string>{"enter", "", "hello, world 2"}));
  EXPECT_EQ(texts(rec2), (std::vector<std::string>{"enter", "", "hello, world 2"}));
  EXPECT_EQ(recorder_of("out_sig")->heard.size(), 2u);
  EXPECT_EQ(recorder_of("in_sig")->heard.size(), 4u);
  tell(&zone->base.head, "step_out bye");
  tell(&zone->base.head, "off");
  EXPECT_EQ(texts(rec1).back(), "bye");
  EXPECT_EQ(texts(rec2).back(), "bye");
  EXPECT_EQ(recorder_of("out_sig")->heard.size(), 4u);
  tell(&zone->base.head, "reset");
  run_for(100);
  EXPECT_EQ(rec1->heard.size(), 4u) << "an inactive zone has nothing to reset";
}

// One mover with two sensitive sensors: one senses gravity while on, the
// other relays the zone's text command.
TEST_F(SensorContacts, ASensitiveSensorRelaysCommandsAndGravityToItsTarget) {
  load_level({active_section(10, "m", mover_row, 0, mover_lines("1.0", "4"), "50.0,10.0,50.0"),
              active_section(11, "falls", sensitive_row, 0, sensitive_lines("m", "g", "1", "m"), "50.0,10.0,50.0",
                             "1.0"),
              active_section(12, "hears", sensitive_row, 0, sensitive_lines("m", "c2", "1", "m"), "50.0,10.0,50.0",
                             "1.0"),
              active_section(13, "zone", effective_row, 0,
                             effective_lines("", "set_speed 5 0 0 0", "", "c2", "0"),
                             "50.0,10.0,50.0", "1000.0")},
             "m falls hears zone");
  settle();
  auto* m = unit<mover_element>("m");
  run_for(200);
  EXPECT_EQ(speed_of(m).x, 0.0f) << "not sensing yet";
  tell(element_of("hears"), "on");
  run_for(200);
  EXPECT_NEAR(speed_of(m).x, 0.005f, 1e-6f) << "the zone's entry command reached the mover";
  EXPECT_EQ(speed_of(m).y, 0.0f);
  EXPECT_FALSE(m->body.force_point.is_connected());
  tell(element_of("falls"), "on");
  EXPECT_TRUE(m->body.force_point.is_connected()) << "the gravity is among the mover's forces";
  run_for(100);
  const float y0 = speed_of(m).y;
  run_for(200);
  EXPECT_NEAR(speed_of(m).y - y0, gravity.force.y * 200.0f, 1e-5f);
  tell(element_of("falls"), "off");
  EXPECT_FALSE(m->body.force_point.is_connected());
  const float y1 = speed_of(m).y;
  run_for(200);
  EXPECT_EQ(speed_of(m).y, y1) << "no gravity once off";
}

// The field's centre lies above the body; the direction chunk "to" to the
// right of the body: from the sensor the force points down and right, from
// the body straight right. "gyorsulas" 1000 is 0.001 per ms squared.
TEST_F(SensorContacts, AFieldRaisesTheBodysSpeedByItsRateForEveryMillisecondInside) {
  const float r = 0.001f, d = 1.0f / std::sqrt(2.0f);
  struct row {
    const char* flags;
    const char* mass;
    const char* senses;
    const char* maximum;
    vector rise;  // over 200 ms, gravity not included
    bool falls;   // gravity adds to the rise
    float cap;    // >= 0: the speed's length afterwards
    const char* acceleration = "1000";
    const char* to = "200.0,10.0,50.0";  // the direction chunk
  } rows[] = {
      {"0", "1.0", "s", "0", {200 * r * d, -200 * r * d, 0.0f}, false, -1.0f},
      {"1", "1.0", "s", "0", {200 * r * d, -200 * r * d, 0.0f}, false, -1.0f},
      {"4", "2.0", "s", "0", {100 * r * d, -100 * r * d, 0.0f}, false, -1.0f},
      {"16", "1.0", "s", "0", {200 * r, 0.0f, 0.0f}, false, -1.0f},
      {"17", "1.0", "s", "0", {200 * r * d, -200 * r * d, 0.0f}, false, -1.0f},
      {"0", "1.0", "g s", "0", {200 * r * d, -200 * r * d, 0.0f}, true, -1.0f},
      {"8", "1.0", "g s", "0", {200 * r * d, -200 * r * d, 0.0f}, false, -1.0f},
      {"2", "1.0", "s", "50", {0.0f, 0.0f, 0.0f}, false, 0.05f},
      // A cap of 0 stops the body at every tick, gravity and all.
      {"2", "1.0", "g s", "0", {0.0f, 0.0f, 0.0f}, false, 0.0f},
      // A negative magnitude pushes away from the direction chunk.
      {"16", "1.0", "s", "0", {-200 * r, 0.0f, 0.0f}, false, -1.0f, "-1000"},
      // The direction chunk at the body's own place gives no direction.
      {"16", "1.0", "s", "0", {0.0f, 0.0f, 0.0f}, false, -1.0f, "1000", "100.0,10.0,50.0"},
  };
  int n = 0;
  for (const row& c : rows) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " senses " << c.senses << " row " << n);
    const std::string body = "m" + std::to_string(n), feel = "f" + std::to_string(n), field = "x" + std::to_string(n);
    load_level({active_section(10, body, mover_row, 0, mover_lines(c.mass, "4"), "100.0,10.0,50.0"),
                active_section(11, "to", mover_row, 0, {}, c.to),
                active_section(12, feel, sensitive_row, 0, sensitive_lines(body, c.senses, "0", body),
                               "100.0,10.0,50.0", "1.0"),
                active_section(13, field, force_row, 0,
                               force_lines("", "to", c.acceleration, c.maximum, c.flags, "s", "0"),
                               "100.0,110.0,50.0", "500.0")},
               body + " " + feel + " " + field);
    auto* m = unit<mover_element>(body);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(unit<force_sensor_element>(field)->acceleration, std::stof(c.acceleration) / 1000000.0f);
    settle();
    const vector v0 = speed_of(m);
    run_for(200);
    const vector v1 = speed_of(m);
    if (c.cap >= 0.0f) {
      EXPECT_NEAR(std::sqrt(v1.x * v1.x + v1.y * v1.y + v1.z * v1.z), c.cap, 1e-6f);
    } else {
      const float g = c.falls ? gravity.force.y * 200.0f : 0.0f;
      EXPECT_NEAR(v1.x - v0.x, c.rise.x, 1e-5f);
      EXPECT_NEAR(v1.y - v0.y, c.rise.y + g, 1e-5f);
      EXPECT_NEAR(v1.z - v0.z, c.rise.z, 1e-5f);
    }
    restart();
    ++n;
  }
}

// The sensitive sensor goes first, or the field: either way the body keeps
// no link to a force that is gone, and it ticks on.
TEST_F(SensorContacts, NoForceStaysLinkedToTheBodyWhenASensorGoes) {
  for (const char* ending : {"feel", "field"}) {
    SCOPED_TRACE(ending);
    load_level(body_and_field_level("g s", force_lines("", "to", "1000", "0", "0", "s", "0"), "100.0,110.0,50.0"),
               "m feel field");
    auto* m = unit<mover_element>("m");
    settle();
    ASSERT_TRUE(m->body.force_point.is_connected());
    tell(element_of(ending), "terminate");
    EXPECT_EQ(element_of(ending), nullptr);
    if (std::string(ending) == "feel") {
      EXPECT_FALSE(m->body.force_point.is_connected()) << "neither the field's force nor the gravity";
    } else {
      EXPECT_TRUE(m->body.force_point.is_connected()) << "the gravity stays";
      tell(element_of("feel"), "terminate");
      EXPECT_FALSE(m->body.force_point.is_connected());
    }
    const float x = m->body.speed.x;
    run_for(300);
    EXPECT_EQ(m->body.speed.x, x) << "nothing pushes it any more";
    restart();
  }
}

// A unit ends inside a contact report: the zone's entry or exit message is
// "terminate", relayed by the crossing sensitive sensor to its target. The
// target is the mover that carries it (the partner's body), the zone itself
// or the sensitive sensor itself. Whatever ended is gone, the rest goes on.
TEST_F(SensorContacts, AUnitThatEndsInsideAContactReportIsGoneAndTheRestGoesOn) {
  struct row {
    bool on_entry;
    const char* target;
  } rows[] = {{true, "m"}, {true, "zone"}, {true, "feel"}, {false, "m"}, {false, "zone"}, {false, "feel"}};
  for (const row& c : rows) {
    SCOPED_TRACE(testing::Message() << (c.on_entry ? "entry " : "exit ") << c.target);
    load_level(crossing_level(c.on_entry ? "terminate" : "", c.on_entry ? "" : "terminate", c.target), "m feel zone");
    settle();
    tell(element_of("m"), "set_speed 10 0 0 0");
    run_for(c.on_entry ? 4000 : 7000);
    EXPECT_EQ(element_of(c.target), nullptr) << "ended";
    for (const char* name : {"m", "feel", "zone"}) {
      if (std::string(name) == c.target) continue;
      EXPECT_NE(element_of(name), nullptr) << name;
    }
    EXPECT_EQ(recorder_of("in_sig")->heard.size(), 1u);
    run_for(5000);
    restart();
  }
}

}  // namespace

namespace {

// A field linked directly to one sensitive sensor ("erzekelo") meets it
// through the link and compares the bits as they stand: its "stream" bit is
// the "contact1" bit of the other category. Its "select" line decides
// whether it also meets the bodies of the rooms: a "stream" field does, a
// "direct" one does not.
TEST_F(SensorContacts, ADirectlyLinkedFieldPushesItsPartnerAndTheRoomsOnlyWithoutDirect) {
  for (const char* select : {"s", "direct"}) {
    SCOPED_TRACE(select);
    const bool direct = std::string(select) == "direct";
    load_level({active_section(10, "m", mover_row, 0, mover_lines("1.0", "4"), "100.0,10.0,50.0"),
                active_section(11, "other", mover_row, 0, mover_lines("1.0", "4"), "100.0,10.0,60.0"),
                active_section(12, "to", mover_row, 0, {}, "200.0,10.0,50.0"),
                active_section(13, "feel", sensitive_row, 0, sensitive_lines("m", "c1", "0", "m"), "100.0,10.0,50.0",
                               "1.0"),
                active_section(14, "other_feel", sensitive_row, 0, sensitive_lines("other", "s", "0", "other"),
                               "100.0,10.0,60.0", "1.0"),
                active_section(15, "field", force_row, 0, force_lines("feel", "to", "1000", "0", "0", select, "0"),
                               "100.0,10.0,50.0", "500.0")},
               "m other feel other_feel field");
    EXPECT_EQ(unit<force_sensor_element>("field")->base.volume.direct_only, direct ? 1u : 0u);
    settle();
    run_for(200);
    EXPECT_GT(unit<mover_element>("m")->body.speed.x, 0.0f);
    if (direct) {
      EXPECT_EQ(unit<mover_element>("other")->body.speed.x, 0.0f);
    } else {
      EXPECT_GT(unit<mover_element>("other")->body.speed.x, 0.0f);
    }
    restart();
  }
}

// A sensor that follows another sensor element rides on what that one rides
// on (the followed one is built by the follow line, riding already); the
// mover starts at the place of the first rider, the followed sensor ignores
// the second one's.
TEST_F(SensorContacts, ASensorFollowingASensorRidesOnItsMover) {
  load_level({active_section(10, "rec", recorder_row, 0, {}),
              active_section(11, "m", mover_row, 0, mover_lines("1.0", "4"), "0.0,0.0,0.0"),
              active_section(12, "first", sensitive_row, 0, sensitive_lines("rec", "c1", "0", "m"), "5.0,0.0,0.0",
                             "1.0"),
              active_section(13, "second", sensitive_row, 0, sensitive_lines("rec", "c2", "0", "first"), "9.0,0.0,0.0",
                             "1.0")},
             "second");
  const auto x_of = [&](const char* name) {
    command answer[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
    element_of(name)->chunk_point.call(answer);
    return command_float(answer, 1);
  };
  settle();
  tell(element_of("m"), "set_speed 10 0 0 0");
  run_for(1000);
  EXPECT_NEAR(x_of("first"), x_of("m"), 1e-4f);
  EXPECT_NEAR(x_of("second"), x_of("m"), 1e-4f);
  EXPECT_NEAR(x_of("m"), 15.0f, 1e-3f);
}

}  // namespace

namespace {

// A zone riding on a mover ends when the mover does: the mover is told to
// end while a sensitive sensor stands inside, the zone's contacts end as its
// carrier goes, and its exit message, relayed back to it, ends the zone
// inside that very end of contacts.
TEST_F(SensorContacts, AZoneThatEndsWhileItsCarrierTakesItsContactsAwayIsGone) {
  load_level({active_section(10, "in_sig", recorder_row, 0, {}), active_section(11, "out_sig", recorder_row, 0, {}),
              active_section(12, "carrier", mover_row, 0, mover_lines("1.0", "4"), "50.0,10.0,50.0"),
              active_section(13, "feel", sensitive_row, 0, sensitive_lines("zone", "c1", "0"), "50.0,10.0,50.0",
                             "1.0"),
              active_section(14, "zone", effective_row, 0,
                             effective_lines("", "", "terminate", "c1", "0", "carrier", "", "in_sig", "out_sig"),
                             "50.0,10.0,50.0", "10.0")},
             "carrier feel zone");
  settle();
  run_for(200);
  ASSERT_EQ(recorder_of("in_sig")->heard.size(), 1u);
  tell(element_of("carrier"), "terminate");
  EXPECT_EQ(element_of("carrier"), nullptr);
  EXPECT_EQ(element_of("zone"), nullptr);
  EXPECT_NE(element_of("feel"), nullptr);
  run_for(500);
}

}  // namespace

namespace {

// Two fields over one body each attach their own force; the one switched
// off takes only its own away.
TEST_F(SensorContacts, TwoFieldsPushTogetherAndEachTakesOnlyItsOwnForceAway) {
  load_level({active_section(10, "m", mover_row, 0, mover_lines("1.0", "4"), "100.0,10.0,50.0"),
              active_section(11, "to", mover_row, 0, {}, "200.0,10.0,50.0"),
              active_section(12, "feel", sensitive_row, 0, sensitive_lines("m", "s", "0", "m"), "100.0,10.0,50.0",
                             "1.0"),
              active_section(13, "east", force_row, 0, force_lines("", "to", "1000", "0", "1", "s", "1"),
                             "100.0,10.0,50.0", "500.0"),
              active_section(14, "also_east", force_row, 0, force_lines("", "to", "1000", "0", "1", "s", "0"),
                             "100.0,10.0,50.0", "500.0")},
             "m feel east also_east");
  auto* m = unit<mover_element>("m");
  tell(element_of("east"), "on");
  settle();
  const float x0 = m->body.speed.x;
  run_for(200);
  EXPECT_NEAR(m->body.speed.x - x0, 0.4f, 1e-5f) << "both fields";
  tell(element_of("east"), "off");
  const float x1 = m->body.speed.x;
  run_for(200);
  EXPECT_NEAR(m->body.speed.x - x1, 0.2f, 1e-5f) << "the other field only";
  tell(element_of("also_east"), "terminate");
  EXPECT_FALSE(m->body.force_point.is_connected());
}

}  // namespace

namespace {

// The longest text a parameter line holds (259 characters) goes to the
// partner whole.
TEST_F(SensorContacts, AnEntryMessageOfTheLongestLineReachesThePartnerWhole) {
  std::string longest;
  while (longest.size() < 259) longest += longest.size() % 10 == 9 ? ' ' : char('a' + longest.size() % 10);
  ASSERT_EQ(longest.size(), 259u);
  load_level({active_section(10, "rec", recorder_row, 0, {}),
              active_section(11, "feel", sensitive_row, 0, sensitive_lines("rec", "c3", "0"), "50.0,10.0,50.0", "1.0"),
              active_section(12, "zone", effective_row, 0, effective_lines("", longest, "", "c3", "0"),
                             "50.0,10.0,50.0", "10.0")},
             "feel zone");
  EXPECT_EQ(unit<effective_sensor_element>("zone")->entry_message, longest);
  run_for(100);
  ASSERT_EQ(recorder_of("rec")->heard.size(), 1u);
  EXPECT_EQ(recorder_of("rec")->heard[0].text, longest);
}

}  // namespace
