/*
 * Takes whole project files through open, directory read, lookup and save, and compares the
 * directory, the bytes on disk and the fatal reports with what is wanted. Inputs are built as
 * strings, put in the working folder and opened. For saves, a test fills the shared table saved by
 * chunk id; the loader writes those fields, and expect_fields reads them back from the file. Each
 * save follows a set_name_for_write. Fatal cases run inside EXPECT_REPORT in a child process, so
 * their changes in memory are gone afterwards, while files on disk stay to be checked.
 */
#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "core/release_switch.h"

#include "project_file_test_support.h"

namespace project_file_testing {
namespace {

using project_file_death = project_file_test;

// One wanted directory record; its id is its place in the list. A gap or an unusable type is
// written as type -1 with the name " ". The name is only a pointer, so its string must outlive the
// comparison.
struct expected_chunk {
  std::int32_t type;
  const char* name;
};

// Compares the directory with the list, record by record. The label goes into the messages, since
// one test calls this for many files.
void expect_directory(project_file* file, const std::vector<expected_chunk>& want, const std::string& label) {
  // A wrong count has to end the comparison here: get_chunk is fatal for an id the directory does
  // not have. The ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_EQ(chunk_directory_count(file), static_cast<std::int32_t>(want.size())) << label;
  for (std::size_t i = 0; i < want.size(); ++i) {
    chunk* record = get_chunk(file, static_cast<std::int32_t>(i));
    EXPECT_EQ(record->id, i) << label;
    EXPECT_EQ(record->type, want[i].type) << label << " id " << i;
    EXPECT_STREQ(record->name, want[i].name) << label << " id " << i;
    EXPECT_EQ(record->owning_file, file);
    // Reading the directory must leave the record's state at 0; only the header has been looked
    // at, not the chunk's data.
    EXPECT_EQ(record->state, 0u);
    if (want[i].type == -1) {
      // Either handler is accepted, because a record can be empty for two reasons: its id is
      // missing from the file, or its type has no loader.
      EXPECT_TRUE(record->loader_point.handler == &empty_chunk || record->loader_point.handler == &no_chunk_loader);
    }
  }
}

// The directory reader's rules, for both forms.
TEST_F(project_file_test, directory_reader_edge_cases) {
  // Some rows keep a pointer into this string, so it is declared before them and lives through the
  // loop.
  const std::string name32(32, 'n');
  // The directory has one record more than the highest id, whatever the order in the file: ids 3
  // and 0 give records 0 to 3, with 1 and 2 empty. A repeated id is ignored after its first entry.
  // The text form names its types and the binary form numbers them: object2 is 17, light2 is 18
  // and active2 is 19.
  struct row {
    const char* label;
    std::string bytes;
    std::uint32_t form;
    std::vector<expected_chunk> want;
  } rows[] = {
      {"ids 3 and 0 give four records",
       text_file({{"3", "object2", "three", ""}, {"0", "light2", "zero", ""}}),
       project_file_text,
       {{18, "zero"}, {-1, " "}, {-1, " "}, {17, "three"}}},
      {"the first entry of an id wins",
       text_file({{"0", "object2", "first", ""}, {"0", "light2", "second", ""}}),
       project_file_text,
       {{17, "first"}}},
      {"active reads as active2", text_file({{"0", "active", "a", ""}}), project_file_text, {{19, "a"}}},
      {"types without loader and unknown types are empty",
       text_file({{"0", "object", "o", ""},
                  {"1", "light", "l", ""},
                  {"2", "group_active", "g", ""},
                  {"3", "group_active2", "g", ""},
                  {"4", "group_active3", "g", ""},
                  {"5", "no such type", "u", ""},
                  {"6", "", "e", ""}}),
       project_file_text,
       {{-1, " "}, {-1, " "}, {-1, " "}, {-1, " "}, {-1, " "}, {-1, " "}, {-1, " "}}},
      {"a name ends at the semicolon, blanks before it kept",
       text_file({{"0", "object2", "spaced ; comment", ""}}),
       project_file_text,
       {{17, "spaced "}}},
      {"a name of 32 characters is kept whole", text_file({{"0", "object2", name32, ""}}), project_file_text,
       {{17, name32.c_str()}}},
      {"an empty name that ends the file", "text\r\n[chunk]\r\nid=0\r\ntype=object2\r\nname= ", project_file_text,
       {{17, ""}}},
      {"a text file without [chunk]", "text\r\nid=3\r\n", project_file_text, {}},
      {"bin alone", "bin ", project_file_binary, {}},
      {"binary records",
       "bin " + binary_record(2, 17, "two", "twelve bytes") + binary_record(0, 18, "zero", "") +
           binary_record(1, 11, "active", "") + binary_record(2, 18, "again", ""),
       project_file_binary,
       {{18, "zero"}, {-1, " "}, {17, "two"}}},
      {"binary unknown type ids and -1", "bin " + binary_record(0, 6, "six", "") + binary_record(1, -1, "none", "") +
                                             binary_record(2, 99, "big", ""),
       project_file_binary, {{-1, " "}, {-1, " "}, {-1, " "}}},
      {"a binary name of 32 bytes", "bin " + binary_record(0, 17, name32, ""), project_file_binary,
       {{17, name32.c_str()}}},
  };
  int n = 0;
  for (const row& r : rows) {
    std::string name = "edge" + std::to_string(n++) + ".vesk";
    project_file* file = open_bytes(name, r.bytes);
    EXPECT_EQ(file->form, r.form) << r.label;
    expect_directory(file, r.want, r.label);
    // The file stays open after its directory is read, so chunk data can be read without opening
    // it again.
    EXPECT_EQ(file->file.state, file_state_reading) << r.label;
  }
}

TEST_F(project_file_test, data_positions_follow_the_headers) {
  project_file* text = open_bytes("t.vesk", text_file({{"0", "object2", "rock", "value=5\r\n"}}));
  chunk* record = get_chunk(text, 0);
  // The position is right behind the name, before its line end. The first field is then found by
  // searching for its key from there.
  EXPECT_EQ(record->data_position, std::string("text\r\n\r\n[chunk]\r\nid=0\r\ntype=object2\r\nname=rock").size());
  // A record's length covers its header: 12 bytes of data make 56.
  std::string bin = "bin " + binary_record(0, 17, "rock", "twelve bytes") + binary_record(1, 17, "next", "");
  EXPECT_EQ(bin.substr(4, 4), le32(56));
  project_file* binary = open_bytes("b.vesk", bin);
  EXPECT_EQ(get_chunk(binary, 0)->data_position, 48u);
  // Adding the first record's length to its start leads to the second header at 60, and 44 more to
  // its data at 104.
  EXPECT_EQ(get_chunk(binary, 1)->data_position, 4u + 56u + 44u);
}

TEST_F(project_file_test, reading_announces_the_file_on_the_console) {
  open_bytes("menu.vesk", "bin ");
  // The whole console text is compared, so opening one file must print this once and nothing else.
  EXPECT_EQ(console_text, " - open a project file: menu.vesk");
}

TEST_F(project_file_test, project_files_are_sought_in_the_search_paths) {
  std::filesystem::create_directories("game/safety");
  put_file("game/safety/deep.vesk", text_file({{"0", "object2", "found", ""}}));
  // Only the bare name is given; the folder has to come from the search paths.
  project_file* file = open("deep.vesk");
  expect_directory(file, {{17, "found"}}, "search paths");
  EXPECT_STREQ(file->file.get_full_name(), "game/safety/deep.vesk");
  // Already open: 1 at once, the position left alone.
  file->file.seek(7);
  EXPECT_EQ(file->open_for_read(), 1);
  // A second open that started over would move the position back and break a read in progress.
  EXPECT_EQ(file->file.tell(), 7);
}

// ---- bad input ---------------------------------------------------------------------------

TEST_F(project_file_death, damaged_files_end_in_a_clear_report) {
  // Each row damages one thing. "record at" gives the offset of the bad record: 4 is the first
  // one, and 48 the one behind a first record of 44 bytes. A length must be at least 44 and end
  // inside the file: 43 is too small, and 45 asks for one byte more than there is. An id of 65536
  // is refused before a directory of that size is needed, while a negative id ends in the report
  // of get_chunk.
  struct row {
    const char* label;
    std::string bytes;
    std::string text;
    const char* code_line;
  } rows[] = {
      {"bad magic", "txet", damaged("x.vesk"), code_star},
      {"shorter than the magic", "bi", damaged("x.vesk"), code_star},
      {"record length 0", "bin " + binary_record(0, 17, "a", "", 0xFFFFFFFF).replace(0, 4, le32(0)),
       damaged("x.vesk", "record at: 4"), code_star},
      {"record length below 44", "bin " + binary_record(0, 17, "a", "", 43), damaged("x.vesk", "record at: 4"),
       code_star},
      {"record past the end", "bin " + binary_record(0, 17, "a", "", 45), damaged("x.vesk", "record at: 4"), code_star},
      {"a cut second record", "bin " + binary_record(0, 17, "a", "") + "\x2C\x00", damaged("x.vesk", "record at: 48"),
       code_star},
      {"a huge length", "bin " + binary_record(0, 17, "a", "", 0xFFFFFFF0u), damaged("x.vesk", "record at: 4"),
       code_star},
      {"binary id too large", "bin " + binary_record(65536, 17, "a", ""), damaged("x.vesk", "id: 65536"), code_star},
      {"binary id below 0", "bin " + binary_record(0xFFFFFFFF, 17, "a", ""),
       file_report("get_chunk: Nincs ilyen id-ju chunk a project file-ban !", "x.vesk"),
       "project file:: Error code: E4379"},
      {"text id too large", text_file({{"70000", "object2", "a", ""}}), damaged("x.vesk", "id: 70000"), code_star},
      {"text id not a number", text_file({{"seven", "object2", "a", ""}}), damaged("x.vesk", "key: id"), code_star},
      {"text id beyond 32 bits", text_file({{"99999999999", "object2", "a", ""}}), damaged("x.vesk", "key: id"),
       code_star},
      {"text id empty at the end", "text\r\n[chunk]\r\nid=", damaged("x.vesk", "key: id"), code_star},
      {"text id negative", text_file({{"-1", "object2", "a", ""}}),
       file_report("get_chunk: Nincs ilyen id-ju chunk a project file-ban !", "x.vesk"),
       "project file:: Error code: E4379"},
      {"no type key", "text\r\n[chunk]\r\nid=0\r\n",
       system_text("project_file::search_identify_ascii: Nem talaltuk az kovetkezo azonositot, rosz a project file !"),
       "system:: connect:: Error code: E0023"},
      {"a type of 33 characters", text_file({{"0", std::string(33, 't'), "a", ""}}),
       system_text("project_file::read_ascii(3): A szoveges adat hossza nagyobb mint a megengedett !"),
       "system:: connect:: Error code: E0024"},
      {"a name of 33 characters", text_file({{"0", "object2", std::string(33, 'n'), ""}}),
       system_text("project_file::read_ascii(3): A szoveges adat hossza nagyobb mint a megengedett !"),
       "system:: connect:: Error code: E0024"},
  };
  // The file is written here and opened in the child process, so each row replaces x.vesk of the
  // one before.
  for (const row& r : rows) {
    put_file("x.vesk", r.bytes);
    EXPECT_REPORT(r.text.c_str(), r.code_line, open("x.vesk")) << r.label;
  }
}

TEST_F(project_file_death, names_that_cannot_be_opened) {
  std::filesystem::create_directory("folder.vesk");
  // This file exists, so the refusal of "a:b" below comes from the name and not from a missing
  // file. The folder above plays the same part for a name that is no regular file.
  put_file("a:b", "bin ");
  const char* names[] = {"missing.vesk", "folder.vesk", "", ".", "..", "a:b", "a\\b", "tab\there"};
  for (const char* name : names) {
    EXPECT_REPORT(file_report("Nem tudta megnyitni ezt a file-t !", name).c_str(), code_star, open(name)) << name;
  }
  // Stored cut to 32 characters it would be opened again on every request.
  std::string long_name(33, 'l');
  // The report already comes from set_name, before any attempt to open the file. 32 characters are
  // the most a name can have.
  EXPECT_REPORT(file_report("Nem tudta megnyitni ezt a file-t !", long_name).c_str(), code_star,
                project_file_control.add_project_file()->set_name(long_name.c_str(), game_search_paths));
}

// The reports on files that cannot be opened or read, in each program:
// vesk_release gives them the code "*" and English texts, and shows them
// whole; the other reports keep their texts (and show only their code line).
TEST_F(project_file_death, each_program_reports_unreadable_files_in_its_own_words) {
  const std::string whole = text_file({{"0", "object2", "rock", ""}});
  // The lambdas capture the fixture, and some also the file's bytes, so they need std::function
  // instead of a plain function pointer.
  struct row {
    const char* label;
    int release;
    std::function<void()> run;
    std::string text;
    const char* code_line;
  };
  auto missing = [this] { open("missing.vesk"); };
  auto bad_magic = [this] { open_bytes("x.vesk", "txet\r\n"); };
  auto short_file = [this] { open_bytes("x.vesk", "bi"); };
  // The directory has only record 0, so id 7 lies beyond it.
  auto beyond = [this, whole] { get_chunk(open_bytes("x.vesk", whole), 7); };
  auto negative_id = [this] { open_bytes("x.vesk", text_file({{"-1", "object2", "a", ""}})); };
  auto gone = [this, whole] {
    project_file* file = open_bytes("x.vesk", whole);
    // The open file is closed before it is removed. Otherwise open_chunk could go on reading from
    // it; this way it has to open the name again and fails.
    file->file.close();
    std::remove("x.vesk");
    open_chunk(get_chunk(file, 0));
  };
  auto damaged_record = [this] {
    // The announced length is 45 but only 44 bytes follow. This case checks that the switch leaves
    // the detailed damage report as it is.
    open_bytes("x.vesk", "bin " + binary_record(0, 17, "a", "", 45));
  };
  const std::string no_id = "get_chunk: Nincs ilyen id-ju chunk a project file-ban !";
  // Most cases stand here twice, with 0 and with 1 for the switch, so that a text given to the
  // wrong program fails in one of the two rows.
  const row rows[] = {
      {"missing", 0, missing, file_report("Nem tudta megnyitni ezt a file-t !", "missing.vesk"), code_star},
      {"missing", 1, missing, file_report("Can't open this VESK file !", "missing.vesk"), code_star},
      {"bad magic", 0, bad_magic, damaged("x.vesk"), code_star},
      {"bad magic", 1, bad_magic, file_report("This VESK file is corrupted !", "x.vesk"), code_star},
      {"shorter than the magic", 1, short_file, file_report("This VESK file is corrupted !", "x.vesk"), code_star},
      {"id beyond the directory", 0, beyond, file_report(no_id, "x.vesk"), "project file:: Error code: E4379"},
      {"id beyond the directory", 1, beyond, file_report("Error in this VESK file !", "x.vesk"), code_star},
      {"negative id", 1, negative_id, file_report("Error in this VESK file !", "x.vesk"), code_star},
      {"gone before its chunk is read", 0, gone,
       "project file:: open_chunk: A project file-t nem lehetet megnyitni a chunk beolvasashoz: rock (file: x.vesk) ",
       "project file:: Error code: E4380"},
      {"gone before its chunk is read", 1, gone, file_report("Can't open this VESK file !", "x.vesk"), code_star},
      {"a damaged record", 1, damaged_record, damaged("x.vesk", "record at: 4"), code_star},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.release ? "vesk_release: " : "vesk: ") + r.label);
    EXPECT_REPORT(r.text.c_str(), r.code_line, {
      release_switch_set(r.release);
      r.run();
    });
  }
}

