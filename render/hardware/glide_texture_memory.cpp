/*
 * Shares out the card's texture memory as a linked list of blocks and loads textures into them.
 * glide_build_texture sets a texture's level and aspect; glide_use_texture computes its size from
 * these and picks a block, which place splits and fills. glide_free_texture undoes this and joins
 * free neighbours. A block's texture and that texture's card_block point at each other and must
 * change together, and two free blocks of one region never stay side by side.
 */
#include "render/hardware/glide_texture_memory.h"

#include "core/report.h"
#include "platform/glide_link.h"

glide_texture_memory_state glide_texture_memory = {};

namespace {

[[noreturn]] void fail(const char* code, const char* message) {
  fatal_report("hardengine", "glide_interface", code, message);
}

glide_texture_block* new_block(std::int32_t region, std::int32_t tmu, std::uint32_t start, std::uint32_t end) {
  auto* block = static_cast<glide_texture_block*>(glide_texture_memory.pool.create());
  *block = glide_texture_block{1, nullptr, region, tmu, start, static_cast<std::int32_t>(end - start), nullptr, nullptr};
  return block;
}

// With at null the block becomes the whole list, so that form is only for an empty list. Callers
// choose the position that keeps address order.
void link_after(glide_texture_block* at, glide_texture_block* block) {
  block->previous = at;
  block->next = at != nullptr ? at->next : nullptr;
  if (at != nullptr) {
    if (at->next != nullptr) at->next->previous = block;
    at->next = block;
  } else {
    glide_texture_memory.list = block;
  }
}

// The record returns to the pool here, so whatever is needed from it must be read before the call.
void unlink_block(glide_texture_block* block) {
  if (block->previous != nullptr) {
    block->previous->next = block->next;
  } else {
    glide_texture_memory.list = block->next;
  }
  if (block->next != nullptr) block->next->previous = block->previous;
  glide_texture_memory.pool.release(block);
}

// The blocks of one unit from start to end, cut at 2 MB; an end of exactly
// 2 MB makes no empty block above it.
glide_texture_block* add_unit(glide_texture_block* last, std::int32_t* region, std::int32_t tmu, std::uint32_t start,
                              std::uint32_t end) {
  // A Glide texture may not straddle a 2 MB line, and merging stays inside a region, so the cut is
  // permanent. A unit from 0x20000 to 0x400000 becomes one region up to 0x200000 and another above
  // it.
  if (end > glide_region_boundary && start < glide_region_boundary) {
    glide_texture_block* low = new_block((*region)++, tmu, start, glide_region_boundary);
    link_after(last, low);
    glide_texture_block* high = new_block((*region)++, tmu, glide_region_boundary, end);
    link_after(low, high);
    return high;
  }
  glide_texture_block* block = new_block((*region)++, tmu, start, end < start ? start : end);
  link_after(last, block);
  return block;
}

void place(glide_texture* t, glide_texture_block* b, FxU32 need) {
  b->free = 0;
  b->texture = t;
  t->card_block = b;
  // The unused end becomes a free block right behind b: taking 0x8000 bytes from a block at
  // 0x20000 of size 0x20000 leaves 0x18000 at 0x28000. b->size is shortened last because the rest
  // is computed from it.
  if (static_cast<std::int64_t>(need) < b->size) {
    glide_texture_block* rest = new_block(b->region, b->tmu, b->start + need, b->start + static_cast<std::uint32_t>(b->size));
    link_after(b, rest);
    b->size = static_cast<std::int32_t>(need);
  }
  GrTexInfo descriptor = glide_texture_descriptor(t);
  gr.grTexDownloadMipMap(b->tmu, b->start, GR_MIPMAPLEVELMASK_BOTH, &descriptor);
}

}  // namespace

void glide_texture_memory_init() {
  memory_spec spec = {&global_memory.child_point, glide_block_pool_allocation, glide_block_pool_allocation,
                      static_cast<std::int32_t>(sizeof(glide_texture_block)), 4};
  glide_texture_memory.pool.build(&spec);
  glide_texture_memory.pool_made = 1;
  glide_texture_memory.built = 0;
  glide_texture_memory.list = nullptr;
}

