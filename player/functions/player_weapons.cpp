// The player's weapons: fetching the weapon generators of "hero_more.vesk"
// at the first start, the weapon step of every tick (selection, the drum,
// reloads, the nail gun and the thrower's flame, rocket and dark modes),
// the ammunition counters and the laser target's probes. Every shot is a
// generator's piece: the player only tells the generator where, how and
// when.
#include <cmath>
#include <cstdio>

#include "core/messages.h"
#include "core/release_switch.h"
#include "core/report.h"
#include "player/functions/player_functions.h"
#include "player/hud/player_panel.h"
#include "player/player.h"

namespace {

constexpr const char* unit_label = "player functions";

using pf = player_functions;

float dt_of(player* p) { return p->body.mover.tick_interval; }

vector plus(const vector& a, const vector& b) { return vector{a.x + b.x, a.y + b.y, a.z + b.z}; }
vector minus(const vector& a, const vector& b) { return vector{a.x - b.x, a.y - b.y, a.z - b.z}; }

void play(sound_device* device, const char* name) {
  device->set_sound(name);
  device->play();
}

void send(weapon_link* link, command* cmd) { link->point.send(cmd); }

// Commands are plain arrays of words: word 0 holds the message, and the receiver reads the
// arguments by their index after it.
void send_word(weapon_link* link, std::int32_t message) {
  command cmd[1] = {command_word(message)};
  send(link, cmd);
}

// Just the address goes into the command. The shots below pass locals such as `r` and `v1`, which
// therefore stay in scope until the last message of the shot has been sent.
void send_pointer(weapon_link* link, std::int32_t message, const void* pointer) {
  command cmd[2] = {command_word(message), command_word(pointer)};
  send(link, cmd);
}

// Place and speed travel by value, word by word. The start transform, start vector and shooter are
// not in this command, so a link must have received them beforehand.
void send_generate_at(weapon_link* link, const place* at, const vector* speed) {
  command cmd[8] = {command_word(std::int32_t{msg_generate_at}),
                    command_word(at->position.x),
                    command_word(at->position.y),
                    command_word(at->position.z),
                    command_word(at->in_room),
                    command_word(speed->x),
                    command_word(speed->y),
                    command_word(speed->z)};
  send(link, cmd);
}

// Loads one chunk of "hero_more.vesk" or stops the start with its report.
void load_or_fail(chunk_connect* connection, const char* name, const char* code, const char* message) {
  // The path has to fit into 260 characters with its prefix; snprintf would cut a longer one and
  // the load would then look for the shortened name.
  char names[260];
  std::snprintf(names, sizeof names, "hero_more.vesk/%s", name);
  if (!connection->load(names)) player_fatal(unit_label, code, message);
}

// Loading comes before connecting, because a missing chunk must end in the fatal report before the
// link's point is used.
void fetch(weapon_link* link, const char* name, const char* code, const char* message) {
  load_or_fail(&link->chunk, name, code, message);
  link->chunk.connect_unit(&link->point);
}

// Reads a marker object's position through a temporary chunk. The coordinates are in `at` before
// the chunk is destroyed, so nothing of it stays loaded.
vector position_of(const char* name, const char* code, const char* message) {
  chunk_connect base;
  base.init();
  load_or_fail(&base, name, code, message);
  command at[4] = {};
  base.get_position(at);
  base.destroy();
  return vector{command_float(at, 0), command_float(at, 1), command_float(at, 2)};
}

// Hands the generator the address of the mover's operator point inside the player. fetch_weapons
// does this once for the flame, rocket and dark links.
void attach(player* p, weapon_link* link) {
  send_pointer(link, msg_generator_490, &p->body.mover.operator_point);
}

// Start transform, start vector, follow and one shot through a link.
void shoot(player* p, weapon_link* link, const placement* from, const vector* start, const place* at,
           const vector* speed) {
  // The generate command carries no more than place and speed, so these three settings go out
  // ahead of it; sent afterwards they would miss this shot.
  send_pointer(link, msg_set_start_transform, from);
  send_pointer(link, msg_set_start_vector, start);
  send_pointer(link, msg_set_shooter, p);
  send_generate_at(link, at, speed);
}

// The muzzle's offset from the body: the link's offset turned by the axes
// plus the weapon bone's offset.
vector start_vector(const weapon_link* link, const placement* axes, const vector& bone_offset) {
  vector v;
  // The link's offset is in weapon axes and needs the turn. `bone_offset` is already a world
  // difference, so it is added unturned.
  placement::rotate(&v, &link->offset, axes);
  return plus(v, bone_offset);
}

// Runs the nail gun for one step: barrel spin, volley and spin angle. Firing depends on the reload
// and not on the spin, so the first volley leaves at once from a resting barrel. The spin-up takes
// 1000 time units (0.2 / 0.0002) and the run-down from full speed 2000 (0.2 / 0.0001).
void nail_gun(player* p) {
  player_functions& f = p->functions;
  actor& b = p->body;
  const float dt = dt_of(p);
  if (p->control.attack_held == 1) {
    if (f.nail_spin_speed < 0.2f) f.nail_spin_speed = std::fmin(f.nail_spin_speed + dt * 0.0002f, 0.2f);
    if (f.nail_reload == 0.0f) {
      // The barrel's turn about its axis, then the view's axes.
      placement r;
      const vector origin{0.0f, 0.0f, 0.0f};
      const vector angles{0.0f, 0.0f, f.nail_spin_angle};
      // The spin is applied first and the view second, so the two side offsets circle the barrel's
      // own axis wherever the player looks.
      placement::set(&r, &origin, &angles);
      placement::rotate_axes(&r, &b.head_world);
      // The start transform is meant to carry directions alone; the muzzle's displacement goes
      // separately in the start vectors.
      r.position = origin;
      place at;
      b.mover.get_place(&at);
      vector bone;
      pf::nail_muzzle_place(p, &bone);
      // The shot is sent with the mover's place, so the muzzle is expressed as a displacement from
      // that place and not as a world position.
      const vector d = minus(bone, at.position);
      vector speed;
      b.mover.get_speed(&speed);
      const vector v1 = start_vector(&f.nail_side_1, &r, d);
      const vector v2 = start_vector(&f.nail_side_2, &r, d);
      send_pointer(&f.nail_side_1, msg_set_start_transform, &r);
      send_pointer(&f.nail_side_2, msg_set_start_transform, &r);
      send_pointer(&f.nail_side_1, msg_set_start_vector, &v1);
      send_pointer(&f.nail_side_2, msg_set_start_vector, &v2);
      send_pointer(&f.nail_side_1, msg_set_shooter, p);
      send_pointer(&f.nail_side_2, msg_set_shooter, p);
      send_generate_at(&f.nail_side_1, &at, &speed);
      send_generate_at(&f.nail_side_2, &at, &speed);
      play(&f.weapon_sound, "hero_nail");
      // weapon_step counts this down before calling nail_gun. With ticks of 20 a held trigger
      // fires again on the thirteenth step: after twelve steps 10 is left, and the next one clamps
      // it to 0.
      f.nail_reload = 250.0f;
    }
  } else if (f.nail_spin_speed > 0.0f) {
    f.nail_spin_speed -= dt * 0.0001f;
    if (f.nail_spin_speed < 0.0f) f.nail_spin_speed = 0.0f;
  }
  // The angle advances after the trigger is released too, until the speed has run down to 0. At
  // full speed a tick of 20 turns the barrel by 4 degrees, so one subtraction is enough to stay
  // below 360.
  f.nail_spin_angle += dt * f.nail_spin_speed;
  if (f.nail_spin_angle >= 360.0f) f.nail_spin_angle -= 360.0f;
}

// All three flags must be 1. While one of them is not, flame counts the device as silent and asks
// for the sound again on every firing step.
bool weapon_sound_playing(const sound_device& d) { return d.loaded == 1 && d.enabled == 1 && d.playing == 1; }

// Chooses which of the two flame generators runs in this step and switches the other off. Firing
// or afterburn selects the attack flame, standing still the standby flame. An empty tank, or
// moving without firing, leaves neither selected and both are switched off. `d` is the muzzle's
// displacement from the mover's place.
void flame(player* p, const vector& d) {
  player_functions& f = p->functions;
  actor& b = p->body;
  if (p->control.attack_held == 1) {
    // Fuel is used while the trigger is held and not during the afterburn. A full tank of 100
    // lasts 20000 time units.
    f.flame_fuel -= dt_of(p) * 0.005f;
    if (f.flame_fuel < 0.0f) f.flame_fuel = 0.0f;
    f.flame_burning = 1;
    // Renewed on every held step, so the flame burns on for 500 time units counted from the
    // release, even after a short tap.
    f.flame_afterburn = 500.0f;
  } else if (f.flame_burning == 1) {
    f.flame_afterburn -= dt_of(p);
    if (f.flame_afterburn <= 0.0f) f.flame_burning = 0;
  }
  const bool firing = p->control.attack_held == 1 || f.flame_burning == 1;
  const vector& w = b.wanted_speed;
  weapon_link* active = nullptr;
  weapon_link* other = nullptr;
  // The exact comparison works because the fuel is clamped to 0 above.
  if (f.flame_fuel == 0.0f) {
    // off
  } else if (firing) {
    if (!weapon_sound_playing(f.weapon_sound)) play(&f.weapon_sound, "hero_flame");
    active = &f.flame_attack;
    other = &f.flame_standby;
  } else if (w.x == 0.0f && w.y == 0.0f && w.z == 0.0f) {
    if (weapon_sound_playing(f.weapon_sound)) f.weapon_sound.stop();
    active = &f.flame_standby;
    other = &f.flame_attack;
  }
  // Also reached when the player walks without firing, not just with an empty tank. The off
  // messages are repeated on every such step.
  if (active == nullptr) {
    if (weapon_sound_playing(f.weapon_sound)) f.weapon_sound.stop();
    send_word(&f.flame_standby, msg_switch_off);
    send_word(&f.flame_attack, msg_switch_off);
    return;
  }
  // `active` and `other` are set as a pair, so both are valid from here on. The start settings are
  // renewed on every step because the view and the muzzle move while the flame burns.
  const vector v = start_vector(active, &b.head_world, d);
  send_pointer(active, msg_set_start_transform, &b.head_world);
  send_pointer(active, msg_set_start_vector, &v);
  send_pointer(active, msg_set_shooter, p);
  send_word(active, msg_switch_on);
  send_word(other, msg_switch_off);
}

void rocket(player* p, const place& at, const vector& d) {
  player_functions& f = p->functions;
  actor& b = p->body;
  // The reload is compared with exactly 0, which count_down guarantees to reach. The count is
  // reduced once all three conditions hold, so a refused shot costs no rocket.
  if (p->control.attack_held != 1 || f.rocket_reload != 0.0f || f.rocket_count == 0) return;
  f.rocket_count -= 1;
  vector speed;
  b.mover.get_speed(&speed);
  const vector v = start_vector(&f.rocket_shoot, &b.head_world, d);
  send_pointer(&f.rocket_shoot, msg_set_start_transform, &b.head_world);
  send_pointer(&f.rocket_muzzle, msg_set_start_transform, &b.head_world);
  send_pointer(&f.rocket_shoot, msg_set_start_vector, &v);
  // The flash starts at the muzzle bone itself: it gets `d` unchanged, while the rocket's start
  // adds the link's turned offset. fetch_weapons accordingly computes no offset for
  // `rocket_muzzle`.
  send_pointer(&f.rocket_muzzle, msg_set_start_vector, &d);
  send_pointer(&f.rocket_shoot, msg_set_shooter, p);
  send_pointer(&f.rocket_muzzle, msg_set_shooter, p);
  send_generate_at(&f.rocket_shoot, &at, &speed);
  send_generate_at(&f.rocket_muzzle, &at, &speed);
  play(&f.weapon_sound, "hero_rocket");
  f.rocket_reload = 1000.0f;
}

// Follows the same gate as rocket, with its own count and reload, but sends one generator's shot
// and starts no sound.
void dark(player* p, const place& at, const vector& d) {
  player_functions& f = p->functions;
  actor& b = p->body;
  if (p->control.attack_held != 1 || f.dark_reload != 0.0f || f.dark_count == 0) return;
  f.dark_count -= 1;
  vector speed;
  b.mover.get_speed(&speed);
  const vector v = start_vector(&f.dark_shoot, &b.head_world, d);
  shoot(p, &f.dark_shoot, &b.head_world, &v, &at, &speed);
  f.dark_reload = 1000.0f;
}

// Stops at exactly 0, since the weapons test their reload with ==. For example 10 left with a tick
// of 20 becomes 0 and not -10.
void count_down(float* reload, float dt) {
  if (*reload == 0.0f) return;
  *reload -= dt;
  if (*reload < 0.0f) *reload = 0.0f;
}

// A bone of the hero's model at the current frame, in world places.
void muzzle_place(player* p, const char* bone, vector* out) {
  actor& b = p->body;
  vector offset{0.0f, 0.0f, 0.0f};
  placement m;
  // The pose must be brought up to date before the bone is read, otherwise the muzzle would lag
  // behind the drum and the view.
  player_hud::pose_weapon_view(p);
  // Without bones, or without a bone of this name, the offset stays zero and the result is the
  // model's own actual place.
  if (b.show.animation().bone_count > 0 && b.show.animation().get_bone_matrix(&m, bone)) {
    placement::rotate(&offset, &m.position, &b.body);
  }
  vector at;
  b.show.show_point.get_actual_place(&at);
  *out = plus(at, offset);
}

}  // namespace