// ---- the project file object ---------------------------------------------------------------

TEST_F(project_file_test, identify_and_queries_by_name) {
  project_file* file = project_file_control.add_project_file();
  file->set_name("menu.vesk", game_search_paths);
  // The answer is appended to the text, so the "x " must survive, and the buffer needs room for a
  // whole report.
  char text[report_buffer_size] = "x ";
  command identify[2] = {command_word(msg_identify), command_word(text)};
  file->point.call(identify);
  EXPECT_STREQ(text, "x project file(file: menu.vesk) ");
  EXPECT_EQ(project_file_control.find_project_file("menu.vesk"), file);
  // Reading and writing share one name: from here on the object is found under the new name and no
  // longer under the old one. The search paths stay, and only the write path is added.
  file->set_name_for_write("user_bob.vesk", "game/");
  EXPECT_EQ(project_file_control.find_project_file("user_bob.vesk"), file);
  EXPECT_EQ(project_file_control.find_project_file("menu.vesk"), nullptr);
  EXPECT_EQ(file->search_paths, game_search_paths);
  EXPECT_STREQ(file->write_path, "game/");
  std::string name32(32, 'q');
  file->set_name(name32.c_str(), game_search_paths);
  EXPECT_EQ(project_file_control.find_project_file(name32.c_str()), file);
  // The lookup has to compare the whole name asked for. Cut to 32 characters, this one would
  // wrongly match the stored name.
  EXPECT_EQ(project_file_control.find_project_file((name32 + "q").c_str()), nullptr);
}

