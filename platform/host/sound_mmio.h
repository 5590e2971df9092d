// Our stand-in for the multimedia file functions: buffered reading of RIFF
// files chunk by chunk. Sizes from the file are never trusted: a chunk whose
// header or data reaches past its parent or past the end of the file is an
// error. A RIFF size of 0 or 0xFFFFFFFF (left by streaming writers) is taken
// to be the rest of the file. Files are opened with the core's open_data_file
// (regular files only). Results: 0 on success, non-zero on failure (reads:
// bytes or -1). No shared state: a handle belongs to the thread that opened it.
#pragma once

#include <cstddef>
#include <cstdint>

struct host_mmio;

constexpr std::uint32_t host_fourcc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

// A chunk: id, size of its data, form type (RIFF and LIST only) and the file
// offset of its data (the form type is the first 4 bytes of the data).
struct host_mmio_chunk {
  std::uint32_t id;
  std::uint32_t size;
  std::uint32_t form_type;
  std::int64_t data_offset;
};

constexpr std::uint32_t host_mmio_findchunk = 0x10;
constexpr std::uint32_t host_mmio_findriff = 0x20;

// The file's buffer: bytes from next up to end_read are read and not yet used.
struct host_mmio_info {
  const std::uint8_t* next;
  const std::uint8_t* end_read;
};

constexpr std::int32_t host_mmioerr_cannotopen = 257;
constexpr std::int32_t host_mmioerr_cannotread = 259;
constexpr std::int32_t host_mmioerr_cannotseek = 261;
constexpr std::int32_t host_mmioerr_chunknotfound = 265;
constexpr std::int32_t host_mmioerr_badsize = 266;

// Opens a file for reading with an internal buffer; null when it cannot.
host_mmio* host_mmio_open(const char* name);
// Reads from memory that outlives the handle.
host_mmio* host_mmio_open_memory(const void* data, std::size_t size);
void host_mmio_close(host_mmio* h);

// Bytes read (fewer at the end of the file), or -1.
std::int32_t host_mmio_read(host_mmio* h, void* dest, std::int32_t bytes);
// Absolute seek; the new position, or -1 when outside the file.
std::int64_t host_mmio_seek(host_mmio* h, std::int64_t offset);

// Reads the chunk header at the current position into chunk. With
// host_mmio_findriff the chunk must be "RIFF" with chunk->form_type as its
// form type; with host_mmio_findchunk chunks are skipped until one with
// chunk->id. Inside a parent the search ends at the parent's end. Leaves the
// position at the chunk's data (behind the form type for RIFF and LIST).
std::int32_t host_mmio_descend(host_mmio* h, host_mmio_chunk* chunk, const host_mmio_chunk* parent,
                               std::uint32_t flags);
// Moves to the byte behind the chunk (and its pad byte).
std::int32_t host_mmio_ascend(host_mmio* h, const host_mmio_chunk* chunk);

// Direct access to the buffer; advance refills it at the current position.
std::int32_t host_mmio_get_info(host_mmio* h, host_mmio_info* info);
std::int32_t host_mmio_advance(host_mmio* h, host_mmio_info* info);
