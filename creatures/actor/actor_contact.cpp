// The actor's side of a contact of its two spheres: floor contact, impact
// hurt, the top sphere's turn, and the own responses (slopes, head bump,
// side slide) that it computes when the collision response asks for them.
#include <cmath>

#include "core/messages.h"
#include "creatures/actor/actor.h"
#include "physics/collision_response.h"
#include "physics/material.h"

namespace {

// Answers the messages that the two collision spheres' excluders send to the actor. Each message
// is first offered to the owner when notify_contacts is 1, and the actor acts only if the owner
// does not take it. A contact normal updates the floor state, decides whether an own response is
// wanted and may hurt the actor; a collision callback then computes the new speed. The tests read
// the signed normal as pointing from the actor into what it touches, so a floor's normal runs
// against the body's up axis.
actor* of(void* owner_word) { return static_cast<actor*>(owner_word); }

vector scaled(const vector& v, float k) { return vector{v.x * k, v.y * k, v.z * k}; }
vector minus(const vector& a, const vector& b) { return vector{a.x - b.x, a.y - b.y, a.z - b.z}; }

// Leaves out alone when |out|^2 <= max(m^2, |in|^2), else scales it to that length.
void cap(vector* out, float m, const vector* in) {
  // Squares are compared, so roots are taken only when a cut is needed. With m 0.003 and an
  // incoming speed of 0.005 the limit is 0.005: the cap does not push a result below the incoming
  // speed. Past the test below length2 is above 0, so the division is defined.
  const float limit = std::fmax(m * m, vector::dot(in, in));
  const float length2 = vector::dot(out, out);
  if (length2 <= limit) return;
  *out = scaled(*out, std::sqrt(limit) / std::sqrt(length2));
}

// In this state the slope, bump and side answers are all skipped and the plain one at the end of
// side_response_of is used.
bool first_quiet_stage(const excluder* e) { return e->rest.state == rest_counter::quiet; }

// Words of 405: respond, own_response, normal, sign, other mass record.
vector signed_normal(const command* cmd, int normal_word, int sign_word) {
  return scaled(*command_ptr<const vector>(cmd, normal_word), command_float(cmd, sign_word));
}

// 473/474 or 475/476 to the owner: 1 when the owner took the step over.
bool owner_takes(actor* self, command* record) {
  // Word 1 of the record goes out as 0, and the owner takes the step over by writing 1 there.
  if (self->notify_contacts != 1) return false;
  self->owner.send(record);
  return command_int(record, 1) == 1;
}

// A sphere's contact normal (405) offered to the owner as `told_code`
// (473/474) with the signed normal, which is left in `n`: true when the
// owner took it.
bool owner_takes_contact(actor* self, const command* cmd, std::int32_t told_code, vector* n) {
  *n = signed_normal(cmd, 3, 4);
  command told[4] = {command_word(told_code), command_word(std::int32_t{0}), command_word(n),
                     command_word(command_ptr<const mass_record>(cmd, 5))};
  return owner_takes(self, told);
}

// A sphere's collision callback (406 with the long words, 407): offered to
// the owner as `told_code` (475/476), else answered by `respond` on a copy
// of the input, since the response may overwrite its input.
void sphere_response(actor* self, command* cmd, std::int32_t told_code,
                     void (actor::*respond)(vector* out, vector* in, const vector* n)) {
  // The long form has one more word before the normal, so the normal and its sign move up by one;
  // out and in stay at words 1 and 2.
  const bool long_form = command_int(cmd, 0) == msg_collision_callback_406;
  vector n = signed_normal(cmd, long_form ? 5 : 4, long_form ? 6 : 5);
  auto* out = command_ptr<vector>(cmd, 1);
  auto* in = command_ptr<vector>(cmd, 2);
  command told[5] = {command_word(told_code), command_word(std::int32_t{0}), command_word(out), command_word(in),
                     command_word(&n)};
  // When the owner takes the step, out stays as the owner left it.
  if (owner_takes(self, told)) return;
  vector working = *in;
  (self->*respond)(out, &working, &n);
}

}  // namespace

