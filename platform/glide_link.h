// The settings that both hardware engines share: the display resolution and
// the light map size, each an index into a fixed table. (The Glide library's
// run-time link joins this record when the Glide engine comes.) Set by the
// mode dialog on the window thread.
#pragma once

#include <cstdint>

struct glide_link {
  std::int32_t light_map_size_index;
  std::int32_t resolution_index;

  static std::int32_t get_resolution_count();
  std::int32_t get_resolution_index() const { return resolution_index; }
  static void get_resolution(std::int32_t index, std::int32_t* width, std::int32_t* height);
  void set_resolution_index(std::int32_t index) { resolution_index = index; }
  static std::int32_t get_light_map_count();
  std::int32_t get_light_map_index() const { return light_map_size_index; }
  static void get_light_map_size(std::int32_t index, std::int32_t* width, std::int32_t* height);
  void set_light_map_index(std::int32_t index) { light_map_size_index = index; }
};

extern glide_link glide;

std::int32_t hardengine__get_resolution_index();
void hardengine__get_resolution(std::int32_t index, std::int32_t* width, std::int32_t* height);
std::int32_t hardengine__get_light_map_index();
void hardengine__get_light_map_size(std::int32_t index, std::int32_t* width, std::int32_t* height);
