// The user folder: named from VESK_USER_DIR, XDG_DATA_HOME or the home
// folder in that order, and made with its missing parents (mode 0700) when
// the game writes; a path that cannot be named or made is fatal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/user_folder.h"
#include "report_capture.h"
#include "test_temp.h"

namespace {

constexpr const char* variables[] = {"VESK_USER_DIR", "XDG_DATA_HOME", "HOME"};

// Keeps the three variables and gives them back, then names the folder again.
class UserFolder : public ::testing::Test {
 protected:
  std::optional<std::string> saved[3];

  void SetUp() override {
    for (int i = 0; i < 3; ++i)
      if (const char* value = std::getenv(variables[i])) saved[i] = value;
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) {
      if (saved[i])
        setenv(variables[i], saved[i]->c_str(), 1);
      else
        unsetenv(variables[i]);
    }
    user_folder_resolve();
  }
  // Sets the variables (null: unset) and names the folder.
  static std::string resolve(const char* own, const char* data, const char* home) {
    const char* values[] = {own, data, home};
    for (int i = 0; i < 3; ++i) {
      if (values[i])
        setenv(variables[i], values[i], 1);
      else
        unsetenv(variables[i]);
    }
    user_folder_resolve();
    return user_folder_path();
  }
  static int mode(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
  }
};

TEST_F(UserFolder, TheFirstVariableThatNamesAFolderWins) {
  const std::string too_long(user_folder_path_size, 'a');
  struct row {
    const char* own;
    const char* data;
    const char* home;
    std::string expected;
  } rows[] = {
      {"/u/own", "/u/data", "/u/home", "/u/own/"},
      {"/u/own/", nullptr, nullptr, "/u/own/"},
      {"relative/own", nullptr, nullptr, "relative/own/"},
      {nullptr, "/u/data", "/u/home", "/u/data/vesk/"},
      {"", "/u/data/", "/u/home", "/u/data/vesk/"},
      // A relative XDG_DATA_HOME does not count.
      {nullptr, "data", "/u/home", "/u/home/.local/share/vesk/"},
      {nullptr, "", "/u/home", "/u/home/.local/share/vesk/"},
      {too_long.c_str(), nullptr, "/u/home", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.own ? r.own : "-").substr(0, 20) + " " + (r.data ? r.data : "-") + " " +
                 (r.home ? r.home : "-"));
    EXPECT_EQ(resolve(r.own, r.data, r.home), r.expected);
  }
  // Without HOME the account's home folder stands in.
  EXPECT_NE(resolve(nullptr, nullptr, nullptr).find("/.local/share/vesk/"), std::string::npos);
}

TEST_F(UserFolder, WritingMakesTheMissingFoldersPrivateAndLeavesTheOthersAsTheyAre) {
  const std::string base = vesk_test::make_temp_folder("user_folder");
  chmod(base.c_str(), 0755);
  resolve(nullptr, (base + "/data/deeper").c_str(), nullptr);
  EXPECT_EQ(std::string(user_folder_for_write()), base + "/data/deeper/vesk/");
  EXPECT_EQ(mode(base), 0755);
  for (const char* made : {"/data", "/data/deeper", "/data/deeper/vesk"}) {
    SCOPED_TRACE(made);
    EXPECT_EQ(mode(base + made), 0700);
  }
  // Once it is there, writing again changes nothing.
  chmod((base + "/data/deeper/vesk").c_str(), 0750);
  EXPECT_EQ(std::string(user_folder_for_write()), base + "/data/deeper/vesk/");
  EXPECT_EQ(mode(base + "/data/deeper/vesk"), 0750);
}

TEST_F(UserFolder, AFolderThatCannotBeNamedOrMadeIsFatal) {
  const std::string base = vesk_test::make_temp_folder("user_folder");
  vesk_test::write_file(base + "/file", "x");
  resolve((base + "/file/vesk").c_str(), nullptr, nullptr);
  const std::string in_the_way = "not a folder: " + base +
                                 "/file: Not a directory (VESK_USER_DIR, XDG_DATA_HOME or HOME names the user folder)";
  EXPECT_FATAL_END("user folder", in_the_way.c_str(), nullptr, user_folder_for_write());
  resolve(std::string(user_folder_path_size, 'a').c_str(), nullptr, nullptr);
  EXPECT_FATAL_END("user folder",
                   "no user folder for the files the game writes: set VESK_USER_DIR, XDG_DATA_HOME or HOME", nullptr,
                   user_folder_for_write());
}

}  // namespace
