// Drawing of one polygon's remaining spans into the engine screen; the span
// buffer must be complete (every polygon of the frame entered).
#pragma once

#include "render/engine.h"
#include "render/raster/span_kernel.h"

void draw__polygon(const polygon_record* polygon, span_kernel kernel);

// The number of threads that draw a frame's polygons in bands of rows (0: the
// machine's cores; at most one for every 8 rows). One thread draws on the
// calling thread alone; the image is the same for every count. A forked
// child draws on one thread.
void engine__set_draw_threads(std::int32_t count);
std::int32_t engine__draw_threads();
