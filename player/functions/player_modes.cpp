// The movement modes of the player functions: each mode's entry and step,
// the tail that every steering mode shares, the floor and frame-mark
// reactions, pain, death with the restart at the checkpoint, and flying.
#include <cmath>

#include "core/project_file_control.h"
#include "core/messages.h"
#include "core/random.h"
#include "core/report.h"
#include "platform/sound_list.h"
#include "player/functions/player_functions.h"
#include "player/player.h"
#include "shell/devices/scene_device.h"

namespace player_sound {
// The header's extern declarations give these arrays external linkage and fix their lengths, so
// adding a name means changing the size there as well. random_sound takes its range from that
// size.
const char* const landing[2] = {"hero_on_floor_00", "hero_on_floor_01"};
const char* const step[4] = {"hero_step_00", "hero_step_01", "hero_step_02", "hero_step_03"};
const char* const jump[5] = {"hero_jump_00", "hero_jump_01", "hero_jump_02", "hero_jump_03", "hero_jump_04"};
const char* const pain[4] = {"hero_pain_00", "hero_pain_01", "hero_pain_02", "hero_pain_03"};
}  // namespace player_sound

namespace {

constexpr const char* unit_label = "player functions";
constexpr const char* hero_file = "hero.vesk";
constexpr const char* hero_model = "hero.vesk/hero_animation";
// Energy at or below which the slow loss stops.
constexpr float energy_loss_floor = 20.5f;

using pf = player_functions;

// The array comes by reference so that n is deduced from it, and a plain pointer does not compile.
// The drawn number is used directly as an index, so it has to lie in 0 to n - 1.
template <std::size_t n>
void random_sound(sound_device* device, const char* const (&names)[n]) {
  device->set_sound(names[global_random.integer(static_cast<std::int32_t>(n))]);
  device->play();
}

void play(sound_device* device, const char* name) {
  device->set_sound(name);
  device->play();
}

void set_ambient(player* p, float a) { p->camera.device.set_ambient(a, a, a); }

float dt_of(player* p) { return p->body.mover.tick_interval; }
// Word 2 of the step is the tick length in ms; word 1 is the relative speed that jump_step changes
// in place.
float tm_of(command* step) { return command_float(step, 2); }

// Serves as the emitters' place source. The owner must be the player that construct put beside it,
// because the cast is unchecked.
void body_position(void* owner, vector* out) {
  place at;
  static_cast<player*>(owner)->body.mover.get_place(&at);
  *out = at.position;
}

// The falling motion: "rugole_mixo" from frame 10, stopping at 14.
void falling_motion(player* p) {
  actor_show& s = p->body.show;
  s.play_motion("rugole_mixo", 20.0f);
  s.set_frame(10);
  s.stop_at_frame(14);
}

// An ordinary touch-down: walk_on picks the standing or moving motion in the same call, so no tick
// passes between landing and walking.
void landing(player* p) {
  random_sound(&p->functions.foot_sound, player_sound::landing);
  pf::walk_on(p);
}

// Mode 2's step after its jump test.
void walk_step(player* p, command* step) {
  // The idle timer stops once it is at or below 0, which is what walk_animation tests. The
  // animation comes last so that it sees the wanted speed as it stands after this tick's walk
  // request.
  player_functions& f = p->functions;
  if (f.mode_value > 0.0f) f.mode_value -= tm_of(step);
  player_control::apply_look(p);
  player_control::walk_request(p, step, 1.0f);
  pf::walk_animation(p);
}

void steer(player* p, command* step, float factor) {
  player_control::apply_look(p);
  player_control::walk_request(p, step, factor);
}

// Positive while moving down along the body's own up axis, which need not be the world's y. A
// speed of (0, -3, 0) with up (0, 1, 0) gives 3.
float down_speed(player* p) {
  vector v;
  p->body.mover.get_speed(&v);
  return -vector::dot(&v, &p->body.body.axis_y);
}

// The tail that every steering mode shares after its step.
void common_tail(player* p) {
  player_functions& f = p->functions;
  actor& b = p->body;
  player_control& c = p->control;
  const float dt = dt_of(p);
  // The mode is read after the step, which may have changed it. Flying freezes both the protection
  // countdown and the energy loss.
  if (f.mode != player_mode::fly) {
    if (f.hurt_protect == 1) {
      f.hurt_protect_time -= dt;
      if (f.hurt_protect_time <= 0.0f) {
        f.hurt_protect = 0;
        b.set_vulnerable(1);
      }
    } else if (b.energy > energy_loss_floor) {
      b.add_energy(-(dt * f.energy_loss_rate));
    }
  }
  // The shown number follows the real energy at 0.05 per ms, 50 a second, in both directions. fmin
  // and fmax stop it exactly on the target, so it does not swing around it.
  const float e = b.energy;
  if (f.shown_energy < e) {
    f.shown_energy = std::fmin(f.shown_energy + dt * 0.05f, e);
  } else if (f.shown_energy > e) {
    f.shown_energy = std::fmax(f.shown_energy - dt * 0.05f, e);
  }
  if (f.shown_energy > 999.0f) f.shown_energy = 999.0f;
  // The pulse rises from 0 to 1 in 250 ms and falls back in 500 ms. A new rise needs protection
  // still running, but a pulse under way finishes after protection ends. The clamp to exactly 0 is
  // what makes the later comparison with 0.0f dependable.
  if (f.pulse_rising == 1) {
    f.energy_pulse += dt * 0.004f;
    if (f.energy_pulse >= 1.0f) {
      f.energy_pulse = 1.0f;
      f.pulse_rising = 0;
    }
  } else {
    if (f.energy_pulse > 0.0f) {
      f.energy_pulse -= dt * 0.002f;
      if (f.energy_pulse <= 0.0f) f.energy_pulse = 0.0f;
    }
    if (f.energy_pulse == 0.0f && f.hurt_protect == 1) f.pulse_rising = 1;
  }
  f.flame_fraction = std::fmin(f.flame_fuel * 0.01f, 1.0f);
  f.shown_rockets = f.rocket_count > 99 ? 99 : f.rocket_count;
  // A buffer time of 0 means that no countdown runs; jump_step sets it when it uses up the
  // request. For a held key the request lapses when the time runs out, so a landing after that
  // does not start a jump from it.
  if (c.jump_held == 1 && c.jump_buffer_time != 0.0f) {
    c.jump_buffer_time -= dt;
    if (c.jump_buffer_time <= 0.0f) c.jump_request = 0;
  }
  pf::weapon_step(p);
  // Flying is entered after everything else, so its first fly_step comes on the next tick.
  if (c.fly_toggle == 1 && f.mode != player_mode::fly) pf::enter_fly(p);
}

}  // namespace

