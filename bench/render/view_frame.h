// One frame of the frame benchmarks: a camera at an eye in a room, upright
// and looking along a direction, over the whole screen, rendered by the
// engine and copied to the screen shown. Loads and times nothing.
#pragma once

#include <cstdint>

#include "core/placement.h"
#include "core/vector.h"
#include "platform/screen.h"
#include "render/engine.h"
#include "render/scene/camera.h"

namespace bench_view {

inline void render_view(vector eye, vector ahead, room* in, std::int32_t width, std::int32_t height, float focus,
                        const engine_screen* present) {
  camera cam;
  cam.init();
  cam.set_focus(focus);
  cam.set_rectangle_clip(-width / 2, -height / 2, width / 2, height / 2, width / 2, height / 2);
  placement pose;
  const vector up{0.0f, 1.0f, 0.0f};
  placement::set_axes_zy(&pose, &ahead, &up);
  pose.position = eye;
  placement::invert(&cam.view, &pose);
  const place at{eye, in};
  cam.set_position(&at);
  cam.render();
  copy_screen_to_screen(present, &engine.screen);
}

}  // namespace bench_view
