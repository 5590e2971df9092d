/*
 * Passes switching and projection requests to the back end that engine names. Choosing and running
 * are separate: engine may name a back end that is off, and is_on combines it with that back end's
 * own flag. A change goes through select, which closes the old back end before engine takes the
 * new number. save_projection and restore_projection enclose one view and share a single record,
 * so they cannot be nested.
 */
#include "render/hardware/hardengine_control.h"

#include "platform/glide_link.h"

hardengine_control_class hardengine_control = {};
std::uint32_t hardengine_control_initialised = 0;

namespace {
void no_textures() {}
}  // namespace

// Starts as a function that does nothing, so the back ends can call it without a null test.
void (*hardware_drop_all_texture_copies)() = no_textures;

void hardengine_control_class::init() {
  glide.init();
  opengl.init();
  engine = 0;
  hardengine_control_initialised = 1;
}

void hardengine_control_class::start_up() {
  init();
  select_glide();
  glide.set_size(640, 480);
  opengl.set_size(640, 480);
  glide.set_light_map(256);
  opengl.set_light_map(256);
}

void hardengine_control_class::shutdown() {
  if (!hardengine_control_initialised) return;
  // Glide's close request goes to the window thread even when Glide was
  // never on.
  if (engine == 1) glide.switch_off();
  if (engine == 2) opengl.switch_off();
  engine = 0;
  glide.shutdown();
  opengl.shutdown();
}

void hardengine_control_class::select(std::uint32_t n) {
  // Must be read before the switch-off clears it. With nothing on, select only records n.
  const bool was_on = is_on();
  if (engine == 1) glide.switch_off();
  if (engine == 2) opengl.switch_off();
  engine = n;
  if (was_on) switch_on_active();
}

void hardengine_control_class::switch_off_active() {
  if (engine == 1) glide.switch_off();
  if (engine == 2) opengl.switch_off();
}

void hardengine_control_class::switch_on_active() {
  if (engine == 1) glide.switch_on();
  if (engine == 2) opengl.switch_on();
}

void hardengine_control_class::light_map_size(std::int32_t* width, std::int32_t* height) const {
  *width = engine == 2 ? opengl.light_map_width : glide.light_map_width;
  *height = engine == 2 ? opengl.light_map_height : glide.light_map_height;
}

namespace {
hardware_projection saved_projection;
}  // namespace

void hardengine_control_class::save_projection(const hardware_camera* camera) {
  if (!is_on()) return;
  std::int32_t w = 0, h = 0;
  light_map_size(&w, &h);
  camera->read(camera->camera, &saved_projection);
  const float relative_width = saved_projection.clip_relative[2] - saved_projection.clip_relative[0];
  // Scaling the focus with the width keeps the field of view: a view 640 wide with focus 500 gets
  // 256 / 640 x 500 = 200 on a light map 256 wide.
  camera->set_focus(camera->camera, static_cast<float>(w) / relative_width * saved_projection.focus);
  const std::int32_t half_w = w / 2, half_h = h / 2;
  camera->set_rectangle_clip(camera->camera, -half_w, -half_h, half_w, half_h, half_w, half_h);
}

void hardengine_control_class::restore_projection(const hardware_camera* camera) {
  if (!is_on()) return;
  camera->write(camera->camera, &saved_projection);
  camera->set_room_window_for_clip(camera->camera);
}

void hardengine_control_class::free_textures() { hardware_drop_all_texture_copies(); }

void hardengine_control_class::player_choose(std::uint32_t requested) {
  // With Glide on, a request for 2 ends with OpenGL on; a second request for 2 switches it off and
  // leaves engine at 2.
  const bool requested_was_on = is_on() && engine == requested;
  switch_off_active();
  if (requested_was_on) return;
  select(requested);
  switch_on_active();
}

std::uint32_t hardengine_control_class::dialog_begin() {
  const std::uint32_t was_on = is_on() ? 1 : 0;
  switch_off_active();
  return was_on;
}

void hardengine_control_class::dialog_end(std::uint32_t was_on) {
  if (!was_on) return;
  select(engine);
  switch_on_active();
}

void hardengine_control_class::options_apply(std::uint32_t requested, std::int32_t light_map_index,
                                             std::int32_t resolution_index) {
  // The engine in force is the chosen one while it is on, else software.
  const std::uint32_t in_force = is_on() ? engine : 0;
  // ::glide is the global Glide link; plain glide would name this class's back end.
  if (requested == in_force && light_map_index == ::glide.get_light_map_index() &&
      resolution_index == ::glide.get_resolution_index()) {
    return;
  }
  switch_off_active();
  ::glide.set_light_map_index(light_map_index);
  ::glide.set_resolution_index(resolution_index);
  // The indexes are stored before this because Glide's switch_on reads them. A request of 0 leaves
  // engine unchanged, with its back end off.
  if (requested == 1 || requested == 2) {
    select(requested);
    switch_on_active();
  }
}
