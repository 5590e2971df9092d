// The player's text commands and its "set" table: what project files,
// upgrades and user profiles tell the player.
#include <cstring>

#include "core/configuration.h"
#include "core/report.h"
#include "player/hud/player_panel.h"
#include "player/player.h"

namespace {

constexpr const char* unit_label = "player";

// The tables' handlers receive the player as an untyped pointer; process passes the global player
// to dispatch.
player* self_of(void* unit) { return static_cast<player*>(unit); }

// ---- "set" rows ---------------------------------------------------------------

template <std::uint32_t player_control::*field>
std::int32_t set_on_off(void* unit, command_line* line) {
  // Only the exact words "on" and "off" are taken. A missing word and a wrong one have separate
  // error codes, and the field is written only after the word has been accepted.
  const char* word = line->next_word();
  if (word == nullptr) player_fatal(unit_label, "E1057", "process_set: Nincs megadva az ON/OFF !");
  std::uint32_t value = 0;
  if (std::strcmp(word, "on") == 0) {
    value = 1;
  } else if (std::strcmp(word, "off") != 0) {
    player_fatal_text(unit_label, "E1058", "process_set: Az allapot nem jol van megadva, csak ON/OFF lehet: %s !", word);
  }
  self_of(unit)->control.*field = value;
  return 0;
}

float read_value(command_line* line) {
  float_type value = 0.0f;
  if (!line->next_float(&value)) player_fatal(unit_label, "E4346", "process_set: Az erteket nem tudjuk beolvasni !");
  return value;
}

// Reads like player::read_long, but a missing word is fatal here instead of giving 0. A negative
// number wraps in the cast: -1 is stored as 4294967295.
std::uint32_t read_setting(command_line* line) {
  const std::uint32_t start = line->read_position;
  if (line->next_word() == nullptr) player_fatal(unit_label, "E4346", "process_set: Az erteket nem tudjuk beolvasni !");
  line->read_position = start;
  std::int32_t value = 0;
  line->next_long(&value);
  return static_cast<std::uint32_t>(value);
}

// Turns a rate per second into one per millisecond: with 1000 milliseconds per second, 90 becomes
// 0.09.
float per_second(float v) { return v / configuration.milliseconds_per_second(); }
// A setting of 50 becomes a factor of 0.5 here, and 5 in look_speed.
float move_speed(float v) { return v * 0.01f; }
float look_speed(float v) { return v * 0.1f; }

// The field and its conversion are template arguments because a table row holds just a name and a
// function, with no room for further data.
template <float player_control::*field, float (*convert)(float)>
std::int32_t set_float(void* unit, command_line* line) {
  self_of(unit)->control.*field = convert(read_value(line));
  return 0;
}

template <std::uint32_t player_control::*field>
std::int32_t set_setting(void* unit, command_line* line) {
  self_of(unit)->control.*field = read_setting(line);
  return 0;
}

std::int32_t set_energy_lose(void* unit, command_line* line) {
  // Seconds per unit of energy; 0 would divide by zero: no loss then.
  const float seconds = read_value(line);
  // The setting is inverted into energy per millisecond: 10 seconds at 1000 milliseconds each give
  // 1 / 10000 = 0.0001.
  self_of(unit)->functions.energy_loss_rate =
      seconds == 0.0f ? 0.0f : 1.0f / (seconds * configuration.milliseconds_per_second());
  return 0;
}

// "normal", "fly", "water": the rest to the record; the record in force is
// applied again so that its limits reach the body.
template <player_environment player_control::*record>
std::int32_t set_environment(void* unit, command_line* line) {
  player* p = self_of(unit);
  player_environment* r = &(p->control.*record);
  r->process(line);
  // The records are compared by address. Changes to a record that isn't in force are just stored,
  // and reach the body when that record is next applied.
  if (p->control.movement_in_force == r) player_environment::apply(p, r);
  return 0;
}

// Never returns null, since a missing word ends in the fatal report; callers use the result
// without a test. Each caller passes its own code and message.
const char* need_word(command_line* line, const char* code, const char* message) {
  const char* word = line->next_word();
  if (word == nullptr) player_fatal(unit_label, code, message);
  return word;
}

std::int32_t set_object(void*, command_line* line) {
  need_word(line, "E4347", "process_set_object: Nincs megadva az object chunk neve !");
  return 0;
}

std::int32_t set_demo_object(void* unit, command_line* line) {
  // The word names the hero's file; the display comes from its own file.
  need_word(line, "E4348", "process_set_demo_object: Nincs megadva a hero project file neve !");
  player_hud::set_objects(self_of(unit));
  return 0;
}

std::int32_t set_demo_anim(void*, command_line* line) {
  // Three words must follow in this order: the animation's name, its file and its speed. Each has
  // its own error code, and the player's state isn't changed.
  need_word(line, "E4349", "process_set_demo_anim: Nincs megadva az animacio neve !");
  need_word(line, "E4350", "process_set_demo_anim: Nincs megadva az animacios file nev !");
  need_word(line, "E4351", "process_set_demo_anim: Nincs megadva a lejatszas frame/sec sebessege !");
  return 0;
}

std::int32_t set_checkpoint(void* unit, command_line* line) {
  const char* word = need_word(line, "E4352", "process_set_checkpoint: Nincs megadva az checkpoint chunk neve !");
  player_functions& f = self_of(unit)->functions;
  // A name longer than the field is cut to fit and still terminated. The "%s" format keeps a
  // percent sign in the name from being read as a format.
  std::snprintf(f.checkpoint_name, sizeof f.checkpoint_name, "%s", word);
  f.checkpoint_set = 1;
  return 0;
}

std::int32_t set_start(void* unit, command_line*) {
  player_functions::start(self_of(unit));
  return 0;
}

std::int32_t set_user_selector(void* unit, command_line* line) {
  const char* word = need_word(line, "E4452", "process_set_user_selector: Nincs megadva az user kiválasztó chunk neve !");
  player_control::set_user_selector(self_of(unit), word);
  return 0;
}

std::int32_t set_user(void* unit, command_line* line) {
  const char* word = need_word(line, "E4451", "process_set_user: Nincs megadva az user neve !");
  char name[command_line::text_size];
  // set_user works on a copy, so the name no longer depends on the command line's own text. Like
  // the checkpoint's name, it is cut if it doesn't fit.
  std::snprintf(name, sizeof name, "%s", word);
  player_control::set_user(self_of(unit), name);
  return 0;
}

using pc = player_control;
// The rows of the "set" command. "normal", "fly" and "water" edit a movement record here, while
// the same words in player_command_table put that record in force. The null row ends the table and
// must stay last.
const command_entry player_set_table[] = {
    {"invert_mouse_step", &set_on_off<&pc::invert_mouse_step>},
    {"invert_mouse_strafe", &set_on_off<&pc::invert_mouse_strafe>},
    {"invert_mouse_look_horisontal", &set_on_off<&pc::invert_mouse_look_horisontal>},
    {"invert_mouse_look_vertical", &set_on_off<&pc::invert_mouse_look_vertical>},
    {"mouse_look", &set_on_off<&pc::mouse_look>},
    {"look_vertical_speed", &set_float<&pc::look_vertical_speed, &per_second>},
    {"look_horisontal_speed", &set_float<&pc::look_horisontal_speed, &per_second>},
    {"mouse_move_speed", &set_float<&pc::mouse_move_factor, &move_speed>},
    {"mouse_look_speed", &set_float<&pc::mouse_look_factor, &look_speed>},
    {"energy_lose", &set_energy_lose},
    {"normal", &set_environment<&pc::movement_normal>},
    {"fly", &set_environment<&pc::movement_fly>},
    {"water", &set_environment<&pc::movement_water>},
    {"object", &set_object},
    {"demo_object", &set_demo_object},
    {"demo_anim", &set_demo_anim},
    {"checkpoint", &set_checkpoint},
    {"start", &set_start},
    {"user_selector", &set_user_selector},
    {"user", &set_user},
    {"engine", &set_setting<&pc::engine_setting>},
    {"resolution", &set_setting<&pc::resolution_setting>},
    {"light_detail", &set_setting<&pc::light_detail_setting>},
    {"shadow_detail", &set_setting<&pc::shadow_detail_setting>},
    {"enemy_detail", &set_setting<&pc::enemy_detail_setting>},
    {"laser_target", &set_setting<&pc::laser_target_setting>},
    {"person", &set_setting<&pc::person_setting>},
    {nullptr, nullptr},
};

// ---- the command table ----------------------------------------------------------

std::int32_t process_set(void* unit, command_line* line) {
  if (line->dispatch(unit, player_set_table)) return 0;
  // A word missing from the table is fatal after "set", whereas an unknown first word of a whole
  // command is left to the body. The call doesn't return, so no value follows it.
  player_fatal_text(unit_label, "E4353", "process_set: Ismeretlen beállitó parancs: %s", line->get_text());
}

std::int32_t process_actor(void* unit, command_line* line) {
  // The rest of the line, as its own line from its first word.
  command_line rest;
  rest.construct();
  char* text = nullptr;
  // For "actor a b" the new line holds "a b". With nothing after the word, the body gets the
  // freshly constructed line with no text added.
  if (line->get_rest(&text)) rest.add(text);
  actor::process(&self_of(unit)->body, &rest);
  return 0;
}

std::int32_t process_camera(void* unit, command_line* line) {
  player_camera::process_set(self_of(unit), line);
  return 0;
}

std::int32_t process_bind(void* unit, command_line* line) {
  player_control::process_bind(self_of(unit), line);
  return 0;
}

// Instantiated once per movement record. The record's own address is passed, not a copy, since
// set_environment compares movement_in_force with that address.
template <player_environment player_control::*record>
std::int32_t put_in_force(void* unit, command_line*) {
  player* p = self_of(unit);
  player_environment::apply(p, &(p->control.*record));
  return 0;
}

std::int32_t add_flame(void* unit, command_line* line) {
  float_type amount = 0.0f;
  // A missing amount is ignored here, not fatal as in the "set" rows.
  if (line->next_float(&amount)) player_functions::add_flame(self_of(unit), amount);
  return 0;
}

std::int32_t add_rocket(void* unit, command_line* line) {
  std::int32_t amount = 0;
  // The amount is a whole number, unlike the flame's. Without a word read_long returns 0 and
  // nothing is added, so the initial 0 is never passed on for a missing amount.
  if (player::read_long(line, &amount)) player_functions::add_rocket(self_of(unit), amount);
  return 0;
}

std::int32_t add_dark(void* unit, command_line* line) {
  std::int32_t amount = 0;
  if (player::read_long(line, &amount)) player_functions::add_dark(self_of(unit), amount);
  return 0;
}

// First words that the player handles itself. One of these names hides a body command of the same
// name, which can then still be reached through "actor".
const command_entry player_command_table[] = {
    {"set", &process_set},
    {"actor", &process_actor},
    {"camera", &process_camera},
    {"bind", &process_bind},
    {"normal", &put_in_force<&pc::movement_normal>},
    {"fly", &put_in_force<&pc::movement_fly>},
    {"water", &put_in_force<&pc::movement_water>},
    {"add_flame", &add_flame},
    {"add_rocket", &add_rocket},
    {"add_dark", &add_dark},
    {nullptr, nullptr},
};

}  // namespace

void player::process(command_line* line) {
  // dispatch may move the read position past the first word, so the start is kept and restored for
  // the body, which has to see that word again. An unknown word is therefore not an error at this
  // level.
  const std::uint32_t start = line->read_position;
  if (line->dispatch(&global_player, player_command_table)) return;
  // Other first words are the body's.
  line->read_position = start;
  actor::process(&global_player.body, line);
}
