/*
 * Runs the OpenGL engine's life: it makes the context on the main window, keeps the display and
 * light map sizes in step, opens and closes each frame, and lays the light map over the drawn
 * faces. After init and switch_on, a frame goes through frame_begin, the polygon draws,
 * draw_light_map and frame_end. The shared state in opengl_engine ties these together: frame_begin
 * stores the frustum's edges, and draw_light_map fits its tiles to them. GL objects are created
 * and deleted only while the context is current, which fixes the order inside switch_on and
 * switch_off.
 */
#include "render/hardware/opengl_interface.h"

#include "core/memory.h"
#include "core/report.h"
#include "platform/glide_link.h"
#include "platform/main_window.h"
#include "platform/screen.h"
#include "render/engine.h"
#include "render/hardware/hardengine_control.h"

// The display size here is first the resolution asked for; frame_begin then replaces it with the
// window's client size.
opengl_engine_state opengl_engine = {};

namespace {
// Leaves both outputs untouched, so callers set them to 0 beforehand.
std::int32_t no_camera(float*, float*) { return 0; }
}  // namespace

std::int32_t (*hardware_active_camera_view)(float* near_distance, float* focus) = no_camera;

namespace {

[[noreturn]] void fail(const char* code, const char* message) { fatal_report("system", "connect", code, message); }

// The context on the main window, made and made current on this thread.
void make_context() {
  opengl_engine.dc = host_get_dc(main_window.get_window());
  if (opengl_engine.dc == nullptr) fail("E3013", "opengl_interface::switch_on: Nulla a window pointer !");
  // The device context's state is saved before the pixel format and GL touch it; switch_off hands
  // saved_dc back to restore it.
  opengl_engine.saved_dc = host_save_dc(opengl_engine.dc);
  if (opengl_engine.saved_dc == 0) fail("E3014", "opengl_interface::switch_on: Nullat adott vissza a DC mentes !");
  const host_pixel_format_descriptor descriptor = opengl_game_thread_pixel_format();
  const int format = host_choose_pixel_format(opengl_engine.dc, &descriptor);
  if (format == 0) fail("E0005", "opengl_interface::switch_on: Nem jo a pixel formatum !");
  // The format has to be set on the device context before wglCreateContext, which builds the
  // context for that format.
  if (!host_set_pixel_format(opengl_engine.dc, format, &descriptor)) {
    fail("E0006", "opengl_interface::switch_on: Nem tudtuk bevaltani a modot !");
  }
  opengl_engine.context = gl.wglCreateContext(opengl_engine.dc);
  if (opengl_engine.context == nullptr) fail("E3015", "opengl_interface: wglCreateContext nullát adott vissza !");
  gl.wglMakeCurrent(opengl_engine.dc, opengl_engine.context);
}

}  // namespace

host_pixel_format_descriptor opengl_game_thread_pixel_format() {
  host_pixel_format_descriptor d = opengl_window_thread_pixel_format();
  d.color_bits = 16;
  d.depth_bits = 32;
  return d;
}

// Overwrites the state without releasing anything, so it belongs before switch_on or after
// switch_off. The starting sizes agree with set_light_map: 480 / 640 x 256 = 192.
void opengl_interface::init() {
  on = 0;
  size_set = 0;
  light_map_width = 256;
  light_map_height = 192;
  opengl_engine = opengl_engine_state{};
  opengl_engine.display_width = 640;
  opengl_engine.display_height = 480;
}

void opengl_interface::shutdown() {
  if (on) switch_off();
  size_set = 0;
}

