/*
 * Turns the start chain's text commands into a scene, a camera, a font and menu levels, and shows
 * that scene as a timed title or behind the menu. Commands arrive at the chunk point or the
 * default point and go through process to the function for their first word; scene must precede
 * camera, and both must precede start or start_title. While the scene is shown, the mover's ticks
 * drive the countdown or the key repeat, and the camera's draw notice places the view. It all
 * works on one global unit, and a command with missing or bad data ends in a report and an abort.
 */
#include "shell/menu/option.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/active_type.h"
#include "core/command_line.h"
#include "core/messages.h"
#include "core/release_switch.h"
#include "core/report.h"
#include "physics/force_record.h"
#include "platform/sound_list.h"
#include "render/scene/room.h"
#include "render/scene/scene_control.h"
#include "shell/game_system.h"
#include "shell/player_services.h"
#include "shell/devices/scene_device.h"
#include "shell/devices/user_control.h"

option_unit option_state;

namespace {

constexpr const char* group_label = "game";
constexpr const char* unit_label = "option";
constexpr float room_sphere_radius = 1000.0f;
constexpr float mover_refresh_time = 20.0f;

option_unit& u = option_state;

// Cuts the text to fit and ends it with a zero: a 260-byte buffer keeps at most 259 characters.
// The size must be at least 1, since size - 1 would wrap at 0. memmove allows text that overlaps
// the destination.
void copy_text(char* destination, std::size_t size, const char* text) {
  const std::size_t n = strnlen(text, size - 1);
  std::memmove(destination, text, n);
  destination[n] = '\0';
}

[[noreturn]] void fatal(const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_trail(&u.default_point);
  report_end();
  std::abort();
}

// The format must take exactly one string. Like fatal, it does not return, which is why the
// handlers' default cases need no return value.
[[noreturn]] void fatal_with(const char* code, const char* format, const char* text) {
  report_begin(group_label, unit_label, code);
  report_message_format(format, text);
  report_trail(&u.default_point);
  report_end();
  std::abort();
}

void identify(char* text) { report_identify(text, group_label, unit_label, nullptr); }

// A word that must scan as a whole finite number; otherwise the command's
// report with the whole line.
float scan_number(const char* word, command_line* line, const char* code, const char* format) {
  char* end = nullptr;
  const float value = std::strtof(word, &end);
  // The three tests refuse a word without a number, a number with something after it ("12px"), and
  // a value that is infinite or not a number ("1e99" overflows a float to infinity).
  if (end == word || *end != '\0' || !std::isfinite(value)) fatal_with(code, format, line->get_text());
  return value;
}

void disconnect_room_points() {
  u.room_point_a.disconnect_all();
  u.room_point_b.disconnect_all();
}

void get_chunk_place(chunk_connect* c, place* out) {
  command words[4];
  // The chunk answers in the same words: the position in 0 to 2 and the room in 3. Other fields of
  // the place stay as they were, so callers pass a zeroed one.
  c->get_position(words);
  out->position.x = command_float(words, 0);
  out->position.y = command_float(words, 1);
  out->position.z = command_float(words, 2);
  out->in_room = command_ptr<room>(words, 3);
}

// ---- handlers ------------------------------------------------------------------

std::int32_t default_connect(connect_point*, command* cmd);

// Both handlers send a path request on through the chunk point, so one that comes in at the
// default point goes up the same way.
void pass_path(command* cmd) { u.chunk_point.send(cmd); }

std::int32_t chunk_handler(connect_point*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(command_ptr<char>(cmd, 1));
      return 0;
    case msg_chunk_create:
      // Each option chunk is given the same static point, so nothing is allocated here and the
      // load, release and destroy cases have nothing to do.
      command_set_ptr(cmd, 1, &u.chunk_point);
      return 0;
    case msg_chunk_load:
    case msg_chunk_release:
    case msg_chunk_destroy:
      return 0;
    case msg_chunk_link:
      // The peer is joined to the default point, not the chunk point, so what it sends afterwards
      // is handled by default_connect.
      u.default_point.connect(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_chunk_deliver:
      // The delivered command is wrapped in this one; it is unwrapped and handled as if it had
      // come over a link.
      return default_connect(&u.default_point, command_ptr<command>(cmd, 1));
    case msg_chunk_path:
      pass_path(cmd);
      return 0;
    default:
      fatal("E5241", "chunk: Nem kiertekelheto command !");
  }
}

void process(command_line* line);

std::int32_t default_connect(connect_point*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(command_ptr<char>(cmd, 1));
      return 0;
    case msg_command_line:
      process(command_ptr<command_line>(cmd, 1));
      return 0;
    case msg_chunk_path:
      pass_path(cmd);
      return 0;
    default:
      fatal("E5242", "default_connect: Nem kiertekelheto command !");
  }
}

