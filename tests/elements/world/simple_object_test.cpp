// The simple object element: where a loaded object stands, what its "flags"
// line asks for, the drawing step through the rooms' drawing point, riding
// on a followed element (moving with it, stopping it, turning with its
// transforms), and the element's refusals with their reports.
#include <algorithm>
#include <cmath>
#include <functional>

#include "simple_object_support.h"

using namespace simple_object_test;

namespace {

using SimpleObject = SimpleObjectFixture;

// An element of chunk `id` named `name` in room A showing `object`.
std::string element(int id, const std::string& name, const std::string& object, const std::string& follow = "",
                    const std::string& flags = "0", const char* radius = "-1.0") {
  // The order object, follow, flags is the order the parameter lines take in the chunk. The place
  // 1, 2, 3 differs from the places of the scene's objects used here, so an answer of 1, 2, 3
  // shows that the chunk's own place was taken.
  return active_section(id, name, simple_object_row, 0, {{"object", object}, {"follow", follow}, {"flags", flags}},
                        "1.0,2.0,3.0", radius);
}

TEST_F(SimpleObject, StandsAtItsPiecesPlaceOrAtItsChunksPosition) {
  struct row {
    const char* object;
    vector at;
    int room;  // index in the scene
    bool dynamic;
  } rows[] = {
      {"wall", {50.0f, 25.0f, 50.0f}, 0, false},
      {"statue", {20.0f, 10.0f, 30.0f}, 0, true},
      {"crate", {50.0f, 10.0f, 150.0f}, 1, true},
      {"ghost", {1.0f, 2.0f, 3.0f}, 0, true},  // no room: the active chunk's place
  };
  // The ids run from 10 to 13 and the names come from the objects, so the check loop below finds
  // an element again by the same "e_" name, with no index to keep in step.
  std::vector<std::string> chunks;
  int id = 10;
  for (const row& r : rows) chunks.push_back(element(id++, std::string("e_") + r.object, r.object));
  load_level(chunks, "level.vesk/e_wall level.vesk/e_statue level.vesk/e_crate level.vesk/e_ghost");
  for (const row& r : rows) {
    SCOPED_TRACE(r.object);
    simple_object_element* self = object(std::string("e_") + r.object);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->has_object, 1u);
    EXPECT_EQ(self->visible, 1u);
    // A static carrier keeps its place in static_place, which is why the next checks read that
    // field directly. With a followed element the place comes from the other body and these fields
    // would say nothing.
    EXPECT_EQ(self->carrier.is_static, 1u) << "nothing followed: the object stays";
    EXPECT_EQ(self->carrier.static_place.position.x, r.at.x);
    EXPECT_EQ(self->carrier.static_place.position.y, r.at.y);
    EXPECT_EQ(self->carrier.static_place.position.z, r.at.z);
    EXPECT_EQ(self->carrier.static_place.in_room, scene_room(r.room));
    if (r.dynamic) {
      // 5 times the square root of 2 is about 7.07. A dynamic piece has to hand its radius to the
      // carrier, because the drawing step uses the carrier's sphere to find the rooms the piece is
      // drawn in.
      EXPECT_FLOAT_EQ(self->carrier.get_radius(), 5.0f * std::sqrt(2.0f)) << "the piece's bounding radius";
      EXPECT_EQ(self->base_placement.axis_x.x, 1.0f);
    } else {
      EXPECT_EQ(self->carrier.get_radius(), 0.0f) << "a static piece leaves the carrier alone";
    }
    // The answer is written into the same array: slots 1 to 3 take the coordinates and slot 4 the
    // room, so it needs five slots although the question itself fills just the first.
    command place_answer[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
    self->head.chunk_point.call(place_answer);
    EXPECT_EQ(command_float(place_answer, 1), r.at.x);
    EXPECT_EQ(command_ptr<room>(place_answer, 4), scene_room(r.room));
  }
}

// The rows show the bits of the flags number: 1 switches the shape on, 2 makes the object a
// holder, 4 makes it invisible, 8 gives it an own copy, 16 facing and 32 transparency. So 24 is 8
// + 16, 40 is 8 + 32, and 63 sets all six. The radius matters with bit 1: -1.0 takes the piece's
// model, while 0.0 and above give a sphere, so zero is a valid radius and does not mean "none".
TEST_F(SimpleObject, TheFlagsLineAsksForShapeHolderVisibilityCopyFacingAndTransparency) {
  struct row {
    const char* flags;
    const char* radius;
    std::uint32_t kind;
    float shape_radius;
    std::uint32_t enabled;
    std::uint32_t may_grasp, may_be_grasped;
    std::uint32_t visible;
    std::uint32_t owned;
    bool facing;
    float transparency;
  } rows[] = {
      {"0", "-1.0", excluder_shape::none, 0.0f, 0, 0, 1, 1, 0, false, 0.0f},
      {"1", "-1.0", excluder_shape::model, 0.0f, 1, 0, 1, 1, 0, false, 0.0f},
      {"1", "0.0", excluder_shape::sphere, 0.0f, 1, 0, 1, 1, 0, false, 0.0f},
      {"1", "3.5", excluder_shape::sphere, 3.5f, 1, 0, 1, 1, 0, false, 0.0f},
      {"2", "-1.0", excluder_shape::none, 0.0f, 0, 1, 0, 1, 0, false, 0.0f},
      {"4", "-1.0", excluder_shape::none, 0.0f, 0, 0, 1, 0, 0, false, 0.0f},
      {"8", "-1.0", excluder_shape::none, 0.0f, 0, 0, 1, 1, 1, false, 0.0f},
      // Facing and transparency on own copies, so that the shared piece
      // shows that the others leave it alone.
      {"24", "-1.0", excluder_shape::none, 0.0f, 0, 0, 1, 1, 1, true, 0.0f},
      {"40", "-1.0", excluder_shape::none, 0.0f, 0, 0, 1, 1, 1, false, 1.0f},
      {"63", "2.0", excluder_shape::sphere, 2.0f, 1, 1, 0, 0, 1, true, 1.0f},
  };
  std::vector<std::string> chunks;
  std::string names;
  int id = 10;
  for (const row& r : rows) {
    // The name carries the id, since several rows have the same flags and differ in the radius
    // alone. The ten rows become f10 to f19.
    const std::string name = "f" + std::to_string(id);
    chunks.push_back(element(id++, name, "gem", "", r.flags, r.radius));
    names += name + " ";
  }
  load_level(chunks, names);
  // The ten elements all name this one piece. Those without bit 8 share it, so a facing or
  // transparency change written to it by mistake would show up in the rows that expect neither.
  piece* gem = scene_piece("gem");
  // The count has to start at 10 again and go up once per row, or the names would no longer match
  // the elements built in the first loop.
  id = 10;
  for (const row& r : rows) {
    SCOPED_TRACE(std::string("flags ") + r.flags + " radius " + r.radius);
    simple_object_element* self = object("f" + std::to_string(id++));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->collision.shape_kind, r.kind);
    // The radius is compared for spheres alone; the 0.0f in the other rows just fills the column.
    if (r.kind == excluder_shape::sphere) {
      EXPECT_EQ(self->collision.shape.radius, r.shape_radius);
    }
    if (r.kind == excluder_shape::model) {
      EXPECT_NE(self->collision.shape.model, nullptr) << "the piece's own model";
    }
    EXPECT_EQ(self->excluder_enabled, r.enabled);
    EXPECT_EQ(self->collision.active, r.enabled) << "switched on: the shape takes part when enabled";
    EXPECT_EQ(self->collision.hold.may_grasp, r.may_grasp);
    EXPECT_EQ(self->collision.hold.may_be_grasped, r.may_be_grasped);
    EXPECT_EQ(self->visible, r.visible);
    EXPECT_EQ(self->piece_owned, r.owned);
    // Both directions are checked: an owned piece must differ from the scene's gem, and a piece
    // that is not owned must be that very gem.
    EXPECT_EQ(self->shown != gem, r.owned == 1) << "an own copy replaces the chunk's piece";
    EXPECT_EQ((self->shown->flags & piece_flag::position_only) != 0, r.facing);
    EXPECT_EQ(self->shown->faces[0].transparency, r.transparency);
  }
}

