// The weapons against recorder generators: the fetching with the links'
// offsets, the nail gun's pairs of shots every 250 ms, the drum's turn
// times, the flame's fuel, the rockets and dark shots counting down to 0,
// the ammunition caps, and a missing chunk of "hero_more.vesk" at the start.
#include <cmath>

#include "functions_support.h"

using namespace player_test;

namespace {

// Shared helpers for the tests that play the weapons through key events. Time passes only inside
// run_for, so a key sent between two calls takes effect in the frames that follow it. What a
// weapon did is read afterwards from the recorder that gen returns for the generator's name.
class Weapons : public FunctionsFixture {
 protected:
  // Runs 10 ms frames until the drum rests; the time it turned, in ms.
  float turn() {
    // Gives 0 when the drum is not turning on entry, so the turn must have begun before the call.
    // The loop ends after 200 frames, 2000 ms, so a drum that never rests yields a wrong time
    // instead of a hang.
    float t = 0.0f;
    for (int i = 0; i < 200 && p().functions.weapon_turning == 1; ++i) {
      run_for(10);
      t += 10.0f;
    }
    return t;
  }
  // A selection key pressed for one tick.
  void press(std::int32_t action) {
    // The 60 ms of the press are not part of what a following turn() measures.
    key(msg_control_down, action);
    run_for(60);
    key(msg_control_up, action);
  }
  void to_thrower(std::int32_t selection) {
    press(selection);
    turn();
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(p().functions.nail_side, 0u);
  }
};

void expect_vector(const vector& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-4f) << what;
  EXPECT_NEAR(v.y, y, 1e-4f) << what;
  EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

TEST_F(Weapons, TheStartFetchesTheGeneratorsWithTheirOffsetsFromTheBaseObjects) {
  const player_functions& f = p().functions;
  EXPECT_EQ(f.weapons_fetched, 1u);
  EXPECT_EQ(f.nail_side, 1u);
  expect_vector(f.nail_side_1.offset, -3, 0, 10, "left barrel");
  expect_vector(f.nail_side_2.offset, 3, 0, 10, "right barrel");
  expect_vector(f.flame_standby.offset, 0, 0, 5, "standby flame");
  expect_vector(f.flame_attack.offset, 0, 0, 6, "flame jet");
  expect_vector(f.rocket_shoot.offset, 0, 0, 5, "rocket");
  expect_vector(f.rocket_muzzle.offset, 0, 0, 0, "muzzle fire: never set");
  expect_vector(f.dark_shoot.offset, 0, 0, 3, "dark shot");
  // The flame, rocket and dark generators follow the body; the nail ones do not.
  for (const char* name : {"flame_standby", "flame_attack", "rocket_shoot", "rocket_muzzle", "dark_shoot"})
    EXPECT_EQ(gen(name).count(msg_generator_490), 1) << name;
  EXPECT_EQ(gen("nail_side_1").count(msg_generator_490), 0);
  // The whole list is compared, so a second line sent to the generator would fail as well.
  EXPECT_EQ(gen("flame_attack").lines, std::vector<std::string>{"off"}) << "the start puts the flame out";
  // A second start fetches nothing again.
  tell("set start");
  // Still one message after two starts; a second fetch would have made it 2.
  EXPECT_EQ(gen("flame_standby").count(msg_generator_490), 1);
}

TEST_F(Weapons, TheNailGunSendsTwoShotsEvery250MillisecondsWhileAttackIsHeld) {
  until_walking();
  key(msg_control_down, player_action::attack);
  // Shots fall at about 0, 250, 500, 750 and 1000 ms. The sixth would be due at 1250, after the
  // key is up, which gives the five expected below.
  run_for(1200);
  key(msg_control_up, player_action::attack);
  // The 500 ms after the release show that no further shot comes, and let the spin fall from 0.2
  // by 0.1 * 0.5 to the 0.15 checked at the end.
  run_for(500);
  const weapon_recorder& left = gen("nail_side_1");
  const weapon_recorder& right = gen("nail_side_2");
  ASSERT_EQ(left.shot_times.size(), 5u) << "at once, then every 250 ms";
  // Equal lists mean that both barrels fire in the same frame each time.
  EXPECT_EQ(right.shot_times, left.shot_times);
  for (std::size_t i = 1; i < left.shot_times.size(); ++i)
    EXPECT_NEAR(left.shot_times[i] - left.shot_times[i - 1], 250.0f, 10.0f) << i;
  // Each shot: transform, start vector, shooter, then the shot.
  const std::vector<std::int32_t> one_shot{msg_set_start_transform, msg_set_start_vector, msg_set_shooter,
                                           msg_generate_at};
  EXPECT_EQ(std::vector<std::int32_t>(left.codes.begin(), left.codes.begin() + 4), one_shot);
  EXPECT_NEAR(p().functions.nail_spin_speed, 0.15f, 0.006f) << "up to 0.2 within a second, down by 0.1 a second";
}

TEST_F(Weapons, TheDrumTurnsToTheThrowerIn400AndBackIn500Milliseconds) {
  until_walking();
  key(msg_control_down, player_action::select_rocket);
  // Steps frame by frame to the start of the turn, so that turn() counts nearly all of it; press()
  // would lose up to 60 ms.
  for (int i = 0; i < 10 && p().functions.weapon_turning == 0; ++i) run_for(10);
  key(msg_control_up, player_action::select_rocket);
  EXPECT_NEAR(turn(), 400.0f, 50.0f);
  EXPECT_EQ(p().functions.nail_side, 0u);
  EXPECT_EQ(p().functions.thrower_mode, 1u) << "the mode is set at once";
  EXPECT_FLOAT_EQ(p().functions.weapon_turn_angle, 160.0f);
  key(msg_control_down, player_action::select_nail);
  for (int i = 0; i < 10 && p().functions.weapon_turning == 0; ++i) run_for(10);
  key(msg_control_up, player_action::select_nail);
  EXPECT_NEAR(turn(), 500.0f, 50.0f);
  EXPECT_EQ(p().functions.nail_side, 1u);
  EXPECT_FLOAT_EQ(p().functions.weapon_turn_angle, 0.0f);
  // Nothing fires while the drum turns.
  key(msg_control_down, player_action::attack);
  // Both keys go down before a frame runs, so the turn begins before a shot can. 200 ms is well
  // inside either turn time, and no earlier step pressed attack, so the recorder must be empty.
  key(msg_control_down, player_action::change_weapon);
  run_for(200);
  EXPECT_EQ(p().functions.weapon_turning, 1u);
  EXPECT_TRUE(gen("nail_side_1").shot_times.empty());
}

TEST_F(Weapons, TheFlameBurnsItsFuelAwayAndGoesOut) {
  until_walking();
  tell("add_flame 20");
  to_thrower(player_action::select_flame);
  run_for(200);
  EXPECT_EQ(gen("flame_standby").switched_on, 1u) << "standing still with fuel";
  EXPECT_EQ(gen("flame_attack").switched_on, 0u);
  key(msg_control_down, player_action::attack);
  run_for(1000);
  EXPECT_EQ(gen("flame_attack").switched_on, 1u);
  EXPECT_EQ(gen("flame_standby").switched_on, 0u);
  EXPECT_NEAR(p().functions.flame_fuel, 15.0f, 0.3f) << "5 per second";
  // The fuel as a share of the full 100: 15 / 100.
  EXPECT_NEAR(p().functions.flame_fraction, 0.15f, 0.003f);
  // With the first second this makes 4100 ms of burning, just past the 20 / 5 = 4 seconds the fuel
  // lasts.
  run_for(3100);
  EXPECT_FLOAT_EQ(p().functions.flame_fuel, 0.0f) << "20 lasts four seconds";
  EXPECT_EQ(gen("flame_attack").switched_on, 0u) << "empty: off while attack is held";
  EXPECT_EQ(gen("flame_standby").switched_on, 0u);
}

TEST_F(Weapons, RocketsAndDarkShotsCountDownAndStopAtZero) {
  until_walking();
  tell("add_rocket 3");
  tell("add_dark 2");
  to_thrower(player_action::select_rocket);
  // Attack stays down to the end of the test, so the dark shots later start without another press.
  key(msg_control_down, player_action::attack);
  // Three rockets a second apart are gone after about 2000 ms; the rest of the time would show a
  // fourth.
  run_for(4500);
  EXPECT_EQ(p().functions.rocket_count, 0);
  EXPECT_EQ(p().functions.shown_rockets, 0);
  const weapon_recorder& rocket = gen("rocket_shoot");
  // Stops the test here if shots are missing, before the list is indexed.
  ASSERT_EQ(rocket.shot_times.size(), 3u);
  EXPECT_NEAR(rocket.shot_times[1] - rocket.shot_times[0], 1000.0f, 10.0f);
  EXPECT_EQ(gen("rocket_muzzle").shot_times, rocket.shot_times);
  press(player_action::select_dark);
  run_for(3000);
  EXPECT_EQ(p().functions.dark_count, 0);
  EXPECT_EQ(gen("dark_shoot").shot_times.size(), 2u);
  EXPECT_EQ(gen("rocket_shoot").shot_times.size(), 3u);
}

TEST_F(Weapons, TheAmmunitionHasItsCaps) {
  player_functions& f = p().functions;
  f.rocket_count = 45;
  // 45 + 10 = 55 is cut to 50.
  player_functions::add_rocket(&p(), 10);
  EXPECT_EQ(f.rocket_count, 50);
  player_functions::add_rocket(&p(), -5);
  EXPECT_EQ(f.rocket_count, 50) << "nothing once full";
  f.dark_count = 50;
  // Unlike the rockets, a full dark count still takes a negative amount: 50 - 5 = 45.
  player_functions::add_dark(&p(), -5);
  EXPECT_EQ(f.dark_count, 45) << "no test before the addition";
  f.flame_fuel = 90.0f;
  // 90 + 30 = 120 is cut to 100.
  player_functions::add_flame(&p(), 30.0f);
  EXPECT_FLOAT_EQ(f.flame_fuel, 100.0f);
}

// The name serves three times: as the chunk left out of the file, in the expected report and as
// the test's name. It must therefore be unique and hold only letters, digits and underscores.
struct missing_case {
  const char* name;
  const char* code;
};

class MissingWeapon : public PlayerFixture, public ::testing::WithParamInterface<missing_case> {
 protected:
  void write_files() override { vesk_test::write_file(folder + "hero_more.vesk", hero_more(GetParam().name)); }
  void SetUp() override {
    // The recorders are static and outlive a test, so they are emptied both before and after each
    // case.
    weapon_recorder::all().clear();
    PlayerFixture::SetUp();
    // Set before the test body sends "set start", so that the generators the start fetches are
    // recorders.
    active_type_chunk_handler[generator_row] = &weapon_recorder::chunk;
  }
  void TearDown() override {
    PlayerFixture::TearDown();
    weapon_recorder::all().clear();
  }
};

TEST_P(MissingWeapon, StopsTheStartWithItsReport) {
  // The pattern is a regular expression, hence the escaped brackets. The closing one keeps
  // "flame_standby" from matching a report about "flame_standby_basic".
  const std::string pattern = std::string("\\(hero_more.vesk/") + GetParam().name + "\\) nem el";
  EXPECT_FATAL(GetParam().code, pattern, tell("set start"));
}

// Each chunk has its own code, so a report raised for the wrong chunk fails on the code too.
INSTANTIATE_TEST_SUITE_P(
    Chunks, MissingWeapon,
    ::testing::Values(missing_case{"nail_side_1", "E4405"}, missing_case{"nail_side_2", "E4406"},
                      missing_case{"nail_basic", "E4407"}, missing_case{"flame_standby", "E4413"},
                      missing_case{"flame_attack", "E4414"}, missing_case{"flame_basic", "E4415"},
                      missing_case{"flame_standby_basic", "E4416"}, missing_case{"flame_attack_basic", "E4417"},
                      missing_case{"rocket_shoot", "E4455"}, missing_case{"rocket_muzzle", "E4458"},
                      missing_case{"rocket_basic", "E4456"}, missing_case{"rocket_shoot_basic", "E4457"},
                      missing_case{"dark_shoot", "E4501"}, missing_case{"dark_basic", "E4502"},
                      missing_case{"dark_shoot_basic", "E4503"}),
    [](const ::testing::TestParamInfo<missing_case>& info) { return std::string(info.param.name); });

TEST_F(Weapons, TheLaserTargetRefusesUnknownMessages) {
  // A command of a single word, the message itself; the mover must stop on one it does not handle
  // instead of ignoring it.
  command odd[1] = {command_word(std::int32_t{msg_hurt})};
  EXPECT_FATAL("E5200", "laser_target_contain_mover: Nem kiertekelheto command !",
               player_functions::laser_target_contain_mover(&p(), odd));
}

}  // namespace
