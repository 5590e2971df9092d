// The mover and rotator elements among colliding bodies: a lift whose
// collision shape (a simple object riding on it) runs into a fixed body is
// obstructed and fires its broke switcher; a box standing on a holding lift
// is taken hold of and rides up and down with it; a gate whose turning leaf
// meets a fixed body is refused the turn and breaks, or backs off.
#include <cmath>
#include <cstdio>

#include "elements/world/mover_element.h"
#include "elements/world/rotator_element.h"
#include "physics/room_excluder.h"
#include "render/texture/texture.h"
#include "simple_object_support.h"
#include "tests/physics/excluder_support.h"

using namespace simple_object_test;

namespace {

// An 8 x 8 texture chunk: a face takes part in collisions only with a
// texture.
std::string texture_chunk(int id) {
  std::string s = chunk_head(id, "texture", "grey") + "sizex=8\r\nsizey=8\r\n";
  for (int row = 0; row < 8; ++row) s += "data=808080,808080,808080,808080,808080,808080,808080,808080\r\n";
  return s;
}

// A loose object2 chunk: a box of half extents hx, hy, hz round its base
// point, faces wound counter-clockwise seen from outside, textured by the chunk
// `texture_id`.
std::string box_object(int id, const std::string& name, float hx, float hy, float hz, int texture_id) {
  // Corner i has bit 0 for +x, bit 1 for +y and bit 2 for +z.
  float v[8][3];
  for (int i = 0; i < 8; ++i) {
    v[i][0] = (i & 1) ? hx : -hx;
    v[i][1] = (i & 2) ? hy : -hy;
    v[i][2] = (i & 4) ? hz : -hz;
  }
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::string s = chunk_head(id, "object2", name) +
                  "hide=false\r\nroomchunkid=-1\r\nbasepoint=0.0,0.0,0.0\r\naxisx=1.0,0.0,0.0\r\n"
                  "axisy=0.0,1.0,0.0\r\naxisz=0.0,0.0,1.0\r\npiecenumber=1\r\nfaceindex=0\r\nfacenumber=6\r\n"
                  "facenumber=6\r\n";
  for (const auto& f : faces) {
    s += "textureindexinobject=0\r\nbrightnessresistance=0.0\r\nambient=1.0,1.0,1.0\r\ncolor=0\r\n";
    for (int i : f) s += "vertexindex=" + std::to_string(i) + "\r\n";
    s += "x=0.0\r\ny=0.0\r\nx=0.0\r\ny=0.0\r\nx=0.0\r\ny=0.0\r\nx=0.0\r\ny=0.0\r\nflags=0\r\n";
  }
  s += "vertexnumber=8\r\n";
  for (const auto& p : v) {
    char line[96];
    std::snprintf(line, sizeof line, "position=%f,%f,%f\r\n", p[0], p[1], p[2]);
    s += line;
  }
  s += "texturechunkidnumber=1\r\ntexturechunkidlist=" + std::to_string(texture_id) +
       "\r\ntype=0\r\ntransparency=0.0\r\nflags=0\r\n";
  return s;
}

struct line_probe {
  connect_point point;
  std::vector<std::string> heard;

  static std::int32_t handler(connect_point* p, command* cmd) {
    auto* self = unit_of<line_probe>(p, offsetof(line_probe, point));
    if (command_int(cmd, 0) == msg_command_line)
      self->heard.emplace_back(command_ptr<command_line>(cmd, 1)->get_text());
    return 0;
  }
  void init() { point.init(&handler); }
  void release() { element_unlink_point(&point); }
};

class MoverCollision : public SimpleObjectFixture {
 protected:
  line_probe done, broke;
  connect_point rooms{};