void player_functions::construct(player* p) {
  player_functions& f = p->functions;
  // A player built again waits for its level's start like a new one.
  f.mode = player_mode::idle;
  // The callback keeps the player's address, so the player must stay where it is until release.
  f.laser_mover.owner = owner_callback{p, &pf::laser_target_contain_mover};
  f.laser_mover.init();
  f.laser_mover.set_group_0();
  f.laser_mover.set_radius(25.0f);
  // This list must match the one in release, which disconnects and destroys what is initialised
  // here. dark_muzzle is in neither.
  for (weapon_link* link : {&f.nail_side_1, &f.nail_side_2, &f.flame_standby, &f.flame_attack, &f.rocket_shoot,
                            &f.rocket_muzzle, &f.dark_shoot}) {
    link->chunk.init();
    link->point.init(&empty_connect_handler);
    link->offset = vector{0.0f, 0.0f, 0.0f};
  }
  f.laser_visible = 0;
  f.laser_rank = 2;
  f.laser_piece_on = f.laser_light_on = 0;
  f.flame_fuel = 0.0f;
  f.rocket_count = f.dark_count = 0;
  f.weapons_fetched = 0;
  for (sound_device* d : {&f.foot_sound, &f.voice_sound, &f.weapon_sound}) {
    d->init();
    d->place_source = sound_place_source{p, &body_position};
    d->set_positional(1);
  }
}

