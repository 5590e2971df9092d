// Fuzzes the field readers: the first byte chooses the form, the rest is a
// chunk's data; every reader runs from where the one before it stopped, each
// to its end or to its report.
#include <cstring>

#include "project_fuzz_support.h"

namespace {

std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzz_support;
  if (size < 1) return 0;
  std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  bool text = (data[0] & 1) != 0;
  start();
  if (text) {
    put_file("vesk_fuzz_fields.vesk", "text\r\n" + body);
  } else {
    std::string name(32, '\0');
    name[0] = 'c';
    // Type 16 has a loader, so the chunk keeps its record.
    put_file("vesk_fuzz_fields.vesk", "bin " + le32(static_cast<std::uint32_t>(44 + body.size())) + le32(0) + le32(16) + name + body);
  }
  project_file* file = nullptr;
  if (!guarded([&] {
        file = project_file_control.add_project_file();
        file->set_name("vesk_fuzz_fields.vesk", search_paths);
        file->read_directory();
        if (!text) open_chunk(get_chunk(file, 0));
      })) {
    std::int32_t l = 0, b = 0;
    float f = 0, v[3] = {}, list[5] = {};
    char s[34] = {};
    char small[6] = {};
    guarded([&] { file->read_long("id", &l); });
    guarded([&] { file->read_float("radius", &f); });
    guarded([&] { file->read_vector("place", v); });
    guarded([&] { file->read_float_list("list", list, 5); });
    if (text) {
      guarded([&] { file->read_ascii("name", s, 32); });
      guarded([&] { file->read_bool("on", &b); });
      guarded([&] { file->read_ascii(nullptr, small, 5); });
      guarded([&] { file->read_long_ascii("roomchunkid", &l); });
      guarded([&] { file->read_vector_ascii("dir", v); });
      if (std::strlen(s) > 32 || std::strlen(small) > 5) std::abort();
    } else {
      guarded([&] { file->read_string_binary(s, 33); });
      guarded([&] { file->read_vector_binary(v); });
      if (std::strlen(s) > 32) std::abort();
    }
  }
  stop();
  return 0;
}
