/*
 * Sets up and tears down the memories, chains and engine calls that the renderer shares, and draws
 * one frame of the active scene from a camera. init must run first, since it points scene_frame at
 * this object's memories, and set_scene must name a scene before a frame or a light calculation. A
 * frame walks the visible rooms, selects faces, runs the light passes, draws, and then resets the
 * touched rooms. Chains carry rooms, pieces and lights between these steps as bare addresses. The
 * two frame memories are rewound at the end, so no pointer into them may outlive the frame.
 */
#include "render/scene/scene_control.h"

#include "core/configuration.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/report.h"
#include "render/engine.h"
#include "render/render_hooks.h"
#include "render/scene/camera.h"
#include "render/scene/piece.h"
#include "render/scene/scene_frame.h"
#include "render/scene/scene_light.h"
#include "render/light/ambient_light.h"
#include "render/light/light_pass.h"
#include "render/light/shadow_control.h"
#include "render/light/static_light.h"
#include "render/texture/texture.h"

scene_control_class scene_control;

namespace {

// Does not return, so code after a null test may use the pointer freely.
[[noreturn]] void control_fatal(const char* code, const char* message) {
  fatal_report("system", "connect", code, message);
}

void nothing() {}
std::int32_t not_on() { return 0; }

void build_simple(memory_simple* m, std::int32_t first, std::int32_t more) {
  memory_spec spec{&global_memory.child_point, first, more, 32, 4};
  m->build(&spec);
}

// Gives back everything in the memory at once; pointers into it must be dropped before.
void rewind(memory_simple* m) { m->free_to_mark(m->base); }

// The chain holds plain integers, so T must be the type that was appended; nothing checks it. The
// handle is passed by value: loops whose body may append to the same chain are written out and
// read the handle again at each step.
template <typename T, typename F>
void each_in_chain(std::uintptr_t chain, F f) {
  chain_pool& pool = scene_control.chains;
  for (std::uintptr_t* slot = pool.first_slot(chain); slot; slot = pool.next_slot(chain, slot))
    f(reinterpret_cast<T*>(*slot));
}

void clear_chain(std::uintptr_t* chain) {
  if (*chain != empty_chain) scene_control.chains.clear(chain);
}

void append(std::uintptr_t* chain, const void* p) {
  *scene_control.chains.append(chain) = reinterpret_cast<std::uintptr_t>(p);
}

// The texture calls of the software engine. A face that names a texture
// index but holds no texture (a piece made by a unit, not loaded) is drawn
// with one grey texel, as the engine draws without textures.
constexpr std::uint16_t grey_texel = 0x318C;
void texture_draw_size(texture* t, std::int32_t* x, std::int32_t* y) {
  if (t) {
    // One by one matches the single grey texel that texture_draw_pixels returns for a null
    // texture.
    t->get_draw_size(x, y);
  } else {
    *x = 1;
    *y = 1;
  }
}
const std::uint16_t* texture_draw_pixels(texture* t) { return t ? t->get_draw_pixels() : &grey_texel; }
void texture_coordinates(float* u, float* v, texture* t) {
  if (t) t->transform_coordinates(u, v);
}

void frame_by_scene_control(camera* c) { scene_control.project_by_camera(c); }

// 1 when a >= b; 0 also when either is not a number.
std::int32_t float_greater_or_equal(const float* a, const float* b) { return *a >= *b ? 1 : 0; }

// Transparent pieces far to near; equal depths keep their order of projection.
struct transparent_node {
  piece* p;
  float key;
  transparent_node* next;
};

// An insertion sort into a linked list: the chain gives the pieces in order of projection, and the
// nodes live in frame memory only until the mark is freed.
void draw_transparent_pieces() {
  if (scene_frame.transparent_count == 0) return;
  memory_simple* memory = &scene_control.frame_memory;
  char* mark;
  memory->get_mark(&mark);
  transparent_node* head = nullptr;
  each_in_chain<piece>(scene_frame.transparent_chain, [&](piece* p) {
    auto* node = static_cast<transparent_node*>(memory->create(sizeof(transparent_node)));
    node->p = p;
    node->key = p->view_placement.position.z;
    node->next = nullptr;
    // Strictly greater, so a piece as deep as the head goes behind it.
    if (!head || node->key > head->key) {
      node->next = head;
      head = node;
      return;
    }
    // Passes every node at least as deep as the new one. Depths 5, 9, 5 give first 5, then 9 5,
    // and the second 5 stops after the first: 9 5 5.
    transparent_node* after = head;
    while (after->next && float_greater_or_equal(&after->next->key, &node->key)) after = after->next;
    node->next = after->next;
    after->next = node;
  });
  for (transparent_node* n = head; n; n = n->next) n->p->draw_transparent();
  memory->free_to_mark(mark);
  clear_chain(&scene_frame.transparent_chain);
}

void light_base_for_engine(float out[3], std::uint32_t packed) {
  const vector* base = get_face_base_light(packed);
  out[0] = base->x;
  out[1] = base->y;
  out[2] = base->z;
}

float ambient_offset_for_pieces(float value) {
  float out;
  apply_ambient_offset(&out, value);
  return out;
}

}  // namespace

