// The user profile as the player keeps it: "set user" starts a profile whose
// "start" gives the player its bindings and settings (every earlier binding
// dropped first), a new name is saved as a copy into the user folder by a
// safe replace, the user selector is told and saved, names that could not be
// typed are refused; and the screenshot numbers.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "player_fixture.h"
#include "render/hardware/hardengine_control.h"

using namespace player_test;

namespace {

class PlayerProfile : public PlayerFixture {
 protected:
  chunk_connect holder{};

  void write_files() override {
    vesk_test::write_file(folder + "game.vesk", text_file({active_section(1, "player", player_row, {})}));
    mkdir((folder + "game").c_str(), 0755);
    vesk_test::write_file(folder + "game/user_anna.vesk",
                          text_file({sender(1, "start", "game.vesk/player", "bind forward w", "start_2"),
                                     sender(2, "start_2", "game.vesk/player", "set person 1", "")}));
    vesk_test::write_file(folder + "users.vesk", text_file({sender(1, "selector", "", "")}));
    // As the demo's profile: the binding is a setting that forwards its keys
    // to the player when told "# bind forward #"; the menu gets and sets it.
    vesk_test::write_file(folder + "game/user_cleo.vesk",
                          text_file({sender(1, "start", "do_bind_forward", "# bind forward #"),
                                     active_section(2, "do_bind_forward", set_row,
                                                    {{"cel", "game.vesk/player"}, {"uzenet", "w"},
                                                     {"mikor_kuldje", "3"}, {"tovabbkapcsolas", ""}})}));
  }
  // The player is built by its chunk, as a level builds it.
  void build_player() override {
    holder.init();
    char names[] = "game.vesk/player";
    ASSERT_EQ(holder.load(names), 1);
    ASSERT_EQ(player_built, 1u);
  }
  void TearDown() override {
    holder.destroy();
    PlayerFixture::TearDown();
  }
  static std::vector<std::string> files_in(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
};

TEST_F(PlayerProfile, StartingAProfileDropsEveryBindingThenTheProfileBindsAndSettingsApply) {
  tell("bind attack x");
  tell("set user anna");
  EXPECT_STREQ(p().control.user_name, "anna");
  EXPECT_TRUE(bindings(key_code("x")).empty()) << "dropped before start";
  ASSERT_EQ(bindings(key_code("w")).size(), 1u);
  EXPECT_EQ(bindings(key_code("w"))[0]->id, player_action::forward);
  EXPECT_EQ(p().control.person_setting, 1u);
  EXPECT_EQ(p().camera.person, 1u) << "applied after start";

  // Play resumes: dropped and made again, not doubled.
  tell("bind attack x");
  p().camera.person = 0;
  player_control::start_user(&p());
  EXPECT_TRUE(bindings(key_code("x")).empty());
  EXPECT_EQ(bindings(key_code("w")).size(), 1u);
  EXPECT_EQ(p().camera.person, 1u);
}

TEST_F(PlayerProfile, AKeyBoundInTheMenuIsSavedAndBindsAgainAtTheNextStart) {
  tell("set user cleo");
  ASSERT_EQ(bindings(key_code("w")).size(), 1u);
  // "customize controls" asks and changes the setting, then play resumes.
  command_line line;
  line.construct();
  line.add("get");
  player_control::send_to_user(&p(), "do_bind_forward", &line);
  EXPECT_STREQ(line.get_text(), "w");
  line.clear();
  line.add("set up");
  player_control::send_to_user(&p(), "do_bind_forward", &line);
  player_control::start_user(&p());
  EXPECT_TRUE(bindings(key_code("w")).empty());
  ASSERT_EQ(bindings(key_code("up")).size(), 1u);
  EXPECT_EQ(bindings(key_code("up"))[0]->id, player_action::forward);

  // The game ends (the profile was saved at the start) and starts again.
  holder.destroy();
  player::release();
  close_registry();
  open_registry();
  build_player();
  tell("set user cleo");
  EXPECT_TRUE(bindings(key_code("w")).empty());
  EXPECT_EQ(bindings(key_code("up")).size(), 1u) << "the key bound in the menu still works";
}

TEST_F(PlayerProfile, ANewNameIsSavedAsACopyIntoTheUserFolderAndStarted) {
  tell("set user anna");
  tell("set user bob");
  EXPECT_STREQ(p().control.user_file_name, "user_bob.vesk");
  EXPECT_EQ(files_in(user_folder), std::vector<std::string>{"user_bob.vesk"}) << "no temporary file is left";
  std::vector<std::string> shipped = files_in(folder + "game");
  std::sort(shipped.begin(), shipped.end());
  EXPECT_EQ(shipped, (std::vector<std::string>{"user_anna.vesk", "user_cleo.vesk"})) << "the game's folder is only read";
  EXPECT_EQ(bindings(key_code("w")).size(), 1u) << "bob's copy binds as anna's";

  // The saved copy is what the next start reads.
  holder.destroy();
  player::release();
  close_registry();
  open_registry();
  build_player();
  EXPECT_TRUE(bindings(key_code("w")).empty()) << "a rebuilt player has no user";
  tell("set user bob");
  EXPECT_EQ(bindings(key_code("w")).size(), 1u);
  EXPECT_EQ(p().camera.person, 1u);
}

TEST_F(PlayerProfile, NamesThatCouldNotBeTypedAreRefusedAndAFirstUserNeedsAFile) {
  tell("set user anna");
  for (const char* name : {"../anna", "Anna", "a/b", "averyveryverylongname"}) {
    tell((std::string("set user ") + name).c_str());
    EXPECT_STREQ(p().control.user_name, "anna") << name;
  }
  EXPECT_TRUE(files_in(user_folder).empty());
  // A rebuilt player has no user.
  player::release();
  command create[2] = {command_word(std::int32_t{msg_chunk_create}), 0};
  player::chunk(&p().chunk_point, create);
  EXPECT_FATAL("E4450", "player control:: set_user: Nincs még a user-nek \\(nobody\\) project file-ja",
               tell("set user nobody"));
}

TEST_F(PlayerProfile, TheUserSelectorIsToldEachNewUserAndSaved) {
  EXPECT_FATAL("E4453", "set_user_selector: Nem tudtuk betölteni a user kiválasztó chunk-ot: users.vesk/none !",
               tell("set user_selector users.vesk/none"));
  tell("set user_selector users.vesk/selector");
  tell("set user anna");
  const std::string saved = vesk_test::read_file(user_folder + "users.vesk");
  EXPECT_NE(saved.find("anna"), std::string::npos) << "the selector's message holds the name";
}

TEST_F(PlayerProfile, ScreenshotNumbersCountFromZeroAndAHardwareShotUsesItsOwn) {
  // With OpenGL in force and on nothing is written, but the number is used up.
  const std::uint32_t engine = hardengine_control.engine;
  const std::uint32_t on = hardengine_control.opengl.on;
  hardengine_control.engine = 2;
  hardengine_control.opengl.on = 1;
  key(msg_control_down, player_action::screenshot);
  key(msg_control_down, player_action::screenshot);
  hardengine_control.engine = engine;
  hardengine_control.opengl.on = on;
  EXPECT_EQ(p().control.hardware_shot_counter, 2u);
  EXPECT_EQ(p().control.software_shot_counter, 0u);
  EXPECT_TRUE(files_in(user_folder + "shot").empty());

  for (int i = 0; i < 3; ++i) key(msg_control_down, player_action::screenshot);
  EXPECT_EQ(p().control.software_shot_counter, 3u);
  const std::vector<std::string> shots = files_in(user_folder + "shot");
  for (const char* name : {"vesk_00.bif", "vesk_00.raw", "vesk_01.raw", "vesk_02.bif", "vesk_02.raw"})
    EXPECT_NE(std::find(shots.begin(), shots.end(), name), shots.end()) << name;
  const std::string header = vesk_test::read_file(user_folder + "shot/vesk_00.bif");
  EXPECT_NE(header.find("filename vesk_00.raw"), std::string::npos) << header;
  EXPECT_EQ(vesk_test::read_file(user_folder + "shot/vesk_00.raw").size(),
            std::size_t(screen_width) * screen_height * 3);
}

}  // namespace
