// Chunk records, chunk names, blocks and the registry.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "chunk_support.h"
#include "core/chunk.h"
#include "core/chunk_connect.h"
#include "core/configuration.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"

using namespace chunk_test;

namespace {

class ChunkRecords : public ChunkFixture {};

// Three typed chunks with gaps: ids 0, 2 (a 32-character name) and 4; 1 and
// 3 are empty, and 5 is of a type without a loader (empty as well).
const std::string names_file = text_project({
    "0|camera|first|",
    "2|camera|abcdefghijklmnopqrstuvwxyz012345|",
    "4|camera|last|",
    "5|object|gone|",
});

// Writes the file afresh and opens it by its bare name. The registry keeps the project file, so
// the tests do not release it.
project_file* open_names_file() {
  write_temp_file("names.vesk", names_file);
  return project_file_control.get_project_file("names.vesk");
}

TEST_F(ChunkRecords, FindsChunksByNameAndDollarId) {
  project_file* file = open_names_file();
  // The highest id is 5, so the directory has entries 0 to 5, gaps included.
  ASSERT_EQ(chunk_directory_count(file), 6);
  struct row {
    const char* name;
    int found;
    // The index after the call; -5 in a row means that find_chunk left it untouched.
    std::int32_t index;
  } rows[] = {
      {"first", 1, 0},
      {"last", 1, 4},
      {"abcdefghijklmnopqrstuvwxyz012345", 1, 2},
      // 40 characters: the first 32 decide.
      {"abcdefghijklmnopqrstuvwxyz012345--tail-", 1, 2},
      {"$0", 1, 0},
      {"$7", 1, 7},  // accepted here, refused by get_chunk
      {"missing", 0, -5},
      {"firs", 0, -5},
      {"gone", 0, -5},
  };
  for (const row& r : rows) {
    // Set anew for each row, so an index left by an earlier hit cannot pass for a result.
    std::int32_t index = -5;
    EXPECT_EQ(file->find_chunk(&index, r.name), r.found) << r.name;
    EXPECT_EQ(index, r.index) << r.name;
  }
  // A gap still has a record to point at, with type -1 and a single space as its name.
  EXPECT_EQ(get_chunk(file, 1)->type, -1);
  EXPECT_STREQ(get_chunk(file, 1)->name, " ");
  // A name of 32 characters fills the field, and the terminator sits at index 32.
  EXPECT_EQ(get_chunk(file, 2)->name[32], 0);
  EXPECT_EQ(get_chunk(file, 4)->id, 4u);
  EXPECT_EQ(get_chunk(file, 4)->owning_file, file);
}

TEST_F(ChunkRecords, GetChunkOutsideTheDirectoryIsFatal) {
  project_file* file = open_names_file();
  // Valid ids are 0 to 5. find_chunk takes "$7" without looking at the directory, so this is where
  // such an id is stopped.
  EXPECT_EXIT(get_chunk(file, 7), ::testing::ExitedWithCode(1),
              "project file:: get_chunk: Nincs ilyen id-ju chunk a project file-ban ! \\(file: names.vesk\\)");
  // The pattern matches either the error code or the text.
  EXPECT_EXIT(get_chunk(file, -1), ::testing::ExitedWithCode(1), "E4379|get_chunk: Nincs ilyen id-ju chunk");
}

TEST_F(ChunkRecords, RecordAnswersItsQuestions) {
  project_file* file = open_names_file();
  chunk* record = get_chunk(file, 2);
  // Word 0 holds the message, and the record writes its answer into word 1.
  command cmd[3] = {};
  cmd[0] = command_word(static_cast<std::int32_t>(msg_chunk_name));
  record->parent_point.call(cmd);
  // The answer is the address of the record's own name, not of a copy.
  EXPECT_EQ(command_ptr<char>(cmd, 1), record->name);
  cmd[0] = command_word(static_cast<std::int32_t>(msg_chunk_project_file));
  record->parent_point.call(cmd);
  EXPECT_EQ(command_ptr<project_file>(cmd, 1), file);
  cmd[0] = command_word(static_cast<std::int32_t>(msg_chunk_state));
  // 99 is put in first, so a 0 afterwards is an answer and not a leftover.
  cmd[1] = 99;
  // This question goes through the child point, the others through the parent point.
  record->child_point.call(cmd);
  EXPECT_EQ(command_int(cmd, 1), 0);
  cmd[0] = command_word(static_cast<std::int32_t>(msg_chunk_object));
  cmd[1] = 99;
  record->parent_point.call(cmd);
  // Opening a project file does not load its chunks, so the state is 0 and there is no object.
  EXPECT_EQ(command_ptr<void>(cmd, 1), nullptr);
}

TEST_F(ChunkRecords, IdentifyNamesFileChunkAndId) {
  project_file* file = open_names_file();
  char text[200] = "";
  // The record writes its description into the buffer passed in word 1: file, chunk name and id.
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_identify)), command_word(text)};
  get_chunk(file, 4)->parent_point.call(cmd);
  EXPECT_STREQ(text, "project file:: chunk(name: names.vesk/last id: 4) ");
}

