// The actor's side of its contacts (floor contact, impact hurt, slopes,
// head bump, slide), its turns and head limits, and the fatal reports of
// its handlers and commands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/configuration.h"
#include "physics/material.h"
#include "tests/creatures/actor_support.h"

namespace actor_test {
namespace {

using response_scene = actor_scene;

constexpr std::uint32_t slide_quarter = 1u << 8;  // "default slide_half": slide 0.25

// 405 to the bottom sphere's handler: {respond, own_response, normal, sign, other mass}.
std::int32_t bottom_contact(actor* a, vector normal, float sign, std::uint32_t material) {
  mass_record other{-2.0f, 1.0f, 0.0f, material};
  command cmd[6] = {command_word(std::int32_t{msg_contact_normal}), command_word(std::int32_t{1}),
                    command_word(std::int32_t{0}), command_word(&normal), command_word(sign), command_word(&other)};
  actor::bottom_excluder_handler(a, cmd);
  return command_int(cmd, 2);
}

// 406 or 407 to a sphere's handler; the new speed.
vector respond(actor* a, bool top, bool long_form, vector in, vector normal, float sign = 1.0f) {
  vector out{};
  std::int32_t code = long_form ? msg_collision_callback_406 : msg_collision_callback_407;
  command cmd[7] = {command_word(code), command_word(&out), command_word(&in), command_word(0.0f),
                    command_word(0.0f), command_word(&normal), command_word(sign)};
  if (!long_form) {
    cmd[4] = command_word(&normal);
    cmd[5] = command_word(sign);
  }
  if (top)
    actor::top_excluder_handler(a, cmd);
  else
    actor::bottom_excluder_handler(a, cmd);
  return out;
}

// Floor contact: which contacts count as floor, what they ask for, the grip,
// the kept normal, the one 478.
TEST_F(response_scene, BottomContactsRegisterTheFloor) {
  actor_owner o;
  o.start();
  o.body.notify_floor = 1;
  EXPECT_EQ(bottom_contact(&o.body, {0.0f, 1.0f, 0.0f}, -1.0f, 0), 1) << "rough solid floor: its own response";
  EXPECT_EQ(o.body.on_floor, 1u);
  EXPECT_EQ(o.body.grip_factor, 1.0f);
  EXPECT_EQ(bottom_contact(&o.body, {0.0f, -1.0f, 0.0f}, 1.0f, slide_quarter), 0) << "slippery: the plain response";
  EXPECT_EQ(o.body.grip_factor, 0.75f);
  EXPECT_EQ(o.count(msg_first_contact), 1) << "478 once while the contact lasts";

  // Two contacts in one tick keep the one most against the up axis, in either order.
  for (bool steep_first : {false, true}) {
    actor_owner f;
    f.start();
    const vector a{0.0f, -0.6f, 0.8f}, b{0.0f, -0.9f, std::sqrt(1.0f - 0.81f)};
    bottom_contact(&f.body, steep_first ? a : b, 1.0f, 0);
    bottom_contact(&f.body, steep_first ? b : a, 1.0f, 0);
    EXPECT_FLOAT_EQ(f.body.floor_normal.y, -0.9f) << steep_first;
    f.stop();
  }
  // A tilted contact (n . Y = -0.05) is no floor.
  actor_owner w;
  w.start();
  bottom_contact(&w.body, {0.0f, -0.05f, std::sqrt(1.0f - 0.0025f)}, 1.0f, 0);
  EXPECT_EQ(w.body.on_floor, 0u);
  w.stop();
  // An owner that takes the contact over leaves the actor untouched.
  actor_owner t;
  t.start();
  t.body.notify_contacts = 1;
  t.take_contacts = 1;
  bottom_contact(&t.body, {0.0f, -1.0f, 0.0f}, 1.0f, 0);
  EXPECT_EQ(t.body.on_floor, 0u);
  EXPECT_EQ(t.count(msg_bottom_contact), 1);
  t.stop();
  o.stop();
}

// Impacts: a hard landing on solid floor hurts (forced) by the downward
// speed; standing, a wall measures the downward speed too.
TEST_F(response_scene, HardLandingsHurtAndWallsWhileStandingDoNot) {
  actor_owner o;
  o.start();
  o.body.set_vulnerable(0);
  o.body.impact_threshold = 1.0f;
  o.body.impact_hurt_base = 5.0f;
  o.body.impact_hurt_factor = 10.0f;
  put(&o, vector{0.0f, 100.0f, 0.0f});
  const vector falling{0.0f, -1.5f, 0.0f};
  o.body.mover.set_speed(&falling);
  bottom_contact(&o.body, {0.0f, -1.0f, 0.0f}, 1.0f, 0);
  EXPECT_FLOAT_EQ(o.body.energy, 90.0f);
  const vector running{3.0f, 0.0f, 0.0f};
  o.body.mover.set_speed(&running);
  bottom_contact(&o.body, {1.0f, 0.0f, 0.0f}, 1.0f, 0);
  EXPECT_FLOAT_EQ(o.body.energy, 90.0f) << "on the floor the impact is the downward speed";
  o.stop();
}

// The own responses: floor slope, its cap, ceiling bump, plain slide, side axis.
TEST_F(response_scene, OwnResponsesFollowSlopesBumpsAndSlides) {
  struct row {
    const char* what;
    bool top, long_form;
    vector in, n;
    std::uint32_t floor_response, side_response;
    float floor_max;
    vector out;
  };
  const float s = 1.0f / std::sqrt(2.0f);
  const row rows[] = {
      {"walking up a slope", false, true, {1, 0, 0}, {0.6f, -0.8f, 0}, 1, 0, 1000.0f, {1, 0.75f, 0}},
      {"capped at the incoming speed", false, false, {1, 0, 0}, {0.6f, -0.8f, 0}, 1, 0, 1.0f, {0.8f, 0.6f, 0}},
      {"plain slide on a floor", false, true, {1, -1, 0}, {0, -1, 0}, 0, 0, 1000.0f, {1, 0, 0}},
      {"head bump", true, false, {0, 2, 0.5f}, {0, 1, 0}, 0, 0, 1000.0f, {0, -2, 0}},
      {"head slides along a wall", true, true, {1, 0, 1}, {s, 0, s}, 0, 0, 1000.0f, {0, 0, 0}},
      {"side response", false, false, {1, 0, 1}, {1, 0, 0}, 0, 1, 1000.0f, {0, 0, 1}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    actor_owner o;
    o.start();
    o.body.floor_response = r.floor_response;
    o.body.floor_max_speed = r.floor_max;
    o.body.side_response = r.side_response;
    const vector out = respond(&o.body, r.top, r.long_form, r.in, r.n);
    EXPECT_NEAR(out.x, r.out.x, 1e-6f);
    EXPECT_NEAR(out.y, r.out.y, 1e-6f);
    EXPECT_NEAR(out.z, r.out.z, 1e-6f);
    o.stop();
  }
}

// Walking into a ramp of 30 degrees with the floor response on keeps the
// horizontal speed: the actor climbs instead of being slowed.
TEST_F(response_scene, WalkingIntoASlopeKeepsTheHorizontalSpeed) {
  actor_owner o;
  o.start();
  o.body.floor_response = 1;
  o.body.gravity_factor = 0.0f;
  const vector limit{10.0f, 10.0f, 10.0f};
  o.body.set_speed_maximum(&limit);
  // A slope normal tilted 30 degrees back against the walk along x.
  const float c = std::cos(0.5235988f), sn = std::sin(0.5235988f);
  const vector in{0.2f, 0.0f, 0.0f};
  const vector out = respond(&o.body, false, true, in, {sn, -c, 0.0f});
  EXPECT_FLOAT_EQ(out.x, 0.2f) << "the horizontal speed is kept";
  EXPECT_NEAR(out.y, 0.2f * std::tan(0.5235988f), 1e-6f) << "and the actor climbs along the slope";
  o.stop();
}

// Turns: a body yaw of 90 degrees, the head's pitch cut at its limits by the
// bisection, limits of -2 rejecting nothing, a look at a place above.
TEST_F(response_scene, BodyAndHeadTurnWithinTheirLimits) {
  actor_owner o;
  o.start();
  vector t{0.0f, 90.0f, 0.0f};
  o.body.turn_body(&t);
  EXPECT_NEAR(o.body.body.axis_z.x, 1.0f, 1e-6f);
  EXPECT_NEAR(o.body.body.axis_x.z, -1.0f, 1e-6f);
  EXPECT_EQ(o.body.replace_pending, 1u);
  o.stop();

  actor_owner h;
  h.start();
  h.body.set_head_limits(6, -2.0f, 0.3f, -2.0f);
  vector pitch{100.0f, 0.0f, 0.0f};
  h.body.turn_head(&pitch);
  EXPECT_NEAR(std::acos(h.body.head_local.axis_y.y) * 57.29578f, 71.875f, 1e-3f)
      << "the largest passing fraction (23/32) of the bisection";
  // Turning on at a steady speed never passes the limit.
  h.body.head_turn_speed = vector{0.05f, 0.0f, 0.0f};
  put(&h, vector{0.0f, 50.0f, 0.0f});
  for (int i = 0; i < 100; ++i) {
    advance(50);
    h.body.refresh_head();
    ASSERT_GE(h.body.head_local.axis_y.y, 0.3f) << i;
  }
  EXPECT_LT(std::acos(h.body.head_local.axis_y.y) * 57.29578f, 72.54f);
  h.stop();

  actor_owner free_head;
  free_head.start();
  vector down{100.0f, 0.0f, 0.0f};
  free_head.body.turn_head(&down);
  EXPECT_NEAR(free_head.body.head_local.axis_y.y, std::cos(100.0f / 57.29578f), 1e-5f) << "no limits";
  // A place above: the body keeps its up axis, the head looks up at it.
  put(&free_head, vector{0.0f, 50.0f, 0.0f});
  const ::place above{vector{0.0f, 60.0f, 10.0f}, the_room()};
  free_head.body.set_direction(&above);
  EXPECT_NEAR(free_head.body.body.axis_y.y, 1.0f, 1e-6f);
  EXPECT_NEAR(free_head.body.head_world.axis_z.y, std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(free_head.body.head_world.axis_z.z, std::sqrt(0.5f), 1e-5f);
  free_head.stop();
}

// Reports: unknown messages at the handlers, commands that lack their words.
TEST_F(response_scene, BadCommandsAndMessagesAreFatal) {
  struct row {
    const char* line;
    const char* pattern;
  };
  const row rows[] = {
      {"jump 3", "process: Ismeretlen szoveges parancs: jump 3.*E4313"},
      {"hurt burn 3", "process_hurt: Ismeretlen bántás parancs: hurt burn 3.*E4310"},
      {"hurt simple", "Nincs megadva a bántás energiája a parancsban: hurt simple.*E4303"},
      {"hurt hot", "E4304"},
      {"hurt crush", "E4309"},
      {"hurt push", "E4305"},
      {"hurt push 5", "vagy az aktiv elem, aki ellök: hurt push 5.*E4306"},
      {"hurt push 5 1", "hiányzik az Y és Z összetevö.*E4307"},
      {"hurt push 5 1 2", "Nincs a bántás sebessége: hurt push 5 1 2.*E4308"},
      {"speed 1 2", "process_set_speed: Nincs megadva a teljes sebesség érték !.*E1055"},
      {"position", "process_set_position: Nincs megadva a pozicio !.*E4292"},
      {"position somewhere", "Nem tudtuk betolteni a pozicio chunk-ot: somewhere !.*E4293"},
      {"direction", "E4294"},
      {"offset", "E4296"},
      {"body_height", "E4298"},
      {"head_height", "E4299"},
      {"top_sphere_radius", "E4300"},
      {"top_sphere_height", "E4301"},
      {"bottom_sphere_radius", "E4302"},
      {"set_energy", "E4311"},
      {"energy", "Nincs megadva az energia érték a parancsban: energy.*E4312"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    ACTOR_EXPECT_FATAL(std::string("game device:: actor.*") + r.pattern, {
      actor_owner o;
      o.start();
      o.tell(r.line);
    });
  }
  ACTOR_EXPECT_FATAL("set_direction: Nincs még definiálva a pozicio !.*test:: owner.*E4314", {
    actor_owner o;
    o.start();
    const ::place there{vector{1.0f, 0.0f, 0.0f}, nullptr};
    o.body.set_direction(&there);
  });
  ACTOR_EXPECT_FATAL("game device:: actor sphere.*bottom_sphere_excluder: Nem kiertekelheto command !.*E5168", {
    actor_owner o;
    o.start();
    command cmd[1] = {command_word(std::int32_t{msg_tick_done})};
    actor::bottom_excluder_handler(&o.body, cmd);
  });
  ACTOR_EXPECT_FATAL("bottom_sphere_sensor: Nem kiertekelheto command és nem veszi át a parent !.*E1081", {
    actor_owner o;
    o.start();
    command cmd[1] = {command_word(std::int32_t{msg_tick_done})};
    actor::bottom_sensor_handler(&o.body, cmd);
  });
  ACTOR_EXPECT_FATAL("game device:: actor.*mover: Nem kiertekelheto command !.*E5162", {
    actor_owner o;
    o.start();
    command cmd[1] = {command_word(std::int32_t{msg_tick_done})};
    actor::mover_handler(&o.body, cmd);
  });
  ACTOR_EXPECT_FATAL("satellite::connect: Nem kiertekelheto command !.*E5288", {
    actor_owner o;
    o.start();
    command cmd[1] = {command_word(std::int32_t{msg_tick_done})};
    o.body.satellite_point.call(cmd);
  });
}

// Identification through the hurt sphere names the actor and its owner
// (a report passing through it must not end in a second report).
TEST_F(response_scene, TheHurtSphereAnswersIdentify) {
  actor_owner o;
  o.start();
  char text[report_buffer_size] = "";
  command cmd[2] = {command_word(std::int32_t{msg_identify}), command_word(text)};
  actor::hurt_sensor_handler(&o.body, cmd);
  EXPECT_NE(std::string(text).find("game device:: actor sphere"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find("test:: owner"), std::string::npos) << text;
  o.stop();
}

// A sensed party learns "on" and "off" as the actor enters and leaves it;
// with pass_sensor_commands the commands go to the owner.
TEST_F(response_scene, SphereSensorsAnswerTheirPartiesAndPassCommands) {
  actor_owner o;
  o.start();
  o.body.pass_sensor_commands = 1;
  command_line line;
  line.construct();
  line.add("hurt");
  line.add("die");
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
  actor::bottom_sensor_handler(&o.body, cmd);
  EXPECT_EQ(o.body.energy, 100.0f) << "the owner takes the command, not process";
  EXPECT_EQ(o.count(msg_command_line), 1);
  o.body.pass_sensor_commands = 0;
  actor::top_sensor_handler(&o.body, cmd);
  EXPECT_EQ(o.body.energy, 0.0f);
  o.stop();
}

}  // namespace
}  // namespace actor_test