  void SetUp() override {
    SimpleObjectFixture::SetUp();
    active_type_set_handler("mover", &mover_element::chunk);
    texture_chunk_register();
    done.init();
    broke.init();
    rooms.init(&null_handler);
  }
  void TearDown() override {
    command remove[1] = {command_word(std::int32_t{msg_remove})};
    rooms.send(remove);
    rooms.disconnect_all();
    done.release();
    broke.release();
    SimpleObjectFixture::TearDown();
    chunk_type_set_loader(chunk_type::texture, unlinked_chunk_loader);
  }
  // The level with a lift "lift" (mass 1, the short refresh interval and
  // the flags given) at
  // `at` carrying the box "deck" (10 x 10 x 2) as the simple object "cabin"
  // with the object flags given, the marker "top" at `top`; every room gets
  // its room excluder.
  mover_element* lift_level(const char* at, const char* top, const char* cabin_flags, const char* lift_flags = "2") {
    load_level({active_section(10, "lift", mover_row, 0,
                               {{"tomeg", "1.0"},
                                {"surlodas", "0.0"},
                                {"impulzus_veszteseg", "1.0"},
                                {"flags", lift_flags},
                                {"mozgas_kesz", ""},
                                {"mozgas_megszakad", ""}},
                               at),
                active_section(11, "top", mover_row, 0, {}, top), texture_chunk(14),
                box_object(12, "deck", 5.0f, 5.0f, 1.0f, 14),
                active_section(13, "cabin", simple_object_row, 0,
                               {{"object", "deck"}, {"follow", "lift"}, {"flags", cabin_flags}}, at)},
               "lift cabin");
    scene_record* scene = scene_control.get_scene();
    for (std::uint32_t i = 0; i < scene->room_count; ++i) room_excluder_attach(&scene->rooms[i], &rooms);
    command detect[2] = {command_word(std::int32_t{msg_detect}), command_word(std::int32_t{0})};
    rooms.send(detect);
    auto* m = reinterpret_cast<mover_element*>(element_of("lift"));
    m->motion.done_switcher.output.connect(&done.point);
    m->motion.broke_switcher.output.connect(&broke.point);
    return m;
  }
  static vector position(mover_element* m) {
    vector v;
    m->body.get_position(&v);
    return v;
  }
};

// Gates g0, g1, ...: rotators with the flags given, at x = 20, 50, 80 (y
// 25, z 30), each carrying a leaf (16 x 1 x 8, along x) as a simple object
// with a collision shape.
std::vector<std::string> gates(const std::vector<const char*>& flags) {
  std::vector<std::string> chunks{texture_chunk(14), box_object(15, "plank", 8.0f, 0.5f, 4.0f, 14)};
  int id = 20;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    char at[64];
    std::snprintf(at, sizeof at, "%f,25.0,30.0", 20.0f + 30.0f * float(i));
    const std::string gate = "g" + std::to_string(i);
    chunks.push_back(active_section(id++, gate, 11, 0,
                                    {{"follow", ""},
                                     {"forgas_kesz", ""},
                                     {"forgas_megszakad", ""},
                                     {"local", ""},
                                     {"flags", flags[i]}},
                                    at));
    chunks.push_back(active_section(id++, "leaf" + std::to_string(i), simple_object_row, 0,
                                    {{"object", "plank"}, {"follow", gate}, {"flags", "1"}}, at));
  }
  return chunks;
}