TEST_F(ChunkRecords, ChunkPathComposesNames) {
  project_file* file = open_names_file();
  // Only needed as a project file that does not own the chunk.
  write_temp_file("other.vesk", text_project({"0|camera|x|"}));
  project_file* other = project_file_control.get_project_file("other.vesk");
  chunk* record = get_chunk(file, 4);
  // The capacity counts the terminator; a name that does not fit whole is
  // not written at all and sets the flag.
  struct row {
    // Text already in the buffer; the path is added behind it after one space, or without a space
    // if the text is empty.
    const char* before;
    // The file from whose view the path is written: the owner gives just "last", another file
    // gives "names.vesk/last".
    project_file* given;
    std::size_t capacity;
    const char* after;
    // The expected flag in word 4: 1 when the path did not fit.
    std::int32_t refused;
  } rows[] = {
      {"", file, 100, "last", 0},
      {"", other, 100, "names.vesk/last", 0},
      {"a", file, 100, "a last", 0},
      {"a", other, 100, "a names.vesk/last", 0},
      {"a", file, 7, "a last", 0},
      {"a", file, 6, "a", 1},
      {"", other, 15, "", 1},
      {"", other, 16, "names.vesk/last", 0},
      {"abc", file, 4, "abc", 1},
  };
  // "a last" has 6 characters and needs a capacity of 7, so 6 is refused. "names.vesk/last" has 15
  // and needs 16, so 15 is refused.
  for (const row& r : rows) {
    // One byte more than the largest capacity, so that text[capacity] exists in every row.
    char text[101];
    // The filling must come before the strcpy; it makes a write behind the capacity visible.
    std::memset(text, 'x', sizeof text);
    std::strcpy(text, r.before);
    command cmd[5] = {command_word(static_cast<std::int32_t>(msg_chunk_path)), command_word(text),
                      command_word(r.given), static_cast<command>(r.capacity), 0};
    record->parent_point.call(cmd);
    EXPECT_EQ(command_int(cmd, 4), r.refused) << r.before << " " << r.capacity;
    // After a refusal the buffer must hold the earlier text unchanged, not a cut path.
    EXPECT_STREQ(text, r.after) << r.capacity;
    EXPECT_EQ(text[r.capacity], 'x') << "nothing written past the capacity";
  }
}

TEST_F(ChunkRecords, UnknownMessageToTheRecordIsFatal) {
  project_file* file = open_names_file();
  // The record has no answer to msg_chunk_size, and its report names the file, the chunk and the
  // id so the sender can be traced.
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_size)), 0};
  EXPECT_EXIT(get_chunk(file, 0)->parent_point.call(cmd), ::testing::ExitedWithCode(1),
              "project file:: chunk:: chunk::parent,child: Nem kiertelekelheto command ! "
              "\\(name: names.vesk/first id: 0\\)");
}