void player_functions::nail_muzzle_place(player* p, vector* out) { muzzle_place(p, "id_weapon_nail", out); }
void player_functions::thrower_muzzle_place(player* p, vector* out) { muzzle_place(p, "id_weapon_thrower", out); }

// Resets the drum to the nail gun and the thrower to its flame mode, then loads and connects the
// generators. A link's offset is the difference of two marker positions in the chunk file, so the
// markers' absolute location does not matter. Ammunition counts and fuel are not touched here.
void player_functions::fetch_weapons(player* p) {
  player_functions& f = p->functions;
  f.weapons_fetched = 1;
  f.nail_side = 1;
  f.nail_reload = f.nail_spin_angle = f.nail_spin_speed = 0.0f;
  f.weapon_turning = 0;
  f.weapon_turn_angle = 0.0f;
  fetch(&f.nail_side_1, "nail_side_1", "E4405",
        "start: A tülövö bal oldali generátora (hero_more.vesk/nail_side_1) nem elérhetö !");
  fetch(&f.nail_side_2, "nail_side_2", "E4406",
        "start: A tülövö jobb oldali generátora (hero_more.vesk/nail_side_2) nem elérhetö !");
  // The nail generators have no marker of their own: their chunk's position less this base gives
  // the offset. A generator at x 12 with the base at x 10 gets the offset 2.
  const vector nail_base = position_of("nail_basic", "E4407",
                                       "start: A tülövö alappozició object (hero_more.vesk/nail_basic) nem elérhetö !");
  for (weapon_link* link : {&f.nail_side_1, &f.nail_side_2}) {
    command at[4] = {};
    link->chunk.get_position(at);
    link->offset = minus(vector{command_float(at, 0), command_float(at, 1), command_float(at, 2)}, nail_base);
  }
  f.thrower_mode = 0;
  fetch(&f.flame_standby, "flame_standby", "E4413",
        "start: A lángszoró nem müködö állapotának generátora (hero_more.vesk/flame_standby) nem elérhetö !");
  fetch(&f.flame_attack, "flame_attack", "E4414",
        "start: A lángszoró támadó generátora (hero_more.vesk/flame_attack) nem elérhetö !");
  attach(p, &f.flame_standby);
  attach(p, &f.flame_attack);
  const vector flame_base = position_of(
      "flame_basic", "E4415", "start: A lángszoró alappozició object (hero_more.vesk/flame_basic) nem elérhetö !");
  // Here a separate marker supplies the position instead of the generator's chunk; the rocket and
  // the dark shot do the same.
  f.flame_standby.offset = minus(
      position_of("flame_standby_basic", "E4416",
                  "start: A lángszoró alappozició elem (hero_more.vesk/flame_standby_basic) nem elérhetö !"),
      flame_base);
  f.flame_attack.offset = minus(
      position_of("flame_attack_basic", "E4417",
                  "start: A lángszoró alappozició elem (hero_more.vesk/flame_attack_basic) nem elérhetö !"),
      flame_base);
  fetch(&f.rocket_shoot, "rocket_shoot", "E4455",
        "start: A rakéta lövés generátora (hero_more.vesk/rocket_shoot) nem elérhetö !");
  fetch(&f.rocket_muzzle, "rocket_muzzle", "E4458",
        "start: A rakéta torkolat tüz generátora (hero_more.vesk/rocket_muzzle) nem elérhetö !");
  attach(p, &f.rocket_shoot);
  attach(p, &f.rocket_muzzle);
  const vector rocket_base = position_of(
      "rocket_basic", "E4456", "start: A rakéta alappozició object (hero_more.vesk/rocket_basic) nem elérhetö !");
  f.rocket_shoot.offset = minus(
      position_of("rocket_shoot_basic", "E4457",
                  "start: A rakéta lövés pozició elem (hero_more.vesk/rocket_shoot_basic) nem elérhetö !"),
      rocket_base);
  f.rocket_reload = 0.0f;
  fetch(&f.dark_shoot, "dark_shoot", "E4501",
        "start: A sötétitö lövés generátora (hero_more.vesk/dark_shoot) nem elérhetö !");
  attach(p, &f.dark_shoot);
  const vector dark_base = position_of(
      "dark_basic", "E4502", "start: A sötétitö alappozició object (hero_more.vesk/dark_basic) nem elérhetö !");
  f.dark_shoot.offset = minus(
      position_of("dark_shoot_basic", "E4503",
                  "start: A sötétitö lövés pozició elem (hero_more.vesk/dark_shoot_basic) nem elérhetö !"),
      dark_base);
  f.dark_reload = 0.0f;
}

