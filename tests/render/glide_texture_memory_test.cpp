// The Glide card's texture memory against a simple model: random uses and
// frees of textures must leave exactly the block list that the model
// derives (free blocks are the gaps between resident textures in each
// region), with best fit, eviction of the smallest block large enough, no
// merge across 2 MB, sizes that add up and the statistics' figures. Also the
// levels of detail and aspects, and the fatal cases.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/memory_test_support.h"
#include "platform/glide_link.h"
#include "render/hardware/glide_texture_memory.h"

namespace {

// A card whose texture units span the addresses given; downloads are recorded.
std::uint32_t unit_min[2], unit_max[2];
// One recorded call of grTexDownloadMipMap; pixels is the caller's pointer, kept to tell which
// texture was sent.
struct download {
  GrChipID_t tmu;
  FxU32 address;
  const void* pixels;
};
// Tests compare its length before and after a use to see whether the card was written.
// install_card empties it.
std::vector<download> downloads;

// The size of a single level at 2 bytes a texel: the long side comes from the level of detail, the
// short one from the distance to the square aspect. For 128 x 64 that is 128 * (128 >> 1) * 2 =
// 0x4000. A short side that shifts down to 0 counts as 1.
FxU32 need_of(GrTexInfo* info) {
  const int large = 256 >> info->largeLod;
  const int shift = info->aspectRatio < GR_ASPECT_1x1 ? GR_ASPECT_1x1 - info->aspectRatio : info->aspectRatio - GR_ASPECT_1x1;
  const int small = large >> shift;
  return static_cast<FxU32>(large * (small < 1 ? 1 : small) * 2);
}

// Replaces four entries of the global gr, which the fixture puts back. Plain function pointers
// take lambdas without captures only, so the address ranges and the download record are globals.
// Call it before glide_texture_memory_build, which has to see these ranges.
void install_card(std::uint32_t min0, std::uint32_t max0, std::uint32_t min1, std::uint32_t max1) {
  unit_min[0] = min0;
  unit_max[0] = max0;
  unit_min[1] = min1;
  unit_max[1] = max1;
  downloads.clear();
  gr.grTexMinAddress = [](GrChipID_t tmu) { return unit_min[tmu]; };
  gr.grTexMaxAddress = [](GrChipID_t tmu) { return unit_max[tmu]; };
  gr.grTexTextureMemRequired = [](FxU32, GrTexInfo* info) { return need_of(info); };
  gr.grTexDownloadMipMap = [](GrChipID_t tmu, FxU32 address, FxU32, GrTexInfo* info) {
    downloads.push_back({tmu, address, info->data});
  };
}

// 256 x 256 texels of 2 bytes are 0x20000 bytes. The tile sits at the start of unit 0, so that
// unit's first block begins 0x20000 past its lowest address.
GrTexInfo tile_descriptor() { return GrTexInfo{GR_LOD_256, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr}; }

// Saves the whole gr table, so a test may install any card. The texture memory is initialised but
// not built: each test builds it after its card is in place. TearDown undoes the steps in reverse
// order.
class GlideTextureMemory : public memory_system_test {
 protected:
  void SetUp() override {
    memory_system_test::SetUp();
    saved = gr;
    glide_texture_memory_init();
  }
  void TearDown() override {
    glide_texture_memory_shutdown();
    gr = saved;
    memory_system_test::TearDown();
  }
  glide_functions saved;
};

// A block as plain values, so that the card's linked list and the model's list can be compared
// member by member with the defaulted operator.
struct block_view {
  std::uint32_t free;
  std::int32_t region, tmu;
  std::uint32_t start;
  std::int32_t size;
  int texture;  // index, -1 for none
  bool operator==(const block_view&) const = default;
};

// Text for a failed comparison, one block a line with decimal numbers: texture 3 at 0x20000 with
// 0x4000 bytes in region 0 of unit 0 reads "used 3 r0 t0 @131072+16384".
std::string shown(const std::vector<block_view>& blocks) {
  std::string s;
  for (const block_view& b : blocks) {
    s += (b.free ? "free" : "used " + std::to_string(b.texture)) + " r" + std::to_string(b.region) + " t" +
         std::to_string(b.tmu) + " @" + std::to_string(b.start) + "+" + std::to_string(b.size) + "\n";
  }
  return s;
}

// The model: per region its range and the resident textures by start.
struct model {
  // A range from low up to but not including high that no block may cross. Keying used by start
  // keeps it in address order, which the gap walk and the choice between equal blocks rely on.
  struct region {
    std::int32_t tmu;
    std::uint32_t low, high;
    std::map<std::uint32_t, std::pair<std::int32_t, int>> used;  // start -> size, texture
  };
  std::vector<region> regions;