// ---- Life ------------------------------------------------------------------

void scene_control_class::init() {
  build_simple(&frame_memory, configuration.scene_memory_first(), configuration.scene_memory_more());
  build_simple(&scratch_memory, configuration.frame_scratch_first(), configuration.frame_scratch_more());
  build_simple(&static_light_a, configuration.scene_work_first(), configuration.scene_work_more());
  build_simple(&static_light_b, configuration.scene_work_first(), configuration.scene_work_more());
  // Static light data starts in A; delete_static_light_effect rewinds whichever memory this points
  // to.
  static_light_memory = &static_light_a;
  memory_spec pool{&global_memory.child_point, configuration.scene_pool_first(), configuration.scene_pool_more(), 32, 4};
  scene_pool.build(&pool);
  memory_spec store{&global_memory.child_point, configuration.texture_store_first(),
                    configuration.texture_store_more(), 32, 4};
  texture_store.build(&store);
  active_scene = nullptr;
  // How far beyond a window's plane a point must be to have left its room. A path from 0.85 before
  // the plane to 1.15 beyond it crosses at (0.15 + 0.85) / 2 = 0.5 of the way.
  moving_out_threshold = 0.15f;
  light_position = nullptr;
  light_radius = 0.0f;
  current_light = nullptr;
  // The handles need the empty value before the first append or clear, as clear_chain tests for
  // it.
  touched_rooms = visited_rooms = frame_lights = room_lights = empty_chain;
  const std::int32_t block = configuration.scene_chain_block_size();
  memory_spec chain_spec{&global_memory.chain_child_point, block * configuration.scene_chain_first_blocks(),
                         block * configuration.scene_chain_more_blocks(), block, block};
  chains.build(&chain_spec);
  texture_device::init(&scene_pool, &texture_store);
  shadow_control_set_defaults(0.5f, 0.1f, 0.1f);
  // Every hook gets a function that does nothing, so the frame calls them without null tests.
  // not_on answers 0, which keeps the software screen clear in use until other hooks are set.
  hooks = scene_control_hooks{nothing, nothing, nothing, nothing, nothing, not_on, nothing};

  scene_frame.init();
  scene_frame.frame_memory = &frame_memory;
  scene_frame.scratch_memory = &scratch_memory;
  scene_frame.scene_pool = &scene_pool;
  scene_frame.chains = &chains;
  // Upper limit for a start already past a window's plane: at 0.2 beyond and inside the outline,
  // moving_out_from_room reports the exit at once, while at 0.6 it skips the window.
  scene_frame.window_tolerance = 0.5f;
  scene_frame.hooks.project_by_camera = frame_by_scene_control;
  scene_frame.hooks.apply_ambient_offset = ambient_offset_for_pieces;
  engine_hooks engine_calls{};
  engine_calls.project_point = engine_projection_by_active_camera;
  engine_calls.project_x4 = engine_projection_x4_by_active_camera;
  engine_calls.get_draw_size = texture_draw_size;
  engine_calls.get_draw_pixels = texture_draw_pixels;
  engine_calls.transform_coordinates = texture_coordinates;
  engine_calls.get_face_base_light = light_base_for_engine;
  engine__set_hooks(&engine_calls);
}

