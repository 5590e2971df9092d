/*
 * Runs one effect kind at a time by sending it text lines through process_function, both the
 * level's commands and the host's own. Selecting removes the old kind, looks up the new one and
 * sends it "build_effect"; a queued timer message comes back as "effect_event". Units of the kind
 * hang on effect_point, which carries removal and clock shifts to them. With no kind in force the
 * process function is an empty one, so it can be called without a test.
 */
#include "elements/generators/effects/game_effect_main.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "core/report.h"
#include "elements/generators/effects/generator_effect.h"
#include "elements/generators/effects/lens_flare.h"
#include "elements/logic/element_frame.h"

namespace {

const char* const group_label = "game effect";
const char* const unit_label = "main";

// The kinds by name, looked up by exact comparison.
struct effect_kind {
  const char* word;
  effect_process_function process;
};
// The search stops at the null word, so that row must stay last.
const effect_kind effect_kind_table[] = {
    {"lens flare", &process_lens_flare_effect},
    {"generator", &process_generator_effect},
    {nullptr, nullptr},
};

// Steps back from the member to its host; it holds only for a timer_user that lies inside a
// game_effect_main.
game_effect_main* host_of_user(timer_user_record* user) {
  return reinterpret_cast<game_effect_main*>(reinterpret_cast<char*>(user) - offsetof(game_effect_main, timer_user));
}

game_effect_main* host_of_point(connect_point* point) {
  return unit_of<game_effect_main>(point, offsetof(game_effect_main, effect_point));
}

// The delay is in ms from the effect clock: at 4000 a delay of 500 is due at 4500.
void queue_event(game_effect_main* host, float delay) {
  const command message[1] = {command_word(std::int32_t{msg_effect_event})};
  event_control.schedule_message(&host->timer_user, effect_now() + delay, message, 1);
  host->event_pending = 1;
}

std::int32_t identify(game_effect_main* host, command* cmd) {
  char* text = command_ptr<char>(cmd, 1);
  char piece[game_effect_main::name_size + 16];
  host->name_piece(piece, sizeof piece);
  report_identify(text, group_label, unit_label, piece);
  report_identify_arrow(text);
  return host->owner.send(cmd);
}

}  // namespace

float effect_now() { return event_control.event_time; }

void game_effect_main::construct() {
  timer_user.construct(&game_effect_main::event_connect);
  effect_point.init(&game_effect_main::effect);
  process_function = &game_effect_main::no_effect;
  forward_clock_shift = 0;
  event_pending = 0;
  locked = 0;
  remaining_time = 0.0f;
  kind_name[0] = '\0';
  chunk_radius = 0.0f;
}

// The kind goes first, while its units and settings can still use the host; after that the timer
// user is emptied and destroyed.
void game_effect_main::destruct() {
  remove_effect();
  timer_user.flush();
  timer_user.destroy();
  event_pending = 0;
  element_unlink_point(&effect_point);
}

void game_effect_main::name_piece(char* text, std::size_t size) const {
  std::snprintf(text, size, "select: %s", kind_name);
}

void game_effect_main::fatal(const char* code, const char* message) {
  char piece[name_size + 16];
  name_piece(piece, sizeof piece);
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece(piece);
  report_trail_owner(&owner);
  report_end();
}

void game_effect_main::run_word(const char* word) {
  command_line line;
  line.construct();
  line.add(word);
  process_function(this, &line);
}

// The old kind is removed before the name is looked up, so it is gone even when the name is
// unknown and the report ends the run.
void game_effect_main::select(const char* name) {
  remove_effect();
  const effect_kind* kind = effect_kind_table;
  while (kind->word != nullptr && std::strcmp(kind->word, name) != 0) ++kind;
  if (kind->word == nullptr) {
    char message[report_buffer_size];
    std::snprintf(message, sizeof message, "select: Nem létezö effect kiválasztás [select]: %s !", name);
    fatal("E4050", message);
  }
  process_function = kind->process;
  std::snprintf(kind_name, sizeof kind_name, "%s", name);
  build_effect();
}

void game_effect_main::build_effect() { run_word("build_effect"); }

// The units must go before the settings. The kind still in force gets "remove_effect", and only
// then do the name and the process function fall back to none.
void game_effect_main::remove_effect() {
  command remove[1] = {command_word(std::int32_t{msg_effect_remove})};
  effect_point.send(remove);
  if (effect_point.is_connected()) fatal("E4049", "remove_effect: Nem terminálodott minden effect egység !");
  run_word("remove_effect");
  kind_name[0] = '\0';
  process_function = &game_effect_main::no_effect;
}

void game_effect_main::process(command_line* line) {
  // A line without a word is dropped; the kind gets the rest whole.
  const std::uint32_t start = line->read_position;
  // Only a look ahead: the read position is put back so that the kind reads its command word
  // itself.
  const char* word = line->next_word();
  line->read_position = start;
  if (word == nullptr) return;
  process_function(this, line);
}

// At most one event is held, and a second request is ignored. While locked, the delay is only
// noted and unlock queues it.
void game_effect_main::schedule_effect_event(float delay) {
  if (event_pending == 1) return;
  if (locked == 1) {
    event_pending = 1;
    remaining_time = delay;
    return;
  }
  queue_event(this, delay);
}

// Taking the event out makes event_connect note its remaining wait. An event due at 5000 and
// locked at 4200 leaves 800, and unlock queues it 800 ms ahead. event_pending stays 1 meanwhile.
void game_effect_main::lock() {
  if (locked == 1) return;
  locked = 1;
  timer_user.remove_by_query(effect_event_query_key);
}

void game_effect_main::unlock() {
  if (locked != 1) return;
  locked = 0;
  if (event_pending == 1) queue_event(this, remaining_time);
}

void game_effect_main::no_effect(game_effect_main*, command_line*) {}

std::int32_t game_effect_main::event_connect(timer_user_record* user, command* cmd) {
  game_effect_main* host = host_of_user(user);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return identify(host, cmd);
    case msg_event_returned:
      return 0;
    case msg_event_query:
      if (command_int(cmd, 1) == effect_event_query_key)
        host->remaining_time = command_ptr<timed_event>(cmd, 2)->time - effect_now();
      // Word 3 is answered with 1 for every queried event, whatever its key.
      command_set_int(cmd, 3, 1);
      return 0;
    case msg_clock_shifted:
      // Only a kind that asked for it through the flag has clock shifts passed to its units.
      if (host->forward_clock_shift == 1) host->effect_point.send(cmd);
      return 0;
    case msg_event_refused:
      host->fatal("E1007", "event_connect: Tul sok egyideju esemeny erkezett !");
    case msg_effect_event:
      // Cleared before the kind runs, since the kind may ask for its next event from inside this
      // call and schedule_effect_event would ignore it.
      host->event_pending = 0;
      host->run_word("effect_event");
      return 0;
    default:
      host->fatal("E5087", "event_connect: Nem kiertekelheto command !");
  }
}

std::int32_t game_effect_main::trail(void* host, command* cmd) {
  auto* self = static_cast<game_effect_main*>(host);
  if (command_int(cmd, 0) == msg_identify) return identify(self, cmd);
  self->fatal("E5088", "effect: Nem kiertekelheto command !");
}

std::int32_t game_effect_main::effect(connect_point* point, command* cmd) {
  game_effect_main* host = host_of_point(point);
  if (command_int(cmd, 0) == msg_identify) return identify(host, cmd);
  host->fatal("E5088", "effect: Nem kiertekelheto command !");
}
