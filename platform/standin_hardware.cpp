// The hardware engines' table with its stand-ins, which serve until the
// renderer's Glide and OpenGL engines register their own: neither library is
// there, so both engines stay off.
#include "platform/window_services.h"

namespace {

void standin_link() {}
void standin_unlink() {}
std::intptr_t standin_window_request(std::int32_t row, std::uintptr_t, std::uintptr_t) {
  switch (row) {
    case row_glidestart: return 0;
    case row_glideclose: return 1;
    case row_openglstart: return 1;
    default: return 0;
  }
}

}  // namespace

constinit hardware_engine_services hardware_engines = {standin_link, standin_unlink, standin_window_request};
