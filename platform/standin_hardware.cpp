// Stand-ins for the Glide and OpenGL linking until they exist: neither
// library is there, so both engines stay off.
#include "platform/window_services.h"

void hardware_link() {}
void hardware_unlink() {}
std::intptr_t hardware_window_request(std::int32_t row, std::uintptr_t, std::uintptr_t) {
  switch (row) {
    case row_glidestart: return 0;
    case row_glideclose: return 1;
    case row_openglstart: return 1;
    default: return 0;
  }
}