  struct gap {
    std::size_t region;
    std::uint32_t start;
    std::int32_t size;
  };
  // Free space is not stored but derived, so neighbouring free blocks are merged by construction.
  // With 0x4000 bytes used at 0x1E4000 in the region 0x1E0000 to 0x200000, the gaps are 0x4000
  // bytes at 0x1E0000 and 0x18000 bytes at 0x1E8000.
  std::vector<gap> gaps() const {
    std::vector<gap> out;
    for (std::size_t r = 0; r < regions.size(); ++r) {
      std::uint32_t at = regions[r].low;
      for (const auto& [start, entry] : regions[r].used) {
        if (start > at) out.push_back({r, at, static_cast<std::int32_t>(start - at)});
        at = start + static_cast<std::uint32_t>(entry.first);
      }
      // The second condition matters only for a region of no length, which would still list one
      // gap of size 0.
      if (at < regions[r].high || regions[r].used.empty()) {
        out.push_back({r, at, static_cast<std::int32_t>(regions[r].high - at)});
      }
    }
    return out;
  }
  // Gives the order expected of the card's list: regions in turn, and blocks by address within
  // each. Sorting stays inside a region because the two units may use the same addresses.
  std::vector<block_view> blocks() const {
    std::vector<block_view> out;
    const std::vector<gap> free = gaps();
    for (std::size_t r = 0; r < regions.size(); ++r) {
      std::vector<block_view> here;
      for (const gap& g : free) {
        if (g.region == r) here.push_back({1, static_cast<std::int32_t>(r), regions[r].tmu, g.start, g.size, -1});
      }
      for (const auto& [start, entry] : regions[r].used) {
        here.push_back({0, static_cast<std::int32_t>(r), regions[r].tmu, start, entry.first, entry.second});
      }
      std::sort(here.begin(), here.end(), [](const block_view& a, const block_view& b) { return a.start < b.start; });
      out.insert(out.end(), here.begin(), here.end());
    }
    return out;
  }
};

// Size records once, before the first use: the card's blocks point at these records, and index_of
// takes an index from such a pointer. Growing the vector later would move the records away.
struct textures {
  std::vector<glide_texture> records;
  std::vector<std::vector<std::uint16_t>> pixels;
  int index_of(const glide_texture* t) const { return t == nullptr ? -1 : static_cast<int>(t - records.data()); }
};

// Walks the card's list and checks its links on the way: a used block and its texture must point
// at each other, and the next block must point back at this one.
std::vector<block_view> actual(const textures& set) {
  std::vector<block_view> out;
  for (glide_texture_block* b = glide_texture_memory.list; b != nullptr; b = b->next) {
    out.push_back({b->free, b->region, b->tmu, b->start, b->size, b->free ? -1 : set.index_of(b->texture)});
    if (!b->free) {
      EXPECT_EQ(b->texture->card_block, b);
    }
    if (b->next != nullptr) {
      EXPECT_EQ(b->next->previous, b);
    }
  }
  return out;
}

TEST_F(GlideTextureMemory, RandomUsesAndFreesFollowTheModel) {
  // Unit 0 from its tile at 0x1C0000 to 0x240000 (regions 0x1E0000..2 MB and
  // 2 MB..0x240000), unit 1 from 0x1C0000 to 0x230000 (two regions as well).
  install_card(0x1C0000, 0x240000, 0x1C0000, 0x230000);
  GrTexInfo tile = tile_descriptor();
  glide_texture_memory_build(gr.grTexMinAddress(GR_TMU0), &tile);
  model m;
  // Four regions, since both units reach past 2 MB. Unit 1 holds no tile, so its first region
  // starts at its lowest address.
  m.regions = {{0, 0x1E0000, 0x200000, {}}, {0, 0x200000, 0x240000, {}},
               {1, 0x1C0000, 0x200000, {}}, {1, 0x200000, 0x230000, {}}};
  const std::int64_t memory = 0x20000 + 0x40000 + 0x40000 + 0x30000;

  // A fixed seed, with plain remainders in place of the library's distributions, gives the same
  // sequence on each run.
  std::mt19937 random(20261226);
  textures set;
  set.records.resize(60);
  set.pixels.resize(60);
  const int sides[] = {8, 16, 32, 64, 128, 256};
  for (std::size_t i = 0; i < set.records.size(); ++i) {
    // The longer side may be at most 8 times the shorter. A pair such as 256 x 16 gets a new y
    // until it fits, because building it would be fatal.
    int x = sides[random() % 6], y = sides[random() % 6];
    while (x / y > 8 || y / x > 8) y = sides[random() % 6];
    glide_build_texture(&set.records[i], x, y);
    set.pixels[i].assign(1, static_cast<std::uint16_t>(i));
    set.records[i].pixels = set.pixels[i].data();
  }
  int evictions = 0, placements = 0;
  // The first half keeps the memory nearly full (evictions), the second
  // frees as often as it uses (free neighbours across the 2 MB boundary).
  for (int step = 0; step < 6000; ++step) {
    // The first half picks from 60 textures and frees one time in three; the second picks from 20
    // and frees every other time on average.
    const int i = static_cast<int>(random() % (step < 3000 ? set.records.size() : set.records.size() / 3));
    glide_texture* t = &set.records[i];
    SCOPED_TRACE("step " + std::to_string(step) + " texture " + std::to_string(i));
    if (random() % (step < 3000 ? 3 : 2) == 0) {
      // Free, in the model too.
      if (t->card_block != nullptr) {
        for (auto& r : m.regions) {
          for (auto it = r.used.begin(); it != r.used.end(); ++it) {
            if (it->second.second == i) {
              r.used.erase(it);
              break;
            }
          }
        }
      }
      // Called for a texture that is not on the card as well, which must change nothing.
      glide_free_texture_of(t);
      EXPECT_EQ(t->card_block, nullptr);
    } else if (t->card_block == nullptr) {
      GrTexInfo d = glide_texture_descriptor(t);
      const std::int32_t need = static_cast<std::int32_t>(need_of(&d));
      // Best fit among the gaps, else the smallest resident block large
      // enough, first in address order on a tie.
      const auto gaps = m.gaps();
      const model::gap* best = nullptr;
      for (const auto& g : gaps) {
        // Strictly smaller, so of equal gaps the first in list order wins.
        if (g.size >= need && (best == nullptr || g.size < best->size)) best = &g;
      }
      std::size_t region = 0;
      std::uint32_t start = 0;
      if (best != nullptr) {
        region = best->region;
        start = best->start;
      } else {
        std::size_t victim_region = 0;
        std::uint32_t victim_start = 0;
        std::int32_t victim_size = 0;
        for (std::size_t r = 0; r < m.regions.size(); ++r) {
          for (const auto& [s, entry] : m.regions[r].used) {
            // A victim must hold the new texture by itself; free space next to it does not count
            // towards the size. A victim_size of 0 means none found yet.
            if (entry.first >= need && (victim_size == 0 || entry.first < victim_size)) {
              victim_region = r;
              victim_start = s;
              victim_size = entry.first;
            }
          }
        }
        if (victim_size == 0) {
          // Neither side has changed at this point, so skipping the comparison below loses
          // nothing.
          continue;  // the card would end the program (E0003): not asked
        }
        m.regions[victim_region].used.erase(victim_start);
        for (const auto& g : m.gaps()) {
          // The victim's space may have joined a free block in front of it, and the new texture
          // starts where the joined gap starts. With 0x4000 free at 0x1E0000 and a victim at
          // 0x1E4000, it goes to 0x1E0000.
          if (g.region == victim_region && g.start <= victim_start && victim_start < g.start + g.size) start = g.start;
        }
        region = victim_region;
        ++evictions;
      }
      m.regions[region].used[start] = {need, i};
      const std::size_t before = downloads.size();
      glide_use_texture(t, 1);
      ++placements;
      // An assertion that stops the test, because back() on the next lines needs a recorded
      // download.
      ASSERT_EQ(downloads.size(), before + 1);
      EXPECT_EQ(downloads.back().tmu, m.regions[region].tmu);
      EXPECT_EQ(downloads.back().address, start);
      EXPECT_EQ(downloads.back().pixels, set.pixels[i].data());
      EXPECT_EQ(t->memory_need, static_cast<FxU32>(need));
    } else {
      // Already on the card: no search, no download.
      const std::size_t before = downloads.size();
      glide_use_texture(t, 1);
      EXPECT_EQ(downloads.size(), before);
    }
    const std::vector<block_view> expected = m.blocks();
    const std::vector<block_view> got = actual(set);
    // Compares the whole list after a step, so a broken merge or split shows at the step that
    // caused it. Going on would only repeat the difference.
    ASSERT_EQ(got, expected) << "got\n" << shown(got) << "expected\n" << shown(expected);

    // Sizes add up to the memory; the statistics follow the free blocks.
    std::int64_t total = 0;
    std::int32_t free_bytes[2] = {0, 0}, smallest[2] = {0, 0}, largest[2] = {0, 0};
    for (const block_view& b : expected) {
      total += b.size;
      if (!b.free) continue;
      free_bytes[b.tmu] += b.size;
      // Zero stands for no free block yet, so a unit without free space reports 0 as its smallest
      // block.
      if (smallest[b.tmu] == 0 || b.size < smallest[b.tmu]) smallest[b.tmu] = b.size;
      if (b.size > largest[b.tmu]) largest[b.tmu] = b.size;
    }
    EXPECT_EQ(total, memory);
    std::int32_t s[8];
    glide_texture_memory_statistics(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7]);
    const block_view& last = expected.back();
    // The first two outputs describe the last block of the list: its unit and start when it is
    // free, otherwise 0 and -1. Then come the free bytes, smallest and largest free block of unit
    // 0, and the same for unit 1.
    const std::int32_t want[8] = {last.free ? last.tmu : 0, last.free ? static_cast<std::int32_t>(last.start) : -1,
                                  free_bytes[0], smallest[0], largest[0], free_bytes[1], smallest[1], largest[1]};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(s[k], want[k]) << "statistics output " << k;
  }
  // Guards the test itself: a sequence that hardly evicted or placed anything would pass without
  // showing much.
  EXPECT_GT(evictions, 50);
  EXPECT_GT(placements, 500);
}

