// Drawing of one polygon's remaining spans into the engine screen; the span
// buffer must be complete (every polygon of the frame entered).
#pragma once

#include "render/engine.h"
#include "render/raster/span_kernel.h"

void draw__polygon(const polygon_record* polygon, span_kernel kernel);