void opengl_interface::switch_on() {
  if (!on) {
    // Without the library the call returns quietly: on stays 0 and no window or screen has been
    // touched.
    if (opengl.module == nullptr) return;
    on = 1;
  }
  std::int32_t width = 0, height = 0;
  hardengine__get_resolution(hardengine__get_resolution_index(), &width, &height);
  size_set = 1;
  opengl_engine.display_width = width;
  opengl_engine.display_height = height;
  // The display size is stored first because set_light_map checks against it and takes the height
  // from it. The width kept from before has to fit the new display as well as the one chosen next.
  set_light_map(light_map_width);
  std::int32_t light_map = 0, unused = 0;
  hardengine__get_light_map_size(hardengine__get_light_map_index(), &light_map, &unused);
  set_light_map(light_map);

  main_window.send_outputscreenclose(0);
  const output_screen_request request = {width, height, width, height, 1, 0};
  main_window.send_outputscreencreate(&request);
  // The masks are those of 5:6:5 pixels, the layout draw_light_map unpacks when the depth is
  // neither 32 nor 15 bits.
  const engine_screen screen_of_light_map = {nullptr, light_map_width, light_map_height, 0, 0xF800, 0x07E0, 0x001F, 2, 16};
  const clip_description clip = {1, 0, light_map_width, 0, light_map_height};
  screen.set_engine_screen(&screen_of_light_map, &clip);
  // GL state belongs to a context, so all the settings below must follow this call.
  if (size_set == 1) make_context();

  gl.glClearColor(0.1f, 0.4f, 0.4f, 1.0f);
  gl.glClearDepth(1.0);
  gl.glEnable(GL_DEPTH_TEST);
  gl.glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_DECAL));
  gl.glEnable(GL_TEXTURE_2D);
  gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_REPEAT));
  gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_REPEAT));
  // Rows of 24-bit texels are packed without padding. A width of 2 takes 6 bytes a row, where GL's
  // default alignment of 4 would step 8 and skew the picture.
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.glCullFace(GL_FRONT);
  // Texture names belong to the context they were made in, so copies from an earlier one cannot
  // serve here.
  hardware_drop_all_texture_copies();
  // The buffer and the name are made once and kept until switch_off. The texels arrive later, tile
  // by tile, in draw_light_map.
  if (!opengl_engine.light_map_texture_made) {
    opengl_engine.light_map_texture_made = 1;
    opengl_engine.tile_buffer =
        static_cast<std::uint8_t*>(global_memory.allocate(opengl_tile_side * opengl_tile_side * 4));
    gl.glGenTextures(1, &opengl_engine.light_map_texture);
  }
}

void opengl_interface::switch_off() {
  if (!on) return;
  on = 0;
  // Texture objects are deleted through the current context, so this and the light map texture
  // come before the context is let go.
  hardware_drop_all_texture_copies();
  if (opengl_engine.light_map_texture_made) {
    opengl_engine.light_map_texture_made = 0;
    global_memory.release_piece(opengl_engine.tile_buffer);
    opengl_engine.tile_buffer = nullptr;
    gl.glDeleteTextures(1, &opengl_engine.light_map_texture);
  }
  // Both are read before wglMakeCurrent clears them; afterwards the queries would return null.
  host_gl_context* current = gl.wglGetCurrentContext();
  host_device_context* dc = gl.wglGetCurrentDC();
  gl.wglMakeCurrent(nullptr, nullptr);
  if (current != nullptr) gl.wglDeleteContext(current);
  opengl_engine.context = nullptr;
  host_restore_dc(dc != nullptr ? dc : opengl_engine.dc, opengl_engine.saved_dc);
  screen.restore_last_mode();
}

// Keeps the light map's width and derives its height anew: at 800 x 400 a width of 256 gets 128
// rows. A display narrower than the light map is fatal.
void opengl_interface::set_size(std::int32_t width, std::int32_t height) {
  size_set = 1;
  opengl_engine.display_width = width;
  opengl_engine.display_height = height;
  set_light_map(light_map_width);
}

void opengl_interface::set_light_map(std::int32_t width) {
  // Passing this check also means the display width is at least 8, so the division below cannot be
  // by zero.
  if (width < 8 || width > opengl_engine.display_width) {
    fail("E3016", "opengl_interface::set_light_map: Rossz a light map meret !");
  }
  light_map_width = width;
  // The height is cut, not rounded: a 1280 x 1024 display and a width of 256 give 204.8, hence
  // 204.
  light_map_height = static_cast<std::int32_t>(static_cast<float>(opengl_engine.display_height) /
                                               static_cast<float>(opengl_engine.display_width) * static_cast<float>(width));
}

