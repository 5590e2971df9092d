#include "physics/contact_resolution.h"

#include <cmath>

#include "core/configuration.h"
#include "core/messages.h"
#include "physics/collision_response.h"
#include "physics/force_record.h"
#include "schedule/event_control.h"

namespace {

// A party reached through a point of our own linked with its excluding
// point: a party that ends itself during a report unlinks it, and every
// later message to it reaches nobody (the resolution never touches a freed
// unit).
struct party {
  connect_point link;

  explicit party(connect_point* excluding_point) {
    link.init(&null_handler);
    link.connect(excluding_point);
  }
  ~party() { link.disconnect_all(); }
  party(const party&) = delete;
  party& operator=(const party&) = delete;

  bool present() const { return link.is_connected() != 0; }
  void send(command* cmd) { link.send(cmd); }
  void code(std::int32_t c) {
    command cmd[1] = {command_word(c)};
    link.send(cmd);
  }
  rest_counter* rest() {
    command cmd[2] = {command_word(std::int32_t{msg_get_rest_counter}), command_word(std::int32_t{0})};
    link.send(cmd);
    return command_ptr<rest_counter>(cmd, 1);
  }
  void ask_vector(std::int32_t c, vector* out) {
    vector::zero(out);
    command cmd[2] = {command_word(c), command_word(out)};
    link.send(cmd);
  }
  void set_speed(const vector* v) {
    vector copy = *v;
    command cmd[2] = {command_word(std::int32_t{msg_set_speed}), command_word(&copy)};
    link.send(cmd);
  }
  connect_point* grasp_offer() {
    command cmd[2] = {command_word(std::int32_t{msg_grasp_query}), command_word(std::int32_t{0})};
    link.send(cmd);
    return command_ptr<connect_point>(cmd, 1);
  }
  void grasp_link(connect_point* p) {
    command cmd[2] = {command_word(std::int32_t{msg_grasp_link}), command_word(p)};
    link.send(cmd);
  }
  void mass(mass_record* out, std::uint32_t material) {
    physics_record_init(out);
    command cmd[2] = {command_word(std::int32_t{msg_get_mass}), command_word(out)};
    link.send(cmd);
    if (material != 0) out->material_id = material;
  }
};

bool is_zero(const vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

bool counter_resting(rest_counter* r) { return r != nullptr && r->is_resting(); }

// Motion across the normal is left (the push-off along it is not counted).
bool slides_along(const vector* v, const vector* n) {
  vector along{}, rest{};
  split_along_normal(&along, &rest, v, n);
  return !(vector::dot(&rest, &rest) < configuration.contact_speed_epsilon());
}

// A settled body (`r`) pulled onto its support again: the party met is
// still, its face is the support the body settled on or leans from it a
// little (the edge at the seam of two floors, met before the floor in
// some ticks), and the body's speed is only the pull onto that support
// (`away` points from the party met to the body).
bool stays_settled(rest_counter* r, const vector* own, const vector* other, const vector* away) {
  if (r == nullptr || r->settled != 1 || r->state != rest_counter::stopped || !is_zero(*other)) return false;
  constexpr float same_support = 0.9f;  // cosine of the lean still taken for the support
  return vector::dot(away, &r->support) > same_support && vector::dot(own, away) <= 0.0f && r->only_pulled(own);
}

void wake_settled(rest_counter* r) {
  if (r != nullptr && r->settled == 1) r->wake();
}

void snap_slow(vector* v, const mass_record* m) {
  if (m->mass < 0.0f) return;
  if (vector::dot(v, v) < configuration.contact_speed_epsilon()) vector::zero(v);
}

// Whether the party moves at the speed it was given (a mover whose speed is
// locked keeps its own); `now` is what it answers afterwards.
bool took_speed(party* p, const vector* given, vector* now) {
  p->ask_vector(msg_get_speed, now);
  constexpr float slack = 1e-5f;
  return std::fabs(now->x - given->x) <= slack && std::fabs(now->y - given->y) <= slack &&
         std::fabs(now->z - given->z) <= slack;
}

// Both new speeds go out. A party that does not take its own moves on as
// it did: the other, which answered against it as a body that gives way,
// is answered again against it as against one that keeps its speed, so
// that the two part instead of meeting again at once (a platform that may
// not change its speed, pressed by a heavy body, met it without end within
// one moment until the event pool ran out).
void send_speeds(party* a, party* b, vector* a_new, vector* b_new, const vector* va, const vector* vb,
                 const mass_record* ma, const mass_record* mb, const vector* n, connect_point* callback_a,
                 connect_point* callback_b, bool sliding) {
  a->set_speed(a_new);
  b->set_speed(b_new);
  if (!a->present() || !b->present()) return;
  vector a_now{}, b_now{};
  const bool a_took = took_speed(a, a_new, &a_now), b_took = took_speed(b, b_new, &b_now);
  if (a_took == b_took) return;
  // The party that kept its speed answers as one that never gives way.
  mass_record a_mass = *ma, b_mass = *mb;
  mass_record& kept = a_took ? b_mass : a_mass;
  if (kept.mass < 0.0f) return;
  kept.mass = -1.0f;
  vector again_a{}, again_b{};
  const auto response = sliding ? slide_response : bounce_response;
  response(&again_a, &again_b, a_took ? va : &a_now, a_took ? &b_now : vb, &a_mass, &b_mass, n, callback_a, callback_b);
  party* other = a_took ? a : b;
  vector* other_new = a_took ? a_new : b_new;
  *other_new = a_took ? again_a : again_b;
  if (sliding) snap_slow(other_new, a_took ? &a_mass : &b_mass);
  other->set_speed(other_new);
}

}  // namespace

// ---- rest counter ------------------------------------------------------------

void rest_counter::init() {
  state = moving;
  count = 0;
  settled = pressed = 0;
  pressed_ticks = 0;
  support = vector{0.0f, 0.0f, 0.0f};
}

void rest_counter::contact_step() {
  if (state == stopped || state == fixed) return;
  ++count;
  if (state == moving && count >= configuration.rest_glue_steps()) {
    state = quiet;
    count = 0;
    command cmd[1] = {command_word(std::int32_t{msg_rest_quiet})};
    owner.send(cmd);
    return;
  }
  if (state == quiet && count >= configuration.rest_stop_steps()) {
    state = stopped;
    vector zero{0.0f, 0.0f, 0.0f};
    command cmd[2] = {command_word(std::int32_t{msg_set_speed}), command_word(&zero)};
    owner.send(cmd);
  }
}

void rest_counter::check_mass(const mass_record* m) {
  if (m->mass == mass_immovable) {
    if (state == fixed) return;
    const std::uint32_t old = state;
    state = moving;
    count = 0;
    if (old != moving) {
      command cmd[1] = {command_word(std::int32_t{msg_rest_woken})};
      owner.send(cmd);
    }
    state = fixed;
    count = 0;
    return;
  }
  if (state == fixed) init();
}

void rest_counter::wake() {
  const std::uint32_t old = state;
  init();
  if (old == quiet || old == stopped) {
    command cmd[1] = {command_word(std::int32_t{msg_rest_woken})};
    owner.send(cmd);
  }
}

void rest_counter::press(const vector* away) {
  if (state == fixed) return;
  support = *away;
  if (pressed == 1) return;
  pressed = 1;
  ++pressed_ticks;
  if (settled == 1 || pressed_ticks < configuration.rest_glue_steps() + configuration.rest_stop_steps()) return;
  state = stopped;
  settled = 1;
  vector zero{0.0f, 0.0f, 0.0f};
  command cmd[2] = {command_word(std::int32_t{msg_set_speed}), command_word(&zero)};
  owner.send(cmd);
}

void rest_counter::tick_done() {
  if (settled == 1 && state == stopped && pressed == 1) {
    pressed = 0;
    return;
  }
  const std::int32_t streak = pressed == 1 && settled == 0 ? pressed_ticks : 0;
  const vector last = support;
  wake();
  pressed_ticks = streak;
  support = last;
}

bool rest_counter::only_pulled(const vector* v) const {
  if (settled != 1) return false;
  vector along{}, rest{};
  split_along_normal(&along, &rest, v, &support);
  return vector::dot(v, &support) <= 0.0f && vector::dot(&rest, &rest) < configuration.contact_speed_epsilon();
}

// ---- contact resolution ------------------------------------------------------

void contact_resolution::offer(connect_point* a_point, connect_point* b_point, collision_result* record) {
  party a(a_point), b(b_point);
  command query[3] = {command_word(std::int32_t{msg_contact_time_query}), command_word(record->time),
                      command_word(record->time + 1.0f)};
  a.send(query);
  b.send(query);
  const float time = command_float(query, 1);
  if (!(time < command_float(query, 2))) return;
  record->time = time;
  if (event_control.event_time == time) {
    a.code(msg_contact_now);
    b.code(msg_contact_now);
    if (!a.present() || !b.present()) return;
    resolve(a_point, b_point, &record->normal, record->plane_value, record->material_a, record->material_b);
    return;
  }
  vector normal = record->normal;
  command schedule[8] = {command_word(std::int32_t{msg_contact_schedule}),
                         command_word(b_point),
                         command_word(time),
                         command_word(&normal),
                         command_word(record->plane_value),
                         command_word(static_cast<std::int32_t>(record->material_a)),
                         command_word(static_cast<std::int32_t>(record->material_b)),
                         command_word(std::int32_t{0})};
  a.send(schedule);
  if (!a.present()) return;
  vector negated{-normal.x, -normal.y, -normal.z};
  command_set_ptr(schedule, 1, a_point);
  command_set_ptr(schedule, 3, &negated);
  command_set_float(schedule, 4, -record->plane_value);
  command_set_int(schedule, 5, static_cast<std::int32_t>(record->material_b));
  command_set_int(schedule, 6, static_cast<std::int32_t>(record->material_a));
  b.send(schedule);
}

void contact_resolution::resolve(connect_point* a_point, connect_point* b_point, const vector* normal_in,
                                 float /*plane_value*/, std::uint32_t material_a, std::uint32_t material_b) {
  party a(a_point), b(b_point);
  const vector n = *normal_in;
  mass_record ma{}, mb{};
  a.mass(&ma, material_a);
  b.mass(&mb, material_b);

  command notice[6] = {command_word(std::int32_t{msg_contact_normal}),
                       command_word(std::int32_t{1}),
                       command_word(std::int32_t{0}),
                       command_word(&n),
                       command_word(1.0f),
                       command_word(&mb)};
  a.send(notice);
  connect_point* callback_a = command_int(notice, 2) == 1 ? &a.link : nullptr;
  command_set_int(notice, 2, 0);
  command_set_float(notice, 4, -1.0f);
  command_set_ptr(notice, 5, &ma);
  b.send(notice);
  connect_point* callback_b = command_int(notice, 2) == 1 ? &b.link : nullptr;

  a.code(msg_collision_moved);
  b.code(msg_collision_moved);
  if (command_int(notice, 1) == 0) return;
  if (!a.present() || !b.present()) return;

  if (rest_counter* r = a.rest()) r->contact_step();
  if (rest_counter* r = b.rest()) r->contact_step();

  vector va{}, vb{};
  a.ask_vector(msg_get_speed, &va);
  b.ask_vector(msg_get_speed, &vb);

  // A settled body pulled onto its still support again stays where it is.
  const vector minus_n{-n.x, -n.y, -n.z};
  rest_counter* rest_a = a.rest();
  rest_counter* rest_b = b.rest();
  const bool a_stays = stays_settled(rest_a, &va, &vb, &minus_n);
  const bool b_stays = stays_settled(rest_b, &vb, &va, &n);
  if (a_stays || b_stays) {
    // The counters are asked again: a party may have left in between.
    const vector zero{0.0f, 0.0f, 0.0f};
    // The support it settled on stays its support.
    if (a_stays) {
      a.set_speed(&zero);
      if (rest_counter* r = a.rest()) {
        const vector support = r->support;
        r->press(&support);
      }
    }
    if (b_stays) {
      b.set_speed(&zero);
      if (rest_counter* r = b.rest()) {
        const vector support = r->support;
        r->press(&support);
      }
    }
    return;
  }

  // A settled body that a moving party meets is a body again (settled for
  // good it would be a wall that nothing pushes); a still one leaves it be.
  if (!is_zero(vb)) wake_settled(a.rest());
  if (!is_zero(va)) wake_settled(b.rest());

  if (counter_resting(a.rest())) {
    if (counter_resting(b.rest())) return;
    if (is_zero(vb)) return;
    ma.mass = -1.0f;
  } else if (counter_resting(b.rest())) {
    if (is_zero(va)) return;
    mb.mass = -1.0f;
  }

  vector a_new{}, b_new{};
  bounce_response(&a_new, &b_new, &va, &vb, &ma, &mb, &n, callback_a, callback_b);

  vector fa{}, fb{};
  a.ask_vector(msg_get_force_sum, &fa);
  b.ask_vector(msg_get_force_sum, &fb);
  const float k = configuration.contact_response_scale();
  vector pa{}, pb{};
  vector_add_scaled(&pa, &a_new, &fa, k);
  vector_add_scaled(&pb, &b_new, &fb, k);
  if (!is_resting_contact(&pa, &pb, &n)) {
    send_speeds(&a, &b, &a_new, &b_new, &va, &vb, &ma, &mb, &n, callback_a, callback_b, false);
    return;
  }

  slide_response(&a_new, &b_new, &va, &vb, &ma, &mb, &n, callback_a, callback_b);
  snap_slow(&a_new, &ma);
  snap_slow(&b_new, &mb);
  send_speeds(&a, &b, &a_new, &b_new, &va, &vb, &ma, &mb, &n, callback_a, callback_b, true);
  if (!a.present() || !b.present()) return;
  if (vector::dot(&fa, &n) > 0.0f && is_zero(vb) && !slides_along(&a_new, &n))
    if (rest_counter* r = a.rest()) r->press(&minus_n);
  if (vector::dot(&fb, &n) < 0.0f && is_zero(va) && !slides_along(&b_new, &n))
    if (rest_counter* r = b.rest()) r->press(&n);

  if (vector::dot(&fa, &n) > 0.0f) {
    if (connect_point* offered = a.grasp_offer()) {
      b.grasp_link(offered);
      return;
    }
  }
  if (vector::dot(&fb, &n) < 0.0f) hand_over(a_point, b_point);
}

void contact_resolution::hand_over(connect_point* a_point, connect_point* b_point) {
  party a(a_point), b(b_point);
  if (connect_point* offered = b.grasp_offer()) a.grasp_link(offered);
}
