// Shared by the project file fuzz targets: a fatal end returns to the target
// instead of ending the process, and each input runs on a fresh memory
// system and registry with the input as a project file on disk.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/configuration.h"
#include "core/connect.h"
#include "core/console.h"
#include "core/memory.h"
#include "core/memory_fix.h"
#include "core/memory_simple.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/report.h"

namespace fuzz_support {

// Every report is a clean end of one input: the code on the way holds
// nothing that needs a destructor (an element's busy count that a jump
// leaves raised goes with the memory system), so the jump back leaves
// nothing behind but the list of running sends, forgotten here.
inline std::jmp_buf fatal_return;
inline void return_from_fatal(const char*, const char*) { std::longjmp(fatal_return, 1); }

// Runs step; 1 when it ended in a report.
template <typename Step>
int guarded(Step step) {
  if (setjmp(fatal_return) != 0) {
    fatalerror_happened = 0;
    // The sends that the jump left are over.
    connect_forget_walks();
    return 1;
  }
  step();
  return 0;
}

// The inputs go to a folder of their own, which is the one search path; the
// working folder stays the fuzzer's (it reads and writes its corpus there).
inline std::string work_folder;
inline const char* search_paths[2] = {nullptr, nullptr};

inline void enter_work_folder() {
  if (!work_folder.empty()) return;
  char pattern[] = "/tmp/vesk_fuzz_XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  work_folder = std::string(pattern) + "/";
  std::atexit([] {
    std::remove((work_folder + "vesk_fuzz_directory.vesk").c_str());
    std::remove((work_folder + "vesk_fuzz_fields.vesk").c_str());
    rmdir(work_folder.c_str());
  });
  search_paths[0] = work_folder.c_str();
  fatal_final_clean_hook = return_from_fatal;
}

inline void put_file(const char* name, const std::string& bytes) {
  std::FILE* out = std::fopen((work_folder + name).c_str(), "wb");
  if (!out) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

inline void start() {
  enter_work_folder();
  configuration.set_defaults();
  memory_system_init();
  project_file_control.init();
  project_file_control.set_search_paths(search_paths);
}

inline void stop() {
  guarded([] { project_file_control.destroy(); });
  memory_system_exit();
}

}  // namespace fuzz_support
