// The simple light ("simple_light"): brings one scene light of a light2
// chunk to life. It switches the light on and off, sets and adds to its
// radius and colour, lets it ride on another element, and enters it into
// the frame's dynamic lights whenever a room that its carrier stands in is
// drawn. One timed process at a time changes the radius or the colour
// linearly, or flashes the light at random.
#pragma once

#include <cstdint>

#include "core/chunk_connect.h"
#include "elements/world/element_type_frame.h"
#include "physics/contain_mover.h"
#include "render/scene/room.h"
#include "schedule/event_control.h"

struct scene_light;

struct simple_light_element {
  // Process kinds.
  static constexpr std::uint32_t no_process = 0;
  static constexpr std::uint32_t colour_process = 1;
  static constexpr std::uint32_t radius_process = 2;
  static constexpr std::uint32_t flash_process = 3;

  game_element head;
  std::uint32_t on;          // 1 switched on
  std::uint32_t has_light;   // 1 once a light is attached; never cleared
  chunk_connect light_chunk;  // the light2 chunk of "light" or "set_light"
  scene_light* light;         // the chunk's record, or the own copy
  std::uint32_t light_owned;  // 1: `light` is the own copy
  place where;                // the element's place
  connect_point follow_point;  // linked with the followed element's default point
  contain_mover carrier;       // the light's sphere in the rooms' lists (group 0)

  std::uint32_t process_timer_made;
  std::uint32_t process_kind;
  float process_time;  // game time up to which the process is applied
  timer_user_record process_timer;
  // Colour: r, g, b per millisecond; radius: [0] per millisecond; flash:
  // [0] the period in milliseconds.
  float process_rate[3];
  std::int32_t flash_bound;  // flash: draws below it; above 1000 switch on

  void construct();
  void destruct();
  void attach_light(scene_light* record);
  void copy_light();
  void sync_place();
  void apply_on_state();
  void set_on(std::uint32_t value);
  void frame_step();
  void start_process(std::uint32_t kind, float duration);
  void advance_process(float time);
  void load(const active_chunk_context* context);
  int read_line(project_file* file, std::int32_t index);
  [[noreturn]] void fatal(const char* code, const char* message);

  // Handlers.
  static std::int32_t chunk(connect_point* point, command* cmd);
  static std::int32_t class_handler(connect_point* point, command* cmd);
  static std::int32_t default_connect(connect_point* point, command* cmd);
  static std::int32_t contain_mover_owner(void* owner, command* cmd);
  static std::int32_t event_connect(timer_user_record* user, command* cmd);
  static void process(game_element* element, command_line* line);
};

extern const world_type simple_light_type;
