// The texture record, its point's handler, the 16-bit conversion and the
// texture device.
#include "render/texture/texture.h"

#include <cmath>
#include <cstring>

#include "core/messages.h"
#include "core/report.h"
#include "render/texture/texture_report.h"

// Textures are made here, and each is linked to the device's connect point, so one command sent
// there reaches them all through texture::control: rebuild, drop the hardware copies, or release.
// A rebuild reads the 24-bit source, applies the global and own colour multipliers and writes the
// 16-bit pixels anew. texture_device::init must run before texture_create, which takes its memory
// from the device state. The hook tables start empty, so each hook is tested before it is called.
texture_device::state_record texture_device::state = {};
texture_hardware_hooks texture_hardware = {};
std::uint32_t (*texture_material_hook)(const char* text) = nullptr;

// Callers count on this not returning: texture::control has no return value after it, and
// texture_create would go on with a bad size.
void texture_fatal(const char* code, const char* message) {
  report_begin("scene", "texture", code);
  report_message(message);
  report_name_piece("");
  report_end();
}

void texture_fatal_line(const char* code, const char* format, const char* text) {
  report_begin("scene", "texture", code);
  report_message_format(format, text);
  report_name_piece("");
  report_end();
}

namespace {

void drop_copies(texture* t) {
  if (texture_hardware.drop_glide_copy) texture_hardware.drop_glide_copy(t);
  if (texture_hardware.drop_opengl_copy) texture_hardware.drop_opengl_copy(t);
}

// The record goes last, because the hooks, the point and both handles are still read from it.
// After this the pointer is dead.
void release_texture(texture* t) {
  drop_copies(t);
  t->point.disconnect_all();
  texture_device::state.pixel_store->release(memory_movable::handle_data(t->pixels));
  texture_device::state.pixel_store->release(memory_movable::handle_data(t->source));
  texture_device::state.general_pool->release(t);
}

// With msg_texture_release the receivers unlink and free themselves in their handler, so the point
// loses its peers while the command is being sent.
void send_to_all(std::int32_t message) {
  command cmd[1] = {command_word(message)};
  texture_device::state.point.send(cmd);
}

}  // namespace

texture* texture_create(std::int32_t x, std::int32_t y) {
  if (x < 1 || y < 1) texture_fatal("E3279", "texture_create: Negativ vagy nulla az x vagy az y meret !");
  // x & (x - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64. Zero would pass
  // too, so the test for sizes below 1 comes first.
  if ((x & (x - 1)) != 0) texture_fatal("E3280", "texture_create: Az x meret nem ketto hatvanya !");
  if ((y & (y - 1)) != 0) texture_fatal("E3281", "texture_create: Az y meret nem ketto hatvanya !");
  if (x > texture_side_maximum || y > texture_side_maximum) {
    report_begin("scene", "texture", "E3282");
    report_message_format("texture_create: Tul nagy a meret: %d x %d, legfeljebb %d x %d lehet !", x, y,
                          texture_side_maximum, texture_side_maximum);
    report_name_piece("");
    report_end();
  }
  // At most 4096 × 4096 × 3 bytes: well inside 32 bits.
  const std::int64_t texels = std::int64_t(x) * y;
  auto* t = static_cast<texture*>(texture_device::state.general_pool->create(sizeof(texture)));
  // Leaves the engine slots at zero when no hook fills them below.
  std::memset(t, 0, sizeof *t);
  t->point.init(&texture::control);
  t->countdown = 0;
  t->x_size = x;
  t->y_size = y;
  memory_movable* store = texture_device::state.pixel_store;
  // A 256 × 128 texture takes 65536 bytes here and 98304 for the source. Neither is filled: the
  // caller writes the source, then calls convert_to_16bit.
  t->pixels = memory_movable::piece_handle(store->create(static_cast<std::int32_t>(texels * 2)));
  t->source = memory_movable::piece_handle(store->create(static_cast<std::int32_t>(texels * 3)));
  // Joined to the device only with both pixel stores: a store that cannot
  // grow is fatal, and the device's release must never meet a half-made
  // texture.
  t->point.connect(&texture_device::state.point);
  for (float& m : t->own_multiplier) m = 1.0f;
  t->enabled = 1;
  t->material = 0;
  t->animation = texture_animation{};
  t->animation.amplitude = 1.0f;
  if (texture_hardware.init_glide_slot) texture_hardware.init_glide_slot(t);
  if (texture_hardware.init_opengl_slot) texture_hardware.init_opengl_slot(t);
  return t;
}

