// The simple object's text commands: setting and turning its axes, colouring
// its faces, the phantom speed, showing another object, and the commands'
// refusals.
#include <algorithm>
#include <cmath>
#include <functional>

#include "render/scene/packed_color.h"
#include "simple_object_support.h"

using namespace simple_object_test;

namespace {

using SimpleObjectCommands = SimpleObjectFixture;

// The position given here, (1, 2, 3), differs on purpose of the checks from the gem's (60, 20,
// 60): a place with x = 60 shows that the element took it from the object and not from its own
// chunk.
std::string element(int id, const std::string& name, const std::string& object, const std::string& flags = "0",
                    const char* radius = "-1.0") {
  return active_section(id, name, simple_object_row, 0, {{"object", object}, {"follow", ""}, {"flags", flags}},
                        "1.0,2.0,3.0", radius);
}

// Compares directions only; the positions may differ. The pointer arrays let one loop name the
// failing axis.
void expect_axes_near(const placement& a, const placement& b) {
  const vector* x[3] = {&a.axis_x, &a.axis_y, &a.axis_z};
  const vector* y[3] = {&b.axis_x, &b.axis_y, &b.axis_z};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(x[i]->x, y[i]->x, 1e-5f) << "axis " << i;
    EXPECT_NEAR(x[i]->y, y[i]->y, 1e-5f) << "axis " << i;
    EXPECT_NEAR(x[i]->z, y[i]->z, 1e-5f) << "axis " << i;
  }
}

// The bytes of the scene pool in use.
std::int64_t pool_used() {
  std::int64_t used = 0;
  // Walks the pool's linked list of pieces and adds up those not marked free, so a freed piece
  // lowers the sum even though it stays in the list.
  for (memory_piece* p = scene_control.scene_pool.store.pieces; p; p = p->next)
    if (!(p->flags & memory_piece_free)) used += static_cast<std::int64_t>(p->size);
  return used;
}

// The expected axes come from the same angle conversion that the engine uses, set about the zero
// point, which the axis comparison ignores.
placement axes(float x, float y, float z) {
  placement p;
  const vector origin{0.0f, 0.0f, 0.0f}, angles{x, y, z};
  placement::set(&p, &origin, &angles);
  return p;
}

TEST_F(SimpleObjectCommands, SetTransformSetsTheBaseAxesAndAddTransformTurnsThemFurther) {
  load_level({element(10, "o", "gem")}, "o");
  simple_object_element* self = object("o");
  ASSERT_NE(self, nullptr);
  struct row {
    std::vector<const char*> lines;
    // Every row opens with set_transform, which replaces the axes, so no row inherits the turn of
    // the one before. The turns add up about one axis: 45 + 45 - 90 = 0 gives the unturned axes
    // again. Words after the third angle are ignored.
    placement same_as;
  } rows[] = {
      {{"set_transform 0 0 0"}, axes(0, 0, 0)},
      {{"set_transform 30 0 0"}, axes(30, 0, 0)},
      {{"set_transform 0 0 90", "add_transform 0 0 90"}, axes(0, 0, 180)},
      {{"set_transform 0 45 0", "add_transform 0 45 0", "add_transform 0 -90 0"}, axes(0, 0, 0)},
      {{"set_transform 0 0 0", "add_transform 0 90 0 and words after"}, axes(0, 90, 0)},
  };
  for (const row& r : rows) {
    std::string trace;
    for (const char* line : r.lines) trace += std::string("[") + line + "] ";
    SCOPED_TRACE(trace);
    for (const char* line : r.lines) tell(&self->head, line);
    expect_axes_near(self->shown->place, r.same_as);
    // The base axes must follow as well as the shown ones, since the next add_transform continues
    // from the turn made so far.
    expect_axes_near(self->base_placement, r.same_as);
    EXPECT_EQ(self->shown->place.position.x, 60.0f) << "the base point is not touched";
  }
}

TEST_F(SimpleObjectCommands, AmbientCommandsColourEveryFace) {
  load_level({element(10, "o", "gem"), element(11, "w", "wall")}, "o w");
  struct row {
    const char* line;
    // The optional fourth number of set_ambient scales the colour in thousandths: 500 halves (1,
    // 0.5, 0.25) to (0.5, 0.25, 0.125).
    vector colour;
  } rows[] = {
      {"set_ambient 1 0.5 0.25", {1.0f, 0.5f, 0.25f}},
      {"set_ambient 1 0.5 0.25 500", {0.5f, 0.25f, 0.125f}},
      {"add_ambient 0.25 0.25 0.25 9", {1.25f, 1.25f, 1.25f}},  // from (1, 1, 1); the fourth word is not read
  };
  for (const char* name : {"o", "w"}) {  // static and dynamic pieces alike
    simple_object_element* self = object(name);
    ASSERT_NE(self, nullptr);
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(name) + ": " + r.line);
      const vector white{1.0f, 1.0f, 1.0f};
      // Back to white before each row, otherwise the sum expected of add_ambient, 1 + 0.25, would
      // depend on the row before it.
      self->shown->set_ambient(&white);
      tell(&self->head, r.line);
      // The test objects have a single face, so face 0 stands for all. The expected colour goes
      // through the same packing, which makes exact comparison possible.
      EXPECT_EQ(self->shown->faces[0].ambient, encode_packed_color(&r.colour));
    }
  }
}

