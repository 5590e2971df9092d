/*
 * Keeps a camera's focus, clip rectangle and clip window in step, and hands them to the engine for
 * a frame. Setting a rectangle rounds it on the screen, derives the centre-relative copy and
 * writes the window's corners; setting the focus moves those corners in depth and rebuilds the
 * planes. Rendering needs a rectangle to be set first. The free functions at the end project
 * through scene_frame.active_camera, which must be set before they are called.
 */
#include "render/scene/camera.h"

#include <immintrin.h>

#include "core/report.h"
#include "render/scene/scene_frame.h"

namespace {
[[noreturn]] void camera_fatal(const char* code, const char* message) {
  fatal_report("system", "connect", code, message);
}
}  // namespace

void camera::init() {
  placement::identity(&view);
  view_point = vector{0.0f, 0.0f, 0.0f};
  in_room = nullptr;
  clip_window = room_window_record{};
  clip_window.room_a = nullptr;
  clip_window.edge_planes = nullptr;
  for (vector& v : clip_geometry) v = vector{0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 4; ++i) rectangle[i] = screen_rectangle[i] = 0.0f;
  centre_x = centre_y = 0.0f;
  focus = 1.0f;
  // Zero is neither clip mode, so build_clip_mode sees a change and really fills the window.
  clip_mode = 0;
  build_clip_mode(no_clip);
  set_room_window_for_clip();
  // The ratio must be set before set_focus, which multiplies by it: 200 * 0.02 puts the near
  // distance at 4.
  z_clip_ratio = 0.02f;
  set_focus(200.0f);
}

void camera::set_position(const place* where) {
  view_point = where->position;
  in_room = where->in_room;
  // The translation is the negated eye turned by the view's rotation, which brings the eye to the
  // origin. The rotation must therefore be in place first, and a later change of it needs this
  // call again.
  const vector negated{-view_point.x, -view_point.y, -view_point.z};
  placement::rotate(&view.position, &negated, &view);
}

void camera::get_position(placement* out) const { placement::invert(out, &view); }

void camera::insert_to_room() {
  if (!in_room) camera_fatal("E3052", "camera::insert_to_room: A szoba pointer nulla !");
  clip_window.room_b = in_room;
}

void camera::set_focus(float f) {
  // Written as a negated comparison so that a NaN is refused along with zero and negative values.
  if (!(f > 0.0f)) camera_fatal("E3064", "camera::set_focus: Rosz fokusz ertek !");
  focus = f;
  inverse_focus = 1.0f / f;
  near_distance = f * z_clip_ratio;
  set_clip_by_focus();
}

void camera::set_clipping_in_z_ratio(float ratio) {
  if (!(ratio > 0.0f)) camera_fatal("E3065", "camera::set_clipping_in_z_ratio: Negativ Z clip arany !");
  z_clip_ratio = ratio;
  // The window's corners lie at z = focus, which the ratio does not move, so the planes need no
  // rebuilding.
  near_distance = ratio * focus;
}

void camera::build_clip_mode(std::uint32_t mode) {
  const std::uint32_t old = clip_mode;
  clip_mode = mode;
  if (mode != no_clip && mode != rectangle_clip)
    camera_fatal("E3067", "camera::build_clip_mode: Nem valos clip mode !");
  // Repeating the current mode leaves the window untouched.
  if (mode != old) build_room_window_for_clip();
}

void camera::build_room_window_for_clip() {
  switch (clip_mode) {
    case no_clip:
      clip_window.flags = 0;
      clip_window.vertex_count = 0;
      clip_window.geometry = nullptr;
      clip_window.view_geometry = nullptr;
      return;
    case rectangle_clip:
      clip_window.flags = room_window_record::side_a;
      clip_window.vertex_count = 4;
      clip_window.geometry = clip_geometry;
      // The corners are already in camera coordinates, so both pointers share one array.
      clip_window.view_geometry = clip_geometry;
      return;
    default:
      camera_fatal("E5221", "camera::build_room_window_for_clip: Nem kiertekelheto clip mode !");
  }
}

void camera::set_room_window_for_clip() {
  switch (clip_mode) {
    case no_clip:
      return;
    case rectangle_clip: {
      // Slots 0 and 1 hold the normal and the centre; the corners follow in order round the
      // rectangle.
      vector* v = clip_geometry + 2;
      v[0].x = rectangle[0], v[0].y = rectangle[1];
      v[1].x = rectangle[0], v[1].y = rectangle[3];
      v[2].x = rectangle[2], v[2].y = rectangle[3];
      v[3].x = rectangle[2], v[3].y = rectangle[1];
      set_clip_by_focus();
      return;
    }
    default:
      camera_fatal("E5222", "camera::set_room_window_for_clip: Nem kiertekelheto clip mode !");
  }
}