void player_functions::setup_model(player* p) {
  player_functions& f = p->functions;
  actor& b = p->body;
  b.set_show_offset(5.0f);
  b.show.set_show_radius(120.0f);
  b.show.show_offset_on = 1;
  f.panel_loaded = 0;
  f.head_displacement = vector{0.0f, 0.0f, 0.0f};
  f.head_bone_position = vector{0.0f, 0.0f, 0.0f};
  f.pulse_rising = 0;
  // Starting the shown energy at 0 makes common_tail count it up to the real value: 100.5 is
  // reached after about 2010 ms.
  f.energy_pulse = f.shown_energy = f.flame_fraction = 0.0f;
  f.shown_rockets = 0;
  // The model is the level data's: a game without it shows no body (the
  // bone places then fall back to the show point).
  if (project_file_control.check_project_file(hero_file)) {
    b.show.set_animation(hero_model);
    b.show.set_default_pose("alap01", 0);
    b.show.set_motion("alap01");
    animation_types& a = b.show.animation();
    a.set_pieces_flag_14(1);
    a.set_pieces_flag_7(0);
    a.set_pieces_flag_6(1);
    a.set_faces_value(1.0f);
  } else {
    b.show.set_motion("alap01");
  }
}

void player_functions::release(player* p) {
  player_functions& f = p->functions;
  for (sound_device* d : {&f.foot_sound, &f.voice_sound, &f.weapon_sound}) d->release();
  for (weapon_link* link : {&f.nail_side_1, &f.nail_side_2, &f.flame_standby, &f.flame_attack, &f.rocket_shoot,
                            &f.rocket_muzzle, &f.dark_shoot}) {
    // The point is linked to a generator that came from the chunk, so the link is cut before the
    // chunk is destroyed.
    link->point.disconnect_all();
    link->chunk.destroy();
  }
  f.laser_mover.release();
}

// Silences the body without touching the mode. The emitters are stopped after flame_off, so
// nothing that it leaves playing on them goes on.
void player_functions::stop(player* p) {
  flame_off(p);
  player_functions& f = p->functions;
  for (sound_device* d : {&f.foot_sound, &f.voice_sound, &f.weapon_sound}) d->stop();
}

// ---- entries ------------------------------------------------------------------------------

void player_functions::function_start(player* p, std::uint32_t mode) {
  player_functions& f = p->functions;
  actor& b = p->body;
  switch (mode) {
    // Idle changes nothing but the mode, and function_do_accelerate then returns at once, without
    // the common tail.
    case player_mode::idle: f.mode = 0; return;
    case player_mode::start: start(p); return;
    case player_mode::walk: walk_on(p); return;
    case player_mode::jump: enter_jump(p); return;
    case player_mode::fall: enter_fall(p); return;
    case player_mode::fly: enter_fly(p); return;
    // The fall holds the same motion at frame 14, so starting at 16 carries it on into the impact.
    // The mode ends when frame_mark calls walk_on, and until then steering still works.
    case player_mode::hard_landing:
      f.mode = player_mode::hard_landing;
      b.show.play_motion("rugole_mixo", 20.0f);
      b.show.set_frame(16);
      b.show.stop_at_frame(25);
      return;
    // Death goes through energy_exhausted, so asking for this mode without a checkpoint leads to
    // walking or falling instead.
    case player_mode::death: energy_exhausted(p); return;
    default: player_fatal(unit_label, "E5048", "function_start: Nem definialt funkcio !");
  }
}

// Puts the player at the beginning of a level: energy is reset, an earlier checkpoint is forgotten
// and the view hold set by death_entry is lifted. The weapons are fetched just once after
// construct, however often a level starts.
void player_functions::start(player* p) {
  player_functions& f = p->functions;
  actor& b = p->body;
  f.mode = player_mode::start;
  f.hurt_protect = 0;
  f.energy_loss_rate = 0.0002f;
  f.checkpoint_set = 0;
  b.set_max_energy(200.5f);
  b.set_energy(100.5f);
  if (f.weapons_fetched == 0) fetch_weapons(p);
  flame_off(p);
  player_control::reset_actions(p);
  const vector zero{0.0f, 0.0f, 0.0f};
  b.set_speed_target(&zero);
  b.set_acceleration(&zero);
  b.mover.stop();
  b.show.set_motion("alap01");
  // The fade value and the camera's ambient level must begin equal, since start_step continues
  // from mode_value.
  f.mode_value = -100.0f;
  set_ambient(p, -100.0f);
  p->camera.view_held = 0;
}