// A unit that ends exactly at 2 MB must not get an empty region behind it. Unit 0 loses the tile's
// 0x20000 bytes and keeps 0x1E0000.
TEST_F(GlideTextureMemory, UnitsOfExactlyTwoMegabytesHaveOneRegionEach) {
  install_card(0, 0x200000, 0, 0x200000);
  GrTexInfo tile = tile_descriptor();
  glide_texture_memory_build(0, &tile);
  textures set;
  const std::vector<block_view> expected = {{1, 0, 0, 0x20000, 0x1E0000, -1}, {1, 1, 1, 0, 0x200000, -1}};
  EXPECT_EQ(actual(set), expected) << shown(actual(set));
  std::int32_t s[8];
  glide_texture_memory_statistics(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7]);
  const std::int32_t want[8] = {1, 0, 0x1E0000, 0x1E0000, 0x1E0000, 0x200000, 0x200000, 0x200000};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(s[k], want[k]) << "statistics output " << k;
}

TEST_F(GlideTextureMemory, ATextureThatFillsAFreeBlockTakesItWhole) {
  // Unit 0 has 0x8000 bytes behind the tile, unit 1 none to speak of.
  install_card(0, 0x28000, 0, 0x10);
  GrTexInfo tile = tile_descriptor();
  glide_texture_memory_build(0, &tile);
  textures set;
  set.records.resize(2);
  glide_build_texture(&set.records[0], 128, 64);  // 0x4000 bytes
  glide_build_texture(&set.records[1], 128, 64);
  glide_use_texture(&set.records[0], 1);
  // The 0x4000 bytes left are exactly what this texture needs, so no free block of size 0 may stay
  // in the list.
  glide_use_texture(&set.records[1], 1);
  const std::vector<block_view> expected = {
      {0, 0, 0, 0x20000, 0x4000, 0}, {0, 0, 0, 0x24000, 0x4000, 1}, {1, 1, 1, 0, 0x10, -1}};
  EXPECT_EQ(actual(set), expected) << shown(actual(set));
}

