// The head-up display: the panel's pieces loaded from the demo's "panel.vesk",
// the energy digits, rocket count and flame gauge chosen and placed in front
// of a camera, the release of every copy, and a missing chunk at the load.
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/release_switch.h"
#include "functions_support.h"
#include "tests/case_names.h"
#include "player/hud/player_panel.h"
#include "render/scene/camera.h"
#include "render/scene/packed_color.h"
#include "render/scene/piece.h"

namespace player_test {
namespace {

std::string demo_panel() { return vesk_test::read_file(std::string(VESK_DEMO_FOLDER) + "/panel.vesk"); }

// Walks the scene pool's list of pieces and adds up the sizes of those not marked free. The
// release test compares such totals to find leaks.
std::int64_t scene_pool_used() {
  std::int64_t used = 0;
  for (memory_piece* m = scene_control.scene_pool.store.pieces; m; m = m->next)
    if (!(m->flags & memory_piece_free)) used += static_cast<std::int64_t>(m->size);
  return used;
}

class Hud : public FunctionsFixture {
 protected:
  camera view{};
  // The fixture calls this before the registry opens, so the panel file is already in the test's
  // folder when a load looks for it.
  void write_files() override {
    FunctionsFixture::write_files();
    vesk_test::write_file(folder + "panel.vesk", demo_panel());
  }
  void SetUp() override {
    FunctionsFixture::SetUp();
    // With these numbers the view is 64 by 48 at a scale of 1, and a depth d beyond the near plane
    // scales it by (16 + d) / 320.
    view.focus = 320.0f;
    view.near_distance = 16.0f;
    view.rectangle[0] = -32.0f;
    view.rectangle[1] = -24.0f;
    view.rectangle[2] = 32.0f;
    view.rectangle[3] = 24.0f;
  }
  static player_panel& g() { return global_panel; }
  // The camera-space x of panel x at a depth beyond the near plane.
  float panel_x(float depth, float px) const {
    // The factor 0.00125 is 1/800, so the view is 800 panel units wide. At depth 4, k is 20 / 320
    // = 0.0625, the left edge is at -2, and panel x 400 lands at -2 + 2 = 0, the middle.
    const float k = (view.near_distance + depth) / view.focus;
    return k * view.rectangle[0] + (view.rectangle[2] - view.rectangle[0]) * k * 0.00125f * px;
  }
  float panel_y(float depth, float py) const {
    const float k = (view.near_distance + depth) / view.focus;
    // The vertical step uses the width of the view too, which keeps a panel unit equally long in
    // both directions.
    return k * view.rectangle[1] + (view.rectangle[2] - view.rectangle[0]) * k * 0.00125f * py;
  }
  // Sets the values that the placing reads and then places the panel once. Nail side 1 shows the
  // energy alone; with nail side 0, mode 0 adds the flame gauge, mode 1 the rocket count, and mode
  // 2 nothing.
  void show(float energy, std::uint32_t nail_side, std::uint32_t mode) {
    p().functions.shown_energy = energy;
    p().functions.nail_side = nail_side;
    p().functions.thrower_mode = mode;
    player_hud::place_panel(&p(), &view);
  }
};

TEST_F(Hud, TheDemoObjectSettingLoadsThePanelWithItsCopies) {
  EXPECT_EQ(p().functions.panel_loaded, 0u);
  tell("set demo_object hero.vesk");
  ASSERT_EQ(p().functions.panel_loaded, 1u);
  for (piece* e : g().energy_pieces) EXPECT_NE(e->flags & piece_flag::camera_space, 0u);
  EXPECT_EQ(g().laser_target->flags & piece_flag::camera_space, 0u) << "the marker lives in the world";
  ASSERT_NE(g().laser_light, nullptr);
  for (int place = 0; place < 3; ++place)
    for (int d = 0; d < 10; ++d) {
      // A number such as 999 shows the same glyph three times at once, and a piece has only one
      // position, so each place needs a copy of its own. The original digits start at index 2 of
      // the energy pieces.
      EXPECT_NE(g().energy_digits[place][d], g().energy_pieces[2 + d]);
      for (int other = 0; other < place; ++other) EXPECT_NE(g().energy_digits[place][d], g().energy_digits[other][d]);
    }
  // With a rise of zero the flame gauge would stand still at every fuel level.
  EXPECT_NE(g().stuff_rise, 0.0f);
}

// The digits are listed from the units upwards, so 42 is {2, 4}. The fraction is cut off, not
// rounded: 7.9 shows 7.
struct energy_case {
  float energy;
  int digits[3];
  int count;
};

TEST_F(Hud, TheEnergyNumberUsesOneCopyPerPlaceShiftedByEachGlyphWidth) {
  tell("set demo_object hero.vesk");
  for (const energy_case& c : {energy_case{0.0f, {0}, 1}, energy_case{7.9f, {7}, 1}, energy_case{100.0f, {0, 0, 1}, 3},
                               energy_case{42.0f, {2, 4}, 2}, energy_case{999.0f, {9, 9, 9}, 3}}) {
    show(c.energy, 1, 0);
    ASSERT_EQ(g().placed_count, std::uint32_t(1 + c.count)) << c.energy << ": the symbol and the digits only";
    EXPECT_EQ(g().placed[0], g().energy_pieces[0]);
    EXPECT_FLOAT_EQ(g().placed[0]->place.position.x, panel_x(6.0f, 0.0f));
    float x = g().number_offset[0];
    for (int i = 0; i < c.count; ++i) {
      const int d = c.digits[i];
      // The units digit stays at the number's offset and each higher place moves left by the width
      // of its own glyph. For 42, the 2 stands at the offset and the 4 at the offset minus the
      // width of a 4.
      if (i > 0) x -= energy_digit_width[d];
      const piece* digit = g().placed[1 + i];
      EXPECT_EQ(digit, g().energy_digits[i][d]) << c.energy << " place " << i;
      EXPECT_NEAR(digit->place.position.x, panel_x(4.0f, x), 1e-4f) << c.energy << " place " << i;
      EXPECT_NEAR(digit->place.position.y, panel_y(4.0f, g().number_offset[1]), 1e-4f);
      EXPECT_FLOAT_EQ(digit->place.position.z, view.near_distance + 4.0f);
    }
  }
}

TEST_F(Hud, TheEnergyPulseColoursTheDigits) {
  tell("set demo_object hero.vesk");
  p().functions.energy_pulse = 0.5f;
  show(5.0f, 1, 0);
  // At a pulse of 0.5 the digits turn towards red: 2.4, 0.9 and -0.25 before packing.
  const vector colour{1.0f + 1.4f, 1.0f - 0.1f, 1.0f - 1.25f};
  EXPECT_EQ(g().energy_digits[0][5]->faces[0].ambient, encode_packed_color(&colour));
}

TEST_F(Hud, TheRocketCountIsCentredOnItsMarkerInRocketMode) {
  tell("set demo_object hero.vesk");
  const float cx = g().rocket_number_offset[0];
  struct rocket_case {
    std::int32_t count;
    // A count below ten has no leading zero, and a count of 0 still shows one digit.
    int tens;  // -1: none
    int units;
  };
  for (const rocket_case& c : {rocket_case{0, -1, 0}, rocket_case{7, -1, 7}, rocket_case{50, 5, 0},
                               rocket_case{99, 9, 9}}) {
    p().functions.shown_rockets = c.count;
    show(1.0f, 0, 1);
    const std::uint32_t digits = c.tens < 0 ? 1u : 2u;
    // An energy of 1 takes one digit, so three pieces are placed besides the count itself.
    ASSERT_EQ(g().placed_count, 3u + digits) << c.count << ": energy symbol, digit, rocket symbol, count";
    EXPECT_EQ(g().placed[2], g().rocket_pieces[0]);
    if (c.tens < 0) {
      EXPECT_EQ(g().placed[3], g().rocket_digits[0][c.units]);
      EXPECT_NEAR(g().placed[3]->place.position.x, panel_x(6.0f, cx - rocket_digit_width[c.units] / 2), 1e-4f);
    } else {
      // Half the joint width to the left of the centre is where the tens begin, and the units
      // follow after the width of the tens glyph. Unlike the energy number, the tens are placed
      // first here.
      const float left = cx - (rocket_digit_width[c.tens] + rocket_digit_width[c.units]) / 2;
      EXPECT_EQ(g().placed[3], g().rocket_digits[1][c.tens]);
      EXPECT_EQ(g().placed[4], g().rocket_digits[0][c.units]);
      EXPECT_NEAR(g().placed[3]->place.position.x, panel_x(6.0f, left), 1e-4f);
      EXPECT_NEAR(g().placed[4]->place.position.x, panel_x(6.0f, left + rocket_digit_width[c.tens]), 1e-4f);
    }
  }
  // The nail gun in hand and the dark mode show the energy alone.
  show(1.0f, 1, 1);
  // The count of 99 from the last row is still set, so the two pieces show that the mode and the
  // nail side decide, not the number of rockets.
  EXPECT_EQ(g().placed_count, 2u);
  show(1.0f, 0, 2);
  EXPECT_EQ(g().placed_count, 2u);
}

TEST_F(Hud, TheFlameGaugeSinksWithTheFuel) {
  tell("set demo_object hero.vesk");
  for (float fraction : {1.0f, 0.25f, 0.0f}) {
    p().functions.flame_fraction = fraction;
    show(1.0f, 0, 0);
    ASSERT_EQ(g().placed_count, 5u);
    EXPECT_EQ(g().placed[2], g().flame_pieces[3]) << "contents first, then glass and symbol";
    EXPECT_EQ(g().placed[3], g().flame_pieces[2]);
    EXPECT_EQ(g().placed[4], g().flame_pieces[0]);
    // A full tank puts the contents level with the glass, and a quarter left lowers them by 0.75
    // of the rise. The glass itself must not move. The contents lie at depth 10, behind the glass
    // at depth 8.
    const float y = g().glass_offset[1] + (1.0f - fraction) * g().stuff_rise;
    EXPECT_NEAR(g().flame_pieces[3]->place.position.y, panel_y(10.0f, y), 1e-4f) << fraction;
    EXPECT_NEAR(g().flame_pieces[2]->place.position.y, panel_y(8.0f, g().glass_offset[1]), 1e-4f);
  }
}

TEST_F(Hud, ReleasePutsEveryCopyBackAndALoadAgainLeaksNothing) {
  // The first load leaves the project file's own records; from then on a
  // load and its release come back to the same pool use.
  tell("set demo_object hero.vesk");
  player_hud::release_objects(&p());
  const std::int64_t released = scene_pool_used();
  tell("set demo_object hero.vesk");
  const std::int64_t loaded = scene_pool_used();
  // Three places of ten energy digits and two places of ten rocket digits make the fifty.
  EXPECT_GT(loaded, released + 50 * std::int64_t(sizeof(piece))) << "fifty copies";
  tell("set demo_object hero.vesk");
  // (A used piece may keep a remainder too small to stay free: a few bytes either way.)
  EXPECT_LT(std::abs(scene_pool_used() - loaded), 1024) << "a second load first releases the first";
  player_hud::release_objects(&p());
  EXPECT_EQ(p().functions.panel_loaded, 0u);
  // The last slot of each table is checked, which a clearing loop that stops early would leave
  // set.
  EXPECT_EQ(g().energy_digits[2][9], nullptr);
  EXPECT_EQ(g().rocket_digits[1][9], nullptr);
  EXPECT_EQ(scene_pool_used(), released) << "copies back, chunks let go";
  player_hud::release_objects(&p());  // a second release does nothing
  EXPECT_EQ(scene_pool_used(), released);
}

struct missing_case {
  const char* name;
  const char* code;
  int release = 0;  // 1: as vesk_release shows it, the labels and the code alone
};

const char* missing_label(const missing_case& c) { return c.release ? "number_7 in vesk_release" : c.name; }

class MissingPanelChunk : public Hud, public ::testing::WithParamInterface<missing_case> {
 protected:
  // Calls the base fixture's version and not the one in Hud, because the panel written here is the
  // altered one.
  void write_files() override {
    FunctionsFixture::write_files();
    std::string text = demo_panel();
    // The line breaks on both sides make the match exact: "laser_target" must not hit
    // "laser_target_light".
    const std::string key = std::string("\r\nname=") + GetParam().name + "\r\n";
    const std::size_t at = text.find(key);
    // If the demo panel no longer held the name, nothing would be renamed, so the test stops here.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, key.size(), std::string("\r\nname=") + GetParam().name + "_gone\r\n");
    vesk_test::write_file(folder + "panel.vesk", text);
  }
};

TEST_P(MissingPanelChunk, IsFatalWithTheGroupsCode) {
  const missing_case& c = GetParam();
  // In release mode the pattern ends at the line end right after the code, so a report that still
  // named the chunk there would fail.
  const std::string pattern = c.release ? std::string("game:: player camera:: Error code: ") + c.code + "\n$"
                                        : std::string("player camera:: set_objects: Nincs ilyen chunk: ") + c.name;
  // The release switch is set inside the statement, which runs in the child process, so it does
  // not carry over to other tests.
  EXPECT_FATAL(c.code, pattern, {
    release_switch_set(c.release);
    tell("set demo_object hero.vesk");
  });
}

// The code stands for a group of chunks and not for a single one: number_5 and number_7 share
// E1063.
INSTANTIATE_TEST_SUITE_P(Groups, MissingPanelChunk,
                         ::testing::Values(missing_case{"number_5", "E1063"}, missing_case{"laser_target", "E1083"},
                                           missing_case{"laser_target_light", "E1084"},
                                           missing_case{"flame_stuff_end", "E1073"},
                                           missing_case{"rocket_charge", "E1072"},
                                           missing_case{"number_7", "E1063", 1}),
                         (vesk_test::name_of<missing_case, &missing_label>));

}  // namespace
}  // namespace player_test
