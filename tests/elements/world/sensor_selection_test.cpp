// The sensor elements' shared lines: the selection strings (category, bits,
// direct mode) as a table, the "mikor_hat" rule with "on"/"off" and the
// pass-on switcher, the shape and the place, and the refusals of the three
// types with their reports.
#include <functional>
#include <string>
#include <vector>

#include "sensor_support.h"

using namespace sensor_test;

namespace {

// The fixture is used as it stands, so each test here starts with the "mover" and "upgrade" chunk
// handlers set and an empty level of its own. At tear-down the global list of recorders has to be
// empty, which means a level that loads "rec" or "pass" must also have let its recorder go by
// then.
class SensorSelection : public SensorFixture {};

// Each row becomes one sensitive sensor in a single level, and the loaded volume is compared with
// the row. Long names and short forms must give the same bits, whether parted by a space, a comma
// or both: "h,p" and "hurt player" both end as category 3 with 0xA. Contacts start at bit 1, so
// "c1 c2 contact3 contact4" is 0x1E and "contact1, contact2" is 0x6.
TEST_F(SensorSelection, SelectionStringsGiveTheirCategoryBitsAndDirectMode) {
  struct row {
    const char* text;
    // Stays at -1 when the string names no category, as with "direct", "d" and the empty string.
    std::int32_t category;
    // A leading "direct" or "d" opens the mask to all 32 bits, even when a category word follows:
    // "d hurt" expects 0xFFFFFFFF and not just the hurt bit. The empty string expects no bits at
    // all.
    std::uint32_t mask;
    // 1 only while no category is chosen. "direct" gives 1, but "direct gravity stream" gives 0,
    // because the sensor then also has category 2 to work with.
    std::uint32_t direct_only;
  } rows[] = {
      {"gravity", 2, 0x1, 0},
      {"g s", 2, 0x3, 0},
      {"stream", 2, 0x2, 0},
      {"h,p", 3, 0xA, 0},
      {"hurt player", 3, 0xA, 0},
      {"u en e pw ew pi", 3, 0x1 | 0x4 | 0x10 | 0x20 | 0x40 | 0x80, 0},
      {"c1 c2 contact3 contact4", 4, 0x1E, 0},
      {"upgrade,energy,enemy,player_weapon,enemy_weapon,player_info", 3, 0x1 | 0x4 | 0x10 | 0x20 | 0x40 | 0x80, 0},
      {"contact1, contact2", 4, 0x6, 0},
      {"direct", -1, 0xFFFFFFFFu, 1},
      {"d", -1, 0xFFFFFFFFu, 1},
      {"d hurt", 3, 0xFFFFFFFFu, 0},
      {"direct gravity stream", 2, 0xFFFFFFFFu, 0},
      {"", -1, 0x0, 1},
  };
  // The recorder is the target that the rows give in their "cel" line. An empty target would end
  // the load with E1032, so the chunk is needed even though nothing is sent to it here.
  std::vector<std::string> chunks{active_section(10, "rec", recorder_row, 0, {})};
  std::string names;
  // The 14 rows take ids 20 to 33, clear of the recorder's 10 and of 60 and 61 below.
  int id = 20;
  for (const row& r : rows) {
    chunks.push_back(active_section(id, "s" + std::to_string(id), sensitive_row, 0, sensitive_lines("rec", r.text, "0"),
                                    "1.0,2.0,3.0", "2.0"));
    // The id moves on only here, after the section above has used it for both the chunk id and the
    // name, so the number in the name and the chunk id stay equal.
    names += " s" + std::to_string(id++);
  }
  // The acting types add the same bits to what they are.
  chunks.push_back(active_section(60, "zone", effective_row, 0, effective_lines("", "", "", "hurt player", "0"),
                                  "1.0,2.0,3.0", "2.0"));
  // The select line "direct" needs a sensor named in "erzekelo"; with that line empty the load
  // ends in E4171. The sensor named is s20, the "gravity" row, which therefore gets a direct link
  // although its own string does not ask for one.
  chunks.push_back(active_section(61, "linked_zone", effective_row, 0,
                                  effective_lines("s20", "", "", "direct", "0"), "1.0,2.0,3.0", "2.0"));
  load_level(chunks, names + " zone linked_zone");
  // Counting starts again at 20 and follows the same row order, which is what pairs a row with its
  // sensor.
  id = 20;
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    auto* s = unit<sensitive_sensor_element>("s" + std::to_string(id++));
    // Stops the test here if the chunk did not load, since the checks below read through the
    // pointer.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->base.volume.contain.group, r.category);
    EXPECT_EQ(s->base.volume.contact.senses, r.mask);
    // A sensitive sensor only senses: its bits go to senses and am stays 0. For the effective
    // "zone" below it is the other way round, with 0xA in am and 0 in senses.
    EXPECT_EQ(s->base.volume.contact.am, 0u);
    EXPECT_EQ(s->base.volume.direct_only, r.direct_only);
  }
  auto* zone = unit<effective_sensor_element>("zone");
  EXPECT_EQ(zone->base.volume.contain.group, 3);
  EXPECT_EQ(zone->base.volume.contact.am, 0xAu);
  EXPECT_EQ(zone->base.volume.contact.senses, 0u);
  auto* linked = unit<effective_sensor_element>("linked_zone");
  EXPECT_EQ(linked->base.volume.contain.group, -1);
  EXPECT_EQ(linked->base.volume.direct_only, 1u);
  EXPECT_TRUE(linked->base.volume.direct_point.is_connected()) << "the two sensors are linked directly";
  // The link has two ends, so the sensitive sensor's point is checked as well as the zone's.
  EXPECT_TRUE(unit<sensitive_sensor_element>("s20")->base.volume.direct_point.is_connected());
}