void camera::set_clip_by_focus() {
  switch (clip_mode) {
    case no_clip:
      return;
    case rectangle_clip:
      // At z = focus the factor focus / z is 1, so a corner's x and y are exactly its screen
      // offsets from the centre.
      for (int i = 2; i < 6; ++i) clip_geometry[i].z = focus;
      clip_window.build_plane();
      return;
    default:
      camera_fatal("E5223", "camera::set_clip_by_focus: Nem kiertekelheto clip mode !");
  }
}

room_window_record* camera::get_room_window() {
  switch (clip_mode) {
    case no_clip:
      return nullptr;
    case rectangle_clip:
      return &clip_window;
    default:
      camera_fatal("E5224", "camera::get_room_window: Nem kiertekelheto clip mode !");
  }
}

// The edges come in as offsets from the centre with y upwards. With centre (320, 240), x from -319
// to 319 and y from -200 to 200, the screen edges 1, 40, 639, 440 become 0, 40, 640, 440, and the
// relative rectangle is -320, -200, 320, 200.
void camera::set_rectangle_clip(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t cx,
                                std::int32_t cy) {
  build_clip_mode(rectangle_clip);
  centre_x = float(cx);
  centre_y = float(cy);
  float* s = screen_rectangle;
  s[0] = float(x0) + float(cx);
  s[1] = float(cy) - float(y1);
  s[2] = float(cx) + float(x1);
  s[3] = float(cy) - float(y0);
  // Odd edges move outwards to even ones, so rounding never cuts off part of the requested area.
  if (std::int32_t(s[0]) & 1) s[0] -= 1.0f;
  if (std::int32_t(s[2]) & 1) s[2] += 1.0f;
  if (std::int32_t(s[1]) & 1) s[1] -= 1.0f;
  if (std::int32_t(s[3]) & 1) s[3] += 1.0f;
  if (!(s[0] < s[2])) camera_fatal("E3068", "camera::set_rectangle_clip: A clip rectangle x0 >= x1 !");
  if (!(s[1] < s[3])) camera_fatal("E3069", "camera::set_rectangle_clip: A clip rectangle y0 >= y1 !");
  // Derived from the rounded edges so that the planes and the screen rectangle agree; y turns
  // over, so the screen's bottom gives the lower edge.
  rectangle[0] = s[0] - centre_x;
  rectangle[1] = centre_y - s[3];
  rectangle[2] = s[2] - centre_x;
  rectangle[3] = centre_y - s[1];
  set_room_window_for_clip();
}

void camera::get_clip_description(clip_description* out) const {
  if (clip_mode != rectangle_clip)
    camera_fatal("E3070", "camera::get_clip_description: Nincs meg clip beallitva !");
  // Truncating and adding 2 keeps the engine's near value beyond the camera's own: 4.5 gives 6.
  out->near_value = std::int32_t(near_distance) + 2;
  out->left = std::int32_t(screen_rectangle[0]);
  out->right = std::int32_t(screen_rectangle[2]);
  out->top = std::int32_t(screen_rectangle[1]);
  out->bottom = std::int32_t(screen_rectangle[3]);
}

void camera::render() {
  if (clip_mode != rectangle_clip) return;
  // Comes before the focus and rectangle are read, because a hardware engine may change both here
  // for its light map.
  scene_frame.hooks.save_projection(this);
  engine__set_perspective(focus);
  clip_description clip;
  get_clip_description(&clip);
  engine__set_clip_description(&clip);
  scene_frame.hooks.project_by_camera(this);
  scene_frame.hooks.restore_projection(this);
}

void project_points_by_active_camera(float* out, const vector* points, std::int32_t count) {
  scene_frame.active_camera->project_points_2d(out, points, count);
}

void engine_projection_by_active_camera(float out[2], const float point[3]) {
  const vector p{point[0], point[1], point[2]};
  scene_frame.active_camera->project_point_2d(out, &p);
}

void engine_projection_x4_by_active_camera(float out[4], const float x[4], const float z[4]) {
  // project_point_2d's k = focus / z and k x + centre x, four lanes at once.
  const camera* c = scene_frame.active_camera;
  // Unaligned loads accept any float arrays. No lane is tested against the near distance. With
  // focus 200, z 400, x 50 and centre 320 the result is 345.
  const __m128 k = _mm_div_ps(_mm_set1_ps(c->focus), _mm_loadu_ps(z));
  _mm_storeu_ps(out, _mm_add_ps(_mm_mul_ps(k, _mm_loadu_ps(x)), _mm_set1_ps(c->centre_x)));
}