TEST_F(GlideTextureMemory, FreeBlocksOnBothSidesOfTwoMegabytesNeverMerge) {
  // Unit 0: 64 kB below 2 MB (behind the tile) and 64 kB above; unit 1: 16 bytes.
  install_card(0x1D0000, 0x210000, 0, 0x10);
  GrTexInfo tile = tile_descriptor();
  const std::vector<block_view> empty = {
      {1, 0, 0, 0x1F0000, 0x10000, -1}, {1, 1, 0, 0x200000, 0x10000, -1}, {1, 2, 1, 0, 0x10, -1}};
  // Both orders are needed: the second texture freed finds its free neighbour before it in one
  // pass and after it in the other.
  for (const bool low_first : {true, false}) {
    SCOPED_TRACE(low_first ? "the lower texture freed first" : "the upper texture freed first");
    // SetUp has already initialised the memory, so each pass starts over with a fresh list.
    glide_texture_memory_shutdown();
    glide_texture_memory_init();
    glide_texture_memory_build(0x1D0000, &tile);
    textures set;
    set.records.resize(2);
    glide_build_texture(&set.records[0], 128, 256);  // 64 kB each
    glide_build_texture(&set.records[1], 256, 128);
    glide_use_texture(&set.records[0], 1);  // a tie: the first block wins
    glide_use_texture(&set.records[1], 1);
    const std::vector<block_view> full = {
        {0, 0, 0, 0x1F0000, 0x10000, 0}, {0, 1, 0, 0x200000, 0x10000, 1}, {1, 2, 1, 0, 0x10, -1}};
    EXPECT_EQ(actual(set), full) << shown(actual(set));
    glide_free_texture_of(&set.records[low_first ? 0 : 1]);
    glide_free_texture_of(&set.records[low_first ? 1 : 0]);
    // The blocks touch at 0x1F0000 + 0x10000 = 0x200000 and are both free, yet they stay two
    // blocks.
    EXPECT_EQ(actual(set), empty) << shown(actual(set));
  }
}

