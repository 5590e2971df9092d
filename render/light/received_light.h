// One light on one engine polygon this frame, as the light code writes it:
// the shadow projection lays the entry and its screen shadow polygons, the
// span lighting and the hardware engines' flat light read them. The record
// itself is the engine's (render/engine_light.h). No drawing here.
#pragma once

#include "render/engine_light.h"

using received_light = engine_light_entry;

// The first shadow polygon of an entry (directly behind the record).
inline std::uint8_t* received_light_first_shadow(received_light* r) { return engine_light_first_shadow(r); }