std::int32_t mover_owner(void*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(command_ptr<char>(cmd, 1));
      return 0;
    case msg_force_record: {
      const float tick = force_record::of(cmd)->tick_length;
      if (u.title_running) {
        // The time left is in milliseconds, as start_title multiplies the seconds by 1000. A
        // one-second title starts at 1000, and with ticks of 20 the 50th brings it to 0 and ends
        // it. A time of zero or less ends on the first tick.
        u.title_time_left -= tick;
        if (u.title_time_left <= 0.0f) option::end_title();
      } else {
        option::menu_key_repeat(tick);
      }
      u.drawn_since_tick = 0;
      return 0;
    }
    default:
      // The mover's other notices (placement, room changes) need nothing here.
      return 0;
  }
}

std::int32_t camera_owner(void*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify(command_ptr<char>(cmd, 1));
      return 0;
    case msg_camera_draw: {
      // The camera shows the option scene only: once the title or the menu
      // has let it go (a title without a next chunk, a next chunk that
      // goes elsewhere) it stays off, and its mover's room is not used.
      if (!u.scene_set || scene_control.get_scene() != u.scene_chunk.get_object()) {
        u.camera.enabled = 0;
        return 0;
      }
      place at{};
      u.mover.get_place(&at);
      u.camera.set_position(&at);
      u.camera.set_axes(&u.camera_direction);
      u.camera.enabled = 1;
      u.camera.refresh_projection();
      // The last draw's links go first, so that the two points are joined to the rooms around the
      // present place and not to those of an earlier one.
      disconnect_room_points();
      // A camera chunk whose room's scene went has no room: nothing to hook.
      if (u.connector_slot >= 0 && at.in_room != nullptr) {
        at.in_room->connector.connect(u.connector_slot, &u.room_point_a);
        connect_to_rooms_in_sphere(u.connector_slot, &u.room_point_b, &at, room_sphere_radius);
      }
      u.drawn_since_tick = 1;
      return 0;
    }
    default:
      if (command_int(cmd, 0) == 429) return 0;  // the pre-draw notice
      fatal("E5244", "camera: Nem kiertekelheto command !");
  }
}

std::int32_t sound_owner(void*, command* cmd) {
  if (command_int(cmd, 0) == msg_identify) identify(command_ptr<char>(cmd, 1));
  return 0;
}

std::int32_t room_connect(connect_point*, command* cmd) {
  const std::int32_t number = command_int(cmd, 0);
  switch (number) {
    case msg_identify:
      identify(command_ptr<char>(cmd, 1));
      return 0;
    case msg_room_visible:
    case msg_room_reached:
      u.font.project_strings();
      return 0;
    case msg_player_near:
      return 0;
    default:
      if (number >= 64 && number <= 69) return 0;  // the rooms' list protocol
      fatal("E5245", "room_connect: Nem kiertekelheto command !");
  }
}

// ---- text commands -------------------------------------------------------------

std::int32_t process_set_scene(void*, command_line* line) {
  const char* word = line->next_word();
  if (word == nullptr) fatal("E4436", "process_set_scene: Nincs megadva a scene file !");
  copy_text(u.scene_file, sizeof u.scene_file, word);
  // The menu's chain runs again from a level (its end opens the menu) while
  // the option scene is still held for esc: let it go before loading anew.
  if (u.scene_set) {
    // The scene must be taken out of scene_control before release_scene unloads it, or
    // scene_control would go on pointing at an unloaded object. A different scene that is showing
    // is left alone.
    if (scene_control.get_scene() == u.scene_chunk.get_object()) scene_control.clear_scene();
    option::release_scene();
  }
  u.scene_chunk.set_project_file_by_name(u.scene_file);
  char names[] = "Vesk_scene";
  if (!u.scene_chunk.load(names))
    fatal("E4437", "process_set_scene: A scene definicios chunk-ot (Vesk_scene) nem tudtuk betolteni !");
  u.scene_set = 1;
  // A camera belongs to the scene it was loaded with, so a new scene needs a new camera command;
  // without one, start stops with its camera report.
  u.camera_set = 0;
  return 0;
}