// Puts both flames out through an "off" command line, ends the afterburn and silences the weapon
// sound, whatever it is playing. A caller that wants another sound must start it after this call.
void player_functions::flame_off(player* p) {
  player_functions& f = p->functions;
  for (weapon_link* link : {&f.flame_standby, &f.flame_attack}) {
    command_line off;
    off.construct();
    off.add("off");
    // The command holds the address of `off`, which therefore lives until the send in the same
    // pass of the loop.
    command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&off)};
    send(link, cmd);
  }
  f.flame_burning = 0;
  f.weapon_sound.stop();
}

// Fills up to 100: 95 plus 10 gives 100, and the surplus is lost.
void player_functions::add_flame(player* p, float amount) {
  float& fuel = p->functions.flame_fuel;
  if (fuel >= 100.0f) return;
  fuel += amount;
  if (fuel > 100.0f) fuel = 100.0f;
}

// The limit is 50 rockets, so 48 plus 5 gives 50. A count that is already at or above the limit is
// left as it is.
void player_functions::add_rocket(player* p, std::int32_t n) {
  std::int32_t& count = p->functions.rocket_count;
  if (count >= 50) return;
  count += n;
  if (count > 50) count = 50;
}

// With no early return, a count above 50 is brought down to 50 here even when `n` is 0.
void player_functions::add_dark(player* p, std::int32_t n) {
  std::int32_t& count = p->functions.dark_count;
  count += n;
  if (count > 50) count = 50;
}