// "mikor_hat" 0, 1 and 2 with "on" and "off"; every "on" and "off" also
// reaches the pass-on target, repeats included.
TEST_F(SensorSelection, TheMikorHatRuleFollowsOnAndOffAndPassesThemOn) {
  // The three sensors differ only in "mikor_hat" and share one pass-on target, so the recorder
  // "pass" collects what all of them send on, in the order they are told.
  load_level({active_section(10, "rec", recorder_row, 0, {}), active_section(11, "pass", recorder_row, 0, {}),
              active_section(20, "always", sensitive_row, 0, sensitive_lines("rec", "c1", "0", "", "", "pass")),
              active_section(21, "while_on", sensitive_row, 0, sensitive_lines("rec", "c1", "1", "", "", "pass")),
              active_section(22, "while_off", sensitive_row, 0, sensitive_lines("rec", "c1", "2", "", "", "pass"))},
             "always while_on while_off");
  auto* always = unit<sensitive_sensor_element>("always");
  auto* on = unit<sensitive_sensor_element>("while_on");
  auto* off = unit<sensitive_sensor_element>("while_off");
  // Reads the live volumes at each call, in the order always, while_on, while_off, so the same
  // lambda serves before and after every round of commands.
  const auto states = [&] {
    return std::vector<std::uint32_t>{always->base.volume.active, on->base.volume.active, off->base.volume.active};
  };
  // State straight after the load, before any command: rule 1 starts inactive and waits for "on",
  // rule 2 starts active as if "off" had been given.
  EXPECT_EQ(states(), (std::vector<std::uint32_t>{1, 0, 1}));
  for (auto* s : {always, on, off}) tell(&s->base.head, "on");
  EXPECT_EQ(states(), (std::vector<std::uint32_t>{1, 1, 0}));
  // A second "on" must set the same state again and not toggle it.
  for (auto* s : {always, on, off}) tell(&s->base.head, "on");
  EXPECT_EQ(states(), (std::vector<std::uint32_t>{1, 1, 0}));
  for (auto* s : {always, on, off}) tell(&s->base.head, "off");
  EXPECT_EQ(states(), (std::vector<std::uint32_t>{1, 0, 1}));
  // Three rounds to three sensors make nine texts: six "on" from the first two rounds, then three
  // "off". The second round changed no state, yet its three texts have to be here, and so do those
  // of "always", whose state never moves.
  EXPECT_EQ(texts(recorder_of("pass")),
            (std::vector<std::string>{"on", "on", "on", "on", "on", "on", "off", "off", "off"}));
}

