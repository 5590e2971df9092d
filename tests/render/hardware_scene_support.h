// The two-room fixture of the scene tests ("Vesk_scene": room A seen from
// its stored camera, room B through the open door) for the runs that draw
// it with the hardware engines: loading it from a copy in a folder, the
// camera of its "view" chunk, the frames read back as 8-bit RGB (the
// software engine's screen, OpenGL's and Glide's back buffers), PNG files
// and the comparison of two images; the whole program around a game thread
// of the test's own, with the game loop's start and end as far as these
// runs need them. Game thread, except run_program (the test's thread, which
// becomes the window thread).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/chunk.h"
#include "core/configuration.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "platform/glide_link.h"
#include "platform/hardware_link.h"
#include "platform/main_window.h"
#include "platform/mainthread.h"
#include "platform/screen.h"
#include "platform/system_environment.h"
#include "platform/opengl_link.h"
#include "render/engine.h"
#include "render/hardware/hardengine_control.h"
#include "render/render_services.h"
#include "render/scene/camera.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/scene_control.h"
#include "render/texture/texture.h"
#include "tests/png_read.h"
#include "tests/test_temp.h"

namespace hardware_scene {

inline const std::filesystem::path fixture_folder =
    std::filesystem::path(VESK_SOURCE_FOLDER) / "tests" / "render" / "scene" / "data";

struct rgb_image {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // top row first
};

// The fixture loaded through a holder, as the scene device does.
struct two_rooms {
  const char* paths[2] = {nullptr, nullptr};
  std::string folder;  // with a trailing slash
  project_file* file = nullptr;
  std::int32_t scene_id = -1;
  connect_point holder;

  // Copies the fixture into `into` (an existing folder) and loads it.
  void load(const std::string& into) {
    folder = into + "/";
    std::filesystem::copy_file(fixture_folder / "Vesk_scene", folder + "two_rooms.vesk",
                               std::filesystem::copy_options::overwrite_existing);
    paths[0] = folder.c_str();
    project_file_control.set_search_paths(paths);
    holder.init(&empty_connect_handler);
    file = project_file_control.add_project_file();
    file->set_name("two_rooms.vesk", paths);
    file->read_directory();
    if (!file->find_chunk(&scene_id, "Vesk_scene")) std::abort();
    file->connect_chunk(scene_id, &holder);
  }
  // The camera as the "view" chunk stores it.
  void view(camera* cam) {
    std::int32_t id = -1;
    if (!file->find_chunk(&id, "view")) std::abort();
    file->build_chunk(id);
    auto* stored = static_cast<camera_chunk_record*>(file->get_chunk_object(id));
    const std::int32_t w = std::int32_t(stored->view_size_x), h = std::int32_t(stored->view_size_y);
    cam->init();
    cam->set_focus(stored->focus);
    cam->set_rectangle_clip(-w / 2, -h / 2, w / 2, h / 2, w / 2, h / 2);
    placement pose;
    const vector ahead{stored->end.x - stored->centre.x, stored->end.y - stored->centre.y,
                       stored->end.z - stored->centre.z};
    const vector up{0.0f, 1.0f, 0.0f};
    placement::set_axes_zy(&pose, &ahead, &up);
    pose.position = stored->centre;
    placement::invert(&cam->view, &pose);
    const place at{stored->centre, stored->in_room};
    cam->set_position(&at);
  }
  // The fixture's two textures (chunks 0 and 1).
  texture* texture_of(std::int32_t chunk_id) { return static_cast<texture*>(file->get_chunk_object(chunk_id)); }
  // The scene, the view and the file go; the textures with the device.
  void unload() {
    command unlink[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&holder)};
    get_chunk(file, scene_id)->parent_point.call(unlink);
    std::int32_t id = -1;
    if (file->find_chunk(&id, "view")) {
      command teardown[2] = {command_word(static_cast<std::int32_t>(msg_chunk_teardown)), command_word(nullptr)};
      get_chunk(file, id)->loader_point.call(teardown);
    }
    project_file_control.remove_project_file(file);
    file = nullptr;
    std::filesystem::remove(folder + "two_rooms.vesk");
  }
};

// One channel of a pixel by its mask, widened to 8 bits.
inline std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  const std::uint32_t top = mask >> shift;
  const std::uint32_t value = (pixel & mask) >> shift;
  return static_cast<std::uint8_t>(value * 255u / top);
}

// The software engine's screen (2 or 4 bytes a pixel, by its masks).
inline rgb_image read_engine_screen() {
  engine_screen s{};
  engine__get_defined_screen(&s);
  rgb_image image{s.width, s.height, {}};
  image.rgb.reserve(std::size_t(s.width) * std::size_t(s.height) * 3);
  for (std::int32_t y = 0; y < s.height; ++y)
    for (std::int32_t x = 0; x < s.width; ++x) {
      const std::uint8_t* at = s.pixels + std::intptr_t(y) * s.bytes_per_row + std::intptr_t(x) * s.bytes_per_pixel;
      std::uint32_t p = 0;
      for (std::int32_t b = 0; b < s.bytes_per_pixel; ++b) p |= std::uint32_t(at[b]) << (8 * b);
      image.rgb.push_back(channel(p, s.red_mask));
      image.rgb.push_back(channel(p, s.green_mask));
      image.rgb.push_back(channel(p, s.blue_mask));
    }
  return image;
}

// OpenGL's back buffer once the frame is finished (GL counts rows from the
// bottom).
inline rgb_image read_opengl_frame(std::int32_t width, std::int32_t height) {
  rgb_image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
  std::vector<std::uint8_t> rows(image.rgb.size());
  gl.glFinish();
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  const std::size_t row = std::size_t(width) * 3;
  for (std::int32_t y = 0; y < height; ++y)
    std::copy_n(rows.data() + std::size_t(height - 1 - y) * row, row, image.rgb.data() + std::size_t(y) * row);
  return image;
}

