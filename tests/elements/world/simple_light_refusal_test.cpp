// What the simple light refuses, each in a child that ends with exit code 1
// and the report's text: chunks that do not load, text commands without
// their arguments, commands before a light is attached, and messages that
// its handlers do not know.
#include "../../core/report_capture.h"
#include "world_test_support.h"

using namespace world_test;

namespace {

using simple_light_refusals = world_fixture;

// Both strings of an expected report begin with this prefix: the text built by report() and the
// code line built by code_line(). It ends in a space, so each appends its part directly.
const std::string labels = "game element:: simple light:: ";

// The second string handed to EXPECT_REPORT, for example "game element:: simple light:: Error
// code: E4069".
std::string code_line(const std::string& code) { return labels + "Error code: " + code; }

// The report of an element built by chunk `id` of level.vesk.
std::string report(const std::string& message, const std::string& chunk, int id) {
  // The blanks belong to the expected text: two spaces close the message, the arrow opens the
  // trail and a space ends it. An element that was never loaded from a chunk has nothing after the
  // arrow, so the tests of such elements write their text out instead of calling this.
  return labels + message + "  \n\n <-  project file:: chunk(name: level.vesk/" + chunk + " id: " +
         std::to_string(id) + ") ";
}

TEST_F(simple_light_refusals, chunks_that_do_not_load) {
  struct row {
    const char* what;
    lines parameters;
    // Room A in every row but the last, whose id is one that the scene does not list.
    int room_id;
    const char* code;
    std::string message;
  };
  // The parameter count is bounded on both sides: none or one line gives E4069, four give E5009,
  // while light_lines makes three. A light name that finds nothing (E4064) and one that finds a
  // chunk of another kind (E4065) are told apart.
  const row rows[] = {
      {"one line", {{"light", "lamp"}}, room_a_id, "E4069", "chunk(load): Nincs megadva eleg parameter sor !"},
      {"no line", {}, room_a_id, "E4069", "chunk(load): Nincs megadva eleg parameter sor !"},
      {"four lines", {{"light", "lamp"}, {"follow", ""}, {"flags", "0"}, {"extra", "1"}}, room_a_id, "E5009",
       "chunk(load): Tul sok parameter sor van !"},
      {"no such light", light_lines("nosuch"), room_a_id, "E4064",
       "chunk(load): Nem tudtuk betolteni a fenyforras chunk-ot: nosuch !"},
      {"an object for a light", light_lines("box_a"), room_a_id, "E4065", "chunk(load): Ez nem fenyforras: box_a !"},
      {"no such followed element", light_lines("lamp", "nosuch"), room_a_id, "E4067",
       "chunk(load): Nem jo [follow] van megadva: nosuch !"},
      {"a scene light that rides", light_lines("scene_lamp", "mover"), room_a_id, "E4068",
       "chunk(load): Mozgo light nem kapcsolodhat [scene] light-hoz !"},
      {"a copy of a static light", light_lines("fixed", "", 1), room_a_id, "E4071",
       "copy_light: Statikus light-rol nem keszitheto masolat !"},
      {"no room", light_lines("lamp"), unlisted_room_id, "E4427", "chunk(load): Ez csak a scene-ben használható !"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Writing the level and holding the chunk both happen inside the checked statement. The
    // half-loaded element therefore stays in the child, and the next row writes its own level and
    // starts from the same untouched fixture.
    EXPECT_REPORT(report(r.message, "bad", 50).c_str(), code_line(r.code).c_str(), {
      load_level(level_text({active_section(50, "bad", "simple_light", r.parameters, r.room_id)}));
      hold("level.vesk/bad");
    });
  }
}

// The count is signed: a negative one reads no line (the light and follow
// lines that follow it in the chunk are not taken).
TEST_F(simple_light_refusals, a_negative_line_count_reads_no_line) {
  // Just the count in the chunk's text changes; its three parameter lines still follow. The report
  // is the one for too few lines (E4069), not the one for too many, which is what -1 read as a
  // huge unsigned count would lead to.
  const std::string chunk =
      replaced(active_section(50, "bad", "simple_light", light_lines("lamp")), "parameterline=3", "parameterline=-1");
  EXPECT_REPORT(report("chunk(load): Nincs megadva eleg parameter sor !", "bad", 50).c_str(),
                code_line("E4069").c_str(), {
                  load_level(level_text({chunk}));
                  hold("level.vesk/bad");
                });
}

TEST_F(simple_light_refusals, a_load_without_a_project_file) {
  load_level();
  // Slot 1 is an output: the create message puts the new element's chunk point there, and the load
  // and destroy messages below go through that point.
  command create[2] = {command_word(std::int32_t{msg_chunk_create}), 0};
  simple_light_element::chunk(nullptr, create);
  auto* point = command_ptr<connect_point>(create, 1);
  // Zeroed, so the project file stays null. The room and a parameter count of two are filled in to
  // leave the missing file as the thing that is reported.
  active_chunk_context context{};
  context.room = room_a();
  context.parameter_lines = 2;
  command load[2] = {command_word(std::int32_t{msg_chunk_load}), command_word(&context)};
  EXPECT_REPORT((labels + "chunk(load): Nincs project file !  \n\n <-  ").c_str(), code_line("E4063").c_str(),
                point->call(load));
  // The refused load ended the child, not this process. The element created above still lives
  // here, and as no held chunk owns it, it has to be destroyed by hand.
  command destroy[1] = {command_word(std::int32_t{msg_chunk_destroy})};
  point->call(destroy);
}

TEST_F(simple_light_refusals, text_commands_without_their_arguments) {
  struct row {
    const char* line;
    const char* code;
    std::string message;
  };
  // Each command is cut off at successive arguments, and each gap has its own code: process_color
  // with no number gives E4515, with one E4517, with two E4518, and with three E4080 because the
  // duration is then missing. "blue" stands for all three components, so it also arrives at E4080.
  // A nan gets the same report as an absent argument. A duration is refused from below zero, the
  // flash period already at zero.
  const row rows[] = {
      {"jump far", "E4086", "process: Ismeretlen szoveges parancs: jump far"},
      {"set_light", "E4072", "process_set_light: Nincs megadva a fenyforras !"},
      {"set_light nosuch", "E4073", "process_set_light: Nem tudtuk betolteni a fenyforras chunk-ot: nosuch !"},
      {"set_light box_a", "E4074", "process_set_light: Ez nem fenyforras: box_a !"},
      {"set_radius", "E4076", "process_set_radius: Nincs megadva a sugar !"},
      {"add_radius", "E1014", "process_add_radius: Nincs megadva a sugar novekmeny !"},
      {"set_color 1 2", "E1016", "process_set_color: Nincs megadva jol a szin (r,g,b) !"},
      {"add_color 1", "E1018", "process_add_color: Nincs megadva jol a szin (r,g,b) !"},
      {"process_radius", "E4077", "process_process_radius: Nincs megadva a sugar novekmeny !"},
      {"process_radius 5", "E4078", "process_process_radius: Nincs megadva az idötartam !"},
      {"process_radius 5 -1", "E4079", "process_process_radius: Negativ az idötartam !"},
      {"process_color", "E4515", "process_process_color: Nincs a parancsnak semmilyen paraméter sem megadva !"},
      {"process_color 1", "E4517", "process_process_color: Nincs megadva jol a szin (r,g,b) !"},
      {"process_color 1 1", "E4518", "process_process_color: Nincs megadva jol a szin (r,g,b) !"},
      {"process_color 1 1 1", "E4080", "process_process_color: Nincs megadva az idötartam !"},
      {"process_color blue", "E4080", "process_process_color: Nincs megadva az idötartam !"},
      {"process_color 1 1 1 -2", "E4081", "process_process_color: Negativ az idötartam !"},
      {"process_flash", "E4082", "process_process_flash: Nincs megadva a random érték !"},
      {"process_flash -1", "E4083", "process_process_flash: Negativ a random érték !"},
      {"process_flash 1", "E4084", "process_process_flash: Nincs megadva a random idözitö !"},
      {"process_flash 1 0", "E4085", "process_process_flash: Negativ vagy nulla a random idözitö !"},
      {"process_flash nan 1", "E4082", "process_process_flash: Nincs megadva a random érték !"},
      {"process_flash 1 nan", "E4084", "process_process_flash: Nincs megadva a random idözitö !"},
  };
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  // One element serves all rows. A command acts on the child's copy of it, so no row sees what an
  // earlier one did before it was refused.
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_REPORT(report(r.message, "light", 30).c_str(), code_line(r.code).c_str(), tell(self, r.line));
  }
}

TEST_F(simple_light_refusals, commands_before_a_light_is_attached) {
  struct row {
    const char* line;
    const char* code;
    std::string message;
  };
  // The arguments are complete in every row, so the absent light is the one thing left to refuse.
  // The codes differ from those for missing arguments: set_radius gives E1012 here and E4076
  // without its number.
  const row rows[] = {
      {"set_radius 1", "E1012", "process_set_radius: Meg nincs definialva a fenyforras !"},
      {"add_radius 1", "E1013", "process_add_radius: Meg nincs definialva a fenyforras !"},
      {"set_color 1 1 1", "E1015", "process_set_color: Meg nincs definialva a fenyforras !"},
      {"add_color 1 1 1", "E1017", "process_add_color: Meg nincs definialva a fenyforras !"},
      {"process_radius 1 1", "E1019", "process_process_radius: Meg nincs definialva a fenyforras !"},
      {"process_color 1 1 1 1", "E1020", "process_process_color: Meg nincs definialva a fenyforras !"},
      {"process_flash 1 1", "E1022", "process_process_flash: Meg nincs definialva a fenyforras !"},
  };
  load_level();
  // Created but never loaded, which is the state in which an element has no light yet.
  command create[2] = {command_word(std::int32_t{msg_chunk_create}), 0};
  simple_light_element::chunk(nullptr, create);
  // The chunk point leads back to the common element head, and the cast relies on that head lying
  // at the very start of the simple light element.
  auto* self = reinterpret_cast<simple_light_element*>(element_of_chunk_point(command_ptr<connect_point>(create, 1)));
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    // The trail is empty after the arrow because no chunk was loaded into this element.
    EXPECT_REPORT((labels + r.message + "  \n\n <-  ").c_str(), code_line(r.code).c_str(), tell(self, r.line));
  }
  // "on" and "off" need no light.
  tell(self, "off");
  EXPECT_EQ(self->on, 0u);
  // No chunk is held for this element, so it is ended by command here; self must not be used
  // afterwards.
  tell(self, "terminate");
}