TEST_F(project_file_death, unknown_messages_are_fatal) {
  project_file* file = project_file_control.add_project_file();
  file->set_name("menu.vesk", game_search_paths);
  // This message is meant for a chunk, and the project file's own handler does not know it.
  command cmd[1] = {command_word(msg_chunk_build)};
  EXPECT_REPORT(file_report("control: Nem kiertekelheto command !", "menu.vesk").c_str(),
                "project file:: Error code: E5202", file->point.call(cmd));
  // A typed chunk whose loader's library has not set it yet.
  project_file* texture = open_bytes("t.vesk", text_file({{"0", "texture", "wall", ""}}));
  // The type name is known here, unlike the unknown types that give -1, but its number is still 0.
  // Its loader point leads to empty_chunk, which turns the first message into a fatal report.
  EXPECT_EQ(get_chunk(texture, 0)->type, 0);
  EXPECT_REPORT("project file:: empty_chunk: Ennek a chunk tipusnak nincs kezelo fuggvenye ! ",
                "project file:: Error code: E0007",
                call_point_handler(&get_chunk(texture, 0)->loader_point, msg_chunk_build));
}

// ---- writing and round trips ------------------------------------------------------------------

fields sample(std::int32_t v, const char* label) {
  // The numbers survive the six decimals of the text form: 0.001 is written as 0.001000. The last
  // list value follows v, so records made with different numbers can be told apart.
  fields f;
  f.value = v;
  f.place[0] = 0.5f;
  f.place[1] = -2.25f;
  f.place[2] = 1e-3f;
  f.list[0] = 1;
  f.list[1] = -1;
  f.list[2] = 1234.5f;
  f.list[3] = static_cast<float>(v);
  f.label = label;
  return f;
}

