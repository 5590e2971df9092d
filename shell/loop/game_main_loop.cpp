/*
 * Runs the game from the building of its global objects to their teardown, one frame after another
 * in between. shell_register_services hangs the loop on the platform's hook; the loop then starts
 * up, repeats frames until one returns 0 or the thread is told to stop, and shuts down either way.
 * A frame begins the active hardware engine, steps the game and presents the picture, through the
 * software screen when neither engine is on. The start-up order matters, as later objects use the
 * configuration and the memory set up by earlier ones.
 */
#include "shell/loop/game_main_loop.h"

#include <cstdint>

#include "core/configuration.h"
#include "core/memory.h"
#include "core/project_file_control.h"
#include "platform/game_main_loop.h"
#include "platform/mainthread.h"
#include "platform/output_dialog.h"
#include "platform/screen.h"
#include "render/hardware/hardengine_control.h"
#include "render/scene/scene_control.h"
#include "shell/game_system.h"
#include "shell/menu/option.h"
#include "shell/player_services.h"
#include "shell/display/statistics.h"

namespace {

void glide_frame_begin() { hardengine_control.glide.frame_begin(); }
void glide_frame_end() { hardengine_control.glide.frame_end(); }
void opengl_frame_begin() { hardengine_control.opengl.frame_begin(); }
void opengl_frame_end() { hardengine_control.opengl.frame_end(); }
void show_software_frame() { screen.show_frame(); }

// The report lines take a 32-bit number; the root's total is 64-bit.
std::int32_t allocated_for_report() {
  const std::int64_t total = global_memory.get_allocated();
  // A total above the 32-bit range is held at its top: 3221225472 bytes are reported as
  // 2147483647, where a plain cast would give a negative number.
  return total > INT32_MAX ? INT32_MAX : std::int32_t(total);
}

std::int32_t glide_on() {
  return hardengine_control.engine == 1 && hardengine_control.glide.on ? 1 : 0;
}
std::int32_t opengl_on() {
  return hardengine_control.engine == 2 && hardengine_control.opengl.on ? 1 : 0;
}

}  // namespace

game_frame_calls game_frame = game_frame_defaults();

game_frame_calls game_frame_defaults() {
  return game_frame_calls{glide_frame_begin, glide_frame_end, opengl_frame_begin, opengl_frame_end,
                          show_software_frame};
}

void game_main_loop_start_up() {
  configuration.set_defaults();
  memory_system_init();
  scene_control.init();
  hardengine_control.start_up();
  game_system.init();
  project_file_control.init();
  game_system.load_active_description();
  // Must come before the start chunk is run, because it sets up the points at which the chunk's
  // links and text commands arrive. It leaves the game in option menu mode; run_start_chunk goes
  // back to play.
  option::init();
  game_system.run_start_chunk();
  statistics.init();
  output_dialog.write_line_number("allocated memory size: ", allocated_for_report());
  statistics.panel_shown = 0;
  statistics.frame_row = 1;
}

std::int32_t game_main_loop_frame() {
  if (glide_on())
    game_frame.glide_frame_begin();
  else if (opengl_on())
    game_frame.opengl_frame_begin();
  statistics.frame_begin();
  // SIGINT or SIGTERM: the game ends as on its quit line, its settings saved.
  if (mainthread.is_quit_asked()) game_system.set_quit();
  if (game_system.step()) return 0;
  statistics.present_timer_start();
  if (glide_on())
    game_frame.glide_frame_end();
  else if (opengl_on())
    game_frame.opengl_frame_end();
  else
    game_frame.show_frame();
  statistics.present_timer_stop();
  statistics.frame_end();
  return 1;
}

void game_main_loop_shut_down() {
  // The current user's file is saved when a command changed it.
  player_save_user();
  statistics.release();
  // Goes before project_file_control.destroy, as the unit may still hold its scene and camera
  // chunks.
  option::release();
  game_system.stop();
  project_file_control.destroy();
  game_system.destroy();
  scene_control.release();
  hardengine_control.shutdown();
  memory_system_exit();
  configuration.release();
  output_dialog.write_line_number("system removed, still allocated memory size: ", allocated_for_report());
}

std::int32_t game_main_loop() {
  game_main_loop_start_up();
  while (mainthread.is_running())
    if (!game_main_loop_frame()) break;
  game_main_loop_shut_down();
  return 0;
}

void game_main_loop_procedure_body() { game_main_loop(); }

void shell_register_services() {
  option::register_type();
  game_frame = game_frame_defaults();
  game_main_loop_hook = game_main_loop_procedure_body;
}