// Puts the thrower in hand at once, without the drum's turn or its sound; the drum's angle is not
// changed.
void player_functions::select_thrower(player* p) { p->functions.nail_side = 0; }

// One tick of the weapons, in a fixed order: selection flags, drum, reloads, firing, latches.
// Selection comes first because it may set the change latch which the drum reads in the same step.
void player_functions::weapon_step(player* p) {
  player_functions& f = p->functions;
  player_control& c = p->control;
  const float dt = dt_of(p);
  // A thrower mode chosen with the nail gun in hand turns the drum; with
  // the thrower in hand it only puts the flame out.
  const auto choose_thrower = [&](std::uint32_t* flag, std::uint32_t mode) {
    if (*flag != 1) return;
    // With the thrower already in hand no turn is needed; the old flame is put out so that it does
    // not burn on in the new mode.
    if (f.nail_side == 0) {
      flame_off(p);
    } else {
      c.change_weapon_latch = 1;
    }
    f.thrower_mode = mode;
    if (mode == 0) f.flame_burning = 0;
    *flag = 0;
  };
  // Choosing the nail gun while it is in hand drops the request, since a change would turn it
  // away.
  if (c.select_nail == 1) {
    if (f.nail_side == 0) c.change_weapon_latch = 1;
    c.select_nail = 0;
  }
  choose_thrower(&c.select_flame, 0);
  choose_thrower(&c.select_rocket, 1);
  // The release program cannot take the dark weapon: its flag is not read.
  if (!release_build()) choose_thrower(&c.select_dark, 2);

  // A turn starts while none is running. A change latch that arrives during a turn is cleared at
  // the end of the step and starts nothing.
  if (f.weapon_turning == 0) {
    if (c.change_weapon_latch == 1) {
      f.weapon_turning = 1;
      // Taken as held at the start, until a later step sees the key up. A change by a selection
      // flag, with the key not pressed, therefore clears it on the next step.
      f.turn_held = 1;
      flame_off(p);
      // Must follow flame_off, which stops this same sound device.
      play(&f.weapon_sound, "hero_weapon_change");
    }
  } else {
    if (c.change_weapon_held == 0) f.turn_held = 0;
    f.weapon_turn_angle += dt * 0.4f;
    // The nail gun rests at 0 degrees and the thrower at 160. At 0.4 degrees per time unit the way
    // to the thrower takes 400 units and the way back, from 160 to 360, takes 500.
    const bool reached = f.nail_side == 1 ? f.weapon_turn_angle >= 160.0f : f.weapon_turn_angle >= 360.0f;
    if (reached) {
      f.nail_side = f.nail_side == 1 ? 0 : 1;
      // The nail gun comes into hand with a resting barrel and ready to fire.
      if (f.nail_side == 1) f.nail_reload = f.nail_spin_angle = f.nail_spin_speed = 0.0f;
      // The drum stops at a mark if the key has been up since the start and is up now. Otherwise
      // it turns on to the next mark and swaps the weapon again there.
      if (f.turn_held != 1 && c.change_weapon_held == 0) {
        f.weapon_turning = 0;
        // Removes the overshoot: a nail gun reached at 364 is set to 360, which the wrap below
        // turns into 0.
        f.weapon_turn_angle = f.nail_side == 1 ? 360.0f : 160.0f;
      }
    }
    if (f.weapon_turn_angle >= 360.0f) f.weapon_turn_angle -= 360.0f;
  }

  // All three reloads run on during a turn and with the other weapon in hand. Counting before
  // firing lets a weapon shoot in the very step its reload ends.
  count_down(&f.nail_reload, dt);
  count_down(&f.rocket_reload, dt);
  count_down(&f.dark_reload, dt);

  // Nothing fires and the barrel's spin stands while the drum turns. If the turn ended above, the
  // new weapon can already fire in this step.
  if (f.weapon_turning != 1) {
    if (f.nail_side == 1) {
      nail_gun(p);
    } else {
      place at;
      p->body.mover.get_place(&at);
      vector bone;
      thrower_muzzle_place(p, &bone);
      const vector d = minus(bone, at.position);
      switch (f.thrower_mode) {
        case 0: flame(p, d); break;
        case 1: rocket(p, at, d); break;
        case 2: dark(p, at, d); break;
        default: break;
      }
    }
  }
  // Latches last one step, so they are cleared after their readers. The weapons above go by
  // `attack_held` and not by the attack latch.
  if (c.change_weapon_latch == 1) c.change_weapon_latch = 0;
  if (c.attack_latch == 1) c.attack_latch = 0;
}