// Reads one chunk from the file as it is now and compares it with saved, the table the loader
// wrote from. The label tells which step of a test failed.
void expect_fields(project_file* file, std::uint32_t id, const std::string& label) {
  chunk* record = get_chunk(file, static_cast<std::int32_t>(id));
  // The fields are read from the position, so the chunk has to be opened before read_fields runs.
  open_chunk(record);
  fields got = read_fields(file);
  const fields& want = saved[id];
  EXPECT_EQ(got.value, want.value) << label;
  // A tolerance of a few units in the last place is allowed, since the values may have passed
  // through decimal text.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(got.place[i], want.place[i]) << label;
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got.list[i], want.list[i]) << label;
  EXPECT_EQ(got.label, want.label) << label;
}

TEST_F(project_file_test, text_and_binary_round_trips_keep_the_directory) {
  // The saved labels differ from the chunk names in the directory, so a mix-up of the two would
  // show. The third one is empty on purpose.
  saved[0] = sample(10, "rock");
  saved[2] = sample(-20, "lamp with a blank");
  saved[5] = sample(30, "");
  // Authored: with gaps (1, 3, 4), a type without loader (3), and a light2.
  std::string authored =
      text_file({{"0", "object2", "rock", ""}, {"2", "light2", "lamp", ""}, {"3", "object", "o", ""},
                 {"5", "object2", std::string(32, 'z'), ""}});
  put_file("authored.vesk", authored);
  project_file* first = open("authored.vesk");
  std::vector<expected_chunk> want = {{17, "rock"}, {-1, " "}, {18, "lamp"}, {-1, " "}, {-1, " "},
                                      {17, std::string(32, 'z').c_str()}};
  // The name is taken from a string that lives to the end of the test, because want is compared
  // again for every copy.
  std::string name32(32, 'z');
  want[5].name = name32.c_str();
  expect_directory(first, want, "authored");

  // The write name is set on the object that was read, so the source stays untouched and the copy
  // gets a file of its own.
  first->set_name_for_write("copy.vesk", nullptr);
  first->save(project_file_text);
  // A save ends with the written file open for reading and its temporary file gone.
  EXPECT_EQ(first->file.state, file_state_reading);
  EXPECT_FALSE(exists("copy.vesk.tmp"));
  std::string written = get_file("copy.vesk");
  EXPECT_EQ(written.substr(0, 6), "text\r\n");
  // The header comes from the directory and the value from saved[2], one right behind the other.
  EXPECT_NE(written.find("\r\n[chunk]\r\nid=2\r\ntype=light2\r\nname=lamp\r\nvalue=-20\r\n"), std::string::npos);
  EXPECT_NE(written.find("place=0.500000,-2.250000,0.001000\r\n"), std::string::npos);
  // A type without a loader leaves an empty record, and empty records are not written. The copy
  // still has six records, because its highest id is 5.
  EXPECT_EQ(written.find("id=3"), std::string::npos);
  // The in-memory directory now points into the written file.
  for (std::uint32_t id : {0u, 2u, 5u}) expect_fields(first, id, "after the text save");

  project_file* second = open("copy.vesk");
  // The copy must give the same directory as the authored file, although the empty records 1, 3
  // and 4 are not in it.
  expect_directory(second, want, "text copy");
  for (std::uint32_t id : {0u, 2u, 5u}) expect_fields(second, id, "text copy");

  second->set_name_for_write("copy.bin", nullptr);
  second->save(project_file_binary);
  std::string bin = get_file("copy.bin");
  EXPECT_EQ(bin.substr(0, 4), "bin ");
  // The length in the first record has to cover the 44 bytes of header as well as the field data.
  EXPECT_EQ(bin.substr(4, 4), le32(44 + static_cast<std::uint32_t>(binary_size(saved[0]))));
  project_file* third = open("copy.bin");
  EXPECT_EQ(third->form, project_file_binary);
  expect_directory(third, want, "binary copy");
  for (std::uint32_t id : {0u, 2u, 5u}) expect_fields(third, id, "binary copy");

  // And back to text from the binary form.
  third->set_name_for_write("again.vesk", nullptr);
  third->save(project_file_text);
  // The text made from the binary copy equals the first text save byte for byte, so no value or
  // order was lost on the way.
  EXPECT_EQ(get_file("again.vesk"), written);
}