void opengl_interface::frame_begin() {
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  host_rect client{};
  // If the query fails, the last known size stays. The light map's size is not derived again here;
  // its view is stretched over the viewport.
  if (host_get_client_rect(main_window.get_window(), &client)) {
    opengl_engine.display_width = client.right - client.left;
    opengl_engine.display_height = client.bottom - client.top;
  }
  gl.glViewport(0, 0, opengl_engine.display_width, opengl_engine.display_height);
  float near_distance = 0.0f, focus = 0.0f;
  // Without a camera the projection and the stored edges stay as they were.
  if (hardware_active_camera_view(&near_distance, &focus)) {
    // The light map view's centre lies at the integer halves of its size; its
    // pixel x covers x - 0.5 .. x + 0.5, so the picture runs from -0.5 to
    // width - 0.5 (rows likewise, y down).
    const float r = near_distance / focus;
    // For 256 x 192 the centre is 128, 96, so in units of r the edges are left -128.5, right
    // 127.5, top 96.5 and bottom -95.5, which spans exactly 256 by 192.
    const float centre_x = static_cast<float>(light_map_width / 2), centre_y = static_cast<float>(light_map_height / 2);
    opengl_engine.frustum_left = (-0.5f - centre_x) * r;
    opengl_engine.frustum_right = (static_cast<float>(light_map_width) - 0.5f - centre_x) * r;
    opengl_engine.frustum_top = (centre_y + 0.5f) * r;
    opengl_engine.frustum_bottom = (centre_y + 0.5f - static_cast<float>(light_map_height)) * r;
    opengl_engine.frustum_near = near_distance;
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glFrustum(opengl_engine.frustum_left, opengl_engine.frustum_right, opengl_engine.frustum_bottom,
                 opengl_engine.frustum_top, near_distance, 10000.0);
  }
}