TEST_F(ChunkRecords, MessageToAnEmptyChunkIsFatal) {
  project_file* file = open_names_file();
  // The same message meets two kinds of empty entry below: fatal for a gap, ignored for a type
  // without a loader.
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_object)), 0};
  // Id 1 is a gap: its loader is empty_chunk.
  EXPECT_EXIT(file->send_to_chunk_id(1, cmd), ::testing::ExitedWithCode(1),
              "empty_chunk: Ennek a chunk tipusnak nincs kezelo fuggvenye !");
  // Id 5 is of a type without a loader: no_chunk_loader ignores it.
  EXPECT_EQ(file->get_chunk_object(5), nullptr);
  // The name "gone" from the file is not kept, which is why a search for it fails.
  EXPECT_STREQ(get_chunk(file, 5)->name, " ");
}

TEST_F(ChunkRecords, SkipFilePartAndBoundedLength) {
  // Gives the part behind the "/", or the whole name if there is none.
  EXPECT_STREQ(skip_file_part("menu.vesk/start"), "start");
  EXPECT_STREQ(skip_file_part("start"), "start");
  EXPECT_STREQ(skip_file_part("/start"), "start");
  // The "/" must lie among the first 33 characters.
  std::string long_name(33, 'a');
  // Here the "/" is the 34th character, one too far, so the name comes back whole.
  EXPECT_STREQ(skip_file_part((long_name + "/x").c_str()), (long_name + "/x").c_str());
  std::string just(32, 'a');
  // Here the "/" is the 33rd character and is still found.
  EXPECT_STREQ(skip_file_part((just + "/x").c_str()), "x");
  // Counting stops at the limit even if the text goes on.
  EXPECT_EQ(bounded_strlen("abc", 2), 2);
  EXPECT_EQ(bounded_strlen("abc", 10), 3);
  char destination[chunk_name_size + 1];
  set_file_name_from_full(destination, "menu.vesk/start");
  EXPECT_STREQ(destination, "menu.vesk");
  set_file_name_from_full(destination, "/start");
  // Nothing stands before the "/", so the file name is empty; this is not an error here.
  EXPECT_STREQ(destination, "");
  // Without a "/" the name cannot be split, which is fatal.
  EXPECT_EXIT(set_file_name_from_full(destination, "start"), ::testing::ExitedWithCode(1),
              "system:: connect:: project_file_control_class::set_file_name_from_full: Nincs megadva a project file vagy a chunk nev !");
}

TEST_F(ChunkRecords, RefusedFileParts) {
  struct row {
    // The file part alone, without a "/" or chunk name.
    const char* name;
    int valid;
  } rows[] = {
      {"menu.vesk", 1}, {"active description.vesk", 1}, {"", 0},  {".", 0},        {"..", 0},
      {"a\\b.vesk", 0}, {"c:menu.vesk", 0},            {"a\tb", 0}, {"a\x7f" "b", 0}, {"..vesk", 1},
  };
  // Only the whole names "." and ".." are refused, so "..vesk" passes. Control characters and 0x7f
  // are refused too; that literal is split because the b would otherwise be read as another hex
  // digit.
  for (const row& r : rows) EXPECT_EQ(chunk_file_part_valid(r.name), r.valid) << r.name;
}

TEST_F(ChunkRecords, RefusedNamesEndInTheOpenFailureReport) {
  // Each name has a file part that chunk_file_part_valid refuses; for "/start" it is the empty
  // one.
  const char* refused[] = {"/start", "./start", "../start", "a\\b.vesk/start", "c:x/start", "a\x01/start"};
  for (const char* name : refused) {
    chunk_connect connection;
    connection.init();
    // A refused name ends in the same report as a file that cannot be opened, so callers meet one
    // kind of failure.
    EXPECT_EXIT(project_file_control.load_chunk_by_full_name(name, &connection.point), ::testing::ExitedWithCode(1),
                "Nem tudta megnyitni ezt a file-t ! ")
        << name;
  }
  // Over 32 characters: never stored cut and opened again on every request.
  std::string long_name(33, 'a');
  EXPECT_EXIT(project_file_control.get_project_file(long_name.c_str()), ::testing::ExitedWithCode(1),
              "Nem tudta megnyitni ezt a file-t|hossz");
}

