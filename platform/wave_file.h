// RIFF WAVE reading: the format record and the sample data of a WAVE file.
// Every function answers 1 on success and 0 on failure. No shared state: the
// sound list calls them on the window thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host/sound_host.h"
#include "platform/host/sound_mmio.h"

// The format record: the 16 bytes of "fmt ", the extra count, the extra bytes.
using wave_format_record = host_wave_format;

// The largest sample data a sound may have (64 MiB); a larger file is
// neither listed nor loaded.
constexpr std::uint32_t wave_data_limit = 64u * 1024u * 1024u;

// An open WAVE file: the handle and its RIFF chunk.
struct wave_open_file {
  host_mmio* file;
  host_mmio_chunk riff;
};

// Opens the file and reads its format: positioned behind "fmt ".
int wave_open(const char* name, wave_open_file* out, wave_format_record** format);
// The same over an already opened handle (taken over: closed on failure).
int wave_open_handle(host_mmio* handle, wave_open_file* out, wave_format_record** format);
// Finds "data" in the RIFF chunk and reads it whole into new memory (not
// when it is larger than wave_data_limit).
int wave_read_data(wave_open_file* file, std::uint8_t** data, std::uint32_t* size);
// Frees the format record (when given) and closes the file.
void wave_close(wave_open_file* file, wave_format_record* format);
// Open, read data, close; on failure nothing stays allocated.
int wave_load_file(const char* name, std::uint8_t** data, std::uint32_t* size, wave_format_record** format);
int wave_load_memory(const void* bytes, std::size_t length, std::uint8_t** data, std::uint32_t* size,
                     wave_format_record** format);
// 1 when the file opens as a WAVE file with format tag 1 (PCM) whose "data"
// chunk is there and at most wave_data_limit bytes.
int wave_is_pcm(const char* name);
// Frees what a load gave.
void wave_free(std::uint8_t* data, wave_format_record* format);