// Destroying the pool takes all blocks at once. Textures must have given up their blocks before,
// since their card_block is not cleared here.
void glide_texture_memory_shutdown() {
  glide_texture_memory.built = 0;
  glide_texture_memory.list = nullptr;
  if (glide_texture_memory.pool_made) glide_texture_memory.pool.destroy();
  glide_texture_memory.pool_made = 0;
}

// The tile's memory stays outside the list, so no texture is placed over it. region counts on from
// unit 0 into unit 1, which keeps a merge from joining the two units.
void glide_texture_memory_build(std::uint32_t tile_address, GrTexInfo* tile) {
  std::int32_t region = 0;
  const std::uint32_t first = tile_address + gr.grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, tile);
  glide_texture_block* last = add_unit(nullptr, &region, 0, first, gr.grTexMaxAddress(GR_TMU0));
  add_unit(last, &region, 1, gr.grTexMinAddress(GR_TMU1), gr.grTexMaxAddress(GR_TMU1));
  glide_texture_memory.built = 1;
}

// Only for a texture that is not on the card: card_block is cleared without freeing a block. The
// pixels are not touched.
void glide_build_texture(glide_texture* t, std::int32_t x_size, std::int32_t y_size) {
  std::int32_t big = x_size > y_size ? x_size : y_size;
  std::int32_t small = x_size > y_size ? y_size : x_size;
  // Larger sizes are divided down to the 256 limit: 512 x 128 counts as 256 x 64, which gives
  // level 256 and aspect 4x1.
  if (big > 256) {
    small = small / (big / 256);
    big = 256;
  }
  // The scaling can also bring a side to 0, as with 1024 x 2 (2 / 4). This test guards the
  // division by small below.
  if (small < 1) fail("E3009", "glide_interface::build_texture: Nem jo a textura meret (1-256) !");
  GrLOD_t lod = 0;
  switch (big) {
    case 256: lod = GR_LOD_256; break;
    case 128: lod = GR_LOD_128; break;
    case 64: lod = GR_LOD_64; break;
    case 32: lod = GR_LOD_32; break;
    case 16: lod = GR_LOD_16; break;
    case 8: lod = GR_LOD_8; break;
    case 4: lod = GR_LOD_4; break;
    case 2: lod = GR_LOD_2; break;
    case 1: lod = GR_LOD_1; break;
    default: fail("E5219", "glide_interface::build_texture: Nincs ilyen meret !");
  }
  const std::int32_t ratio = big / small;
  if (ratio > 8) fail("E3010", "glide_interface::build_texture: Tul nagy az aspect ratio !");
  const bool wide = x_size >= y_size;
  GrAspectRatio_t aspect = 0;
  switch (ratio) {
    case 1: aspect = GR_ASPECT_1x1; break;
    case 2: aspect = wide ? GR_ASPECT_2x1 : GR_ASPECT_1x2; break;
    case 4: aspect = wide ? GR_ASPECT_4x1 : GR_ASPECT_1x4; break;
    case 8: aspect = wide ? GR_ASPECT_8x1 : GR_ASPECT_1x8; break;
    default: fail("E5220", "glide_interface::build_texture: Nincs ilyen aspect ratio !");
  }
  t->large_lod = lod;
  t->small_lod = lod;
  t->aspect = aspect;
  t->card_block = nullptr;
}

GrTexInfo glide_texture_descriptor(const glide_texture* t) {
  return GrTexInfo{t->small_lod, t->large_lod, t->aspect, GR_TEXFMT_ARGB_1555, const_cast<void*>(t->pixels)};
}

