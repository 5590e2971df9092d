// The user's own folder: every file that the game writes while it runs (the
// user profiles) goes there, and the game searches it before its own
// folders, so the game's folder is only read and may be shared or read-only.
// It names and makes the folder; it writes no file. Game thread only.
#pragma once

// Longest folder path, with its trailing "/".
constexpr int user_folder_path_size = 4096;

// Names the folder from the environment: VESK_USER_DIR; else
// $XDG_DATA_HOME/vesk (an absolute XDG_DATA_HOME only); else
// ~/.local/share/vesk ($HOME, or the account's home folder). Empty values
// count as unset.
void user_folder_resolve();
// The folder's path ending in "/" (resolved on first use), or "" when no
// folder can be named or the path is too long. The text stays in place; a
// later resolve rewrites it.
const char* user_folder_path();
// The path, after making the folder and every missing folder above it with
// mode 0700. Fatal when no folder can be named or one cannot be made.
const char* user_folder_for_write();