TEST_F(project_file_test, a_save_goes_to_the_write_path) {
  saved[0] = sample(1, "one");
  project_file* file = open_bytes("src.vesk", text_file({{"0", "object2", "one", ""}}));
  // The folder is made by the test; a save into a missing folder is fatal. The write path is put
  // directly before the name, so it brings its own slash.
  std::filesystem::create_directory("game");
  file->set_name_for_write("user_x.vesk", "game/");
  file->save(project_file_binary);
  EXPECT_TRUE(exists("game/user_x.vesk"));
  EXPECT_EQ(file->file.state, file_state_reading);
  // The full name shows that the file open for reading is the one in the write path, not merely
  // one of the same name.
  EXPECT_STREQ(file->file.get_full_name(), "game/user_x.vesk");
}

// A file of the same name earlier on the search paths (here the working
// folder) must not stand in for the file just written.
TEST_F(project_file_test, after_a_save_the_written_file_is_open_for_reading) {
  saved[0] = sample(7, "saved");
  project_file* file = open_bytes("src.vesk", text_file({{"0", "object2", "one", ""}}));
  std::filesystem::create_directory("game");
  // This decoy has no records. If it were opened after the save, the lookup of chunk 0 would
  // already fail.
  put_file("user_x.vesk", "bin ");
  // Both forms are saved in turn, so the second save starts from the file the first one left open.
  for (std::uint32_t form : {project_file_binary, project_file_text}) {
    file->set_name_for_write("user_x.vesk", "game/");
    file->save(form);
    ASSERT_EQ(file->file.state, file_state_reading) << form;
    EXPECT_STREQ(file->file.get_full_name(), "game/user_x.vesk") << form;
    expect_fields(file, 0, form == project_file_text ? "text save" : "binary save");
  }
  // The decoy must not have been written to either.
  EXPECT_EQ(get_file("user_x.vesk"), "bin ");
}

