// The upgrade element: its three lines read alike from a text and a binary
// project file, "tipus" chooses the unit, and every refusal of the element
// and of its units ends in its report with exit code 1.
#include <cstring>
#include <functional>

#include "tests/core/binary_form.h"
#include "upgrade_support.h"

using namespace upgrade_test;

namespace {

// Checks the upgrade element from its project file chunk down to the unit it builds. Test levels
// are written as files, and holding a chunk through chunk_connect builds the element, which in
// turn makes a unit chosen by its first line and linked to it through upgrade_point. The accepting
// tests follow that link and read the unit's kind, place and lifetime. The refusing tests break a
// line, a message or a model chunk and compare the whole report: the labels, the message, the
// trail back to the chunk and the error code. The model file must be written before an element is
// built from it.
constexpr int upgrade_row = 16;

using binary_form::le32;
using binary_form::lef;
using binary_form::record;

// A file of one room chunk and the element "u" at (1, 2, 3) with the lines
// tipus, paraméter and follow, in the form given.
std::string element_file(bool binary, std::int32_t tipus, const std::string& parameter) {
  // The text form names its lines, while the binary form below knows them only by position, so
  // both must keep the order tipus, paraméter, follow.
  if (!binary)
    return "text\r\n\r\n[chunk]\r\nid=0\r\ntype=room\r\nname=room_a\r\n" +
           active_section(1, "u", "upgrade", upgrade_lines(tipus, "", parameter), 0, "1.0,2.0,3.0");
  std::string d = le32(0) + lef(1.0f) + lef(2.0f) + lef(3.0f);
  for (float b : {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f}) d += lef(b);
  // The last number is the count of lines that follow. It must stay 3 as long as exactly three
  // values are appended after it.
  d += lef(-1.0f) + le32(upgrade_row) + le32(0) + le32(3);
  d += le32(static_cast<std::uint32_t>(tipus));
  // A string is its byte count and then its bytes, with no terminator. The 259 character parameter
  // of the forms test gives the count 259 and 259 bytes.
  d += le32(static_cast<std::uint32_t>(parameter.size())) + parameter;
  // An empty follow is a count of zero with no bytes after it, and matches the empty follow line
  // of the text form.
  d += le32(0);
  return "bin " + record(0, 3, "room_a", "") + record(1, 19, "u", d);
}

class UpgradeElement : public upgrade_fixture {
 protected:
  // Works on a file of any name, where unit_of_element of the fixture looks an element up by its
  // name alone. Null means that the file or its chunk "u" was not found; the link itself is not
  // tested, so it suits elements that are known to have made a unit.
  upgrade_head* unit_in(const std::string& file) {
    project_file* f = project_file_control.get_project_file(file.c_str());
    std::int32_t index = 0;
    if (f == nullptr || !f->find_chunk(&index, "u")) return nullptr;
    auto* element = reinterpret_cast<upgrade_element*>(
        element_of_chunk_point(static_cast<connect_point*>(f->get_chunk_object(index))));
    // The two low bits of a link are not part of the address and are masked off. The cast then
    // needs the linked point to lie at the very start of upgrade_head.
    return reinterpret_cast<upgrade_head*>(element->upgrade_point.link & ~std::uintptr_t{3});
  }
};

class UpgradeForms : public UpgradeElement, public ::testing::WithParamInterface<bool> {};

// Runs once per form over the same six rows, so a difference between the two readers shows up as a
// failure of one form only.
TEST_P(UpgradeForms, TheLinesMakeTheUnitAndStandItAtTheElementsPlace) {
  level({});
  const std::string long_parameter(259, 'p');
  struct row {
    std::int32_t tipus;
    const char* label;
    // Compared for all six rows; the three units that are not energy upgrades are expected to
    // leave it at 0.
    std::uint32_t kind;
  } rows[] = {{0, "energy upgrade", energy_upgrade::red},   {1, "energy upgrade", energy_upgrade::green},
              {2, "energy upgrade", energy_upgrade::yellow}, {3, "flame gallon upgrade", 0},
              {4, "rocket sphere upgrade", 0},               {5, "dark gallon upgrade", 0}};
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.tipus);
    // A fresh name per row, forms0.vesk to forms5.vesk, keeps the six elements apart, since all of
    // them are held until the end of the test and share the chunk name "u".
    const std::string file = "forms" + std::to_string(n++) + ".vesk";
    put_file(file, element_file(GetParam(), r.tipus, long_parameter));
    chunk_connect* c = new chunk_connect;
    c->init();
    std::string name = file + "/u";
    // load is given a writable, terminated copy of the name instead of the string's own buffer.
    std::vector<char> text(name.begin(), name.end());
    text.push_back('\0');
    ASSERT_EQ(c->load(text.data()), 1);
    // From here the fixture owns the connection, and release_all destroys and deletes it, also
    // when a later assertion leaves the test early.
    mine.push_back(c);
    upgrade_head* unit = unit_in(file);
    ASSERT_NE(unit, nullptr);
    EXPECT_STREQ(unit->type->unit, r.label);
    EXPECT_EQ(unit->kind, r.kind);
    // The follow line is there but empty, so the unit stands at the element's own place; body and
    // sensor must both have received it.
    EXPECT_EQ(unit->body.is_static, 1u);
    EXPECT_EQ(unit->body.static_place.position.x, 1.0f);
    EXPECT_EQ(unit->body.static_place.position.z, 3.0f);
    EXPECT_EQ(unit->sense.contain.static_place.position.y, 2.0f);
  }
  const int with_units = live_units();
  release_all();
  // Six elements and six units make 12. A drop of only 6 would mean that the elements went and
  // left their units behind.
  EXPECT_EQ(live_units(), with_units - 12) << "each element removed its unit";
}

