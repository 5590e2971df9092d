// The platform's side of the hardware engines, as one table for
// `hardware_engines` (platform/window_services.h): linking Glide and OpenGL
// at start-up, unlinking them in the fatal clean-up, and the window thread's
// handlers of "glidestart", "glideclose", "openglstart" and "openglclose".
// The renderer installs it when it registers its hardware engines; until
// then the stand-ins keep both engines off. Window thread.
#pragma once

#include "platform/window_services.h"

extern const hardware_engine_services hardware_link_services;
