// The "sound/soundlist" parser on arbitrary text: bounded fields, no spill
// between fields, every accepted name relative and without "..".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/sound_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
  sound_list_class list{};
  list.parse(reinterpret_cast<const char*>(bytes), length, nullptr);
  for (sound_unit_class* s = list.first; s; s = s->next) {
    if (std::strlen(s->id) > sound_list_id_limit || std::strlen(s->file_name) > sound_list_name_limit) std::abort();
    if (!sound_list_name_allowed(s->file_name)) std::abort();
    if (list.find(s->id) == nullptr) std::abort();
  }
  list.clear();
  return 0;
}
