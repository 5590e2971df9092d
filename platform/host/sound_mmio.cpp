// Buffered RIFF reading over a stdio file or a memory block.
#include "platform/host/sound_mmio.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/file.h"

namespace {
constexpr int buffer_size = 8192;
}

// Reads from exactly one source, file or memory, through the same buffer. The file is owned and
// closed with the handle; the memory block is borrowed.
struct host_mmio {
  std::FILE* file;
  const std::uint8_t* memory;
  std::int64_t size;
  // File offset of buffer[0], and the valid bytes and read index in it.
  std::int64_t buffer_start;
  int buffer_fill;
  int buffer_index;
  std::uint8_t buffer[buffer_size];
};

namespace {

// The logical read position. The stdio file's own position runs ahead by what is buffered, so it
// is not used for this.
std::int64_t position(const host_mmio* h) { return h->buffer_start + h->buffer_index; }

// Refills the buffer from the current position; the bytes now available.
int refill(host_mmio* h) {
  // Taken before the fields below are reset, since it is computed from them. Clearing the fill
  // first also leaves a valid empty buffer if the end is reached or the seek fails.
  std::int64_t at = position(h);
  h->buffer_start = at;
  h->buffer_index = 0;
  h->buffer_fill = 0;
  if (at >= h->size) return 0;
  std::int64_t want = h->size - at < buffer_size ? h->size - at : buffer_size;
  if (h->memory) {
    std::memcpy(h->buffer, h->memory + at, static_cast<std::size_t>(want));
    h->buffer_fill = static_cast<int>(want);
  } else {
    if (std::fseek(h->file, static_cast<long>(at), SEEK_SET) != 0) return 0;
    h->buffer_fill = static_cast<int>(std::fread(h->buffer, 1, static_cast<std::size_t>(want), h->file));
  }
  return h->buffer_fill;
}

// Puts the bytes together in RIFF's little-endian order, independent of the host's byte order and
// of alignment.
std::uint32_t read_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads the header at the current position; checks that it and the chunk's
// data lie within limit.
std::int32_t read_header(host_mmio* h, host_mmio_chunk* chunk, std::int64_t limit) {
  std::int64_t at = position(h);
  if (at + 8 > limit) return host_mmioerr_chunknotfound;
  std::uint8_t header[12];
  if (host_mmio_read(h, header, 8) != 8) return host_mmioerr_cannotread;
  chunk->id = read_u32(header);
  chunk->size = read_u32(header + 4);
  chunk->form_type = 0;
  chunk->data_offset = at + 8;
  // Writers that stream a RIFF file leave its size at 0 or 0xFFFFFFFF; the
  // file's length stands in for it (its chunks are still checked).
  if (chunk->id == host_fourcc('R', 'I', 'F', 'F') && (chunk->size == 0 || chunk->size == 0xFFFFFFFFu) &&
      limit - chunk->data_offset <= static_cast<std::int64_t>(UINT32_MAX)) {
    chunk->size = static_cast<std::uint32_t>(limit - chunk->data_offset);
  }
  // Added in 64 bits, so a huge size in a damaged file cannot wrap round and pass the test.
  if (chunk->data_offset + static_cast<std::int64_t>(chunk->size) > limit) return host_mmioerr_badsize;
  if (chunk->id == host_fourcc('R', 'I', 'F', 'F') || chunk->id == host_fourcc('L', 'I', 'S', 'T')) {
    // The form type is part of the chunk's data and counts in its size, yet data_offset stays in
    // front of it. After this read the position is at the first inner chunk, 4 bytes past
    // data_offset.
    if (chunk->size < 4) return host_mmioerr_badsize;
    if (host_mmio_read(h, header + 8, 4) != 4) return host_mmioerr_cannotread;
    chunk->form_type = read_u32(header + 8);
  }
  return 0;
}

}  // namespace

host_mmio* host_mmio_open(const char* name) {
  if (!name) return nullptr;
  std::FILE* f = open_data_file(name, "rb");
  if (!f) return nullptr;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return nullptr;
  }
  auto* h = new (std::nothrow) host_mmio{};
  if (!h) {
    std::fclose(f);
    return nullptr;
  }
  h->file = f;
  h->size = size;
  return h;
}

// The block is not copied, so it must outlive the handle. Null with size 0 is accepted and behaves
// as an empty file.
host_mmio* host_mmio_open_memory(const void* data, std::size_t size) {
  if (!data && size) return nullptr;
  auto* h = new (std::nothrow) host_mmio{};
  if (!h) return nullptr;
  h->memory = static_cast<const std::uint8_t*>(data);
  h->size = static_cast<std::int64_t>(size);
  return h;
}

void host_mmio_close(host_mmio* h) {
  if (!h) return;
  if (h->file) std::fclose(h->file);
  delete h;
}

