// The sensor elements as they come and go: a zone that ends with partners
// inside, a field over two bodies of which one leaves, a sensor whose
// ridden sensor is still loading, units that end inside the commands that
// end contacts ("off", "reset") and a peer that leaves inside another's
// report, either end of a direct link going first, and the refusals of a
// negative speed maximum and of a direct link to a mover.
#include <string>
#include <vector>

#include "sensor_support.h"

using namespace sensor_test;

namespace {

class SensorLifecycle : public SensorFixture {
 protected:
  static void settle() { run_for(2100); }
  static float x_of(const char* name) {
    command answer[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
    element_of(name)->chunk_point.call(answer);
    return command_float(answer, 1);
  }
};

// The zone's switchers go before its sensor: the partner inside still gets
// the exit message, the exit signal no longer fires.
TEST_F(SensorLifecycle, AZoneThatEndsSendsTheExitMessageToThoseInsideButNoSignal) {
  load_level({active_section(10, "rec", recorder_row, 0, {}), active_section(11, "in_sig", recorder_row, 0, {}),
              active_section(12, "out_sig", recorder_row, 0, {}),
              active_section(13, "feel", sensitive_row, 0, sensitive_lines("rec", "c1", "0"), "50.0,10.0,50.0", "1.0"),
              active_section(14, "zone", effective_row, 0,
                             effective_lines("", "in", "out", "c1", "0", "", "", "in_sig", "out_sig"),
                             "50.0,10.0,50.0", "10.0")},
             "feel zone");
  run_for(100);
  ASSERT_EQ(texts(recorder_of("rec")), std::vector<std::string>{"in"});
  tell(element_of("zone"), "terminate");
  EXPECT_EQ(element_of("zone"), nullptr);
  EXPECT_EQ(texts(recorder_of("rec")), (std::vector<std::string>{"in", "out"}));
  EXPECT_EQ(recorder_of("in_sig")->heard.size(), 1u);
  EXPECT_TRUE(recorder_of("out_sig")->heard.empty());
  run_for(100);
}

// Two bodies in one field ("gyorsulas" 1: 0.000001 per ms squared, slow
// enough to stay inside): the one that moves out loses the force, the
// other keeps it; "off" (while on) takes it from the one inside, "on" gives
// it back.
TEST_F(SensorLifecycle, AFieldKeepsPushingTheBodyThatStaysWhenAnotherLeaves) {
  load_level({active_section(10, "stays", mover_row, 0, mover_lines("1.0", "4"), "100.0,10.0,50.0"),
              active_section(11, "leaves", mover_row, 0, mover_lines("1.0", "4"), "100.0,10.0,60.0"),
              active_section(12, "to", mover_row, 0, {}, "100.0,10.0,-950.0"),
              active_section(13, "f1", sensitive_row, 0, sensitive_lines("stays", "s", "0", "stays"),
                             "100.0,10.0,50.0", "1.0"),
              active_section(14, "f2", sensitive_row, 0, sensitive_lines("leaves", "s", "0", "leaves"),
                             "100.0,10.0,60.0", "1.0"),
              active_section(15, "field", force_row, 0, force_lines("", "to", "1", "0", "1", "s", "1"),
                             "100.0,10.0,50.0", "20.0")},
             "stays leaves f1 f2 field");
  auto* stays = unit<mover_element>("stays");
  auto* leaves = unit<mover_element>("leaves");
  tell(element_of("field"), "on");
  settle();
  ASSERT_TRUE(leaves->body.force_point.is_connected());
  // Out along x, across the field's edge (radius 21 and 2 with the
  // widening).
  tell(&leaves->head, "set_speed 100 0 0 0");
  run_for(500);
  EXPECT_FALSE(leaves->body.force_point.is_connected()) << "outside the field";
  const float z = leaves->body.speed.z;
  const float stays_z = stays->body.speed.z;
  run_for(200);
  EXPECT_EQ(leaves->body.speed.z, z);
  EXPECT_NEAR(stays->body.speed.z - stays_z, -0.0002f, 1e-7f) << "still pushed";
  tell(element_of("field"), "off");
  EXPECT_FALSE(stays->body.force_point.is_connected());
  tell(element_of("field"), "on");
  run_for(100);
  EXPECT_TRUE(stays->body.force_point.is_connected());
  EXPECT_FALSE(leaves->body.force_point.is_connected());
}

// A sensitive sensor named by a zone's "erzekelo" line rides on the zone,
// which rides on a mover. The zone loads the sensor from its first line,
// before its own "follow" line: the sensor finds nothing to ride on yet and
// stands still at its own place, while the zone moves with the mover.
TEST_F(SensorLifecycle, ASensorFollowingASensorThatIsStillLoadingStandsStill) {
  load_level({active_section(10, "rec", recorder_row, 0, {}),
              active_section(11, "m", mover_row, 0, mover_lines("1.0", "4"), "0.0,0.0,0.0"),
              active_section(12, "zone", effective_row, 0, effective_lines("feel", "", "", "c1", "0", "m"),
                             "5.0,0.0,0.0", "1.0"),
              active_section(13, "feel", sensitive_row, 0, sensitive_lines("rec", "c1", "0", "zone"), "30.0,0.0,0.0",
                             "1.0")},
             "zone");
  EXPECT_FALSE(unit<sensitive_sensor_element>("feel")->base.follow_point.is_connected());
  settle();
  tell(element_of("m"), "set_speed 10 0 0 0");
  run_for(1000);
  EXPECT_NEAR(x_of("zone"), 15.0f, 1e-3f);
  EXPECT_EQ(x_of("feel"), 30.0f);
}

// An element ends inside a command of its own that ends contacts, or a
// sensor's peer ends inside the other's report. The sensitive sensor
// "feel" stands in "zone" and in "zone2"; the zones' messages are relayed
// to feel's target. Contacts begin at the next step after "on".
TEST_F(SensorLifecycle, UnitsThatEndInsideCommandsThatEndContactsAreGoneAndTheRestGoesOn) {
  struct row {
    const char* what;
    const char* target;  // feel's target
    const char* feel_when;
    const char* zone_entry;
    const char* zone_exit;
    const char* zone_when;
    const char* to;                     // the element told
    std::vector<const char*> commands;  // in order, a step after each
    const char* gone;
    const char* entry_signal = "";  // zone's
  } rows[] = {
      {"the zone ends in its own off", "zone", "0", "", "terminate", "1", "zone", {"on", "off"}, "zone"},
      {"the zone ends in its own reset", "zone", "0", "", "terminate", "0", "zone", {"reset"}, "zone"},
      {"the sensor ends in its own off", "feel", "1", "", "terminate", "0", "feel", {"on", "off"}, "feel"},
      {"the other zone ends inside the zone's begin", "zone2", "0", "terminate", "", "1", "zone", {"on"}, "zone2"},
      {"the other zone ends inside the zone's end", "zone2", "0", "", "terminate", "1", "zone", {"on", "off"},
       "zone2"},
      // Nothing ends: a contact's own begin switches one of its sensors off.
      {"the zone switches itself off inside its begin", "zone", "0", "off", "", "1", "zone", {"on"}, nullptr},
      {"the sensor switches itself off inside the zone's begin", "feel", "1", "off", "", "0", "feel", {"on"},
       nullptr},
      {"the zone's entry signal switches it off inside its begin", "zone2", "0", "", "", "2", "zone", {}, nullptr,
       "zone"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    load_level({active_section(10, "pass", recorder_row, 0, {}),
                active_section(11, "feel", sensitive_row, 0, sensitive_lines(c.target, "c1", c.feel_when),
                               "50.0,10.0,50.0", "1.0"),
                active_section(12, "zone", effective_row, 0,
                               effective_lines("", c.zone_entry, c.zone_exit, "c1", c.zone_when, "", "", c.entry_signal,
                                               "", "pass"),
                               "50.0,10.0,50.0", "10.0"),
                active_section(13, "zone2", effective_row, 0, effective_lines("", "", "", "c1", "0"),
                               "50.0,10.0,50.0", "10.0")},
               "feel zone zone2");
    run_for(100);
    for (const char* command_text : c.commands) {
      ASSERT_NE(element_of(c.to), nullptr) << command_text;
      tell(element_of(c.to), command_text);
      run_for(100);
    }
    if (c.gone != nullptr) {
      EXPECT_EQ(element_of(c.gone), nullptr);
    }
    for (const char* name : {"feel", "zone", "zone2"}) {
      if (c.gone != nullptr && std::string(name) == c.gone) continue;
      EXPECT_NE(element_of(name), nullptr) << name;
    }
    if (c.gone == nullptr) {
      EXPECT_EQ(unit<sensor_element_base>(c.to)->volume.active, 0u) << "switched off";
      tell(element_of(c.to), "on");
      run_for(100);
    }
    run_for(500);
    restart();
  }
}

// A field's target ends while it is pushed, then the field goes too.
TEST_F(SensorLifecycle, ABodyThatEndsInsideAFieldAndThenTheFieldLeaveNothingBehind) {
  load_level(body_and_field_level("g s", force_lines("", "to", "1000", "0", "0", "s", "0"), "100.0,110.0,50.0"),
             "m feel field");
  settle();
  tell(element_of("m"), "terminate");
  EXPECT_EQ(element_of("m"), nullptr);
  run_for(300);
  tell(element_of("field"), "off");
  tell(element_of("feel"), "off");
  tell(element_of("field"), "terminate");
  tell(element_of("feel"), "terminate");
  EXPECT_EQ(element_of("feel"), nullptr);
  run_for(100);
}

// "flags" bit 1 with a negative "sebesseg_maximum" is refused by the force;
// an "erzekelo" that names no sensitive sensor by the element it names.
TEST_F(SensorLifecycle, ANegativeSpeedMaximumAndADirectLinkToAMoverAreRefused) {
  write_temp_file("level.vesk", level_text({active_section(11, "m", mover_row, 0, {}),
                                            active_section(20, "x", force_row, 0,
                                                           force_lines("", "m", "1", "-500", "2", "s", "0"))}));
  EXPECT_REPORT("physics:: simple force:: set_speed_maximum: Nem lehet negativ !  \n\n <-  game element:: force sensor "
                "\n <-  project file:: chunk(name: level.vesk/x id: 20) ",
                "physics:: simple force:: Error code: E4205", {
                  hold("level.vesk/Vesk_scene");
                  hold("level.vesk/x");
                });
  write_temp_file("level.vesk", level_text({active_section(11, "m", mover_row, 0, {}),
                                            active_section(20, "x", effective_row, 0,
                                                           effective_lines("m", "", "", "c1", "0"))}));
  EXPECT_REPORT("physics:: simple mover:: operated_mover: Nem kiertekelheto command !  \n\n <-  game element:: mover "
                "\n <-  project file:: chunk(name: level.vesk/m id: 11) ",
                "physics:: simple mover:: Error code: E5133", {
    hold("level.vesk/Vesk_scene");
    hold("level.vesk/x");
  });
}

}  // namespace

namespace {

// A field linked directly to a sensitive sensor ("erzekelo", "direct"):
// whichever of the two goes first, the body keeps no force and the other
// one goes later without a trace of the first.
TEST_F(SensorLifecycle, EitherEndOfADirectLinkCanGoFirst) {
  for (const char* first : {"feel", "field"}) {
    SCOPED_TRACE(first);
    const char* second = std::string(first) == "feel" ? "field" : "feel";
    load_level(
        body_and_field_level("c1", force_lines("feel", "to", "1000", "0", "1", "direct", "0"), "100.0,10.0,50.0"),
        "m feel field");
    auto* m = unit<mover_element>("m");
    settle();
    ASSERT_TRUE(m->body.force_point.is_connected());
    tell(element_of(first), "terminate");
    EXPECT_EQ(element_of(first), nullptr);
    EXPECT_FALSE(m->body.force_point.is_connected());
    run_for(300);
    tell(element_of(second), "terminate");
    EXPECT_EQ(element_of(second), nullptr);
    run_for(100);
    restart();
  }
}

}  // namespace