std::int32_t process_set_camera(void*, command_line* line) {
  if (!u.scene_set) fatal("E4441", "process_set_camera: Nincs definiálva a scene !");
  u.camera_chunk.unload();
  // The view looks along +z unless a second word names a point to look at.
  u.camera_direction = vector{0.0f, 0.0f, 1.0f};
  const char* word = line->next_word();
  if (word == nullptr) fatal("E4438", "process_set_camera: A kamera pozició nincs definiálva !");
  char name[option_text_size];
  copy_text(name, sizeof name, word);
  // The camera's name, and the look point's below, are looked up through the scene chunk's project
  // file.
  u.camera_chunk.set_project_file(&u.scene_chunk);
  char names[option_text_size];
  // load gets a copy of its own, so that the report below still shows the name as given, whatever
  // load does to its argument.
  copy_text(names, sizeof names, name);
  if (!u.camera_chunk.load(names)) fatal_with("E4439", "process_set_camera: Nem tudtuk betölteni a kamera poziciót: %s", name);
  if (const char* look = line->next_word()) {
    copy_text(name, sizeof name, look);
    chunk_connect temporary;
    temporary.init();
    temporary.set_project_file(&u.scene_chunk);
    copy_text(names, sizeof names, name);
    if (!temporary.load(names))
      fatal_with("E4440", "process_set_camera: Nem tudtuk betölteni a kamera irány poziciót: %s", name);
    place from{}, to{};
    get_chunk_place(&u.camera_chunk, &from);
    get_chunk_place(&temporary, &to);
    // The direction runs from the camera to the look point and is not normalized here: from (10,
    // 0, 5) to (10, 0, 25) gives (0, 0, 20).
    u.camera_direction = vector{to.position.x - from.position.x, to.position.y - from.position.y,
                                to.position.z - from.position.z};
    temporary.destroy();
  }
  u.camera_set = 1;
  return 0;
}

std::int32_t process_set_font(void*, command_line* line) {
  const char* prefix_word = line->next_word();
  if (prefix_word == nullptr) fatal("E4442", "process_set_font: Nincs megadva a font file/prefix (és a font adatok sem) !");
  char prefix[option_text_size];
  copy_text(prefix, sizeof prefix, prefix_word);
  struct item {
    const char* code;
    const char* format;
  };
  // The entries stand in the order of the words on the line: Y size, baseline, projected Y size. A
  // missing word and one that does not scan give the same report.
  static const item items[3] = {
      {"E4443", "process_set_font: Nincs megadva a font Y mérete: %s !"},
      {"E4444", "process_set_font: Nincs megadva a font bázis vonal helye: %s !"},
      {"E4447", "process_set_font: Nincs megadva a font vetitett Y mérete: %s !"},
  };
  float values[3];
  for (int i = 0; i < 3; ++i) {
    const char* word = line->next_word();
    if (word == nullptr) fatal_with(items[i].code, items[i].format, line->get_text());
    values[i] = scan_number(word, line, items[i].code, items[i].format);
  }
  u.font.set_font(prefix, values[0], values[1], values[2]);
  return 0;
}

std::int32_t process_add_level(void*, command_line* line) {
  const char* word = line->next_word();
  if (word == nullptr) fatal("E4448", "process_add_level: Nincs megadva semmi a választható pályához !");
  char chunk_name[option_text_size];
  copy_text(chunk_name, sizeof chunk_name, word);
  char* rest = nullptr;
  if (!line->get_rest(&rest)) fatal_with("E4449", "process_add_level: Nincs a szöveg a választható pályához !%s", "");
  // The command has the chunk name first and the text after it, while add_level_line takes the
  // text first.
  option::add_level_line(rest, chunk_name);
  return 0;
}

void set_next_chunk(const char* word) {
  if (word == nullptr) {
    // A bare start or start_title drops a chunk kept from an earlier command, so end_title then
    // quits the game instead of going there.
    u.next_chunk_set = 0;
    return;
  }
  copy_text(u.next_chunk, sizeof u.next_chunk, word);
  u.next_chunk_set = 1;
}

std::int32_t process_start(void*, command_line* line) {
  set_next_chunk(line->next_word());
  option::start();
  return 0;
}

