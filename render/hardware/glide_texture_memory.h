// The Glide card's texture memory, managed by the program: a list of blocks
// over both texture units (split where a unit passes 2 MB), best-fit
// placement that evicts the smallest resident texture large enough when no
// free block is, merging of free neighbours, and the statistics' counters;
// also each texture's Glide level of detail and aspect. It does not draw or
// choose textures: the Glide engine calls it. Game thread only.
#pragma once

#include <cstdint>

#include "core/memory_fix.h"
#include "platform/glide_api.h"

struct glide_texture_block;

// The Glide fields of a texture record (the texture holds one).
struct glide_texture {
  GrLOD_t large_lod;
  GrLOD_t small_lod;  // always the large one: no mipmaps
  GrAspectRatio_t aspect;
  glide_texture_block* card_block;  // null while not on the card
  FxU32 memory_need;  // bytes, set when placed
  const void* pixels;  // the 16-bit 5:5:5 store handed to the card
};

// One contiguous range of card texture memory, in address order: the
// regions of texture unit 0, then those of unit 1.
struct glide_texture_block {
  std::uint32_t free;  // 1 free, 0 occupied
  glide_texture* texture;  // the occupant while occupied
  std::int32_t region;  // blocks merge only inside one region
  std::int32_t tmu;  // 0 or 1
  std::uint32_t start;  // card address of the first byte
  std::int32_t size;  // bytes
  glide_texture_block* previous;
  glide_texture_block* next;
};

constexpr std::uint32_t glide_region_boundary = 0x200000;  // 2 MB
constexpr std::int32_t glide_block_pool_allocation = 32000;

struct glide_texture_memory_state {
  std::uint32_t built;  // 1 once the block list exists
  std::uint32_t pool_made;
  memory_fix pool;  // glide_texture_block records under the global memory
  glide_texture_block* list;  // the first block
};
extern glide_texture_memory_state glide_texture_memory;

// The pool (the engine's defaults) and forgetting everything (its shutdown).
void glide_texture_memory_init();
void glide_texture_memory_shutdown();
// The block list behind the light map tile at the bottom of unit 0 (the
// engine's first successful switch-on).
void glide_texture_memory_build(std::uint32_t tile_address, GrTexInfo* tile);

// The texture's level of detail and aspect from its sizes (every new texture).
void glide_build_texture(glide_texture* t, std::int32_t x_size, std::int32_t y_size);
// The fields of the one texel that a face without a texture is drawn with:
// a 1 x 1 texture at the smallest level of detail, as `pixels` holds.
constexpr glide_texture glide_one_texel(const void* pixels) {
  return glide_texture{GR_LOD_1, GR_LOD_1, GR_ASPECT_1x1, nullptr, 0, pixels};
}
// Puts the texture on the card when the engine is on and it is not there.
void glide_use_texture(glide_texture* t, std::uint32_t engine_on);
// Gives the texture's block back (dropping the hardware copies, release).
void glide_free_texture_of(glide_texture* t);
// The block operation behind it; a block already free is fatal (E3008).
void glide_free_texture(glide_texture_block* block);
// Free bytes, smallest and largest free block per unit; the last block's
// unit and start when it is free (else 0 and -1).
void glide_texture_memory_statistics(std::int32_t* last_tmu, std::int32_t* last_start, std::int32_t* free0,
                                     std::int32_t* smallest0, std::int32_t* largest0, std::int32_t* free1,
                                     std::int32_t* smallest1, std::int32_t* largest1);
// The texture's card descriptor: its levels, aspect, ARGB 1555 and pixels.
GrTexInfo glide_texture_descriptor(const glide_texture* t);
