// The enemy element: the creature its "select" line names, what it passes
// on to the creature and what it keeps to itself, its release rules, and
// the fatal reports of bad chunks and of messages nobody handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/active_control.h"
#include "enemy_support.h"

using namespace enemy_test;

namespace {

// A second peer of the element's enemy point: what the element passes on.
struct listener {
  // The handler gets just this connect point and reckons the listener back from its offset, so the
  // point has to be a member of the listener itself.
  connect_point point;
  std::vector<std::int32_t> heard;
  static std::int32_t handler(connect_point* p, command* cmd) {
    auto* l = unit_of<listener>(p, offsetof(listener, point));
    // Identify queries are answered with 0 but not recorded, so the expected lists hold just the
    // messages under test.
    if (command_int(cmd, 0) != msg_identify) l->heard.push_back(command_int(cmd, 0));
    return 0;
  }
};

class enemy_element_test : public enemy_fixture {
 protected:
  // Sends the words as one command line through the element's default point. An empty list sends a
  // line without words. The line is a local of this call and the command holds only its address,
  // so it is valid no longer than the call.
  static void tell(enemy_element* e, const std::vector<const char*>& words) {
    command_line line;
    line.construct();
    for (const char* w : words) line.add(w);
    command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    e->head.default_point.call(cmd);
  }
};

TEST_F(enemy_element_test, select_names_the_creature_that_is_made_and_placed_at_the_chunk) {
  struct row {
    const char* type;
    const enemy_setup* setup;
  };
  // The row index ties everything together: row i becomes the creature "enemy<i>" at x = 200 * i,
  // so szunyog, row 3, is "enemy3" at x = 600.
  const std::vector<row> rows = {{"lanternhead", &lanternhead_setup},
                                 {"longtail", &longtail_setup},
                                 {"longtailson", &longtailson_setup},
                                 {"szunyog", &szunyog_setup}};
  std::vector<placed_enemy> enemies;
  for (std::size_t i = 0; i < rows.size(); ++i)
    enemies.push_back({rows[i].type, vector{200.0f * static_cast<float>(i), 300.0f, 50.0f}});
  load_arena(arena_level(enemies));
  EXPECT_EQ(enemy_creatures_alive, 4);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The actor leads both families' units; the setup is read through the
    // unit's own type.
    const std::string name = "enemy" + std::to_string(i);
    auto* c = creature(name);
    ASSERT_NE(c, nullptr) << rows[i].type;
    EXPECT_EQ(rows[i].setup == &longtailson_setup ? creature<longtailson_family>(name)->setup : c->setup,
              rows[i].setup);
    EXPECT_FLOAT_EQ(c->body.bottom_radius, rows[i].setup->bottom_radius);
    // The maximum is the same for all four types, while the starting energy comes from the setup:
    // 20 for the lanternhead, 100 for the longtailson.
    EXPECT_FLOAT_EQ(c->body.max_energy, 1000.0f);
    EXPECT_FLOAT_EQ(c->body.energy, rows[i].setup->energy);
    EXPECT_FLOAT_EQ(c->body.hurt_radius, rows[i].setup->hurt_radius);
    EXPECT_STREQ(c->body.hurt_command, rows[i].setup->hurt_command);
    EXPECT_STREQ(c->body.show.animation().motion_name, rows[i].setup->first_motion);
    EXPECT_FLOAT_EQ(c->body.show.animation().scale, rows[i].setup->model_scale);
    place at{};
    c->body.mover.get_place(&at);
    EXPECT_FLOAT_EQ(at.position.x, 200.0f * static_cast<float>(i));
    EXPECT_EQ(at.in_room, room_a());
    // Facing the world z axis, whatever the chunk's axes.
    EXPECT_FLOAT_EQ(c->body.body.axis_z.z, 1.0f);
  }
}

TEST_F(enemy_element_test, unknown_words_go_to_the_creature_and_its_own_words_stay) {
  load_arena(arena_level({{"lanternhead", vector{0.0f, 100.0f, 0.0f}}}));
  auto* e = unit<enemy_element>("enemy0");
  auto* c = creature("enemy0");
  ASSERT_NE(e, nullptr);
  listener l;
  l.point.init(&listener::handler);
  // The listener joins the creature on the enemy point, so whatever the element sends there is
  // heard by both.
  e->enemy_point.connect(&l.point);

  tell(e, {"on"});
  tell(e, {"off"});
  tell(e, {});
  command position[2] = {command_word(std::int32_t{msg_set_position}), command_word(static_cast<void*>(nullptr))};
  e->head.default_point.call(position);
  EXPECT_TRUE(l.heard.empty()) << "on, off, an empty line and 345 stay with the element";

  // An actor command through the element reaches the creature, which does
  // nothing with it (only its sensors run actor commands).
  tell(e, {"hurt", "simple", "5"});
  // The whole record since the listener was connected: this one line arrived, and the four
  // messages before it left nothing.
  EXPECT_EQ(l.heard, std::vector<std::int32_t>{msg_command_line});
  // Still the 20 it started with; a hurt of 5 that took effect would leave 15.
  EXPECT_FLOAT_EQ(c->body.energy, 20.0f);

  place asked{};
  // The answer is written through the pointer in the second word. The place starts out zeroed, so
  // the room found in it below must come from the answer.
  command get[2] = {command_word(std::int32_t{msg_get_place}), command_word(&asked)};
  e->head.default_point.call(get);
  place actual{};
  c->body.mover.get_place(&actual);
  EXPECT_FLOAT_EQ(asked.position.y, actual.position.y);
  EXPECT_EQ(asked.in_room, room_a());

  // Held by the scene device, a release from the chunk keeps it.
  command release[1] = {command_word(std::int32_t{msg_chunk_release})};
  e->head.chunk_point.call(release);
  EXPECT_EQ(unit<enemy_element>("enemy0"), e);
  // The listener is a local, while the element lives on until the scene goes. The link is cut here
  // so that the element keeps no connection to a point that has gone out of scope.
  l.point.disconnect_all();
}

