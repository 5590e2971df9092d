// Animated textures: the text commands that shift, turn and ripple a
// texture's coordinates, the step on the game clock, the per-vertex
// transform, and the texture event that hands the clock's notices on.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/configuration.h"
#include "core/messages.h"
#include "core/report.h"
#include "render/texture/texture.h"
#include "render/texture/texture_report.h"
#include "schedule/event_control.h"
#include "schedule/timed_control.h"

// Text commands fill a texture's animation state, and the first one that needs the clock links the
// texture to the event's animation point. Timer messages then pass through event_connect to that
// point, and texture::control calls step_animation, which advances the angle and offset by the
// elapsed game time. The vertex transform also steps the texture before it applies the state, so
// it uses the current time even between messages. Times are kept in milliseconds, speeds per
// millisecond and angles in degrees.
texture_event::state_record texture_event::state = {};

namespace {

// The game time in milliseconds (0 while no clock runs).
float game_time() { return timed_control.game_time; }

// event_connect ignores its point, so null will do.
std::int32_t texture_timer(timer_user_record*, command* cmd) { return event_connect(nullptr, cmd); }

// A required number: the next word read as "%f"; a missing word, or one that
// is not a number, ends in the command's report with the line's text.
float need_number(command_line* line, const char* code, const char* format) {
  char* word = line->next_word();
  if (word != nullptr) {
    char* end = nullptr;
    float value = std::strtof(word, &end);
    if (end != word) return value;
  }
  texture_fatal_line(code, format, line->get_text());
}

// An optional number: 0 when absent (or not a number).
float optional_number(command_line* line) {
  float value = 0.0f;
  if (!line->next_float(&value)) value = 0.0f;
  return value;
}

texture* as_texture(void* unit) { return static_cast<texture*>(unit); }

// Only the first call links the texture and sets last_time. Later commands must not link it again
// or reset the time, which would lose the time since the last step. Starting from the present
// keeps the first step from counting all game time so far.
void start_animation(texture* t) {
  texture_animation& a = t->animation;
  if (a.animated != 0) return;
  a.animated = 1;
  a.last_time = game_time();
  t->point.connect(&texture_event::state.animation_point);
  texture_event::start();
}

// Both numbers are read before anything changes. Clearing speed, acceleration and ramp stops
// earlier motion, so the offset stays at the given place.
std::int32_t texture_set_offset(void* unit, command_line* line) {
  texture* t = as_texture(unit);
  float x = need_number(line, "E3436", "texture_set_offset: Nincs megadva az X offset: %s !");
  float y = need_number(line, "E3437", "texture_set_offset: Nincs megadva az Y offset: %s !");
  start_animation(t);
  texture_animation& a = t->animation;
  a.offset_u = x;
  a.offset_v = y;
  a.offset_speed_u = a.offset_speed_v = 0.0f;
  a.offset_acceleration_u = a.offset_acceleration_v = 0.0f;
  a.offset_ramp_time = 0.0f;
  a.offset_on = 1;
  return 0;
}

// Takes units per second and an optional ramp in seconds. From rest, "0.5 0 2" gives a target of
// 0.0005 per ms over 2000 ms, so an acceleration of 0.00000025. The offset itself is kept, and
// motion goes on from there.
std::int32_t texture_set_offset_speed(void* unit, command_line* line) {
  texture* t = as_texture(unit);
  float x = need_number(line, "E3438", "texture_set_offset_speed: Nincs megadva az X offset sebesség: %s !");
  float y = need_number(line, "E3439", "texture_set_offset_speed: Nincs megadva az Y offset sebesség: %s !");
  float seconds = optional_number(line);
  start_animation(t);
  texture_animation& a = t->animation;
  float target_u = x * 0.001f;
  float target_v = y * 0.001f;
  float ramp = seconds * 1000.0f;
  // With a ramp the present speed stays, and step_animation brings it to the target. Without one
  // the target holds at once, and the test also avoids a division by zero.
  if (ramp != 0.0f) {
    a.offset_acceleration_u = (target_u - a.offset_speed_u) / ramp;
    a.offset_acceleration_v = (target_v - a.offset_speed_v) / ramp;
  } else {
    a.offset_speed_u = target_u;
    a.offset_speed_v = target_v;
    a.offset_acceleration_u = a.offset_acceleration_v = 0.0f;
  }
  a.offset_ramp_time = ramp;
  a.offset_on = 1;
  return 0;
}

// Fixes the angle in degrees and ends any turning under way.
std::int32_t texture_set_rotate(void* unit, command_line* line) {
  texture* t = as_texture(unit);
  float angle = need_number(line, "E3440", "texture_set_rotate: Nincs megadva a szög: %s !");
  start_animation(t);
  texture_animation& a = t->animation;
  a.angle = angle;
  a.angular_speed = a.angular_acceleration = a.angular_ramp_time = 0.0f;
  a.rotation_on = 1;
  return 0;
}

// Sets only the centre: it neither starts the animation nor turns rotation on, and has no effect
// until a rotate command does.
std::int32_t texture_set_rotate_origo(void* unit, command_line* line) {
  texture* t = as_texture(unit);
  float u = need_number(line, "E3441", "texture_set_rotate_origo: Nincs megadva az origo X érték: %s !");
  float v = need_number(line, "E3442", "texture_set_rotate_origo: Nincs megadva az origo Y érték: %s !");
  t->animation.origin_u = u;
  t->animation.origin_v = v;
  return 0;
}

// Degrees per second become degrees per millisecond: 90 gives 0.09, and from rest with a 3 second
// ramp the acceleration is 0.00003. The present angle is kept.
std::int32_t texture_set_rotate_speed(void* unit, command_line* line) {
  texture* t = as_texture(unit);
  float speed = need_number(line, "E3443", "texture_set_rotate_speed: Nincs megadva a forgatás szögsebesség: %s !");
  float seconds = optional_number(line);
  start_animation(t);
  texture_animation& a = t->animation;
  float target = speed * 0.001f;
  float ramp = seconds * 1000.0f;
  if (ramp != 0.0f) {
    a.angular_acceleration = (target - a.angular_speed) / ramp;
  } else {
    a.angular_speed = target;
    a.angular_acceleration = 0.0f;
  }
  a.angular_ramp_time = ramp;
  a.rotation_on = 1;
  return 0;
}

// Both factors add to the angle vertex by vertex in transform_coordinates, so points of one
// texture can turn by different amounts. Rotation must be switched on separately.
std::int32_t texture_set_rotate_depend(void* unit, command_line* line) {
  texture* t = as_texture(unit);
  float per_distance = need_number(
      line, "E3444", "texture_set_rotate_depend: Nincs megadva az szög függösége a távolságtól: %s !");
  float per_coordinate = need_number(
      line, "E3445", "texture_set_rotate_depend: Nincs megadva az szög függösége a textura koordinátáktól: %s !");
  t->animation.angle_per_distance = per_distance;
  t->animation.angle_per_coordinate = per_coordinate;
  return 0;
}

// The wave is applied inside the rotation branch of the transform, so it shows only when a rotate
// command has also been given.
std::int32_t texture_set_wave(void* unit, command_line* line) {
  texture* t = as_texture(unit);
  texture_animation& a = t->animation;
  a.amplitude = need_number(line, "E3446", "texture_set_wave: Nincs megadva az hullám amplitudó: %s !");
  float phase = 0.0f;
  // With the amplitude alone wave_on is left as it was. A wave already running keeps its u part,
  // while zero frequency makes the v part zero.
  if (!line->next_float(&phase)) {
    a.phase = 0.0f;
    a.frequency = 0.0f;
    return 0;
  }
  a.phase = phase;
  a.frequency = optional_number(line);
  a.wave_on = 1;
  return 0;
}

// Has no visible effect while wave_on is set, because the transform tests that first.
std::int32_t texture_set_wave_zoom(void* unit, command_line* line) {
  texture* t = as_texture(unit);
  texture_animation& a = t->animation;
  a.amplitude = need_number(line, "E3447", "texture_set_wave_zoom: Nincs megadva az hullám amplitudó: %s !");
  a.phase = optional_number(line);
  a.wave2_on = 1;
  return 0;
}

std::int32_t texture_set_material(void* unit, command_line* line) {
  texture* t = as_texture(unit);
  char* rest = nullptr;
  if (!line->get_rest(&rest))
    texture_fatal_line("E3448", "texture_set_material: Nincs megadva az anyag neve: %s !", line->get_text());
  // The lookup is a hook that stays null until something registers it, so a material command
  // before then is fatal.
  if (texture_material_hook == nullptr)
    texture_fatal_line("E3450", "texture_set_material: Nincs anyag kereso (material_get_id) bejegyezve: %s !", rest);
  t->material = texture_material_hook(rest);
  return 0;
}

// The null pair marks the end of the table.
const command_entry texture_commands[] = {
    {"offset", texture_set_offset},
    {"offset_speed", texture_set_offset_speed},
    {"rotate", texture_set_rotate},
    {"rotate_origo", texture_set_rotate_origo},
    {"rotate_speed", texture_set_rotate_speed},
    {"rotate_depend", texture_set_rotate_depend},
    {"wave", texture_set_wave},
    {"wave2", texture_set_wave_zoom},
    {"material", texture_set_material},
    {nullptr, nullptr},
};

}  // namespace

