/*
 * Drives the renderer's one global state, engine, through its life: defaults, error handler, work
 * memory, a defined screen, then frames. The caller hands in a single block of work memory; tables
 * and the inner screen take its front, and the rest serves each frame's polygons. The order
 * matters: a screen cannot be defined before the work memory is set, and a frame cannot begin
 * before that either. Setting the defaults drops the work memory again but keeps the error
 * handler. The fatal cases compare the report's text, so a changed message breaks them too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/report.h"
#include "core/report_capture.h"
#include "render/engine.h"

namespace {

// Any size other than 4 bytes gets the 5-6-5 masks, 3 bytes included. The 24-bit case in
// InvalidScreensAreRefused counts on that, since its report quotes r:f800 g:7e0 b:1f.
engine_screen screen_of(std::int32_t width, std::int32_t height, std::int32_t bytes, std::int32_t bits) {
  engine_screen s{};
  s.width = width;
  s.height = height;
  s.bytes_per_pixel = bytes;
  s.bits_per_pixel = bits;
  s.bytes_per_row = width * bytes;
  if (bytes == 4) {
    s.red_mask = 0xFF0000;
    s.green_mask = 0xFF00;
    s.blue_mask = 0xFF;
  } else {
    s.red_mask = 0xF800;
    s.green_mask = 0x07E0;
    s.blue_mask = 0x001F;
  }
  return s;
}

// The engine keeps raw pointers into memory, which dies with the fixture while engine lives on.
// SetUp therefore restores the defaults, which null work_begin, before it hands in the new block.
// No screen is defined here: a test that needs one calls define first.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine__set_defaults();
    engine__set_error_handler(fatalerror);
    memory.assign(engine_work_memory_size, 0);
    engine__set_work_memory(memory.data(), memory.data() + memory.size());
  }
  // The screen goes in with null pixels; the 1 asks for an inner screen, whose pixels the engine
  // places in the work memory itself.
  void define(std::int32_t width, std::int32_t height, std::int32_t bytes, std::int32_t bits) {
    const engine_screen s = screen_of(width, height, bytes, bits);
    engine__set_defined_screen_and_alloc_static_members(&s, 1);
  }
  std::vector<std::uint8_t> memory;
};

TEST(EngineDefaults, ClearTheStateButKeepTheErrorHandler) {
  engine__set_error_handler(fatalerror);
  // Two values that differ from the defaults, so the zeros expected below cannot be left over from
  // start-up.
  engine.polygons_drawn = 7;
  engine.inner_screen = 1;
  engine__set_defaults();
  EXPECT_EQ(engine.perspective, 128.0f);
  EXPECT_EQ(engine.inverse_perspective, 1.0f / 128.0f);
  EXPECT_EQ(engine__get_light_interpolation_row_number(), 1);
  EXPECT_EQ(engine.polygons_drawn, 0u);
  EXPECT_EQ(engine.inner_screen, 0);
  EXPECT_EQ(engine.work_begin, nullptr);
  EXPECT_EQ(engine_error_handler_function, &fatalerror);
}

TEST_F(EngineTest, StaticLayoutOf640x480At2Bytes) {
  define(640, 480, 2, 16);
  // Reciprocals (4 bytes), pointer-sized row heads (8 bytes on 64-bit), the
  // light row (4 bytes), then the inner screen.
  const std::int64_t tables = 640 * 4 + 480 * static_cast<std::int64_t>(sizeof(void*)) + 640 * 4;
  EXPECT_EQ(engine.screen.pixels, memory.data() + tables);
  // On 64-bit the tables take 2560 + 3840 + 2560 = 8960 bytes and the screen 1280 * 480 = 614400,
  // so the static part ends at byte 623360.
  EXPECT_EQ(engine.static_top - memory.data(), tables + 1280 * 480);
  EXPECT_EQ(engine.inner_screen, 1);
  // Entry 0 is 0 where a division would give infinity.
  EXPECT_EQ(engine.reciprocal_table[0], 0.0f);
  EXPECT_EQ(engine.reciprocal_table[1], 1.0f);
  EXPECT_EQ(engine.reciprocal_table[639], 1.0f / 639.0f);
  // Each multiplier is the fifth bit from the top of the channel's mask. Red 0xF800 has its top
  // bit at 15, so 2^11 = 2048; green 0x07E0 has it at 10, so 2^6 = 64, one bit above the mask's
  // lowest.
  EXPECT_EQ(engine.channel_multiplier[0], 2048.0f);
  EXPECT_EQ(engine.channel_multiplier[1], 64.0f);
  EXPECT_EQ(engine.channel_multiplier[2], 1.0f);

  engine__frame_init();
  std::int32_t use[6];
  engine__get_memory_use(use);
  EXPECT_EQ(use[3], engine_work_memory_size);
  EXPECT_EQ(use[4], tables + 1280 * 480);
  EXPECT_EQ(use[5], engine_work_memory_size - (tables + 1280 * 480));
  engine_screen back{};
  engine__get_defined_screen(&back);
  EXPECT_EQ(back.pixels, engine.screen.pixels);
  EXPECT_EQ(back.bytes_per_row, 1280);
}

TEST_F(EngineTest, ChannelMultipliersOf32BitScreen) {
  define(320, 200, 4, 32);
  // The same rule with 8-bit channels: the top bits 23, 15 and 7 give 2^19, 2^11 and 2^3.
  EXPECT_EQ(engine.channel_multiplier[0], 524288.0f);
  EXPECT_EQ(engine.channel_multiplier[1], 2048.0f);
  EXPECT_EQ(engine.channel_multiplier[2], 8.0f);
}

TEST_F(EngineTest, ClearScreenWritesColourInBothHalvesOfEachWord) {
  for (std::int32_t bytes : {2, 4}) {
    define(6, 3, bytes, bytes == 2 ? 16 : 32);
    // A pattern that neither clear writes, so a byte that was skipped shows.
    std::memset(engine.screen.pixels, 0xAB, static_cast<std::size_t>(engine.screen.bytes_per_row) * 3);
    engine__clear_screen(0);
    for (std::int32_t i = 0; i < engine.screen.bytes_per_row * 3; ++i) ASSERT_EQ(engine.screen.pixels[i], 0) << i;
    engine__clear_screen(0x1234);
    const auto* words = reinterpret_cast<const std::uint32_t*>(engine.screen.pixels);
    // At 2 bytes a pixel a word holds two pixels of 0x1234; at 4 bytes it is one pixel with the
    // colour in both halves.
    for (std::int32_t i = 0; i < engine.screen.bytes_per_row * 3 / 4; ++i) ASSERT_EQ(words[i], 0x12341234u) << i;
  }
}

TEST_F(EngineTest, FrameMemoryAndTheDrawList) {
  define(64, 32, 2, 16);
  engine__frame_init();
  EXPECT_EQ(engine.frame_begin, engine.static_top);
  for (std::int32_t y = 0; y < 32; ++y) EXPECT_EQ(engine.row_span_heads[y], nullptr);
  std::uint8_t* p = memory__need_new_work_memory_pointer();
  EXPECT_EQ(p, engine.static_top);
  auto* a = reinterpret_cast<polygon_record*>(p);
  auto* b = a + 1;
  // Asking for memory does not reserve it. The caller writes its records from p on and gives back
  // the first byte it left unused, here the end of b.
  memory__give_back_work_memory_pointer(reinterpret_cast<std::uint8_t*>(b + 1));
  engine__append_polygon(a);
  engine__append_polygon(b);
  EXPECT_EQ(engine.draw_list_head, a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, nullptr);
  a->span_chain = nullptr;
  // Visibility asks whether the polygon has a span chain. The address of b serves here as a chain
  // that is not null, so b counts as visible and a does not.
  b->span_chain = reinterpret_cast<engine_span*>(b);
  EXPECT_EQ(engine__polygon_is_visible(a), nullptr);
  EXPECT_EQ(engine__polygon_is_visible(b), b);
  EXPECT_EQ(engine__polygon_light_list(a), &a->light_list);
  engine__draw();
  // Both polygons are in the draw list, but only b has spans, and only b is counted.
  EXPECT_EQ(engine.polygons_drawn, 1u);
  engine__frame_init();
  EXPECT_EQ(engine.frame_top, engine.static_top);
  EXPECT_EQ(engine.draw_list_head, nullptr);
  EXPECT_EQ(engine.polygons_drawn, 0u);

  // The scratch calls hand out addresses one record apart from the base given, and a rewind
  // returns to that base.
  memory__scratch_begin(p);
  EXPECT_EQ(memory__scratch_take(), p);
  EXPECT_EQ(memory__scratch_take(), p + engine_scratch_record_size);
  memory__scratch_rewind();
  EXPECT_EQ(memory__scratch_take(), p);
}

TEST_F(EngineTest, LightRowNumberAcceptsZeroTo32) {
  engine__set_light_interpolation_row_number(0);
  EXPECT_EQ(engine__get_light_interpolation_row_number(), 0);
  engine__set_light_interpolation_row_number(32);
  EXPECT_EQ(engine__get_light_interpolation_row_number(), 32);
  EXPECT_FATAL_END("fatalerror", "engine__set_light_interpolation_row_number: invalid row number: -1", nullptr,
                   engine__set_light_interpolation_row_number(-1));
  EXPECT_FATAL_END("fatalerror", "engine__set_light_interpolation_row_number: invalid row number: 33", nullptr,
                   engine__set_light_interpolation_row_number(33));
}

TEST_F(EngineTest, FatalSettings) {
  // The engine also keeps the reciprocal of the perspective, which zero does not have.
  EXPECT_FATAL_END("fatalerror", "engine__set_perspective: invalid perspective: 0.000000", nullptr,
                   engine__set_perspective(0.0f));
  // The begin lies 8 bytes past the end. The report prints both addresses, which change from run
  // to run, so a pattern is matched.
  EXPECT_EXIT(engine__set_work_memory(memory.data() + 8, memory.data()), ::testing::ExitedWithCode(1),
              "engine__set_work_memory: work memory fault, begin: [0-9a-f]+ >= end: [0-9a-f]+");
}

struct bad_screen_case {
  engine_screen screen;
  const char* text;
};

TEST_F(EngineTest, InvalidScreensAreRefused) {
  engine_screen bits24 = screen_of(64, 32, 3, 24);
  engine_screen no_height = screen_of(64, 0, 2, 16);
  engine_screen short_rows = screen_of(64, 32, 2, 16);
  short_rows.bytes_per_row = 63;
  const bad_screen_case cases[] = {
      {bits24, "engine__set_defined_screen_and_alloc_static_members: invalid pixelformat: r:f800 g:7e0 b:1f bpp:24"},
      {no_height, "engine__set_defined_screen_and_alloc_static_members:\n screen size invalid x,y (64,0)"},
      {short_rows,
       "engine__set_defined_screen_and_alloc_static_members:\n invalid values, bytesperline:63 screen_x_size:64"},
  };
  for (const bad_screen_case& c : cases) {
    SCOPED_TRACE(c.text);
    // The 1 is the same inner screen request as in define, so the screen's values are what gets
    // refused, not the way it is asked for.
    EXPECT_FATAL_END("fatalerror", c.text, nullptr, engine__set_defined_screen_and_alloc_static_members(&c.screen, 1));
  }
}

TEST_F(EngineTest, StaticMemoryTooSmallForTheScreen) {
  // The 8960 bytes of tables still fit on 64-bit. They leave 91040 bytes, too few for the 614400
  // of the inner screen, so it is the third step of the layout that fails.
  engine__set_work_memory(memory.data(), memory.data() + 100000);
  const engine_screen s = screen_of(640, 480, 2, 16);
  const std::int64_t tables = 640 * 4 + 480 * static_cast<std::int64_t>(sizeof(void*)) + 640 * 4;
  const std::string text = "_memory__static_alloc: not enough static memory for inner static screen allocation\n"
                           " required:614400\n available:" + std::to_string(100000 - tables);
  EXPECT_FATAL_END("fatalerror", text.c_str(), nullptr, engine__set_defined_screen_and_alloc_static_members(&s, 1));
}

TEST(EngineMemory, NotLaidOutIsFatal) {
  engine__set_defaults();
  engine__set_error_handler(fatalerror);
  EXPECT_FATAL_END("fatalerror", "memory__frame_init: static memory not allocated", nullptr, engine__frame_init());
  EXPECT_FATAL_END("fatalerror", "memory__static_alloc: static memory not allocated", nullptr,
                   memory__static_alloc(4, "x"));
  // A valid screen, so that the missing work memory is the only thing left to refuse.
  const engine_screen s = screen_of(8, 8, 2, 16);
  EXPECT_FATAL_END("fatalerror", "memory__static_init: static memory not allocated", nullptr,
                   engine__set_defined_screen_and_alloc_static_members(&s, 1));
}

TEST_F(EngineTest, PolygonWorkMemoryFull) {
  define(64, 32, 2, 16);
  engine__frame_init();
  // Leave exactly 10000 bytes: the next polygon does not fit.
  memory__give_back_work_memory_pointer(engine.frame_end - engine_polygon_room - 1);
  // With engine_polygon_room + 1 bytes left a polygon still gets its memory; with exactly
  // engine_polygon_room left it does not. The free space must be larger than the room, not equal
  // to it.
  EXPECT_NE(memory__need_new_work_memory_pointer(), nullptr);
  memory__give_back_work_memory_pointer(engine.frame_end - engine_polygon_room);
  EXPECT_FATAL_END("fatalerror", "memory__need_new_work_memory_pointer: polygon work memory is full", nullptr,
                   memory__need_new_work_memory_pointer());
  // A pointer given back must lie below frame_end; the end itself already counts as full.
  EXPECT_FATAL_END("fatalerror", "memory__give_back_work_memory_pointer: polygon work memory is full", nullptr,
                   memory__give_back_work_memory_pointer(engine.frame_end));
}

TEST(EngineErrorFatal, WithoutHandlerShowsItsOwnBox) {
  engine__set_defaults();
  // The defaults keep the handler, so it has to be nulled by hand. The null outlives this test,
  // which is why other tests set a handler before they need one.
  engine_error_handler_function = nullptr;
  EXPECT_EXIT(engine_error_fatal("broken"), ::testing::ExitedWithCode(1),
              "engine_error_fatal: \\*\\*\\*NO ERROR HANDLER DEFINED\\*\\*\\*\nbroken");
}

}  // namespace

// Odd widths at 2 bytes a pixel end in half a word: that last pixel is
// cleared too, and nothing past the row is touched.
TEST_F(EngineTest, ClearScreenWritesEveryPixelOfAnOddWidth) {
  struct odd_case {
    std::int32_t width, bytes;
    std::uint32_t colour, pixel;
  };
  // 7 pixels of 2 bytes are three words and a half, 1 pixel is only the half word, and 5 pixels of
  // 4 bytes are whole words, where the colour is doubled.
  const odd_case cases[] = {{7, 2, 0x1234, 0x1234}, {1, 2, 0, 0}, {5, 4, 0x1234, 0x12341234}};
  for (const odd_case& c : cases) {
    engine_screen s = screen_of(c.width, 3, c.bytes, c.bytes * 8);
    s.bytes_per_row = c.width * c.bytes + 6;  // padded rows
    engine__set_defined_screen_and_alloc_static_members(&s, 1);
    std::memset(engine.screen.pixels, 0xAB, static_cast<std::size_t>(s.bytes_per_row) * 3);
    engine__clear_screen(c.colour);
    for (std::int32_t y = 0; y < 3; ++y) {
      const std::uint8_t* row = engine.screen.pixels + y * s.bytes_per_row;
      for (std::int32_t x = 0; x < c.width; ++x) {
        std::uint32_t p = 0;
        // Two bytes fill only the low half of p on a little-endian machine; p starts at 0, so the
        // comparison holds for both pixel sizes.
        std::memcpy(&p, row + x * c.bytes, static_cast<std::size_t>(c.bytes));
        ASSERT_EQ(p, c.pixel) << "width " << c.width << " pixel " << x << "," << y;
      }
      for (std::int32_t i = c.width * c.bytes; i < s.bytes_per_row; ++i) ASSERT_EQ(row[i], 0xAB) << "padding " << i;
    }
  }
}
