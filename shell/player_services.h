// What the shell's units use of the player: its playing state and view, its
// body, and the current user's profile, which lives in the player's control
// (the option menu reads and changes it). Each call goes through the hooks
// that the player fills; without a player they answer "no player" and do
// nothing. Game thread only.
#pragma once

#include <cstdint>

#include "core/command_line.h"
#include "core/placement.h"
#include "shell/shell_hooks.h"  // player_services

// player_camera::get_view: 0 and nothing written without a view.
std::int32_t player_get_view(placement* out);
void player_set_playing(std::int32_t on);
// 0 while no player body is placed (and without a player).
std::int32_t player_body_active();

// The user profile. set_user answers 0 when nothing changed (no player, or
// a name that user_name_allowed refuses); send_to_user leaves the line as it
// is without a user; user_name is "" without a player.
std::int32_t player_set_user(const char* name);
void player_start_user();
void player_send_to_user(const char* chunk_name, command_line* line);
void player_save_user();
std::int32_t player_user_set();
const char* player_user_name();

// A user name: 1 to 15 characters that the menu's name editor can type
// (a-z, 0-9 and '-'); it becomes part of the user file's name.
constexpr int user_name_maximum = 15;
constexpr int user_text_size = 260;
int user_name_allowed(const char* name);