// Fades in quickly while dark and slowly near the end: about 450 ms from -100 to -10, 250 ms to -5
// and 500 ms to 0. A step may overshoot 0 for one tick; the last branch then sets exactly 0, which
// the comparison below relies on.
void player_functions::start_step(player* p, command* step) {
  player_functions& f = p->functions;
  const float tm = tm_of(step);
  float a = f.mode_value;
  if (a < -10.0f) {
    a += tm * 0.2f;
  } else if (a < -5.0f) {
    a += tm * 0.02f;
  } else if (a < 0.0f) {
    a += tm * 0.01f;
  } else {
    a = 0.0f;
  }
  f.mode_value = a;
  set_ambient(p, a);
  // Without a floor the mode stays at start after the fade. function_select_foot ignores the floor
  // in this mode, so this test is the way out.
  if (p->body.on_floor == 1 && a == 0.0f) walk_on(p);
}

// Sub state 0 makes walk_animation choose again from the wanted speed, whatever the previous mode
// left in sub_state.
void player_functions::walk_on(player* p) {
  p->functions.mode = player_mode::walk;
  p->functions.sub_state = 0;
  walk_animation(p);
}

// Prepares the jump without moving the body. Sub state 0 tells the next jump_step to do the
// take-off, because that needs the step's speed vector.
void player_functions::enter_jump(player* p) {
  p->functions.mode = player_mode::jump;
  p->functions.sub_state = 0;
  p->body.show.set_motion("rugole_mixo");
  random_sound(&p->functions.voice_sound, player_sound::jump);
}

void player_functions::enter_fall(player* p) {
  p->functions.mode = player_mode::fall;
  falling_motion(p);
}

void player_functions::enter_fly(player* p) {
  player_functions& f = p->functions;
  f.mode = player_mode::fly;
  f.sub_state = 0;
  p->body.mover.stop();
  // The record must be saved before apply puts the flying one in force, or there would be nothing
  // to return to when flying ends.
  f.before_fly = p->control.movement_in_force;
  player_environment::apply(p, &p->control.movement_fly);
  p->body.set_vulnerable(0);
  p->body.show.set_motion("alap01");
}

// ---- the step ---------------------------------------------------------------------------------

void player_functions::function_do_accelerate(player* p, command* step) {
  player_functions& f = p->functions;
  const std::uint32_t mode = f.mode;
  switch (mode) {
    case player_mode::idle: return;
    case player_mode::start: start_step(p, step); break;
    case player_mode::walk:
      // A pending request takes off in this same tick, without a walking step first.
      if (p->control.jump_request == 1) {
        enter_jump(p);
        jump_step(p, step);
      } else {
        walk_step(p, step);
      }
      break;
    case player_mode::jump: jump_step(p, step); break;
    case player_mode::fall:
    case player_mode::hard_landing: steer(p, step, 1.0f); break;
    case player_mode::fly: fly_step(p, step); break;
    // Death and idle skip the common tail, so weapons, energy loss, protection and the display's
    // words stand still in them.
    case player_mode::death: death_step(p, step); return;
    default: player_fatal(unit_label, "E5049", "function_do_accelerate: Nem definialt funkcio !");
  }
  common_tail(p);
}

