// The rotator element: its parameter lines, rotations counted in ticks
// against a run of the game clock (timed, speed changes, set at once), the
// shortest way to a target, pointing the Z axis at an element, speed
// following on a mover, a follower turning with its base, the done and broke
// switchers, lock, and the element's refusals with their reports.
#include <cmath>
#include <functional>
#include <random>

#include "elements/world/mover_element.h"
#include "elements/world/rotator_element.h"
#include "simple_object_support.h"

using namespace simple_object_test;

namespace {

// Plays small generated levels through the engine and reads both the rotator's own fields and what
// its switchers send out. The usual path is a fixture helper that loads a level with one rotator
// and links two listening probes to its switcher outputs. A test then sends text commands with
// tell, lets the clock run with run_for and compares angles, speeds and step counts. Time matters
// throughout: a rotation's first step runs inside the command itself, the later ones on 50 ms
// ticks, so waits are set just before and just after the expected last tick. The probes are shared
// by a whole test and keep adding up until it clears them.
constexpr int rotator_row = 11;

// A listener that can be linked to a switcher output and keeps the texts it is sent, in order. Its
// point must be initialised before it is connected and unlinked before the probe goes out of
// scope, since the output refers to the point inside it.
struct line_probe {
  connect_point point;
  std::vector<std::string> heard;

