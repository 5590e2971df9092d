/*
 * Holds the text commands and arithmetic behind a movement record. process finds a command's row
 * in the table, the row's function converts the value to per-millisecond units and stores it, and
 * recompute derives the accelerations again. apply then makes a record current by keeping a
 * pointer to it and copying its limits into the body, so a limit changed later reaches the body
 * only through another apply.
 */
#include "player/player_environment.h"

#include <cmath>
#include <cstring>

#include "core/configuration.h"
#include "core/report.h"
#include "player/player.h"

namespace {

constexpr const char* group_label = "game";
constexpr const char* unit_label = "player environment";

// Must not return, as callers go on as if the word were there: set_head_control would hand a null
// pointer to strcmp.
[[noreturn]] void environment_fatal(const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_end();
}

// These share one signature so that the command table can take them as template arguments. A speed
// of 5 per second is stored as 0.005, a time of 0.2 seconds as 200, and 40 percent as 0.4.
float per_second(float v) { return v / configuration.milliseconds_per_second(); }
float seconds(float v) { return v * configuration.milliseconds_per_second(); }
float percent(float v) { return v * 0.01f; }
float same(float v) { return v; }

// One numeric command: the field it sets and the conversion of its value.
template <float player_environment::*field, float (*convert)(float)>
std::int32_t set_value(void* unit, command_line* line) {
  auto* self = static_cast<player_environment*>(unit);
  float_type value = 0.0f;
  if (!line->next_float(&value)) environment_fatal("E4356", "process: Az erteket nem tudjuk beolvasni !");
  self->*field = convert(value);
  // Runs after every value, whichever field was set, so speeds and times may come in any order in
  // the text.
  self->recompute(configuration.mover_short_refresh_time());
  return 0;
}

std::int32_t set_head_control(void* unit, command_line* line) {
  auto* self = static_cast<player_environment*>(unit);
  const char* word = line->next_word();
  if (word == nullptr) environment_fatal("E1059", "process: Nincs megadva az ON/OFF !");
  if (std::strcmp(word, "on") == 0) {
    self->head_control = 1;
  } else if (std::strcmp(word, "off") == 0) {
    self->head_control = 0;
  } else {
    report_begin(group_label, unit_label, "E1060");
    report_message_format("process: Az allapot nem jol van megadva, csak ON/OFF lehet: %s !", word);
    report_end();
  }
  return 0;
}

using pe = player_environment;
// Each row creates its own copy of set_value with field and conversion fixed, so a new numeric
// setting needs only a row. The null row marks the end.
const command_entry environment_commands[] = {
    {"step_speed", &set_value<&pe::step_speed, &per_second>},
    {"strafe_speed", &set_value<&pe::strafe_speed, &per_second>},
    {"maximum_speed", &set_value<&pe::maximum_speed, &per_second>},
    {"jump_height", &set_value<&pe::jump_height, &same>},
    {"jump_trust", &set_value<&pe::jump_trust, &percent>},
    {"step_speed_up_time", &set_value<&pe::step_speed_up_time, &seconds>},
    {"step_slow_down_time", &set_value<&pe::step_slow_down_time, &seconds>},
    {"strafe_speed_up_time", &set_value<&pe::strafe_speed_up_time, &seconds>},
    {"strafe_slow_down_time", &set_value<&pe::strafe_slow_down_time, &seconds>},
    {"gravity", &set_value<&pe::gravity, &same>},
    {"hurt", &set_value<&pe::hurt, &same>},
    {"head_control", &set_head_control},
    {"fall_hurt_speed", &set_value<&pe::fall_hurt_speed, &per_second>},
    {"fall_hurt_first", &set_value<&pe::fall_hurt_first, &same>},
    {"fall_hurt_ratio", &set_value<&pe::fall_hurt_ratio, &per_second>},
    {nullptr, nullptr},
};

}  // namespace

// Gravity starts at 1, so a record without that command falls at full gravity. recompute comes
// last because it reads the speeds and times set above; with speeds of 0 the accelerations are 0
// too.
void player_environment::init() {
  step_speed = strafe_speed = maximum_speed = jump_height = jump_trust = 0.0f;
  step_speed_up_time = step_slow_down_time = strafe_speed_up_time = strafe_slow_down_time = 0.0f;
  hurt = 0.0f;
  gravity = 1.0f;
  head_control = 0;
  recompute(configuration.mover_short_refresh_time());
}

float player_environment::rate_per_tick(float speed, float time, float interval) {
  // Adding 0.5 before the cast rounds to the nearest tick: 100 ms in ticks of 30 gives 3.83, so 3,
  // and a speed of 0.3 changes by 0.3 / 90 per ms. A time of 0 becomes one tick instead of a
  // division by zero. The interval itself must be above 0.
  std::int32_t n = static_cast<std::int32_t>(time / interval + 0.5f);
  if (n < 1) n = 1;
  return speed / (static_cast<float>(n) * interval);
}

void player_environment::recompute(float interval) {
  step_acceleration = rate_per_tick(step_speed, step_speed_up_time, interval);
  step_deceleration = rate_per_tick(step_speed, step_slow_down_time, interval);
  strafe_acceleration = rate_per_tick(strafe_speed, strafe_speed_up_time, interval);
  strafe_deceleration = rate_per_tick(strafe_speed, strafe_slow_down_time, interval);
}

void player_environment::process(command_line* line) {
  if (line->dispatch(this, environment_commands)) return;
  report_begin(group_label, unit_label, "E4357");
  report_message_format("process: Ismeretlen környezet beállitó szoveges parancs: %s", line->get_text());
  report_end();
}

// The record must outlive its use, since only its address is kept.
void player_environment::apply(player* p, player_environment* record) {
  p->control.movement_in_force = record;
  actor& body = p->body;
  // This vertical limit is the same for every record; the sideways, floor and bump limits share
  // the record's maximum_speed.
  body.speed_limit.y = 10.0f;
  body.side_response = 1;
  body.side_max_speed = record->maximum_speed;
  body.floor_max_speed = record->maximum_speed;
  body.floor_response = 1;
  body.ceiling_response = 0;
  body.bump_max_speed = record->maximum_speed;
  body.gravity_factor = record->gravity;
  body.impact_threshold = record->fall_hurt_speed;
  body.impact_hurt_base = record->fall_hurt_first;
  body.impact_hurt_factor = record->fall_hurt_ratio;
}

float player_environment::jump_speed(float g, float t) const {
  // No share of gravity (a record without "jump_trust"), no tick or no height:
  // the formula would divide by zero or take the root of a negative number,
  // and the body's place would stop being a number. Its limit there is 0.
  if (!(g > 0.0f) || !(t > 0.0f) || !(jump_height > 0.0f)) return 0.0f;
  // Solves for the number of ticks n in which a speed losing g * t per tick covers the height,
  // then returns n * g * t. With g 0.01, t 10 and height 6 the root is 7, n is 3 and the speed
  // 0.3: the ticks rise 3, 2 and 1, together 6.
  return (std::sqrt(2.0f * jump_height / (g * t * t) * 4.0f + 1.0f) - 1.0f) * 0.5f * g * t;
}