// Sub state 0 chooses, 1 stands and waits, 2 plays an idle motion, 3 runs, 4 and 5 go sideways. A
// change goes back through 0 and the loop settles it in the same call. It ends because the wanted
// speed is read once: the state that 0 picks fits that speed and returns.
void player_functions::walk_animation(player* p) {
  player_functions& f = p->functions;
  actor& b = p->body;
  const float x = b.wanted_speed.x, z = b.wanted_speed.z;
  const bool still = x == 0.0f && z == 0.0f;
  static const char* const motions[3] = {"run_mixo", "oldalaz_mixo01", "oldalaz_mixo02"};
  // z is tested first, so a diagonal uses the running motion. For x = -0.2 and z = 0 the state is
  // 4, which selects motions[1].
  const auto moving_state = [&]() -> std::uint32_t { return z != 0.0f ? 3u : (x < 0.0f ? 4u : 5u); };
  for (;;) {
    switch (f.sub_state) {
      case 0:
        if (still) {
          f.sub_state = 1;
          // The wait before an idle motion, at least 1000 ms with a random part on top; walk_step
          // counts it down.
          f.mode_value = static_cast<float>(global_random.integer(1000)) + 1000.0f;
          b.show.set_motion("alap01");
        } else {
          f.sub_state = moving_state();
          b.show.set_motion(motions[f.sub_state - 3]);
          b.show.signal_at_frame(8);
        }
        continue;
      case 1:
        if (!still) {
          f.sub_state = 0;
          continue;
        }
        if (f.mode_value <= 0.0f) {
          f.sub_state = 2;
          // If the draw covers 0 to 9, just the 9 passes, so "alap04" comes about one time in ten.
          if (global_random.integer(10) > 8) {
            b.show.play_motion("alap04", 15.0f);
          } else {
            b.show.play_motion("alap02", 8.0f);
          }
        }
        return;
      case 2:
        if (still) return;
        f.sub_state = 0;
        continue;
      case 3:
      case 4:
      case 5: {
        if (still) {
          f.sub_state = 0;
          // Standing still now, the inner call goes from 0 to 1 and returns, so the recursion is
          // one level deep. The step sound marks the foot set down on stopping.
          walk_animation(p);
          play(&f.foot_sound, player_sound::step[0]);
          return;
        }
        const std::uint32_t wanted = moving_state();
        if (wanted != f.sub_state) {
          f.sub_state = wanted;
          b.show.select_motion(motions[wanted - 3]);
        }
        // Running keeps the sign, so z = -0.3 gives -30 and the motion runs backwards. Sideways
        // speed is made positive, since left and right have motions of their own: x = -0.3 gives
        // 30.
        b.show.set_motion_speed(z != 0.0f ? z * 100.0f : (x < 0.0f ? x * -100.0f : x * 100.0f));
        return;
      }
      default: return;
    }
  }
}

// Changes the step's speed vector in place. Sub state 0 takes off and falls through into 1, the
// rise; 2 is the descent, which ends on the floor or turns into the fall mode.
void player_functions::jump_step(player* p, command* step) {
  player_functions& f = p->functions;
  player_control& c = p->control;
  actor& b = p->body;
  const player_environment& r = *c.movement_in_force;
  const vector& up = b.body.axis_y;
  vector* s = command_ptr<vector>(step, 1);
  const float tm = tm_of(step);
  float factor = 1.0f;
  // The take-off replaces this tick's up speed, its gravity included: the
  // held key's share of gravity is given back from the next tick on, so
  // that the rise adds up to the jump height.
  bool took_off = false;
  if (f.sub_state == 0) {
    took_off = true;
    c.jump_request = 0;
    f.sub_state = 1;
    f.thrust = 1;
    c.jump_buffer_time = 0.0f;
    // The take-off speed is computed for the reduced gravity that acts while the key is held;
    // letting go early brings full gravity back and a lower jump.
    const float g = vector::length(&b.scaled_gravity) * r.jump_trust;
    const float v = r.jump_speed(g, dt_of(p));
    // Replaces just the part of the speed along up and keeps the sideways part. With v = 0.5 and
    // an up speed of -0.1, along is 0.6 and the result rises at 0.5.
    const float along = v - vector::dot(s, &up);
    *s = vector{s->x + along * up.x, s->y + along * up.y, s->z + along * up.z};
    // The normal points into the floor: level ground gives -1, and -0.3 is a tilt of about 73
    // degrees. That is also why the push below subtracts the normal.
    if (vector::dot(&b.floor_normal, &up) > -0.3f) {
      // A steep slope: pushed away from it, and no steering while rising.
      const vector& n = b.floor_normal;
      *s = vector{s->x - r.step_speed * n.x, s->y - r.step_speed * n.y, s->z - r.step_speed * n.z};
      f.wall_jump = 1;
    } else {
      f.wall_jump = 0;
    }
    // Cleared by hand so that sub state 2 does not take the floor just left for a landing.
    b.on_floor = 0;
    b.grip_factor = 1.0f;
    b.show.set_motion_speed(50.0f);
    b.show.stop_at_frame(6);
  }
  switch (f.sub_state) {
    case 1: {
      if (f.wall_jump == 1) factor = 0.0f;
      // Once let go, the thrust stays off until the next take-off, so pressing again in the air
      // does not lengthen the rise.
      if (c.jump_held == 0) f.thrust = 0;
      if (f.thrust == 1 && !took_off) {
        // While the key is held only the jump-trust share of gravity acts.
        const float k = (r.jump_trust - 1.0f) * tm;
        const vector& g = b.scaled_gravity;
        *s = vector{s->x + k * g.x, s->y + k * g.y, s->z + k * g.z};
      }
      if (vector::dot(s, &up) < 0.0f) {
        f.sub_state = 2;
        b.show.set_motion_speed(20.0f);
        b.show.stop_at_frame(14);
      }
      steer(p, step, factor);
      return;
    }
    case 2:
      if (b.on_floor == 1) {
        random_sound(&f.foot_sound, player_sound::landing);
        f.mode = player_mode::walk;
        f.sub_state = 0;
        walk_animation(p);
        // A request still pending at touch-down jumps again in the same tick. The inner call
        // starts in sub state 0, leaves through the rise and does not come back here.
        if (c.jump_request == 1) {
          enter_jump(p);
          jump_step(p, step);
        } else {
          walk_step(p, step);
        }
        return;
      }
      // From the impact threshold on, the descent counts as a fall, and function_select_foot then
      // decides between a soft and a hard landing. Steering still applies this tick.
      if (down_speed(p) >= b.impact_threshold) enter_fall(p);
      steer(p, step, 1.0f);
      return;
    default: steer(p, step, factor); return;
  }
}