TEST(GlideTextureLevels, SizesGiveTheLevelOfDetailAndAspect) {
  struct row {
    std::int32_t x, y;
    GrLOD_t lod;
    GrAspectRatio_t aspect;
  };
  const row rows[] = {
      {128, 32, GR_LOD_128, GR_ASPECT_4x1}, {32, 128, GR_LOD_128, GR_ASPECT_1x4}, {256, 256, GR_LOD_256, GR_ASPECT_1x1},
      {1, 1, GR_LOD_1, GR_ASPECT_1x1},      {16, 2, GR_LOD_16, GR_ASPECT_8x1},    {2, 16, GR_LOD_16, GR_ASPECT_1x8},
      {64, 32, GR_LOD_64, GR_ASPECT_2x1},   {4, 8, GR_LOD_8, GR_ASPECT_1x2},
      {512, 256, GR_LOD_256, GR_ASPECT_2x1},  // scaled down to a 256 side
      {128, 1024, GR_LOD_256, GR_ASPECT_1x8},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.x) + " x " + std::to_string(r.y));
    glide_texture t{};
    // Not a real block, just a value that is not null, to show that building a texture resets the
    // field.
    t.card_block = reinterpret_cast<glide_texture_block*>(1);
    glide_build_texture(&t, r.x, r.y);
    // The longer side picks the level, and both ends of the range are equal because a texture has
    // a single level. 128 x 1024 is divided by 4 to 32 x 256, hence level 256 and aspect 1x8.
    EXPECT_EQ(t.large_lod, r.lod);
    EXPECT_EQ(t.small_lod, r.lod);
    EXPECT_EQ(t.aspect, r.aspect);
    EXPECT_EQ(t.card_block, nullptr);
  }
}