TEST_F(simple_light_refusals, messages_that_the_handlers_do_not_know) {
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  tell(self, "process_flash 1 1");  // builds the process timer
  // A code that none of the four handlers below takes. It is shared by the rows, as each handler
  // runs in its own child.
  command unknown[1] = {command_word(std::int32_t{4321})};
  command refused[1] = {command_word(std::int32_t{msg_event_refused})};
  command position_of_1536[1] = {command_word(std::int32_t{1536})};
  struct row {
    const char* what;
    const char* code;
    std::string message;
    // A plain function pointer is enough, since the lambdas in the rows capture nothing and
    // receive the element and the command as arguments.
    void (*send)(simple_light_element* self, command* cmd);
    command* cmd;
  };
  // The same unknown code enters through the chunk point, the default point, the carrier's owner
  // callback and the process timer, and each handler names itself in its report. The timer does
  // know the refused event, but answers it with a report of its own, E1011 instead of E5101.
  const row rows[] = {
      {"chunk", "E5098", "chunk: Nem kiertekelheto command !",
       [](simple_light_element* s, command* c) { s->head.chunk_point.call(c); }, unknown},
      {"chunk 1536", "E5098", "chunk: Nem kiertekelheto command !",
       [](simple_light_element* s, command* c) { s->head.chunk_point.call(c); }, position_of_1536},
      {"default", "E5099", "default_connect: Nem kiertekelheto command !",
       [](simple_light_element* s, command* c) { s->head.default_point.call(c); }, unknown},
      {"carrier", "E5100", "contain_mover: Nem kiertekelheto command !",
       [](simple_light_element* s, command* c) { s->carrier.owner.send(c); }, unknown},
      {"timer", "E5101", "event_connect: Nem kiertekelheto command !",
       [](simple_light_element* s, command* c) { s->process_timer.call(c); }, unknown},
      {"too many events", "E1011", "event_connect: Tul sok egyideju esemeny erkezett !",
       [](simple_light_element* s, command* c) { s->process_timer.call(c); }, refused},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_REPORT(report(r.message, "light", 30).c_str(), code_line(r.code).c_str(), r.send(self, r.cmd));
  }
}

TEST_F(simple_light_refusals, the_identify_trail_names_the_element_and_its_chunk) {
  load_level();
  simple_light_element* self = loaded("light");
  ASSERT_NE(self, nullptr);
  // The trail has another form than a report: no colons after the element's label, one space and a
  // single line break before the arrow. That is why it is not built with report().
  const std::string expected = "game element:: simple light \n <-  project file:: chunk(name: level.vesk/light id: 30) ";
  for (int source = 0; source < 3; ++source) {
    SCOPED_TRACE(source);
    // Emptied for each source, so that a handler which writes nothing cannot pass on the text of
    // the previous round. The message carries the address but no length, so the buffer must be
    // roomy enough for the whole trail.
    char text[400] = "";
    command ask[2] = {command_word(std::int32_t{msg_identify}), command_word(text)};
    if (source == 0) self->head.chunk_point.call(ask);
    if (source == 1) self->head.default_point.call(ask);
    if (source == 2) self->carrier.owner.send(ask);
    EXPECT_EQ(std::string(text), expected);
  }
}

}  // namespace
