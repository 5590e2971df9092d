// The engine's work memory: static tables from its beginning, frame memory
// above them, rewound every frame.
#include <cstdio>

#include "render/engine.h"

namespace {

// Records with addresses need 8-byte alignment on 64-bit; every static table
// and the frame memory begin on it (a no-op for the even widths of the
// display modes).
std::uint8_t* aligned(std::uint8_t* p) {
  // An address with remainder 4 moves up by 4 when pointers take 8 bytes. The outer remainder
  // turns the step of 8 for an already aligned address into 0.
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  return p + ((alignof(void*) - a % alignof(void*)) % alignof(void*));
}

}  // namespace

void memory__static_init(std::int32_t inner_flag) {
  if (engine.work_begin == nullptr) {
    engine_error_fatal_format("memory__static_init: static memory not allocated");
  }
  // Layout restarts at the beginning of the work memory, so tables and frame records from an
  // earlier screen are overwritten. memory__frame_init must run before the next polygon, since it
  // places the frame memory behind the new tables.
  engine.static_top = engine.work_begin;
  const std::int32_t x_size = engine.screen.width;
  const std::int32_t y_size = engine.screen.height;

  if (x_size < 1) {
    engine_error_fatal_format("%sscreen x size invalid, %d", "_memory__divide_precalculation:\n", x_size);
  }
  engine.reciprocal_table = reinterpret_cast<float*>(
      memory__static_alloc(static_cast<std::int64_t>(x_size) * static_cast<std::int64_t>(sizeof(float)), "_memory__divide_precalculation"));
  // Entry 0 stands in for a division by zero. The others hold 1/i up to x_size - 1, so entry 4 is
  // 0.25.
  engine.reciprocal_table[0] = 0.0f;
  for (std::int32_t i = 1; i < x_size; ++i) {
    engine.reciprocal_table[i] = 1.0f / static_cast<float>(i);
  }

  if (y_size < 1) {
    engine_error_fatal_format("%sscreen y_size invalid, %d", "_memory__allocate_screen_row_begin_pointers_from_static_memory:\n",
                y_size);
  }
  // Pointer-sized heads: 8 bytes a row on 64-bit.
  engine.row_span_heads = reinterpret_cast<engine_span**>(
      memory__static_alloc(static_cast<std::int64_t>(y_size) * static_cast<std::int64_t>(sizeof(engine_span*)),
                           "_memory__allocate_screen_row_begin_pointers_from_static_memory"));

  if (x_size < 1) {
    engine_error_fatal_format("%sscreen x size invalid, %d", "_memory__allocate_screen_width_for_light_interpolation:\n", x_size);
  }
  engine.light_interpolation_row = reinterpret_cast<std::int32_t*>(
      memory__static_alloc(static_cast<std::int64_t>(x_size) * static_cast<std::int64_t>(sizeof(std::int32_t)),
                           "_memory__allocate_screen_width_for_light_interpolation"));

  if (inner_flag != 0) {
    // One factor is widened first, so the product is formed in 64 bits. Without the inner flag the
    // pixels stay those of the caller's screen.
    engine.screen.pixels = memory__static_alloc(static_cast<std::int64_t>(engine.screen.bytes_per_row) * y_size,
                                                "inner static screen allocation");
  }
  engine.inner_screen = inner_flag;
}

std::uint8_t* memory__static_alloc(std::int64_t size, const char* name) {
  if (engine.static_top == nullptr) {
    engine_error_fatal_format("memory__static_alloc: static memory not allocated");
  }
  // Measured from the aligned start, as the block will begin there: with 100 bytes in all and the
  // top at offset 10, it starts at 16 and 84 remain. If aligning passes the end, this is negative
  // and even size 0 is refused.
  const std::int64_t available = engine.work_end - aligned(engine.static_top);
  if (size < 0 || size > available) {
    engine_error_fatal_format("_memory__static_alloc: not enough static memory for %s\n required:%lld\n available:%lld", name,
                static_cast<long long>(size), static_cast<long long>(available));
  }
  std::uint8_t* p = aligned(engine.static_top);
  // Blocks are not cleared and cannot be freed singly; only a new memory__static_init takes them
  // back.
  engine.static_top = p + size;
  return p;
}

void memory__frame_init() {
  if (engine.static_top == nullptr) {
    engine_error_fatal_format("memory__frame_init: static memory not allocated");
  }
  engine.frame_begin = aligned(engine.static_top);
  engine.frame_top = engine.frame_begin;
  engine.frame_end = engine.work_end;
  // The free spans and the row chains point into the frame memory being rewound, so both are
  // dropped here. For the row heads this is also their first setting after the table is allocated.
  engine.free_spans = nullptr;
  for (std::int32_t y = 0; y < engine.screen.height; ++y) {
    engine.row_span_heads[y] = nullptr;
  }
}

std::uint8_t* memory__need_new_work_memory_pointer() {
  // Nothing is reserved yet: the top moves only when the caller passes the end of what it wrote to
  // memory__give_back_work_memory_pointer. Until then a second call returns the same address.
  if (engine.frame_end - engine.frame_top > engine_polygon_room) {
    return engine.frame_top;
  }
  engine_error_fatal_format("memory__need_new_work_memory_pointer: polygon work memory is full");
}

void memory__give_back_work_memory_pointer(std::uint8_t* p) {
  if (p >= engine.frame_end) {
    engine_error_fatal_format("memory__give_back_work_memory_pointer: polygon work memory is full");
  }
  // The pointer becomes the new top, so bytes below it are kept and those from it on are free
  // again.
  engine.frame_top = p;
}

void memory__scratch_begin(std::uint8_t* p) {
  // Scratch records do not move frame_top, so they last only until that memory is handed out for
  // something else.
  engine.scratch_pointer = p;
  engine.scratch_mark = p;
}

// Drops every record taken since memory__scratch_begin at once; their bytes stay until the next
// takes overwrite them.
void memory__scratch_rewind() { engine.scratch_pointer = engine.scratch_mark; }

// Checked against the frame end before the caller writes the record.
std::uint8_t* memory__scratch_take() {
  std::uint8_t* p = engine.scratch_pointer;
  // Compares the remaining distance instead of forming p plus the size, which could point past the
  // work memory. A record that fits exactly is accepted.
  if (engine.frame_end - p < engine_scratch_record_size) {
    engine_error_fatal("memory__need_new_work_memory_pointer: polygon work memory is full");
  }
  engine.scratch_pointer += engine_scratch_record_size;
  return p;
}
