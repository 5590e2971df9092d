// Animated texture commands: what each command does to the coordinates that
// the drawing code passes through a texture after given steps of the game
// clock, and the reports of bad command lines.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/report_capture.h"
#include "render/texture_support.h"

namespace {

using namespace texture_testing;

// Drives a texture with command lines and checks the coordinates it hands back. A test sends text
// to the texture's connect point through run_line, moves the game clock with set_now or step_at,
// and reads the result from transform_coordinates, which changes the pair in place. The fixture
// makes one grey 4 x 4 texture and connects the texture events after the base set-up,
// disconnecting them before the base tear-down. The remaining tests read the stored animation
// fields directly or compare the reports that faulty lines raise.
class TextureAnimation : public texture_test {
 protected:
  texture* t = nullptr;
  void SetUp() override {
    texture_test::SetUp();
    texture_event::connect();
    t = make(4, 4, std::vector<std::uint32_t>(16, 0x808080));
  }
  void TearDown() override {
    texture_event::disconnect();
    texture_test::TearDown();
  }
};

// Wraps the text in a command_line and sends its address in slot 1 of a two-slot command. The line
// is a local, so that address is good just for the length of the call.
void run_line(texture* t, const std::string& text) {
  command_line line;
  line.construct();
  line.add(text.c_str());
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_command_line)), command_word(&line)};
  t->point.call(cmd);
}

// The step event at each time, as the event control delivers it.
void step_at(float time) {
  // The clock moves first, because the step message carries no time of its own.
  set_now(time);
  deliver(msg_texture_step);
}

// Pi / 180: the commands take degrees, std::sin and std::cos take radians.
constexpr float degree = 0.017453292f;
float sind(float a) { return std::sin(a * degree); }
float cosd(float a) { return std::cos(a * degree); }

struct point {
  float u, v;
};
// A turn by a degrees about the origin.
point turned(point p, float a) { return {cosd(a) * p.u - sind(a) * p.v, cosd(a) * p.v + sind(a) * p.u}; }