void player_functions::fly_step(player* p, command* step) {
  player_functions& f = p->functions;
  player_control& c = p->control;
  actor& b = p->body;
  // Another record may have been put in force during the flight. It becomes the one to return to,
  // and the flying record is applied again.
  if (c.movement_in_force != &c.movement_fly) {
    f.before_fly = c.movement_in_force;
    player_environment::apply(p, &c.movement_fly);
  }
  // Both excluders are switched on whatever the jump key does, so the body does not leave flying
  // while still able to pass through walls.
  if (c.fly_toggle == 0) {
    b.top_excluder.set_active(1);
    b.bottom_excluder.set_active(1);
    player_environment::apply(p, static_cast<player_environment*>(f.before_fly));
    if (b.on_floor == 1) {
      walk_on(p);
    } else {
      f.mode = player_mode::fall;
      falling_motion(p);
    }
    b.set_vulnerable(1);
    return;
  }
  // In this mode sub_state remembers the last key state, so the excluders are switched on a change
  // and not on every tick.
  if (c.jump_held != f.sub_state) {
    // Through walls while the jump key is held.
    f.sub_state = c.jump_held;
    b.top_excluder.set_active(f.sub_state == 1 ? 0 : 1);
    b.bottom_excluder.set_active(f.sub_state == 1 ? 0 : 1);
  }
  steer(p, step, 1.0f);
  // Set after steer so that this vertical value stands, whatever steering did to the acceleration.
  b.acceleration.y = c.movement_in_force->step_deceleration;
}

// ---- floor, frame marks, pain, death ------------------------------------------------------------

void player_functions::function_select_foot(player* p, std::uint32_t floor) {
  player_functions& f = p->functions;
  switch (f.mode) {
    case player_mode::idle:
    case player_mode::start:
    case player_mode::fly:
    case player_mode::death: return;
    case player_mode::walk:
    case player_mode::hard_landing:
      if (floor == 0) enter_fall(p);
      return;
    case player_mode::jump:
      // Contact counts only in the descent; during the rise the floor being left would otherwise
      // end the jump at once.
      if (floor == 1 && f.sub_state == 2) landing(p);
      return;
    case player_mode::fall:
      if (floor == 1) {
        if (down_speed(p) >= p->body.impact_threshold) {
          function_start(p, player_mode::hard_landing);
        } else {
          landing(p);
        }
      }
      return;
    default: player_fatal(unit_label, "E5050", "function_select_foot: Nem definialt funkcio !");
  }
}