// ---- operations ---------------------------------------------------------------------------

void actor::bottom_contact(command* own_response_word, const vector* n, const mass_record* other) {
  // Held as a copy, so the impact below is measured along the same axis even if the owner turns
  // the body when it is told.
  const vector up = body.axis_y;
  const bool solid = material_is_solid(other->material_id) == 1;
  if (solid) {
    // A slide of exactly 0 asks for the actor's own response; with another slide the word is set
    // to 0. A material that is not solid leaves the word alone.
    const float slide = material_get_slide(other->material_id);
    *own_response_word = command_word(std::int32_t{slide == 0.0f ? 1 : 0});
    const float d = vector::dot(n, &up);
    if (d < floor_threshold) {
      // A countdown still at 4 means that another contact set the floor and nothing has counted it
      // down since. The flatter floor then wins: a new d of -1 replaces a stored -0.7, but not the
      // other way round. An older floor is simply replaced.
      if (on_floor == 1 && floor_countdown == 4) {
        if (vector::dot(&floor_normal, &up) > d) floor_normal = *n;
      } else {
        floor_normal = *n;
      }
      const std::uint32_t was = on_floor;
      on_floor = 1;
      floor_countdown = 4;
      // A slide of 0.25 leaves a grip of 0.75.
      grip_factor = 1.0f - slide;
      if (was == 0 && notify_floor == 1) {
        // The floor fields are set before the owner hears of the landing. The owner may end the
        // actor in this call, and then not even the impact below may touch it.
        actor_guard guard(this);
        command first[1] = {command_word(std::int32_t{msg_first_contact})};
        owner.send(first);
        if (guard.gone()) return;
      }
    }
  }
  vector v{};
  mover.get_speed(&v);
  // On a solid contact while on a floor, only the speed against up counts, so running level into a
  // wall gives 0. Otherwise it is the speed along the normal.
  const float i = (solid && on_floor == 1) ? -vector::dot(&v, &up) : vector::dot(&v, n);
  // With a threshold of 0.01, a base of 5 and a factor of 2000, an impact of 0.015 takes 15, and
  // one of exactly 0.01 takes 5. It comes last because hurt may end the actor.
  if (i >= impact_threshold) hurt(1, (i - impact_threshold) * impact_hurt_factor + impact_hurt_base);
}

void actor::top_contact_answer(command* own_response_word, const mass_record* other) {
  // Unlike the bottom sphere, the material's slide plays no part here.
  if (material_is_solid(other->material_id) == 1) *own_response_word = command_word(std::int32_t{1});
}

void actor::bottom_response(vector* out, vector* in, const vector* n) {
  std::uint32_t adjusted = 0;
  if (!first_quiet_stage(&bottom_excluder) && (floor_response == 1 || ceiling_response == 1)) {
    const vector up = body.axis_y;
    const float d = vector::dot(&up, n);
    if (d < floor_response_threshold && floor_response == 1) {
      // Changes the speed along up only, until nothing of it points into the slope. With up (0, 1,
      // 0), n (0.6, -0.8, 0) and in (1, 0, 0), d is -0.8 and t is -0.75, so out is (1, 0.75, 0):
      // the level speed stays and the actor climbs. The cap then limits the length of 1.25.
      const float t = vector::dot(in, n) / d;
      *out = minus(*in, scaled(up, t));
      cap(out, floor_max_speed, in);
      adjusted = 1;
    }
    if (d > ceiling_response_threshold && ceiling_response == 1) {
      // Both cases can hold only if the floor threshold lies above the ceiling one; the ceiling
      // step then goes on from the floor's result.
      if (adjusted == 1) *in = *out;
      const vector a = scaled(up, -1.0f);
      const float s = vector::dot(&a, n);
      if (s != 0.0f) {
        const float t = vector::dot(in, n) / s;
        *out = minus(*in, scaled(a, t));
        cap(out, ceiling_max_speed, in);
        adjusted = 1;
      }
    }
  }
  // Runs in each case: it may slide the adjusted speed sideways, keep it, or give the plain answer
  // when nothing was adjusted.
  side_response_of(out, adjusted, &bottom_excluder, in, n);
}