// Rows give the commands, the step times and one input point; the expected point is worked out by
// a separate formula and not by the texture code. A row with no steps checks what the commands do
// at time 0, without a step event in between.
TEST_F(TextureAnimation, CommandsMoveCoordinatesAsTheirFormulasSay) {
  struct row {
    const char* what;
    std::vector<std::string> lines;  // at game time 0
    std::vector<float> steps;        // game times of the step events
    point in;
    std::function<point()> expected;
  };
  const row rows[] = {
      {"offset shifts by half a texel", {"offset 0.5 0"}, {}, {3, 4}, [] { return point{3.5f, 4}; }},
      {"offset_speed without ramp: 0.002 and 0.003 per ms",
       {"offset_speed 2 3"},
       {400, 1000},
       {1, 1},
       [] { return point{1 + 1000 * 0.002f, 1 + 1000 * 0.003f}; }},
      {"offset_speed ramps to 0.01 over 2000 ms, then keeps it",
       {"offset_speed 10 0 2"},
       {500, 1000, 3000, 4000},
       {0, 0},
       [] {
         // speed after each step: 0.0025, 0.005, 0.01 (ramp used up), 0.01
         float u = 500 * 0.0025f + 500 * 0.005f + 2000 * 0.01f + 1000 * 0.01f;
         // The speed reached at the end of a step applies to that whole step: 1.25 + 2.5 + 20 + 10
         // = 33.75. The ramp adds 0.005 per 1000 ms and stops at 0.01, although the third step
         // alone is 2000 ms long.
         return point{u, 0};
       }},
      {"offset then offset_speed keeps the offset", {"offset 1 2", "offset_speed 1 0"}, {500}, {0, 0},
       [] { return point{1 + 0.5f, 2}; }},
      {"rotate 90 maps (1, 0) to (0, 1)", {"rotate 90"}, {}, {1, 0}, [] { return turned({1, 0}, 90); }},
      {"rotate about an origin", {"rotate_origo 2 3", "rotate 180"}, {}, {3, 3},
       [] {
         // (3, 3) less the origin (2, 3) is (1, 0); half a turn makes it (-1, 0), and adding the
         // origin back gives (1, 3).
         point d = turned({1, 0}, 180);
         return point{d.u + 2, d.v + 3};
       }},
      {"rotate_speed 90 degrees per second", {"rotate_speed 90"}, {1000}, {1, 0}, [] { return turned({1, 0}, 90); }},
      {"rotate_speed ramps over 1 s",
       {"rotate 10", "rotate_speed 90 1"},
       {500, 1000, 2000},
       {2, 1},
       [] {
         // angular speed after each step: 0.045, 0.09, 0.09 degrees per ms
         return turned({2, 1}, 10 + 500 * 0.045f + 500 * 0.09f + 1000 * 0.09f);
       }},
      {"rotate_depend on the distance", {"rotate 0", "rotate_depend 10 0"}, {}, {3, 4},
       [] { return turned({3, 4}, 5 * 10.0f); }},
      {"rotate_depend on the coordinates", {"rotate 20", "rotate_depend 0 5"}, {}, {1, 2},
       [] { return turned({1, 2}, 20 + 3 * 5.0f); }},
      {"rotate_depend on both, about an origin", {"rotate_origo 1 1", "rotate 0", "rotate_depend 2 3"}, {}, {4, 5},
       [] {
         // (4, 5) less the origin (1, 1) is (3, 4): distance 5 and coordinate sum 7, both taken
         // after the origin is subtracted. The angle is 5 * 2 + 7 * 3 = 31 degrees.
         point d = turned({3, 4}, 5 * 2.0f + 7 * 3.0f);
         return point{d.u + 1, d.v + 1};
       }},
      {"wave with phase and frequency", {"rotate 30", "wave 2 10 0.5"}, {}, {1, 1},
       [] { return point{sind(30) * 2 + 1, sind((30 + 10) * 0.5f) * 2 + 1}; }},
      {"wave with a phase alone ripples only u", {"rotate 30", "wave 2 10"}, {}, {1, 1},
       [] { return point{sind(30) * 2 + 1, 1}; }},
      {"wave with the amplitude alone switches nothing on", {"rotate 90", "wave 3"}, {}, {1, 0},
       [] { return turned({1, 0}, 90); }},
      {"wave follows the turning angle", {"rotate_speed 45", "wave 1 0 1"}, {1000}, {0, 0},
       [] { return point{sind(45), sind(45)}; }},
      {"wave2 zooms both axes alike", {"rotate 30", "wave2 0.5"}, {}, {3, 4},
       [] {
         // The 5 is the distance of (3, 4) from the origin. The factor is 0.5 * 0.5 / 5 = 0.05, so
         // the point becomes (3.15, 4.2) and its distance grows by sin(30) times the amplitude,
         // from 5 to 5.25. The angle feeds the wave and does not turn the point.
         float s = sind(30) * 0.5f / 5;
         return point{(s + 1) * 3, (s + 1) * 4};
       }},
      {"wave2 with a phase zooms v by its own factor", {"rotate 30", "wave2 0.5 60"}, {}, {3, 4},
       [] {
         // The phase is added for v alone: u uses sin(30) and grows by 0.05 to 3.15, v uses sin(30
         // + 60) = 1 and grows by 0.1 to 4.4.
         float s1 = sind(30) * 0.5f / 5;
         float s2 = sind(90) * 0.5f / 5;
         return point{(s1 + 1) * 3, (s2 + 1) * 4};
       }},
      {"wave2 at the origin", {"rotate_origo 2 2", "rotate 30", "wave2 0.5 60"}, {}, {2, 2},
       [] { return point{2, 2}; }},
      {"wave2 with rotate_depend", {"rotate 0", "rotate_depend 6 0", "wave2 1"}, {}, {3, 4},
       [] {
         // rotate_depend supplies the angle here: distance 5 times 6 is 30 degrees, so the factor
         // is 0.5 / 5 = 0.1 and the point becomes (3.3, 4.4).
         float s = sind(30) * 1 / 5;
         return point{(s + 1) * 3, (s + 1) * 4};
       }},
      {"wave wins over wave2", {"rotate 30", "wave2 0.5", "wave 2 10 0.5"}, {}, {1, 1},
       [] { return point{sind(30) * 2 + 1, sind((30 + 10) * 0.5f) * 2 + 1}; }},
      {"rotation, then the offset", {"rotate 90", "offset 1 2"}, {}, {1, 0},
       [] {
         // The order matters: (1, 0) turns to (0, 1) and is then shifted to (1, 3). Shifting first
         // would turn (2, 2) into (-2, 2).
         point d = turned({1, 0}, 90);
         return point{d.u + 1, d.v + 2};
       }},
      {"origin and waves alone do not animate", {"rotate_origo 5 5", "wave2 1", "rotate_depend 1 1"}, {1000}, {1, 2},
       [] { return point{1, 2}; }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row gets a new device and a new texture, so that offsets, angles and wave switches set
    // by an earlier row cannot reach this one. The fixture's t is replaced along with them.
    release_device();
    texture_device::init(&memories.general_pool, &memories.pixel_store);
    device_running = true;
    t = make(4, 4, std::vector<std::uint32_t>(16, 0x808080));
    // Back to 0 before the commands run, since the step times are absolute and the row before may
    // have left the clock as late as 4000.
    set_now(0);
    for (const std::string& line : r.lines) run_line(t, line);
    for (float time : r.steps) step_at(time);
    // A copy, because the transform overwrites its arguments and the rows are const.
    point p = r.in;
    t->transform_coordinates(&p.u, &p.v);
    point e = r.expected();
    // The tolerance grows with the value: 0.0001 near zero, about 0.0035 at 33.75, where the error
    // of several float steps adds up.
    EXPECT_NEAR(p.u, e.u, 1e-4f * (1 + std::fabs(e.u)));
    EXPECT_NEAR(p.v, e.v, 1e-4f * (1 + std::fabs(e.v)));
  }
}

// No step event is sent here: the transform itself catches up with the clock. At 1 unit per
// second, 1500 ms give 1.5, and the second call at the same time must add nothing.
TEST_F(TextureAnimation, TransformBringsTheAnimationUpToTheClockOncePerMoment) {
  run_line(t, "offset_speed 1 0");
  set_now(1500);
  float u1 = 0, v1 = 0, u2 = 0, v2 = 0;
  t->transform_coordinates(&u1, &v1);
  t->transform_coordinates(&u2, &v2);
  EXPECT_FLOAT_EQ(u1, 1.5f);
  EXPECT_FLOAT_EQ(u2, 1.5f);
  // A paused clock: the shift is taken out of the span.
  set_now(4500);
  // From 1500 to 4500 the clock moved 3000 ms, of which 2000 are taken out as a shift. The 1000
  // left add 1.0 to the earlier 1.5, hence 2.5 below.
  deliver(msg_clock_shifted, 2000.0f);
  // Cleared because the first call left 1.5 in it, which would be counted as input.
  u1 = 0;
  t->transform_coordinates(&u1, &v1);
  EXPECT_FLOAT_EQ(u1, 2.5f);
}

// Checks the stored fields and not the coordinates. Numbers left off a wave line are stored as 0,
// and wave needs a phase to switch on, while wave2 switches on with the amplitude alone.
TEST_F(TextureAnimation, WaveStoresItsNumbers) {
  struct row {
    const char* line;
    float amplitude, phase, frequency;
    std::int32_t wave_on, wave2_on;
  };
  const row rows[] = {
      {"wave 3", 3, 0, 0, 0, 0},
      {"wave 3 20", 3, 20, 0, 1, 0},
      {"wave 3 20 0.25", 3, 20, 0.25f, 1, 0},
      // wave2 leaves the frequency as it was.
      {"wave2 4", 4, 0, 9, 0, 1},
      {"wave2 4 15", 4, 15, 9, 0, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    // The rows share one texture, so the switches of the row before are wiped. The 9s then tell a
    // field that was set to 0 from one that was left alone.
    t->animation = texture_animation{};
    t->animation.phase = 9;
    t->animation.frequency = 9;
    run_line(t, r.line);
    EXPECT_EQ(t->animation.amplitude, r.amplitude);
    EXPECT_EQ(t->animation.phase, r.phase);
    EXPECT_EQ(t->animation.frequency, r.frequency);
    EXPECT_EQ(t->animation.wave_on, r.wave_on);
    EXPECT_EQ(t->animation.wave2_on, r.wave2_on);
    // A wave has no motion of its own; it follows the angle, so it does not mark the texture as
    // animated.
    EXPECT_EQ(t->animation.animated, 0);
  }
}

TEST_F(TextureAnimation, MaterialCommandStoresWhatTheLookupGives) {
  // Static, so that the lambda can reach it without a capture.
  static std::string asked;
  texture_material_hook = [](const char* text) -> std::uint32_t {
    asked = text;
    return 0x0302;
  };
  run_line(t, "material metal slide_double");
  // The lookup receives the words after the command name, joined as typed and without "material".
  EXPECT_EQ(asked, "metal slide_double");
  EXPECT_EQ(t->get_material(), 0x0302u);
  EXPECT_EQ(t->animation.animated, 0);
}

// Covers unknown commands and missing arguments. Command names are case-sensitive ("Offset" is
// unknown), and a word that is not a number counts as a missing one, as in "offset x 1". The last
// row expects that no material lookup is registered.
TEST_F(TextureAnimation, BadCommandLines) {
  struct row {
    const char* line;
    const char* code;
    const char* format;
  };
  const row rows[] = {
      {"spin 1", "E3434", "texture_process: Ismeretlen parancssor a texturának: %s !"},
      {"Offset 1 1", "E3434", "texture_process: Ismeretlen parancssor a texturának: %s !"},
      {"offset", "E3436", "texture_set_offset: Nincs megadva az X offset: %s !"},
      {"offset x 1", "E3436", "texture_set_offset: Nincs megadva az X offset: %s !"},
      {"offset 1", "E3437", "texture_set_offset: Nincs megadva az Y offset: %s !"},
      {"offset_speed", "E3438", "texture_set_offset_speed: Nincs megadva az X offset sebesség: %s !"},
      {"offset_speed 1", "E3439", "texture_set_offset_speed: Nincs megadva az Y offset sebesség: %s !"},
      {"rotate", "E3440", "texture_set_rotate: Nincs megadva a szög: %s !"},
      {"rotate_origo", "E3441", "texture_set_rotate_origo: Nincs megadva az origo X érték: %s !"},
      {"rotate_origo 1", "E3442", "texture_set_rotate_origo: Nincs megadva az origo Y érték: %s !"},
      {"rotate_speed", "E3443", "texture_set_rotate_speed: Nincs megadva a forgatás szögsebesség: %s !"},
      {"rotate_depend", "E3444", "texture_set_rotate_depend: Nincs megadva az szög függösége a távolságtól: %s !"},
      {"rotate_depend 1", "E3445",
       "texture_set_rotate_depend: Nincs megadva az szög függösége a textura koordinátáktól: %s !"},
      {"wave", "E3446", "texture_set_wave: Nincs megadva az hullám amplitudó: %s !"},
      {"wave2", "E3447", "texture_set_wave_zoom: Nincs megadva az hullám amplitudó: %s !"},
      {"material", "E3448", "texture_set_material: Nincs megadva az anyag neve: %s !"},
      {"material metal", "E3450", "texture_set_material: Nincs anyag kereso (material_get_id) bejegyezve: %s !"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    char message[400];
    // The report names the line; E3450 names the material words.
    const char* named = std::string(r.code) == "E3450" ? "metal" : r.line;
    // The format comes from the table, so a new row must hold exactly one %s.
    std::snprintf(message, sizeof message, r.format, named);
    EXPECT_REPORT(texture_line_text(message).c_str(), texture_code(r.code).c_str(), run_line(t, r.line));
  }
}

}  // namespace
