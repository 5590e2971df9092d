// The user file as the option menu reaches it through the shell's player
// services: set_user starts a user's file (or copies the current one for a
// new name), send_to_user talks to its chunks and marks the file changed,
// start_user saves a changed file and starts it again; names that cannot be
// typed in the menu are refused. A saved file goes into the user folder,
// where it is found before the game's; the program's end saves a changed
// file.
#include <sys/stat.h>

#include <string>

#include "core/project_file.h"
#include "player_fixture.h"

using namespace player_test;

namespace {

bool exists(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0;
}

class PlayerUserFile : public PlayerFixture {
 protected:
  chunk_connect holder{};

  void write_files() override {
    vesk_test::write_file(folder + "game.vesk", text_file({active_section(1, "player", player_row, {})}));
    mkdir((folder + "game").c_str(), 0755);
    // "start" binds forward; "graphics" answers "get" with what "set" left.
    vesk_test::write_file(folder + "user_anna.vesk",
                          text_file({sender(1, "start", "game.vesk/player", "bind forward w"),
                                     sender(2, "graphics", "", "0")}));
  }
  void build_player() override {
    holder.init();
    char names[] = "game.vesk/player";
    ASSERT_EQ(holder.load(names), 1);
  }
  void TearDown() override {
    holder.destroy();
    PlayerFixture::TearDown();
  }
  static std::string send(const char* chunk, const char* text) {
    command_line line;
    line.construct();
    line.add(text);
    player_send_to_user(chunk, &line);
    return line.get_text();
  }
  static std::size_t forward_keys() { return bindings(key_code("w")).size(); }
  static std::size_t attack_keys() { return bindings(key_code("x")).size(); }
};

TEST_F(PlayerUserFile, SetUserStartsTheFileAndSendToUserReachesItsChunks) {
  // Without a user nothing is sent, marked or dropped.
  tell("bind attack x");
  EXPECT_EQ(send("graphics", "get"), "get");
  player_start_user();
  EXPECT_EQ(player_user_set(), 0);
  EXPECT_EQ(p().control.user_changed, 0u);
  EXPECT_EQ(attack_keys(), 1u);

  ASSERT_EQ(player_set_user("anna"), 1);
  EXPECT_EQ(player_user_set(), 1);
  EXPECT_STREQ(player_user_name(), "anna");
  EXPECT_STREQ(p().control.user_file_name, "user_anna.vesk");
  EXPECT_EQ(attack_keys(), 0u) << "the bindings go before start runs";
  EXPECT_EQ(forward_keys(), 1u) << "start ran";
  EXPECT_EQ(p().control.user_changed, 0u);

  EXPECT_EQ(send("graphics", "set 2"), "set 2");
  EXPECT_EQ(send("graphics", "get"), "2");
  EXPECT_EQ(p().control.user_changed, 1u);

  // Play resumes: the changed file is saved, then started again.
  tell("bind attack x");
  player_start_user();
  EXPECT_TRUE(exists(user_folder + "user_anna.vesk"));
  EXPECT_EQ(attack_keys(), 0u);
  EXPECT_EQ(forward_keys(), 1u);
  EXPECT_EQ(p().control.user_changed, 0u);

  // A new name while a user is set: a copy of the current file under it.
  ASSERT_EQ(player_set_user("bob"), 1);
  EXPECT_TRUE(exists(user_folder + "user_bob.vesk"));
  EXPECT_FALSE(exists(folder + "game/user_bob.vesk"));
  EXPECT_FALSE(exists(folder + "user_bob.vesk"));
  EXPECT_STREQ(p().control.user_file_name, "user_bob.vesk");
  EXPECT_STREQ(player_user_name(), "bob");
  EXPECT_EQ(send("graphics", "get"), "2");
  EXPECT_EQ(forward_keys(), 1u);
}

TEST_F(PlayerUserFile, ASavedFileGoesToTheUserFolderAndTheNextStartReadsItFromThere) {
  // Shipped in the game's "game/", as the demo ships its first user.
  holder.destroy();
  player::release();
  close_registry();
  ASSERT_EQ(std::rename((folder + "user_anna.vesk").c_str(), (folder + "game/user_anna.vesk").c_str()), 0);
  open_registry();
  build_player();
  const std::string shipped = vesk_test::read_file(folder + "game/user_anna.vesk");
  ASSERT_EQ(player_set_user("anna"), 1);
  send("graphics", "set 2");
  // The program's end saves what changed.
  player_save_user();
  EXPECT_EQ(p().control.user_changed, 0u);
  EXPECT_EQ(vesk_test::read_file(folder + "game/user_anna.vesk"), shipped) << "the game's file is only read";
  EXPECT_EQ(vesk_test::read_file(user_folder + "user_anna.vesk").substr(0, 4), "bin ");

  // The next start finds the saved file before the game's.
  holder.destroy();
  player::release();
  close_registry();
  open_registry();
  project_file* file = project_file_control.get_project_file("user_anna.vesk");
  EXPECT_EQ(std::string(file->file.get_full_name()), user_folder + "user_anna.vesk");
  EXPECT_EQ(file->form, static_cast<std::uint32_t>(project_file_binary));
  build_player();
  ASSERT_EQ(player_set_user("anna"), 1);
  EXPECT_EQ(send("graphics", "get"), "2");
}

TEST_F(PlayerUserFile, NamesOutsideTheEditorsCharactersAreRefused) {
  ASSERT_EQ(player_set_user("anna"), 1);
  tell("bind attack x");
  const char* refused[] = {"", "Anna", "an na", "../anna", "a/b", "anna.vesk", "abcdefghijklmnop", "\xc3\xa1rni",
                           nullptr};
  for (const char* name : refused) {
    SCOPED_TRACE(name ? name : "(null)");
    EXPECT_EQ(player_set_user(name), 0);
    EXPECT_STREQ(player_user_name(), "anna");
    EXPECT_STREQ(p().control.user_file_name, "user_anna.vesk");
  }
  EXPECT_EQ(attack_keys(), 1u) << "nothing started again";
  for (const char* name : {"a", "anna-2", "abcdefghijklmno", "0"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(user_name_allowed(name), 1);
  }
}

TEST_F(PlayerUserFile, AFirstUserWithoutAFileAndAMissingChunkAreFatal) {
  EXPECT_FATAL("E4450",
               "player control:: set_user: Nincs még a user-nek \\(carl\\) project file-ja, de még nem volt "
               "user definiálva !",
               player_set_user("carl"));
  ASSERT_EQ(player_set_user("anna"), 1);
  EXPECT_FATAL("E1071", "player control:: send_to_user: Nincs a user file-ban a megadott chunk: user_anna.vesk/nosuch",
               send("nosuch", "get"));
}

// Without a player the services answer "no user" and do nothing.
TEST_F(PlayerUserFile, WithoutAPlayerThereIsNoUser) {
  ASSERT_EQ(player_set_user("anna"), 1);
  holder.destroy();
  player::release();
  EXPECT_EQ(player_user_set(), 0);
  EXPECT_STREQ(player_user_name(), "");
  EXPECT_EQ(player_set_user("anna"), 0);
  EXPECT_EQ(send("graphics", "get"), "get");
  player_start_user();
  player_save_user();
  EXPECT_FALSE(exists(user_folder + "user_anna.vesk"));
}

}  // namespace