// The text form cannot hold ";", CR, LF or a leading blank in a value: the
// save stops before the old file is replaced; the binary form keeps them.
TEST_F(project_file_death, text_saves_refuse_values_the_reader_cannot_read_back) {
  // The detail names the key that could not be written: "name" for the chunk's own name, "label"
  // for a field from its loader. The chunk and its id follow, with the bad characters shown as
  // they are.
  struct row {
    const char* label;
    std::string chunk_name;
    std::string value;
    std::string detail;
  } rows[] = {
      {"a name with a semicolon", "a;b", "ok", "key: name, chunk: a;b id: 0"},
      {"a name that injects a section", "x\r\n[chunk]", "ok", "key: name, chunk: x\r\n[chunk] id: 0"},
      {"a name with a line feed", "x\ny", "ok", "key: name, chunk: x\ny id: 0"},
      {"a name with a leading blank", " x", "ok", "key: name, chunk:  x id: 0"},
      {"a value with a semicolon", "rock", "a;b", "key: label, chunk: rock id: 0"},
      {"a value with CR LF", "rock", "a\r\nvalue=9", "key: label, chunk: rock id: 0"},
      {"a value with a leading tab", "rock", "\tx", "key: label, chunk: rock id: 0"},
  };
  for (const row& r : rows) {
    saved[0] = sample(1, r.value.c_str());
    project_file* file = open_bytes("src.vesk", text_file({{"0", "object2", "rock", ""}}));
    // The name is changed only in the directory in memory. The file itself was read with an
    // ordinary name, as the text form could not have carried this one.
    get_chunk(file, 0)->set_name(r.chunk_name.c_str());
    put_file("out.vesk", "old");
    file->set_name_for_write("out.vesk", nullptr);
    EXPECT_REPORT(file_report("write_directory: A project file-t nem tudtuk kiirni ! (" + r.detail + ")", "out.vesk")
                      .c_str(),
                  code_star, file->save(project_file_text))
        << r.label;
    // The report alone is not enough: the child process must have stopped before putting a new
    // file in place of the old one.
    EXPECT_EQ(get_file("out.vesk"), "old") << r.label;
    EXPECT_FALSE(exists("out.vesk.tmp")) << r.label;
    // The binary form stores them as they are.
    file->set_name_for_write("out.bin", nullptr);
    // This save runs in the test's own process, since it has to succeed and its result is opened
    // next.
    file->save(project_file_binary);
    project_file* back = open("out.bin");
    EXPECT_EQ(std::string(get_chunk(back, 0)->name), r.chunk_name) << r.label;
    expect_fields(back, 0, r.label);
    // Both objects are taken away so that the next round does not meet older ones with the same
    // names.
    project_file_control.remove_project_file(back);
    project_file_control.remove_project_file(file);
  }
  // Blanks inside and at the end of a value read back as they are.
  saved[0] = sample(1, "a b ");
  project_file* file = open_bytes("src.vesk", text_file({{"0", "object2", "ro ck ", ""}}));
  file->set_name_for_write("blanks.vesk", nullptr);
  file->save(project_file_text);
  project_file* back = open("blanks.vesk");
  // Only a leading blank is refused; the one inside and the one at the end must both come back.
  EXPECT_STREQ(get_chunk(back, 0)->name, "ro ck ");
  expect_fields(back, 0, "blanks");
}

