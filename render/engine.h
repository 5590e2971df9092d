// The software engine's interface: one block of module state on the game
// thread, the screen it draws into, the view's clip description and
// perspective, the static tables laid out once per screen, and the frame
// memory from which polygons and spans are taken.
#pragma once

#include <cstdint>

#include "platform/screen_records.h"

struct texture;

// Screen x, screen y, camera x, y, z, texture u, v.
struct polygon_vertex {
  float screen_x, screen_y;
  float camera_x, camera_y, camera_z;
  float u, v;
};

struct engine_light_entry;
struct engine_span;

// A clipped and projected polygon in frame memory; its vertices follow it.
struct polygon_record {
  polygon_vertex* vertex_begin;
  polygon_vertex* vertex_end;
  engine_span* span_chain;
  // What drawing reads of the face, copied in when the polygon is added: its
  // texture (null for none), packed ambient, brightness resistance and
  // transparency (the flat light of the hardware engines).
  texture* face_texture;
  engine_light_entry* light_list;
  float normal[3];
  std::uint32_t ambient;
  float brightness_resistance;
  float transparency;
  polygon_record* next;
};

using engine_error_handler = void (*)(const char* text);

struct engine_state {
  float perspective;
  float inverse_perspective;
  clip_description clip;
  std::int32_t inner_screen;
  engine_screen screen;
  std::uint8_t* static_top;
  std::uint8_t* work_begin;
  std::uint8_t* work_end;
  float* reciprocal_table;
  engine_span** row_span_heads;
  std::int32_t* light_interpolation_row;
  std::uint8_t* frame_begin;
  std::uint8_t* frame_top;
  std::uint8_t* frame_end;
  engine_span* free_spans;
  std::uint8_t* allocation_top;
  std::uint8_t* scratch_pointer;
  std::uint8_t* scratch_mark;
  polygon_record* draw_list_head;
  polygon_record* draw_list_tail;
  float channel_multiplier[3];
  std::int32_t light_interpolation_row_number;
  std::uint32_t polygons_submitted;
  std::uint32_t polygons_accepted;
  std::uint32_t polygons_drawn;
};

// The one engine state; the error handler lives beside it because the
// start-up defaults keep it.
extern engine_state engine;
extern engine_error_handler engine_error_handler_function;

// The room that one polygon (or the light records of one polygon being drawn)
// may take above the frame top.
constexpr std::int32_t engine_polygon_room = 10000;
// One scratch record (a shadowed interval of the span lighting): start
// column, end column (exclusive), next. 16 bytes on 64-bit.
struct engine_scratch_record {
  std::int32_t start;
  std::int32_t end;
  engine_scratch_record* next;
};
// Bytes of one scratch record.
constexpr std::int32_t engine_scratch_record_size = sizeof(engine_scratch_record);

// Start-up defaults: clears the state (not the error handler), perspective
// 128.0, light interpolation row number 1.
void engine__set_defaults();

// Settings.
void engine__set_work_memory(std::uint8_t* begin, std::uint8_t* end);
void engine__set_defined_screen_and_alloc_static_members(const engine_screen* screen, std::int32_t inner_flag);
void engine__set_clip_description(const clip_description* clip);
void engine__set_perspective(float focus);
void engine__set_light_interpolation_row_number(std::int32_t n);
void engine__set_error_handler(engine_error_handler handler);

// Getters. The memory use is polygons submitted, accepted, drawn, work memory
// size, memory in use, memory free.
void engine__get_defined_screen(engine_screen* out);
void engine__get_clip_description(clip_description* out);
std::int32_t engine__get_light_interpolation_row_number();
void engine__get_memory_use(std::int32_t out[6]);

// Frame operations.
void engine__frame_init();
// engine__add_polygon: render/raster/add_polygon.h.
void engine__clear_screen(std::uint32_t colour);
void engine__draw();
// engine__is_point_visible: render/raster/span_buffer.h.
polygon_record* engine__polygon_is_visible(polygon_record* polygon);
engine_light_entry** engine__polygon_light_list(polygon_record* polygon);
void engine__clear_polygon_list();
void engine__append_polygon(polygon_record* polygon);

// Memory operations.
void memory__static_init(std::int32_t inner_flag);
// The size is 64-bit so that a product of screen sizes cannot wrap.
std::uint8_t* memory__static_alloc(std::int64_t size, const char* name);
void memory__frame_init();
std::uint8_t* memory__need_new_work_memory_pointer();
void memory__give_back_work_memory_pointer(std::uint8_t* p);
// Span records (memory__need_span, ...): render/raster/span_buffer.h.
void memory__scratch_begin(std::uint8_t* p);
void memory__scratch_rewind();
std::uint8_t* memory__scratch_take();

// Draws every listed polygon that kept spans and counts it (defined with the
// span drawing, render/raster/draw_polygon.cpp, which engine__draw calls).
void draw__polygon_list();

// Ends the program with the text through the error handler, or with a box
// of its own when none is set.
[[noreturn]] void engine_error_fatal(const char* text);
// engine_error_fatal of a formatted text (bounded by the report buffer).
[[noreturn]] void engine_error_fatal_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