void texture_process(texture* self, command_line* line) {
  if (!line->dispatch(self, texture_commands))
    texture_fatal_line("E3434", "texture_process: Ismeretlen parancssor a texturának: %s !", line->get_text());
}

// Runs from the timer message and again for each transformed vertex. Calls at the same game time
// find dt zero and return, so the motion does not depend on the number of vertices.
void texture::step_animation() {
  texture_animation& a = animation;
  if (a.animated != 1) return;
  const float now = game_time();
  const float dt = now - a.last_time;
  a.last_time = now;
  if (dt == 0.0f) return;
  if (a.rotation_on) {
    // k is the part of dt that still lies in the ramp. With 30 ms left and a dt of 40, the speed
    // gains 30 ms of acceleration and reaches its target; the angle then moves by that final speed
    // for all 40 ms.
    float k = dt < a.angular_ramp_time ? dt : a.angular_ramp_time;
    if (k != 0.0f) {
      a.angular_speed += k * a.angular_acceleration;
      a.angular_ramp_time -= k;
      if (a.angular_ramp_time < 0.0f) a.angular_ramp_time = 0.0f;
    }
    a.angle += dt * a.angular_speed;
  }
  if (a.offset_on) {
    float k = dt < a.offset_ramp_time ? dt : a.offset_ramp_time;
    if (k != 0.0f) {
      a.offset_speed_u += k * a.offset_acceleration_u;
      a.offset_speed_v += k * a.offset_acceleration_v;
      a.offset_ramp_time -= k;
      if (a.offset_ramp_time < 0.0f) a.offset_ramp_time = 0.0f;
    }
    a.offset_u += dt * a.offset_speed_u;
    a.offset_v += dt * a.offset_speed_v;
  }
}