// A loader that writes another number of bytes than it announced would
// leave every later record unreadable: the save stops, the old file stays.
std::int32_t wrong_size_loader(connect_point* point, command* cmd) {
  // The connect point belongs to a chunk record, which is how the loader learns the id that steers
  // its sizes.
  chunk* record = chunk::of_loader_point(point);
  switch (command_int(cmd, 0)) {
    case msg_chunk_size:
      // The announced size is the id itself: 0, 1 and 2 bytes for the three chunks.
      command_set_int(cmd, 1, static_cast<std::int32_t>(record->id));
      return 0;
    case msg_chunk_save:
      // Chunk 0 writes 4 bytes more, chunk 1 one byte fewer, chunk 2 right.
      for (std::uint32_t i = 0; i < record->id + (record->id == 0 ? 4u : 0u) - (record->id == 1 ? 1u : 0u); ++i)
        record->owning_file->file.write('x');
      return 0;
    default:
      return 0;
  }
}

TEST_F(project_file_death, a_loader_that_writes_another_size_than_it_announced_stops_the_save) {
  project_file* file = open_bytes("src.vesk", text_file({{"0", "object2", "more", ""},
                                                         {"1", "object2", "fewer", ""},
                                                         {"2", "object2", "right", ""}}));
  // The handlers are replaced after the file has been opened, since reading the directory sets
  // them.
  for (std::int32_t id : {0, 1, 2}) get_chunk(file, id)->loader_point.handler = wrong_size_loader;
  put_file("out.vesk", "old");
  file->set_name_for_write("out.vesk", nullptr);
  // Chunks are saved in the order of their ids and the save stops at the first mismatch, so only
  // chunk 0 is reported although chunk 1 is wrong as well.
  EXPECT_REPORT(file_report("write_directory: A project file-t nem tudtuk kiirni ! (size: 0, written: 4, chunk: more id: 0)",
                            "out.vesk")
                    .c_str(),
                code_star, file->save(project_file_binary));
  // Chunk 0 gets the normal loader, so the next save passes it and reaches chunk 1. The change is
  // made outside the statement and therefore holds for the later saves too.
  get_chunk(file, 0)->loader_point.handler = field_loader;
  saved[0] = sample(1, "one");
  EXPECT_REPORT(
      file_report("write_directory: A project file-t nem tudtuk kiirni ! (size: 1, written: 0, chunk: fewer id: 1)",
                  "out.vesk")
          .c_str(),
      code_star, file->save(project_file_binary));
  EXPECT_EQ(get_file("out.vesk"), "old");
  EXPECT_FALSE(exists("out.vesk.tmp"));
  // With every size right the save goes through.
  get_chunk(file, 1)->loader_point.handler = field_loader;
  saved[1] = sample(2, "two");
  file->save(project_file_binary);
  // This shows that the file stayed "old" above because of the mismatch and not because the save
  // could never replace it.
  EXPECT_NE(get_file("out.vesk"), "old");
}

