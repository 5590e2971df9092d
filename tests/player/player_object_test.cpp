// The player object's own handlers: what its chunk and default points do
// with the chunk messages and places, and where the actor's probe reports
// go by their kind (the camera's probe, the laser target's four).
#include "functions_support.h"

using namespace player_test;

namespace {

class PlayerObject : public FunctionsFixture {};

TEST_F(PlayerObject, TheChunkAndDefaultPointsAnswerPlacesAndTheChunkMessagesThatAreNoOnesBusiness) {
  // Load and release do nothing: the player has no lines and stays.
  for (std::int32_t message : {std::int32_t{msg_chunk_load}, std::int32_t{msg_chunk_release}}) {
    command cmd[3] = {command_word(message), 0, 0};
    player::chunk(&p().chunk_point, cmd);
    EXPECT_EQ(p().body.mover.active, 1u) << message;
  }
  const place at{vector{40.0f, 60.0f, -30.0f}, level};
  p().body.set_position(&at);
  run_for(100);  // the head follows the body at its ticks
  // A position sent to the player is taken and left alone.
  place elsewhere{vector{500.0f, 60.0f, 500.0f}, level};
  command set[2] = {command_word(std::int32_t{msg_set_position}), command_word(&elsewhere)};
  player::default_connect(&p().default_point, set);
  place got{};
  command get[2] = {command_word(std::int32_t{msg_get_place}), command_word(&got)};
  player::default_connect(&p().default_point, get);
  EXPECT_NEAR(got.position.x, 40.0f, 1.0f);
  EXPECT_NEAR(got.position.z, -30.0f, 1.0f);
  EXPECT_EQ(got.in_room, level);
  // The chunk's place is the head's: above the body's.
  command position[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
  player::chunk(&p().chunk_point, position);
  place head{};
  p().body.head_point.get_place(&head);
  EXPECT_FLOAT_EQ(command_float(position, 1), head.position.x);
  EXPECT_FLOAT_EQ(command_float(position, 2), head.position.y);
  EXPECT_FLOAT_EQ(command_float(position, 3), head.position.z);
  EXPECT_EQ(command_ptr<room>(position, 4), head.in_room);

  // A second create builds the same global object again and answers it.
  player::set_playing(0);
  command create[2] = {command_word(std::int32_t{msg_chunk_create}), 0};
  player::chunk(&p().chunk_point, create);
  EXPECT_EQ(command_ptr<connect_point>(create, 1), &p().chunk_point);
  EXPECT_EQ(p().playing, 1u);
  EXPECT_EQ(p().functions.mode, player_mode::idle) << "built again: it waits for its start";
}

// What a probe's report does, by its message (a hit or the end of its way)
// and its kind: 0 the camera's spot, 1 the short probe to the muzzle, 2 to 4
// the laser target's far, middle and near probes.
enum class route { camera, launch, far, middle, near, none };
struct route_case {
  std::int32_t message;
  std::uint32_t kind;
  route effect;
};

TEST_F(PlayerObject, ProbeReportsGoByTheirKindAndWhetherTheyHitOrStopped) {
  until_walking();
  const std::int32_t hit = msg_generator_gone, stop = msg_generation_step;
  const route_case cases[] = {
      {hit, 0, route::camera}, {stop, 0, route::camera}, {hit, 1, route::none},  {stop, 1, route::launch},
      {hit, 2, route::far},    {stop, 2, route::far},    {hit, 3, route::middle}, {stop, 3, route::none},
      {hit, 4, route::near},   {stop, 4, route::none},   {hit, 5, route::none},   {stop, 5, route::none},
  };
  player_functions& f = p().functions;
  place where{vector{10.0f, 150.0f, 200.0f}, level};
  for (const route_case& c : cases) {
    // Two ranks before the report tell the far, middle and near hits apart.
    for (std::uint32_t rank_before : {3u, 4u}) {
      p().camera.person = 1;
      p().camera.probe_position_valid = 0;
      f.laser_visible = 0;
      f.laser_rank = rank_before;
      command report[3] = {command_word(c.message), command_word(static_cast<std::int32_t>(c.kind)),
                           command_word(&where)};
      player::actor(&p(), report);
      std::uint32_t valid = 0, visible = 0, rank = rank_before;
      switch (c.effect) {
        case route::camera: valid = 1; break;
        case route::launch: rank = 2; break;
        case route::far: visible = 1; break;
        case route::middle: visible = 1, rank = 3; break;
        case route::near: visible = 1, rank = 4; break;
        case route::none: break;
      }
      const std::string why = std::string(c.message == hit ? "hit" : "stop") + " of kind " +
                              std::to_string(c.kind) + ", rank before " + std::to_string(rank_before);
      EXPECT_EQ(p().camera.probe_position_valid, valid) << why;
      EXPECT_EQ(f.laser_visible, visible) << why;
      EXPECT_EQ(f.laser_rank, rank) << why;
      if (valid) {
        EXPECT_FLOAT_EQ(p().camera.probe_position.position.z, 200.0f) << why;
      }
      if (visible) {
        place target{};
        f.laser_mover.get_place(&target);
        EXPECT_FLOAT_EQ(target.position.z, 200.0f) << why;
      }
    }
  }
  // In first person a camera probe's late report is dropped.
  p().camera.person = 0;
  p().camera.probe_position_valid = 0;
  command late[3] = {command_word(std::int32_t{msg_generation_step}), command_word(std::int32_t{0}),
                     command_word(&where)};
  player::actor(&p(), late);
  EXPECT_EQ(p().camera.probe_position_valid, 0u);
}

}  // namespace
