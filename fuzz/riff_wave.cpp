// The RIFF WAVE reader on arbitrary bytes: it must fail or succeed without
// reading outside the input, and a success must describe what it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  wave_format_record* format = nullptr;
  if (wave_load_memory(bytes, length, &data, &size, &format)) {
    if (!data || !format || size > length) std::abort();
    // Touch every byte of what was given.
    volatile std::uint32_t sum = format->format_tag + format->extra_size;
    for (std::uint32_t i = 0; i < size; ++i) sum = sum + data[i];
    const std::uint8_t* extra = reinterpret_cast<const std::uint8_t*>(format) + sizeof(wave_format_record);
    for (std::uint32_t i = 0; i < format->extra_size; ++i) sum = sum + extra[i];
    wave_free(data, format);
  } else if (data || format) {
    std::abort();
  }
  return 0;
}
