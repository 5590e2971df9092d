// The Glide engine's control: switching the card's display on and off with
// the window thread's help, the display resolution and the light map's size,
// and the frame's clear and swap. The drawing of polygons and of the light
// map and the card's texture memory (glide_texture_memory.h) are the other
// parts of the engine. Game thread; switching on and off waits for the
// window thread.
#pragma once

#include <cstdint>

#include "platform/glide_api.h"

struct glide_interface {
  std::uint32_t on;  // 1 from a successful start until switch-off
  std::uint32_t size_set;  // 1 after set_size
  std::int32_t light_map_width;  // pixels of the software screen
  std::int32_t light_map_height;

  void init();
  void shutdown();
  void switch_on();
  void switch_off();
  // The resolution follows the width alone (320, 512, 800, 1024, 1280;
  // anything else is 640 x 480); the light map is checked against it.
  void set_size(std::int32_t width, std::int32_t height);
  // 8 .. the display width, else fatal (E3007); the height follows the
  // display's aspect.
  void set_light_map(std::int32_t width);
  void frame_begin();
  void frame_end();
  // Lays the software engine's screen over the frame in tiles of at most
  // 256 x 256: the frame times twice the light map's colour.
  void draw_light_map();
  // The card's last shown frame as "<name>.raw" (RGB bytes) and "<name>.bif".
  void save_raw(const char* name);
  static std::int32_t is_available() { return 1; }
};

// The module state beside the engine record.
struct glide_engine_state {
  GrScreenResolution_t resolution;
  float display_width, display_height;
  char version[80];
  GrTexInfo tile;  // the light map tile: 256 x 256 RGB 565 from the staging buffer
  std::uint16_t* staging;  // 256 x 256 pixels from the global memory
  std::uint32_t tile_address;
};
extern glide_engine_state glide_engine;

constexpr std::int32_t glide_tile_side = 256;