// vesk_release saves as safely as vesk: a save that fails keeps the old file,
// and a file that cannot be opened for writing is reported (only its code
// line is shown there).
TEST_F(project_file_death, a_failed_save_keeps_the_old_file_in_each_program) {
  saved[0] = sample(1, "one");
  // Both values of the switch run through the same two failures: one when the finished file is put
  // in place, one when the file is opened for writing.
  for (int release : {0, 1}) {
    SCOPED_TRACE(release ? "vesk_release" : "vesk");
    project_file* file = open_bytes("src.vesk", text_file({{"0", "object2", "one", ""}}));
    std::filesystem::create_directory("busy.vesk");
    // A folder that holds something cannot be replaced by renaming a file over it, so the save
    // gets as far as its last step and fails there.
    put_file("busy.vesk/inside", "keep");
    file->set_name_for_write("busy.vesk", nullptr);
    EXPECT_REPORT(file_report("write_directory: A project file-t nem tudtuk kiirni !", "busy.vesk").c_str(),
                  code_star, {
                    release_switch_set(release);
                    file->save(project_file_text);
                  });
    EXPECT_EQ(get_file("busy.vesk/inside"), "keep");
    file->set_name_for_write("out.vesk", "no/such/folder/");
    // The code line is the same for both programs; only vesk shows the full text above it.
    const std::string full = file_report("open_file_for_write: A project file-t nem tudtuk megnyitni !", "out.vesk");
    EXPECT_REPORT(release ? "project file:: Error code: E1065" : full.c_str(), "project file:: Error code: E1065", {
      release_switch_set(release);
      file->save(project_file_text);
    });
  }
}

// A save whose temporary file is a named pipe is refused at once.
TEST_F(project_file_death, a_save_over_a_named_pipe_does_not_hang) {
  saved[0] = sample(1, "one");
  project_file* file = open_bytes("src.vesk", text_file({{"0", "object2", "one", ""}}));
  put_file("out.vesk", "old");
  // A save writes to the name with ".tmp" first. Opening a pipe for writing normally waits until
  // somebody reads from it, so without a refusal the save would stand still here.
  ASSERT_EQ(mkfifo("out.vesk.tmp", 0600), 0);
  file->set_name_for_write("out.vesk", nullptr);
  // The guard goes inside: the report's child process does not inherit it.
  EXPECT_REPORT(file_report("open_file_for_write: A project file-t nem tudtuk megnyitni !", "out.vesk").c_str(),
                "project file:: Error code: E1065", {
                  hang_guard guard;
                  file->save(project_file_binary);
                });
  EXPECT_EQ(get_file("out.vesk"), "old");
  // A project file that is itself a named pipe is not opened for reading.
  ASSERT_EQ(mkfifo("pipe.vesk", 0600), 0);
  EXPECT_REPORT(file_report("Nem tudta megnyitni ezt a file-t !", "pipe.vesk").c_str(), code_star, {
    hang_guard guard;
    open("pipe.vesk");
  });
}

TEST_F(project_file_death, failed_saves_are_reported_and_keep_the_old_file) {
  saved[0] = sample(1, "one");
  project_file* file = open_bytes("src.vesk", text_file({{"0", "object2", "one", ""}}));
  // The folder does not exist, so the failure comes at the opening of the file, before any byte is
  // written, and is reported with a code of its own.
  file->set_name_for_write("out.vesk", "no/such/folder/");
  EXPECT_REPORT(file_report("open_file_for_write: A project file-t nem tudtuk megnyitni !", "out.vesk").c_str(),
                "project file:: Error code: E1065", file->save(project_file_binary));
  // The rename over a folder that holds something fails: the old one stays.
  std::filesystem::create_directory("busy.vesk");
  put_file("busy.vesk/inside", "keep");
  file->set_name_for_write("busy.vesk", nullptr);
  // This failure comes at the end of the save instead, with the text of write_directory and the
  // code "*".
  EXPECT_REPORT(file_report("write_directory: A project file-t nem tudtuk kiirni !", "busy.vesk").c_str(), code_star,
                file->save(project_file_binary));
  // The file inside must be untouched: the folder was neither emptied nor removed to make room.
  EXPECT_EQ(get_file("busy.vesk/inside"), "keep");
}

}  // namespace
}  // namespace project_file_testing
