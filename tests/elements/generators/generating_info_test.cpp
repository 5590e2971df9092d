// The generating info on the two-room level: a fresh record, which setter
// sets which flag and which fields, the object and light chunks with and
// without variants, the variant names, the start surface as an object box
// or as numbers, the next-generator links, the force-sensor selection, the
// follow mover's handler and the refusals.
#include <functional>
#include <string>

#include "../../core/report_capture.h"
#include "elements/generators/generating_info.h"
#include "../world/world_test_support.h"
#include "render/scene/piece.h"

using namespace world_test;

namespace {

// Answers 0 to every command and uses neither argument, so the record has an owner to call that
// takes no action of its own.
std::int32_t quiet_owner(void*, command*) { return 0; }

// Gives each test a constructed record inside a loaded level. Tests may destruct and construct
// `info` again, but must leave it constructed, because TearDown destructs it once more.
class generating : public world_fixture {
 protected:
  generating_info info;
  // Turns true only after construct() has returned. TearDown runs even when SetUp broke off early,
  // and this keeps it from destructing a record that was never constructed.
  bool built = false;

  void SetUp() override {
    world_fixture::SetUp();
    load_level();
    // Tests below reach the mover as movers[0], and its name is what they pass to set_next and the
    // direction setters.
    hold("level.vesk/mover");
    // The generator element fills the record while its chunk loads: bare
    // names are looked up in the project file being loaded.
    project_file_control.current = project_file_control.get_project_file("level.vesk");
    // The owner is put in place before construct(), so it is already there for whatever the record
    // does from then on.
    info.owner = owner_callback{this, &quiet_owner};
    info.construct();
    built = true;
  }
  void TearDown() override {
    // The record goes first, while the project file and the world its chunk links lead into still
    // exist.
    if (built) info.destruct();
    // Cleared before the world goes down, so the global pointer does not outlast the level it
    // points into.
    project_file_control.current = nullptr;
    world_fixture::TearDown();
  }
};

// Both expected lines start with this prefix. report() also adds the closing spaces, line breaks
// and arrow, while code_line() ends right after the code.
const std::string labels = "game device:: generating info:: ";
std::string report(const std::string& message) { return labels + message + "  \n\n <-  "; }
std::string code_line(const std::string& code) { return labels + "Error code: " + code; }

TEST_F(generating, a_fresh_record_lives_one_millisecond_and_has_no_part_set) {
  EXPECT_EQ(info.flags, 0u);
  // A fresh record already carries a life flag, so later checks either add this bit to what they
  // expect or mask it out.
  EXPECT_EQ(info.life_flags, generating_life::working_time_set);
  EXPECT_EQ(info.life, 1.0f);
  EXPECT_EQ(info.life_range, 0.0f);
  EXPECT_EQ(info.mass.mass, 1.0f);
  EXPECT_EQ(info.mass.impulse_loss, 1.0f);
  EXPECT_EQ(info.mass.friction, 0.0f);
  EXPECT_EQ(info.mass.material_id, 0u);
  EXPECT_EQ(info.refresh, 100.0f);
  EXPECT_EQ(info.start_transform.axis_x.x, 1.0f);
  EXPECT_EQ(info.start_transform.axis_y.y, 1.0f);
  EXPECT_EQ(info.start_transform.axis_z.z, 1.0f);
  EXPECT_EQ(info.start_transform.position.x, 0.0f);
  EXPECT_FALSE(info.next_point.is_connected());
  EXPECT_FALSE(info.next_hurt_point.is_connected());
  EXPECT_EQ(info.object_chunk.is_linked(), 0);
  EXPECT_EQ(info.start_surface_set, 0u);
  EXPECT_EQ(info.start_radius, 0.0f);
  // The eight switches are added up, so one that starts at 1 makes the sum nonzero. A failure
  // shows that some switch is set, not which one.
  EXPECT_EQ(info.keep_orientation + info.face_speed + info.flag_32 + info.add_direction + info.aim_acceleration +
                info.turn_on_contact + info.pass_transform + info.shooter_set,
            0u);
  // Checked while compiling: the field must be as wide as a pointer on the platform being built,
  // or a room address would not fit.
  static_assert(sizeof(info.start_place.in_room) == sizeof(void*), "the start room is an address");
}

// Runs a table of setters, each on a fresh record. Flags are compared for equality, not masked, so
// a setter that raises an extra flag fails as surely as one that raises none.
TEST_F(generating, each_setter_sets_its_flag_and_fields) {
  // The lambdas capture these by reference and hand out their addresses. That holds because the
  // rows run inside this same function.
  const vector a{1.0f, 2.0f, 3.0f}, b{4.0f, 5.0f, 6.0f};
  struct row {
    const char* what;
    std::function<void(generating_info&)> set;
    std::uint32_t flag;
    // Holds only what the setter adds to a fresh record. The "working time" row therefore expects
    // the same life flags as a row with 0 here.
    std::uint32_t life_flag;
    // May be null for rows where the flag is the whole result; the loop tests it before calling.
    std::function<void(const generating_info&)> check;
  } rows[] = {
      {"object", [](generating_info& g) { g.set_object("box_a", 0); }, generating_flag::object_set, 0,
       [](const generating_info& g) { EXPECT_EQ(g.object_chunk.is_linked(), 1); }},
      {"object variants", [](generating_info& g) { g.set_object("no_such_piece", 3); }, generating_flag::object_set, 0,
       [](const generating_info& g) {
         // With 3 variants the name is only stored, not linked, so an unknown piece passes here.
         // The same kind of name with 0 variants is refused at once, as the E4337 case below
         // shows.
         EXPECT_EQ(g.object_chunk.is_linked(), 0);
         EXPECT_STREQ(g.object_name, "no_such_piece");
         EXPECT_EQ(g.object_variants, 3);
       }},
      {"light", [](generating_info& g) { g.set_light("lamp", 0, 4); }, generating_flag::light_set, 0,
       [](const generating_info& g) {
         EXPECT_EQ(g.light_chunk.is_linked(), 1);
         EXPECT_EQ(g.light_chance, 4);
       }},
      {"transparency 1", [](generating_info& g) { g.set_transparency(0.5f); }, generating_flag::transparency_set, 0,
       [](const generating_info& g) {
         // The one-value form puts its value in the "to" field and marks it as single. The
         // two-value form clears that mark, so 0.2 and 0.7 are both in use.
         EXPECT_EQ(g.transparency_single, 1u);
         EXPECT_EQ(g.transparency_to, 0.5f);
       }},
      {"transparency 2", [](generating_info& g) { g.set_transparency(0.2f, 0.7f); }, generating_flag::transparency_set,
       0,
       [](const generating_info& g) {
         EXPECT_EQ(g.transparency_single, 0u);
         EXPECT_EQ(g.transparency_from, 0.2f);
         EXPECT_EQ(g.transparency_to, 0.7f);
       }},
      {"zoom 1", [](generating_info& g) { g.set_zoom(3.0f); }, generating_flag::zoom_set, 0,
       [](const generating_info& g) {
         // With one value the zoom starts from 1.0, so set_zoom(3.0f) runs from 1 to 3.
         EXPECT_EQ(g.zoom_from, 1.0f);
         EXPECT_EQ(g.zoom_to, 3.0f);
       }},
      {"ambient 2", [&](generating_info& g) { g.set_ambient(&a, &b); }, generating_flag::ambient_set, 0,
       [](const generating_info& g) {
         EXPECT_EQ(g.ambient_single, 0u);
         EXPECT_EQ(g.ambient_from.x, 1.0f);
         EXPECT_EQ(g.ambient_to.z, 6.0f);
       }},
      {"light colour 1", [&](generating_info& g) { g.set_light_color(&b); }, generating_flag::light_color_set, 0,
       [](const generating_info& g) {
         EXPECT_EQ(g.light_color_single, 1u);
         EXPECT_EQ(g.light_color_to.y, 5.0f);
       }},
      {"start place",
       [&](generating_info& g) {
         // This place is gone when the check runs, so the room must have been kept in the record
         // itself and not read through the pointer.
         const place at{a, room_a()};
         g.set_start_place(&at);
       },
       generating_flag::start_place_set, 0,
       [](const generating_info& g) { EXPECT_EQ(g.start_place.in_room, room_a()); }},
      {"direction", [&](generating_info& g) { g.set_direction(&b); }, generating_flag::direction_set, 0,
       [](const generating_info& g) { EXPECT_EQ(g.direction.x, 4.0f); }},
      {"rotation", [&](generating_info& g) { g.set_rotation_speed(&a); }, generating_flag::rotation_set, 0, nullptr},
      {"collision radius", [](generating_info& g) { g.set_collision_radius(2.5f); }, generating_flag::collision_set, 0,
       [](const generating_info& g) { EXPECT_EQ(g.collision_radius, 2.5f); }},
      {"collision (no flag): mass, friction, impulse loss -> mass, impulse loss, friction",
       [](generating_info& g) { g.set_collision(3.0f, 0.25f, 0.5f); }, 0, 0,
       [](const generating_info& g) {
         // Friction and impulse loss get different values, 0.25 and 0.5, so mixing up the argument
         // order and the field order would show.
         EXPECT_EQ(g.mass.mass, 3.0f);
         EXPECT_EQ(g.mass.impulse_loss, 0.5f);
         EXPECT_EQ(g.mass.friction, 0.25f);
         EXPECT_EQ(g.mass.material_id, 0u);
       }},
      {"hurt", [](generating_info& g) { g.set_hurt(4.0f, 3, 0x10u, "hurt 25"); }, generating_flag::hurt_set, 0,
       [](const generating_info& g) {
         EXPECT_STREQ(g.hurt_command, "hurt 25");
         EXPECT_EQ(g.hurt_category, 3);
         EXPECT_EQ(g.hurt_am, 0x10u);
         EXPECT_EQ(g.hurt_radius, 4.0f);
       }},
      {"sound", [](generating_info& g) { g.set_sound("bang", 2, 7, 1); }, generating_flag::sound_set, 0,
       [](const generating_info& g) {
         EXPECT_STREQ(g.sound_name, "bang");
         EXPECT_EQ(g.sound_variants, 2);
         EXPECT_EQ(g.sound_word, 7);
         EXPECT_EQ(g.sound_repeat, 1);
       }},
      {"start direction zeroes the start speed",
       [](generating_info& g) {
         // Order matters: the direction call comes second and wipes the 5.0 and 1.0 set here. The
         // next row swaps the calls and the speed survives. Setting the speed raises no flag,
         // since both rows expect the direction flag alone.
         g.set_start_speed(5.0f, 1.0f);
         g.set_start_speed_direction("mover", 0.1f, 1);
       },
       generating_flag::start_direction_set, 0,
       [](const generating_info& g) {
         EXPECT_EQ(g.start_speed, 0.0f);
         EXPECT_EQ(g.start_speed_range, 0.0f);
         EXPECT_EQ(g.start_direction_relative, 1u);
       }},
      {"start speed after the direction stays",
       [](generating_info& g) {
         g.set_start_speed_direction("mover", 0.1f, 0);
         g.set_start_speed(5.0f, 1.0f);
       },
       generating_flag::start_direction_set, 0, [](const generating_info& g) { EXPECT_EQ(g.start_speed, 5.0f); }},
      {"accelerate direction zeroes the acceleration",
       [](generating_info& g) {
         // The same rule as for the start: a direction given later replaces the plain acceleration
         // and its range with 0.
         g.set_accelerate(0.01f, 0.02f);
         g.set_accelerate_direction("mover", 0.5f, 1);
       },
       generating_flag::accelerate_direction_set, 0,
       [](const generating_info& g) {
         EXPECT_EQ(g.accelerate, 0.0f);
         EXPECT_EQ(g.accelerate_range, 0.0f);
         EXPECT_EQ(g.accelerate_direction_spread, 0.5f);
       }},
      {"working time", [](generating_info& g) { g.set_working_time(500.0f, 50.0f); }, 0,
       generating_life::working_time_set, [](const generating_info& g) { EXPECT_EQ(g.life, 500.0f); }},
      {"minimum speed", [](generating_info& g) { g.set_minimum_speed(100.0f, 0.01f); }, 0,
       generating_life::minimum_speed_set, [](const generating_info& g) { EXPECT_EQ(g.slow_time, 100.0f); }},
      {"end on contact", [](generating_info& g) { g.set_end_on_contact(); }, 0, generating_life::end_on_contact,
       nullptr},
      {"follow flag", [](generating_info& g) { g.set_follow_flag(); }, generating_flag::follow_set, 0, nullptr},
      {"shooter (no flag)", [](generating_info& g) { g.set_shooter(77u); }, 0, 0,
       [](const generating_info& g) {
         EXPECT_EQ(g.shooter_set, 1u);
         EXPECT_EQ(g.shooter, 77u);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // SetUp or the previous row left the record constructed, so it is destructed first. This drops
    // that row's links and flags, and the record is live again for TearDown.
    info.destruct();
    info.construct();
    r.set(info);
    EXPECT_EQ(info.flags, r.flag);
    EXPECT_EQ(info.life_flags, generating_life::working_time_set | r.life_flag);
    if (r.check) r.check(info);
  }
}

// The last two rows sit on either side of the limit. 257 letters and "12" make 259 characters,
// which fit with the terminator; 258 letters and "12" make 260, so the result is cut after the "1"
// and the answer is 0.
TEST_F(generating, variant_names_are_the_name_and_the_number_and_never_overflow) {
  struct row {
    std::string name;
    std::int32_t number;
    std::string out;
    int fits;
  } rows[] = {
      {"shot", 0, "shot0", 1},
      {"shot", 12, "shot12", 1},
      {"", 2147483647, "2147483647", 1},
      {std::string(257, 'n'), 12, std::string(257, 'n') + "12", 1},
      {std::string(258, 'n'), 12, std::string(258, 'n') + "1", 0},
  };
  for (const row& r : rows) {
    // Traces the length, since the long rows would otherwise print hundreds of equal letters.
    SCOPED_TRACE(r.out.size());
    char out[generating_info::text_size];
    EXPECT_EQ(generating_variant_name(out, r.name.c_str(), r.number), r.fits);
    EXPECT_EQ(std::string(out), r.out);
  }
}

TEST_F(generating, the_start_surface_is_an_objects_vertex_box_or_a_radius) {
  info.set_start_surface("box_a");
  EXPECT_EQ(info.start_surface_set, 1u);
  // The cast relies on box_a being a piece. The two assertions after it stop the test before a
  // null pointer is read, or before a single vertex makes the strict comparison of minimum and
  // maximum below impossible.
  piece* box = static_cast<piece*>(info.start_surface_chunk.get_object());
  ASSERT_NE(box, nullptr);
  ASSERT_GT(box->vertex_count, 1u);
  for (std::uint32_t i = 0; i < box->vertex_count; ++i) {
    const vector& v = box->points[i];
    EXPECT_TRUE(v.x >= info.start_surface_min.x && v.x <= info.start_surface_max.x);
    EXPECT_TRUE(v.y >= info.start_surface_min.y && v.y <= info.start_surface_max.y);
    EXPECT_TRUE(v.z >= info.start_surface_min.z && v.z <= info.start_surface_max.z);
  }
  EXPECT_LT(info.start_surface_min.x, info.start_surface_max.x);
  // The loop above would also accept a box that is too large. Here a vertex must lie exactly on
  // the lowest y and another, or the same one, on the highest z. Exact equality works because the
  // bounds are expected to be vertex coordinates, not computed values.
  bool low_met = false, high_met = false;
  for (std::uint32_t i = 0; i < box->vertex_count; ++i) {
    low_met |= box->points[i].y == info.start_surface_min.y;
    high_met |= box->points[i].z == info.start_surface_max.z;
  }
  EXPECT_TRUE(low_met && high_met) << "the box is the vertices' own";

  // The rows share one record and their order counts: the empty text expects 7 and 3 because it
  // leaves what "7 3" set. A word that is neither an object nor a number gives 0 and 0.
  struct row {
    const char* text;
    float radius;
    float range;
  } rows[] = {{"12.5", 12.5f, 0.0f}, {"7 3", 7.0f, 3.0f}, {"", 7.0f, 3.0f}, {"wide", 0.0f, 0.0f}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    info.set_start_surface(r.text);
    // On the first row this also shows that giving numbers drops the link to box_a made above.
    EXPECT_EQ(info.start_surface_set, 0u);
    EXPECT_EQ(info.start_surface_chunk.is_linked(), 0);
    EXPECT_EQ(info.start_radius, r.radius);
    EXPECT_EQ(info.start_radius_range, r.range);
  }
  // The name does resolve, as set_light links it in the setter table, but a light has no vertices
  // to take a box from, so it is refused by kind.
  EXPECT_REPORT(report("set_start_surface: Az inditás felület nem object: lamp !").c_str(),
                code_line("E4340").c_str(), info.set_start_surface("lamp"));
}

TEST_F(generating, the_next_generators_are_linked_anew_by_each_set_next) {
  hold("level.vesk/light");
  // Stops before movers[0] is read if the list is empty, and makes sure the counts below belong to
  // the one mover.
  ASSERT_EQ(movers.size(), 1u);
  test_mover* m = movers[0];
  place at{vector{1.0f, 2.0f, 3.0f}, room_a()};
  // The second word is the address of `at`, which must outlive every send below. Each delivery
  // adds one entry to the mover's positions_set, so its size tells whether the mover is linked.
  command placed[2] = {command_word(std::int32_t{msg_set_position}), command_word(&at)};

  info.set_next("mover light");
  // Masked, because life_flags also holds the working-time bit from construct().
  EXPECT_EQ(info.life_flags & generating_life::next_set, generating_life::next_set);
  info.next_point.send(placed);
  EXPECT_EQ(m->positions_set.size(), 1u) << "the mover's default point is a peer";

  info.set_next("light");
  info.next_point.send(placed);
  // The count stays at 1, so the mover no longer hears this point. The check after it shows that
  // the point was linked to the light and not merely emptied.
  EXPECT_EQ(m->positions_set.size(), 1u) << "the first links are dropped";
  EXPECT_TRUE(info.next_point.is_connected());

  // The three-argument form links next_hurt_point instead and raises a bit in `flags`, where the
  // one-argument calls before it left nothing. The send then takes the mover's count from 1 to 2.
  info.set_next("mover", 0.5f, 250.0f);
  EXPECT_EQ(info.flags, generating_flag::next_hurt_set);
  EXPECT_EQ(info.next_hurt_interval, 250.0f);
  info.next_hurt_point.send(placed);
  EXPECT_EQ(m->positions_set.size(), 2u);

  // One unknown name fails the call, and the report quotes the whole list, not just the name at
  // fault. The empty list is refused as well. The number in the message is the argument count of
  // the form called.
  EXPECT_REPORT(report("set_next(1): Nem tudtuk betölteni a következö generátor chunk-ot: mover nosuch").c_str(),
                code_line("E4343").c_str(), info.set_next("mover nosuch"));
  EXPECT_REPORT(report("set_next(1): Nem tudtuk betölteni a következö generátor chunk-ot: ").c_str(),
                code_line("E4343").c_str(), info.set_next(""));
  EXPECT_REPORT(report("set_next(3): Nem tudtuk betölteni a következö generátor chunk-ot: nosuch").c_str(),
                code_line("E4344").c_str(), info.set_next("nosuch", 1.0f, 1.0f));
}

// Words may be parted by a space or a comma, and the bits of the chosen words are joined in
// force_senses: "u,enemy" gives 1 | 0x10, which is 0x11, in category 3. Empty text and "direct"
// leave the flag down and the category at -1, but differ in the senses: no bits against all bits.
TEST_F(generating, the_force_sensor_takes_selector_words_of_one_category) {
  struct row {
    const char* text;
    bool set;
    std::int32_t category;
    std::uint32_t senses;
  } rows[] = {
      {"", false, -1, 0u},
      {"direct", false, -1, 0xffffffffu},
      {"stream", true, 2, 2u},
      {"upgrade hurt", true, 3, 3u},
      {"u,enemy", true, 3, 1u | 0x10u},
      {"contact1 c4", true, 4, 2u | 0x10u},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    // A fresh record for each row, so the category and senses of the row before cannot pass for
    // this row's result.
    info.destruct();
    info.construct();
    info.set_force_sensor(r.text);
    EXPECT_EQ((info.flags & generating_flag::force_sensor_set) != 0, r.set);
    EXPECT_EQ(info.force_category, r.category);
    EXPECT_EQ(info.force_senses, r.senses);
  }
  // The report repeats the whole text, even though "hurt" is accepted in "upgrade hurt" above.
  for (const char* bad : {"gravity hurt", "sideways"}) {
    SCOPED_TRACE(bad);
    EXPECT_REPORT(report(std::string("set_force_sensor: Ismeretlen eröhatás kategoria: ") + bad + " !").c_str(),
                  code_line("E4464").c_str(), info.set_force_sensor(bad));
  }
}

TEST_F(generating, chunks_that_do_not_connect) {
  // Zero variants means the name is looked up during the call, so a missing chunk is reported here
  // and not when something is generated.
  EXPECT_REPORT(report("set_object: Nem tudtuk betölteni az object-et: nosuch").c_str(), code_line("E4337").c_str(),
                info.set_object("nosuch", 0));
  EXPECT_REPORT(report("set_light: Nem tudtuk betölteni az light-ot: nosuch").c_str(), code_line("E4338").c_str(),
                info.set_light("nosuch", 0, 1));
  EXPECT_REPORT(
      report("set_start_speed_direction: Nem tudtuk betölteni az inditási irány chunk-ot: nosuch").c_str(),
      code_line("E4341").c_str(), info.set_start_speed_direction("nosuch", 0.0f, 0));
  EXPECT_REPORT(
      report("set_accelerate_direction: Nem tudtuk betölteni az gyorsitási irány chunk-ot: nosuch").c_str(),
      code_line("E4342").c_str(), info.set_accelerate_direction("nosuch", 0.0f, 0));
  // A second object replaces the first.
  info.set_object("box_a", 0);
  info.set_object("box_b", 0);
  EXPECT_EQ(info.object_chunk.is_linked(), 1);
  EXPECT_STREQ(info.object_name, "box_b");
}

TEST_F(generating, the_follow_mover_rides_a_body_and_refuses_unknown_messages) {
  test_mover* m = movers[0];
  // Set before the mover is told to send its place; the coordinates differ from each other and
  // from the zeroed `at` that receives them.
  m->at = place{vector{7.0f, 8.0f, 9.0f}, room_a()};
  // Raises the same flag as set_follow_flag(), but also links the record to the mover's point.
  // Without the link the place sent next would not reach follow_mover.
  info.connect_follow(&m->operated_point);
  EXPECT_EQ(info.flags, generating_flag::follow_set);
  mover_tell_place(m);
  place at{};
  info.follow_mover.get_place(&at);
  EXPECT_EQ(at.position.y, 8.0f);
  EXPECT_EQ(at.in_room, room_a());

  // These are accepted with a plain 0. The commands are one word long, so the handler must answer
  // from the message word alone.
  for (std::int32_t quiet : {msg_player_near, msg_synced_transform, msg_room_visible, msg_room_reached}) {
    command cmd[1] = {command_word(quiet)};
    // The handler is called directly in its callback form, with the record itself passed as the
    // untyped first argument.
    EXPECT_EQ(generating_info::follow(&info, cmd), 0);
  }
  char text[200] = "";
  // The second word carries the address of the text buffer, which the handler fills with the
  // record's name. The caller must provide enough room, as no size is passed along.
  command identify[2] = {command_word(std::int32_t{msg_identify}), command_word(text)};
  generating_info::follow(&info, identify);
  EXPECT_STREQ(text, "game device:: generating info \n <-  ");
  // A message outside the accepted set is reported with its own code, not silently ignored.
  command unknown[1] = {command_word(std::int32_t{msg_tick})};
  EXPECT_REPORT(report("follow: Nem kiertekelheto command !").c_str(), code_line("E5255").c_str(),
                generating_info::follow(&info, unknown));
}

}  // namespace
