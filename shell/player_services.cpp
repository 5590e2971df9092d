#include "shell/player_services.h"

player_service_hooks player_services = {nullptr, nullptr};

std::int32_t player_get_view(placement* out) {
  if (player_services.get_view == nullptr) return 0;
  return player_services.get_view(out);
}

void player_set_playing(std::int32_t on) {
  if (player_services.set_playing != nullptr) player_services.set_playing(on);
}