// Turns or ripples the point about the origin first and adds the offset last, so the offset is not
// turned with it. Coordinates of a texture that was never animated stay unchanged.
void texture::transform_coordinates(float* u, float* v) {
  texture_animation& a = animation;
  if (a.animated != 1) return;
  step_animation();
  if (a.rotation_on) {
    const float du = *u - a.origin_u;
    const float dv = *v - a.origin_v;
    float angle = a.angle;
    float d = 0.0f;
    bool have_d = false;
    if (a.angle_per_distance != 0.0f) {
      d = std::sqrt(du * du + dv * dv);
      // Remembered so that the zoom wave below need not take the square root again.
      have_d = true;
      angle += d * a.angle_per_distance;
    }
    if (a.angle_per_coordinate != 0.0f) angle += (du + dv) * a.angle_per_coordinate;
    float nu, nv;
    if (a.wave_on) {
      // The sine shifts the point instead of turning it: at 90 degrees an amplitude of 0.1 moves u
      // by 0.1.
      nu = std::sin(angle * texture_degree) * a.amplitude + du;
      nv = std::sin((angle + a.phase) * a.frequency * texture_degree) * a.amplitude + dv;
    } else if (a.wave2_on) {
      if (!have_d) d = std::sqrt(du * du + dv * dv);
      // Scaling by 1 + s1 moves the point along its line from the origin by sine × amplitude: at
      // distance 0.5 with amplitude 0.1 and sine 1, s1 is 0.2 and the distance becomes 0.6. At
      // distance zero du and dv are zero, so the stand-by 1 only avoids the division.
      const float s1 = d == 0.0f ? 1.0f : std::sin(angle * texture_degree) * a.amplitude / d;
      nu = (s1 + 1.0f) * du;
      float s2 = s1;
      // A phase puts v out of step with u; without one both share a factor and the point keeps its
      // direction.
      if (a.phase != 0.0f) s2 = d == 0.0f ? 1.0f : std::sin((angle + a.phase) * texture_degree) * a.amplitude / d;
      nv = (s2 + 1.0f) * dv;
    } else {
      const float c = std::cos(angle * texture_degree);
      const float s = std::sin(angle * texture_degree);
      // Plain rotation: at 90 degrees (1, 0) goes to (0, 1).
      nu = c * du - s * dv;
      nv = c * dv + s * du;
    }
    *u = nu + a.origin_u;
    *v = nv + a.origin_v;
  }
  if (a.offset_on) {
    *u += a.offset_u;
    *v += a.offset_v;
  }
}