void scene_control_class::release() {
  // An empty hook table takes the functions above away from the engine before the memories behind
  // them go.
  engine_hooks none{};
  engine__set_hooks(&none);
  texture_device::release();
  // The chains' blocks belong to the pool, so they are cleared before it is destroyed.
  clear_chain(&touched_rooms);
  clear_chain(&visited_rooms);
  clear_chain(&frame_lights);
  clear_chain(&room_lights);
  clear_chain(&scene_frame.transparent_chain);
  chains.destroy();
  texture_store.release_all();
  scene_pool.destroy();
  static_light_a.destroy();
  static_light_b.destroy();
  frame_memory.destroy();
  scratch_memory.destroy();
  active_scene = nullptr;
  // scene_frame still holds pointers to the memories just destroyed, so it is initialised again
  // last.
  scene_frame.init();
}

void scene_control_class::set_scene(scene_record* scene) {
  if (!scene) control_fatal("E3072", "scene_control::set_scene: Az aktiv scene pointere nulla !");
  active_scene = scene;
  // Stamps of queries made while the scene was last active, before a wrap
  // of the query counter, would look like new ones.
  room_clear_searches(scene->rooms, scene->room_count);
}

scene_record* scene_control_class::get_scene() {
  if (!active_scene) control_fatal("E3073", "scene_control::get_scene: Az aktiv scene pointere nulla !");
  return active_scene;
}

// ---- The frame -------------------------------------------------------------

void scene_control_class::project_by_camera(camera* c) {
  if (!active_scene) control_fatal("E3075", "scene_control::project_by_camera: Az aktiv scene pointere nulla !");
  hooks.projection_timer_start();
  engine__frame_init();
  scene_frame.active_camera = c;
  c->insert_to_room();
  hooks.project_panel();
  find_visible_rooms();
  // A pass of its own, after the walk has dealt with all the visible rooms.
  each_in_chain<room>(visited_rooms, [](room* r) { r->select_visible_faces(); });
  // Lights appended while the pass runs are handled in the same loop.
  for (std::uintptr_t* slot = chains.first_slot(room_lights); slot; slot = chains.next_slot(room_lights, slot)) {
    auto* light = reinterpret_cast<scene_light*>(*slot);
    project_static_light(light);
    light->end_frame();
  }
  for (std::uintptr_t* slot = chains.first_slot(frame_lights); slot; slot = chains.next_slot(frame_lights, slot)) {
    auto* light = reinterpret_cast<scene_light*>(*slot);
    project_dynamic_light(light);
    light->end_frame();
  }
  clear_chain(&room_lights);
  clear_chain(&frame_lights);
  hooks.drawing_timer_start();
  if (!hooks.opengl_on()) engine__clear_screen(0);
  engine__draw();
  hooks.drawing_timer_stop();
  hooks.draw_light_map();
  // Comes after the engine's drawing and the light map, so that transparent pieces are laid over
  // the finished picture.
  draw_transparent_pieces();
  clear_chain(&visited_rooms);
  // Must come before the rewind: end_frame drops the windows' pointers into frame memory.
  each_in_chain<room>(touched_rooms, [](room* r) { r->end_frame(); });
  clear_chain(&touched_rooms);
  rewind(&frame_memory);
  rewind(&scratch_memory);
  hooks.projection_timer_stop();
}

void scene_control_class::project_dynamic_object(piece* p) {
  if (!scene_frame.current_room)
    control_fatal("E3076", "scene_control::project_dynamic_object: A vetetes szobajanak pointere nulla !");
  // current_room is the room whose project ran last, so the call belongs inside that room's
  // drawing, for instance in answer to its visible message.
  scene_frame.current_room->add_dynamic_piece(p);
}

void scene_control_class::add_frame_light(scene_light* light) {
  // The entered flag is shared with add_room_light, so a light met in several rooms, or offered to
  // both lists, is entered once. One that fails reaches_view stays unmarked and is tested again at
  // the next call.
  if (light->flags & (scene_light::entered | scene_light::switched_off)) return;
  if (!light->reaches_view()) return;
  append(&frame_lights, light);
  light->flags |= scene_light::entered;
}