TEST_F(enemy_element_test, dropping_the_scene_ends_elements_and_creatures) {
  load_arena(arena_level({{"lanternhead", vector{0.0f, 100.0f, 0.0f}},
                          {"longtailson", vector{300.0f, 100.0f, 0.0f}},
                          {"szunyog", vector{600.0f, 100.0f, 0.0f}}}));
  // 40 runs of 50 ms, two seconds in all, so the drop meets creatures that have already been
  // stepping, not freshly loaded ones.
  for (int i = 0; i < 40; ++i) run_for(50);
  EXPECT_EQ(enemy_creatures_alive, 3);
  scene_device.drop_scene();
  EXPECT_EQ(enemy_creatures_alive, 0);
}

using enemy_element_death_test = enemy_element_test;

TEST_F(enemy_element_death_test, bad_chunks_and_unhandled_messages_are_fatal) {
  // The usual lanternhead lines and one more, which is enough to get the report of too many
  // parameter lines.
  const auto seven = [] {
    lines l = enemy_lines("lanternhead");
    l.push_back({"parameter6", "f"});
    return l;
  };
  // The type name is matched with its case: "Lanternhead" is unknown although "lanternhead"
  // exists. Each of these statements runs in a child process of the death test, so a level that
  // fails to load leaves the parent's world untouched.
  EXPECT_FATAL_MATCH("jar:: enemy:: .*chunk\\(load\\): Nincs ilyen ellenség tipus: Lanternhead.*E4521",
                     load_arena(arena_level({{"Lanternhead", vector{0.0f, 100.0f, 0.0f}}})));
  EXPECT_FATAL_MATCH("jar:: enemy:: .*chunk\\(load\\): Nincs ilyen ellenség tipus: .*E4521", {
    std::string level = arena_level({});
    level = replaced(level, "activenumber=0", "activenumber=1\r\nactivechunkidlist=100");
    load_arena(level + active_section(100, "none", "enemy", {}, room_a_id, "0.0,100.0,0.0"));
  });
  EXPECT_FATAL_MATCH("jar:: enemy:: .*chunk\\(load\\): Tul sok parameter sor van !.*E5047", {
    std::string level = arena_level({});
    level = replaced(level, "activenumber=0", "activenumber=1\r\nactivechunkidlist=100");
    load_arena(level + active_section(100, "seven", "enemy", seven(), room_a_id, "0.0,100.0,0.0"));
  });

  load_arena(arena_level({{"lanternhead", vector{0.0f, 100.0f, 0.0f}}}));
  auto* e = unit<enemy_element>("enemy0");
  auto* c = creature("enemy0");
  ASSERT_NE(c, nullptr);
  // One message that nobody handles, sent to three receivers below; the code at the end of each
  // report (E5292, E5293, E5290) tells which of them refused it.
  command odd[2] = {command_word(std::int32_t{msg_generate_at}), 0};
  EXPECT_FATAL_MATCH("jar:: enemy:: .*default_connect: Nem kiertekelheto command !.*E5292",
                     e->head.default_point.call(odd));
  EXPECT_FATAL_MATCH("jar:: enemy:: .*enemy_connect: Nem kiertekelheto command !.*E5293",
                     e->enemy_point.call(odd));
  // The element passes a position query on; the creature has no answer.
  command position[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
  // The report names the creature first and then the element, since the query reached the creature
  // through the element.
  EXPECT_FATAL_MATCH("jar:: an enemy:: .*default_connect: Nem kiertekelheto command !.*jar:: enemy.*E5289",
                     e->head.chunk_point.call(position));
  // Sent straight to the creature's owner callback, past the element, hence a code other than the
  // E5289 of the query passed on.
  EXPECT_FATAL_MATCH("jar:: an enemy:: .*actor: Nem kiertekelheto command !.*E5290", c->body.owner.send(odd));
  // A load outside any project file's load.
  active_chunk_context context{};
  context.parameter_lines = 1;
  command load[2] = {command_word(std::int32_t{msg_chunk_load}), command_word(&context)};
  // The current project file is cleared inside the statement, so only the child process loses it
  // and the parent can still tear its level down as usual.
  EXPECT_FATAL_MATCH("jar:: enemy:: .*chunk\\(load\\): Nincs project file !.*E4315", {
    project_file_control.current = nullptr;
    e->head.chunk_point.call(load);
  });
}

}  // namespace
