// The frame of the upgrade units, the pick-ups that an upgrade element puts
// into a level: the points, body, sensor and animation clock that the four
// kinds share, their handlers, reports, model loading and the pick-up. Each
// kind keeps its own model parts and drawing steps; the element is not here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/active_control.h"
#include "core/chunk_connect.h"
#include "core/command.h"
#include "core/connect.h"
#include "core/vector.h"
#include "elements/logic/element_class.h"
#include "physics/contain_mover.h"
#include "physics/sensor.h"

struct piece;
struct scene_light;
struct upgrade_head;

// The unit's copy of one object chunk of "upgrades.vesk".
struct upgrade_piece {
  chunk_connect chunk;  // keeps the model chunk loaded while the unit lives
  piece* copy;
  vector offset;        // from the carried part, as loaded
};

// The unit's copy of one light chunk.
struct upgrade_light {
  chunk_connect chunk;
  scene_light* copy;
  vector offset;
  vector base_colour;  // the copy's colour as loaded
};

// What the frame needs to know of a kind of unit.
struct upgrade_kind {
  const char* unit;  // unit label: "rocket sphere upgrade", ...
  // Codes of the handlers' unknown-message reports.
  const char* upgrade_code;
  const char* contain_code;
  const char* sensor_code;
  const char* timing_code;
  // The drawing steps: the lights on a drawn room only (null: none), the
  // pieces on a drawn or reached room.
  void (*update_lights)(upgrade_head* unit);
  void (*update_pieces)(upgrade_head* unit);
  // The pick-up command: its word and the amount of each kind.
  const char* word;
  const char* amounts[3];
  std::uint32_t kinds;            // how many kinds the unit has
  std::uint32_t ends_at_pick_up;  // 1: gone after its command; 0: stays as a taken stand
};

// The head of every upgrade unit; each unit's record begins with it (so
// with its upgrade point) and goes on with its model parts.
struct upgrade_head {
  connect_point upgrade_point;  // handler `upgrade`; linked both ways with the element's point
  const upgrade_kind* type;
  std::uint32_t kind;
  std::uint32_t taken;  // 1 once the command was given (never cleared)
  contain_mover body;   // group 0: drawn rooms tell it
  vector ball_offset;   // carried part minus foot point, as loaded
  float phase;          // animation phase in degrees, never wrapped
  std::uint32_t timing_connected;
  std::int32_t timing_count;  // clock shifts still followed without a drawing
  connect_point timing_point; // handler `timing_connect`; linked with the timed control while connected
  float last_time;            // game time of the last animation step
  ::sensor sense;             // sensed by the player's body (selector "upgrade")
  // Handlers of the unit now running: a unit ended inside one of them (its
  // element removed from inside its pick-up command) is destroyed when the
  // last returns.
  std::int32_t busy;
  std::uint32_t end_pending;

  // The head's construction: points, body, and the sensor (off) of the radius.
  void construct(const upgrade_kind* kind_type, float sensor_radius);
  // The head's share of the destructor, split around the parts: first the
  // timing, then (after the parts) the body, the sensor and the upgrade point.
  void release_timing();
  void release_rest();

  void set_place(const place* at);
  void ride(connect_point* ride_point);
  void start_timing();
  void clock_shift(float delta);
  // start_timing, then phase += (now - last_time) x rate.
  void advance(float rate);
  // Where the model stands this frame: the body's place plus the ball offset.
  place model_place();
  void pick_up(connect_point* sensing);
  // Destroys the unit now, or after the handler that runs returns.
  void end();

  [[noreturn]] void fatal(const char* code, const char* message);
  [[noreturn]] void fatal_name(const char* code, const char* format, const char* name);
  void identify(char* text);

  static std::int32_t upgrade(connect_point* point, command* cmd);
  static std::int32_t timing_connect(connect_point* point, command* cmd);
  static std::int32_t contain_owner(void* owner, command* cmd);
  static std::int32_t sensor_owner(void* owner, command* cmd);
};

// ---- model loading (set_type) ------------------------------------------------------

// Codes of one chunk's load failures: not loaded, and not of its type.
struct upgrade_load_codes {
  const char* load;
  const char* type;
};
// Loads the object chunk and keeps a copy of its piece.
void upgrade_load_piece(upgrade_head* unit, upgrade_piece* part, const char* name, upgrade_load_codes codes);
// A second copy of a loaded piece chunk (the energy upgrade's rings).
piece* upgrade_copy_piece(upgrade_piece* part);
// Loads the light chunk and keeps a copy of its light and its colour;
// `load_text` is the message of a chunk that does not load.
void upgrade_load_light(upgrade_head* unit, upgrade_light* part, const char* name, upgrade_load_codes codes,
                        const char* load_text);
// The position of the foot point chunk (of any type), held only for this call.
vector upgrade_foot_point(upgrade_head* unit, const char* name, const char* code);
// Chunks and copies of the parts: the constructor's empty state, and the
// destructor's release (copy first, then the chunk).
void upgrade_piece_init(upgrade_piece* part);
void upgrade_light_init(upgrade_light* part);
void upgrade_piece_release(upgrade_piece* part);
void upgrade_light_release(upgrade_light* part);
inline vector upgrade_difference(const vector& a, const vector& b) { return vector{a.x - b.x, a.y - b.y, a.z - b.z}; }
// A kind the unit does not have.
[[noreturn]] void upgrade_unknown_kind(upgrade_head* unit);

// ---- drawing ---------------------------------------------------------------------

// The copy at the place's room and position, plus the offset when one is
// given; entering gives it to this frame's drawing.
void upgrade_place_piece(piece* copy, const place* at, const vector* offset);
void upgrade_enter_piece(piece* copy);
void upgrade_place_light(upgrade_light* part, const place* at, const vector* offset);
void upgrade_add_light(upgrade_light* part);
void upgrade_set_colour(upgrade_light* part, float factor);
void upgrade_turn(piece* copy, float x, float y, float z);

// Game time as the animation reads it.
float upgrade_now();

// ---- creators ----------------------------------------------------------------------

// Makes a unit of the class through the active control, links its upgrade
// point with `caller` both ways and loads the models of the kind.
template <class Unit>
void upgrade_create(connect_point* caller, std::uint32_t kind) {
  static_assert(offsetof(Unit, head) == 0, "the record begins with the upgrade point");
  auto* unit = static_cast<Unit*>(global_active_control.create_element(&element_class_handler<Unit>));
  unit->head.upgrade_point.add_peer(caller);
  caller->add_peer(&unit->head.upgrade_point);
  unit->set_type(kind);
}
