/*
 * Holds the software engine's one state block with its settings, getters, error exit, screen
 * clearing and the list of polygons to draw. A caller first sets the defaults, which zero the
 * state, then the work memory, then the screen, whose setting lays out the static tables in that
 * memory. Each frame then begins with engine__frame_init, polygons are appended to the list, and
 * engine__draw hands over to the raster code. An invalid setting does not return to its caller but
 * ends the program through engine_error_fatal.
 */
#include "render/engine.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/report.h"
#include "platform/pixelformat.h"

engine_state engine;
engine_error_handler engine_error_handler_function = nullptr;

namespace {

constexpr const char* screen_function = "engine__set_defined_screen_and_alloc_static_members:";

}  // namespace

[[noreturn]] void engine_error_fatal(const char* text) {
  if (engine_error_handler_function != nullptr) {
    engine_error_handler_function(text);
  }
  // No handler, or one that returned: a box of our own (hand icon, foreground).
  message_box_hook("engine_error_fatal: ***NO ERROR HANDLER DEFINED***", text, 0x10010);
  // std::_Exit runs no atexit handlers or static destructors and need not write out buffered
  // streams, so stderr is flushed by hand.
  std::fflush(stderr);
  std::_Exit(1);
}

[[noreturn]] void engine_error_fatal_format(const char* format, ...) {
  // A text longer than the buffer is cut and still terminated. The local array stays valid for the
  // handler because engine_error_fatal never returns here.
  char text[report_buffer_size];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  engine_error_fatal(text);
}

void engine__set_defaults() {
  // This also drops the work memory, the screen and the polygon list, so it has to run before
  // those are set. With static_top null the memory functions refuse to work until a screen is set
  // again.
  std::memset(&engine, 0, sizeof engine);
  engine__set_perspective(128.0f);
  engine__set_light_interpolation_row_number(1);
}

void engine__set_work_memory(std::uint8_t* begin, std::uint8_t* end) {
  // The end is exclusive, so begin == end would be an empty range and is refused as well.
  if (begin >= end) {
    engine_error_fatal_format("engine__set_work_memory: work memory fault, begin: %" PRIxPTR " >= end: %" PRIxPTR,
                reinterpret_cast<std::uintptr_t>(begin), reinterpret_cast<std::uintptr_t>(end));
  }
  engine.work_begin = begin;
  engine.work_end = end;
}

void engine__set_defined_screen_and_alloc_static_members(const engine_screen* screen, std::int32_t inner_flag) {
  if (!pixelformat_class::is_supported_pixel_size(screen->bits_per_pixel, screen->red_mask, screen->green_mask,
                                                  screen->blue_mask)) {
    engine_error_fatal_format("engine__set_defined_screen_and_alloc_static_members: invalid pixelformat: r:%x g:%x b:%x bpp:%d",
                screen->red_mask, screen->green_mask, screen->blue_mask, screen->bits_per_pixel);
  }
  if (screen->width < 1 || screen->height < 1) {
    engine_error_fatal_format("%s\n screen size invalid x,y (%d,%d)", screen_function, screen->width, screen->height);
  }
  if (screen->bytes_per_row < 1 || screen->bytes_per_row < screen->width) {
    engine_error_fatal_format("%s\n invalid values, bytesperline:%d screen_x_size:%d", screen_function, screen->bytes_per_row,
                screen->width);
  }
  // The copy comes before memory__static_init, which reads width and height from it. An inner
  // screen replaces the pixel pointer in this copy only, and the caller's record stays as it was.
  engine.screen = *screen;
  engine.channel_multiplier[0] = pixelformat_class::calculate_brightness_multiplier(screen->red_mask, 5);
  engine.channel_multiplier[1] = pixelformat_class::calculate_brightness_multiplier(screen->green_mask, 5);
  engine.channel_multiplier[2] = pixelformat_class::calculate_brightness_multiplier(screen->blue_mask, 5);
  memory__static_init(inner_flag);
}

void engine__set_clip_description(const clip_description* clip) { engine.clip = *clip; }

