// Materials: what a surface is made of and how slippery it is, as one id
// (surface index in bits 0-7, slide index in bits 8-15) into two fixed
// tables. No physics of contact here; the bodies and the contacts read it.
#pragma once

#include <cstdint>

struct material_surface_row {
  const char* name;
  std::int32_t integer;
  float factor;
  std::int32_t solid;
};
struct material_slide_row {
  const char* name;
  float slide;
};

// The tables; the last row of each ends it and is never found by name.
constexpr int material_surface_rows = 5;
constexpr int material_slide_rows = 6;
extern const material_surface_row material_surface_table[material_surface_rows];
extern const material_slide_row material_slide_table[material_slide_rows];

// The first word of the text names the surface, the second the slide; no
// word gives 0, a missing slide word slide 0, further words are ignored. A
// name that neither table holds is fatal (E3435, E3449).
std::uint32_t material_get_id(const char* text);
std::int32_t material_is_solid(std::uint32_t id);
float material_get_slide(std::uint32_t id);

// Gives the renderer's "material" texture command its lookup; called at start.
void material_register();
