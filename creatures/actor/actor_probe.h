// The actor's probe (its collide satellite): a small sphere that flies in a
// straight line from a start place to a target in a given time and tells
// the units linked to its point (the actor's satellite point) what it met,
// then ends itself. A unit of its own from the typed pool, with a mover and
// a sphere excluder; it takes no part in collision responses. Game thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/connect.h"
#include "physics/excluder.h"
#include "physics/simple_mover.h"
#include "render/scene/room.h"
#include "schedule/event_control.h"

// Reports to the peers of the probe's point (the pointers are valid only
// during the call):
//   {msg_generator_gone, kind, place*, n*, mass_record*}: it touched
//     something; n points from the probe towards what it touched;
//   {msg_generation_step, kind, place*}: its flight ended there.
// The probe's point takes {msg_generate_at}: the probe ends at once, with no
// report. Probes of one group value never collide with each other, nor with
// excluders of group 3 and that value (the actor's spheres).
namespace probe_report_word {
constexpr int kind = 1, where = 2, normal = 3, other_mass = 4;
}  // namespace probe_report_word

struct actor_collide_satellite {
  connect_point point;   // linked both ways with the actor's satellite point
  std::uint32_t alive;   // 0 once stopped: ended at its next tick
  std::uint32_t armed;   // 1 after its first tick
  std::uint32_t kind;    // the creator's tag, repeated in every report
  simple_mover mover;
  excluder probe;        // the sphere; passes contact normals to the probe
  // A probe ended inside one of its own handlers (its tick, its contact, a
  // report whose receiver ends it) is unlinked at once and destroyed by an
  // event of this socket at the same game time, after the physics step that
  // called it has returned.
  timer_user_record end_socket;
  std::int32_t busy;          // own handlers now running
  std::uint32_t end_pending;  // 1: unlinked, waiting for its end event
  std::uint32_t released;     // 1 once release has run

  // The one way to make a probe: linked with `satellite_point`, flying from
  // `from` to `to` in `time` ms (at least 2), of sphere `radius`, in
  // collision group 3 with `group_value` (the actor's owner).
  static actor_collide_satellite* create(connect_point* satellite_point, std::uint32_t kind, const place* from,
                                         const vector* to, float radius, std::uintptr_t group_value, float time);
  // A new flight for a probe that has not ended (an ending probe ignores
  // it); the probe arms again at its first tick.
  void restart(std::uint32_t kind, const place* from, const vector* to, float radius, std::uintptr_t group_value,
               float time);
  // Stops the flight; the probe ends at the tick that follows. An ending or
  // released probe ignores it.
  void stop();
  // Releases the excluder and the mover and takes the probe out of its
  // peers' links (the typed pool's destroy does this too). The probe then
  // says and does nothing until it is destroyed (active_control).
  void release();
  // Destroys the probe now, or (inside its own handlers) unlinks it now and
  // destroys it when they have returned.
  void end();

  static std::int32_t class_handler(connect_point* point, command* cmd);
  // satellite::connect, the handler of the point.
  static std::int32_t connect(connect_point* point, command* cmd);
  static std::int32_t mover_owner(void* self, command* cmd);
  static std::int32_t excluder_owner(void* self, command* cmd);
  static std::int32_t end_event(timer_user_record* user, command* cmd);
};