// ---- the laser target ------------------------------------------------------------------------

void player_functions::laser_step(player* p, float travel_time) {
  player_functions& f = p->functions;
  actor& b = p->body;
  f.laser_visible = 0;
  if (f.laser_mover.position_known == 1) f.laser_mover.leave_rooms();
  if (f.laser_piece_on == 0 && f.laser_light_on == 0) return;
  place head;
  b.head_point.get_place(&head);
  // Keeps the head's room; the muzzle place below replaces the position alone.
  place muzzle = head;
  if (f.nail_side == 1) {
    nail_muzzle_place(p, &muzzle.position);
  } else {
    thrower_muzzle_place(p, &muzzle.position);
  }
  b.create_satellite(1, &head, &muzzle, 1.0f, 1.0f);
  // The first leg was given 1.0, so the probes get the rest: a travel time of 10 leaves them 9.
  f.laser_probe_time = travel_time - 1.0f;
}

// Sends three probes from one place along the view, with reaches 1500, 400 and 100. The rank
// starts at 2, the lowest, so that a middle or near hit can override a far one in whatever order
// they arrive.
void player_functions::launch_laser_probes(player* p, const place* where) {
  player_functions& f = p->functions;
  actor& b = p->body;
  f.laser_rank = 2;
  const vector& z = b.head_world.axis_z;
  const struct {
    std::uint32_t kind;
    float reach;
  } probes[3] = {{2, 1500.0f}, {3, 400.0f}, {4, 100.0f}};
  for (const auto& probe : probes) {
    // The end point keeps the start's room. From z 50 with the view along z, the probes end at
    // 1550, 450 and 150.
    place to = *where;
    to.position = vector{where->position.x + probe.reach * z.x, where->position.y + probe.reach * z.y,
                         where->position.z + probe.reach * z.z};
    b.create_satellite(probe.kind, where, &to, 2.0f, f.laser_probe_time);
  }
}