std::int32_t texture::control(connect_point* point, command* cmd) {
  texture* self = of_point(point);
  switch (command_int(cmd, 0)) {
    case msg_clock_shifted:
      // Moves with the clock, so the next step does not count the shift as elapsed time: 5000
      // shifted by 2000 is 7000, and a step at 7040 still sees 40 ms.
      self->animation.last_time += command_float(cmd, 1);
      return 0;
    case msg_command_line:
      texture_process(self, command_ptr<command_line>(cmd, 1));
      return 0;
    case msg_texture_drop_copy:
      drop_copies(self);
      return 0;
    case msg_texture_rebuild:
      drop_copies(self);
      self->convert_to_16bit();
      return 0;
    case msg_texture_1420:
      if (self->countdown > 0) --self->countdown;
      return 0;
    case msg_texture_release:
      // self is freed by this call and must not be touched after it.
      release_texture(self);
      return 0;
    case msg_texture_step:
      self->step_animation();
      return 0;
    default:
      texture_fatal("E5225", "texture::control: Nem kiertekelheto command !");
  }
}

// Starts from the source each time, never from the earlier 16-bit result, so repeated colour
// changes do not add up or lose precision.
void texture::convert_to_16bit() {
  float m[3];
  get_color_multipliers(m);
  const std::uint8_t* src = get_source_data();
  std::uint16_t* out = get_pixels();
  // Texel indices stay 32-bit: at most 4096 × 4096.
  const std::uint32_t texels = static_cast<std::uint32_t>(x_size) * static_cast<std::uint32_t>(y_size);
  const bool plain = m[0] == 1.0f && m[1] == 1.0f && m[2] == 1.0f;
  for (std::uint32_t i = 0; i < texels; ++i) {
    std::uint32_t c[3];
    for (int k = 0; k < 3; ++k) {
      std::uint32_t value = src[3 * i + static_cast<std::uint32_t>(k)];
      if (!plain) {
        float scaled = static_cast<float>(value) * m[k];
        if (!(scaled > 0.0f)) scaled = 0.0f;  // also a NaN
        // Clamped before rounding, so the value fits a byte: 200 × 1.5 gives 300, stored as 255.
        if (scaled > 255.0f) scaled = 255.0f;
        value = static_cast<std::uint32_t>(std::lrintf(scaled));
      }
      c[k] = value;
    }
    // Keeps the top five bits of each colour: red in bits 10-14, green in 5-9, blue in 0-4, bit 15
    // clear. For 255, 128, 8 this is 0x7C00 | 0x0200 | 1 = 0x7E01.
    out[i] = static_cast<std::uint16_t>(((c[0] & 0xF8) << 7) | ((c[1] & 0xF8) << 2) | (c[2] >> 3));
  }
}

void texture::get_size(std::int32_t* x, std::int32_t* y) const {
  *x = x_size;
  *y = y_size;
}

std::uint8_t* texture::get_source_data() const { return static_cast<std::uint8_t*>(memory_movable::handle_data(source)); }

std::uint16_t* texture::get_pixels() const { return static_cast<std::uint16_t*>(memory_movable::handle_data(pixels)); }

void texture::get_color_multipliers(float* rgb) const {
  for (int k = 0; k < 3; ++k) rgb[k] = texture_device::state.global_multiplier[k] * own_multiplier[k];
}

namespace {
bool hardware_draws() { return texture_hardware.hardware_draws && texture_hardware.hardware_draws() == 1; }
const std::uint16_t hardware_texel = texture_hardware_texel;
}  // namespace

// Must be paired with get_draw_pixels under the same engine state: the full size with the single
// texel would read past it.
void texture::get_draw_size(std::int32_t* x, std::int32_t* y) const {
  if (hardware_draws()) {
    *x = 1;
    *y = 1;
  } else {
    get_size(x, y);
  }
}

const std::uint16_t* texture::get_draw_pixels() const { return hardware_draws() ? &hardware_texel : get_pixels(); }

void texture::set_global_color(float red, float green, float blue) {
  texture_device::state.global_multiplier[0] = red;
  texture_device::state.global_multiplier[1] = green;
  texture_device::state.global_multiplier[2] = blue;
  // Sent after the multipliers are stored, since each texture reads them while it rebuilds.
  send_to_all(msg_texture_rebuild);
}

void texture::drop_all_copies() { send_to_all(msg_texture_drop_copy); }

// ---- the device ----

void texture_device::init(memory_free* general_pool, memory_movable* pixel_store) {
  state.point.init(&empty_connect_handler);
  // Textures may start animating before the game system connects the event.
  texture_event::state.animation_point.init(&empty_connect_handler);
  for (float& m : state.global_multiplier) m = 1.0f;
  state.general_pool = general_pool;
  state.pixel_store = pixel_store;
}

void texture_device::release() {
  // The animation link and timer go first, so no step can reach a freed texture. The pool and the
  // store must outlive the release command below.
  texture_event::state.animation_point.disconnect_all();
  texture_event::end_timer_user();
  send_to_all(msg_texture_release);
  state.point.disconnect_all();
}
