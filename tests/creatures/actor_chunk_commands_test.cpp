// The actor's commands that name chunks of the level: "offset" and
// "position" as a pair, "direction", and the push by a pusher chunk and a
// direction chunk, in the two-room level of the world element tests.
#include <gtest/gtest.h>

#include "elements/world/world_test_support.h"
#include "tests/creatures/actor_support.h"

namespace actor_test {
namespace {

// Loads the level for each test once the base fixture is up, so that chunk names in commands can
// be found.
class actor_level : public world_test::world_fixture {
 protected:
  void SetUp() override {
    world_fixture::SetUp();
    load_level();
  }
};

// The level's lights: "lamp" at (100, 50, 100), "fixed" at (50, 50, 50),
// "blue" at (150, 50, 50).
TEST_F(actor_level, ChunkCommandsPlaceTurnAndPushTheActor) {
  actor_owner o;
  o.start();
  const place start{vector{110.0f, 50.0f, 100.0f}, room_a()};
  o.body.set_position(&start);
  // The actor is at x 110 and "lamp" at 100, so the offset kept is (10, 0, 0). The next "position"
  // adds it, 50 + 10 = 60, and uses it up: the one after lands on 50.
  o.tell("offset lamp");
  o.tell("position fixed");
  EXPECT_EQ(o.position().x, 60.0f) << "the same offset from the new chunk";
  EXPECT_EQ(o.position().y, 50.0f);
  EXPECT_EQ(o.position().z, 50.0f);
  EXPECT_EQ(o.body.mover.at.in_room, room_a());
  o.tell("position fixed");
  EXPECT_EQ(o.position().x, 50.0f) << "the offset is forgotten";
  EXPECT_EQ(o.count(msg_actor_reset), 3);
  // From (50, 50, 50) "blue" lies straight along x, and body and head must both face it without a
  // tick passing.
  o.tell("direction blue");
  EXPECT_NEAR(o.body.body.axis_z.x, 1.0f, 1e-6f);
  EXPECT_NEAR(o.body.head_world.axis_z.x, 1.0f, 1e-6f);
  o.tell("hurt push 0 lamp lamp 300");
  EXPECT_FLOAT_EQ(o.body.mover.speed.x, 0.3f) << "two chunks at one place push along x";
  EXPECT_EQ(o.body.speed_factor, 0.0f);
  // This push adds to the speed the first one left, 0.3 + 0.2 = 0.5, since no time passes between
  // them.
  o.tell("hurt push 0 fixed blue 200");
  EXPECT_FLOAT_EQ(o.body.mover.speed.x, 0.5f) << "from the pusher towards the direction chunk";
  o.stop();
}

TEST_F(actor_level, ChunkCommandsReportWhatIsMissing) {
  struct row {
    const char* line;
    const char* pattern;
  };
  // Each row has one fault: the push with an unknown direction chunk still carries a speed, so
  // only the chunk can be reported.
  const row rows[] = {
      {"position no_such_chunk", "process_set_position: Nem tudtuk betolteni a pozicio chunk-ot: no_such_chunk !.*E4293"},
      {"direction no_such_chunk", "process_set_direction: Nem tudtuk betolteni az irany pozicio chunk-ot: no_such_chunk.*E4295"},
      {"offset no_such_chunk", "E4297"},
      {"hurt push 0 lamp", "Nincs megadva az ellökés irány chunk-ja: hurt push 0 lamp.*E4459"},
      {"hurt push 0 lamp no_such_chunk 3", "Nem tudjuk betölteni az ellökés irány chunk-ját: no_such_chunk.*E4460"},
      {"hurt push 0 lamp fixed", "Nincs megadva az ellökés sebessége: hurt push 0 lamp fixed.*E4461"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    // The actor is built inside the checked block, and its last command should be fatal, so no
    // stop follows.
    ACTOR_EXPECT_FATAL(std::string("game device:: actor.*") + r.pattern, {
      actor_owner o;
      o.start();
      const place start{vector{110.0f, 50.0f, 100.0f}, room_a()};
      o.body.set_position(&start);
      o.tell(r.line);
    });
  }
}

}  // namespace
}  // namespace actor_test
