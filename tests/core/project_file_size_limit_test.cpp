// A save past the process's file size limit (RLIMIT_FSIZE), with SIGXFSZ
// ignored as the programs ignore it: the write fails with the save's report,
// the old file stays and no temporary file is left.
#include <signal.h>
#include <sys/resource.h>

#include "project_file_test_support.h"

namespace project_file_testing {
namespace {

using project_file_size_limit = project_file_test;

TEST_F(project_file_size_limit, a_save_past_the_file_size_limit_is_reported_and_keeps_the_old_file) {
  fields one;
  one.value = 1;
  one.label = "one";
  saved[0] = one;
  project_file* file = open_bytes("src.vesk", text_file({{"0", "object2", "one", ""}}));
  put_file("out.vesk", "old");
  file->set_name_for_write("out.vesk", nullptr);
  EXPECT_REPORT(file_report("write_directory: A project file-t nem tudtuk kiirni !", "out.vesk").c_str(), code_star, {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    file->save(project_file_binary);
  });
  EXPECT_EQ(get_file("out.vesk"), "old");
  EXPECT_FALSE(exists("out.vesk.tmp"));
}

}  // namespace
}  // namespace project_file_testing