// The report puts a space after the message, and the comparison needs it.
std::string hardengine_text(const char* message) { return std::string("hardengine:: glide_interface:: ") + message + " "; }
std::string hardengine_code(const char* code) { return std::string("hardengine:: glide_interface:: Error code: ") + code; }

TEST(GlideTextureLevels, UnfitSizesAreFatal) {
  struct row {
    std::int32_t x, y;
    const char* code;
    const char* message;
  };
  // The sides 256 x 16 are 16 to 1, and 2048 is too long. 12 is no power of two, and 256 x 48 has
  // a ratio that is none either. 2048 x 4 breaks the ratio limit as well, but the size is what
  // gets reported.
  const row rows[] = {
      {256, 16, "E3010", "glide_interface::build_texture: Tul nagy az aspect ratio !"},
      {2048, 4, "E3009", "glide_interface::build_texture: Nem jo a textura meret (1-256) !"},
      {12, 12, "E5219", "glide_interface::build_texture: Nincs ilyen meret !"},
      {256, 48, "E5220", "glide_interface::build_texture: Nincs ilyen aspect ratio !"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    glide_texture t{};
    EXPECT_REPORT(hardengine_text(r.message).c_str(), hardengine_code(r.code).c_str(), glide_build_texture(&t, r.x, r.y));
  }
}

TEST_F(GlideTextureMemory, MisusesAreFatal) {
  textures set;
  set.records.resize(2);
  glide_build_texture(&set.records[0], 64, 64);
  glide_build_texture(&set.records[1], 128, 128);
  // The memory is initialised but not built here, so there is no block to search.
  EXPECT_REPORT(hardengine_text("glide_interface::use_texture: Nincs meg textura az fx-ben !").c_str(),
                hardengine_code("E3011").c_str(), glide_use_texture(&set.records[0], 1));

  // Each unit offers 0x2000 bytes, just enough for the 64 x 64 texture and too little for the
  // 0x8000 of the 128 x 128 one.
  install_card(0, 0x20000 + 0x2000, 0, 0x2000);
  GrTexInfo tile = tile_descriptor();
  glide_texture_memory_build(0, &tile);
  // Off: nothing is placed.
  glide_use_texture(&set.records[0], 0);
  EXPECT_EQ(set.records[0].card_block, nullptr);
  // No block of 32 kB free or occupied anywhere.
  EXPECT_REPORT(hardengine_text("glide_interface::use_texture: Nincs szabad hely a texturanak !").c_str(),
                hardengine_code("E0003").c_str(), glide_use_texture(&set.records[1], 1));
  // Nothing has been placed, so the head of the list is a free block. Freeing it by block is
  // fatal, while glide_free_texture_of accepts a texture that has none.
  glide_texture_block* free_block = glide_texture_memory.list;
  EXPECT_REPORT(hardengine_text("glide_free_texture: Mar fel van szabaditva a memoria darab !").c_str(),
                hardengine_code("E3008").c_str(), glide_free_texture(free_block));
}

}  // namespace