// Glide's back buffer in 5:6:5 pixels, top row first.
inline rgb_image read_glide_frame(std::int32_t width, std::int32_t height) {
  std::vector<FxU16> pixels(std::size_t(width) * std::size_t(height));
  gr.grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, FxU32(width), FxU32(height), FxU32(width * 2), pixels.data());
  rgb_image image{width, height, {}};
  image.rgb.reserve(pixels.size() * 3);
  for (FxU16 p : pixels) {
    image.rgb.push_back(channel(p, 0xF800));
    image.rgb.push_back(channel(p, 0x07E0));
    image.rgb.push_back(channel(p, 0x001F));
  }
  return image;
}

// Written with ImageMagick; 1 on success.
inline int save_png(const rgb_image& image, const std::string& path) {
  const std::string raw = path + ".rgb";
  std::FILE* f = std::fopen(raw.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(image.rgb.data(), 1, image.rgb.size(), f);
  std::fclose(f);
  const std::string command = "/usr/bin/convert -size " + std::to_string(image.width) + "x" +
                              std::to_string(image.height) + " -depth 8 rgb:" + raw + " " + path;
  const int status = std::system(command.c_str());
  std::remove(raw.c_str());
  return status == 0 ? 1 : 0;
}

inline rgb_image read_png(const std::string& path) {
  rgb_image image;
  const std::string size_command = "/usr/bin/identify -format '%w %h' " + path;
  if (std::FILE* in = popen(size_command.c_str(), "r")) {
    if (std::fscanf(in, "%d %d", &image.width, &image.height) != 2) image.width = image.height = 0;
    pclose(in);
  }
  image.rgb = vesk_test::read_png_rgb(path);
  return image;
}

// The rectangle of w x h pixels at (x, y) of an image (inside it).
inline rgb_image crop(const rgb_image& image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  rgb_image part{w, h, {}};
  part.rgb.reserve(std::size_t(w) * std::size_t(h) * 3);
  for (std::int32_t row = y; row < y + h; ++row) {
    const auto* from = image.rgb.data() + (std::size_t(row) * std::size_t(image.width) + std::size_t(x)) * 3;
    part.rgb.insert(part.rgb.end(), from, from + std::size_t(w) * 3);
  }
  return part;
}

// How far one image lies from another of the same size.
struct difference {
  double mean[3] = {0, 0, 0};  // mean absolute difference per channel
  double within = 0;  // share of the pixels whose every channel is within the tolerance
};
inline difference compare(const rgb_image& a, const rgb_image& b, int tolerance) {
  difference d;
  const std::size_t pixels = a.rgb.size() / 3;
  if (pixels == 0 || a.rgb.size() != b.rgb.size()) return difference{{255, 255, 255}, 0};
  std::size_t close = 0;
  double sum[3] = {0, 0, 0};
  for (std::size_t i = 0; i < pixels; ++i) {
    bool near = true;
    for (int c = 0; c < 3; ++c) {
      const int delta = std::abs(int(a.rgb[i * 3 + c]) - int(b.rgb[i * 3 + c]));
      sum[c] += delta;
      near = near && delta <= tolerance;
    }
    close += near ? 1 : 0;
  }
  for (int c = 0; c < 3; ++c) d.mean[c] = sum[c] / double(pixels);
  d.within = double(close) / double(pixels);
  return d;
}

// ---- The whole program -------------------------------------------------

// The size of the program's first display mode and of the hardware display.
constexpr std::int32_t frame_width = 640, frame_height = 480;

// Runs `game` as the game thread of the whole program; the child ends with
// exit code 0 after the program's normal end.
// `link`, when given, takes the place of the libraries' linking at start-up.
[[noreturn]] inline void run_program(std::uint32_t (*game)(void*), void (*link)() = nullptr) {
  configuration.set_defaults();
  memory_system_init();
  render_register_services();
  render_register_hardware_engines();
  if (link != nullptr) hardware_engines.link = link;
  system_environment_install_hooks();
  system_environment.init();
  mainthread.create_on(game, nullptr);
  system_environment_message_loop();
  main_thread__wait_for_terminating();
  std::fprintf(stderr, "ended\n");
  std::exit(0);
}

// The game loop's start and end around the scene, as far as these runs
// need them.
struct game_world {
  std::string folder;
  two_rooms scene;
  camera cam;
  void start() {
    scene_control.init();
    hardengine_control.start_up();
    project_file_control.init();
    folder = vesk_test::make_temp_folder("hardware_images");
    scene.load(folder);
    scene.view(&cam);
  }
  void stop() {
    scene.unload();
    project_file_control.destroy();
    scene_control.release();
    hardengine_control.shutdown();
    vesk_test::remove_folder(folder);
  }
};

// One frame as the game loop draws it with the engine in force; the image
// is read back before the frame is shown.
inline rgb_image draw_frame(camera* cam) {
  rgb_image image;
  if (hardengine_control.is_on() && hardengine_control.engine == 1) {
    hardengine_control.glide.frame_begin();
    cam->render();
    image = read_glide_frame(frame_width, frame_height);
    hardengine_control.glide.frame_end();
  } else if (hardengine_control.is_on() && hardengine_control.engine == 2) {
    hardengine_control.opengl.frame_begin();
    cam->render();
    image = read_opengl_frame(frame_width, frame_height);
    hardengine_control.opengl.frame_end();
  } else {
    cam->render();
    image = read_engine_screen();
    screen.show_frame();
  }
  return image;
}

}  // namespace hardware_scene
