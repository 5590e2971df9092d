// The pair tests behind the collision dispatchers: first contact of two
// moving shapes, the moments a contact begins and ends (with their skins),
// and overlap at one moment, for spheres and polygon collision models.
// Pure functions of their arguments: the game clock, the tolerance, the
// skins and the scratch memory come in a collision_setup; nothing turns a
// model and nothing is kept between calls. Game thread (or any one thread
// per scratch arena).
#pragma once

#include <cstdint>

#include "core/vector.h"
#include "physics/movement_record.h"
#include "render/scene/static_model_list.h"

struct memory_simple;

// What every test reads besides its shapes and records.
struct collision_setup {
  float clock;      // the game clock: a window is cut to start no earlier
  float tolerance;  // T: the band of every first-contact and swept test
  float overlap_skin;
  float step_in_overlap_skin;
  float step_in_sweep_skin;
  float step_out_overlap_skin;
  float step_out_sweep_skin;
  // Face tables, flags, candidate and edge lists: taken after a mark and
  // given back to it before a test returns.
  memory_simple* scratch;

  // The tolerance and skins of the configuration record.
  static collision_setup from_configuration(float clock, memory_simple* scratch);
};

// The answer of a first-contact question.
struct collision_result {
  const movement_record* movement_a;  // input
  const movement_record* movement_b;  // input
  float time;                         // game time of the first touch
  vector normal;                      // unit, from the first body towards the second
  float plane_value;                  // passed on with the contact, not read back
  std::uint32_t material_a;           // of the touching part; 0 for a sphere
  std::uint32_t material_b;
};

// The answer of a step question: when a contact begins or ends.
struct step_result {
  const movement_record* movement_a;
  const movement_record* movement_b;
  float time;
};

struct sweep_window;

// The best contact found so far, as a fraction of the window.
struct collision_hit {
  float fraction;  // starts at the limit: nothing found
  float limit;
  std::uint32_t unit_normal;  // 1 when normal is already of unit length
  vector normal;              // from A towards B
  float plane_value;
  std::uint32_t material_a, material_b;

  void init();
  // 1 and the game time when a hit was found whose time lies in the
  // window, start included, end excluded.
  std::uint32_t to_time(const sweep_window* w, float* time) const;
  // Fills the result's normal, plane value and materials; 0 (result not
  // to be read) when a normal to be made unit has no length.
  std::uint32_t to_result(collision_result* r) const;
};

// Per face of a part during a sweep: the other part's centre's height above
// the face's plane less the skin, its speed along the normal and 1 / speed.
struct collision_face_info {
  float distance;
  float speed;
  float inverse;  // 0 with a speed of exactly 0
};

// An edge between two faces of the recording part, by indexes within it
// (so that an edge list stays as small as on a 32-bit build).
struct collision_edge {
  std::int32_t face, neighbour;  // the two faces that share the edge
  std::int32_t start, end;       // vertex indexes
  vector edge;                   // end - start
};

// The working record of one test: the common window of the two paths and
// the positions in it, the parts being tested and the best hit.
struct sweep_window {
  float start_time, end_time, duration;
  vector a_start, a_end, a_part_start, a_part_end;
  vector b_start, b_end, b_part_start, b_part_end;
  vector relative_start, relative_end, relative_displacement;  // B part - A part
  const static_model_entry* part_a;
  const static_model_entry* part_b;
  float reach;  // sphere tests: radius + skin
  collision_face_info* table_a;
  collision_face_info* table_b;
  collision_edge* edges_begin;
  collision_edge* edges_write;
  collision_edge* edges_end;
  float tolerance, minus_tolerance;
  std::uint32_t mode;  // 0: the contact with its plane; 1: the time only
  float skin;          // distance by which the tested planes are pushed out
  std::uint32_t status;  // 1: a sub-test proved the pair apart for the window
  collision_hit hit;
  memory_simple* scratch;

  static constexpr std::uint32_t with_plane = 0;
  static constexpr std::uint32_t time_only = 1;