// Returns fewer bytes than asked at the end of the data or on a read error, and -1 only for bad
// arguments. Reads longer than the buffer are served by repeated refills.
std::int32_t host_mmio_read(host_mmio* h, void* dest, std::int32_t bytes) {
  if (!h || bytes < 0 || (!dest && bytes)) return -1;
  auto* out = static_cast<std::uint8_t*>(dest);
  std::int32_t done = 0;
  while (done < bytes) {
    if (h->buffer_index >= h->buffer_fill && refill(h) == 0) break;
    int n = h->buffer_fill - h->buffer_index;
    if (n > bytes - done) n = bytes - done;
    std::memcpy(out + done, h->buffer + h->buffer_index, static_cast<std::size_t>(n));
    h->buffer_index += n;
    done += n;
  }
  return done;
}

std::int64_t host_mmio_seek(host_mmio* h, std::int64_t offset) {
  if (!h || offset < 0 || offset > h->size) return -1;
  // A target within the buffered bytes, or right behind them, just moves the index. Any other
  // target empties the buffer, and the next read fetches from there.
  if (offset >= h->buffer_start && offset <= h->buffer_start + h->buffer_fill) {
    h->buffer_index = static_cast<int>(offset - h->buffer_start);
  } else {
    h->buffer_start = offset;
    h->buffer_fill = 0;
    h->buffer_index = 0;
  }
  return offset;
}

// Searches forward from the current position, within the parent if one is given. On entry chunk
// holds the wanted id or form type; it is overwritten only on a match, which leaves the position
// at the chunk's contents. A failed search does not move the position back.
std::int32_t host_mmio_descend(host_mmio* h, host_mmio_chunk* chunk, const host_mmio_chunk* parent,
                               std::uint32_t flags) {
  if (!h || !chunk) return host_mmioerr_chunknotfound;
  std::int64_t limit = h->size;
  if (parent) {
    std::int64_t parent_end = parent->data_offset + static_cast<std::int64_t>(parent->size);
    if (parent_end < limit) limit = parent_end;
  }
  std::uint32_t want_id = chunk->id;
  std::uint32_t want_form = chunk->form_type;
  for (;;) {
    host_mmio_chunk found{};
    std::int32_t r = read_header(h, &found, limit);
    if (r != 0) return r;
    bool match = true;
    if (flags & host_mmio_findriff) {
      match = found.id == host_fourcc('R', 'I', 'F', 'F') && found.form_type == want_form;
    } else if (flags & host_mmio_findchunk) {
      match = found.id == want_id;
    }
    if (match) {
      *chunk = found;
      return 0;
    }
    // A RIFF search looks at the first header only; a chunk search goes on to the next sibling.
    if (flags & host_mmio_findriff) return host_mmioerr_chunknotfound;
    if (host_mmio_ascend(h, &found) != 0) return host_mmioerr_chunknotfound;
  }
}

// Moves behind the chunk from wherever the position is. Odd-sized data is followed by a pad byte:
// data at 20 with size 5 ends at 25, so the next header is at 26.
std::int32_t host_mmio_ascend(host_mmio* h, const host_mmio_chunk* chunk) {
  if (!h || !chunk) return host_mmioerr_cannotseek;
  std::int64_t end = chunk->data_offset + static_cast<std::int64_t>(chunk->size);
  if (end > h->size) return host_mmioerr_cannotseek;
  // The pad byte behind an odd-sized chunk may be missing at the end of the file.
  if ((chunk->size & 1) && end < h->size) ++end;
  return host_mmio_seek(h, end) < 0 ? host_mmioerr_cannotseek : 0;
}

// Exposes the handle's own buffer for reading without a copy. Right after opening it is empty, so
// both pointers are equal and the caller has to advance first.
std::int32_t host_mmio_get_info(host_mmio* h, host_mmio_info* info) {
  if (!h || !info) return host_mmioerr_cannotread;
  info->next = h->buffer + h->buffer_index;
  info->end_read = h->buffer + h->buffer_fill;
  return 0;
}

std::int32_t host_mmio_advance(host_mmio* h, host_mmio_info* info) {
  if (!h || !info) return host_mmioerr_cannotread;
  // Everything up to info->next has been used.
  std::ptrdiff_t used = info->next - h->buffer;
  // Rejects a pointer outside the valid bytes, which would put the read position wrong.
  if (used < 0 || used > h->buffer_fill) return host_mmioerr_cannotread;
  h->buffer_index = static_cast<int>(used);
  // Unused bytes are not lost: with 100 of 8192 bytes used, the refill starts at the 101st. At the
  // end of the data the call still returns 0, and next equal to end_read shows the end.
  refill(h);
  info->next = h->buffer;
  info->end_read = h->buffer + h->buffer_fill;
  return 0;
}
