// Reads arbitrary bytes as a command line (separators, embedded NULs and
// all), then builds lines from the same bytes with every add that fits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/command_line.h"
#include "core/keyword_table.h"

namespace {

std::int32_t count_words(void* unit, command_line* line) {
  while (line->next_word() != nullptr) ++*static_cast<int*>(unit);
  return 0;
}

const command_entry table[] = {{"a", count_words}, {"set", count_words}, {nullptr, nullptr}};

void read_all(command_line* line, const std::uint8_t* ops, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    float f = 0.0f;
    std::int32_t l = 0;
    char* rest = nullptr;
    int count = 0;
    switch (ops[i] % 6) {
      case 0: line->next_word(); break;
      case 1: line->next_float(&f); break;
      case 2: line->next_long(&l); break;
      case 3: line->get_rest(&rest); break;
      case 4: line->get_text(); break;
      case 5: line->dispatch(&count, table); break;
    }
    if (line->read_position > line->length || line->length > 259 || line->text[line->length] != '\0')
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Raw text of at most 259 characters, then reading operations.
  command_line line;
  line.construct();
  std::size_t n = size < 259 ? size : 259;
  std::memcpy(line.text, data, n);
  line.text[n] = '\0';
  line.length = static_cast<std::uint32_t>(n);
  read_all(&line, data, size);

  // Building: the bytes taken as words and numbers, each add only when it fits.
  command_line built;
  built.construct();
  for (std::size_t i = 0; i + 4 < size; i += 5) {
    std::uint32_t bits;
    std::memcpy(&bits, data + i + 1, 4);
    switch (data[i] % 3) {
      case 0: {
        char word[8];
        std::size_t w = data[i + 1] % 8;
        std::memcpy(word, data + i + 1, w < 4 ? w : 4);
        word[w < 4 ? w : 4] = '\0';
        if (built.length + std::strlen(word) + 1 < command_line::limit) built.add(word);
        break;
      }
      case 1:
        if (built.length + 12 < command_line::limit) built.add(static_cast<std::int32_t>(bits));
        break;
      case 2: {
        float f;
        std::memcpy(&f, &bits, 4);
        char probe[64];
        int t = std::snprintf(probe, sizeof probe, " %1.10f", static_cast<double>(f));
        if (built.length + 21 < command_line::limit && t > 0 && t <= 21) built.add(f);
        break;
      }
    }
  }
  read_all(&built, data, size);
  return 0;
}