  // The common window of the two paths from the clock on; 0 when there is
  // none or it has no length.
  std::uint32_t init(const movement_record* a, const movement_record* b, float clock);
  // 1 when the two bodies do not move relative to each other.
  std::uint32_t is_still() const;
  // Part positions from the body positions plus the parts' centre offsets
  // (a null part adds nothing), and the relative positions from them.
  void set_parts(const static_model_entry* a, const static_model_entry* b) {
    part_a = a;
    part_b = b;
    const vector zero{0.0f, 0.0f, 0.0f};
    const vector& oa = a ? a->centre : zero;
    const vector& ob = b ? b->centre : zero;
    a_part_start = vector{a_start.x + oa.x, a_start.y + oa.y, a_start.z + oa.z};
    a_part_end = vector{a_end.x + oa.x, a_end.y + oa.y, a_end.z + oa.z};
    b_part_start = vector{b_start.x + ob.x, b_start.y + ob.y, b_start.z + ob.z};
    b_part_end = vector{b_end.x + ob.x, b_end.y + ob.y, b_end.z + ob.z};
    relative_start = vector{b_part_start.x - a_part_start.x, b_part_start.y - a_part_start.y,
                            b_part_start.z - a_part_start.z};
    relative_end = vector{b_part_end.x - a_part_end.x, b_part_end.y - a_part_end.y, b_part_end.z - a_part_end.z};
    relative_displacement = vector{relative_end.x - relative_start.x, relative_end.y - relative_start.y,
                                   relative_end.z - relative_start.z};
  }
  // Start and end exchanged: times, positions, the displacement negated.
  void reverse();
};

// First contact. 1 and the result's time, normal, plane value and materials.
std::uint32_t detect_sphere_sphere(float radius_a, float radius_b, collision_result* r, const collision_setup* s);
std::uint32_t detect_modell_sphere(const static_model_list* a, float radius_b, collision_result* r,
                                   const collision_setup* s);
std::uint32_t detect_modell_modell(const static_model_list* a, const static_model_list* b, collision_result* r,
                                   const collision_setup* s);

// Overlap at one moment, the shapes at the two places.
std::uint32_t in_moment_sphere_sphere(float radius_a, const vector* place_a, float radius_b, const vector* place_b);
std::uint32_t in_moment_modell_sphere(const static_model_list* a, const vector* place_a, float radius_b,
                                      const vector* place_b, const collision_setup* s);
std::uint32_t in_moment_modell_modell(const static_model_list* a, const vector* place_a, const static_model_list* b,
                                      const vector* place_b, const collision_setup* s);

// When a contact begins (step in) or ends (step out): 1 and the time.
std::uint32_t step_in_sphere_sphere(float radius_a, float radius_b, step_result* r, const collision_setup* s);
std::uint32_t step_out_sphere_sphere(float radius_a, float radius_b, step_result* r, const collision_setup* s);
std::uint32_t step_in_modell_sphere(const static_model_list* a, float radius_b, step_result* r,
                                    const collision_setup* s);
std::uint32_t step_out_modell_sphere(const static_model_list* a, float radius_b, step_result* r,
                                     const collision_setup* s);
std::uint32_t step_in_modell_modell(const static_model_list* a, const static_model_list* b, step_result* r,
                                    const collision_setup* s);
std::uint32_t step_out_modell_modell(const static_model_list* a, const static_model_list* b, step_result* r,
                                     const collision_setup* s);

// The sphere-sphere sweep of the step tests: the fraction at which the pair
// comes within 0.99 R - 0.01 (entering) or gets beyond 1.01 R + 0.01
// (leaving); the limit 1.1 when there is none.
float sweep_sphere_sphere(const sweep_window* w, float reach, std::uint32_t leaving);

// A sphere of centre c (from the model's position) and radius radius + skin
// against the model's parts: 1 when some part overlaps it.
std::uint32_t sphere_overlaps_parts_at(const static_model_list* m, const vector* c, float radius, float skin);
// The parts of two models, B's position at rel from A's, each face pushed
// out by the skin: 1 when some pair overlaps.
std::uint32_t parts_overlap_at(const static_model_list* a, const static_model_list* b, const vector* rel, float skin);