TEST_F(ChunkRecords, DirectoryIsNotOpenedAsAProjectFile) {
  // A folder left by an earlier run is fine, hence EEXIST counts as success.
  ASSERT_EQ(mkdir((temp_folder() + "folder.vesk").c_str(), 0700) == 0 || errno == EEXIST, true);
  EXPECT_EXIT(project_file_control.get_project_file("folder.vesk"), ::testing::ExitedWithCode(1),
              "Nem tudta megnyitni ezt a file-t ! \\(file: folder.vesk\\)");
  // The check only answers 0 where get_project_file ends the program.
  EXPECT_EQ(project_file_control.check_project_file("folder.vesk"), 0);
}

TEST_F(ChunkRecords, ManyChunksSpanBlocksAndPieces) {
  // Enough records for several blocks and pieces of the block memory, and a
  // second file whose blocks follow the first one's.
  std::string text = "text\r\n";
  // Ids run from 0 to 1999 without gaps, so each directory entry has a real record.
  for (int i = 0; i < 2000; ++i)
    text += "\r\n[chunk]\r\nid=" + std::to_string(i) + "\r\ntype=camera\r\nname=c" + std::to_string(i) + "\r\n";
  write_temp_file("many.vesk", text);
  project_file* many = project_file_control.get_project_file("many.vesk");
  write_temp_file("few.vesk", text_project({"0|camera|x|", "1|camera|y|"}));
  project_file* few = project_file_control.get_project_file("few.vesk");
  ASSERT_EQ(chunk_directory_count(many), 2000);
  int blocks = 0;
  for (chunk_block* block = many->chunk_blocks; block; block = block->next) {
    ++blocks;
    EXPECT_GE(block->count, 1u);
    // No block keeps unused record places once the file is read.
    EXPECT_EQ(block->count, block->capacity);
  }
  EXPECT_GT(blocks, 2);
  // Steps of 97 take samples from the whole range, so from different blocks.
  for (int i = 0; i < 2000; i += 97) {
    chunk* record = get_chunk(many, i);
    EXPECT_EQ(record->id, static_cast<std::uint32_t>(i));
    EXPECT_EQ(std::string(record->name), "c" + std::to_string(i));
  }
  EXPECT_STREQ(get_chunk(few, 1)->name, "y");
  // The few file's block begins right after the last record of the many file.
  chunk_block* last = many->chunk_blocks;
  while (last->next) last = last->next;
  // The address one past the last record, where the used part of the block ends.
  char* end_of_many = reinterpret_cast<char*>(last->records() + last->count);
  // This holds only because both files share the block memory and the last block was cut to its
  // records.
  EXPECT_EQ(reinterpret_cast<char*>(few->chunk_blocks), end_of_many);
}

TEST_F(ChunkRecords, NewPieceWhenFewerThanTheMinimumFit) {
  memory_simple& memory = project_file_control.block_memory;
  // Leave room for 5 records (plus a block header) in the current piece.
  std::uintptr_t want = sizeof(chunk_block) + 5 * sizeof(chunk) + 8;
  std::uintptr_t room = static_cast<std::uintptr_t>(memory.current->data_end - memory.position);
  // Otherwise the size taken below would be zero or negative.
  ASSERT_GT(room, want);
  // Uses up all but want bytes: with 10000 bytes left and want at 600, it takes 9400.
  memory.create(static_cast<std::int32_t>(room - want));
  memory_simple_piece* before = memory.current;
  write_temp_file("two.vesk", text_project({"0|camera|x|", "1|camera|y|"}));
  project_file* file = project_file_control.get_project_file("two.vesk");
  // Two records would have fitted in the room for five. The new piece shows that the room itself
  // is measured against a minimum, not against what the file needs.
  EXPECT_NE(memory.current, before);
  // The block is the first thing in the new piece.
  EXPECT_EQ(reinterpret_cast<char*>(file->chunk_blocks), memory.current->data_start);
  EXPECT_EQ(chunk_directory_count(file), 2);
}

// ---- The registry ----

class Registry : public ChunkFixture {};