void engine__set_perspective(float focus) {
  // Written as a negation so that a NaN is refused along with zero and negative values; the
  // division below then has a positive divisor. A focus of 128 gives an inverse of 0.0078125.
  if (!(focus > 0.0f)) {
    engine_error_fatal_format("engine__set_perspective: invalid perspective: %f", static_cast<double>(focus));
  }
  engine.perspective = focus;
  engine.inverse_perspective = 1.0f / focus;
}

void engine__set_light_interpolation_row_number(std::int32_t n) {
  if (n < 0 || n > 32) {
    engine_error_fatal_format("engine__set_light_interpolation_row_number: invalid row number: %d", n);
  }
  engine.light_interpolation_row_number = n;
}

void engine__set_error_handler(engine_error_handler handler) { engine_error_handler_function = handler; }

void engine__get_defined_screen(engine_screen* out) { *out = engine.screen; }

void engine__get_clip_description(clip_description* out) { *out = engine.clip; }

std::int32_t engine__get_light_interpolation_row_number() { return engine.light_interpolation_row_number; }

void engine__get_memory_use(std::int32_t out[6]) {
  out[0] = static_cast<std::int32_t>(engine.polygons_submitted);
  out[1] = static_cast<std::int32_t>(engine.polygons_accepted);
  out[2] = static_cast<std::int32_t>(engine.polygons_drawn);
  out[3] = static_cast<std::int32_t>(engine.work_end - engine.work_begin);
  // Counted from the start of the work memory, so the static tables are included. After a frame
  // has begun, this and the next value add up to the whole size.
  out[4] = static_cast<std::int32_t>(engine.frame_top - engine.work_begin);
  out[5] = static_cast<std::int32_t>(engine.frame_end - engine.frame_top);
}

void engine__frame_init() {
  // Rewinding the frame memory gives up last frame's polygon records, so the list that points to
  // them must be emptied before anything is appended.
  memory__frame_init();
  engine__clear_polygon_list();
  engine.polygons_submitted = 0;
  engine.polygons_accepted = 0;
  engine.polygons_drawn = 0;
}

// Every row gets the word colour | colour << 16 from its start; an odd width
// at 2 bytes a pixel ends with the low half of that word, so that every
// pixel is written.
void engine__clear_screen(std::uint32_t colour) {
  const engine_screen& s = engine.screen;
  const std::uint32_t word = colour | colour << 16;
  // For a width of 5 at 2 bytes a pixel this is 10 bytes: two whole words, then a 2-byte tail at
  // offset 8.
  const std::int32_t row_bytes = s.bytes_per_pixel * s.width;
  const std::int32_t words = row_bytes / 4;
  const std::uint16_t tail = static_cast<std::uint16_t>(word);
  // The first row word by word, the others copied from it.
  for (std::int32_t i = 0; i < words; ++i) {
    std::memcpy(s.pixels + 4 * static_cast<std::intptr_t>(i), &word, 4);
  }
  if (row_bytes % 4 != 0) {
    std::memcpy(s.pixels + 4 * static_cast<std::intptr_t>(words), &tail, 2);
  }
  for (std::int32_t y = 1; y < s.height; ++y) {
    // Rows start bytes_per_row apart but only row_bytes are copied, so padding behind the visible
    // pixels is left untouched.
    std::memcpy(s.pixels + static_cast<std::intptr_t>(y) * s.bytes_per_row, s.pixels, static_cast<std::size_t>(row_bytes));
  }
}

void engine__draw() { draw__polygon_list(); }

polygon_record* engine__polygon_is_visible(polygon_record* polygon) {
  return polygon->span_chain != nullptr ? polygon : nullptr;
}

// Gives the address of the list head, not its value, so that the caller can link entries in
// through it.
engine_light_entry** engine__polygon_light_list(polygon_record* polygon) { return &polygon->light_list; }

void engine__clear_polygon_list() {
  engine.draw_list_head = nullptr;
  engine.draw_list_tail = nullptr;
}

void engine__append_polygon(polygon_record* polygon) {
  // A polygon may be listed only once a frame: appending the present tail again would link it to
  // itself, and an earlier one would cut off those behind it.
  polygon->next = nullptr;
  if (engine.draw_list_tail == nullptr) {
    engine.draw_list_head = polygon;
  } else {
    engine.draw_list_tail->next = polygon;
  }
  engine.draw_list_tail = polygon;
}
