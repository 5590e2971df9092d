// Stand-ins for the sound until it exists: sound is off, every request
// answers 0.
#include "platform/window_services.h"

void sound_window_init() {}
void sound_window_close() {}
std::intptr_t sound_window_request(std::int32_t, std::uintptr_t, std::uintptr_t) { return 0; }
void sound_window_timer() {}