TEST_F(SimpleObjectCommands, PhantomSpeedIsPerMillisecondInWorldOrOwnAxes) {
  load_level({element(10, "o", "gem")}, "o");
  simple_object_element* self = object("o");
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->collision.fixed_speed_on, 0u);
  // Turns the object away from the world axes. Unturned, its own x axis would equal the world's,
  // and the rows with "on" and "off" could not be told apart.
  tell(&self->head, "set_transform 0 0 90");
  vector own_x{1.0f, 0.0f, 0.0f};
  // Rotates the vector in place: it goes in as the object's x axis and comes out as that direction
  // in the world.
  placement::rotate(&own_x, &self->shown->place);
  struct row {
    const char* line;
    vector speed;
  } rows[] = {
      {"phantom_speed", {0.0f, 0.0f, 0.0f}},
      {"phantom_speed 1000 0 0", {1.0f, 0.0f, 0.0f}},
      {"phantom_speed 1000 0 0 off", {1.0f, 0.0f, 0.0f}},
      {"phantom_speed 0 -500 2000", {0.0f, -0.5f, 2.0f}},
      {"phantom_speed 1000 0 0 on", own_x},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    // Cleared so that each row proves its own command switched the speed on, and not an earlier
    // one.
    self->collision.fixed_speed_on = 0;
    tell(&self->head, r.line);
    EXPECT_EQ(self->collision.fixed_speed_on, 1u) << "in force, also as the zero vector";
    EXPECT_NEAR(self->collision.fixed_speed.x, r.speed.x, 1e-6f);
    EXPECT_NEAR(self->collision.fixed_speed.y, r.speed.y, 1e-6f);
    EXPECT_NEAR(self->collision.fixed_speed.z, r.speed.z, 1e-6f);
  }
}

TEST_F(SimpleObjectCommands, SetObjectShowsAnotherPieceAndFreesTheOwnCopy) {
  // The first element has a piece of its own and a sphere of radius 2; the second shows the
  // scene's gem itself. The crate is held too, so that set_object finds it loaded.
  load_level({element(10, "copy", "gem", "9", "2.0"), element(11, "plain", "gem")}, "copy plain crate");
  simple_object_element* copy = object("copy");
  simple_object_element* plain = object("plain");
  ASSERT_TRUE(copy && plain);
  ASSERT_EQ(copy->piece_owned, 1u);
  ASSERT_EQ(copy->collision.shape.radius, 2.0f);
  // Taken while the own copy still exists, so that its release shows as a drop.
  const std::int64_t pool_before = pool_used();
  tell(&copy->head, "set_object crate");
  EXPECT_EQ(copy->piece_owned, 0u);
  // From here the element shows the scene's piece itself, which it does not own and must not free.
  EXPECT_EQ(copy->shown, scene_piece("crate"));
  EXPECT_FLOAT_EQ(copy->collision.shape.radius, 5.0f * std::sqrt(2.0f)) << "the sphere takes the new piece's radius";
  EXPECT_LT(pool_used(), pool_before) << "the copy went back to the pool";
  EXPECT_EQ(copy->carrier.static_place.position.x, 60.0f) << "the place stays";

  // A static piece leaves the carrier's radius and the base axes as they were.
  tell(&plain->head, "set_transform 0 0 90");
  // Kept by value after a turn of 90, so that a reset of the base axes to the unturned ones would
  // be noticed.
  const placement base = plain->base_placement;
  const float radius = plain->carrier.get_radius();
  tell(&plain->head, "set_object wall");
  EXPECT_EQ(plain->shown, scene_piece("wall"));
  EXPECT_EQ(plain->carrier.get_radius(), radius);
  expect_axes_near(plain->base_placement, base);
  // By now neither element shows the gem. The crate began in room B at x = 50, so finding it in
  // room A's list at x = 60 means that drawing placed it at the carrier.
  const std::vector<piece*> drawn = draw(0);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), scene_piece("gem")), 0) << "the old piece is drawn no more";
  ASSERT_EQ(std::count(drawn.begin(), drawn.end(), scene_piece("crate")), 1);
  EXPECT_EQ(scene_piece("crate")->place.position.x, 60.0f) << "the new piece moves to the carrier's place";
}

