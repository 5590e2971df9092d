/*
 * Implements the particle fountain: text commands fill the settings record in the host, and a
 * timed event makes one particle from it and asks for the next event. A particle takes what it
 * needs at birth and then lives by itself. Its mover's tick ages it, switches its hurt sensor and
 * adds acceleration, while the object and light callbacks update its look. When the life is over,
 * it asks the clock for a deferred call and is destroyed there. Removal of the effect destroys it
 * at once through its effect point. Times are in ms, speeds in units per ms.
 */
#include "elements/generators/effects/generator_effect.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "core/active_control.h"
#include "core/chunk_connect.h"
#include "core/messages.h"
#include "core/random.h"
#include "elements/generators/effects/effect_report.h"
#include "elements/generators/effects/effect_settings.h"
#include "elements/generators/effects/game_effect_main.h"
#include "elements/logic/element_class.h"
#include "elements/logic/element_frame.h"
#include "physics/force_record.h"
#include "physics/sensor_selectors.h"
#include "render/scene/piece.h"
#include "schedule/timed_control.h"
#include "shell/devices/scene_device.h"

// Active control hands out pointer-aligned blocks.
static_assert(alignof(generator_effect) <= alignof(void*));

namespace {

const char* const group_label = "game effect";
const char* const unit_label = "generator";

// The selector of the word "hurt": what a particle's hurt sphere is.
constexpr std::int32_t hurt_selector = 4;

// The record is meaningful only between "build_effect" and "remove_effect", because the space is
// shared with the other kind.
generator_effect_settings* settings_of(game_effect_main* host) {
  return host->settings<generator_effect_settings>();
}

[[noreturn]] void kind_fatal(game_effect_main* host, const char* code, const char* message) {
  // The local callback lives long enough, since the report takes its address and does not return.
  owner_callback trail = host->trail_callback();
  effect_fatal_owner(group_label, unit_label, code, message, &trail);
}

[[noreturn]] void kind_fatal_text(game_effect_main* host, const char* code, const char* format, const char* text) {
  owner_callback trail = host->trail_callback();
  effect_fatal_owner_text(group_label, unit_label, code, format, text, &trail);
}

std::int32_t rnd(std::int32_t n) { return global_random.integer(n); }

// A decimal number as a whole one, truncated toward zero; beyond 32 bits it
// is the nearer end and a NaN is 0 (a level's "sphere 3e9" stays defined).
std::int32_t truncated(float v) {
  // A NaN is the one value not equal to itself.
  if (!(v == v)) return 0;
  // 2147483648 is exact as a float and is the first value too big for 32 bits, so the cast below
  // stays in range.
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

// rnd(2 n) - n: the draw below 2 n is kept to 32 bits and the difference
// taken in 64, so that no spread overflows.
float centred_draw(std::int32_t n) {
  // With n = 10 the draw is below 20 and the result runs from -10 to 9. With n = 2000000000 the
  // doubled value is held at 2147483647.
  const std::int64_t twice = std::clamp<std::int64_t>(2 * std::int64_t{n}, INT32_MIN, INT32_MAX);
  return static_cast<float>(std::int64_t{rnd(static_cast<std::int32_t>(twice))} - n);
}

// The next word as a whole number: 1, or 0 when no word is left (the value
// is then not written). A word that is not a number leaves the value too.
int read_whole(command_line* line, std::int32_t* value) {
  const char* word = line->next_word();
  if (word == nullptr) return 0;
  char* end = nullptr;
  errno = 0;
  // Reading stops at the first character that is not a digit, so "2.5" gives 2.
  const long long v = std::strtoll(word, &end, 10);
  // The word counts as present and is used up, but the caller's default stays.
  if (end == word) return 1;
  if (errno == ERANGE || v > INT32_MAX)
    *value = INT32_MAX;
  else if (v < INT32_MIN)
    *value = INT32_MIN;
  else
    *value = static_cast<std::int32_t>(v);
  return 1;
}

// Connects a settings chunk in the scene's project file; 1 when it connected.
int connect_settings_chunk(chunk_connect* connection, const char* name) {
  // The project file is set before the load, which looks the name up in it. The name is copied so
  // that load works on a local buffer and not on the word of the command line.
  scene::set_project_file_of(connection);
  char names[element_text_size];
  element_copy_text(names, name);
  return connection->load(names);
}

vector normalised(vector d) {
  vector out;
  vector::normalise(&out, &d);
  return out;
}

// A target scattered around `centre`: t below n, in a direction drawn from
// three numbers below 2n, each less n.
vector scattered(vector centre, std::int32_t n) {
  // The distance is drawn before the three numbers of the direction; another order would change
  // what the same random sequence produces. With n = 10 the target lies less than 10 units from
  // the centre.
  const auto t = static_cast<float>(rnd(n));
  vector d;
  d.x = centred_draw(n);
  d.y = centred_draw(n);
  d.z = centred_draw(n);
  const vector m = normalised(d);
  return vector{centre.x + t * m.x, centre.y + t * m.y, centre.z + t * m.z};
}

vector chunk_position(chunk_connect* connection) {
  // get_position fills four words: the coordinates in 0 to 2 and the room in 3, which is not
  // needed here.
  command out[4] = {};
  connection->get_position(out);
  return vector{command_float(out, 0), command_float(out, 1), command_float(out, 2)};
}

// The direction from `from` to `to`, zero when they are the same point.
vector direction(vector from, vector to) {
  const vector d{to.x - from.x, to.y - from.y, to.z - from.z};
  // The zero vector is returned before normalising, so a particle whose target is its origin gets
  // no speed or acceleration from it.
  if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return d;
  return normalised(d);
}

// ---- the kind's commands ------------------------------------------------------------

game_effect_main* host_of(void* unit) { return static_cast<game_effect_main*>(unit); }

// Everything gets a value here, because the space may still hold the other kind's record. The
// defaults give a still particle each second that lives one second, but the fountain starts
// switched off and without an object.
std::int32_t build_generator_effect(void* unit, command_line*) {
  game_effect_main* host = host_of(unit);
  generator_effect_settings* s = settings_of(host);
  s->position_body.owner = owner_callback{host, &empty_owner_handler};
  s->position_body.init();
  s->position_point.init(&empty_connect_handler);
  s->object_chunk.init();
  s->light_chunk.init();
  s->speed_chunk.init();
  s->accelerate_chunk.init();
  // The chunk's radius is the sphere until a "sphere" command replaces it, so the element must set
  // it before "select".
  s->sphere_radius = host->chunk_radius;
  s->sphere_limit = truncated(s->sphere_radius);
  s->interval = 1000.0f;
  s->interval_random = 0;
  s->light_chance = 0;
  s->speed = 0.0f;
  s->speed_random = 0;
  s->speed_spread = 0;
  s->on = 0;
  // No command takes this flag away, so each particle of the fountain has a limited life.
  s->process_flags = effect_process::timed_life;
  s->life_time = 1000.0f;
  s->life_random = 0;
  s->acceleration = 0.0f;
  s->accelerate_spread = 0;
  s->zoom = 0.0f;
  s->hurt_energy = 0.0f;
  s->hurt_radius = 1.0f;
  s->hurt_start = 0.0f;
  s->hurt_end = 1.0f;
  // Particles keep the time of their last step, so they must hear of clock shifts while the
  // fountain exists.
  host->forward_clock_shift = 1;
  return 0;
}

// By now the host has ended the particles, so nothing is left that was born from these chunks. The
// flag goes off first and the connections and the carried body are released after it.
std::int32_t remove_generator_effect(void* unit, command_line*) {
  game_effect_main* host = host_of(unit);
  generator_effect_settings* s = settings_of(host);
  host->forward_clock_shift = 0;
  s->object_chunk.destroy();
  s->light_chunk.destroy();
  s->speed_chunk.destroy();
  s->accelerate_chunk.destroy();
  s->position_body.release();
  element_unlink_point(&s->position_point);
  return 0;
}

std::int32_t effect_event(void* unit, command_line*) {
  emit_particle(host_of(unit));
  return 0;
}

// Sets where particles are born. When the named chunk's element links to position_point, the body
// is handed to it and rides along; otherwise the chunk's position and room are taken once as a
// static place.
std::int32_t process_set_position(void* unit, command_line* line) {
  game_effect_main* host = host_of(unit);
  generator_effect_settings* s = settings_of(host);
  const char* name = line->next_word();
  if (name == nullptr) kind_fatal(host, "E4023", "process_set_position: Nincs megadva a pozicio mozgató !");
  // A new place replaces the old one: the body lets go of the mover it rode on.
  element_unlink_point(&s->position_point);
  s->position_body.release();
  // The body was released just above and must be initialised again before it can take a mover or a
  // place.
  s->position_body.init();
  chunk_connect connection;
  connection.init();
  if (!connect_settings_chunk(&connection, name))
    kind_fatal_text(host, "E4024", "process_set_position: Nem tudtuk betolteni a pozicio mozgató chunk-ot: %s !",
                    name);
  command join[2] = {command_word(std::int32_t{msg_connect_default}), command_word(&s->position_point)};
  connection.send_command(join);
  // The link shows whether the chunk's element accepted the join; the choice between carried and
  // static rests on it.
  if (s->position_point.is_connected()) {
    command carry[2] = {command_word(std::int32_t{msg_connect_operator}),
                        command_word(&s->position_body.operator_point)};
    s->position_point.send(carry);
  } else {
    command out[4] = {};
    connection.get_position(out);
    const place at{vector{command_float(out, 0), command_float(out, 1), command_float(out, 2)},
                   command_ptr<room>(out, 3)};
    s->position_body.set_static_place(&at);
  }
  // The connection served the lookup alone; the link or the place now belongs to the settings.
  connection.destroy();
  return 0;
}

std::int32_t process_set_sphere(void* unit, command_line* line) {
  game_effect_main* host = host_of(unit);
  generator_effect_settings* s = settings_of(host);
  float radius = 0.0f;
  if (!line->next_float(&radius)) kind_fatal(host, "E4025", "process_set_sphere: Nincs megadva a sugár !");
  s->sphere_radius = radius;
  // The limit defaults to the truncated radius: "sphere 2.7" gives 2, and "sphere 2.7 5" gives 5.
  std::int32_t limit = truncated(radius);
  read_whole(line, &limit);
  s->sphere_limit = limit;
  return 0;
}

// Both numbers are required and are given in seconds. "timer 0.5 0.25" gives an interval of 500
// and a random part below 250, so waits run from 500 to 749 ms.
std::int32_t process_set_timer(void* unit, command_line* line) {
  game_effect_main* host = host_of(unit);
  generator_effect_settings* s = settings_of(host);
  float interval = 0.0f, random = 0.0f;
  if (!line->next_float(&interval)) kind_fatal(host, "E4026", "process_set_timer: Nincs megadva a ciklus idözitö !");
  if (!line->next_float(&random)) kind_fatal(host, "E4027", "process_set_timer: Nincs megadva a ciklus idözitö !");
  s->interval = interval * 1000.0f;
  s->interval_random = truncated(random * 1000.0f);
  return 0;
}

// The old object is let go first, so the command without a name leaves none, and emit_particle
// then makes nothing.
std::int32_t process_set_object(void* unit, command_line* line) {
  game_effect_main* host = host_of(unit);
  generator_effect_settings* s = settings_of(host);
  s->object_chunk.unload();
  const char* name = line->next_word();
  if (name == nullptr) return 0;
  if (!connect_settings_chunk(&s->object_chunk, name))
    kind_fatal_text(host, "E4028", "process_set_object: Nem tudtuk betolteni az object-et: %s !", name);
  // The kind is checked here because emit_particle casts the chunk's object to a piece without
  // asking again.
  if (!s->object_chunk.is_object2()) kind_fatal_text(host, "E4029", "set_object: Ez nem object: %s !", name);
  return 0;
}

// Works like the object command: no name means no light. A number after the name thins the lights
// out: 4 lights about one particle in four, and a missing number lights each one.
std::int32_t process_set_light(void* unit, command_line* line) {
  game_effect_main* host = host_of(unit);
  generator_effect_settings* s = settings_of(host);
  s->light_chunk.unload();
  const char* name = line->next_word();
  if (name == nullptr) return 0;
  if (!connect_settings_chunk(&s->light_chunk, name))
    kind_fatal_text(host, "E4030", "process_set_light: Nem tudtuk betolteni az light-et: %s !", name);
  if (!s->light_chunk.is_light2()) kind_fatal_text(host, "E4031", "set_light: Ez nem light: %s !", name);
  std::int32_t chance = 0;
  if (!read_whole(line, &chance)) chance = 0;
  s->light_chance = chance;
  return 0;
}

// The speed is given in units per second, and the required second number is whole. "speed 3 2"
// stores 0.003 and 2, so a particle gets 0.003 or 0.004 units per ms. Without a chunk name the old
// target is dropped and the directions are drawn around the birth centre.
std::int32_t process_set_speed(void* unit, command_line* line) {
  game_effect_main* host = host_of(unit);
  generator_effect_settings* s = settings_of(host);
  float speed = 0.0f;
  std::int32_t random = 0;
  if (!line->next_float(&speed)) kind_fatal(host, "E4032", "process_set_speed: Nincs megadva a sebesség !");
  if (!read_whole(line, &random)) kind_fatal(host, "E4033", "process_set_speed: Nincs megadva a sebesség random !");
  s->speed = speed * 0.001f;
  s->speed_random = random;
  s->speed_chunk.unload();
  const char* name = line->next_word();
  if (name == nullptr) return 0;
  if (!connect_settings_chunk(&s->speed_chunk, name))
    kind_fatal_text(host, "E4034", "process_set_speed: Nem tudtuk betolteni a pozicio chunk-ot: %s !", name);
  std::int32_t spread = 0;
  if (!read_whole(line, &spread)) spread = 0;
  s->speed_spread = spread;
  return 0;
}

// Seconds again: "timer 2 0.5" after "process" gives lives from 2000 to 2499 ms. This is a
// different command from the fountain's own "timer", which sets the emission.
std::int32_t process_set_life_timer(void* unit, command_line* line) {
  game_effect_main* host = host_of(unit);
  generator_effect_settings* s = settings_of(host);
  float life = 0.0f, random = 0.0f;
  if (!line->next_float(&life)) kind_fatal(host, "E4035", "process_set_timer: Nincs megadva a ciklus idözitö !");
  if (!line->next_float(&random)) kind_fatal(host, "E4036", "process_set_timer: Nincs megadva a ciklus idözitö !");
  s->life_time = life * 1000.0f;
  s->life_random = truncated(random * 1000.0f);
  return 0;
}

std::int32_t process_set_accelerate(void* unit, command_line* line) {
  game_effect_main* host = host_of(unit);
  generator_effect_settings* s = settings_of(host);
  float acceleration = 0.0f;
  if (!line->next_float(&acceleration))
    kind_fatal(host, "E4037", "process_set_accelerate: Nincs megadva a gyorsulás !");
  // From units per second squared to units per ms squared, hence the factor of one millionth: 5
  // becomes 0.000005.
  s->acceleration = acceleration * 0.000001f;
  s->accelerate_chunk.unload();
  const char* name = line->next_word();
  if (name == nullptr) return 0;
  if (!connect_settings_chunk(&s->accelerate_chunk, name))
    kind_fatal_text(host, "E4038", "process_set_accelerate: Nem tudtuk betolteni a pozicio chunk-ot: %s !", name);
  std::int32_t spread = 0;
  if (!read_whole(line, &spread)) spread = 0;
  s->accelerate_spread = spread;
  return 0;
}

std::int32_t process_set_transparency_down(void* unit, command_line*) {
  // The flag stays set until the fountain is built again; it reaches particles born from now on,
  // not those already living.
  settings_of(host_of(unit))->process_flags |= effect_process::transparency_down;
  return 0;
}

std::int32_t process_set_zoom(void* unit, command_line* line) {
  game_effect_main* host = host_of(unit);
  generator_effect_settings* s = settings_of(host);
  float zoom = 0.0f;
  if (!line->next_float(&zoom)) kind_fatal(host, "E4039", "process_set_zoom: Nincs megadva a nagyitás értéke !");
  // The value is the growth added over the whole life, not the final size: 2 ends at three times
  // the size.
  s->zoom = zoom;
  s->process_flags |= effect_process::zoom;
  return 0;
}

// Energy and radius are required. The window is given in fractions of the life and defaults to the
// whole of it, from 0 to 1.
std::int32_t process_set_hurt(void* unit, command_line* line) {
  game_effect_main* host = host_of(unit);
  generator_effect_settings* s = settings_of(host);
  float energy = 0.0f, radius = 0.0f, start = 0.0f, end = 1.0f;
  if (!line->next_float(&energy))
    kind_fatal(host, "E4040", "process_set_hurt: Nincs megadva a bántás energia értéke !");
  if (!line->next_float(&radius)) kind_fatal(host, "E4041", "process_set_hurt: Nincs megadva a bántás gömb sugara !");
  if (!line->next_float(&start)) {
    start = 0.0f;
    end = 1.0f;
  } else if (!line->next_float(&end)) {
    end = 1.0f;
  }
  s->hurt_energy = energy;
  s->hurt_radius = radius;
  s->hurt_start = start;
  s->hurt_end = end;
  s->process_flags |= effect_process::hurt;
  return 0;
}

// The words that may follow "process"; "timer" here means the life, so the two tables must stay
// apart.
const command_entry process_table[] = {
    {"timer", &process_set_life_timer},
    {"accelerate", &process_set_accelerate},
    {"transparency_down", &process_set_transparency_down},
    {"zoom", &process_set_zoom},
    {"hurt", &process_set_hurt},
    {nullptr, nullptr},
};

std::int32_t process_sub_command(void* unit, command_line* line) {
  if (!line->dispatch(unit, process_table))
    kind_fatal_text(host_of(unit), "E4042", "process: Ismeretlen szoveges parancs: %s", line->get_text());
  return 0;
}

// The first particle comes after one interval, not at once. A repeated "on" does not double the
// stream, because the host ignores a request while an event is pending.
std::int32_t process_on(void* unit, command_line*) {
  game_effect_main* host = host_of(unit);
  generator_effect_settings* s = settings_of(host);
  s->on = 1;
  host->schedule_effect_event(s->interval);
  return 0;
}

// The queued event is left alone. When it arrives, emit_particle finds the fountain off, makes
// nothing and asks for no further event.
std::int32_t process_off(void* unit, command_line*) {
  settings_of(host_of(unit))->on = 0;
  return 0;
}

// Holds back only the emission event; living particles are not told and go on ageing.
std::int32_t process_lock(void* unit, command_line*) {
  host_of(unit)->lock();
  return 0;
}

std::int32_t process_unlock(void* unit, command_line*) {
  host_of(unit)->unlock();
  return 0;
}

// The first three words are the ones the host sends itself through run_word; the rest come from
// the level.
const command_entry generator_commands[] = {
    {"build_effect", &build_generator_effect},
    {"remove_effect", &remove_generator_effect},
    {"effect_event", &effect_event},
    {"position", &process_set_position},
    {"sphere", &process_set_sphere},
    {"timer", &process_set_timer},
    {"object", &process_set_object},
    {"light", &process_set_light},
    {"speed", &process_set_speed},
    {"process", &process_sub_command},
    {"on", &process_on},
    {"off", &process_off},
    {"lock", &process_lock},
    {"unlock", &process_unlock},
    {nullptr, nullptr},
};

// ---- the particle --------------------------------------------------------------------

generator_effect* particle_of_effect_point(connect_point* point) {
  return unit_of<generator_effect>(point, offsetof(generator_effect, effect_point));
}
generator_effect* particle_of_end_point(connect_point* point) {
  return unit_of<generator_effect>(point, offsetof(generator_effect, end_point));
}

[[noreturn]] void particle_fatal(generator_effect* self, const char* code, const char* message) {
  effect_fatal_point(group_label, unit_label, code, message, &self->effect_point);
}

std::int32_t identify(generator_effect* self, command* cmd) {
  return effect_identify_point(cmd, group_label, unit_label, &self->effect_point);
}

// Frees the particle itself, so the caller must return without touching it again.
void destroy_particle(generator_effect* self) { global_active_control.destroy_element(self); }

}  // namespace

void process_generator_effect(game_effect_main* host, command_line* line) {
  if (line->dispatch(host, generator_commands)) return;
  kind_fatal_text(host, "E4043", "process_generator_effect: Ismeretlen szoveges parancs: %s", line->get_text());
}

// Each part gets its owner callback before it is initialised, so messages and reports from it find
// the particle. The sensor is switched off until birth decides otherwise.
void generator_effect::construct() {
  effect_point.init(&generator_effect::effect_connect);
  end_point.init(&generator_effect::end_connect);
  mover.owner = owner_callback{this, &generator_effect::mover_owner};
  mover.init();
  object.owner = owner_callback{this, &generator_effect::object_owner};
  object.construct();
  light.owner = owner_callback{this, &generator_effect::light_owner};
  light.construct();
  hurt_sensor.owner = owner_callback{this, &generator_effect::sensor_owner};
  hurt_sensor.init();
  hurt_sensor.set_active(0);
  ending = 0;
  flags = 0;
  last_time = life_left = life_total = 0.0f;
  acceleration = vector{0.0f, 0.0f, 0.0f};
  start_transparency = zoom = 0.0f;
  // Read by every life step: no hurt unless birth gives one.
  hurt_energy = 0.0f;
  hurt_start = 0.0f;
  hurt_end = 1.0f;
}

void generator_effect::destruct() {
  hurt_sensor.release();
  object.destruct();
  light.destruct();
  mover.release();
  element_unlink_point(&end_point);
  // The effect point goes last, because the particle's reports and trail answers run through it
  // while the other parts are released.
  element_unlink_point(&effect_point);
}

// Takes the time since the last call off the life and gives the share still left. From 1000 ms, a
// call 250 ms later leaves 750 and gives 0.75. A second call at the same time subtracts nothing,
// so the life and look steps can both use it. A spent life returns 0 before the division.
std::uint32_t generator_effect::life_fraction(float* fraction) {
  const float now = effect_now();
  life_left -= now - last_time;
  last_time = now;
  if (life_left <= 0.0f) {
    *fraction = 0.0f;
    return 0;
  }
  *fraction = life_left / life_total;
  return 1;
}

// The mover's tick is still running when the life ends: the unit goes once
// the tick has returned, on the clock's deferred call in this same step.
void generator_effect::end_after_tick() {
  // Keeps later ticks from asking for a second deferred call before the particle is gone.
  ending = 1;
  hurt_sensor.set_active(0);
  timed_control.wake_child(&end_point);
}

// Runs on the mover's request for forces: ages the particle, opens or closes the hurt window and
// adds the constant acceleration to the record. A particle whose life has just ended adds nothing.
void generator_effect::life_step(command* record) {
  if (ending == 1) return;
  float f = 0.0f;
  if (!life_fraction(&f)) {
    end_after_tick();
    return;
  }
  const float age = 1.0f - f;
  if (hurt_energy != 0.0f) {
    // Both ends count as inside. With a window of 0.25 to 0.75 and a life of 1000 ms, the sensor
    // is on from age 250 to 750.
    const std::uint32_t wanted = (hurt_start <= age && age <= hurt_end) ? 1 : 0;
    // The sensor is switched only on a change, not at every tick.
    if (wanted != hurt_sensor.active) hurt_sensor.set_active(wanted);
  }
  force_record_add(force_record::of(record), &acceleration);
}

void generator_effect::look_step() {
  // Both the object and the light callback lead here, and either can come when there is no piece
  // to change.
  if (object.has_piece != 1) return;
  float f = 0.0f;
  life_fraction(&f);
  // Runs from the starting transparency to 1. Starting at 0.2, half a life gives 1 - 0.8 * 0.5 =
  // 0.6, and the end gives 1.
  if (flags & effect_process::transparency_down)
    object.shown->set_transparency(1.0f - (1.0f - start_transparency) * f);
  if (flags & effect_process::zoom) {
    // A zoom of 2 gives scale 1 at birth, 2 at half life and 3 at the end. It is written from the
    // fraction each time and not multiplied on, so repeated calls do not add up.
    const float scale = (1.0f - f) * zoom + 1.0f;
    object.shown->place.axis_x.x = scale;
    object.shown->place.axis_y.y = scale;
    object.shown->place.axis_z.z = scale;
  }
}

// Sends the other side the text command "hurt hot" with the energy. The line lives on this stack,
// so the receiver must use it during the call and not keep its address.
void generator_effect::hurt(connect_point* other) {
  command_line line;
  line.construct();
  line.add("hurt");
  line.add("hot");
  line.add(hurt_energy);
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
  other->call(cmd);
}

std::int32_t generator_effect::class_handler(connect_point* point, command* cmd) {
  return element_class_handler<generator_effect>(point, cmd);
}

std::int32_t generator_effect::effect_connect(connect_point* point, command* cmd) {
  generator_effect* self = particle_of_effect_point(point);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return identify(self, cmd);
    case msg_clock_shifted:
      // Moves the last step along with the clock, so that a shift neither shortens nor lengthens
      // the life.
      self->last_time += command_float(cmd, 1);
      return 0;
    case msg_effect_remove:
      // Removal destroys the particle within the send, because the host checks right afterwards
      // that no unit is still linked.
      destroy_particle(self);
      return 0;
    default:
      particle_fatal(self, "E5080", "effect_connect: Nem kiertekelheto command !");
  }
}

