/*
 * Drives a buffered file class through naming, opening, positioning, reading, writing and
 * scanning, and compares its fields and results with real files in a test folder. A file keeps its
 * name in the same buffer as its data, so a longer name leaves fewer data bytes, and a new buffer
 * size has to be set before the name. Ordinary failures return 0 and leave a code in last_error,
 * while wrong use, such as reading a file opened for writing, ends in a fatal report. Buffers come
 * from a global file memory to which each file is linked from init to destroy.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "core/file.h"
#include "core/file_memory.h"
#include "core/messages.h"
#include "file_test_support.h"

namespace {

// Gives each test one initialised file without a name. The buffer is still at its default size, so
// a test that wants another sets it before naming the file.
class file_test : public file_system_test {
 protected:
  file f;
  void SetUp() override {
    // The base goes first, because init links the file with the global file memory.
    file_system_test::SetUp();
    f.init();
  }
  void TearDown() override {
    // Mirrors SetUp: the file lets go of its buffer and link before the base takes down what they
    // belong to.
    f.destroy();
    file_system_test::TearDown();
  }
  // Names the file and opens it for reading. A failed ASSERT leaves only this helper, not the
  // calling test.
  void open_existing(const std::string& name) {
    f.set_full_name(path(name).c_str());
    ASSERT_EQ(f.open_read(), 1);
  }
};

using file_death = file_test;

// ---- names and buffer --------------------------------------------------------------

TEST_F(file_test, construction_takes_no_buffer_and_links_with_the_file_memory) {
  EXPECT_EQ(f.state, file_state_no_name);
  // The data size is already known at this point, but the buffer is taken only when a name or
  // get_buffer needs it.
  EXPECT_EQ(f.buffer, nullptr);
  EXPECT_EQ(f.data_size, 10000);
  EXPECT_EQ(f.point.is_connected(), 1);
  EXPECT_EQ(global_file_memory.point.is_connected(), 1);
}

// The bare name starts behind the last backslash, slash or colon. A separator at index 0 does not
// count, which is why /abc stays whole.
TEST_F(file_test, bare_name_is_found_behind_the_last_separator) {
  struct row {
    const char* full;
    const char* bare;
  } rows[] = {
      {"a\\b/c:d.txt", "d.txt"},  // backslash, slash, colon: the last part
      {"game/", ""},              // a name that ends in a slash
      {"/abc", "/abc"},           // the only separator is the first character
      {"plain", "plain"},
      {"x/y", "y"},
  };
  for (const row& r : rows) {
    f.set_full_name(r.full);
    EXPECT_STREQ(f.get_full_name(), r.full);
    EXPECT_STREQ(f.get_name(), r.bare) << r.full;
    // Name and data share the 10000 bytes, and name_length includes the terminating zero: plain
    // takes 6 and leaves 9994.
    EXPECT_EQ(f.data_size + f.name_length, 10000);
  }
}

TEST_F(file_test, name_and_path_are_replaced_separately) {
  f.set_full_name("game/a.txt");
  // Only the part behind the last separator changes; the path game/ stays.
  f.set_name("b.txt");
  EXPECT_STREQ(f.get_full_name(), "game/b.txt");
  f.set_path("x/");
  EXPECT_STREQ(f.get_full_name(), "x/b.txt");
  EXPECT_STREQ(f.get_name(), "b.txt");
  // A null path removes the path and keeps the bare name.
  f.set_path(nullptr);
  EXPECT_STREQ(f.get_full_name(), "b.txt");
  // Both parts now grow in turn. Each has to survive the lengthening of the other, although they
  // are stored as one text.
  f.set_name("a_much_longer_bare_name.vesk");
  f.set_path("game/safety/");
  EXPECT_STREQ(f.get_full_name(), "game/safety/a_much_longer_bare_name.vesk");
  EXPECT_EQ(f.data_size + f.name_length, 10000);
  EXPECT_EQ(f.state, file_state_closed);
}

TEST_F(file_test, set_name_and_set_path_name_a_file_without_name) {
  f.set_name("b.txt");
  EXPECT_STREQ(f.get_full_name(), "b.txt");
  f.reset();
  // Without a bare name the path alone becomes the full name, and the part behind its last slash
  // is empty.
  f.set_path("dir/");
  EXPECT_STREQ(f.get_full_name(), "dir/");
  EXPECT_STREQ(f.get_name(), "");
}

TEST_F(file_test, the_longest_name_leaves_one_data_byte) {
  // 9998 characters and the terminating zero take 9999 of the 10000 bytes. One character more
  // would leave no room for data and is fatal, as a later test checks.
  std::string name(9998, 'n');
  f.set_full_name(name.c_str());
  EXPECT_EQ(f.data_size, 1);
}

TEST_F(file_test, reset_gives_the_buffer_back_whole) {
  // Each forgotten name gives its bytes back: renaming many times never
  // shrinks the buffer.
  for (int i = 0; i < 1000; ++i) {
    f.set_full_name("some/long/path/to/a/project_file_name.vesk");
    f.reset();
  }
  f.get_buffer();
  EXPECT_EQ(f.data_size, 10000);
  EXPECT_EQ(f.state, file_state_no_name);
}

TEST_F(file_test, set_buffer_size_on_a_file_with_buffer_forgets_the_name) {
  // No buffer exists yet, so this only sets the size for later. Once a name has brought a buffer
  // into being, the second call has to replace it, and the name stored in it is lost.
  f.set_buffer_size(32);
  EXPECT_EQ(f.buffer, nullptr);
  f.set_full_name("a");
  f.set_buffer_size(64);
  EXPECT_EQ(f.state, file_state_no_name);
  EXPECT_NE(f.buffer, nullptr);
  EXPECT_EQ(f.data_size, 64);
}

TEST_F(file_death, wrong_use_of_names_and_buffer_is_fatal) {
  // 31 is the largest size refused; 32 is accepted in the test above.
  EXPECT_SYSTEM_DEATH("E3319", "file::set_buffer_size: A kivant buffer meret nem lehet kisebb, mint 32 !",
                      f.set_buffer_size(31));
  EXPECT_SYSTEM_DEATH("E3321", "file::set_full_name: A file nev hossza 0 !", f.set_full_name(""));
  // 9999 characters and the terminating zero would fill all 10000 bytes and leave none for data.
  std::string name(9999, 'n');
  EXPECT_SYSTEM_DEATH("E3323", "file::set_full_name: A nev nem fer a buffer-be !", f.set_full_name(name.c_str()));
  // The two getters have to be tried here, before the file gets its first name below.
  EXPECT_SYSTEM_DEATH("E3330", "file::get_full_name: Nincs file nev definialva !", f.get_full_name());
  EXPECT_SYSTEM_DEATH("E3331", "file::get_name: Nincs file nev definialva !", f.get_name());
  f.set_full_name("a/b");
  EXPECT_SYSTEM_DEATH("E3325", "file::set_name: A file nev hossza 0 !", f.set_name(""));
  EXPECT_SYSTEM_DEATH("E3326", "file::set_name: A nev nem fer a buffer-be !", f.set_name(name.c_str()));
  EXPECT_SYSTEM_DEATH("E3329", "file::set_path: A nev nem fer a buffer-be !", f.set_path(name.c_str()));
  put_file("x", "abc");
  f.set_full_name(path("x").c_str());
  // From here on the file is open, and each attempt to rename it has to be refused.
  ASSERT_EQ(f.open_read(), 1);
  EXPECT_SYSTEM_DEATH("E3320", "file::set_full_name: A nev es path valtoztatas elott le kell zarni a file-t !",
                      f.set_full_name("y"));
  EXPECT_REPORT(system_text("file::set_name: A nev es path valtoztatas elott le kell zarni a file-t !", true).c_str(),
                memory_code("E3324").c_str(), f.set_name("y"));
  EXPECT_REPORT(system_text("file::set_path: A nev es path valtoztatas elott le kell zarni a file-t !", true).c_str(),
                memory_code("E3327").c_str(), f.set_path("y/"));
  command cmd[1] = {command_word(377)};
  EXPECT_SYSTEM_DEATH("E5227", "file::control: Nem kiertekelheto command !", f.point.call(cmd));
}

// ---- opening and closing ------------------------------------------------------------

TEST_F(file_test, open_failures_set_the_last_error_and_keep_the_state) {
  // A missing name is noticed before anything is opened and has an error code of its own.
  EXPECT_EQ(f.open_read(), 0);
  EXPECT_EQ(f.last_error, file_error_no_name);
  f.set_full_name(path("missing").c_str());
  EXPECT_EQ(f.open_read(), 0);
  EXPECT_EQ(f.last_error, file_error_open_read);
  EXPECT_EQ(f.state, file_state_closed);
  // Writing can create a file but not the folders that lead to it.
  f.set_full_name((folder + "/no/such/dir/x").c_str());
  EXPECT_EQ(f.open_write(), 0);
  EXPECT_EQ(f.last_error, file_error_open_write);
  put_file("x", "abc");
  f.set_full_name(path("x").c_str());
  ASSERT_EQ(f.open_read(), 1);
  // The refused openings must not disturb the open file: its length is still 3 afterwards.
  EXPECT_EQ(f.open_read(), 0);
  EXPECT_EQ(f.last_error, file_error_already_open);
  EXPECT_EQ(f.open_write(), 0);
  EXPECT_EQ(f.last_error, file_error_already_open);
  EXPECT_EQ(f.length, 3);
}

TEST_F(file_test, only_regular_files_open_for_reading) {
  // On Linux fopen opens a folder for reading and only the reads fail, so the class has to look at
  // the kind of file itself.
  std::filesystem::create_directory(path("folder"));
  f.set_full_name(path("folder").c_str());
  EXPECT_EQ(f.open_read(), 0);
  EXPECT_EQ(f.last_error, file_error_open_read);
  EXPECT_EQ(f.state, file_state_closed);
  // A named pipe is refused before it is opened: opening it would wait for
  // a writer.
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  f.set_full_name(path("pipe").c_str());
  EXPECT_EQ(f.open_read(), 0);
  EXPECT_EQ(f.last_error, file_error_open_read);
  EXPECT_EQ(f.state, file_state_closed);
}

// What open_data_file opens: regular files only, and nothing blocks.
TEST_F(file_test, data_files_are_regular_files_and_opening_never_blocks) {
  hang_guard guard;
  put_file("plain", "abc");
  std::filesystem::create_directory(path("folder"));
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(path("read pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(path("plain"), path("link"));
  // A pipe whose reading end is open: a blocking open for writing would
  // succeed there and the save would go into the pipe.
  int reader = ::open(path("read pipe").c_str(), O_RDONLY | O_NONBLOCK);
  // With O_NONBLOCK the reading end opens at once although nobody writes. It stays open during the
  // loop, so that a writer would find a reader.
  ASSERT_GE(reader, 0);
  struct row {
    const char* name;
    const char* mode;
    // The link is the uneven case: it may be followed for reading, but writing through it is
    // refused. Mode ab is refused even for a regular file.
    bool opens;
  } rows[] = {
      {"plain", "rb", true},      {"folder", "rb", false}, {"folder", "wb", false},
      {"pipe", "rb", false},      {"pipe", "wb", false},   {"read pipe", "wb", false},
      {"/dev/null", "rb", false}, {"/dev/null", "wb", false}, {"link", "rb", true},
      {"link", "wb", false},      {"missing", "rb", false}, {"plain", "ab", false},
  };
  for (const row& r : rows) {
    // A name that starts with a slash is used as it stands, the others lie in the test folder.
    std::string name = r.name[0] == '/' ? std::string(r.name) : path(r.name);
    std::FILE* stream = open_data_file(name.c_str(), r.mode);
    EXPECT_EQ(stream != nullptr, r.opens) << r.name << " " << r.mode;
    // EXPECT goes on after a mismatch, so the stream may be null here, and fclose must not get a
    // null pointer.
    if (stream) {
      // Reads are blocking again once the file is open.
      EXPECT_EQ(fcntl(fileno(stream), F_GETFL) & O_NONBLOCK, 0) << r.name;
      std::fclose(stream);
    }
  }
  ::close(reader);
  // Catches a refusal that came too late: opening link for writing would have emptied plain, the
  // file it points to.
  EXPECT_EQ(get_file("plain"), "abc");
  // Writing creates a missing file and empties an existing one.
  std::FILE* created = open_data_file(path("new").c_str(), "wb");
  ASSERT_NE(created, nullptr);
  std::fclose(created);
  EXPECT_TRUE(exists("new"));
  std::FILE* emptied = open_data_file(path("plain").c_str(), "wb");
  ASSERT_NE(emptied, nullptr);
  std::fputs("x", emptied);
  std::fclose(emptied);
  EXPECT_EQ(get_file("plain"), "x");
}

// Every opening of the file class refuses a named pipe at once, a replacing
// write also when its temporary file is one.
TEST_F(file_test, named_pipes_are_refused_by_every_opening) {
  hang_guard guard;
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  // A replacing write goes to the target's name with .tmp added, so a pipe under that name blocks
  // the save although the target itself is a regular file.
  ASSERT_EQ(mkfifo(path("save.vesk.tmp").c_str(), 0600), 0);
  put_file("save.vesk", "old contents");
  struct row {
    const char* name;
    // Pointers to member functions let one loop run all three ways of opening.
    int (file::*open)();
    std::int32_t error;
  } rows[] = {
      {"pipe", &file::open_read, file_error_open_read},
      {"pipe", &file::open_write, file_error_open_write},
      {"save.vesk", &file::open_write_replacing, file_error_open_write},
  };
  for (const row& r : rows) {
    f.set_full_name(path(r.name).c_str());
    EXPECT_EQ((f.*r.open)(), 0) << r.name;
    EXPECT_EQ(f.last_error, r.error) << r.name;
    EXPECT_EQ(f.state, file_state_closed) << r.name;
  }
  EXPECT_EQ(get_file("save.vesk"), "old contents");
}

TEST_F(file_test, discarding_a_replacing_write_keeps_the_old_file) {
  put_file("save.vesk", "old contents");
  f.set_full_name(path("save.vesk").c_str());
  ASSERT_EQ(f.open_write_replacing(), 1);
  ASSERT_EQ(f.write("new", 3), 1);
  // Brings the bytes into the temporary file, so that discard has a real file to remove and not
  // just a buffer to drop.
  ASSERT_EQ(f.flush(), 1);
  f.discard();
  EXPECT_EQ(f.state, file_state_closed);
  // Giving up a write on purpose does not count as an error.
  EXPECT_EQ(f.last_error, file_error_none);
  EXPECT_FALSE(exists("save.vesk.tmp"));
  // A later close has nothing left to rename.
  f.close();
  EXPECT_EQ(get_file("save.vesk"), "old contents");
}

TEST_F(file_test, reopening_starts_with_an_empty_buffer) {
  put_file("a", "first");
  open_existing("a");
  char got[6] = {};
  ASSERT_EQ(f.read(got, 5), 1);
  f.close();
  // The new contents have the same length as the old. If the buffer survived the close, the read
  // below would deliver first again.
  put_file("a", "other");
  ASSERT_EQ(f.open_read(), 1);
  ASSERT_EQ(f.read(got, 5), 1);
  EXPECT_STREQ(got, "other");
  f.close();
  ASSERT_EQ(f.open_write(), 1);
  ASSERT_EQ(f.write("xy", 2), 1);
  f.close();
  EXPECT_EQ(f.last_error, file_error_none);
  EXPECT_EQ(get_file("a"), "xy");
}

TEST_F(file_test, close_keeps_the_error_of_a_failed_final_flush) {
  file_size_limit full(0);
  f.set_full_name(path("full").c_str());
  ASSERT_EQ(f.open_write(), 1);
  // Still succeeds, because three bytes only go into the buffer. The limit is met when close
  // flushes them.
  ASSERT_EQ(f.write("abc", 3), 1);
  f.close();
  EXPECT_EQ(f.state, file_state_closed);
  // close returns nothing, so last_error is where a caller learns that the final bytes were lost.
  // Look at it before the next call that resets it.
  EXPECT_EQ(f.last_error, file_error_write);
  f.close();  // closing a closed file clears it
  EXPECT_EQ(f.last_error, file_error_none);
}

TEST_F(file_test, a_failed_stream_write_returns_0_and_a_later_success_does_not_hide_it) {
  file_size_limit full(0);
  f.set_full_name(path("full").c_str());
  ASSERT_EQ(f.open_write(), 1);
  std::string block(25000, 'b');
  // 25000 bytes do not fit in the buffer, so this write has to go to the disk itself and reports
  // the failure at once.
  EXPECT_EQ(f.write(block.data(), 25000), 0);
  EXPECT_EQ(f.last_error, file_error_write);
  f.close();
  // The error has to outlast the closing, or the caller would take a damaged file for a complete
  // one.
  EXPECT_EQ(f.last_error, file_error_write);
}

TEST_F(file_test, replacing_write_leaves_the_old_file_until_a_clean_close) {
  put_file("save.vesk", "old contents");
  f.set_full_name(path("save.vesk").c_str());
  ASSERT_EQ(f.open_write_replacing(), 1);
  ASSERT_EQ(f.write("new", 3), 1);
  // Even flushed bytes reach only the temporary file; the target changes when close renames the
  // one over the other.
  ASSERT_EQ(f.flush(), 1);
  EXPECT_EQ(get_file("save.vesk"), "old contents");
  EXPECT_TRUE(exists("save.vesk.tmp"));
  f.close();
  EXPECT_EQ(f.last_error, file_error_none);
  EXPECT_EQ(get_file("save.vesk"), "new");
  EXPECT_FALSE(exists("save.vesk.tmp"));
}

TEST_F(file_test, a_refused_opening_keeps_a_replacing_write_going) {
  put_file("save.vesk", "old contents");
  f.set_full_name(path("save.vesk").c_str());
  ASSERT_EQ(f.open_write_replacing(), 1);
  ASSERT_EQ(f.write("new", 3), 1);
  EXPECT_EQ(f.open_read(), 0);
  // This code comes from the refused opening, not from the write. close must not take it for a
  // failed write, or it would throw the new contents away.
  EXPECT_EQ(f.last_error, file_error_already_open);
  EXPECT_EQ(f.open_write(), 0);
  EXPECT_EQ(f.open_write_replacing(), 0);
  EXPECT_EQ(f.state, file_state_writing);
  f.close();
  EXPECT_EQ(f.last_error, file_error_none);
  EXPECT_EQ(get_file("save.vesk"), "new");
  EXPECT_FALSE(exists("save.vesk.tmp"));
}

TEST_F(file_test, failed_replacing_write_keeps_the_old_file) {
  // The rename cannot put a file over a folder that holds something.
  std::filesystem::create_directory(path("target"));
  put_file("target/inside", "keep");
  f.set_full_name(path("target").c_str());
  // Opening works, since target.tmp is a new file beside the folder. The failure comes with the
  // rename at close, which then has to remove the temporary file.
  ASSERT_EQ(f.open_write_replacing(), 1);
  ASSERT_EQ(f.write("new", 3), 1);
  f.close();
  EXPECT_EQ(f.last_error, file_error_write);
  EXPECT_FALSE(exists("target.tmp"));
  EXPECT_EQ(get_file("target/inside"), "keep");
}

TEST_F(file_test, the_file_messages_close_and_remove) {
  f.set_full_name(path("m").c_str());
  ASSERT_EQ(f.open_write(), 1);
  // The seven bytes wait in the buffer, so the close message has to flush before it closes.
  f.write("pending", 7);
  command close_cmd[1] = {command_word(msg_file_close)};
  f.point.call(close_cmd);
  EXPECT_EQ(f.state, file_state_closed);
  EXPECT_EQ(get_file("m"), "pending");
  // Goes further than closing: name and buffer go too, while the link with the file memory stays.
  command remove_cmd[1] = {command_word(msg_remove)};
  f.point.call(remove_cmd);
  EXPECT_EQ(f.state, file_state_no_name);
  EXPECT_EQ(f.buffer, nullptr);
  EXPECT_EQ(f.point.is_connected(), 1);
}

// ---- positioning -----------------------------------------------------------------------

TEST_F(file_test, positions_are_clamped_to_the_file) {
  put_file("p", counting_bytes(100));
  open_existing("p");
  f.seek(-5);
  EXPECT_EQ(f.tell(), 0);
  f.seek(110);
  EXPECT_EQ(f.tell(), 100);
  f.seek_move(-30);
  EXPECT_EQ(f.tell(), 70);
  // From position 70 a plain 32-bit sum with INT32_MAX would overflow, so the distance has to be
  // limited or the sum made wider.
  f.seek_move(INT32_MAX);
  EXPECT_EQ(f.tell(), 100);
  f.seek_move(INT32_MIN);
  EXPECT_EQ(f.tell(), 0);
  f.seek(50);
  f.seek_start();
  EXPECT_EQ(f.tell(), 0);
}

TEST_F(file_death, positioning_and_reading_need_a_file_open_for_reading) {
  f.set_full_name(path("w").c_str());
  // Open, but in the wrong direction: each call below has to refuse a file opened for writing.
  ASSERT_EQ(f.open_write(), 1);
  std::uint8_t b;
  char c;
  std::int32_t l;
  float fl;
  char block[4];
  EXPECT_SYSTEM_DEATH("E3332", "file::seek: Nincs nyitva a file !", f.seek(0));
  EXPECT_SYSTEM_DEATH("E3334", "file::seek_start: Nincs nyitva a file !", f.seek_start());
  EXPECT_SYSTEM_DEATH("E3335", "file::seek_move: Nincs nyitva a file !", f.seek_move(1));
  EXPECT_SYSTEM_DEATH("E3336", "file::tell: Nincs nyitva a file !", f.tell());
  EXPECT_SYSTEM_DEATH("E3337", "file::read(2): Nincs nyitva a file !", f.read(block, 4));
  // The overloads for a byte and a character share one message text; only the codes E3338 and
  // E3339 tell them apart.
  EXPECT_SYSTEM_DEATH("E3338", "file::read(b): Nincs nyitva a file !", f.read(&b));
  EXPECT_SYSTEM_DEATH("E3339", "file::read(b): Nincs nyitva a file !", f.read(&c));
  EXPECT_SYSTEM_DEATH("E3340", "file::read(l): Nincs nyitva a file !", f.read(&l));
  EXPECT_SYSTEM_DEATH("E3341", "file::read(f): Nincs nyitva a file !", f.read(&fl));
  EXPECT_SYSTEM_DEATH("E3350", "file::search(2): Nincs nyitva a file !", f.search("x", 1));
  EXPECT_SYSTEM_DEATH("E3352", "file::search(1): Nincs nyitva a file !", f.search("x"));
}

TEST_F(file_death, writing_needs_a_file_open_for_writing) {
  put_file("r", "abc");
  open_existing("r");
  EXPECT_SYSTEM_DEATH("E3342", "file::write(2): Nincs nyitva a file !", f.write("x", 1));
  EXPECT_SYSTEM_DEATH("E3343", "file::write(b): Nincs nyitva a file !", f.write(std::uint8_t{1}));
  EXPECT_SYSTEM_DEATH("E3344", "file::write(b): Nincs nyitva a file !", f.write('c'));
  EXPECT_SYSTEM_DEATH("E3345", "file::write(l): Nincs nyitva a file !", f.write(std::int32_t{1}));
  EXPECT_SYSTEM_DEATH("E3346", "file::write(f): Nincs nyitva a file !", f.write(1.0f));
  EXPECT_SYSTEM_DEATH("E3347", "file::write_from_buffer: Nincs nyitva a file !", f.write_from_buffer(""));
  // Stands in this test because the file is open for reading, so the empty text is the only reason
  // left to refuse.
  EXPECT_SYSTEM_DEATH("E3351", "file::search(2): Ures block keresese nem lehetseges !", f.search(""));
}

// ---- reading ---------------------------------------------------------------------------------

TEST_F(file_test, typed_values_round_trip_low_byte_first) {
  f.set_full_name(path("t").c_str());
  ASSERT_EQ(f.open_write(), 1);
  // The argument's type picks the overload and so the width: one byte each for std::uint8_t and
  // char, four each for std::int32_t and float.
  ASSERT_EQ(f.write(std::uint8_t{0xAB}), 1);
  ASSERT_EQ(f.write('z'), 1);
  ASSERT_EQ(f.write(std::int32_t{-2}), 1);
  ASSERT_EQ(f.write(0.5f), 1);
  f.close();
  // -2 is 0xFFFFFFFE and 0.5f is 0x3F000000, each written from its low byte up. The length 10 = 1
  // + 1 + 4 + 4 is given because the text holds zero bytes.
  EXPECT_EQ(get_file("t"), std::string("\xAB" "z" "\xFE\xFF\xFF\xFF" "\x00\x00\x00\x3F", 10));
  ASSERT_EQ(f.open_read(), 1);
  std::uint8_t b = 0;
  char c = 0;
  std::int32_t l = 0;
  float fl = 0;
  EXPECT_EQ(f.read(&b), 1);
  EXPECT_EQ(f.read(&c), 1);
  EXPECT_EQ(f.read(&l), 1);
  EXPECT_EQ(f.read(&fl), 1);
  EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(c, 'z');
  EXPECT_EQ(l, -2);
  EXPECT_EQ(fl, 0.5f);
  // At the length every typed read returns 0 without moving.
  EXPECT_EQ(f.read(&b), 0);
  EXPECT_EQ(f.read(&l), 0);
  EXPECT_EQ(f.tell(), 10);
  EXPECT_EQ(f.last_error, file_error_none);
}

TEST_F(file_test, a_value_cut_by_the_end_is_consumed_and_not_delivered) {
  put_file("c", "abcdef");
  open_existing("c");
  // Two of the six bytes are left for a value of four. The read uses them up and ends at 6, but
  // leaves the variable at 77.
  f.seek(4);
  std::int32_t l = 77;
  EXPECT_EQ(f.read(&l), 0);
  EXPECT_EQ(l, 77);
  EXPECT_EQ(f.tell(), 6);
}

TEST_F(file_test, block_reads_refill_the_buffer_and_stop_at_the_end) {
  std::string bytes = counting_bytes(30000);
  put_file("big", bytes);
  open_existing("big");
  std::vector<char> got(35000, 0);
  ASSERT_EQ(f.read(got.data(), 25000), 1);
  EXPECT_EQ(std::memcmp(got.data(), bytes.data(), 25000), 0);
  EXPECT_EQ(f.tell(), 25000);
  f.seek_start();
  // Asks for 5000 bytes more than there are. The 30000 present are still delivered, unlike a typed
  // value cut short, and the 0 only says that the block is incomplete.
  EXPECT_EQ(f.read(got.data(), 35000), 0);
  EXPECT_EQ(std::memcmp(got.data(), bytes.data(), 30000), 0);
  EXPECT_EQ(f.tell(), 30000);
  // Asking for nothing succeeds even at the end of the file.
  EXPECT_EQ(f.read(got.data(), 0), 1);
}

TEST_F(file_test, a_read_in_front_of_the_buffer_keeps_what_it_can) {
  std::string bytes = counting_bytes(30000);
  put_file("b", bytes);
  // A relative name of one character in a buffer of 10002: data size 10000.
  enter_folder();
  // This naming takes a buffer, which the next line replaces, and the name goes with it. So the
  // name has to be set again before opening.
  f.set_full_name("b");
  f.set_buffer_size(10002);
  f.set_full_name("b");
  ASSERT_EQ(f.open_read(), 1);
  ASSERT_EQ(f.data_size, 10000);
  std::int32_t index = 0, count = 0;
  // Loads the bytes 5000 to 14999 as the starting point for the backward step.
  f.fill_window(&index, &count, 5000, 10000);
  ASSERT_EQ(f.buffer_start, 5000);
  ASSERT_EQ(f.valid, 10000);
  // Corrupt the disk copy behind 5000: a correct refill reads only the 4900
  // bytes in front of the kept ones, so the kept bytes stay the old ones.
  std::string changed = bytes;
  for (std::size_t i = 5000; i < 30000; ++i) changed[i] = 'X';
  put_file("b", changed);
  // Wants the bytes 100 to 10099. Of these, 5000 to 10099 are in the buffer and have to move up by
  // 4900 places before the front part is read in.
  f.fill_window(&index, &count, 100, 10000);
  EXPECT_EQ(f.buffer_start, 100);
  EXPECT_EQ(f.valid, 10000);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(count, 10000);
  // An X among these bytes would mean that kept bytes were read from the disk again.
  EXPECT_EQ(std::memcmp(f.buffer, bytes.data() + 100, 10000), 0);
}

TEST_F(file_test, random_reads_match_the_file) {
  std::string bytes = counting_bytes(23456);
  put_file("r", bytes);
  // The name takes part of the 97 bytes, so reads of up to 299 bytes need several fills.
  f.set_buffer_size(97);
  open_existing("r");
  // A fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937 random(5);
  for (int i = 0; i < 2000; ++i) {
    std::int32_t at = static_cast<std::int32_t>(random() % 23456);
    std::int32_t n = static_cast<std::int32_t>(random() % 300);
    // One byte more than needed keeps the vector from being empty when n is 0.
    std::vector<char> got(static_cast<std::size_t>(n) + 1);
    f.seek(at);
    int ok = f.read(got.data(), n);
    // Near the end only the bytes that exist are compared: at 23400 with n = 100 that is 56, and
    // the read has to answer 0.
    std::int32_t expect_n = std::min<std::int32_t>(n, 23456 - at);
    EXPECT_EQ(ok, at + n <= 23456 ? 1 : 0);
    ASSERT_EQ(std::memcmp(got.data(), bytes.data() + at, static_cast<std::size_t>(expect_n)), 0) << at << " " << n;
  }
}

TEST_F(file_test, the_read_window_stays_in_place) {
  put_file("w", "0123456789");
  open_existing("w");
  f.seek(3);
  char* window = nullptr;
  std::int32_t count = 0;
  // Asks for up to 500 bytes and gets the 7 between position 3 and the end. Looking at the window
  // does not advance the position.
  f.get_read_window(&window, &count, 500);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(std::string(window, 7), "3456789");
  EXPECT_EQ(f.tell(), 3);
  f.seek(10);
  f.get_read_window(&window, &count, 500);
  EXPECT_EQ(count, 0);
}

// ---- writing ----------------------------------------------------------------------------------

TEST_F(file_test, large_writes_go_out_in_buffer_sized_pieces) {
  std::string bytes = counting_bytes(25000);
  enter_folder();
  f.set_full_name("o");
  f.set_buffer_size(10002);
  f.set_full_name("o");
  ASSERT_EQ(f.data_size, 10000);
  ASSERT_EQ(f.open_write(), 1);
  ASSERT_EQ(f.write(bytes.data(), 25000), 1);
  EXPECT_EQ(f.position, 25000);
  // Two full pieces of 10000 have gone to the stream and the last 5000 wait in the buffer. The
  // fflush below empties only the stream's own buffer, hence 20000 bytes on the disk.
  EXPECT_EQ(f.position - f.buffer_start, 5000);
  std::fflush(f.stream);
  EXPECT_EQ(get_file("o").size(), 20000u);
  f.close();
  EXPECT_EQ(get_file("o"), bytes);
}

TEST_F(file_test, a_typed_write_flushes_when_the_buffer_is_full) {
  enter_folder();
  // The name o and its zero leave 30 data bytes, not a multiple of four. After seven values two
  // bytes are free, and the eighth must not run over into the name.
  f.set_buffer_size(32);
  f.set_full_name("o");
  ASSERT_EQ(f.open_write(), 1);
  std::string expect;
  for (std::int32_t i = 0; i < 100; ++i) {
    ASSERT_EQ(f.write(i), 1);
    // Takes the value's bytes as they lie in memory, which matches the file's low-byte-first order
    // on a little-endian machine.
    expect.append(reinterpret_cast<const char*>(&i), 4);
    ASSERT_LE(f.position - f.buffer_start, f.data_size);
  }
  f.close();
  EXPECT_EQ(get_file("o"), expect);
}

TEST_F(file_test, write_window_commits_formatted_text) {
  f.set_full_name(path("t").c_str());
  ASSERT_EQ(f.open_write(), 1);
  char* window = nullptr;
  std::int32_t count = 0;
  f.get_write_window(&window, &count, 500);
  ASSERT_EQ(count, 500);
  std::snprintf(window, static_cast<std::size_t>(count), "id=%d\r\n", 7);
  // Commits the text up to its terminating zero, which itself is not written: id=7 and the line
  // end make 6 bytes.
  ASSERT_EQ(f.write_from_buffer(window), 1);
  EXPECT_EQ(f.position, 6);
  f.close();
  EXPECT_EQ(get_file("t"), "id=7\r\n");
}

TEST_F(file_test, write_from_buffer_never_commits_past_the_buffer) {
  enter_folder();
  f.set_buffer_size(40);
  f.set_full_name("t");
  ASSERT_EQ(f.open_write(), 1);
  char* window = nullptr;
  std::int32_t count = 0;
  f.get_write_window(&window, &count, 500);
  // Of the 500 bytes asked for only 38 are granted: 40 less the name t and its zero.
  ASSERT_EQ(count, f.data_size);
  // A text that runs into the stored name is cut at the data part's end.
  std::memset(window, 'a', static_cast<std::size_t>(count));
  f.write_from_buffer(window);
  // The text has no zero within the 38 bytes, so the stop has to come from the data size and not
  // from the text's length.
  EXPECT_EQ(f.position, f.data_size);
  f.close();
}

// ---- text scanning ----------------------------------------------------------------------------

TEST_F(file_test, search_finds_text_and_restores_the_position_when_absent) {
  put_file("s", "id=1\r\nname=x");
  open_existing("s");
  EXPECT_EQ(f.search("name"), 1);
  // The match covers the bytes 6 to 9, and the position goes just behind it, onto the equals sign.
  EXPECT_EQ(f.tell(), 10);
  char c;
  f.read(&c);
  EXPECT_EQ(c, '=');
  f.seek(2);
  EXPECT_EQ(f.search("absent"), 0);
  EXPECT_EQ(f.tell(), 2);
  EXPECT_EQ(f.search("x="), 0);  // would run past the end
  EXPECT_EQ(f.tell(), 2);
}

TEST_F(file_test, search_finds_matches_across_windows_and_buffer_fills) {
  // Matches straddling the 1000-byte windows, the buffer's end, and false
  // starts just in front of them.
  for (std::int32_t buffer_size : {10000, 64, 33}) {
    // The seven bytes of the text cross a border in several places: from 998 they cover 998 to
    // 1004. With a buffer of 64 or 33 a window is far smaller than 1000 bytes.
    for (std::int32_t at : {0, 998, 999, 1000, 1999, 9990, 9999, 12345}) {
      std::string bytes(13000, '.');
      bytes.replace(static_cast<std::size_t>(at), 6, "[chunk");
      // Puts an almost complete match just in front, from at - 8 to at - 3, which the search has
      // to give up without missing the true start. At 0 there is no room for it.
      if (at > 10) bytes.replace(static_cast<std::size_t>(at - 8), 6, "[chun.");
      bytes.replace(static_cast<std::size_t>(at) + 6, 1, "]");
      put_file("s", bytes);
      // Allows the one-letter name s; a buffer of 33 has little room for a full path.
      enter_folder();
      f.set_buffer_size(buffer_size);
      f.set_full_name("s");
      ASSERT_EQ(f.open_read(), 1);
      ASSERT_EQ(f.search("[chunk]"), 1) << buffer_size << " " << at;
      EXPECT_EQ(f.tell(), at + 7);
      // The text occurs once, so a second search has to fail and put the position back where it
      // was.
      EXPECT_EQ(f.search("[chunk]"), 0);
      EXPECT_EQ(f.tell(), at + 7);
      f.close();
    }
  }
}

TEST_F(file_test, skipping_blanks_and_words) {
  struct row {
    const char* bytes;
    std::int32_t from;
    void (file::*go)();
    // Where no stop is found, the position rests on the last byte and not behind it: value has 5
    // bytes and ends at 4. A semicolon ends both a word and a line's content.
    std::int32_t to;
  } rows[] = {
      {" \t\r\nword", 0, &file::go_no_space, 4},
      {"ab   ", 2, &file::go_no_space, 4},  // a file that ends in blanks: its last byte
      {"  \r\nx", 0, &file::go_no_space_in_line, 2},
      {"word rest", 0, &file::go_space, 4},
      {"word;rest", 0, &file::go_space, 4},
      {"value;comment", 0, &file::go_line_end, 5},
      {"value\r\n", 0, &file::go_line_end, 5},
      {"value", 0, &file::go_line_end, 4},
      {"", 0, &file::go_no_space, 0},
  };
  for (const row& r : rows) {
    put_file("g", r.bytes);
    open_existing("g");
    f.seek(r.from);
    (f.*r.go)();
    EXPECT_EQ(f.tell(), r.to) << r.bytes;
    f.close();
  }
}

// ---- the file memory ------------------------------------------------------------------------

TEST_F(file_test, file_memory_shutdown_flushes_and_closes_files_left_open) {
  file other;
  other.init();
  other.set_full_name(path("left_open").c_str());
  ASSERT_EQ(other.open_write(), 1);
  // Thirteen bytes that are still in the buffer when the file memory goes.
  other.write("pending bytes", 13);
  f.set_full_name(path("reading").c_str());
  put_file("reading", "r");
  ASSERT_EQ(f.open_read(), 1);
  // Has to flush, close and unlink each file still linked to it, since the buffers it takes back
  // hold their unwritten bytes and their names.
  global_file_memory.destroy();
  EXPECT_EQ(get_file("left_open"), "pending bytes");
  EXPECT_EQ(other.state, file_state_no_name);
  EXPECT_EQ(other.buffer, nullptr);
  EXPECT_EQ(other.point.is_connected(), 0);
  EXPECT_EQ(f.state, file_state_no_name);
  // The owners may still destroy their files: nothing is left to do.
  other.destroy();
  // TearDown expects a working file memory and an initialised f, so both are set up again.
  global_file_memory.create();
  f.init();
}

TEST_F(file_test, file_memory_buffers_come_from_its_own_blocks) {
  // Gets its full size at once: the links store the addresses of points inside these files, so the
  // vector must not grow once init has run.
  std::vector<file> files(12);
  for (file& one : files) {
    one.init();
    one.get_buffer();
  }
  // Twelve buffers of 10000 bytes need a second block of the file memory.
  EXPECT_NE(global_file_memory.memory.blocks, nullptr);
  EXPECT_NE(global_file_memory.memory.blocks->next, nullptr);
  // Takes each file off the file memory while the vector still holds it.
  for (file& one : files) one.destroy();
}

}  // namespace