void scene_control_class::add_room_light(scene_light* light) {
  if (light->flags & (scene_light::entered | scene_light::switched_off)) return;
  if (!light->reaches_view()) return;
  append(&room_lights, light);
  light->flags |= scene_light::entered;
}

void scene_control_class::precalculate_static_light_effect() {
  if (!active_scene)
    control_fatal("E3077", "scene_control::precalculate_static_light_effect: Az aktiv scene pointere nulla !");
  // Starts empty, so that the lists below are made only for rooms touched by this calculation.
  clear_chain(&touched_rooms);
  for (std::uint32_t i = 0; i < active_scene->light_count; ++i)
    if (active_scene->lights[i].flags & scene_light::static_light) light_set_static_light_effect(&active_scene->lights[i]);
  each_in_chain<room>(touched_rooms, [](room* r) { room_make_static_light_list(r); });
  // A second loop, so that every list is made before any room loses its visit word and window
  // lists.
  each_in_chain<room>(touched_rooms, [](room* r) { r->end_frame(); });
  clear_chain(&touched_rooms);
  rewind(&frame_memory);
  rewind(&scratch_memory);
}

void scene_control_class::delete_static_light_effect() {
  if (!active_scene)
    control_fatal("E3079", "scene_control::delete_static_light_effect: Az aktiv scene pointere nulla !");
  for (std::uint32_t i = 0; i < active_scene->light_count; ++i) light_clear_static_light_effect(&active_scene->lights[i]);
  for (std::uint32_t i = 0; i < active_scene->room_count; ++i) room_clear_static_light_list(&active_scene->rooms[i]);
  // Rewound last, after the lights and rooms have been cleared of their static light effect.
  rewind(static_light_memory);
}

// ---- Rooms in the frame ----------------------------------------------------

void room::project() {
  // Set before anything is projected, because project_dynamic_object adds to this room.
  scene_frame.current_room = this;
  for (std::uint32_t i = 0; i < piece_count; ++i)
    if (!(pieces[i]->flags & piece_flag::hidden)) pieces[i]->project(this);
  for (std::uint32_t i = 0; i < light_count; ++i) scene_control.add_room_light(lights[i]);
  // Emptied before the message goes out: receivers may add moving pieces while it is sent, and the
  // last loop projects them. Clearing afterwards would lose them.
  clear_chain(&dynamic_pieces);
  connector.send_code(0, msg_room_visible);
  drawn = 1;
  each_in_chain<piece>(dynamic_pieces, [this](piece* p) { p->project(this); });
}

void room::add_dynamic_piece(piece* p) {
  // A hidden piece never enters the chain, so projection, face selection and end_frame do not meet
  // it there.
  if (p->flags & piece_flag::hidden) return;
  append(&dynamic_pieces, p);
}

void room::select_visible_faces() {
  for (std::uint32_t i = 0; i < piece_count; ++i) pieces[i]->select_visible_faces();
  each_in_chain<piece>(dynamic_pieces, [](piece* p) { p->select_visible_faces(); });
}

void room::end_frame() {
  for (std::uint32_t i = 0; i < piece_count; ++i) pieces[i]->end_frame();
  // The moving pieces end their frame while the chain still names them; then it is cleared.
  each_in_chain<piece>(dynamic_pieces, [](piece* p) { p->end_frame(); });
  clear_chain(&dynamic_pieces);
  for (std::uint32_t i = 0; i < window_count; ++i) {
    // A window belongs to two rooms and may be reset from both; the second time writes the same
    // values.
    room_window_record* w = windows[i];
    w->view_geometry = nullptr;
    w->view_edge_planes = nullptr;
    w->stamp = 0;
  }
  // The walks in room_reach.cpp enter only rooms whose visit word is 0, so a word left over would
  // close this room to them.
  visit = 0;
  drawn = 0;
  view_windows = nullptr;
  onward_windows = nullptr;
  light_windows = nullptr;
}