TEST_F(SimpleObjectCommands, RefusedCommandsEndInTheirReports) {
  load_level({element(10, "o", "gem"), element(11, "w", "wall")}, "o w");
  struct row {
    const char* element;
    const char* line;
    const char* code;
    std::string message;
  } rows[] = {
      {"o", "set_transform 0 0", "E4125", "process_set_transform: A szogek rosszul vannak megadva !"},
      {"o", "add_transform", "E4126", "process_add_transform: A szogek rosszul vannak megadva !"},
      {"w", "set_transform 0 0 90", "E4118", "set_matrix_axes: Statikus object nem transformalhato !"},
      {"w", "add_transform 0 0 90", "E4120", "transform_matrix_axes: Statikus object nem transformalhato !"},
      {"o", "set_ambient 1 0.5", "E1028", "process_set_ambient: Nincs megadva jol a szin (r,g,b) !"},
      {"o", "add_ambient", "E1030", "process_add_ambient: Nincs megadva jol a szin (r,g,b) !"},
      {"o", "phantom_speed 1000", "E4482", "process_phantom_speed: Nincs megadva a sebesség Y vagy Z komponense !"},
      {"o", "phantom_speed 1000 0", "E4482", "process_phantom_speed: Nincs megadva a sebesség Y vagy Z komponense !"},
      {"o", "set_object", "E4121", "process_set_object Nincs megadva az object !"},
      {"o", "set_object gme", "E4122", "process_set_object: Nem tudtuk betolteni az object chunk-ot: gme !"},
      {"o", "set_object room_a", "E4123", "process_set_object: Ez nem object: room_a !"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    simple_object_element* self = object(r.element);
    ASSERT_NE(self, nullptr);
    // Must agree with the ids given to the two elements in load_level above, because the report's
    // trail prints them.
    const std::string id = r.element[0] == 'o' ? "10" : "11";
    const std::string text = "game element:: simple object:: " + r.message +
                             "  \n\n <-  project file:: chunk(name: level.vesk/" + r.element + " id: " + id + ") ";
    EXPECT_REPORT(text.c_str(), (std::string("game element:: simple object:: Error code: ") + r.code).c_str(),
                  tell(&self->head, r.line));
  }
}

TEST_F(SimpleObjectCommands, ReleaseAndTheEmptyLineChangeNothing) {
  load_level({element(10, "o", "gem")}, "o");
  simple_object_element* self = object("o");
  ASSERT_NE(self, nullptr);
  const placement before = self->shown->place;
  // There is nothing held to release, the empty string sends a command line without any text, and
  // "on" meets an element that is already on.
  for (const char* line : {"release", "", "on"}) tell(&self->head, line);
  expect_axes_near(self->shown->place, before);
  EXPECT_EQ(self->on, 1u);
  EXPECT_EQ(self->collision.fixed_speed_on, 0u);
}

// A holder's "release" lets go of every body that its shape holds; its
// shape's owner callback takes nothing but identify.
TEST_F(SimpleObjectCommands, ReleaseLetsGoOfWhatTheShapeHolds) {
  load_level({element(10, "o", "gem", "3", "1.0")}, "o");
  simple_object_element* self = object("o");
  ASSERT_NE(self, nullptr);
  ASSERT_EQ(self->collision.hold.may_grasp, 1u);
  // A bare body that can be grasped, standing in for another element. Its owner callback answers 0
  // to whatever it is asked.
  grasp held{};
  held.owner = owner_callback{nullptr, [](void*, command*) -> std::int32_t { return 0; }};
  held.init();
  held.may_be_grasped = 1;
  self->collision.hold.take(held.offer());
  // Checked before the release, as the disconnected state expected below would otherwise prove
  // nothing.
  ASSERT_TRUE(held.grasped_by_point.is_connected());
  tell(&self->head, "release");
  // Both ends of the link must be free: the held body's point and the holder's.
  EXPECT_FALSE(held.grasped_by_point.is_connected());
  EXPECT_FALSE(self->collision.hold.holding_point.is_connected());
  // The body is a local object, so it is released by hand before it goes out of scope.
  held.release();

  vector v{};
  command ask[2] = {command_word(std::int32_t{msg_get_speed}), command_word(&v)};
  const std::string text = "game element:: simple object:: excluder: Nem kiertekelheto command !  \n\n <-  "
                           "project file:: chunk(name: level.vesk/o id: 10) ";
  // Sent straight to the shape's owner callback, past the element's default point. A request for
  // the speed ends in a report there instead of filling v.
  EXPECT_REPORT(text.c_str(), "game element:: simple object:: Error code: E5109", self->collision.owner.send(ask));
}

}  // namespace