// A radius of 0 or more makes a sphere (widened by 1), else an object2
// chunk its model and place, else the boundary box at the chunk's place.
TEST_F(SensorSelection, TheShapeIsTheRadiusTheObjectOrTheBoundary) {
  // The sections isolate the order of choice. "ball" has both a radius and the object "gem", so
  // the radius must win; "shaped" has the object without a radius; "boxed" has an empty
  // "hato_object"; "short" leaves that line out altogether.
  load_level({active_section(10, "rec", recorder_row, 0, {}),
              active_section(20, "ball", sensitive_row, 0, sensitive_lines("rec", "c1", "0", "", "gem"), "1.0,2.0,3.0",
                             "4.0"),
              active_section(21, "shaped", sensitive_row, 0, sensitive_lines("rec", "c1", "0", "", "gem"),
                             "1.0,2.0,3.0"),
              active_section(22, "boxed", sensitive_row, 0, sensitive_lines("rec", "c1", "0", "", ""), "7.0,8.0,9.0"),
              active_section(23, "short", sensitive_row, 0, {{"cel", "rec"}, {"select", "c1"}})},
             "ball shaped boxed short");
  // Asks the chunk itself for its position. The command is answered in place: word 0 carries the
  // message code, and words 1 to 3 come back as x, y and z.
  const auto where = [&](const char* name) {
    command answer[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
    element_of(name)->chunk_point.call(answer);
    return std::vector<float>{command_float(answer, 1), command_float(answer, 2), command_float(answer, 3)};
  };
  auto* ball = unit<sensitive_sensor_element>("ball");
  EXPECT_EQ(ball->base.volume.geometry, sensor::sphere);
  // The chunk's radius 4.0 plus the widening of 1.
  EXPECT_EQ(ball->base.volume.radius, 5.0f);
  EXPECT_EQ(where("ball"), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  auto* shaped = unit<sensitive_sensor_element>("shaped");
  EXPECT_EQ(shaped->base.volume.geometry, sensor::model);
  EXPECT_NE(shaped->base.volume.shape_model, nullptr);
  // The chunk's own place, 1, 2, 3, gives way to that of the object.
  EXPECT_EQ(where("shaped"), (std::vector<float>{60.0f, 20.0f, 60.0f})) << "the object's base point";
  auto* boxed = unit<sensitive_sensor_element>("boxed");
  EXPECT_EQ(boxed->base.volume.geometry, sensor::box_shape);
  EXPECT_EQ(boxed->base.volume.box[3], 1.0f);
  EXPECT_EQ(where("boxed"), (std::vector<float>{7.0f, 8.0f, 9.0f}));
  // A missing "hato_object" line is not the same as an empty one: "boxed" falls back to the box,
  // while this sensor has no shape at all.
  EXPECT_EQ(unit<sensitive_sensor_element>("short")->base.volume.geometry, sensor::no_geometry);
}

// A sensor that follows a mover rides on it and puts it at its own place.
TEST_F(SensorSelection, AFollowingSensorRidesOnTheMoverFromItsOwnPlace) {
  // The mover is placed at the origin and the rider at 5, 6, 7, so the checks can tell which of
  // the two places was kept. The mover has no friction, so the speed given below is not worn down.
  load_level({active_section(10, "rec", recorder_row, 0, {}),
              active_section(11, "m", mover_row, 0, mover_lines("1.0", "4"), "0.0,0.0,0.0"),
              active_section(20, "rider", sensitive_row, 0, sensitive_lines("rec", "c1", "0", "m"), "5.0,6.0,7.0",
                             "1.0")},
             "m rider");
  auto* m = unit<mover_element>("m");
  vector at;
  // Read before the clock runs, so the new place comes from the load and not from movement.
  m->body.get_position(&at);
  EXPECT_EQ(at.x, 5.0f);
  EXPECT_EQ(at.z, 7.0f);
  tell(&m->head, "set_speed 10 0 0 0");
  run_for(1000);
  command answer[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
  // The question goes to the rider and not to the mover, which shows that the sensor is carried
  // along: it starts at x 5 and speed 10 over the run adds 10, giving 15. The tolerance allows for
  // rounding over the steps.
  element_of("rider")->chunk_point.call(answer);
  EXPECT_NEAR(command_float(answer, 1), 15.0f, 1e-3f);
}

// Each row loads a level in which only chunk "x" is at fault, and expects the report and code of
// that fault. "hurt gravity" and "player c1" mix categories, "Hurt" shows that case counts, and
// "hurt direct" is refused although "d hurt" is accepted above. An unknown target name gives
// E4185, an empty one E1032. The rows with "extra" append one line to an otherwise valid list.
TEST_F(SensorSelection, RefusedLinesEndTheLoadWithTheirReports) {
  struct row {
    const char* code;
    const char* unit;
    // Chooses the element type of chunk "x", so it has to agree with the unit text, which goes
    // into the expected report.
    int type_row;
    lines parameters;
    std::string message;
  } rows[] = {
      {"E4190", "sensitive sensor", sensitive_row, sensitive_lines("rec", "hurt gravity", "0"),
       "set_category_and_mask: Hibás kategoria kiválasztó string: hurt gravity"},
      {"E4170", "effective sensor", effective_row, effective_lines("", "", "", "bogus", "0"),
       "set_category_and_mask: Hibás kategoria kiválasztó string: bogus"},
      {"E4180", "force sensor", force_row, force_lines("", "m", "1", "0", "0", "hurt direct", "0"),
       "set_category_and_mask: Hibás kategoria kiválasztó string: hurt direct"},
      {"E4190", "sensitive sensor", sensitive_row, sensitive_lines("rec", "Hurt", "0"),
       "set_category_and_mask: Hibás kategoria kiválasztó string: Hurt"},
      {"E4170", "effective sensor", effective_row, effective_lines("", "", "", "player c1", "0"),
       "set_category_and_mask: Hibás kategoria kiválasztó string: player c1"},
      {"E4171", "effective sensor", effective_row, effective_lines("", "", "", "direct", "0"),
       "set_category_and_mask: Nincs megadva kozvetlen erzekelo, de megis ez van kivalasztva !"},
      {"E4181", "force sensor", force_row, force_lines("", "m", "1", "0", "0", "d", "0"),
       "set_category_and_mask: Nincs megadva kozvetlen erzekelo, de megis ez van kivalasztva !"},
      {"E5034", "sensitive sensor", sensitive_row, sensitive_lines("rec", "c1", "3"),
       "select_sensitive: Nem ismert kivalasztas !"},
      {"E5030", "effective sensor", effective_row, effective_lines("", "", "", "c1", "-1"),
       "select_effective: Nem ismert kivalasztas !"},
      {"E5032", "force sensor", force_row, force_lines("", "m", "1", "0", "0", "s", "7"),
       "select_effective: Nem ismert kivalasztas !"},
      {"E4162", "effective sensor", effective_row, effective_lines("nix", "", "", "c1", "0"),
       "chunk(load): Nem jo [erzekelo] van megadva: nix !"},
      {"E4174", "force sensor", force_row, force_lines("nix", "m", "1", "0", "0", "s", "0"),
       "chunk(load): Nem jo [erzekelo] van megadva: nix !"},
      {"E4186", "sensitive sensor", sensitive_row, sensitive_lines("rec", "c1", "0", "nix"),
       "chunk(load): Nem jo [follow] van megadva: nix !"},
      {"E4163", "effective sensor", effective_row, effective_lines("", "", "", "c1", "0", "nix"),
       "chunk(load): Nem jo [follow] van megadva: nix !"},
      {"E4187", "sensitive sensor", sensitive_row, sensitive_lines("rec", "c1", "0", "", "rec"),
       "chunk(load): Ez nem object: rec !"},
      {"E4176", "force sensor", force_row, force_lines("", "m", "1", "0", "0", "s", "0", "", "rec"),
       "chunk(load): Ez nem object: rec !"},
      {"E4188", "sensitive sensor", sensitive_row, sensitive_lines("rec", "c1", "0", "", "nix"),
       "chunk(load): Nem jo [hato_object] van megadva: nix !"},
      {"E4165", "effective sensor", effective_row, effective_lines("", "", "", "c1", "0", "", "nix"),
       "chunk(load): Nem jo [hato_object] van megadva: nix !"},
      {"E4166", "effective sensor", effective_row, effective_lines("", "", "", "c1", "0", "", "", "nix"),
       "chunk(load): Nem jo [belepes_jelzo] van megadva: nix !"},
      {"E4167", "effective sensor", effective_row, effective_lines("", "", "", "c1", "0", "", "", "", "nix"),
       "chunk(load): Nem jo [kilepes_jelzo] van megadva: nix !"},
      {"E4168", "effective sensor", effective_row, effective_lines("", "", "", "c1", "0", "", "", "", "", "nix"),
       "chunk(load): Nem jo [tovabbkapcsolas] van megadva: nix !"},
      {"E4189", "sensitive sensor", sensitive_row, sensitive_lines("rec", "c1", "0", "", "", "nix"),
       "chunk(load): Nem jo [tovabbkapcsolas] van megadva: nix !"},
      {"E4185", "sensitive sensor", sensitive_row, sensitive_lines("nix", "c1", "0"),
       "chunk(load): Nem jol van megadva a [cel]: nix !"},
      {"E1032", "sensitive sensor", sensitive_row, sensitive_lines("", "c1", "0"),
       "chunk(load): Nincs az erzekeles cel aktiv eleme megadva !"},
      {"E4182", "force sensor", force_row, force_lines("", "nix", "1", "0", "0", "s", "0"),
       "set_force_accelerate: Nem tudtuk betolteni az iranyt kijelolo pozicio chunk-ot: nix !"},
      {"E4182", "force sensor", force_row, {{"erzekelo", ""}},
       "set_force_accelerate: Nem tudtuk betolteni az iranyt kijelolo pozicio chunk-ot:  !"},
      {"E5033", "sensitive sensor", sensitive_row,
       [] { lines l = sensitive_lines("rec", "c1", "0"); l.push_back({"extra", "1"}); return l; }(),
       "chunk(load): Tul sok parameter sor van !"},
      {"E5029", "effective sensor", effective_row,
       [] { lines l = effective_lines("", "", "", "c1", "0"); l.push_back({"extra", "1"}); return l; }(),
       "chunk(load): Tul sok parameter sor van !"},
      {"E5031", "force sensor", force_row,
       [] { lines l = force_lines("", "m", "1", "0", "0", "s", "0"); l.push_back({"extra", "1"}); return l; }(),
       "chunk(load): Tul sok parameter sor van !"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    // The level file is written anew for each row under the same name. "rec" and "m" are in every
    // one, because the rows use them as valid target, direction or, for "rec", as a chunk that is
    // not an object.
    write_temp_file("level.vesk",
                    level_text({active_section(10, "rec", recorder_row, 0, {}),
                                active_section(11, "m", mover_row, 0, {}),
                                active_section(20, "x", r.type_row, 0, r.parameters)}));
    const std::string code_line = std::string("game element:: ") + r.unit + ":: Error code: " + r.code;
    // The trail carries the name and id of the faulty chunk, so "x" and 20 must match the section
    // written above.
    const std::string text = std::string("game element:: ") + r.unit + ":: " + r.message + "  " + trail("x", 20);
    EXPECT_REPORT(text.c_str(), code_line.c_str(), {
      hold("level.vesk/Vesk_scene");
      hold("level.vesk/x");
    });
  }
}

TEST_F(SensorSelection, RefusedCommandsAndMessagesEndInReports) {
  // "feel" has only its target line and "bare" has no lines, and both load: an absent "mikor_hat"
  // is not refused until a command needs it, unlike the value "3", which ends the load. Likewise
  // an absent "cel" leaves "bare" without a target, where an empty one is refused.
  load_level({active_section(10, "rec", recorder_row, 0, {}), active_section(11, "m", mover_row, 0, {}),
              active_section(20, "feel", sensitive_row, 0, {{"cel", "rec"}}),
              active_section(23, "bare", sensitive_row, 0, {}),
              active_section(21, "zone", effective_row, 0, effective_lines("", "", "", "c1", "0")),
              active_section(22, "field", force_row, 0, force_lines("", "m", "1", "0", "0", "s", "0"))},
             "feel zone field bare");
  auto* feel = unit<sensitive_sensor_element>("feel");
  // Without lines: no target, no shape, and no "mikor_hat" for "on".
  auto* bare = unit<sensitive_sensor_element>("bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(bare->base.link_point.is_connected());
  EXPECT_EQ(bare->base.volume.geometry, sensor::no_geometry);
  auto* zone = unit<effective_sensor_element>("zone");
  auto* field = unit<force_sensor_element>("field");
  place at{};
  // Word 1 holds the address of the local place, which the receiver fills in, so that variable has
  // to outlive the calls.
  command get_place[2] = {command_word(std::int32_t{msg_get_place}), command_word(&at)};
  // Serves as a message that none of the entry points tried below accepts. The code in the report
  // then tells which one refused it: for "zone" E5118 is the default point, E5117 the sensor owner
  // and E5116 the chunk point.
  command tick[2] = {command_word(std::int32_t{msg_tick}), 0};
  struct row {
    const char* code;
    const char* unit;
    std::string message;
    std::string name;
    int id;
    // Held as a function so that the refused call runs inside the report check and not while the
    // table is being built. The lambdas capture by reference, so the units and commands above must
    // stay alive through the loop.
    std::function<void()> act;
  } rows[] = {
      {"E5034", "sensitive sensor", "select_sensitive: Nem ismert kivalasztas !", "feel", 20,
       [&] { tell(&feel->base.head, "on"); }},
      {"E5034", "sensitive sensor", "select_sensitive: Nem ismert kivalasztas !", "bare", 23,
       [&] { tell(&bare->base.head, "off"); }},
      {"E4191", "sensitive sensor", "process: Ismeretlen szoveges parancs: reset now", "feel", 20,
       [&] { tell(&feel->base.head, "reset now"); }},
      {"E4172", "effective sensor", "process: Ismeretlen szoveges parancs: push 1", "zone", 21,
       [&] { tell(&zone->base.head, "push 1"); }},
      {"E4183", "force sensor", "process: Ismeretlen szoveges parancs: reset", "field", 22,
       [&] { tell(&field->base.head, "reset"); }},
      {"E5122", "force sensor", "default_connect: Nem kiertekelheto command !", "field", 22,
       [&] { field->base.head.default_point.call(get_place); }},
      {"E5118", "effective sensor", "default_connect: Nem kiertekelheto command !", "zone", 21,
       [&] { zone->base.head.default_point.call(tick); }},
      {"E5125", "sensitive sensor", "default_connect: Nem kiertekelheto command !", "feel", 20,
       [&] { feel->base.head.default_point.call(tick); }},
      {"E5117", "effective sensor", "sensor: Nem kiertekelheto command !", "zone", 21,
       [&] { effective_sensor_element::sensor_owner(zone, tick); }},
      {"E5120", "force sensor", "sensor: Nem kiertekelheto command !", "field", 22,
       [&] { force_sensor_element::sensor_owner(field, tick); }},
      {"E5121", "force sensor", "force: Nem kiertekelheto command !", "field", 22,
       [&] { force_sensor_element::force_owner(field, tick); }},
      {"E5124", "sensitive sensor", "sensor: Nem kiertekelheto command !", "feel", 20,
       [&] { sensitive_sensor_element::sensor_owner(feel, tick); }},
      {"E5116", "effective sensor", "chunk: Nem kiertekelheto command !", "zone", 21,
       [&] { zone->base.head.chunk_point.call(tick); }},
  };
  // The level is loaded once for all rows, unlike in the load test, so name and id in a row must
  // match a section loaded above; they form the trail of the report.
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    const std::string text = std::string("game element:: ") + r.unit + ":: " + r.message + "  " + trail(r.name, r.id);
    const std::string code_line = std::string("game element:: ") + r.unit + ":: Error code: " + r.code;
    EXPECT_REPORT(text.c_str(), code_line.c_str(), r.act());
  }
  // The two types that answer it give the sensor's place.
  zone->base.head.default_point.call(get_place);
  // The force sensor refused this same command with E5122, while "zone" and then "feel" write
  // their place into the shared variable. Their sections give no place of their own, so the
  // default one comes back, with x 1 and z 3.
  EXPECT_EQ(at.position.x, 1.0f);
  feel->base.head.default_point.call(get_place);
  EXPECT_EQ(at.position.z, 3.0f);
}

}  // namespace
