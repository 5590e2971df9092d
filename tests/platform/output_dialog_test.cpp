/*
 * Checks the text log behind output_dialog: how numbers are grouped, how lines are joined, what
 * reaches standard output, and what becomes of writes when there is no dialog. The fixtures form a
 * chain around one global: OutputDialogAside swaps it for a fresh value, and OutputDialog creates
 * a dialog on top of that. Tear-down has to run in the reverse order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/console.h"
#include "platform/output_dialog.h"
#include "platform/system_environment.h"

namespace {

TEST(OutputDialogNumbers, GroupsOfThreeDigits) {
  struct row {
    std::int32_t number;
    const char* text;
  };
  // 999 and 1000 lie on either side of the first comma. The last row is written as -2147483647 - 1
  // because 2147483648 does not fit an int; it also has no positive 32-bit counterpart, so a
  // formatter that only negates its input would overflow on it.
  const row rows[] = {
      {0, "0"},           {7, "7"},           {12, "12"},
      {999, "999"},       {1000, "1,000"},    {1001, "1,001"},
      {12345, "12,345"},  {1000000, "1,000,000"}, {1234567, "1,234,567"},
      {1000000000, "1,000,000,000"}, {2147483647, "2,147,483,647"},
      {-1234, "-1,234"},  {-2147483647 - 1, "-2,147,483,648"},
  };
  for (const row& r : rows) {
    // The longest text, "-2,147,483,648", takes 14 characters and a terminator.
    char buffer[32];
    format_number_in_groups(buffer, r.number);
    EXPECT_STREQ(buffer, r.text) << r.number;
  }
}

// The process's own dialog (another test's main window may have made one)
// is set aside and comes back afterwards.
class OutputDialogAside : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = output_dialog;
    output_dialog = {};
  }
  void TearDown() override { output_dialog = saved; }
  output_dialog_class saved{};
};

class OutputDialog : public OutputDialogAside {
 protected:
  void SetUp() override {
    OutputDialogAside::SetUp();
    dialogbox__create();
  }
  void TearDown() override {
    // Has to come before the base tear-down, which overwrites the global and with it this dialog's
    // handle.
    output_dialog.destroy();
    OutputDialogAside::TearDown();
  }
};

TEST_F(OutputDialog, FirstLineHasNoLeadingBreakAndLaterLinesDo) {
  output_dialog.write_line("load new scene (");
  output_dialog.write("level1");
  output_dialog.write(")");
  output_dialog.write_line_number("allocated memory size: ", 1234567);
  output_dialog.write_number(" of ", 1000);
  EXPECT_STREQ(output_dialog.text(), "load new scene (level1)\r\nallocated memory size: 1,234,567 of 1,000");
  // The length counts both characters of the line break but not the terminator.
  EXPECT_EQ(output_dialog.length, static_cast<std::int32_t>(std::strlen(output_dialog.text())));
}

TEST_F(OutputDialog, StdoutGetsTheLinesWithLineFeeds) {
  ::testing::internal::CaptureStdout();
  output_dialog.write_line("ready.");
  output_dialog.write_line("second");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ready.\nsecond");
}

TEST_F(OutputDialog, TheCoreConsoleWritesIntoIt) {
  void (*saved_write)(const char*) = console_write_hook;
  void (*saved_write_line)(const char*) = console_write_line_hook;
  system_environment_install_hooks();
  console_write_line(" - open a project file: ");
  console_write("game.vesk");
  console_write_line("ready.");
  std::string text = output_dialog.text();
  console_write_hook = saved_write;
  console_write_line_hook = saved_write_line;
  EXPECT_EQ(text, " - open a project file: game.vesk\r\nready.");
}

using OutputDialogWithoutDialog = OutputDialogAside;

TEST_F(OutputDialogWithoutDialog, WritesAreDropped) {
  // With a live handle the two writes would be kept and the checks below would test something
  // else.
  ASSERT_EQ(output_dialog.handle, nullptr);
  output_dialog.write_line("lost");
  output_dialog.write_number("lost ", 5);
  EXPECT_EQ(output_dialog.length, 0);
  EXPECT_STREQ(output_dialog.text(), "");
}

}  // namespace