std::int32_t generator_effect::end_connect(connect_point* point, command* cmd) {
  generator_effect* self = particle_of_end_point(point);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return identify(self, cmd);
    case msg_run_deferred: {
      // Unlinked first: the clock's point goes on with its other peers.
      auto* deferred = command_ptr<connect_point>(cmd, 1);
      deferred->remove_peer(&self->end_point);
      self->end_point.remove_peer(deferred);
      // Last, since the end point lies inside the particle and is gone after this.
      destroy_particle(self);
      return 0;
    }
    default:
      particle_fatal(self, "E5080", "effect_connect: Nem kiertekelheto command !");
  }
}

std::int32_t generator_effect::mover_owner(void* owner, command* cmd) {
  auto* self = static_cast<generator_effect*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return identify(self, cmd);
    case msg_force_record:
      self->life_step(cmd);
      return 0;
    default:
      particle_fatal(self, "E5081", "mover: Nem kiertekelheto command !");
  }
}

std::int32_t generator_effect::object_owner(void* owner, command* cmd) {
  auto* self = static_cast<generator_effect*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return identify(self, cmd);
    case msg_effect_object:
      self->look_step();
      return 0;
    default:
      particle_fatal(self, "E5082", "object: Nem kiertekelheto command !");
  }
}

std::int32_t generator_effect::light_owner(void* owner, command* cmd) {
  auto* self = static_cast<generator_effect*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return identify(self, cmd);
    case msg_effect_light:
      self->look_step();
      return 0;
    default:
      particle_fatal(self, "E5083", "light: Nem kiertekelheto command !");
  }
}

