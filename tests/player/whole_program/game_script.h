// What the scripts of the player's whole-program runs read and press: the
// game time, the player's place at the frame's game time, whether a level
// has started, and the steps from the title through the menu into the
// first level. Game thread.
#pragma once

#include <SDL.h>

#include "player/player.h"
#include "schedule/event_control.h"
#include "schedule/timed_control.h"
#include "shell/menu/option.h"
#include "shell/menu/option_menu.h"
#include "tests/player/whole_program/frame_clock.h"

namespace game_script {

// The game time, never shifted back (the clock itself is, every 1024 ms).
inline float now() { return timed_control.total_game_time; }

// The body's position at the frame's game time (its motion is straight
// between its ticks): the same moment as now(), however long the frame.
inline vector position() {
  vector v{};
  global_player.body.mover.position_at(&v, event_control.target_time);
  return v;
}

// The level has started: the view faded in, the body walking on a floor.
inline bool level_ready() {
  const player& p = global_player;
  return p.body.mover.active == 1 && p.playing == 1 && p.body.on_floor == 1 && p.functions.mode == player_mode::walk;
}

inline void tap(SDL_Scancode code) {
  frame_clock::key(code, true);
  frame_clock::key(code, false);
}

// Step 0, 1 or 2 to the first level, each once it has been shown for 5
// frames: the title (space ends it), "options" (its first line opens
// "select level"), "select level" (its first line is the first level).
// True when the step's key went.
inline bool menu_step(int step, int frames_shown) {
  if (frames_shown <= 5) return false;
  const bool shown = step == 0   ? option_state.title_running != 0
                     : step == 1 ? option_state.panel_shown && option_state.current_panel == option_menu::options_panel()
                                 : option_state.panel_shown && option_state.current_panel == option_menu::level_panel();
  if (!shown) return false;
  tap(step == 0 ? SDL_SCANCODE_SPACE : SDL_SCANCODE_RETURN);
  return true;
}

}  // namespace game_script
