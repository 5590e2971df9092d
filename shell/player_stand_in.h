// The least of the player control that the demo needs to be played through
// the menus before the player exists: while playing, Escape is bound to the
// player's "option" action, which opens the option menu; and when the menu
// first needs a user and none is set, the demo's first user becomes the
// current one. It fills player_services' set_playing and need_user hooks;
// the player library fills them itself and replaces this unit. Game thread
// only.
#pragma once

#include <cstdint>

// The player control's action code of "option".
constexpr std::int32_t player_stand_in_option_action = 29;
// The first user: its file "user_player.vesk" ships in the game's "game/".
constexpr const char* player_stand_in_first_user = "player";

void player_stand_in_register();
