// RIFF WAVE reading over the host's chunk reader. Chunks other than "fmt "
// and "data" (such as "LIST" or "fact") are skipped; every size is checked
// against its parent chunk and the end of the file before it is used.
#include "platform/wave_file.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t id_wave = host_fourcc('W', 'A', 'V', 'E');
constexpr std::uint32_t id_fmt = host_fourcc('f', 'm', 't', ' ');
constexpr std::uint32_t id_data = host_fourcc('d', 'a', 't', 'a');

// Lets each failing step release everything and return in one statement; format may be null, which
// free accepts.
int fail_open(host_mmio* handle, wave_format_record* format) {
  std::free(format);
  host_mmio_close(handle);
  return 0;
}

}  // namespace

// Takes over the handle: every failure closes it, even when out or format is null. On success out
// holds the handle and *format the record, both to be released through wave_close.
int wave_open_handle(host_mmio* handle, wave_open_file* out, wave_format_record** format) {
  if (!handle) return 0;
  if (!out || !format) return fail_open(handle, nullptr);
  *format = nullptr;
  host_mmio_chunk riff{};
  riff.form_type = id_wave;
  if (host_mmio_descend(handle, &riff, nullptr, host_mmio_findriff) != 0) return fail_open(handle, nullptr);
  host_mmio_chunk fmt{};
  fmt.id = id_fmt;
  if (host_mmio_descend(handle, &fmt, &riff, host_mmio_findchunk) != 0) return fail_open(handle, nullptr);
  // The first 16 bytes are the fields common to all formats, copied as one piece into the record.
  if (fmt.size < 16) return fail_open(handle, nullptr);
  std::uint8_t head[16];
  if (host_mmio_read(handle, head, 16) != 16) return fail_open(handle, nullptr);
  std::uint16_t tag;
  std::memcpy(&tag, head, 2);
  std::uint16_t extra = 0;
  // Tag 1 is PCM, which carries no extra count, so extra stays 0 and any further bytes of the
  // chunk are skipped by the ascend.
  if (tag != 1) {
    // The extra count and the extra bytes must lie inside "fmt ".
    if (fmt.size < 18) return fail_open(handle, nullptr);
    if (host_mmio_read(handle, &extra, 2) != 2) return fail_open(handle, nullptr);
    // With a chunk of 50 bytes, 32 extra bytes fit exactly (18 + 32) and 33 are refused. The sum
    // is unsigned int, so a 16-bit count cannot wrap it.
    if (18u + extra > fmt.size) return fail_open(handle, nullptr);
  }
  // Record and extra bytes share one block, so a single free releases both.
  auto* record = static_cast<wave_format_record*>(std::calloc(1, sizeof(wave_format_record) + extra));
  if (!record) return fail_open(handle, nullptr);
  std::memcpy(record, head, 16);
  record->extra_size = extra;
  if (extra && host_mmio_read(handle, reinterpret_cast<std::uint8_t*>(record) + sizeof(wave_format_record),
                              extra) != extra) {
    return fail_open(handle, record);
  }
  if (host_mmio_ascend(handle, &fmt) != 0) return fail_open(handle, record);
  out->file = handle;
  out->riff = riff;
  *format = record;
  return 1;
}

int wave_open(const char* name, wave_open_file* out, wave_format_record** format) {
  if (!name) return 0;
  return wave_open_handle(host_mmio_open(name), out, format);
}

namespace {

// Finds "data" from the start of the RIFF data; the position is left at the
// chunk's first byte. The descent checks that it lies inside the file.
int find_data(wave_open_file* file, host_mmio_chunk* chunk) {
  host_mmio* h = file->file;
  // The RIFF data begins with the four-byte form type "WAVE", and the first chunk follows it.
  // Seeking there each time makes the search independent of earlier reads and finds "data" even
  // when it precedes "fmt ".
  if (host_mmio_seek(h, file->riff.data_offset + 4) < 0) return 0;
  *chunk = host_mmio_chunk{};
  chunk->id = id_data;
  return host_mmio_descend(h, chunk, &file->riff, host_mmio_findchunk) == 0 ? 1 : 0;
}

}  // namespace

