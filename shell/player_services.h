// What the shell's units use of the player before the player exists: its
// playing state and view, and the current user's file (a user profile). A
// stand-in of the player control that the player library replaces: it fills
// the hooks at start and takes over the user file. Game thread only.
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
// Before the menu asks or tells the user file; nothing without a player.
void player_need_user();

// A user name: 1 to 15 characters that the menu's name editor can type
// (a-z, 0-9 and '-'); it becomes part of the user file's name.
constexpr int user_name_maximum = 15;
constexpr int user_text_size = 260;
int user_name_allowed(const char* name);

// The current user and its file ("user_<name>.vesk"): read from the user
// folder (core/user_folder.h) or, before the first save, from the game's
// "game/"; saved into the user folder.
struct player_user_record {
  std::uint32_t user_set;
  std::uint32_t user_changed;  // a command went to the file since it was saved or started
  char user_name[user_text_size];
  char user_file_name[user_text_size];
  char new_user_file_name[user_text_size];

  void init();
  // Switches to the named user's file and starts it; a first user needs an
  // existing file (E4450), a later new name gets a copy of the current one.
  // 0 (nothing changed) for a name that user_name_allowed refuses.
  int set_user(const char* name);
  // Saves the file when it changed, drops the bindings, sends "on" to its
  // "start" chunk. Nothing without a user.
  void start_user();
  // The line as msg_command_line to that chunk of the file (E1071 when the
  // file has no such chunk); the chunk may write its answer into the line.
  // Nothing without a user.
  void send_to_user(const char* chunk_name, command_line* line);
  void save_user();
  void release();
};
extern player_user_record player_user;