void glide_use_texture(glide_texture* t, std::uint32_t engine_on) {
  if (!glide_texture_memory.built) fail("E3011", "glide_interface::use_texture: Nincs meg textura az fx-ben !");
  if (!engine_on || t->card_block != nullptr) return;
  GrTexInfo descriptor = glide_texture_descriptor(t);
  const FxU32 need = gr.grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &descriptor);
  t->memory_need = need;
  // One pass finds the smallest sufficient block among the free and among the occupied ones; on a
  // tie the earlier stays. A need of 0x8000 prefers a free 0x10000 to a free 0x20000.
  glide_texture_block* best_free = nullptr;
  glide_texture_block* best_used = nullptr;
  for (glide_texture_block* b = glide_texture_memory.list; b != nullptr; b = b->next) {
    if (static_cast<std::int64_t>(b->size) < static_cast<std::int64_t>(need)) continue;
    glide_texture_block*& best = b->free ? best_free : best_used;
    if (best == nullptr || b->size < best->size) best = b;
  }
  if (best_free != nullptr) {
    place(t, best_free, need);
    return;
  }
  // Eviction goes by size alone, not by last use; the evicted texture is loaded again when next
  // used. It is fatal when no single block is large enough, even if several together would be.
  if (best_used == nullptr) fail("E0003", "glide_interface::use_texture: Nincs szabad hely a texturanak !");
  // The evicted block may merge into its free predecessor: the new texture
  // goes to the start of whichever free block now holds that memory.
  const std::uint32_t address = best_used->start;
  const std::int32_t region = best_used->region;
  glide_free_texture(best_used);
  glide_texture_block* holder = nullptr;
  for (glide_texture_block* b = glide_texture_memory.list; b != nullptr; b = b->next) {
    // Containment is tested because the start may have moved: a free block at 0x20000 of size
    // 0x8000 absorbs an evicted one at 0x28000, and the result starts at 0x20000.
    if (b->free && b->region == region && b->start <= address && address < b->start + static_cast<std::uint32_t>(b->size)) {
      holder = b;
      break;
    }
  }
  place(t, holder, need);
}

void glide_free_texture_of(glide_texture* t) {
  if (t->card_block != nullptr) glide_free_texture(t->card_block);
}

void glide_free_texture(glide_texture_block* block) {
  if (block->free) fail("E3008", "glide_free_texture: Mar fel van szabaditva a memoria darab !");
  block->free = 1;
  if (block->texture != nullptr) block->texture->card_block = nullptr;
  block->texture = nullptr;
  glide_texture_block* previous = block->previous;
  // Merges backward, then forward from the merged block: free 0x8000, freed 0x4000 and free
  // 0x10000 become one block of 0x1C000. The caller's pointer may be dead after this.
  if (previous != nullptr && previous->free && previous->region == block->region) {
    previous->size += block->size;
    unlink_block(block);
    block = previous;
  }
  glide_texture_block* next = block->next;
  if (next != nullptr && next->free && next->region == block->region) {
    block->size += next->size;
    unlink_block(next);
  }
}

void glide_texture_memory_statistics(std::int32_t* last_tmu, std::int32_t* last_start, std::int32_t* free0,
                                     std::int32_t* smallest0, std::int32_t* largest0, std::int32_t* free1,
                                     std::int32_t* smallest1, std::int32_t* largest1) {
  *free0 = *smallest0 = *largest0 = *free1 = *smallest1 = *largest1 = 0;
  glide_texture_block* last = nullptr;
  for (glide_texture_block* b = glide_texture_memory.list; b != nullptr; b = b->next) {
    last = b;
    if (!b->free) continue;
    std::int32_t* total = b->tmu == 0 ? free0 : free1;
    std::int32_t* smallest = b->tmu == 0 ? smallest0 : smallest1;
    std::int32_t* largest = b->tmu == 0 ? largest0 : largest1;
    *total += b->size;
    if (*smallest == 0 || b->size < *smallest) *smallest = b->size;
    if (b->size > *largest) *largest = b->size;
  }
  *last_tmu = 0;
  *last_start = -1;
  // Once built, the list ends in unit 1, so a free last block reports unit 1.
  if (last != nullptr && last->free) {
    *last_tmu = last->tmu;
    *last_start = static_cast<std::int32_t>(last->start);
  }
}