// Once the arguments are accepted, a failure leaves *data null and *size 0. On success the caller
// owns the bytes and frees them with free or wave_free; the file stays open either way.
int wave_read_data(wave_open_file* file, std::uint8_t** data, std::uint32_t* size) {
  if (!file || !file->file || !data || !size) return 0;
  *data = nullptr;
  *size = 0;
  host_mmio* h = file->file;
  host_mmio_chunk chunk{};
  if (!find_data(file, &chunk) || chunk.size > wave_data_limit) return 0;
  // malloc(0) may return null, which would look like a failure. An empty chunk therefore gets one
  // byte and succeeds with size 0.
  auto* bytes = static_cast<std::uint8_t*>(std::malloc(chunk.size ? chunk.size : 1));
  if (!bytes) return 0;
  host_mmio_info info{};
  if (host_mmio_get_info(h, &info) != 0) {
    std::free(bytes);
    return 0;
  }
  std::uint32_t done = 0;
  while (done < chunk.size) {
    if (info.next == info.end_read) {
      // A buffer still empty after the advance means the file ended early. Without this test the
      // loop would copy 0 bytes forever.
      if (host_mmio_advance(h, &info) != 0 || info.next == info.end_read) {
        std::free(bytes);
        return 0;
      }
    }
    std::uint32_t n = static_cast<std::uint32_t>(info.end_read - info.next);
    // The buffer can reach past the chunk: for 10000 bytes and an 8192-byte buffer, the second
    // round copies only 1808.
    if (n > chunk.size - done) n = chunk.size - done;
    std::memcpy(bytes + done, info.next, n);
    info.next += n;
    done += n;
  }
  *data = bytes;
  *size = chunk.size;
  return 1;
}

// Clearing file->file makes a second close harmless to the handle. The format pointer is passed by
// value, so the caller's copy dangles afterwards.
void wave_close(wave_open_file* file, wave_format_record* format) {
  std::free(format);
  if (file && file->file) {
    host_mmio_close(file->file);
    file->file = nullptr;
  }
}

void wave_free(std::uint8_t* data, wave_format_record* format) {
  std::free(data);
  std::free(format);
}

namespace {

// The caller's outputs are written only after the whole file has been read, so a failed load
// leaves them as they were.
int load_opened(int opened, wave_open_file* file, wave_format_record* record, std::uint8_t** data,
                std::uint32_t* size, wave_format_record** format) {
  if (!opened) return 0;
  std::uint8_t* bytes = nullptr;
  std::uint32_t count = 0;
  if (!wave_read_data(file, &bytes, &count)) {
    wave_close(file, record);
    return 0;
  }
  // Null keeps the record alive, since it passes to the caller with the data.
  wave_close(file, nullptr);
  *data = bytes;
  *size = count;
  *format = record;
  return 1;
}

}  // namespace

int wave_load_file(const char* name, std::uint8_t** data, std::uint32_t* size, wave_format_record** format) {
  if (!data || !size || !format) return 0;
  wave_open_file file{};
  wave_format_record* record = nullptr;
  int opened = wave_open(name, &file, &record);
  return load_opened(opened, &file, record, data, size, format);
}

int wave_load_memory(const void* bytes, std::size_t length, std::uint8_t** data, std::uint32_t* size,
                     wave_format_record** format) {
  if (!data || !size || !format) return 0;
  wave_open_file file{};
  wave_format_record* record = nullptr;
  // A null handle from a failed open needs no check here, as wave_open_handle answers 0 for it.
  int opened = wave_open_handle(host_mmio_open_memory(bytes, length), &file, &record);
  return load_opened(opened, &file, record, data, size, format);
}

int wave_is_pcm(const char* name) {
  wave_open_file file{};
  wave_format_record* record = nullptr;
  if (!wave_open(name, &file, &record)) return 0;
  host_mmio_chunk data{};
  // The data chunk is located and its size compared with the limit, but no samples are read. A PCM
  // file whose data is absent or too large therefore also gives 0.
  int pcm = record->format_tag == 1 && find_data(&file, &data) && data.size <= wave_data_limit ? 1 : 0;
  wave_close(&file, record);
  return pcm;
}