TEST_F(Registry, OpensAProjectFileOnce) {
  write_temp_file("menu.vesk", text_project({"0|camera|start|", "1|camera|options|"}));
  chunk_connect a, b;
  a.init();
  b.init();
  ASSERT_EQ(project_file_control.load_chunk_by_full_name("menu.vesk/start", &a.point), 1);
  // find_project_file only looks among the open files, so a result here proves that the load
  // opened it.
  project_file* menu = project_file_control.find_project_file("menu.vesk");
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(project_file_control.load_chunk_by_full_name("menu.vesk/options", &b.point), 1);
  // The same pointer shows that a repeated request does not read the file again.
  EXPECT_EQ(project_file_control.get_project_file("menu.vesk"), menu);
  EXPECT_EQ(project_file_control.current, nullptr);  // none before, none after
  // An absent chunk in an existing file gives 0 and is not fatal.
  EXPECT_EQ(project_file_control.load_chunk_by_full_name("menu.vesk/absent", &b.point), 0);
  a.destroy();
  b.destroy();
}

TEST_F(Registry, BareNameNeedsACurrentProjectFile) {
  chunk_connect a;
  a.init();
  // A name without a file part is looked up in the current project file, and none has been set
  // here.
  EXPECT_EXIT(project_file_control.load_chunk_by_full_name("start", &a.point), ::testing::ExitedWithCode(1),
              "system:: connect:: project_file_control::load_chunk\\(id\\): Nincs aktualis project file definialva !");
}

TEST_F(Registry, CheckProjectFileLeavesNothingBehind) {
  write_temp_file("user_anna.vesk", text_project({"0|camera|x|"}));
  EXPECT_EQ(project_file_control.check_project_file("user_anna.vesk"), 1);
  // The file was opened only for the check and is not registered afterwards.
  EXPECT_EQ(project_file_control.find_project_file("user_anna.vesk"), nullptr);
  // A missing file is an ordinary answer here, not an error.
  EXPECT_EQ(project_file_control.check_project_file("user_nobody.vesk"), 0);
  EXPECT_EQ(project_file_control.find_project_file("user_nobody.vesk"), nullptr);
}

TEST_F(Registry, SaveWithoutCurrentAndSecondDescribeAreFatal) {
  EXPECT_EXIT(project_file_control.save_project_file(0), ::testing::ExitedWithCode(1),
              "system:: connect:: project_file_control::save_project_file: Nincs aktualis project file definialva !");
  // Renaming works on a file that is already open; it does not open the old name itself.
  EXPECT_EXIT(project_file_control.set_save_project_file_with_new_name("none.vesk", "x.vesk", "game/"),
              ::testing::ExitedWithCode(1),
              "system:: connect:: project_file_control::set_save_project_file_with_new_name: Nincs az eredeti név szerinti project "
              "file: none.vesk !");
  // The first call is accepted and must come before the death check, which expects the second call
  // to be refused.
  project_file_control.set_active_describe("active description.vesk");
  EXPECT_EXIT(project_file_control.set_active_describe("active description.vesk"), ::testing::ExitedWithCode(1),
              "system:: connect:: project_file_control::set_active_describe: Mar definialtuk ezt !");
}

TEST_F(Registry, RenamedFileIsFoundOnlyByItsNewName) {
  write_temp_file("profile.vesk", text_project({"0|camera|x|"}));
  project_file* file = project_file_control.get_project_file("profile.vesk");
  // Renames the open project file in place and also makes it the current one.
  project_file_control.set_save_project_file_with_new_name("profile.vesk", "user_bea.vesk", temp_folder().c_str());
  EXPECT_EQ(project_file_control.current, file);
  // Same object, new name: pointers held to the file stay usable.
  EXPECT_EQ(project_file_control.find_project_file("user_bea.vesk"), file);
  EXPECT_EQ(project_file_control.find_project_file("profile.vesk"), nullptr);
  // A request for the old name opens the old file again.
  project_file* again = project_file_control.get_project_file("profile.vesk");
  // The old name is free again, so the request creates a second project file beside the renamed
  // one.
  EXPECT_NE(again, file);
}

TEST_F(Registry, AFileSetForWritingUnderItsOwnNameKeepsIt) {
  // The user selector's file is saved under the name it has.
  write_temp_file("users.vesk", text_project({"0|camera|x|"}));
  project_file* file = project_file_control.get_project_file("users.vesk");
  // The argument is the file's own name buffer, so the name is read from the memory it is stored
  // in and must survive that.
  project_file_control.set_new_project_file(file->name, temp_folder().c_str());
  // The open file is taken as the current one; no second project file is made for the name.
  EXPECT_EQ(project_file_control.current, file);
  EXPECT_STREQ(file->name, "users.vesk");
  // Old and new name are the same here, and again the new one is the file's own buffer.
  project_file_control.set_save_project_file_with_new_name("users.vesk", file->name, temp_folder().c_str());
  EXPECT_STREQ(file->name, "users.vesk");
}