std::int32_t process_start_title(void*, command_line* line) {
  // Without words the title lasts one second and nothing follows it. "start_title 2.5
  // game.vesk/menu" gives 2500 ms and then that chunk; a chunk can be named only after a time.
  float seconds = 1.0f;
  const char* word = line->next_word();
  if (word != nullptr) {
    seconds = scan_number(word, line, "E4434", "process: Ismeretlen szoveges parancs: %s");
    set_next_chunk(line->next_word());
  } else {
    u.next_chunk_set = 0;
  }
  option::start_title(seconds * 1000.0f);
  return 0;
}

const command_entry command_table[] = {
    {"scene", &process_set_scene},   {"camera", &process_set_camera}, {"font", &process_set_font},
    {"level", &process_add_level},   {"start", &process_start},       {"start_title", &process_start_title},
    {nullptr, nullptr},
};

void process(command_line* line) {
  if (line->dispatch(&u, command_table)) return;
  fatal_with("E4434", "process: Ismeretlen szoveges parancs: %s", line->get_text());
}

// Steps shared by the menu and the title: the scene, its light, the camera.
void show_scene(float title_time, bool menu) {
  // The checks stand before anything is changed, so a failed start leaves the playing flag, the
  // mode and the scene as they were for the report.
  if (!u.scene_set) fatal("E4440", "start: Nincs definiálva a scene !");
  if (!u.camera_set) fatal("E4441", "start: Nincs definiálva a kamera !");
  // The menu's panels are written with the font; the title shows none.
  if (menu && !u.font.loaded) fatal("E4435", "start: Nincs definiálva a font !");
  player_set_playing(0);
  game_mode::set(game_mode::option_menu);
  if (!menu) {
    // This flag decides what the mover's ticks do: count down while it is set, repeat held keys
    // otherwise. The menu's -1 is not stored.
    u.title_running = 1;
    u.title_time_left = title_time;
  }
  scene_control.set_scene(static_cast<scene_record*>(u.scene_chunk.get_object()));
  // The second light memory is chosen before the calculation, so that the option scene's light is
  // worked out there and the first one is not written over. leave_scene switches back.
  scene_control.static_light_memory = &scene_control.static_light_b;
  scene_control.precalculate_static_light_effect();
  place at{};
  get_chunk_place(&u.camera_chunk, &at);
  u.mover.set_position(&at);
  u.drawn_since_tick = 0;
  u.camera.set_ambient(0.0f, 0.0f, 0.0f);
  disconnect_room_points();
  u.connector_slot = 0;
}

void leave_scene() {
  disconnect_room_points();
  u.font.remove_all_strings();
  // The light effect is deleted while the option scene's memory is still the chosen one; switching
  // back first would aim the delete at the other memory.
  scene_control.delete_static_light_effect();
  scene_control.static_light_memory = &scene_control.static_light_a;
  u.camera.enabled = 0;
}

}  // namespace

// ---- operations ----------------------------------------------------------------

void option::release_scene() {
  // The camera chunk goes first, as it was loaded through the scene chunk's project file.
  u.camera_chunk.unload();
  u.scene_chunk.unload();
  u.scene_set = 0;
  u.camera_set = 0;
}

void option::start() {
  show_scene(-1.0f, true);
  set_menu_keys();
  // The opening's own sounds stay silent; the selection is heard.
  u.sound.set_enabled(0);
  // Both are read before close_panel, so the menu opens on the kept panel and line whatever
  // closing does to those fields.
  option_menu_line* panel = u.panel_to_reopen;
  const std::int32_t line = u.line_to_reselect;
  close_panel();
  play_sound("option_select");
  open_panel(panel);
  select_line(line);
  u.sound.set_enabled(1);
}

void option::start_title(float time) {
  show_scene(time, false);
  set_title_keys();
}