void opengl_interface::draw_light_map() {
  engine_screen light_map{};
  engine__get_defined_screen(&light_map);
  gl.glBindTexture(GL_TEXTURE_2D, opengl_engine.light_map_texture);
  gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
  gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_NEAREST));
  // Clamping keeps the linear filter from fetching texels of the tile's opposite edge.
  gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP));
  gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP));
  // opengl_use_texture leaves the last texture's multipliers set, and they would tint the light
  // map.
  gl.glPixelTransferf(GL_RED_SCALE, 1.0f);
  gl.glPixelTransferf(GL_GREEN_SCALE, 1.0f);
  gl.glPixelTransferf(GL_BLUE_SCALE, 1.0f);
  gl.glDisable(GL_DEPTH_TEST);
  gl.glEnable(GL_BLEND);
  // Source x frame is added to frame x source: a texel of 128 keeps the frame nearly as it is, and
  // 255 doubles it up to the limit.
  gl.glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
  // The tiles lie just behind the near plane, their edges carried out to
  // that depth, so that they span the frustum: texel i covers the light map
  // pixel i of the faces drawn under it.
  const float z = -(opengl_engine.frustum_near + 0.001f);
  // The view widens in proportion to depth, so the edges grow by the same ratio: a near distance
  // of 1 gives 1.001. The other branch avoids dividing by zero before a camera has set the
  // frustum.
  const float k = opengl_engine.frustum_near > 0.0f ? -z / opengl_engine.frustum_near : 1.0f;
  const float sx = k * (opengl_engine.frustum_right - opengl_engine.frustum_left) / static_cast<float>(light_map_width);
  const float sy = k * (opengl_engine.frustum_top - opengl_engine.frustum_bottom) / static_cast<float>(light_map_height);
  float top = k * opengl_engine.frustum_top;
  for (std::int32_t ty = 0; ty < light_map_height; ty += opengl_tile_side) {
    // The last row of tiles may be partial: 204 rows make three tiles of 64 and one of 12. Columns
    // work the same way.
    const std::int32_t h = light_map_height - ty < opengl_tile_side ? light_map_height - ty : opengl_tile_side;
    const float bottom = top - static_cast<float>(h) * sy;
    float left = k * opengl_engine.frustum_left;
    for (std::int32_t tx = 0; tx < light_map_width; tx += opengl_tile_side) {
      const std::int32_t w = light_map_width - tx < opengl_tile_side ? light_map_width - tx : opengl_tile_side;
      const float right = left + static_cast<float>(w) * sx;
      for (std::int32_t row = 0; row < h; ++row) {
        const std::uint8_t* source =
            light_map.pixels + static_cast<std::intptr_t>(ty + row) * light_map.bytes_per_row +
            static_cast<std::intptr_t>(tx) * light_map.bytes_per_pixel;
        // Target rows are a full tile apart even when w is smaller, because the upload takes the
        // whole 64 x 64 square.
        std::uint8_t* target = opengl_engine.tile_buffer + static_cast<std::intptr_t>(row) * opengl_tile_side * 3;
        for (std::int32_t i = 0; i < w; ++i) {
          if (light_map.bytes_per_pixel == 4) {
            // 32-bit pixels lie in memory as blue, green, red, and GL_RGB wants red first.
            target[i * 3 + 0] = source[i * 4 + 2];
            target[i * 3 + 1] = source[i * 4 + 1];
            target[i * 3 + 2] = source[i * 4 + 0];
            continue;
          }
          // The low byte comes first. Each channel is moved to the top of its byte with zeros
          // below: in 15 bits 0x4210 gives 128, 128, 128, and full white gives 248.
          const std::uint16_t p = static_cast<std::uint16_t>(source[i * 2] | (source[i * 2 + 1] << 8));
          if (light_map.bits_per_pixel == 15) {
            target[i * 3 + 0] = static_cast<std::uint8_t>((p >> 7) & 0xF8);
            target[i * 3 + 1] = static_cast<std::uint8_t>((p >> 2) & 0xF8);
          } else {
            target[i * 3 + 0] = static_cast<std::uint8_t>((p >> 8) & 0xF8);
            target[i * 3 + 1] = static_cast<std::uint8_t>((p >> 3) & 0xFC);
          }
          target[i * 3 + 2] = static_cast<std::uint8_t>((p << 3) & 0xFF);
        }
      }
      // One texture object serves all tiles. GL takes the texels during the call, so the buffer
      // may be refilled for the next tile once this one is drawn.
      gl.glTexImage2D(GL_TEXTURE_2D, 0, 3, opengl_tile_side, opengl_tile_side, 0, GL_RGB, GL_UNSIGNED_BYTE,
                      opengl_engine.tile_buffer);
      gl.glMatrixMode(GL_MODELVIEW);
      gl.glLoadIdentity();
      // Limits the drawing to the filled part; beyond w and h the buffer may hold an earlier
      // tile's texels. Twelve rows give t1 = 0.1875.
      const float s1 = static_cast<float>(w) / static_cast<float>(opengl_tile_side);
      const float t1 = static_cast<float>(h) / static_cast<float>(opengl_tile_side);
      gl.glBegin(GL_TRIANGLE_FAN);
      // The first row uploaded is the light map's top one, so t = 0 belongs to the top edge and t1
      // to the bottom.
      gl.glTexCoord2f(0.0f, t1);
      gl.glVertex3f(left, bottom, z);
      gl.glTexCoord2f(s1, t1);
      gl.glVertex3f(right, bottom, z);
      gl.glTexCoord2f(s1, 0.0f);
      gl.glVertex3f(right, top, z);
      gl.glTexCoord2f(0.0f, 0.0f);
      gl.glVertex3f(left, top, z);
      gl.glEnd();
      // The next tile starts from the very same value, so rounding opens no seam between
      // neighbours.
      left = right;
    }
    top = bottom;
  }
  gl.glEnable(GL_DEPTH_TEST);
  gl.glDisable(GL_BLEND);
}

void opengl_interface::frame_end() {
  // Waits until the drawing is done before the buffers are swapped.
  gl.glFinish();
  host_swap_buffers(gl.wglGetCurrentDC());
}