TEST_F(Registry, DescribeFileIsAlwaysANewProjectFile) {
  // Opened first, so that an open file of the same name is there to be reused by mistake.
  project_file* open = project_file_control.get_project_file("active description.vesk");
  project_file_control.set_active_describe("active description.vesk");
  EXPECT_NE(project_file_control.describe_file, open);
  // Another object, but read from the same content, so both directories have the same length.
  EXPECT_EQ(chunk_directory_count(project_file_control.describe_file), chunk_directory_count(open));
}

TEST_F(Registry, RemovingTheCurrentFileForgetsIt) {
  write_temp_file("gone.vesk", text_project({"0|camera|x|"}));
  // Opens the file and makes it current, so file below is the registry's own current pointer.
  project_file_control.set_new_project_file("gone.vesk", temp_folder().c_str());
  project_file* file = project_file_control.current;
  ASSERT_NE(file, nullptr);
  // file must not be used after this call, so the checks ask the registry instead.
  project_file_control.remove_project_file(file);
  // Had current kept its value, a later save would work on a removed file.
  EXPECT_EQ(project_file_control.current, nullptr);
  EXPECT_EQ(project_file_control.find_project_file("gone.vesk"), nullptr);
}

}  // namespace

namespace {

class ChunkIds : public ChunkFixture {};

TEST_F(ChunkIds, IdsUpToTheCapAreKeptLargerOnesAreDamage) {
  write_temp_file("capped.vesk", text_project({"65535|camera|top|"}));
  project_file* file = project_file_control.get_project_file("capped.vesk");
  // The directory is as long as the highest id plus one, although the file has a single chunk.
  EXPECT_EQ(chunk_directory_count(file), 65536);
  EXPECT_STREQ(get_chunk(file, 65535)->name, "top");
  // The ids below it are gaps with the placeholder name.
  EXPECT_STREQ(get_chunk(file, 65534)->name, " ");
  write_temp_file("huge.vesk", text_project({"70000|camera|far|"}));
  EXPECT_EXIT(project_file_control.get_project_file("huge.vesk"), ::testing::ExitedWithCode(1),
              "A file megsérült ! .*\\(file: huge.vesk\\)");
  // 2000000000 still fits a signed 32-bit number, so it is the cap that refuses it and not an
  // overflow.
  write_temp_file("bigger.vesk", text_project({"2000000000|camera|far|"}));
  EXPECT_EXIT(project_file_control.get_project_file("bigger.vesk"), ::testing::ExitedWithCode(1),
              "A file megsérült ! .*\\(file: bigger.vesk\\)");
}

}  // namespace

namespace {

class SmallBlockMemory : public ChunkFixture {};

TEST_F(SmallBlockMemory, BlockLargerThanAPieceIsFatal) {
  // Pieces of 64 bytes cannot hold one record with its block header.
  project_file_control.destroy();
  // The control must be taken down before these words change and started again after, so that the
  // new sizes take effect.
  configuration.set_int(21, 64);
  configuration.set_int(22, 64);
  project_file_control.init();
  // The list ends with a null entry. It is static, so the array still exists after the test body,
  // while the fixture tears down.
  static const char* paths[] = {nullptr, nullptr};
  paths[0] = temp_folder().c_str();
  // The restarted control needs its search path again before it can find the file.
  project_file_control.set_search_paths(paths);
  write_temp_file("one.vesk", text_project({"0|camera|x|"}));
  // Reading even one chunk needs a block, and a request larger than a whole piece ends the program
  // instead of being split.
  EXPECT_EXIT(project_file_control.get_project_file("one.vesk"), ::testing::ExitedWithCode(1),
              "memory_simple::create: A masodik darabnal nagyobbat akart foglalni !");
}

}  // namespace
