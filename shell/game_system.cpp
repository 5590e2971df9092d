/*
 * Sets up the state that the game's services share, runs the clock and the events of a frame, and
 * switches the game mode. The main loop calls init, load_active_description and run_start_chunk in
 * that order: init prepares the point that the start chunk is linked to, and the second sets the
 * search paths and the description that the project files work with. Then comes one step per
 * frame; stop and destroy end the run, with the project files closed between them.
 */
#include "shell/game_system.h"

#include "core/active_control.h"
#include "core/configuration.h"
#include "core/memory_simple.h"
#include "core/project_file_control.h"
#include "core/release_switch.h"
#include "core/report.h"
#include "core/user_folder.h"
#include "physics/gravity.h"
#include "render/texture/texture.h"
#include "schedule/event_control.h"
#include "shell/devices/scene_device.h"
#include "schedule/timed_control.h"
#include "shell/devices/user_control.h"

game_system_class game_system;
memory_fix small_piece_pool;

namespace {
constexpr const char* active_description_name = "active description.vesk";
constexpr const char* default_start_chunk = "game.vesk/start";
constexpr const char* release_start_chunk = "game.vesk/release_start";
constexpr std::int32_t small_piece_size = 16;

// The user folder, then the game's folders: a file that the game wrote (a
// user profile) is found before the one that the game ships.
constexpr std::size_t search_path_room = 16;
const char* search_paths[search_path_room];

// The list lives in a static array, so a later call rewrites what an earlier one returned. The
// test n + 1 < 16 keeps a slot for the closing null: with a user folder at most 14 game paths fit,
// without one 15, and further ones are left out.
const char* const* game_and_user_search_paths() {
  user_folder_resolve();
  std::size_t n = 0;
  if (user_folder_path()[0] != '\0') search_paths[n++] = user_folder_path();
  for (const char* const* path = game_search_paths; *path != nullptr && n + 1 < search_path_room; ++path)
    search_paths[n++] = *path;
  search_paths[n] = nullptr;
  return search_paths;
}
}  // namespace

void game_system_class::init() {
  start_chunk_point.init(&empty_connect_handler);
  quit = 0;
  start_chunk_name = release_build() ? release_start_chunk : default_start_chunk;
  init_clocks();
  memory_spec small_spec = {&global_active_control.general_memory.child_point,
                            small_piece_size * configuration.small_piece_first_count(),
                            small_piece_size * configuration.small_piece_more_count(), small_piece_size, 4};
  small_piece_pool.build(&small_spec);
  gravity.init();
  global_scratch_arena.build();
  texture_event::connect();
}

void game_system_class::init_clocks() {
  // Written directly, because set returns at once when the mode is already the current one; with
  // none here, the change to play below does reach schedule_set_mode.
  game_mode::current = game_mode::none;
  timed_control.init();
  event_control.init();
  game_mode::set(game_mode::play);
  user_control.init();
}

void game_system_class::load_active_description() {
  game_mode::set(game_mode::play);
  project_file_control.set_search_paths(game_and_user_search_paths());
  project_file_control.set_active_describe(active_description_name);
  scene::init();
}

void game_system_class::run_start_chunk() {
  game_mode::set(game_mode::play);
  // Without its start chunk (a missing or cut project file) the game would
  // show a window that nothing ever fills or ends.
  if (!project_file_control.load_chunk_by_full_name(start_chunk_name, &start_chunk_point)) {
    report_begin("game system", "game system", "E4256");
    report_message_format("run_start_chunk: Nem tudtuk betölteni a start chunk-ot: %s !", start_chunk_name);
    report_name_piece("");
    report_end();
  }
}

std::int32_t game_system_class::step() {
  // A quit set while the clock or the events run is returned by this same call.
  timed_control.step();
  event_control.step();
  return quit;
}

void game_system_class::stop() {
  game_mode::set(game_mode::play);
  scene::stop();
  unlink_all(&start_chunk_point);
}

void game_system_class::destroy() {
  game_mode::set(game_mode::play);
  texture_event::disconnect();
  global_scratch_arena.release();
  gravity.release();
  small_piece_pool.give_blocks_back();
  small_piece_pool.destroy();
  user_control.release();
  timed_control.release();
  event_control.release();
  unlink_all(&start_chunk_point);
}

void game_mode::set(std::int32_t mode) {
  // A mode other than play counts as menu for the user control, so its two flags are opposites:
  // option_menu gives play 0 and menu 1.
  if (mode == current) return;
  schedule_set_mode(mode);
  user_control.set_play_flag(mode == play ? 1 : 0);
  user_control.set_menu_flag(mode == play ? 0 : 1);
}
