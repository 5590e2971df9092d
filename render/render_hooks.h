// Every hook table of the renderer: the calls it makes into the code above
// it (the shell's statistics, physics' materials) and the tables by which
// its folders reach each other upwards, each with who fills it and when.
// Plain records only: no scene, light or engine header is included here.
#pragma once

#include <cstdint>

struct camera;
struct polygon_record;
struct texture;

// The software rasteriser's calls into the camera, the textures and the
// face light, filled by the scene control at its start (engine__set_hooks).
struct engine_hooks {
  // The active camera's projection of a camera-space point (x, y, z) to the
  // screen: out x = focus / z * x + centre x, out y = centre y - focus / z * y.
  // Default: the engine's perspective about the screen's centre.
  void (*project_point)(float out[2], const float point[3]);
  // The screen x of four camera-space points (x and z in lanes) as
  // project_point gives it, for the light rows; null: they project one point
  // at a time. Taken with project_point: a table that sets project_point
  // sets this too (null when its projection has no four-point form).
  void (*project_x4)(float out[4], const float x[4], const float z[4]);
  // texture::get_draw_size and texture::get_draw_pixels (16-bit 5:5:5
  // texels, the width and height powers of two). Default: one grey texel.
  void (*get_draw_size)(texture* t, std::int32_t* x_size, std::int32_t* y_size);
  const std::uint16_t* (*get_draw_pixels)(texture* t);
  // texture::transform_coordinates: the animation of (u, v). Default: none.
  void (*transform_coordinates)(float* u, float* v, texture* t);
  // get_face_base_light: the decoded packed ambient plus the global
  // ambient. Default: the decoded word alone.
  void (*get_face_base_light)(float out[3], std::uint32_t packed);
};

// Takes the non-null entries of the table and keeps the others, so that each
// module registers only its own; a table of nulls only brings back every
// default (as engine__reset_hooks).
void engine__set_hooks(const engine_hooks* hooks);
// Every entry back to its default.
void engine__reset_hooks();
const engine_hooks& engine__hooks();

// scene_control.hooks (render/scene/scene_control.h): what the frame driver
// calls of the shell's statistics (the timers and the panel, filled and
// taken back by the statistics panel) and of the hardware engines (filled at
// the scene control's start). Every hook has a default that does nothing.
struct scene_control_hooks {
  void (*projection_timer_start)();
  void (*projection_timer_stop)();
  void (*drawing_timer_start)();
  void (*drawing_timer_stop)();
  // The statistics panel links itself into the camera's room and the rooms
  // around it.
  void (*project_panel)();
  // 1 while the OpenGL engine is in force and on: the software screen is not
  // cleared then.
  std::int32_t (*opengl_on)();
  // The hardware engine in force and on draws its light map.
  void (*draw_light_map)();
};

// scene_frame.hooks (render/scene/scene_frame.h): what the scene records
// call of the hardware engines (scene_frame_register_hardware, from render's
// camera at start), the frame driver and the textures (the scene control's
// start). Every hook has a headless default (no hardware engine, no
// materials, no frame driver).
struct scene_frame_hooks {
  // 1 while a hardware engine is in force and switched on.
  std::int32_t (*hardware_engine_on)();
  // The hardware engine's face drawing: opaque faces while the software
  // engine's span buffer decides their visibility, and transparent faces.
  void (*set_texture_draw_opaque)(polygon_record* polygon);
  void (*set_texture_draw)(polygon_record* polygon, std::int32_t additive, float transparency,
                           std::int32_t depth_test, std::int32_t flat_light);
  // The hardware engine's projection around one camera's frame.
  void (*save_projection)(camera* c);
  void (*restore_projection)(camera* c);
  // One frame seen by the camera (the scene control's frame driver).
  void (*project_by_camera)(camera* c);
  // The collision material of a texture.
  std::int32_t (*texture_material)(const texture* t);
  // The scene's ambient offset applied to a transparency (clamped to 0..1).
  float (*apply_ambient_offset)(float value);
};

// The hardware engines' part of a texture, filled by texture_register_hardware
// (render_register_hardware_engines). Any entry may be null (no engine).
struct texture_hardware_hooks {
  void (*init_glide_slot)(texture* t);
  void (*init_opengl_slot)(texture* t);
  void (*drop_glide_copy)(texture* t);
  void (*drop_opengl_copy)(texture* t);
  // 1 while the selected hardware engine is on and draws the textures.
  std::int32_t (*hardware_draws)();
};
extern texture_hardware_hooks texture_hardware;

// The material lookup of the physics library (material_get_id), filled by
// physics_register; null until then, and then the "material" command is fatal (E3450).
extern std::uint32_t (*texture_material_hook)(const char* text);

// Inside render: every texture drops its hardware copies (filled by
// texture_register_hardware; none until then).
extern void (*hardware_drop_all_texture_copies)();

// Inside render: the active camera's near distance and focus (1 when there
// is one), for the OpenGL engine; filled by the camera's hardware
// registration (no camera until then).
extern std::int32_t (*hardware_active_camera_view)(float* near_distance, float* focus);

// The hardware engines' texture hooks (hardware_texture_hooks) are filled by
// the textures through hardware__set_texture_hooks (render/hardware/hardware_textures.h).