INSTANTIATE_TEST_SUITE_P(Forms, UpgradeForms, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "binary" : "text"; });

// Tells a missing follow line from an empty one: with two lines the unit is made but gets no
// place, while the empty third line in the forms test makes it static.
TEST_F(UpgradeElement, LineCountsAndAnEmptyFollow) {
  level({active_section(60, "none", "upgrade", {}, room_a_id, at_text(stand_at)),
         active_section(61, "two", "upgrade", {{"tipus", "4"}, {"paraméter", ""}}, room_a_id, at_text(stand_at))});
  take("none");
  take("two");
  EXPECT_EQ(unit_of_element("none"), nullptr) << "no line: no unit";
  upgrade_head* unit = unit_of_element("two");
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->body.is_static, 0u) << "no follow line: never placed";
}

// The first two rows lie just outside the accepted range 0 to 5. The fourth line is refused
// although the three before it are valid, and the unknown follow is quoted in its message.
TEST_F(UpgradeElement, RefusalsEndInTheElementsReport) {
  struct row {
    const char* what;
    lines parameters;
    const char* code;
    std::string message;
  } rows[] = {
      {"tipus 6", upgrade_lines(6), "E5264", "chunk(load): Nincs ilyen tipusu upgrade !"},
      {"tipus -1", upgrade_lines(-1), "E5264", "chunk(load): Nincs ilyen tipusu upgrade !"},
      {"a fourth line", {{"tipus", "1"}, {"paraméter", ""}, {"follow", ""}, {"extra", "1"}}, "E5263",
       "chunk(load): Tul sok parameter sor van !"},
      {"a follow that names nothing", upgrade_lines(1, "nothing_here"), "E4112",
       "chunk(load): Nem jo [follow] van megadva: nothing_here !"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    put_file("level.vesk", level_text({active_section(60, "u", "upgrade", r.parameters, room_a_id, at_text(stand_at))}));
    const std::string text = "game element:: upgrade:: " + r.message + "  " + trail("u", 60);
    // The level file is written before, but loaded inside the checked statement, because the
    // refusal comes while take builds the element.
    EXPECT_REPORT(text.c_str(), (std::string("game element:: upgrade:: Error code: ") + r.code).c_str(), {
      scene_device.set_scene("level.vesk");
      take("u");
    });
  }
}

// Sends messages to handlers that do not evaluate them. All six kinds stand in one level with the
// ids 60 to 65, so a trail names its element by both name and id: "u4" goes with 64.
TEST_F(UpgradeElement, StrayMessagesToTheElementAndItsUnitsEndInReports) {
  std::vector<std::string> chunks;
  for (int tipus = 0; tipus < 6; ++tipus)
    chunks.push_back(active_section(60 + tipus, "u" + std::to_string(tipus), "upgrade", upgrade_lines(tipus),
                                    room_a_id, at_text(stand_at)));
  level(chunks);
  for (int tipus = 0; tipus < 6; ++tipus) take("u" + std::to_string(tipus));
  auto* element = unit<upgrade_element>("u4");
  ASSERT_NE(element, nullptr);
  command position[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
  command tick[2] = {command_word(std::int32_t{msg_tick}), 0};
  const std::string element_labels = "game element:: upgrade:: ";
  struct element_row {
    const char* code;
    std::string message;
    std::function<void()> act;
  } element_rows[] = {
      {"E5262", "chunk: Nem kiertekelheto command !", [&] { element->head.chunk_point.call(position); }},
      {"E5260", "default_connect: Nem kiertekelheto command !", [&] { element->head.default_point.call(tick); }},
      {"E4465", "process: Ismeretlen szoveges parancs: spin 1", [&] {
         // A text command travels as a pointer to a command_line. The word and the number are
         // added separately and come back in the report joined as "spin 1".
         command_line line;
         line.construct();
         line.add("spin");
         line.add(std::int32_t{1});
         command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
         element->head.default_point.call(cmd);
       }},
  };
  for (const element_row& r : element_rows) {
    SCOPED_TRACE(r.code);
    const std::string text = element_labels + r.message + "  " + trail("u4", 64);
    EXPECT_REPORT(text.c_str(), (element_labels + "Error code: " + r.code).c_str(), r.act());
  }
  // Each unit's four handlers, with its own codes (the flame gallon has
  // the rocket sphere's).
  struct unit_row {
    int tipus;
    const char* label;
    // Runs parallel to messages and acts below: index 0 is the upgrade point, 1 the contain owner,
    // 2 the sensor owner and 3 the timing point. A change of order must be made in all three
    // arrays.
    const char* codes[4];
  } unit_rows[] = {
      {0, "energy upgrade", {"E5266", "E5267", "E5268", "E5269"}},
      {3, "flame gallon upgrade", {"E5270", "E5272", "E5273", "E5274"}},
      {4, "rocket sphere upgrade", {"E5270", "E5272", "E5273", "E5274"}},
      {5, "dark gallon upgrade", {"E5282", "E5284", "E5285", "E5286"}},
  };
  for (const unit_row& r : unit_rows) {
    upgrade_head* u = unit_of_element("u" + std::to_string(r.tipus));
    ASSERT_NE(u, nullptr);
    const std::string labels = std::string("game:: ") + r.label + ":: ";
    // A unit's trail has one step more than the element's, as it passes through the element before
    // it reaches the chunk. For tipus 3 it ends in "level.vesk/u3 id: 63".
    const std::string trail_text = "\n\n <-  game element:: upgrade \n <-  project file:: chunk(name: level.vesk/u" +
                                   std::to_string(r.tipus) + " id: " + std::to_string(60 + r.tipus) + ") ";
    // The blank at the end of these messages belongs to the report. The element's own reports have
    // two blanks before the trail, and the set_type reports of the next test have none.
    const char* messages[4] = {"upgrade: Nem kiertekelheto command ! ", "contain_mover: Nem kiertekelheto command ! ",
                               "sensor: Nem kiertekelheto command ! ", "timing_connect: Nem kiertekelheto command ! "};
    const std::function<void()> acts[4] = {
        [&] { u->upgrade_point.call(tick); }, [&] { upgrade_head::contain_owner(u, tick); },
        [&] { upgrade_head::sensor_owner(u, tick); }, [&] { u->timing_point.call(tick); }};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(std::string(r.label) + " " + r.codes[i]);
      const std::string text = labels + messages[i] + trail_text;
      EXPECT_REPORT(text.c_str(), (labels + "Error code: " + r.codes[i]).c_str(), acts[i]());
    }
  }
}

// A code alone does not identify a case: E4473 stands for a missing rocket ball and also for an
// energy ball of the wrong type. The label and the chunk name in the text tell them apart.
TEST_F(UpgradeElement, AModelChunkThatIsMissingOrOfTheWrongTypeEndsInTheUnitsReport) {
  struct row {
    int tipus;
    const char* label;
    const char* chunk;
    bool missing;  // else: of the other type
    const char* code;
    const char* format;
  } rows[] = {
      {4, "rocket sphere upgrade", "rocket_ball", true, "E4473",
       "set_type: Nem tudtuk betolteni az egyik object chunk-ot: %s !"},
      {4, "rocket sphere upgrade", "rocket_ball", false, "E4474", "set_type: Ez nem object: %s !"},
      {4, "rocket sphere upgrade", "rocket_piece2", true, "E4479",
       "set_type: Nem tudtuk betolteni az egyik object chunk-ot: %s !"},
      {4, "rocket sphere upgrade", "rocket_light2", false, "E4467", "set_type: Ez nem fenyforras: %s !"},
      {4, "rocket sphere upgrade", "rocket_offset", true, "E4482",
       "set_type: Nem tudtuk betolteni a talppont kijelölö chunk-ot: %s !"},
      {5, "dark gallon upgrade", "dark_light", true, "E4508",
       "set_type: Nem tudtuk betolteni az egyik fenyforras chunk-ot: %s !"},
      {5, "dark gallon upgrade", "dark_piece", false, "E4507", "set_type: Ez nem object: %s !"},
      {3, "flame gallon upgrade", "flame_glass", true, "E4475",
       "set_type: Nem tudtuk betolteni az egyik object chunk-ot: %s !"},
      {0, "energy upgrade", "energy_red_light", true, "E4466",
       "set_type: Nem tudtuk betolteni a fenyforras chunk-ot: %s !"},
      {1, "energy upgrade", "energy_green_ball", false, "E4473", "set_type: Ez nem object: %s !"},
      {2, "energy upgrade", "energy_rotator", true, "E4471",
       "set_type: Nem tudtuk betolteni az egyik object chunk-ot: %s !"},
      {2, "energy upgrade", "energy_yellow_offset", true, "E4481",
       "set_type: Nem tudtuk betolteni a talppont kijelölö chunk-ot: %s !"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.chunk);
    // The model file is rewritten for each row, so just one chunk is wrong at a time. A swapped
    // cube becomes a light and a swapped light a cube, under the same name.
    put_file("upgrades.vesk", r.missing ? models_text({r.chunk}) : models_text({}, {r.chunk}));
    put_file("level.vesk", level_text({active_section(60, "u", "upgrade", upgrade_lines(r.tipus), room_a_id,
                                                      at_text(stand_at))}));
    char message[200];
    // The format takes the full chunk path, so "rocket_ball" is reported as
    // "upgrades.vesk/rocket_ball".
    std::snprintf(message, sizeof message, r.format, (std::string("upgrades.vesk/") + r.chunk).c_str());
    const std::string labels = std::string("game:: ") + r.label + ":: ";
    const std::string text = labels + message +
                             "\n\n <-  game element:: upgrade \n <-  project file:: chunk(name: level.vesk/u id: 60) ";
    EXPECT_REPORT(text.c_str(), (labels + "Error code: " + r.code).c_str(), {
      scene_device.set_scene("level.vesk");
      take("u");
    });
  }
}

}  // namespace
