// Every test program runs headless: SDL's dummy video and audio drivers,
// unless the caller chose others.
#include <cstdlib>

namespace {
const int drivers_chosen = setenv("SDL_VIDEODRIVER", "dummy", 0) | setenv("SDL_AUDIODRIVER", "dummy", 0);
}