TEST_F(SimpleObject, ADynamicPieceIsDrawnAtItsCarriersPlaceWhileOnAndVisible) {
  load_level({element(10, "shown", "statue"), element(11, "unseen", "gem", "", "4")}, "shown unseen");
  simple_object_element* shown = object("shown");
  simple_object_element* unseen = object("unseen");
  ASSERT_TRUE(shown && unseen);
  // Moved away: the drawing step puts it back at the carrier's place.
  shown->shown->place.position = vector{0.0f, 0.0f, 0.0f};
  // With no room and a zero position, the piece can get its place back from the drawing step
  // alone. The checks after the loop would fail if drawing just listed the piece without moving
  // it.
  shown->shown->in_room = nullptr;
  struct row {
    const char* line;
    bool drawn_in_a;
  } rows[] = {{"", true}, {"off", false}, {"off", false}, {"on", true}, {"on", true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    // Both elements get the same line, so the "on" rows also show that switching on does not undo
    // the invisibility asked for by flag 4. The repeated "off" and "on" rows check that a second
    // identical command changes nothing.
    tell(&shown->head, r.line);
    tell(&unseen->head, r.line);
    const std::vector<piece*> in_a = draw(0);
    // Counting, and not just finding, also catches a piece that was entered twice in one drawing
    // step.
    EXPECT_EQ(std::count(in_a.begin(), in_a.end(), shown->shown), r.drawn_in_a ? 1 : 0);
    EXPECT_EQ(std::count(in_a.begin(), in_a.end(), unseen->shown), 0) << "an invisible object is never drawn";
    EXPECT_TRUE(draw(1).empty()) << "room B is beyond the carriers' spheres";
  }
  // These values hold because the last row is "on" and was drawn: 20 and 30 are the statue's x and
  // z in the scene.
  EXPECT_EQ(shown->shown->place.position.x, 20.0f);
  EXPECT_EQ(shown->shown->place.position.z, 30.0f);
  EXPECT_EQ(shown->shown->in_room, scene_room(0));
}

// A static piece belongs to the room's own geometry, so switching it off works through the hidden
// flag on the piece. The list of dynamic pieces stays empty in all rows, whether the piece is
// hidden or not.
TEST_F(SimpleObject, AStaticPieceIsHiddenWhileOffOrInvisibleAndNeverEnteredAsDynamic) {
  load_level({element(10, "w", "wall")}, "w");
  simple_object_element* self = object("w");
  ASSERT_NE(self, nullptr);
  struct row {
    const char* line;
    bool hidden;
  } rows[] = {{"", false}, {"off", true}, {"on", false}, {"on", false}, {"off", true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    tell(&self->head, r.line);
    EXPECT_EQ((self->shown->flags & piece_flag::hidden) != 0, r.hidden);
    EXPECT_TRUE(draw(0).empty());
  }
}

TEST_F(SimpleObject, ARiderMovesWithTheFollowedElementAndStopsIt) {
  load_level({active_section(10, "lift", mover_row, 0, {}), element(11, "rider", "crate", "lift")}, "rider");
  simple_object_element* self = object("rider");
  // The cast is right just as long as the mover row builds a carrier_stand_in in this fixture.
  // With another handler behind that row, the counters and the body would be read from the wrong
  // type.
  auto* lift = reinterpret_cast<carrier_stand_in*>(element_of("lift"));
  ASSERT_TRUE(self && lift);
  EXPECT_EQ(self->carrier.is_static, 0u);
  // The rider sets the lift's position once while loading. That is why the lift's body is found at
  // the crate's 50 and 150 in room B below, and not at the place in the lift's own chunk.
  EXPECT_EQ(lift->positions, 1) << "the followed element starts at the object's place";
  place at{};
  lift->body.get_place(&at);
  EXPECT_EQ(at.position.x, 50.0f);
  EXPECT_EQ(at.position.z, 150.0f);
  EXPECT_EQ(at.in_room, scene_room(1));

  // The speed is in units per millisecond: 0.01 times 1000 is 10, which takes the body from x 50
  // to x 60.
  const vector speed{0.01f, 0.0f, 0.0f};
  lift->body.set_speed(&speed);
  run_for(1000);
  // The drawing step has to come before the piece's position is read, since it is what carries the
  // body's new place over to the piece. Room B is asked because the crate rides there.
  const std::vector<piece*> in_b = draw(1);
  ASSERT_EQ(std::count(in_b.begin(), in_b.end(), self->shown), 1);
  EXPECT_NEAR(self->shown->place.position.x, 60.0f, 1e-3f) << "10 units on after a second";
  // Asking for the chunk's position must give the moving place as well, so the answer is 60 and
  // not the 50 it was loaded with.
  command asked[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
  self->head.chunk_point.call(asked);
  EXPECT_NEAR(command_float(asked, 1), 60.0f, 1e-3f);

  // "off" on the rider is passed on to the lift and stops its body, so the speed read afterwards
  // is zero. The second "off" must not reach the lift, which the count of one stop proves.
  tell(&self->head, "off");
  tell(&self->head, "off");
  EXPECT_EQ(lift->stops, 1) << "\"off\" while off does nothing";
  vector after{};
  lift->body.get_speed(&after);
  EXPECT_EQ(after.x, 0.0f);

  // A unit that asks the object to be linked is linked with the lift.
  connect_point asking;
  // The point must be initialised before its address goes into the command, because the element
  // links it during the call.
  asking.init(&empty_connect_handler);
  command link[2] = {command_word(std::int32_t{msg_connect_default}), command_word(&asking)};
  self->head.default_point.call(link);
  EXPECT_TRUE(asking.is_connected());
  // The rider passes the request on, so it is the lift's point that has to be linked. Checking
  // asking alone would not show which element it was linked with.
  EXPECT_TRUE(lift->head.default_point.is_connected());
  // The point lives on the stack while the lift stays alive until the fixture's end. Without this
  // the lift would keep a link to a variable that is gone.
  element_unlink_point(&asking);
}

TEST_F(SimpleObject, ThePieceTurnsWithTheOperatorsTransformFromItsBaseAxes) {
  load_level({element(10, "o", "gem")}, "o");
  simple_object_element* self = object("o");
  ASSERT_NE(self, nullptr);
  placement turn;
  // A quarter turn makes an added-up result easy to see: two of them would make half a turn, with
  // axis_x.x near -1 and axis_x.z near 0, while one gives axis_x.x near 0.
  const vector origin{0.0f, 0.0f, 0.0f}, quarter{0.0f, 90.0f, 0.0f};
  placement::set(&turn, &origin, &quarter);
  // The command is built anew for each call and given straight to the callback the carrier would
  // call, so no body has to move. Slot 1 tells that there is no transform, and slot 2 points to
  // the turn.
  auto transform = [&](std::int32_t no_transform) {
    command cmd[3] = {command_word(std::int32_t{msg_transform_placed}), command_word(no_transform),
                      command_word(&turn)};
    simple_object_element::contain_mover_owner(self, cmd);
  };
  transform(0);
  EXPECT_NEAR(self->shown->place.axis_x.x, turn.axis_x.x, 1e-6f);
  EXPECT_NEAR(self->shown->place.axis_x.z, turn.axis_x.z, 1e-6f);
  transform(0);
  EXPECT_NEAR(self->shown->place.axis_x.z, turn.axis_x.z, 1e-6f) << "turned from the base axes, not added up";
  EXPECT_EQ(self->base_placement.axis_x.x, 1.0f) << "the base axes keep their value";
  EXPECT_EQ(self->shown->place.position.x, 60.0f) << "the base point is not touched";
  // The turn is still passed in slot 2 but must be ignored. The base axes are taken over as they
  // are, so exact comparison is right here, while the turned axes above need a tolerance.
  transform(1);
  EXPECT_EQ(self->shown->place.axis_x.x, 1.0f) << "no transform: the base axes again";
  EXPECT_EQ(self->shown->place.axis_x.z, 0.0f);

  // msg_transform_applied moves the piece to the carrier's place unless it
  // was transformed for this frame already; msg_player_near moves it even so.
  struct row {
    std::int32_t message;
    bool transformed_this_frame;
    bool moved;
  } rows[] = {
      {msg_transform_applied, false, true}, {msg_transform_applied, true, false}, {msg_player_near, true, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.message);
    // The position is cleared for each row, so 60, the gem's x, can appear just when this message
    // moved the piece; a move from an earlier row cannot hide a missing one.
    self->shown->place.position = vector{0.0f, 0.0f, 0.0f};
    if (r.transformed_this_frame)
      self->shown->flags |= piece_flag::view_placement_made;
    else
      self->shown->flags &= ~piece_flag::view_placement_made;
    command cmd[2] = {command_word(r.message), 0};
    simple_object_element::contain_mover_owner(self, cmd);
    EXPECT_EQ(self->shown->place.position.x, r.moved ? 60.0f : 0.0f);
  }
  // The last row leaves the mark set, and the piece is the scene's own gem and not a copy, so the
  // mark is taken off before the fixture ends.
  self->shown->flags &= ~piece_flag::view_placement_made;
}

// The end of a report, naming the chunk it arose in. The text is compared in full, so the two line
// breaks in front and the space at the end count.
const std::string trail(const std::string& name, int id) {
  return "\n\n <-  project file:: chunk(name: level.vesk/" + name + " id: " + std::to_string(id) + ") ";
}

TEST_F(SimpleObject, RefusedLinesEndTheLoadWithTheirReports) {
  std::string broken = object_section(9, "broken", 0, "0.0,0.0,0.0", 0);
  // The replaced text is 13 characters long. If the section ever stops containing it, find gives
  // npos and replace throws, so the row for the object without a piece cannot pass unnoticed with
  // an intact object.
  broken.replace(broken.find("vertexindex=3"), 13, "vertexindex=9");
  struct row {
    const char* what;
    std::string chunk;
    const char* code;
    std::string message;
  } rows[] = {
      {"a misspelt object", element(10, "x", "gme"), "E4109",
       "chunk(load): Nem tudtuk betolteni az object chunk-ot: gme !"},
      {"a chunk that is no object", element(10, "x", "room_b"), "E4110", "chunk(load): Ez nem object: room_b !"},
      {"an object that built no piece", element(10, "x", "broken"), "E4111",
       "chunk(load): Nincs vagy rosszul van megadva az object parameter !"},
      {"a misspelt follow", element(10, "x", "gem", "lfit"), "E4112",
       "chunk(load): Nem jo [follow] van megadva: lfit !"},
      {"riding with a piece of the scene", element(10, "x", "statue", "lift"), "E4113",
       "chunk(load): Mozgo object nem kapcsolodhat [scene] object-hez !"},
      {"a copy of a static piece", element(10, "x", "wall", "", "8"), "E4116",
       "copy_object: Statikus object nem másolható !"},
      {"a collision group of 2",
       active_section(10, "x", simple_object_row, 0,
                      {{"object", "gem"}, {"follow", ""}, {"flags", "0"}, {"utkozes_group", "2"}}),
       "E5018", "chunk(load): Nincs ilyen excluder group definialva !"},
      {"two lines", active_section(10, "x", simple_object_row, 0, {{"object", "gem"}, {"follow", ""}}), "E4114",
       "chunk(load): Nincs megadva eleg parameter sor !"},
      {"five lines",
       active_section(10, "x", simple_object_row, 0,
                      {{"object", "gem"}, {"follow", ""}, {"flags", "0"}, {"utkozes_group", "1"}, {"extra", "1"}}),
       "E5019", "chunk(load): Tul sok parameter sor van !"},
      {"a room chunk with nothing built",
       active_section(10, "x", simple_object_row, 6, {{"object", "gem"}, {"follow", ""}, {"flags", "0"}}), "E4428",
       "chunk(load): Ez csak a scene-ben használható !"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The broken object and the lift are in the level for all rows, so a row differs from the
    // others by its chunk x alone. That chunk must keep the name x and the id 10, because the
    // expected trail is built from them.
    write_temp_file("level.vesk", level_text({broken, active_section(11, "lift", mover_row, 0, {}), r.chunk}));
    const std::string text = "game element:: simple object:: " + r.message + "  " + trail("x", 10);
    EXPECT_REPORT(text.c_str(), (std::string("game element:: simple object:: Error code: ") + r.code).c_str(), {
      hold("level.vesk/Vesk_scene");
      hold("level.vesk/x");
    });
  }
}

// Without the fourth line the group stays 0. This is the accepted side of the limits that the
// refusals above check with two lines, five lines and a group of 2.
TEST_F(SimpleObject, ThreeLinesAreEnoughAndTheGroupLineTakesZeroOrOne) {
  load_level({element(10, "three", "gem"),
              active_section(11, "four", simple_object_row, 0,
                             {{"object", "gem"}, {"follow", ""}, {"flags", "0"}, {"utkozes_group", "1"}})},
             "three four");
  ASSERT_TRUE(object("three") && object("four"));
  EXPECT_EQ(object("three")->collision.group, 0u);
  EXPECT_EQ(object("four")->collision.group, 1u);
}

TEST_F(SimpleObject, StrayMessagesAndUnknownCommandsEndInReports) {
  load_level({element(10, "x", "gem")}, "x");
  simple_object_element* self = object("x");
  ASSERT_NE(self, nullptr);
  command size[2] = {command_word(std::int32_t{msg_chunk_size}), 0};
  command tick[2] = {command_word(std::int32_t{msg_tick}), 0};
  struct row {
    const char* code;
    std::string message;
    // The call is stored here and made later, inside EXPECT_REPORT, as it would otherwise report
    // before anything waits for it. The lambdas refer to size, tick and self, which must therefore
    // outlive the rows.
    std::function<void()> act;
  } rows[] = {
      {"E5106", "chunk: Nem kiertekelheto command !", [&] { self->head.chunk_point.call(size); }},
      {"E5107", "default_connect: Nem kiertekelheto command !", [&] { self->head.default_point.call(tick); }},
      {"E5108", "contain_mover: Nem kiertekelheto command !",
       [&] { simple_object_element::contain_mover_owner(self, tick); }},
      {"E4127", "process: Ismeretlen szoveges parancs: spin 1 2", [&] { tell(&self->head, "spin 1 2"); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    const std::string text = "game element:: simple object:: " + r.message + "  " + trail("x", 10);
    EXPECT_REPORT(text.c_str(), (std::string("game element:: simple object:: Error code: ") + r.code).c_str(), r.act());
  }
}

TEST_F(SimpleObject, TerminateEndsTheElementAndItsOwnCopyGoesBack) {
  load_level({element(10, "x", "gem", "", "8")}, "level.vesk/x");
  simple_object_element* self = object("x");
  ASSERT_NE(self, nullptr);
  ASSERT_EQ(self->piece_owned, 1u);
  tell(&self->head, "terminate");
  // After "terminate" self points to a destroyed element and must not be read, so the check looks
  // the name up again.
  EXPECT_EQ(object("x"), nullptr) << "destroyed through its chunk, which is unbuilt again";
  // The fixture's end checks that the copy went back with everything else.
}

}  // namespace