void player_functions::frame_mark(player* p, std::uint32_t frame) {
  player_functions& f = p->functions;
  actor_show& s = p->body.show;
  switch (f.mode) {
    case player_mode::walk:
      // The idle motion has reached its mark, so the choice starts over, with a new wait if the
      // body still stands.
      if (f.sub_state == 2) {
        f.sub_state = 0;
        walk_animation(p);
      } else if (f.sub_state >= 3 && f.sub_state <= 5) {
        // Marks 8 and 18 arm each other, which gives two step sounds for a pass of the motion.
        // Another frame is left over from elsewhere and makes no sound.
        if (frame == 8) {
          s.signal_at_frame(18);
        } else if (frame == 18) {
          s.signal_at_frame(8);
        } else {
          return;
        }
        random_sound(&f.foot_sound, player_sound::step);
      }
      return;
    case player_mode::jump:
      // The take-off motion stops at 6; from there it goes on more slowly to 9 and holds until the
      // descent sends it to 14.
      if (f.sub_state == 1 && frame == 6) {
        s.set_motion_speed(20.0f);
        s.stop_at_frame(9);
      }
      return;
    case player_mode::hard_landing: walk_on(p); return;
    default: return;
  }
}

// Makes the body invulnerable for 1000 ms, which common_tail counts down and ends. Another pain in
// that time starts the full period again.
void player_functions::pain(player* p) {
  player_functions& f = p->functions;
  if (f.mode == player_mode::start || f.mode == player_mode::fly || f.mode == player_mode::death) return;
  f.hurt_protect = 1;
  f.hurt_protect_time = 1000.0f;
  p->body.set_vulnerable(0);
  random_sound(&f.voice_sound, player_sound::pain);
}

void player_functions::energy_exhausted(player* p) {
  // Death ends by going to checkpoint_name, so it is entered only when a checkpoint is set.
  // Otherwise play goes on from the floor or the air.
  if (p->functions.checkpoint_set == 1) {
    death_entry(p);
  } else if (p->body.on_floor == 1) {
    walk_on(p);
  } else {
    enter_fall(p);
  }
}

void player_functions::death_entry(player* p) {
  player_functions& f = p->functions;
  f.mode = player_mode::death;
  play(&f.voice_sound, "hero_death");
  flame_off(p);
  player_control::reset_actions(p);
  p->camera.view_held = 1;
  p->body.show.play_motion("die_mixo", 15.0f);
  p->body.show.stop_at_frame(12);
  // The fade starts at full ambient light; death_step takes it down from here.
  f.mode_value = 0.0f;
}

void player_functions::death_step(player* p, command* step) {
  player_functions& f = p->functions;
  actor& b = p->body;
  const vector zero{0.0f, 0.0f, 0.0f};
  b.set_speed_target(&zero);
  const vector slow{0.01f, 0.01f, 0.01f};
  b.set_acceleration(&slow);
  player_control::apply_look(p);
  float a = f.mode_value;
  // Dark comes slowly at first and then quickly: about 3.3 s to -1, 2 s to -3, 0.3 s to -6, 0.2 s
  // to -10 and 0.36 s to -100, some 6.2 s in all.
  const float rate = a >= -1.0f ? 0.0003f : a >= -3.0f ? 0.001f : a >= -6.0f ? 0.01f : a >= -10.0f ? 0.02f : 0.25f;
  a -= tm_of(step) * rate;
  f.mode_value = a;
  set_ambient(p, a);
  if (a < -100.0f) {
    sound_system.stop_all();
    b.position_offset = zero;
    b.set_energy(100.5f);
    // Idle keeps the following ticks from fading further or asking for the restart again.
    // Protection is cleared here because its countdown does not run during death.
    function_start(p, player_mode::idle);
    f.hurt_protect = 0;
    b.set_vulnerable(1);
    scene::request_goto(f.checkpoint_name);
  }
}
