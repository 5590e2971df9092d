// The player's user file as the option menu and the shell use it before the
// player exists: set_user starts a user's file (or copies the current one
// for a new name), send_to_user talks to its chunks, start_user saves and
// starts it again; names that cannot be typed in the menu are refused. A
// saved file goes into the user folder, where it is found before the game's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../core/report_capture.h"
#include "logic_test_support.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "shell/player_services.h"
#include "tests/test_temp.h"

using namespace logic_test;

namespace {

int drops = 0;
void count_drop() { ++drops; }

bool exists(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0;
}

// Runs in the temporary folder, the game's folder: the user files are read
// from its "game/" and saved into the user folder.
class UserFile : public LogicFixture {
 protected:
  std::string saved_cwd;
  player_service_hooks saved_hooks = player_services;

  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd = cwd;
    std::ifstream description("active description.vesk", std::ios::binary);
    std::stringstream bytes;
    bytes << description.rdbuf();
    write_temp_file("active description.vesk", bytes.str());
    mkdir((temp_folder() + "game").c_str(), 0755);
    write_temp_file("user_anna.vesk", text_level({active_section(1, "start", recorder_row, {}),
                                                  active_section(2, "graphics", recorder_row, {})}));
    ASSERT_EQ(chdir(temp_folder().c_str()), 0);
    LogicFixture::SetUp();
    player_user.init();
    drops = 0;
    player_services.remove_all_controls = &count_drop;
  }
  void TearDown() override {
    if (!saved_cwd.empty()) {
      player_user.release();
      player_user.init();
      LogicFixture::TearDown();
      std::remove((temp_folder() + "game/user_anna.vesk").c_str());
      std::remove((temp_folder() + "game/user_bob.vesk").c_str());
      EXPECT_EQ(chdir(saved_cwd.c_str()), 0);
    }
    player_services = saved_hooks;
  }
  void send(const char* chunk, const char* text) {
    command_line line;
    line.construct();
    line.add(text);
    player_user.send_to_user(chunk, &line);
  }
};

TEST_F(UserFile, SetUserStartsTheFileAndSendToUserReachesItsChunks) {
  // Without a user nothing is sent and nothing is marked.
  send("graphics", "get");
  player_user.start_user();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(player_user.user_changed, 0u);
  EXPECT_EQ(drops, 0);

  ASSERT_EQ(player_user.set_user("anna"), 1);
  EXPECT_STREQ(player_user.user_file_name, "user_anna.vesk");
  EXPECT_EQ(log, (std::vector<received>{{"start", "on"}}));
  EXPECT_EQ(drops, 1) << "the bindings go before start runs";
  EXPECT_EQ(player_user.user_changed, 0u);

  send("graphics", "set 2");
  EXPECT_EQ(log.back(), (received{"graphics", "set 2"}));
  EXPECT_EQ(player_user.user_changed, 1u);

  // Play resumes: the changed file is saved, then started again.
  player_user.start_user();
  EXPECT_TRUE(exists(user_folder + "user_anna.vesk"));
  EXPECT_EQ(log.back(), (received{"start", "on"}));
  EXPECT_EQ(drops, 2);
  EXPECT_EQ(player_user.user_changed, 0u);

  // A new name while a user is set: a copy of the current file under it.
  ASSERT_EQ(player_user.set_user("bob"), 1);
  EXPECT_TRUE(exists(user_folder + "user_bob.vesk"));
  EXPECT_FALSE(exists(temp_folder() + "game/user_bob.vesk"));
  EXPECT_STREQ(player_user.user_file_name, "user_bob.vesk");
  EXPECT_STREQ(player_user.user_name, "bob");
  EXPECT_EQ(log.back(), (received{"start", "on"}));
}

TEST_F(UserFile, ASavedFileGoesToTheUserFolderAndTheNextStartReadsItFromThere) {
  // Shipped in the game's "game/", as the demo ships its first user.
  ASSERT_EQ(std::rename("user_anna.vesk", "game/user_anna.vesk"), 0);
  const std::string shipped = read_temp_file("game/user_anna.vesk");
  ASSERT_EQ(player_user.set_user("anna"), 1);
  send("graphics", "set 2");
  player_user.start_user();
  EXPECT_EQ(read_temp_file("game/user_anna.vesk"), shipped) << "the game's file is only read";
  EXPECT_EQ(vesk_test::read_file(user_folder + "user_anna.vesk").substr(0, 4), "bin ");

  // The next start finds the saved file before the game's.
  player_user.init();
  close_registry();
  open_registry();
  project_file* file = project_file_control.get_project_file("user_anna.vesk");
  EXPECT_EQ(std::string(file->file.get_full_name()), user_folder + "user_anna.vesk");
  EXPECT_EQ(file->form, static_cast<std::uint32_t>(project_file_binary));
}

TEST_F(UserFile, NamesOutsideTheEditorsCharactersAreRefused) {
  ASSERT_EQ(player_user.set_user("anna"), 1);
  log.clear();
  const char* refused[] = {"", "Anna", "an na", "../anna", "a/b", "anna.vesk", "abcdefghijklmnop", "\xc3\xa1rni",
                           nullptr};
  for (const char* name : refused) {
    SCOPED_TRACE(name ? name : "(null)");
    EXPECT_EQ(player_user.set_user(name), 0);
    EXPECT_STREQ(player_user.user_name, "anna");
    EXPECT_STREQ(player_user.user_file_name, "user_anna.vesk");
  }
  EXPECT_TRUE(log.empty());
  for (const char* name : {"a", "anna-2", "abcdefghijklmno", "0"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(user_name_allowed(name), 1);
  }
}

TEST_F(UserFile, AFirstUserWithoutAFileAndAMissingChunkAreFatal) {
  EXPECT_REPORT("game:: player control:: set_user: Nincs még a user-nek (carl) project file-ja, de még nem volt "
                "user definiálva ! ",
                "game:: player control:: Error code: E4450", player_user.set_user("carl"));
  ASSERT_EQ(player_user.set_user("anna"), 1);
  EXPECT_REPORT("game:: player control:: send_to_user: Nincs a user file-ban a megadott chunk: "
                "user_anna.vesk/nosuch ",
                "game:: player control:: Error code: E1071", send("nosuch", "get"));
}

}  // namespace
