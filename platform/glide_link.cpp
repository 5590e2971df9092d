#include "platform/glide_link.h"

glide_link glide;

namespace {

constexpr std::int32_t resolutions[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
constexpr std::int32_t light_maps[5][2] = {{160, 100}, {200, 120}, {256, 160}, {320, 200}, {512, 384}};

}  // namespace

std::int32_t glide_link::get_resolution_count() { return 3; }

// The index is not checked: callers offer only the table's rows.
void glide_link::get_resolution(std::int32_t index, std::int32_t* width, std::int32_t* height) {
  *width = resolutions[index][0];
  *height = resolutions[index][1];
}

std::int32_t glide_link::get_light_map_count() { return 5; }

void glide_link::get_light_map_size(std::int32_t index, std::int32_t* width, std::int32_t* height) {
  *width = light_maps[index][0];
  *height = light_maps[index][1];
}

std::int32_t hardengine__get_resolution_index() { return glide.get_resolution_index(); }
void hardengine__get_resolution(std::int32_t index, std::int32_t* width, std::int32_t* height) {
  glide_link::get_resolution(index, width, height);
}
std::int32_t hardengine__get_light_map_index() { return glide.get_light_map_index(); }
void hardengine__get_light_map_size(std::int32_t index, std::int32_t* width, std::int32_t* height) {
  glide_link::get_light_map_size(index, width, height);
}