  static std::int32_t handler(connect_point* p, command* cmd) {
    // The handler is static and gets just the point, so the probe around it is found from the
    // point's offset within the struct.
    auto* self = unit_of<line_probe>(p, offsetof(line_probe, point));
    // Slot 0 of a command holds the message number and slot 1 the command line for this message.
    // Other messages are passed over, and the text is copied into the probe's own string.
    if (command_int(cmd, 0) == msg_command_line) self->heard.emplace_back(command_ptr<command_line>(cmd, 1)->get_text());
    return 0;
  }
  void init() { point.init(&handler); }
  void release() { element_unlink_point(&point); }
};

// The order counts: a test drops the flags by popping the last line, and another appends a sixth
// line to get the "too many lines" report. The default flags "2" give the same fields as leaving
// the line out.
lines rotator_lines(const std::string& follow = "", const std::string& flags = "2", const std::string& local = "") {
  return {{"follow", follow}, {"forgas_kesz", ""}, {"forgas_megszakad", ""}, {"local", local}, {"flags", flags}};
}

// Compares exactly, without a tolerance, so a rotation that leaves even a tiny remainder of speed
// fails.
bool is_zero_vector(const vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The difference of two angles taken within -180..180.
float angle_gap(float a, float b) { return std::fabs(wrap_angle(a - b)); }

// Each test gets a fresh level and two initialised probes. A test that loads its level without
// start() has to connect probes itself, as these two are linked to the rotator "r" there and
// nowhere else.
class Rotator : public SimpleObjectFixture {
 protected:
  line_probe done, broke;

  void SetUp() override {
    SimpleObjectFixture::SetUp();
    // Several levels here contain movers, so their handler has to be registered before a level is
    // loaded.
    active_type_set_handler("mover", &mover_element::chunk);
    done.init();
    broke.init();
  }
  void TearDown() override {
    // The probes leave the outputs before the base fixture takes the level down. Some tests have
    // already unlinked them by command, so release() must also work on a point that is not
    // connected.
    done.release();
    broke.release();
    SimpleObjectFixture::TearDown();
  }
  // The cast relies on the name belonging to a rotator element, and a name that is not loaded
  // gives null, which is why tests check the result first.
  static rotator_element* rotator(const std::string& name) {
    return reinterpret_cast<rotator_element*>(element_of(name));
  }
  // The rotator "r" at (10, 0, 0) in room A with the flags given (fine
  // refresh by default), and `more` chunks.
  rotator_element* start(const std::string& flags = "10", const std::vector<std::string>& more = {},
                         const std::string& names = "") {
    // The rotator always has id 10 here, which the expected report trails name again, and extra
    // chunks need other ids.
    std::vector<std::string> chunks{active_section(10, "r", rotator_row, 0, rotator_lines("", flags), "10.0,0.0,0.0")};
    for (const std::string& c : more) chunks.push_back(c);
    load_level(chunks, "r " + names);
    rotator_element* r = rotator("r");
    // The probes are connected after the load, so they hear nothing of the loading itself. They
    // are linked from outside because the parameter lines leave both switcher targets empty.
    r->motion.done_switcher.output.connect(&done.point);
    r->motion.broke_switcher.output.connect(&broke.point);
    return r;
  }
};

// Each row loads one rotator and lists the fields its flags must give. Bits 1, 4 and 16 become the
// lock bits 1, 2 and 4, so "21" = 16 + 4 + 1 gives 7. Bit 64 works the other way round, as it
// clears a field that is otherwise set, and "34" = 32 + 2 sets both carry and the follower check.
TEST_F(Rotator, LoadsItsFlagsIntoLocksSwitchesAndRefresh) {
  struct row {
    const char* flags;
    std::uint32_t locks, check, fine, carrier, tracking, carry = 0;
  } rows[] = {
      {nullptr, 0, 1, 0, 1, 0}, {"0", 0, 0, 0, 1, 0},  {"2", 0, 1, 0, 1, 0},   {"1", 1, 0, 0, 1, 0},
      {"4", 2, 0, 0, 1, 0},     {"16", 4, 0, 0, 1, 0}, {"21", 7, 0, 0, 1, 0},  {"8", 0, 0, 1, 1, 0},
      {"64", 0, 0, 0, 0, 0},    {"128", 0, 0, 0, 1, 1}, {"256", 0, 0, 0, 1, 0}, {"34", 0, 1, 0, 1, 0, 1},
  };
  std::vector<std::string> chunks;
  std::string names;
  int id = 10;
  for (const row& r : rows) {
    lines l = rotator_lines("", r.flags ? r.flags : "0");
    // The flags line is the last one, so popping it leaves four lines. This row expects the
    // follower check on, while an explicit "0" turns it off, so a missing line is not the same as
    // zero.
    if (!r.flags) l.pop_back();
    chunks.push_back(active_section(id, "r" + std::to_string(id), rotator_row, 0, l, "1.0,2.0,3.0"));
    names += " r" + std::to_string(id++);
  }
  load_level(chunks, names);
  id = 10;
  for (const row& r : rows) {
    SCOPED_TRACE(r.flags ? r.flags : "no flags line");
    rotator_element* self = rotator("r" + std::to_string(id++));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->rotator.locks, r.locks);
    EXPECT_EQ(self->rotator.check_followers, r.check);
    EXPECT_EQ(self->fine_refresh, r.fine);
    EXPECT_EQ(self->rotator.follow_operator_transform, r.carrier);
    EXPECT_EQ(self->motion.tracking_enabled, r.tracking);
    EXPECT_EQ(self->rotator.carry, r.carry);
    EXPECT_EQ(self->rotator.active, 1u);
    EXPECT_EQ(self->rotator.place_override, 1u) << "nothing followed: a place of its own";
    EXPECT_EQ(self->rotator.override_place.position.z, 3.0f);
    // At rest the refresh interval is 2000 ms whatever the flags are, the fine flag included.
    EXPECT_EQ(self->rotator.refresh_time, 2000.0f);
  }
}

// Two seconds at 50 ms a tick are 40 steps, split 10 + 20 + 10 when no ramp times are given. The
// wait of 1990 ms ends just before the last tick and the next 20 ms pass over it.
TEST_F(Rotator, ATimedRotationEndsAtItsTargetOnThePlannedStep) {
  rotator_element* r = start();
  run_for(100);
  tell(&r->head, "rotate_to 0 90 0 2");
  EXPECT_EQ(r->rotator.refresh_time, 50.0f);
  EXPECT_EQ(r->motion.accel_steps, 10);
  EXPECT_EQ(r->motion.cruise_steps, 20);
  EXPECT_EQ(r->motion.brake_steps, 10);
  // Step 1 at once, step 41 forty ticks later.
  run_for(50 * 40 - 10);
  EXPECT_TRUE(done.heard.empty());
  run_for(20);
  ASSERT_EQ(done.heard.size(), 1u);
  EXPECT_NEAR(r->rotator.angles.y, 90.0f, 1e-3f);
  EXPECT_EQ(r->rotator.turn_speeds.y, 0.0f);
  EXPECT_EQ(r->rotator.refresh_time, 2000.0f);
  // Short times split in halves.
  tell(&r->head, "rotate_to 0 0 0 0.4");
  // 0.4 s is 8 ticks, too few for two ramps of 10 steps, so they take 4 each and no cruising is
  // left.
  EXPECT_EQ(r->motion.accel_steps, 4);
  EXPECT_EQ(r->motion.cruise_steps, 0);
  EXPECT_EQ(r->motion.brake_steps, 4);
}

// A timed rotation of random target, starting turning speed, total,
// acceleration and braking times ends at its target (modulo 360) after
// exactly the planned steps, with the turning stopped; the done switcher
// fires on the last step and not before.
TEST_F(Rotator, ATimedRotationFromAnySpeedEndsAtItsTargetOnThePlannedStep) {
  // The fixed seed repeats the same cases from run to run with the same standard library, and the
  // trace shows the numbers of a failing round.
  std::mt19937 rng(1618033);
  std::uniform_real_distribution<float> angle(-540.0f, 540.0f);
  std::uniform_real_distribution<float> speed(-90.0f, 90.0f);
  std::uniform_int_distribution<int> tenths(0, 40);
  rotator_element* r = start();
  run_for(100);
  for (int round = 0; round < 24; ++round) {
    const vector to{angle(rng), angle(rng), angle(rng)};
    // The total lies between 0 and 4 s. The integer division by 4 keeps the ramps between 0 and 1
    // s, so some rounds ask for ramps longer than the whole rotation.
    const float total = 0.1f * float(tenths(rng)), accelerate = 0.1f * float(tenths(rng) / 4),
                brake = 0.1f * float(tenths(rng) / 4);
    SCOPED_TRACE(testing::Message() << to.x << " " << to.y << " " << to.z << " T " << total << " A " << accelerate
                                    << " D " << brake);
    char text[160];
    // The closing 0 is the time of the speed change, so the rotator has its random speed at once
    // and the next command starts from a turning state. The three speeds may be drawn in any
    // order, which does no harm because they are not compared later.
    std::snprintf(text, sizeof text, "rotate_speed %f %f %f 0", speed(rng), speed(rng), speed(rng));
    tell(&r->head, text);
    run_for(50);
    // The speed change has fired the done switcher too, and that must not be counted for the
    // rotation.
    done.heard.clear();
    std::snprintf(text, sizeof text, "rotate_to %f %f %f %f %f %f", to.x, to.y, to.z, total, accelerate, brake);
    tell(&r->head, text);
    ASSERT_EQ(r->rotator.refresh_time, 50.0f);
    // Seconds are rounded to the nearest tick: 0.7 s gives 14. Without the added half, a product
    // slightly under a whole number would lose a tick.
    const auto ticks = [](float s) { return static_cast<std::int32_t>(s * 1000.0f / 50.0f + 0.5f); };
    // Accelerating takes at least one step even when its time is 0, while braking may have none.
    const std::int32_t a = std::max(ticks(accelerate), 1), d = ticks(brake);
    // Cruising fills what the ramps leave. If they exceed the total they win and the rotation gets
    // longer: a total of 2 ticks with ramps of 10 and 6 gives max(2, 16) - 16 = 0 cruise steps and
    // 16 ticks in all.
    const std::int32_t c = std::max(ticks(total), a + d) - a - d;
    EXPECT_EQ(r->motion.accel_steps, a);
    EXPECT_EQ(r->motion.cruise_steps, c);
    EXPECT_EQ(r->motion.brake_steps, d);
    // Step 1 runs at once, the last one a + c + d ticks later.
    run_for(50 * std::uint32_t(a + c + d) - 10);
    EXPECT_TRUE(done.heard.empty()) << "not before its last step";
    run_for(20);
    ASSERT_EQ(done.heard.size(), 1u);
    EXPECT_LT(angle_gap(r->rotator.angles.x, to.x), 1e-3f);
    EXPECT_LT(angle_gap(r->rotator.angles.y, to.y), 1e-3f);
    EXPECT_LT(angle_gap(r->rotator.angles.z, to.z), 1e-3f);
    EXPECT_TRUE(is_zero_vector(r->rotator.turn_speeds));
    EXPECT_EQ(r->motion.function, rotator_element::none);
    EXPECT_EQ(r->rotator.refresh_time, 2000.0f);
    // The speed change was complete before the rotation began, so there was nothing to break off.
    EXPECT_TRUE(broke.heard.empty());
    run_for(30);
  }
}

// The rounds follow one another without a reset, so each starts from the angles the previous one
// reached. The direction is judged from the turning speed early in the rotation, the end from the
// angles.
TEST_F(Rotator, RotateToTakesTheShortWayModulo360) {
  std::mt19937 rng(20261227);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
  std::uniform_int_distribution<int> tenths(1, 30);
  rotator_element* r = start();
  run_for(100);
  for (int round = 0; round < 20; ++round) {
    const vector from = r->rotator.angles;
    const vector to{angle(rng), angle(rng), angle(rng)};
    const float total = 0.1f * float(tenths(rng));
    SCOPED_TRACE(testing::Message() << to.x << " " << to.y << " " << to.z << " in " << total);
    char text[128];
    std::snprintf(text, sizeof text, "rotate_to %f %f %f %f", to.x, to.y, to.z, total);
    done.heard.clear();
    tell(&r->head, text);
    // The extra one is the step that runs inside the command itself. The last step therefore comes
    // steps - 1 ticks later, and the two waits below together leave one tick to spare.
    const std::int32_t steps = r->motion.accel_steps + r->motion.cruise_steps + r->motion.brake_steps + 1;
    // The first speed goes the short way on each axis.
    run_for(50);
    const float want[3] = {to.x, to.y, to.z}, had[3] = {from.x, from.y, from.z};
    const float speed[3] = {r->rotator.turn_speeds.x, r->rotator.turn_speeds.y, r->rotator.turn_speeds.z};
    for (int i = 0; i < 3; ++i) {
      // From 170 to -170 the plain difference is -340, which wraps to 20, so the speed has to be
      // positive.
      const float d = wrap_angle(want[i] - had[i]);
      // For turns of a degree or less the sign is not checked.
      if (std::fabs(d) > 1.0f) {
        EXPECT_EQ(speed[i] > 0.0f, d > 0.0f) << i;
      }
    }
    run_for(50 * std::uint32_t(steps - 1));
    ASSERT_EQ(done.heard.size(), 1u);
    EXPECT_LT(angle_gap(r->rotator.angles.x, to.x), 1e-3f);
    EXPECT_LT(angle_gap(r->rotator.angles.y, to.y), 1e-3f);
    EXPECT_LT(angle_gap(r->rotator.angles.z, to.z), 1e-3f);
    // The stored angle is itself kept within a half turn, not just equal to the target modulo 360.
    EXPECT_LE(std::fabs(r->rotator.angles.y), 180.0f);
  }
}

// Without the fine flag a change still runs on 50 ms ticks, but steady turning afterwards
// refreshes at 500 ms. The change gets no time here and takes ten ticks, with the done switcher
// firing on the step after the full speed is reached.
TEST_F(Rotator, ASpeedChangeAndAnglesSetAtOnce) {
  rotator_element* r = start("2");
  run_for(100);
  tell(&r->head, "rotate_speed 0 90 0");
  EXPECT_EQ(r->rotator.refresh_time, 50.0f);
  run_for(50 * 9);
  // Commands give degrees per second and the field holds degrees per millisecond, so 90 becomes
  // 0.09.
  EXPECT_NEAR(r->rotator.turn_speeds.y, 0.09f, 1e-7f);
  EXPECT_TRUE(done.heard.empty());
  run_for(50);
  ASSERT_EQ(done.heard.size(), 1u) << "on the eleventh step";
  EXPECT_EQ(r->rotator.refresh_time, 500.0f) << "it turns on";
  tell(&r->head, "rotate_speed 0 0 0 0");
  // With a change time of 0 the switcher fires inside the command, before any tick has run.
  EXPECT_EQ(done.heard.size(), 2u);
  EXPECT_EQ(r->rotator.turn_speeds.y, 0.0f);
  EXPECT_EQ(r->rotator.refresh_time, 2000.0f);
  // "*" keeps a component.
  tell(&r->head, "rotate 10 20 30");
  tell(&r->head, "rotate * 90 *");
  EXPECT_EQ(r->rotator.angles.x, 10.0f);
  EXPECT_EQ(r->rotator.angles.y, 90.0f);
  EXPECT_EQ(r->rotator.angles.z, 30.0f);
  // Setting angles at once also moves the rest angles, which "rotate_back" returns to.
  EXPECT_EQ(r->rest_angles.y, 90.0f);
  EXPECT_EQ(r->motion.function, rotator_element::none);
  EXPECT_TRUE(broke.heard.empty());
}

// The marks lie straight ahead, to both sides above and below, and nearly overhead, where the
// heading hardly counts. Only the Z axis is compared, since the direction to an element says
// nothing about the roll around it.
TEST_F(Rotator, RotateDirectionPointsTheZAxisAtTheElement) {
  const vector marks[] = {{10.0f, 0.0f, 50.0f}, {60.0f, 30.0f, -20.0f}, {-40.0f, -25.0f, 5.0f}, {10.0f, 80.0f, 0.1f}};
  std::vector<std::string> chunks;
  std::string names;
  int id = 20;
  for (const vector& m : marks) {
    char at[96];
    std::snprintf(at, sizeof at, "%f,%f,%f", m.x, m.y, m.z);
    chunks.push_back(active_section(id, "p" + std::to_string(id), mover_row, 0, {}, at));
    names += " p" + std::to_string(id++);
  }
  rotator_element* r = start("10", chunks, names);
  run_for(100);
  id = 20;
  for (const vector& m : marks) {
    SCOPED_TRACE(id);
    done.heard.clear();
    tell(&r->head, "rotate_direction p" + std::to_string(id++) + " 1");
    run_for(1100);
    ASSERT_EQ(done.heard.size(), 1u);
    std::uint32_t mode;
    placement t;
    r->rotator.get_actual_transform(&mode, &t);
    // The direction runs from the rotator's place at (10, 0, 0), so just the x component needs an
    // offset.
    vector d{m.x - 10.0f, m.y, m.z};
    vector unit_d;
    vector::normalise(&unit_d, &d);
    EXPECT_NEAR(t.axis_z.x, unit_d.x, 1e-3f);
    EXPECT_NEAR(t.axis_z.y, unit_d.y, 1e-3f);
    EXPECT_NEAR(t.axis_z.z, unit_d.z, 1e-3f);
  }
}

// The wheel names the rotator in its own follow line and gets no command itself, so a turn of its
// shown axes can come only from the base. The Y axis is checked as well because it is the axis of
// the turn and must stay upright.
TEST_F(Rotator, AFollowerTurnsWithItsBase) {
  rotator_element* r = start(
      "10", {active_section(15, "wheel", simple_object_row, 0, {{"object", "gem"}, {"follow", "r"}, {"flags", "0"}})},
      "wheel");
  simple_object_element* wheel = object("wheel");
  ASSERT_NE(wheel, nullptr);
  tell(&r->head, "rotate_to 0 90 0 1");
  run_for(1100);
  ASSERT_EQ(done.heard.size(), 1u);
  // Its Z axis turned by 90 degrees about Y goes to +X or -X.
  EXPECT_NEAR(std::fabs(wheel->shown->place.axis_z.x), 1.0f, 1e-4f);
  EXPECT_NEAR(wheel->shown->place.axis_y.y, 1.0f, 1e-4f);
}

// The nine numbers are three per axis, in the order X, Y, Z, and each group multiplies the
// carrier's x, y and z speeds. Here Y gets 45 times the z speed and Z gets 90 times the x speed.
TEST_F(Rotator, FollowRotateTurnsByTheCarriersSpeed) {
  std::vector<std::string> chunks{active_section(20, "cart", mover_row, 0, {}, "0.0,0.0,0.0"),
                                  active_section(21, "wheel", rotator_row, 0, rotator_lines("cart", "10"))};
  load_level(chunks, "cart wheel");
  rotator_element* wheel = rotator("wheel");
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->rotator.place_override, 0u) << "it rides on the cart";
  game_element* cart = element_of("cart");
  tell(cart, "set_speed 2 0 0 0");
  tell(&wheel->head, "follow_rotate 0 0 0 0 0 45 90 0 0");
  run_for(200);
  // Y: 45 * z speed = 0; Z: 90 * x speed = 90 * 0.002 degrees per ms.
  EXPECT_EQ(wheel->rotator.turn_speeds.y, 0.0f);
  EXPECT_NEAR(wheel->rotator.turn_speeds.z, 0.18f, 1e-6f);
  EXPECT_EQ(wheel->rotator.refresh_time, 100.0f);
  // This level is loaded without start(), so the fixture's probes are not linked to the wheel and
  // it needs one of its own.
  line_probe wheel_broke;
  wheel_broke.init();
  wheel->motion.broke_switcher.output.connect(&wheel_broke.point);
  tell(&wheel->head, "rotate_speed 0 0 0 0");
  EXPECT_EQ(wheel_broke.heard.size(), 1u) << "a new command ends the following";
  // The probe is a local that ends before the level is taken down, so it has to be unlinked here.
  wheel_broke.release();
}