// Ends the menu too, by way of leave. It runs from the mover's tick when a title's time is up, and
// it either starts the next chunk or sets the quit flag.
void option::end_title() {
  leave_scene();
  clear_keys();
  // Must stand before release_scene, since the comparison needs the chunk's object and the scene
  // must not be unloaded while it is set.
  if (scene_control.get_scene() == u.scene_chunk.get_object()) scene_control.clear_scene();
  release_scene();
  u.title_running = 0;
  if (u.next_chunk_set) {
    chunk_connect temporary;
    temporary.init();
    temporary.request_project_file(&u.chunk_point);
    char names[option_text_size];
    copy_text(names, sizeof names, u.next_chunk);
    // A loaded chunk is started with the text command "on", and the quit below is skipped. No next
    // chunk, or one that fails to load, falls through to it.
    if (temporary.load(names)) {
      command_line on;
      on.construct();
      on.add("on");
      command deliver[2] = {command_word(std::int32_t{msg_command_line}), command_word(&on)};
      temporary.send_command(deliver);
      temporary.destroy();
      return;
    }
    temporary.destroy();
  }
  game_system.set_quit();
}

void option::leave() {
  close_panel();
  // The menu that opens next starts on "options", as after a level line.
  set_default_panel();
  end_title();
}

void option::quit_game() {
  // vesk_release quits only a menu that has no start chunk to go back to.
  if (release_build() && u.next_chunk_set) {
    sound_system.stop_all();
    leave();
    return;
  }
  game_system.set_quit();
}

void option::back_to_game() {
  if (u.panel_shown) close_panel();
  u.font.remove_all_strings();
  clear_keys();
  // The option scene's light is removed and the first light memory chosen again before the game's
  // own scene is reactivated. The scene chunk stays loaded and scene_set stays 1, so the menu can
  // be shown again without a new scene command; process_set_scene lets the held scene go if one
  // comes.
  leave_scene();
  game_mode::set(game_mode::play);
  scene::reactivate();
  player_start_user();
  player_set_playing(1);
}

void option::construct() {
  u.chunk_point.init(&chunk_handler);
  u.default_point.init(&default_connect);
  u.font.init();
  u.scene_chunk.init();
  u.camera_chunk.init();
  u.scene_set = u.camera_set = u.title_running = u.next_chunk_set = 0;
  u.scene_file[0] = u.next_chunk[0] = '\0';
  u.camera_direction = vector{0.0f, 0.0f, 1.0f};
  u.mover.init();
  u.mover.owner = owner_callback{&u, &mover_owner};
  u.mover.set_refresh_time(mover_refresh_time);
  u.mover.disable();
  u.camera.owner = owner_callback{&u, &camera_owner};
  u.camera.init();
  u.camera.enabled = 0;
  u.room_point_a.init(&room_connect);
  u.room_point_b.init(&room_connect);
  u.connector_slot = -1;
  u.device.owner = owner_callback{&u, &option::user_owner};
  u.device.init();
  u.sound.owner = owner_callback{&u, &sound_owner};
  u.sound.init();
  for (std::uint32_t& set : u.key_sets) set = 0;
  u.repeat.reset();
  u.panel_shown = 0;
  u.selected_line = -1;
  u.line_count = 0;
  u.current_panel = nullptr;
  u.yes_no_live = u.up_line_registered = u.help_line_registered = 0;
  u.up_line = u.help_line = nullptr;
  u.level_count = 0;
  u.level_panel = nullptr;
  u.level_texts = u.level_chunks = nullptr;
  u.editing = 0;
  u.edit_buffer[0] = '\0';
  u.edit_cursor = 0;
  // One byte of the edit buffer is kept for the closing zero, which leaves 259 characters.
  u.edit_capacity = option_text_size - 1;
  option::set_default_panel();
}

void option::destruct() {
  clear_levels();
  // The links to rooms go before the scene chunk is destroyed below, so that no point stays joined
  // to a room of that scene.
  disconnect_room_points();
  clear_keys();
  u.sound.release();
  u.device.remove_all_controls();
  u.device.release();
  u.camera.release();
  u.mover.release();
  u.camera_chunk.destroy();
  u.scene_chunk.destroy();
  u.scene_set = u.camera_set = 0;
  u.font.release();
  u.default_point.disconnect_all();
  u.chunk_point.disconnect_all();
}

void option::init() {
  game_mode::set(game_mode::option_menu);
  construct();
}

void option::release() {
  // init enters this mode too, so the unit's devices are released under the same clocks and event
  // queues under which they were set up.
  game_mode::set(game_mode::option_menu);
  destruct();
}

void option::register_type() {
  // The type is registered at program start, before construct has run, so the points get their
  // handlers here already; construct sets them again before the start chunk is run.
  u.chunk_point.init(&chunk_handler);
  u.default_point.init(&default_connect);
  active_type_set_handler("option", &chunk_handler);
}
