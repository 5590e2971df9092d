/*
 * Passes the shell's calls on to the player through a table of hooks, testing each hook for null
 * just before its call. Calls with an answer fall back to 0 or an empty string, and the others do
 * nothing. Arguments are forwarded unchecked; the name test at the end stands apart and uses no
 * hook.
 */
#include "shell/player_services.h"

#include <cstring>

// Each entry is tested by itself, so a partly filled table works for the hooks it has.
player_service_hooks player_services = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr};

std::int32_t player_get_view(placement* out) {
  if (player_services.get_view == nullptr) return 0;
  return player_services.get_view(out);
}

void player_set_playing(std::int32_t on) {
  if (player_services.set_playing != nullptr) player_services.set_playing(on);
}

std::int32_t player_body_active() {
  if (player_services.body_active == nullptr) return 0;
  return player_services.body_active();
}

std::int32_t player_set_user(const char* name) {
  if (player_services.set_user == nullptr) return 0;
  return player_services.set_user(name);
}

void player_start_user() {
  if (player_services.start_user != nullptr) player_services.start_user();
}

void player_send_to_user(const char* chunk_name, command_line* line) {
  if (player_services.send_to_user != nullptr) player_services.send_to_user(chunk_name, line);
}

void player_save_user() {
  if (player_services.save_user != nullptr) player_services.save_user();
}

std::int32_t player_user_set() {
  if (player_services.user_set == nullptr) return 0;
  return player_services.user_set();
}

const char* player_user_name() {
  if (player_services.user_name == nullptr) return "";
  return player_services.user_name();
}

// Null, empty and overlong names are refused before any character is looked at. "ab-1" gives 1,
// while "Ab" gives 0 because capitals are outside the ranges.
int user_name_allowed(const char* name) {
  if (name == nullptr) return 0;
  const std::size_t length = std::strlen(name);
  if (length == 0 || length > static_cast<std::size_t>(user_name_maximum)) return 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return 0;
  }
  return 1;
}