// A place sent to a rotator (msg_set_position): one with a place of its own
// takes it; one that rides on a mover hands it to the mover, and its own
// place is then the mover's.
TEST_F(Rotator, APlaceSentToItGoesToWhatCarriesIt) {
  load_level({active_section(20, "cart", mover_row, 0, {}, "0.0,0.0,0.0"),
              active_section(21, "wheel", rotator_row, 0, rotator_lines("cart", "10")),
              active_section(22, "alone", rotator_row, 0, rotator_lines("", "10"), "5.0,5.0,5.0")},
             "cart wheel alone");
  auto* cart = reinterpret_cast<mover_element*>(element_of("cart"));
  rotator_element* wheel = rotator("wheel");
  rotator_element* alone = rotator("alone");
  ASSERT_TRUE(cart && wheel && alone);
  // The same place is sent to both and asked back through the chunk point, whose answer fills
  // slots 1 to 3. Both must give the same answer although they store it differently, and the
  // checks after the loop look at where it was stored.
  for (rotator_element* r : {wheel, alone}) {
    SCOPED_TRACE(r == wheel ? "riding" : "alone");
    place there{vector{30.0f, 20.0f, 10.0f}, scene_room(0)};
    command placed[2] = {command_word(std::int32_t{msg_set_position}), command_word(&there)};
    r->head.default_point.call(placed);
    command answer[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
    r->head.chunk_point.call(answer);
    EXPECT_EQ(command_float(answer, 1), 30.0f);
    EXPECT_EQ(command_float(answer, 2), 20.0f);
    EXPECT_EQ(command_float(answer, 3), 10.0f);
  }
  vector at{};
  cart->body.get_position(&at);
  EXPECT_EQ(at.x, 30.0f) << "the cart took the riding wheel's place";
  // The mover's rest place moves along with its body.
  EXPECT_EQ(cart->rest_place.position.y, 20.0f);
  EXPECT_EQ(alone->rotator.override_place.position.z, 10.0f);
}

// The broke switcher fires once for each rotation that is cut off and stays silent when nothing
// runs. "break" leaves the rotator turning at its current speed, while "lock" stops it.
TEST_F(Rotator, BreakLockAndTheRepeatedCommand) {
  rotator_element* r = start();
  tell(&r->head, "break");
  EXPECT_TRUE(broke.heard.empty()) << "nothing runs";
  tell(&r->head, "rotate_to 0 90 0 2");
  run_for(500);
  // Repeating the running command must neither restart it nor count as breaking it off.
  tell(&r->head, "rotate_to 0 90 0 2");
  EXPECT_TRUE(broke.heard.empty()) << "the same command leaves it running";
  const float speed = r->rotator.turn_speeds.y;
  tell(&r->head, "break");
  EXPECT_EQ(broke.heard.size(), 1u);
  EXPECT_EQ(r->rotator.turn_speeds.y, speed) << "it turns on at its speed";
  tell(&r->head, "rotate_to 0 0 0 2");
  tell(&r->head, "lock");
  // One more than before: the "rotate_to" just above started from a broken rotation and sent
  // nothing, so the second report belongs to the lock.
  EXPECT_EQ(broke.heard.size(), 2u);
  EXPECT_EQ(r->rotator.turn_speeds.y, 0.0f);
  EXPECT_EQ(r->rotator.refresh_time, 2000.0f);
  // Ignored before anything is read: the names below would be refused.
  for (const char* ignored : {"rotate_speed 1 1 1", "rotate_to 1 1 1 1", "rotate_back 1", "follow_rotate 1 1 1 1 1 1 1 1 1",
                              "rotate_to_object nix 1", "rotate_direction nix 1"})
    tell(&r->head, ignored);
  EXPECT_EQ(r->motion.function, rotator_element::none);
  tell(&r->head, "rotate 5 5 5");
  EXPECT_EQ(r->rotator.angles.x, 5.0f) << "set at once still works";
  tell(&r->head, "unlock");
  tell(&r->head, "rotate_back 1");
  EXPECT_EQ(r->motion.function, rotator_element::timed);
}

// A break normally ends a rotation, but with tracking on it leaves a retry pending. The rotator
// then passes through a hold phase and still reaches the target, and the done switcher fires once
// for the whole course.
TEST_F(Rotator, ABrokenTrackingRotationBacksOffAndTriesAgain) {
  rotator_element* r = start("138");  // fine refresh, notices, tracking
  // The probe linked by start() is taken off, so the broke switcher has no listener when the break
  // comes.
  r->motion.broke_switcher.output.disconnect_all();
  tell(&r->head, "rotate_to 0 90 0 2");
  EXPECT_EQ(r->motion.planned_steps, 40);
  run_for(200);
  tell(&r->head, "break");
  EXPECT_EQ(r->motion.retry_pending, 1u);
  bool held = false;
  // The hold phase is temporary, so it is looked for after every 50 ms. The limit of 200 rounds,
  // 10 s of game time, ends the loop if the target is never reached.
  for (int i = 0; i < 200 && done.heard.empty(); ++i) {
    run_for(50);
    if (r->motion.phase == rotator_element::hold) held = true;
  }
  EXPECT_TRUE(held);
  ASSERT_EQ(done.heard.size(), 1u);
  EXPECT_NEAR(r->rotator.angles.y, 90.0f, 1e-3f);
  EXPECT_TRUE(broke.heard.empty());
}

// An object turned by 90 degrees about Y, in room A at (30, 10, 20).
std::string turned_object(int id, const std::string& name) {
  std::string s = object_section(id, name, 0, "30.0,10.0,20.0", 0);
  const std::string identity = "axisx=1.0,0.0,0.0\r\naxisy=0.0,1.0,0.0\r\naxisz=0.0,0.0,1.0";
  // If object_section wrote its axes differently, find would return npos and replace would throw,
  // so the test cannot go on with an unturned object.
  s.replace(s.find(identity), identity.size(), "axisx=0.0,0.0,-1.0\r\naxisy=0.0,1.0,0.0\r\naxisz=1.0,0.0,0.0");
  return s;
}

// The steps build on each other: the orientation taken from the object becomes the rest angles,
// the rotator turns away and comes back to it, and the same angles must then survive a change of
// the base frame.
TEST_F(Rotator, LocalAxesTheObjectsOrientationAndTheRestAngles) {
  rotator_element* r = start("10", {turned_object(30, "turned"), active_section(31, "pm", mover_row, 0, {})});
  // "rotate_to_object" turns to the object's orientation.
  tell(&r->head, "rotate_to_object turned 1");
  run_for(1100);
  ASSERT_EQ(done.heard.size(), 1u);
  std::uint32_t mode;
  placement t;
  r->rotator.get_actual_transform(&mode, &t);
  EXPECT_NEAR(t.axis_x.z, -1.0f, 1e-3f);
  EXPECT_NEAR(t.axis_z.x, 1.0f, 1e-3f);
  EXPECT_NEAR(t.axis_y.y, 1.0f, 1e-3f);
  // "back_is_here" keeps the orientation reached; "rotate_back" returns to it.
  tell(&r->head, "back_is_here");
  // Angles are compared through angle_gap, so 90 and -270 would count as equal.
  EXPECT_NEAR(angle_gap(r->rest_angles.y, 90.0f), 0.0f, 1e-3f);
  tell(&r->head, "rotate_to 0 0 0 1");
  run_for(1100);
  EXPECT_NEAR(angle_gap(r->rotator.angles.y, 0.0f), 0.0f, 1e-3f);
  tell(&r->head, "rotate_back 1");
  run_for(1100);
  EXPECT_NEAR(angle_gap(r->rotator.angles.y, 90.0f), 0.0f, 1e-3f);
  // "local": the object's axes become the base frame and its place the
  // rotator's own; the angles stay.
  const vector angles = r->rotator.angles;
  tell(&r->head, "local turned");
  EXPECT_EQ(r->rotator.base.axis_x.z, -1.0f);
  // The base frame takes the object's axes without its position. The place goes to override_place
  // instead, so it is held in one spot only.
  EXPECT_EQ(r->rotator.base.position.x, 0.0f);
  EXPECT_EQ(r->rotator.override_place.position.x, 30.0f);
  EXPECT_EQ(r->rotator.angles.y, angles.y);
  // The switcher commands take new targets, or none.
  tell(&r->head, "set_switcher_done");
  // A switcher command without a name drops the present targets, which unlinks the fixture's
  // probe, and one with a name links the new target.
  EXPECT_FALSE(done.point.is_connected());
  tell(&r->head, "set_switcher_broke");
  EXPECT_FALSE(broke.point.is_connected());
  tell(&r->head, "set_switcher_done pm");
  EXPECT_TRUE(r->motion.done_switcher.output.is_connected());
}

// Builds the end that every expected report has, the chunk's name and id, so both must match those
// given to active_section.
const std::string trail(const std::string& name, int id) {
  return "\n\n <-  project file:: chunk(name: level.vesk/" + name + " id: " + std::to_string(id) + ") ";
}

// Each row makes one line wrong and expects loading to stop there. The rows for the two switcher
// lines end at the faulty line, as the ones after it are not reached. The row in room 6 has no
// lines at all, because the room is refused first.
TEST_F(Rotator, RefusedLinesEndTheLoadWithTheirReports) {
  struct row {
    const char* code;
    lines parameters;
    std::string message;
    int room = 0;
  } rows[] = {
      {"E4132", rotator_lines("nix"), "chunk(load): Nem jo [follow] van megadva: nix !"},
      {"E4133", {{"follow", ""}, {"forgas_kesz", "nix"}}, "chunk(load): Nem jo [forgas_kesz] van megadva: nix !"},
      {"E4134", {{"follow", ""}, {"forgas_kesz", ""}, {"forgas_megszakad", "nix"}},
       "chunk(load): Nem jo [forgas_megszakad] van megadva: nix !"},
      {"E4135", rotator_lines("", "2", "room_b"), "chunk(load): Ez nem object: room_b !"},
      {"E5021", [] { lines l = rotator_lines(); l.push_back({"extra", "1"}); return l; }(),
       "chunk(load): Tul sok parameter sor van !"},
      {"E4425", {}, "chunk(load): Ez csak a scene-ben használható !", 6},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    // Every row writes the same level file anew, holding just the one faulty rotator.
    write_temp_file("level.vesk", level_text({active_section(10, "x", rotator_row, r.room, r.parameters)}));
    const std::string text = "game element:: rotator:: " + r.message + "  " + trail("x", 10);
    EXPECT_REPORT(text.c_str(), (std::string("game element:: rotator:: Error code: ") + r.code).c_str(), {
      hold("level.vesk/Vesk_scene");
      hold("level.vesk/x");
    });
  }
}

// Reports name the routine that reads the argument and not the command sent, so "rotate",
// "rotate_to" and "rotate_speed" all report a bad angle as process_rotate. The calls are stored as
// functions and run inside the report check, one for each row.
TEST_F(Rotator, RefusedCommandsAndMessagesEndInReports) {
  // The mover "here" stands exactly where the rotator does, so pointing at it gives no direction
  // and must be refused.
  rotator_element* r = start("10", {active_section(20, "here", mover_row, 0, {}, "10.0,0.0,0.0")}, "here");
  // These two messages are not text commands. They go straight to the chunk point and to the
  // rotator's owner function, neither of which can answer them.
  command tick[2] = {command_word(std::int32_t{msg_tick}), 0};
  command size[2] = {command_word(std::int32_t{msg_chunk_size}), 0};
  struct row {
    const char* code;
    std::string message;
    std::function<void()> act;
  } rows[] = {
      {"E4137", "process_local: Nincs megadva az object !", [&] { tell(&r->head, "local"); }},
      {"E4138", "process_local: Nem tudtuk betolteni az object chunk-ot: nix !", [&] { tell(&r->head, "local nix"); }},
      {"E4139", "process_local: Ez nem object: room_b !", [&] { tell(&r->head, "local room_b"); }},
      {"E4141", "process_rotate: Nincs megadva az X tengely koruli forgatas !", [&] { tell(&r->head, "rotate"); }},
      {"E4142", "process_rotate: Nem jo az X tengely koruli forgatas !", [&] { tell(&r->head, "rotate a 1 1"); }},
      {"E4143", "process_rotate: Nincs megadva az Y tengely koruli forgatas !", [&] { tell(&r->head, "rotate 1"); }},
      {"E4144", "process_rotate: Nem jo az Y tengely koruli forgatas !", [&] { tell(&r->head, "rotate_to 1 b 1 1"); }},
      {"E4145", "process_rotate: Nincs megadva az Z tengely koruli forgatas !",
       [&] { tell(&r->head, "rotate_speed 1 *"); }},
      {"E4146", "process_rotate: Nem jo az Z tengely koruli forgatas !", [&] { tell(&r->head, "rotate 1 1 c"); }},
      {"E4147", "process_rotate_to: Meg kell adni a teljes idotartamot !", [&] { tell(&r->head, "rotate_to 1 1 1"); }},
      {"E4148", "process_rotate_to_object: Nincs megadva az object chunk !",
       [&] { tell(&r->head, "rotate_to_object"); }},
      {"E4149", "process_rotate_to_object: Nem tudtuk betolteni az object chunk-ot: nix !",
       [&] { tell(&r->head, "rotate_to_object nix 1"); }},
      {"E4150", "process_rotate_direction: Nincs megadva az irany chunk !",
       [&] { tell(&r->head, "rotate_direction"); }},
      {"E4151", "process_rotate_direction: Nem tudtuk betolteni az irany chunk-ot: nix !",
       [&] { tell(&r->head, "rotate_direction nix 1"); }},
      {"E4152", "process_rotate_direction: Nem jó a forgatás célja: rotate_direction here 1",
       [&] { tell(&r->head, "rotate_direction here 1"); }},
      {"E4410", "process_follow_rotate: Nincsenek megadva a X tengely forgatási szög arányszámok !",
       [&] { tell(&r->head, "follow_rotate 1 1"); }},
      {"E4411", "process_follow_rotate: Nincsenek megadva a Y tengely forgatási szög arányszámok !",
       [&] { tell(&r->head, "follow_rotate 1 1 1 1"); }},
      {"E4412", "process_follow_rotate: Nincsenek megadva a Z tengely forgatási szög arányszámok !",
       [&] { tell(&r->head, "follow_rotate 1 1 1 1 1 1 1 1"); }},
      {"E4153", "process_set_switcher_done: Nem letezo az uj [forgas_kesz] chunk: nix !",
       [&] { tell(&r->head, "set_switcher_done nix"); }},
      {"E4154", "process_set_switcher_broke: Nem letezo az uj [forgas_megszakad] chunk: nix !",
       [&] { tell(&r->head, "set_switcher_broke nix"); }},
      {"E4155", "process: Ismeretlen szoveges parancs: spin 1 2", [&] { tell(&r->head, "spin 1 2"); }},
      {"E5112", "chunk: Nem kiertekelheto command !", [&] { r->head.chunk_point.call(size); }},
      {"E5113", "rotator: Nem kiertekelheto command !", [&] { rotator_element::rotator_owner(r, tick); }},
  };
  for (const row& row : rows) {
    SCOPED_TRACE(row.code);
    const std::string text = "game element:: rotator:: " + row.message + "  " + trail("r", 10);
    EXPECT_REPORT(text.c_str(), (std::string("game element:: rotator:: Error code: ") + row.code).c_str(), row.act());
  }
}

// A done switcher whose target ("killer", a set element) sends
// "terminate" back ends the rotator inside its tick: it is gone for its
// holders at once and freed once the tick is over, the rest of the
// switcher's send going out first.
TEST_F(Rotator, EndedByItsDoneSwitcherDuringItsTickItIsFreedOnceTheTickIsOver) {
  const lines killer{{"cel", "r"}, {"uzenet", "terminate"}, {"mikor_kuldje", "0"}, {"tovabbkapcsolas", ""}};
  const lines with_killer{
      {"follow", ""}, {"forgas_kesz", "killer"}, {"forgas_megszakad", ""}, {"local", ""}, {"flags", "10"}};
  load_level({active_section(10, "r", rotator_row, 0, with_killer, "10.0,0.0,0.0"),
              active_section(11, "killer", 1, 0, killer)},
             "r");
  rotator_element* r = rotator("r");
  ASSERT_NE(r, nullptr);
  // The handler below belongs to a local struct and cannot use the test's ordinary locals, so what
  // it needs is static. Both are set again below, as statics would keep their values if the test
  // were repeated in the same process.
  static game_element* watched;
  static std::vector<bool> alive_when_heard;
  watched = &r->head;
  alive_when_heard.clear();
  struct after_probe {
    connect_point point;
    static std::int32_t handler(connect_point*, command* cmd) {
      // The class point before the element stays linked until it is freed.
      if (command_int(cmd, 0) == msg_command_line)
        alive_when_heard.push_back((reinterpret_cast<connect_point*>(watched) - 1)->is_connected() != 0);
      return 0;
    }
  } after;
  after.point.init(&after_probe::handler);
  // This probe is connected after the load, when the killer is already the switcher's target, so
  // that the rest of the send has someone to reach.
  r->motion.done_switcher.output.connect(&after.point);
  // 0.2 s is 4 ticks, so the done switcher fires at about 200 ms and the 400 ms below take in the
  // end of that tick.
  tell(&r->head, "rotate_speed 10 0 0 0.2");
  run_for(400);
  EXPECT_EQ(alive_when_heard, std::vector<bool>{true});
  EXPECT_EQ(rotator("r"), nullptr);
  EXPECT_FALSE(after.point.is_connected()) << "freed once the tick was over";
  // Longer than the resting interval of 2000 ms, so a tick still planned for the freed rotator
  // would come due here.
  run_for(3000);
  element_unlink_point(&after.point);
}

}  // namespace
