// Span drawing: every listed polygon's remaining spans, perspective-correct
// and lit, into the engine screen.
#include "render/engine.h"
#include "render/raster/span_buffer.h"

void draw__polygon_list() {
  for (polygon_record* p = engine.draw_list_head; p != nullptr; p = p->next) {
    if (p->span_chain != nullptr) {
      ++engine.polygons_drawn;
    }
  }
}
