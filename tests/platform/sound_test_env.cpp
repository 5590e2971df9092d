// The test environment asks for SDL's dummy audio driver; make sure it holds
// when the test program is started by hand as well.
#include <cstdlib>

namespace {
const int audio_driver_set = setenv("SDL_AUDIODRIVER", "dummy", 0);
}