void actor::top_response(vector* out, vector* in, const vector* n) {
  if (!first_quiet_stage(&top_excluder)) {
    const vector up = body.axis_y;
    const float e = vector::dot(in, &up);
    // Only a rising actor bumps. Its whole speed is replaced by the rise turned downward: (3, 2,
    // 0) with up (0, 1, 0) becomes (0, -2, 0).
    if (vector::dot(&up, n) > bump_threshold && e > 0.0f) {
      *out = scaled(up, -e);
      cap(out, bump_max_speed, in);
      return;
    }
  }
  side_response_of(out, 0, &top_excluder, in, n);
}

void actor::side_response_of(vector* out, std::uint32_t adjusted, const excluder* which, vector* in,
                             const vector* n) {
  if (!first_quiet_stage(which) && side_response == 1) {
    const vector side = body.axis_x;
    const float d = vector::dot(&side, n);
    if (d < -side_threshold || d > side_threshold) {
      if (adjusted == 1) *in = *out;
      if (d != 0.0f) {
        // The same method as on slopes, but along the body's x axis. With side (1, 0, 0), n (0.8,
        // 0, 0.6) and in (0, 0, 1), t is 0.75 and out is (-0.75, 0, 1): the forward speed stays
        // and the actor slips aside.
        const float t = vector::dot(in, n) / d;
        *out = minus(*in, scaled(side, t));
        cap(out, side_max_speed, in);
        return;
      }
    }
  }
  // A floor or ceiling result already in out must not be overwritten by the plain answer below.
  if (adjusted == 1) return;
  vector along{}, rest{};
  // The plain answer: the part of the speed along the normal is dropped and the rest goes out,
  // with tiny values snapped.
  vector::split(&along, &rest, in, n);
  vector::snap_small(&along, response_snap_limit);
  vector::snap_small(&rest, response_snap_limit);
  *out = rest;
}

// ---- handlers -----------------------------------------------------------------------------

std::int32_t actor::bottom_excluder_handler(void* owner_word, command* cmd) {
  actor* self = of(owner_word);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      actor_identify(self, actor_label::sphere, cmd);
      return 0;
    case msg_contact_normal: {
      vector n{};
      if (owner_takes_contact(self, cmd, msg_bottom_contact, &n)) return 0;
      // The response word is passed by address, so bottom_contact writes its answer straight into
      // the message.
      self->bottom_contact(&cmd[2], &n, command_ptr<const mass_record>(cmd, 5));
      return 0;
    }
    case msg_collision_callback_406:
    case msg_collision_callback_407:
      sphere_response(self, cmd, msg_bottom_response, &actor::bottom_response);
      return 0;
    default:
      actor_fatal(self, actor_label::sphere, "E5168", "bottom_sphere_excluder: Nem kiertekelheto command !");
  }
}

std::int32_t actor::top_excluder_handler(void* owner_word, command* cmd) {
  actor* self = of(owner_word);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      actor_identify(self, actor_label::sphere, cmd);
      return 0;
    case msg_contact_normal: {
      // Done before the owner is asked, so the turn happens even when the owner takes the contact
      // over.
      self->align_to_top_sphere();
      vector n{};
      if (owner_takes_contact(self, cmd, msg_top_contact, &n)) return 0;
      self->top_contact_answer(&cmd[2], command_ptr<const mass_record>(cmd, 5));
      return 0;
    }
    case msg_collision_callback_406:
    case msg_collision_callback_407:
      sphere_response(self, cmd, msg_top_response, &actor::top_response);
      return 0;
    // A message without a case here ends in a fatal report, so a new kind of excluder message
    // needs its own case first.
    default:
      actor_fatal(self, actor_label::sphere, "E5169", "top_sphere_excluder: Nem kiertekelheto command !");
  }
}
