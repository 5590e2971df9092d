// The upgrade units in a level: each kind gives its command once to what
// senses it, the energy upgrade ends at its pick-up, the stands stay; the
// lights pulse and the parts turn by game time, the clock follows only
// while the unit is seen; a unit rides on a mover; a unit ended from inside
// its own pick-up leaves nothing behind.
#include <cmath>

#include "elements/world/mover_element.h"

#include "upgrade_support.h"

using namespace upgrade_test;

namespace {

// Runs upgrade units in a small level and watches them from two sides: a sensing body records the
// commands they give, and frames drawn at chosen game times show where their parts stand and how
// their phase moves. A test loads a level, takes the element and reads the unit behind it, then
// advances time with steps, which draws nothing, or with frame, which draws once. That difference
// matters, because a unit's clock is linked by drawing. Tests that loop over kinds rebuild the
// whole fixture between rounds.
constexpr int element_id = 60;
// Differs from stand_at only in z, by 110 units, which is well outside the reach of the unit and
// the test body together.
const vector far_away{100.0f, 30.0f, 260.0f};

struct kind_case {
  int tipus;
  const char* label;
  const char* command;
  // True for a stand that remains after its pick-up with taken set, false for a unit that is
  // removed by it.
  bool stays;
};
// Must stay in the order of tipus, since the last test reads kinds[tipus] directly.
const kind_case kinds[] = {
    {0, "energy upgrade", "energy 50", false},       {1, "energy upgrade", "energy 2", false},
    {2, "energy upgrade", "energy 10", false},       {3, "flame gallon upgrade", "add_flame 20", true},
    {4, "rocket sphere upgrade", "add_rocket 5", true}, {5, "dark gallon upgrade", "add_dark 5", true},
};

class UpgradeUnits : public upgrade_fixture {
 protected:
  // units_at_start is counted again after the level is loaded and before the element is taken, so
  // later differences are due to the element and its unit alone: 2 while both live, 1 once the
  // unit has gone.
  void stand(int tipus, const std::string& follow = "") {
    level({active_section(element_id, "u", "upgrade", upgrade_lines(tipus, follow), room_a_id, at_text(stand_at))});
    units_at_start = live_units();
    take("u");
  }
  // Advances in runs of 100 ms instead of one long run, so a body that was moved is met over
  // several short steps. No draw event is scheduled.
  void steps(int n) {
    for (int i = 0; i < n; ++i) run_for(100);
  }
};

TEST_F(UpgradeUnits, EachKindGivesItsCommandOncePerTouchAndTheEnergyUpgradeEnds) {
  for (const kind_case& k : kinds) {
    SCOPED_TRACE(k.label + std::string(" ") + k.command);
    stand(k.tipus);
    upgrade_head* unit = unit_of_element("u");
    ASSERT_NE(unit, nullptr);
    EXPECT_STREQ(unit->type->unit, k.label);
    sensing_body body;
    body.start(place{far_away, room_a()});
    steps(3);
    EXPECT_TRUE(body.commands.empty()) << "nothing from afar";
    // Three touches: in, out, in again.
    for (int touch = 0; touch < 3; ++touch) {
      body.move_to(place{stand_at, room_a()});
      steps(3);
      body.move_to(place{far_away, room_a()});
      steps(3);
    }
    // One command for all three touches: a stand that was taken does not give again, and an energy
    // upgrade no longer exists at the second touch.
    EXPECT_EQ(body.commands, std::vector<std::string>{k.command});
    if (k.stays) {
      ASSERT_EQ(unit_of_element("u"), unit);
      EXPECT_EQ(unit->taken, 1u);
      EXPECT_EQ(live_units(), units_at_start + 2) << "the element and its unit";
    } else {
      // The element outlives its unit, and its link must be cleared; otherwise unit_of_element
      // would return an address whose block went back.
      EXPECT_EQ(unit_of_element("u"), nullptr) << "gone, and unlinked from its element";
      EXPECT_EQ(live_units(), units_at_start + 1) << "the unit's block went back";
    }
    body.stop();
    release_all();
    EXPECT_EQ(live_units(), units_at_start);
    // Gives the next kind a fresh world. The SetUp after the last round is matched by the TearDown
    // that the test framework calls itself.
    TearDown();
    SetUp();
  }
}

// Both bodies are moved before time advances, so they meet the unit in the same step. Only the sum
// is checked, as either of them may be the one that receives the command.
TEST_F(UpgradeUnits, TwoSensorsMeetingAStandInOneStepGetOneCommand) {
  stand(4);
  sensing_body a, b;
  a.start(place{far_away, room_a()});
  b.start(place{vector{far_away.x, far_away.y + 10.0f, far_away.z}, room_a()});
  steps(2);
  a.move_to(place{stand_at, room_a()});
  b.move_to(place{vector{stand_at.x, stand_at.y + 10.0f, stand_at.z}, room_a()});
  steps(3);
  EXPECT_EQ(a.commands.size() + b.commands.size(), 1u);
  a.stop();
  b.stop();
}

// With no follow line the unit has no place, so a body standing right at the element's position
// must not find it, even though its sensor is switched on.
TEST_F(UpgradeUnits, AnUnplacedUnitIsNeitherSensedNorDrawn) {
  level({active_section(element_id, "u", "upgrade", {{"tipus", "4"}}, room_a_id, at_text(stand_at))});
  take("u");
  auto* rocket = as<rocket_sphere_upgrade>("u");
  ASSERT_NE(rocket, nullptr);
  EXPECT_EQ(rocket->head.sense.active, 1u) << "the sensor is on once the models are in";
  sensing_body body;
  body.start(place{stand_at, room_a()});
  for (int i = 0; i < 3; ++i) frame(100);
  EXPECT_TRUE(body.commands.empty());
  EXPECT_EQ(rocket->head.timing_connected, 0u) << "never drawn";
  EXPECT_EQ(rocket->head.phase, 0.0f);
  body.stop();
}

TEST_F(UpgradeUnits, TheRocketSphereStandsOnItsFootAndItsLightsPulseWithTheGameTime) {
  stand(4);
  auto* rocket = as<rocket_sphere_upgrade>("u");
  ASSERT_NE(rocket, nullptr);
  // The ball stands 24 above the unit's place (its foot is 4 below the
  // model's origin); posts and lights keep their offsets from the ball.
  EXPECT_EQ(rocket->head.ball_offset.y, 24.0f);
  // The cube has half side 4, so its corners lie 4 * sqrt(3), about 6.93, from its centre; three
  // times that gives a radius of about 20.78.
  EXPECT_NEAR(rocket->head.body.radius, 3.0f * 4.0f * std::sqrt(3.0f), 1e-3f);
  frame(50);
  EXPECT_EQ(rocket->head.phase, 0.0f) << "the first drawing does not jump";
  const vector ball = rocket->ball.copy->place.position;
  EXPECT_NEAR(ball.x, stand_at.x, 1e-4f);
  EXPECT_NEAR(ball.y, stand_at.y + 24.0f, 1e-4f);
  EXPECT_NEAR(rocket->pieces[0].copy->place.position.x, stand_at.x - 6.0f, 1e-4f);
  // The post lies at height 6 in the model and the foot at -4, so it stands 6 + 4 = 10 above the
  // unit's place.
  EXPECT_NEAR(rocket->pieces[0].copy->place.position.y, stand_at.y + 10.0f, 1e-4f);
  EXPECT_NEAR(rocket->lights[1].copy->position.x, stand_at.x + 10.0f, 1e-4f);
  EXPECT_EQ(rocket->lights[0].copy->in_room, room_a());
  const vector base = rocket->lights[0].base_colour;
  // With a base colour of zero the comparisons of x below would hold for any factor.
  ASSERT_GT(base.x, 0.0f);
  // Ten frames of 100 ms: 1000 ms, 50 degrees; the lights show the phase
  // of the step before (45 degrees).
  for (int i = 0; i < 10; ++i) frame(100);
  EXPECT_NEAR(rocket->head.phase, 50.0f, 1e-3f);
  // Maps the sine from -1..1 to 0..1. For 45 degrees this is (0.7071 + 1) / 2, about 0.854 of the
  // base colour.
  const float factor = (std::sin(45.0f * 0.017453292f) + 1.0f) * 0.5f;
  EXPECT_NEAR(rocket->lights[0].copy->color.x, base.x * factor, 1e-3f);
  EXPECT_NEAR(rocket->lights[0].copy->color.z, base.z * factor, 1e-3f);
  // Taken: the lights at a tenth, the phase still running.
  rocket->head.taken = 1;
  frame(100);
  EXPECT_NEAR(rocket->lights[0].copy->color.x, base.x * 0.1f, 1e-4f);
  EXPECT_NEAR(rocket->head.phase, 55.0f, 1e-3f);
}

TEST_F(UpgradeUnits, TheDarkStuffTurnsAQuarterIn900MsAndStopsWhenTaken) {
  stand(5);
  auto* dark = as<dark_gallon_upgrade>("u");
  ASSERT_NE(dark, nullptr);
  frame(50);
  for (int i = 0; i < 9; ++i) frame(100);
  // The first frame only links the clock, so 900 ms count, at 0.2 degrees per ms: 180.
  EXPECT_NEAR(dark->head.phase, 180.0f, 1e-3f);
  const vector x = dark->stuff.copy->place.axis_x;
  // The x axis has swung onto the z axis, which is a quarter turn at a phase of 180. The stuff
  // thus shows the phase of this frame, while the light below still shows the one before. The
  // direction of the turn is left open by fabs.
  EXPECT_NEAR(x.x, 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(x.z), 1.0f, 1e-4f);
  EXPECT_NEAR(dark->stuff.copy->place.axis_y.y, 1.0f, 1e-5f) << "about the y axis";
  // The light: between a third and all of its colour, by the phase of the
  // step before (160 degrees, half of it in the sine).
  const float factor = (std::sin(80.0f * 0.017453292f) + 2.0f) * 0.33333334f;
  EXPECT_NEAR(dark->light.copy->color.z, dark->light.base_colour.z * factor, 1e-3f);
  dark->head.taken = 1;
  frame(100);
  frame(100);
  EXPECT_NEAR(dark->head.phase, 180.0f, 1e-3f) << "a taken gallon keeps still";
}

// The flame gallon has no linked clock even while it is drawn. The places of its glass and second
// foot show that the drawing did happen, so the zero is not that of an unseen unit.
TEST_F(UpgradeUnits, TheFlameGallonNeverLinksItsClock) {
  stand(3);
  auto* flame = as<flame_gallon_upgrade>("u");
  ASSERT_NE(flame, nullptr);
  for (int i = 0; i < 3; ++i) frame(100);
  EXPECT_EQ(flame->head.timing_connected, 0u);
  EXPECT_NEAR(flame->glass.copy->place.position.y, stand_at.y + 10.0f, 1e-4f);
  EXPECT_NEAR(flame->pieces[1].copy->place.position.x, stand_at.x + 4.0f, 1e-4f);
}

TEST_F(UpgradeUnits, EnergyRingsTurnByKindAgainstEachOther) {
  // tipus 1 green, 2 yellow, 0 red: no ring, one, two.
  struct ring_case {
    int tipus;
    bool first, second;
  } cases[] = {{1, false, false}, {2, true, false}, {0, true, true}};
  for (const ring_case& c : cases) {
    SCOPED_TRACE(c.tipus);
    stand(c.tipus);
    auto* energy = as<energy_upgrade>("u");
    ASSERT_NE(energy, nullptr);
    frame(50);
    for (int i = 0; i < 5; ++i) frame(100);
    EXPECT_NEAR(energy->head.phase, 100.0f, 1e-3f);
    // Being in the room is what marks a ring as shown. Both rings exist for all three kinds, and
    // the ones a kind does not use stay out of room A.
    EXPECT_EQ(energy->rotator.copy->in_room == room_a(), c.first);
    EXPECT_EQ(energy->second_ring->in_room == room_a(), c.second);
    if (c.second) {
      // The two rings turn the opposite ways.
      vector a{}, b{};
      // Rings turned the same way by the same phase would have equal angles, so a difference is
      // enough here.
      placement::get_angles(&a, &energy->rotator.copy->place, 0);
      placement::get_angles(&b, &energy->second_ring->place, 0);
      EXPECT_NE(a.x, b.x);
    }
    EXPECT_NEAR(energy->ball.copy->place.position.y, stand_at.y + 12.0f, 1e-4f);
    release_all();
    TearDown();
    SetUp();
  }
}

TEST_F(UpgradeUnits, TheClockFollowsWhileSeenAndLetsGoAfterTwoShiftsUnseen) {
  stand(4);
  auto* rocket = as<rocket_sphere_upgrade>("u");
  ASSERT_NE(rocket, nullptr);
  // Seen across the game clock's shifts (every 1024 ms): the phase is the
  // true elapsed time's.
  frame(50);
  for (int i = 0; i < 30; ++i) frame(100);
  // 3000 ms at 0.05 degrees per ms is 150. A clock that missed one shift of 1024 ms would be off
  // by about 51 degrees.
  EXPECT_NEAR(rocket->head.phase, 0.05f * 3000.0f, 1e-2f);
  EXPECT_EQ(rocket->head.timing_connected, 1u);
  // Unseen for more than two shifts: unlinked, and the next drawing starts
  // from there.
  steps(25);
  EXPECT_EQ(rocket->head.timing_connected, 0u);
  const float phase = rocket->head.phase;
  // This drawing links the clock again and takes its own time as the start, so the phase moves
  // only with the frame after it, by 5 degrees for 100 ms.
  frame(100);
  EXPECT_EQ(rocket->head.phase, phase) << "no jump after a long time unseen";
  EXPECT_EQ(rocket->head.timing_connected, 1u);
  frame(100);
  EXPECT_NEAR(rocket->head.phase, phase + 5.0f, 1e-3f);
}

// Uses the fixture's recording mover in place of a real one, so the test can see the place handed
// to it and decide itself when the mover reports a new one.
TEST_F(UpgradeUnits, AUnitRidesOnTheMoverItFollows) {
  stand(4, "mover");
  ASSERT_EQ(movers.size(), 1u);
  test_mover* lift = movers[0];
  ASSERT_EQ(lift->positions_set.size(), 1u) << "the mover was put at the element's place";
  EXPECT_EQ(lift->positions_set[0].position.z, stand_at.z);
  auto* rocket = as<rocket_sphere_upgrade>("u");
  ASSERT_NE(rocket, nullptr);
  EXPECT_EQ(rocket->head.body.is_static, 0u);
  frame(50);
  EXPECT_NEAR(rocket->ball.copy->place.position.z, stand_at.z, 1e-4f);
  lift->at.position = vector{stand_at.x + 20.0f, stand_at.y, stand_at.z + 30.0f};
  // Reports the changed place to whatever follows the mover; the unit then shows it at the next
  // drawing, with the ball still 24 above.
  mover_tell_place(lift);
  frame(100);
  EXPECT_NEAR(rocket->ball.copy->place.position.x, stand_at.x + 20.0f, 1e-4f);
  EXPECT_NEAR(rocket->ball.copy->place.position.z, stand_at.z + 30.0f, 1e-4f);
  EXPECT_NEAR(rocket->ball.copy->place.position.y, stand_at.y + 24.0f, 1e-4f);
  // A ride point without a peer changes nothing.
  connect_point lone;
  lone.init(&empty_connect_handler);
  command ride[2] = {command_word(std::int32_t{msg_upgrade_ride}), command_word(&lone)};
  rocket->head.upgrade_point.call(ride);
  EXPECT_FALSE(lone.is_connected());
}

TEST_F(UpgradeUnits, ARiderIsCarriedToWhatSensesItByARealMover) {
  // The real handler has to be bound before the lift is built. It is exchanged for the fixture's
  // mover again at the end of the test.
  active_type_set_handler("mover", &mover_element::chunk);
  level({active_section(element_id + 1, "lift", "mover",
                        {{"tomeg", "1.0"}, {"surlodas", "0.0"}, {"impulzus_veszteseg", "1.0"}, {"flags", "4"}},
                        room_a_id, "10.0,10.0,10.0"),
         active_section(element_id, "u", "upgrade", upgrade_lines(4, "lift"), room_a_id, at_text(stand_at))});
  // Only the upgrade is held by the test; the lift is reached through the follow line.
  take("u");
  auto* rocket = as<rocket_sphere_upgrade>("u");
  ASSERT_NE(rocket, nullptr);
  sensing_body body;
  body.start(place{vector{stand_at.x, stand_at.y, stand_at.z - 100.0f}, room_a()});
  frame(50);
  EXPECT_NEAR(rocket->ball.copy->place.position.z, stand_at.z, 1e-3f) << "the mover was put at the element's place";
  // Towards the body at 100 a second: the spheres (25 and 5) meet after
  // some 0.7 s.
  command_line line;
  line.construct();
  for (const char* w : {"set_speed", "0", "0", "-100", "0"}) line.add(w);
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
  unit<mover_element>("lift")->head.default_point.call(cmd);
  int at_ms = 0;
  // Stops at the first command, so at_ms keeps the time of contact to within one frame of 100 ms.
  // The limit of 1500 ms ends the loop if they do not meet.
  for (int ms = 100; ms <= 1500 && body.commands.empty(); ms += 100) {
    frame(100);
    at_ms = ms;
  }
  EXPECT_EQ(body.commands, std::vector<std::string>{"add_rocket 5"});
  EXPECT_NEAR(at_ms, 700, 150);
  // At 100 a second the earliest accepted contact, 600 ms, already means a way of about 60, so 50
  // is passed in any accepted case.
  EXPECT_LT(rocket->ball.copy->place.position.z, stand_at.z - 50.0f) << "drawn where the mover carried it";
  body.stop();
  active_type_set_handler("mover", &mover_chunk);
}

// The sensing party ends the element (and so the unit) from inside the
// unit's command: the unit goes once its pick-up has returned.
struct ending_context {
  upgrade_fixture* fixture;
  chunk_connect* holder;
};

class EndingInsideTheContact : public UpgradeUnits {
 public:
  chunk_connect* holder = nullptr;
  // Runs while the unit is still giving its command. The holder is cleared before the release, so
  // a further command finds null and does not release the same chunk twice.
  static void end_element(sensing_recorder* body) {
    auto* self = static_cast<EndingInsideTheContact*>(body->context);
    if (self->holder == nullptr) return;
    chunk_connect* c = self->holder;
    self->holder = nullptr;
    self->release(c);
  }
};

TEST_F(EndingInsideTheContact, TheUnitGoesAfterItsPickUpAndNothingIsLeft) {
  // One kind that stays after its pick-up and one that ends by itself, so that in the second round
  // the unit's own end and the element's release fall into the same contact.
  for (int tipus : {4, 2}) {
    SCOPED_TRACE(tipus);
    level({active_section(element_id, "u", "upgrade", upgrade_lines(tipus), room_a_id, at_text(stand_at))});
    units_at_start = live_units();
    holder = take("u");
    ASSERT_NE(unit_of_element("u"), nullptr);
    sensing_body body;
    body.context = this;
    body.on_command = &EndingInsideTheContact::end_element;
    body.start(place{far_away, room_a()});
    steps(2);
    body.move_to(place{stand_at, room_a()});
    steps(3);
    EXPECT_EQ(body.commands.size(), 1u);
    // Null shows that the callback really ran; without it the test would pass through no removal
    // at all.
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(live_units(), units_at_start) << "element and unit gone";
    // Lets time run on with the unit gone and the body still in place, so that a message left
    // behind for the unit would come due here.
    steps(3);
    body.stop();
    TearDown();
    SetUp();
  }
}

TEST_F(UpgradeUnits, EverySixKindsModelsLoadFromTheDemosFile) {
  // Replaces the small test models before any unit is made. The next SetUp writes the small file
  // again.
  put_file("upgrades.vesk", read_text(std::filesystem::path(VESK_DEMO_FOLDER) / "upgrades.vesk"));
  std::vector<std::string> chunks;
  for (int tipus = 0; tipus < 6; ++tipus)
    chunks.push_back(active_section(element_id + tipus, "u" + std::to_string(tipus), "upgrade",
                                    upgrade_lines(tipus), room_a_id, at_text(stand_at)));
  level(chunks);
  for (int tipus = 0; tipus < 6; ++tipus) {
    take("u" + std::to_string(tipus));
    upgrade_head* unit = unit_of_element("u" + std::to_string(tipus));
    ASSERT_NE(unit, nullptr) << tipus;
    EXPECT_STREQ(unit->type->unit, kinds[tipus].label);
    EXPECT_GT(unit->body.radius, 4.0f);
    EXPECT_GE(unit->ball_offset.y, 0.0f) << "the models stand on their foot points";
  }
  // Draws all six together; the check that the draw event ran is inside frame.
  for (int i = 0; i < 3; ++i) frame(100);
}

}  // namespace