// Hurts once as a contact begins. Staying in the sphere or leaving it does nothing more, so the
// energy is not dealt at every tick.
std::int32_t generator_effect::sensor_owner(void* owner, command* cmd) {
  auto* self = static_cast<generator_effect*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return identify(self, cmd);
    case msg_contact_begin:
      self->hurt(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_contact_step:
    case msg_contact_end:
      return 0;
    default:
      particle_fatal(self, "E5084", "sensor: Nem kiertekelheto command !");
  }
}

void emit_particle(game_effect_main* host) {
  generator_effect_settings* s = settings_of(host);
  // Leaving here also skips the request at the end of the function. A fountain that is off, or has
  // no object or known place, therefore stops until "on" starts it again.
  if (s->on != 1 || !s->object_chunk.is_linked() || s->position_body.position_known != 1) return;
  const auto* source = static_cast<const piece*>(s->object_chunk.get_object());
  if (source == nullptr) return;

  auto* p = static_cast<generator_effect*>(global_active_control.create_element(&generator_effect::class_handler));
  // Linked before it is filled, so that a report from the particle has a trail and a removal
  // reaches it.
  host->effect_point.connect(&p->effect_point);

  place at{};
  s->position_body.get_place(&at);
  const vector origin = at.position;

  // The draw of the sphere's limit keeps the sequence of random numbers.
  rnd(s->sphere_limit);
  // Distances are whole numbers below the truncated radius: 2.9 gives 0 or 1. The direction is
  // drawn separately and scaled to length one.
  const std::int32_t r = truncated(s->sphere_radius);
  const auto distance = static_cast<float>(rnd(r));
  vector d;
  d.x = centred_draw(r);
  d.y = centred_draw(r);
  d.z = centred_draw(r);
  const vector u = normalised(d);
  // The particle takes the room of the centre, even when the offset carries it some way from
  // there.
  const place birth{vector{origin.x + distance * u.x, origin.y + distance * u.y, origin.z + distance * u.z},
                    at.in_room};
  p->mover.set_position(&birth);

  p->mover.connect_operator(&p->object.carrier.operator_point);
  p->object.set_piece(source);
  p->object.shown->flags |= piece_flag::position_only;

  // A chance of 0 is tested first, so no random number is drawn for it; with n the draw is 0 one
  // time in n.
  if (s->light_chunk.is_linked() && (s->light_chance == 0 || rnd(s->light_chance) == 0)) {
    const auto* light = static_cast<const scene_light*>(s->light_chunk.get_object());
    if (light != nullptr) {
      p->light.connect_operator(&p->mover.operator_point);
      p->light.set_light_record(light);
    }
    p->light.light_on = 1;
  } else {
    p->light.light_on = 0;
  }

  // Copied at birth, so later commands change only the particles that follow.
  p->flags = s->process_flags;
  if (p->flags & effect_process::timed_life) {
    p->last_time = effect_now();
    // Total and remaining life start equal, which makes the first fraction 1. A life of 1000 with
    // a random part of 500 gives 1000 to 1499 ms.
    p->life_total = p->life_left = s->life_time + static_cast<float>(rnd(s->life_random));
  }
  // Read after set_piece, because the fade starts from the transparency of the particle's own
  // shown piece.
  if (p->flags & effect_process::transparency_down) p->start_transparency = p->object.shown->transparency;

  // A random part alone is enough to make particles move, even with a base speed of 0.
  const bool has_speed = s->speed != 0.0f || s->speed_random != 0;
  vector speed_target = origin;
  if (has_speed) {
    if (s->speed_chunk.is_linked())
      speed_target = scattered(chunk_position(&s->speed_chunk), s->speed_spread);
    else
      speed_target = scattered(origin, 10);
    // The direction is taken from the centre and not from the birth point, so the scatter of
    // births does not bend it.
    const vector w = direction(origin, speed_target);
    const float size = s->speed + static_cast<float>(rnd(s->speed_random)) * 0.001f;
    const vector v{w.x * size, w.y * size, w.z * size};
    p->mover.set_speed(&v);
  }

  if (s->acceleration == 0.0f) {
    p->acceleration = vector{0.0f, 0.0f, 0.0f};
  } else {
    // The target is the acceleration chunk if there is one, otherwise the speed target, so that
    // the particle speeds up along its path. With neither, a fresh point near the centre is drawn.
    vector target = speed_target;
    if (s->accelerate_chunk.is_linked())
      target = scattered(chunk_position(&s->accelerate_chunk), s->accelerate_spread);
    else if (!has_speed)
      target = scattered(origin, 10);
    const vector w = direction(origin, target);
    p->acceleration = vector{w.x * s->acceleration, w.y * s->acceleration, w.z * s->acceleration};
  }

  if (p->flags & effect_process::zoom) p->zoom = s->zoom;

  if (p->flags & effect_process::hurt) {
    p->hurt_sensor.connect_operator(&p->mover.operator_point);
    p->hurt_sensor.set_sphere(s->hurt_radius);
    std::int32_t category = 0, mask = 0;
    sensor_select_category_and_mask(&category, &mask, hurt_selector);
    p->hurt_sensor.set_category(category);
    p->hurt_sensor.set_am(static_cast<std::uint32_t>(mask));
    // A window starting at 0 is open from birth; a later start waits for life_step to switch the
    // sensor on.
    p->hurt_sensor.set_active(s->hurt_start == 0.0f ? 1 : 0);
    // life_step looks at the window only when the energy is not 0.
    p->hurt_energy = s->hurt_energy;
    p->hurt_start = s->hurt_start;
    p->hurt_end = s->hurt_end;
  }

  // Keeps the stream going, one event for each particle. An interval of 500 with a random part of
  // 250 waits 500 to 749 ms; while the host is locked the wait is only noted.
  host->schedule_effect_event(s->interval + static_cast<float>(rnd(s->interval_random)));
}
