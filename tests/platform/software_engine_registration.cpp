// The platform's tests run the screen, the mode dialog and the screenshots
// on the real software engine, registered before any test as the programs
// register it.
#include "render/render_services.h"

namespace {
const bool software_engine_registered = (render_register_services(), true);
}