// The lift goes up from z = 30 towards z = 70; a fixed body (mass -2, a
// cube of side 2) hangs in its way at z = 50: the contact asks the locked
// body for another speed, which interrupts the path, and the lift does not
// pass the body.
TEST_F(MoverCollision, APathBlockedByAFixedBodyIsBroken) {
  mover_element* lift = lift_level("50.0,25.0,30.0", "50.0,25.0,70.0", "1");
  ASSERT_NE(lift, nullptr);
  piece* cube = physics_test::box_piece({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
  physics_test::body block;
  block.gravity = vector{0.0f, 0.0f, 0.0f};
  block.start(scene_room(0), {50.0f, 25.0f, 50.0f}, 0.0f, 1.0f, cube, -2.0f);
  tell(&lift->head, "move_to top 2");
  const float t = configuration.collision_tolerance();
  for (int ms = 0; ms < 3000; ms += 10) {
    run_for(10);
    ASSERT_LE(position(lift).z + 1.0f, 49.0f + t) << "at " << ms << " ms";
  }
  EXPECT_EQ(broke.heard, std::vector<std::string>{"on"});
  EXPECT_TRUE(done.heard.empty()) << "a broken path does not end";
  EXPECT_EQ(lift->motion.function, mover_element::none);
  EXPECT_EQ(lift->body.speed_locked, 0u);
  EXPECT_NEAR(block.position().z, 50.0f, 1e-6f);
  block.stop();
}

// The same way with a tracking path (flags 10) and no broke target: the
// block makes it back off towards its rest place without a switcher, wait
// there and try again, each try ending short of the body.
TEST_F(MoverCollision, ABlockedTrackingPathBacksOffAndTriesAgain) {
  mover_element* lift = lift_level("50.0,25.0,30.0", "50.0,25.0,70.0", "1", "10");
  ASSERT_NE(lift, nullptr);
  lift->motion.broke_switcher.output.disconnect_all();
  piece* cube = physics_test::box_piece({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
  physics_test::body block;
  block.gravity = vector{0.0f, 0.0f, 0.0f};
  block.start(scene_room(0), {50.0f, 25.0f, 50.0f}, 0.0f, 1.0f, cube, -2.0f);
  tell(&lift->head, "move_to top 2");
  const float t = configuration.collision_tolerance();
  // Heights where the lift turned round: up to the block, back down, up again.
  float highest = 30.0f, lowest_after = 100.0f, highest_after = 0.0f;
  bool backed_off = false;
  for (int ms = 0; ms < 6000; ms += 10) {
    run_for(10);
    const float z = position(lift).z;
    ASSERT_LE(z + 1.0f, 49.0f + t) << "at " << ms << " ms";
    if (lift->motion.retry_pending == 1) backed_off = true;
    if (!backed_off) {
      highest = std::max(highest, z);
    } else if (lowest_after > 99.0f || z <= lowest_after) {
      lowest_after = std::min(lowest_after, z);
    } else {
      highest_after = std::max(highest_after, z);
    }
  }
  EXPECT_TRUE(backed_off);
  EXPECT_GT(highest, 45.0f) << "it went up to the block";
  EXPECT_LT(lowest_after, highest - 5.0f) << "it went back";
  EXPECT_GT(highest_after, lowest_after + 5.0f) << "and tried again";
  EXPECT_TRUE(broke.heard.empty());
  EXPECT_EQ(lift->motion.function, mover_element::path);
  block.stop();
}

// A holding lift (its cabin's flags 3: a collision shape that holds, the
// lift's mass -1) with a box dropped on its deck: the deck takes hold of the
// box, which goes up with the lift and down again, staying on the deck.
TEST_F(MoverCollision, ABoxStandingOnALiftRidesUpAndDown) {
  mover_element* lift = lift_level("80.0,25.0,10.0", "80.0,25.0,40.0", "3");
  ASSERT_NE(lift, nullptr);
  EXPECT_EQ(lift->body.mass.mass, -1.0f) << "a holder does not give way";
  piece* cube = physics_test::box_piece({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  physics_test::body box;
  box.start(scene_room(0), {80.0f, 25.0f, 12.0f}, 0.0f, 0.5f, cube);
  for (int ms = 0; ms < 2000 && !box.ex.hold.grasped_by_point.is_connected(); ms += 10) run_for(10);
  ASSERT_TRUE(box.ex.hold.grasped_by_point.is_connected()) << "the deck took hold of the box";
  const auto height_above_deck = [&] { return box.position().z - position(lift).z; };
  EXPECT_NEAR(height_above_deck(), 1.5f, 0.2f);
  tell(&lift->head, "move_to top 2");
  float lowest = 10.0f, highest = 0.0f;
  for (int ms = 0; ms < 2500; ms += 10) {
    run_for(10);
    lowest = std::min(lowest, height_above_deck());
    highest = std::max(highest, height_above_deck());
  }
  EXPECT_EQ(done.heard, std::vector<std::string>{"on"});
  EXPECT_TRUE(broke.heard.empty());
  EXPECT_NEAR(position(lift).z, 40.0f, 1e-3f);
  EXPECT_NEAR(box.position().z, 41.5f, 0.2f) << "carried to the top";
  EXPECT_GT(lowest, 1.5f - configuration.collision_tolerance() - 0.01f) << "never sank into the deck";
  EXPECT_LT(highest, 1.7f) << "never left it";
  tell(&lift->head, "move_back 2");
  run_for(2500);
  EXPECT_EQ(done.heard.size(), 2u);
  EXPECT_NEAR(box.position().z, 11.5f, 0.2f) << "and down again";
  EXPECT_TRUE(box.ex.hold.grasped_by_point.is_connected());
  box.stop();
}

// The gates tell their followers of each turn (flag 2), most of them also
// carrying (32), so that a leaf's shape may refuse a turn; fine refresh (8), tracking
// (128) in two of them. Each leaf turns about Z towards 90 degrees; two
// fixed cubes (side 2)
// stand in its sweep, 4 along x from its axis and 4 off its line on either
// side, so that it meets one after about 30 degrees whichever way it turns.
// A refused turn keeps the old angles.
// - Not tracking: the refusal breaks the rotation (the broke switcher, no
//   done switcher), and the leaf stays short of the cube.
// - Tracking with a broke target: that switcher fires once, and the
//   rotation goes on counting its phases to its end (the done switcher).
// - Tracking without a broke target: no switcher; the leaf turns back
//   towards its rest angles and later tries again.
TEST_F(MoverCollision, AGateWhoseLeafMeetsAFixedBodyIsRefusedItsTurn) {
  struct row {
    const char* flags;
    bool broke_target;
    std::uint32_t function_at_1500;  // the cube long met
    std::size_t broke_heard, done_heard;
  } rows[] = {
      {"42", true, rotator_element::none, 1, 0},
      {"170", true, rotator_element::timed, 1, 1},
      {"170", false, rotator_element::timed, 0, 0},
      // Told without carrying (no 32): the leaf's shape still tests each turn.
      {"10", true, rotator_element::none, 1, 0},
  };
  constexpr std::size_t n = sizeof rows / sizeof rows[0];
  std::vector<const char*> flags;
  for (const row& r : rows) flags.push_back(r.flags);
  std::vector<std::string> chunks = gates(flags);
  std::string names;
  for (std::size_t i = 0; i < n; ++i) names += "g" + std::to_string(i) + " ";
  for (std::size_t i = 0; i < n; ++i) names += "leaf" + std::to_string(i) + (i + 1 < n ? " " : "");
  load_level(chunks, names);
  scene_record* scene = scene_control.get_scene();
  for (std::uint32_t i = 0; i < scene->room_count; ++i) room_excluder_attach(&scene->rooms[i], &rooms);
  line_probe gate_done[n], gate_broke[n];
  rotator_element* gate[n];
  piece* cube = physics_test::box_piece({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
  physics_test::body blocks[2 * n];
  for (std::size_t i = 0; i < n; ++i) {
    gate[i] = reinterpret_cast<rotator_element*>(element_of("g" + std::to_string(i)));
    ASSERT_NE(gate[i], nullptr);
    gate_done[i].init();
    gate_broke[i].init();
    gate[i]->motion.done_switcher.output.connect(&gate_done[i].point);
    if (rows[i].broke_target) gate[i]->motion.broke_switcher.output.connect(&gate_broke[i].point);
    const float x = 24.0f + 30.0f * float(i);
    for (int side = 0; side < 2; ++side) {
      physics_test::body& b = blocks[2 * i + side];
      b.gravity = vector{0.0f, 0.0f, 0.0f};
      b.start(scene_room(0), {x, side == 0 ? 29.0f : 21.0f, 30.0f}, 0.0f, 1.0f, cube, -2.0f);
    }
    tell(&gate[i]->head, "rotate_to 0 0 90 2");
  }
  float widest[n] = {}, least_after[n];
  for (std::size_t i = 0; i < n; ++i) least_after[i] = 90.0f;
  for (int ms = 10; ms <= 3000; ms += 10) {
    run_for(10);
    for (std::size_t i = 0; i < n; ++i) {
      const float z = std::fabs(gate[i]->rotator.angles.z);
      if (z > widest[i]) widest[i] = least_after[i] = z;
      least_after[i] = std::min(least_after[i], z);
      if (ms == 1500) {
        EXPECT_EQ(gate[i]->motion.function, rows[i].function_at_1500) << i;
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(testing::Message() << rows[i].flags << (rows[i].broke_target ? " with" : " without")
                                    << " a broke target");
    EXPECT_GT(widest[i], 10.0f) << "it turned";
    EXPECT_LT(widest[i], 45.0f) << "never through the cube";
    EXPECT_EQ(gate_broke[i].heard.size(), rows[i].broke_heard);
    EXPECT_EQ(gate_done[i].heard.size(), rows[i].done_heard);
    if (!rows[i].broke_target) {
      EXPECT_LT(least_after[i], widest[i] - 10.0f) << "it turned back";
    }
  }
  for (physics_test::body& b : blocks) b.stop();
  for (std::size_t i = 0; i < n; ++i) {
    gate_done[i].release();
    gate_broke[i].release();
  }
}

}  // namespace
