#include "platform/hardware_link.h"

#include "platform/glide_link.h"
#include "platform/opengl_link.h"

namespace {

// Start-up: Glide, then OpenGL; the results are not looked at (a library
// that is missing only keeps its engine off).
void link() {
  glide.load();
  opengl.load();
}

// Fatal clean-up: OpenGL, then Glide.
void unlink() {
  opengl.unload();
  glide.unload();
}

std::intptr_t window_request(std::int32_t row, std::uintptr_t first, std::uintptr_t) {
  switch (row) {
    case row_glidestart: return glide.start(reinterpret_cast<const std::int32_t*>(first));
    case row_glideclose: return glide.close();
    case row_openglstart: return opengl.start();
    case row_openglclose: return opengl.close();
    default: return 0;
  }
}

}  // namespace

constinit const hardware_engine_services hardware_link_services = {link, unlink, window_request};
