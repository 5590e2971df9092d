// The drawing threads of the render benchmarks: VESK_DRAW_THREADS=N sets
// their number before any benchmark runs (unset: the engine's default, the
// machine's cores).
#include <cstdlib>

#include "render/raster/draw_polygon.h"

namespace {

const int set_from_environment = [] {
  if (const char* text = std::getenv("VESK_DRAW_THREADS")) engine__set_draw_threads(std::atoi(text));
  return 0;
}();

}  // namespace
