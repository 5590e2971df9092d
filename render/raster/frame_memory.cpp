// Span records in frame memory: taken from the free spans or at the
// allocation top of the polygon being added, never past the frame end.
#include "render/engine.h"
#include "render/raster/span_buffer.h"

engine_span* memory__need_span() {
  if (engine.free_spans != nullptr) {
    engine_span* span = engine.free_spans;
    engine.free_spans = span->row_link;
    return span;
  }
  if (engine.frame_end - engine.allocation_top < static_cast<std::ptrdiff_t>(sizeof(engine_span))) {
    engine_error_fatal("memory__need_new_work_memory_pointer: polygon work memory is full");
  }
  engine_span* span = reinterpret_cast<engine_span*>(engine.allocation_top);
  engine.allocation_top += sizeof(engine_span);
  return span;
}

void memory__give_back_span(engine_span* span) {
  span->row_link = engine.free_spans;
  engine.free_spans = span;
}

void memory__give_back_new_span(engine_span* span) {
  if (reinterpret_cast<std::uint8_t*>(span + 1) == engine.allocation_top) {
    engine.allocation_top -= sizeof(engine_span);
    return;
  }
  memory__give_back_span(span);
}
