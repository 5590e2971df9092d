// The Glide 2 library linked at run time and the settings that both
// hardware engines share. The table holds the 121 Glide entries, each on a
// no-op until the library is loaded; the settings are the display resolution
// and the light map size, each an index into a fixed table. The window
// thread's "glidestart" and "glideclose" handlers open and close the card's
// display. It does not draw: the Glide engine calls the entries on the game
// thread. The table is written at start-up and in the fatal clean-up only.
#pragma once

#include <cstdint>

#include "platform/glide_api.h"

struct host_library;

// The table: one typed entry per function, named as the function; every
// entry is called as the function it stands for (gr.grBufferSwap (1)).
struct glide_functions {
#define GLIDE_FUNCTION(type, name, parameters, bytes) type(*name) parameters;
#include "platform/glide_functions.def"
#undef GLIDE_FUNCTION
};
extern glide_functions gr;

constexpr int glide_entry_count = 121;
// Our own Glide 2 library (glide/), or a card's, on the library path.
constexpr const char* glide_library_name = "libglide2x.so";

struct glide_link {
  host_library* module;  // null while no library is loaded
  std::int32_t light_map_size_index;
  std::int32_t resolution_index;

  // Start-up (window thread): 1 when the library and all 121 names were
  // found; otherwise 0 and every entry on the no-op.
  std::int32_t load();
  std::int32_t load_from(const char* library_name);
  // Every entry back to the no-op; the library is released.
  void unload();

  // Settings (game thread; the mode dialog's thread at start-up). A setter
  // given an index outside its table keeps the current setting.
  static std::int32_t get_resolution_count();
  std::int32_t get_resolution_index() const { return resolution_index; }
  static void get_resolution(std::int32_t index, std::int32_t* width, std::int32_t* height);
  void set_resolution_index(std::int32_t index);
  static std::int32_t get_light_map_count();
  std::int32_t get_light_map_index() const { return light_map_size_index; }
  static void get_light_map_size(std::int32_t index, std::int32_t* width, std::int32_t* height);
  void set_light_map_index(std::int32_t index);

  // Window thread, the handlers of "glidestart" (request: the address of the
  // screen resolution code; 1 when the card's display is open, else 0) and
  // "glideclose" (1).
  std::int32_t start(const std::int32_t* request);
  std::int32_t close();
};

extern glide_link glide;

std::int32_t hardengine__get_resolution_index();
void hardengine__get_resolution(std::int32_t index, std::int32_t* width, std::int32_t* height);
std::int32_t hardengine__get_light_map_index();
void hardengine__get_light_map_size(std::int32_t index, std::int32_t* width, std::int32_t* height);
