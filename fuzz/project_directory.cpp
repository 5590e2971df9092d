// Fuzzes the chunk directory reader of both forms (the magic of the input
// decides); a directory that was read must hold bounded names and data
// positions inside the file.
#include <cstring>

#include "project_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzz_support;
  start();
  put_file("vesk_fuzz_directory.vesk", std::string(reinterpret_cast<const char*>(data), size));
  project_file* file = nullptr;
  int failed = guarded([&] {
    file = project_file_control.add_project_file();
    file->set_name("vesk_fuzz_directory.vesk", search_paths);
    file->read_directory();
  });
  if (!failed) {
    // Every record is reachable and bounded.
    std::int32_t count = chunk_directory_count(file);
    for (std::int32_t id = 0; id < count; ++id) {
      chunk* record = get_chunk(file, id);
      if (std::strlen(record->name) > 32 || record->data_position > static_cast<std::uint32_t>(file->file.length))
        std::abort();
    }
  }
  stop();
  return 0;
}