// Gives way to a middle or near hit of the same search. Old ranks do no harm, because laser_step
// clears `laser_visible`. The rank is not written, since launch_laser_probes has already set it to
// 2.
void player_functions::laser_hit_far(player* p, const place* where) {
  player_functions& f = p->functions;
  if (f.laser_visible == 1 && (f.laser_rank == 3 || f.laser_rank == 4)) return;
  f.laser_visible = 1;
  f.laser_mover.set_static_place(where);
}

// Replaces a far hit but not a near one, and raises the rank so that a later far hit is ignored.
void player_functions::laser_hit_middle(player* p, const place* where) {
  player_functions& f = p->functions;
  if (f.laser_visible == 1 && f.laser_rank == 4) return;
  f.laser_visible = 1;
  f.laser_mover.set_static_place(where);
  f.laser_rank = 3;
}

// The near hit has the highest rank, so it needs no test and overwrites whatever is there.
void player_functions::laser_hit_near(player* p, const place* where) {
  player_functions& f = p->functions;
  f.laser_visible = 1;
  f.laser_mover.set_static_place(where);
  f.laser_rank = 4;
}

// Answers the messages of the laser target's mover. `owner` is cast to the player unchecked, so
// the mover must be registered with the player as its owner.
std::int32_t player_functions::laser_target_contain_mover(void* owner, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), "game", unit_label, nullptr);
      return 0;
    case msg_player_near:
    case msg_synced_transform:
    case msg_transform_placed:
    case msg_transform_proposal:
    case msg_transform_trial:
    case msg_transform_applied:
      return 0;
    // Both messages draw the marker, but just the visible room asks for the light as well.
    case msg_room_visible:
    case msg_room_reached:
      player_hud::draw_laser_target(static_cast<player*>(owner), command_int(cmd, 0) == msg_room_visible ? 1u : 0u);
      return 0;
    default:
      player_fatal(unit_label, "E5200", "laser_target_contain_mover: Nem kiertekelheto command !");
  }
}
