// The offset mover: a point riding on a mover at its offset, the offset
// jumping and gliding by its text commands, a rider on its point, and its
// refusals with their reports.
#include <functional>

#include "elements/logic/offset_mover_element.h"
#include "elements/world/mover_element.h"
#include "simple_object_support.h"

using namespace simple_object_test;

namespace {

// The type number that active_section takes for an offset mover, as mover_row is for a mover.
constexpr int offset_mover_row = 5;

class OffsetMover : public SimpleObjectFixture {
 protected:
  void SetUp() override {
    SimpleObjectFixture::SetUp();
    // The platform and the marker are movers, so their handler must be in place before a level is
    // loaded.
    active_type_set_handler("mover", &mover_element::chunk);
  }
  // The platform mover at (0, 0, 0), the offset mover at (10, 0, 0) on it,
  // and a marker at (0, 50, 0).
  offset_mover_element* start(const std::vector<std::string>& more = {}, const std::string& names = "") {
    // The hook's "follow" line names the platform. Its offset is the difference of the two places,
    // here (10, 0, 0).
    std::vector<std::string> chunks{active_section(10, "platform", mover_row, 0, {}, "0.0,0.0,0.0"),
                                    active_section(11, "hook", offset_mover_row, 0, {{"follow", "platform"}},
                                                   "10.0,0.0,0.0"),
                                    active_section(12, "mark", mover_row, 0, {}, "0.0,50.0,0.0")};
    // Extra sections follow the three fixed ones, so they can name "hook" as what they follow.
    for (const std::string& c : more) chunks.push_back(c);
    load_level(chunks, "platform hook mark " + names);
    // The cast relies on the element head being the first thing in offset_mover_element.
    return reinterpret_cast<offset_mover_element*>(element_of("hook"));
  }
  static vector place_of(game_element* element) {
    // The place comes back in words 1 to 3 of the same command; the room in word 4 is not needed
    // here.
    command answer[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
    element->chunk_point.call(answer);
    return vector{command_float(answer, 1), command_float(answer, 2), command_float(answer, 3)};
  }
};

TEST_F(OffsetMover, KeepsItsOffsetWhileTheMoverMoves) {
  offset_mover_element* hook = start();
  ASSERT_NE(hook, nullptr);
  EXPECT_TRUE(hook->follow_point.is_connected());
  run_for(100);
  EXPECT_NEAR(place_of(&hook->head).x, 10.0f, 1e-4f);
  tell(element_of("platform"), "set_speed 0 0 10 0");
  // The platform has its full speed at once, so 10 units per second for 1 s bring it to z = 10.
  // The hook must show the same z and keep its x of 10.
  run_for(1000);
  const vector at = place_of(&hook->head);
  EXPECT_NEAR(at.x, 10.0f, 1e-3f);
  EXPECT_NEAR(at.z, 10.0f, 1e-3f);
}

TEST_F(OffsetMover, TheOffsetGlidesAndJumps) {
  offset_mover_element* hook = start();
  run_for(100);
  // 1 unit per second for 2 seconds.
  tell(&hook->head, "set_speed 1 0 0 2");
  // The fourth number is how long the glide lasts, unlike a mover's "set_speed", where it is the
  // time of the change. From 10 the offset is 11 after one second and stays at 12 from the second
  // one on.
  run_for(1000);
  EXPECT_NEAR(place_of(&hook->head).x, 11.0f, 1e-3f);
  run_for(2000);
  EXPECT_NEAR(place_of(&hook->head).x, 12.0f, 1e-3f) << "it stops when the time has passed";
  // The numbers are an offset from the platform, not a place in the room, and a time of 0 makes it
  // jump.
  tell(&hook->head, "move_to 0 0 0 0");
  run_for(100);
  EXPECT_NEAR(place_of(&hook->head).x, 0.0f, 1e-3f) << "back onto the mover at once";
  tell(&hook->head, "move_to 0 20 0 1");
  run_for(500);
  // The glide is even: half of the 1 s brings half of the 20 units.
  EXPECT_NEAR(place_of(&hook->head).y, 10.0f, 1e-3f);
  run_for(600);
  EXPECT_NEAR(place_of(&hook->head).y, 20.0f, 1e-3f);
  tell(&hook->head, "set_position mark");
  run_for(100);
  // The command names a place, which is turned into an offset. With the platform at the origin the
  // two are the same, 50.
  EXPECT_NEAR(place_of(&hook->head).y, 50.0f, 1e-3f);
}

TEST_F(OffsetMover, ARiderIsCarriedWithItsPoint) {
  offset_mover_element* hook = start(
      {active_section(15, "lamp", simple_object_row, 0, {{"object", "gem"}, {"follow", "hook"}, {"flags", "0"}})},
      "lamp");
  simple_object_element* lamp = object("lamp");
  ASSERT_TRUE(hook && lamp);
  tell(&hook->head, "move_to 0 0 30 1");
  // The lamp follows the hook and the hook the platform, which stands still, so all 30 units come
  // from the gliding offset.
  run_for(1200);
  place at{};
  lamp->carrier.get_place(&at);
  EXPECT_NEAR(at.position.z, 30.0f, 1e-3f);
}

// "terminate" ends the offset mover: its point leaves the platform's body,
// and the rider that it carried is carried no more.
TEST_F(OffsetMover, TerminateLetsGoOfThePlatformAndTheRider) {
  offset_mover_element* hook = start(
      {active_section(15, "lamp", simple_object_row, 0, {{"object", "gem"}, {"follow", "hook"}, {"flags", "0"}})},
      "lamp");
  simple_object_element* lamp = object("lamp");
  ASSERT_TRUE(hook && lamp);
  auto* platform = reinterpret_cast<mover_element*>(element_of("platform"));
  // Checked while the hook still rides, so that the later check shows the link being taken away.
  ASSERT_TRUE(platform->body.operator_point.is_connected());
  tell(&hook->head, "move_to 0 0 30 1");
  // The glide of 1 s is over by now, so the lamp is at rest before its carrier goes.
  run_for(1200);
  tell(&hook->head, "terminate");
  // The hook's pointer is not used after this; what follows looks at the platform and the lamp.
  EXPECT_EQ(element_of("hook"), nullptr);
  EXPECT_FALSE(platform->body.operator_point.is_connected()) << "nothing rides on the platform now";
  EXPECT_FALSE(lamp->carrier.operator_point.is_connected()) << "the rider lost its carrier";
  place before{};
  lamp->carrier.get_place(&before);
  // Moves the former platform by 10 units in the next second. A link left over anywhere in the
  // chain would show as a change of the lamp's height.
  tell(&platform->head, "set_speed 0 10 0 0");
  run_for(1000);
  place after{};
  lamp->carrier.get_place(&after);
  EXPECT_EQ(after.position.y, before.position.y) << "not carried by the platform";
}

const std::string trail(const std::string& name, int id) {
  return "\n\n <-  project file:: chunk(name: level.vesk/" + name + " id: " + std::to_string(id) + ") ";
}

TEST_F(OffsetMover, Refusals) {
  // A refused load. An empty or unknown "follow" gives one report, and a chunk that exists but is
  // no mover, the simple object "late", gives another. A second "follow" is one line too many, and
  // room 6 is outside the scene.
  struct load_row {
    const char* code;
    lines parameters;
    std::string message;
    int room = 0;
  } loads[] = {
      {"E4424", {{"follow", "platform"}}, "chunk(load): Ez csak a scene-ben használható !", 6},
      {"E4103", {{"follow", ""}}, "chunk(load): Nem jo [follow] van megadva:  !"},
      {"E4103", {{"follow", "nix"}}, "chunk(load): Nem jo [follow] van megadva: nix !"},
      {"E4104", {{"follow", "late"}}, "chunk(load): Nem sikerult a mozgatot elkerni, a [follow]: late !"},
      {"E5017", {{"follow", "platform"}, {"follow", "platform"}}, "chunk(load): Tul sok parameter sor van !"},
  };
  for (const load_row& r : loads) {
    SCOPED_TRACE(r.code);
    // Each row writes the level again. The section under test always has id 12, which the expected
    // trail repeats.
    write_temp_file("level.vesk",
                    level_text({active_section(10, "platform", mover_row, 0, {}),
                                active_section(11, "late", simple_object_row, 0, {{"object", "gem"}, {"follow", ""}, {"flags", "0"}}),
                                active_section(12, "x", offset_mover_row, r.room, r.parameters)}));
    const std::string text = "game element:: offset mover:: " + r.message + "  " + trail("x", 12);
    EXPECT_REPORT(text.c_str(), (std::string("game element:: offset mover:: Error code: ") + r.code).c_str(), {
      hold("level.vesk/Vesk_scene");
      hold("level.vesk/x");
    });
  }
  // The working level is loaded after the refused ones, as they share one file name and would
  // overwrite it.
  offset_mover_element* hook = start();
  command size[2] = {command_word(std::int32_t{msg_chunk_size}), 0};
  command tick[2] = {command_word(std::int32_t{msg_tick}), 0};
  struct row {
    const char* code;
    std::string message;
    // Kept as a function so that the command is sent inside EXPECT_REPORT and not while the table
    // is built.
    std::function<void()> act;
  } rows[] = {
      {"E4105", "process_set_position: Nincs megadva a pozicio !", [&] { tell(&hook->head, "set_position"); }},
      {"E4106", "process_set_position: Nem tudtuk betolteni a pozicio chunk-ot !",
       [&] { tell(&hook->head, "set_position nix"); }},
      {"E1025", "process_set_speed: Nincs megadva a sebesseg !", [&] { tell(&hook->head, "set_speed 1 0"); }},
      {"E1026", "process_move_to: Nincs megadva a cel offset !", [&] { tell(&hook->head, "move_to 1"); }},
      {"E4107", "process: Ismeretlen szoveges parancs: spin 1", [&] { tell(&hook->head, "spin 1"); }},
      {"E5104", "chunk: Nem kiertekelheto command !", [&] { hook->head.chunk_point.call(size); }},
      {"E5105", "mover: Nem kiertekelheto command !", [&] { offset_mover_element::mover(hook, tick); }},
  };
  // Both "set_speed" and "move_to" need three numbers before anything is moved, so the short
  // commands end in reports of their own.
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    const std::string text = "game element:: offset mover:: " + r.message + "  " + trail("hook", 11);
    EXPECT_REPORT(text.c_str(), (std::string("game element:: offset mover:: Error code: ") + r.code).c_str(), r.act());
  }
}

}  // namespace