// ---- the texture event ----

void texture_event::connect() {
  // The device set the point up unconnected; textures that started before
  // the event was connected stay linked with it.
  if (state.animation_point.handler == nullptr) state.animation_point.init(&empty_connect_handler);
  state.timer_user.construct(&texture_timer);
  state.timer_user_alive = 1;
  state.scheduled = 0;
}

void texture_event::end_timer_user() {
  if (!state.timer_user_alive) return;
  // Cleared before destroy, so a call that comes back here meanwhile returns at once. Both
  // disconnect and texture_device::release end up here.
  state.timer_user_alive = 0;
  state.timer_user.destroy();
}

void texture_event::disconnect() {
  // Unlinked before the timer user ends, so a late event finds no texture to step.
  state.animation_point.disconnect_all();
  state.animation_point.reset();
  end_timer_user();
}

void texture_event::start() {
  // Without a timer user (before the game system connects the event, or
  // after it ended it) there is nobody to schedule for.
  if (state.scheduled || !state.timer_user_alive) return;
  // Stays set until connect clears it, so one timer user is scheduled once however many textures
  // start.
  state.scheduled = 1;
  const command message[1] = {command_word(std::int32_t{msg_texture_step})};
  event_control.schedule_message(&state.timer_user, game_time() + configuration.mover_rest_refresh_time(), message, 1);
}

std::int32_t event_connect(connect_point*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_clock_shifted:
    case msg_texture_step:
      // Forwarded unchanged, so texture::control reads the same message number and, for a clock
      // shift, the same amount.
      texture_event::state.animation_point.send(cmd);
      return 0;
    case msg_event_returned:
    case msg_event_query:
      return 0;
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), "scene", "texture", "");
      return 0;
    case msg_event_refused:
      texture_fatal("E1077", "event_connect: Tul sok egyideju esemeny erkezett !");
    default:
      texture_fatal("E5257", "event_connect: Nem kiertekelheto command !");
  }
}
